// The equal-time diagram of a regulation study: ten main buildings of 64 points on the 4 m plane,
// 8 to 16 o'clock true solar time on 22 December, the levels 1 to 5 hours.

#include "shadow/regulation/regulation.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace solvane {
namespace {

std::vector<RegulationBuilding> tenBuildings() {
    std::vector<RegulationBuilding> b;
    for (int k = 0; k < 10; ++k) {
        RegulationBuilding r;
        const double cx = (k % 5) * 45.0, cy = (k / 5) * 60.0, radius = 12.0 + (k % 3) * 3.0;
        for (int i = 0; i < 64; ++i) {
            const double a = 2 * kPi * i / 64;
            // A slightly wavy outline, so that the footprints are not convex.
            const double rr = radius * (1.0 + 0.08 * std::cos(5 * a));
            r.footprint.push_back({cx + rr * std::cos(a), cy + rr * std::sin(a)});
        }
        r.footprint.push_back(r.footprint.front());
        r.height = 20.0 + 4.0 * k;
        b.push_back(std::move(r));
    }
    return b;
}

void BM_EqualTimeDiagram(benchmark::State& state) {
    const std::vector<RegulationBuilding> buildings = tenBuildings();
    SunWindow window;
    const std::vector<double> hours{1, 2, 3, 4, 5};
    for (auto _ : state) {
        ShadowHours shadows(buildings, 4.0, window);
        auto regions = shadows.equalTimeRegions(hours);
        benchmark::DoNotOptimize(regions);
    }
}
BENCHMARK(BM_EqualTimeDiagram)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

} // namespace
} // namespace solvane
