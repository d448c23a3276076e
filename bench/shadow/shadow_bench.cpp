// The shadow study's heavy computations: the year's forecast and one time-change diagram.

#include "shadow/forecast/forecast.h"
#include "shadow/study/shadow_study.h"

#include "interaction/coords/coords.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace solvane {
namespace {

// A counterclockwise regular polygon of n corners (closed: n + 1 points).
std::vector<PlanePoint> polygon(double cx, double cy, double r, int n) {
    std::vector<PlanePoint> p;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * kPi * i / n;
        p.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    p.push_back(p.front());
    return p;
}

// Ten main buildings in a row south of the target and ten surrounding ones around it, all of
// 64 points, tall enough to reach the target for a good part of the year.
void buildStudy() {
    setEllipsoid(kBessel);
    clearShadowStudy();
    setStudyLocation(35.68, 139.76);
    const auto target = polygon(0, 40, 12, 64);
    setTargetFigure({}, target.data(), static_cast<int>(target.size()));
    beginMainBuildings();
    for (int i = 0; i < 10; ++i) {
        const auto b = polygon(-90 + 20 * i, 0, 7, 64);
        addMainBuilding({}, b.data(), static_cast<int>(b.size()));
        mainHeightsArray()[i] = 25 + i;
    }
    beginSurroundingBuildings();
    for (int i = 0; i < 10; ++i) {
        const double a = 2 * kPi * i / 10;
        const auto b = polygon(60 * std::cos(a), 40 + 60 * std::sin(a), 6, 64);
        addSurroundingBuilding({}, b.data(), static_cast<int>(b.size()));
        surroundingHeightsArray()[i] = 15 + i;
    }
}

void BM_Forecast10Plus10(benchmark::State& state) {
    buildStudy();
    auto result = std::make_unique<ForecastResult>();
    for (auto _ : state) {
        computeForecast(shadowStudy(), *result);
        benchmark::DoNotOptimize(result->intervalCount());
    }
    state.counters["intervals"] = result->intervalCount();
}
BENCHMARK(BM_Forecast10Plus10)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace
} // namespace solvane

BENCHMARK_MAIN();
