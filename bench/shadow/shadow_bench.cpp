// The shadow study's heavy computations: the year's forecast and one time-change diagram.

#include "shadow/diagram/diagram.h"
#include "shadow/forecast/forecast.h"
#include "shadow/study/shadow_study.h"

#include "engine/surface/surface.h"
#include "engine/view/view_transform.h"
#include "core/coords/coords.h"
#include "platform/device.h"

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

// One time-change diagram of the same 20 buildings on the ground: 9 hours x 20 outlines,
// computed as for drawing (the drawing itself goes to the device and is not part of this).
void BM_TimeChangeDiagram20(benchmark::State& state) {
    buildStudy();
    setShadowDate(12, 22);
    setDiagram(1, 0, 0);
    setDiagramShown(1);
    int outlines = 0;
    for (auto _ : state) {
        outlines = 0;
        forEachStudyOutline(shadowStudy(), [&](const StudyOutline& o) { outlines += o.count > 0; });
        benchmark::DoNotOptimize(outlines);
    }
    state.counters["outlines"] = outlines;
}
BENCHMARK(BM_TimeChangeDiagram20)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// A device that draws nothing, so that the drawing measures the study and the primitives alone.
class NullDevice : public Device {
public:
    void setPen(const Pen&) override {}
    void setBrush(const Brush&) override {}
    void setRasterOp(RasterOp) override {}
    void setBackgroundTransparent(bool) override {}
    void setClipRect(const DeviceRect*) override {}
    void polyline(const DevicePoint*, int count) override { points_ += count; }
    void polygon(const DevicePoint*, int count) override { points_ += count; }
    void fillRect(const DeviceRect&, Rgb) override {}
    void copyFrom(const Device&, const DeviceRect&, int, int) override {}
    std::unique_ptr<Device> createCompatible(int, int) const override { return nullptr; }
    DeviceMetrics metrics() const override { return {1280, 960, 338.7, 254.0}; }
    long points_ = 0;
};

// The same diagram drawn with drawShadowStudy (buildings, edge lines and shadows).
void BM_TimeChangeDiagram20Drawn(benchmark::State& state) {
    buildStudy();
    setShadowDate(12, 22);
    setDiagram(1, 0, 0);
    setDiagramShown(1);
    NullDevice dev;
    setAreaSize(1280, 960);
    measureDevice(dev);
    const SurfaceColour colours[] = {{0, {0, 0, 0}}, {1, {255, 0, 0}}};
    initSurfaceWithColours(colours);
    bindPaintDevice(&dev);
    setWindow(-200, -150, 200, 150);
    setDeviceViewportSize(1280, 960);
    for (auto _ : state) drawShadowStudy();
    state.counters["points"] = static_cast<double>(dev.points_) / static_cast<double>(state.iterations());
    releaseSurface();
}
BENCHMARK(BM_TimeChangeDiagram20Drawn)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace
} // namespace solvane

BENCHMARK_MAIN();
