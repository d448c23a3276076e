// The redraw of a 1920 x 1080 view at 96 dpi on the densest part of the standard tree, at the
// four detail scales and the whole map, drawn on one core and on all of them.
//
// The tree: SOLVANE_BENCH_TREE, or the standard preset generated once into the build folder
// (bench-data/standard).

#include "core/startup/engine.h"
#include "engine/catalog/catalog.h"
#include "engine/dm/dm_layer_cache.h"
#include "engine/surface/surface.h"
#include "engine/view/redraw.h"
#include "engine/view/view_transform.h"
#include "platform/qt/band_workers.h"
#include "platform/qt/qt_device.h"
#include "shell/wiring/modules.h"
#include "tests/fixtures/test_view.h"
#include "tools/datagen/datagen.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace solvane {
namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr double kDpi = 96.0;
constexpr double kNorth = -30500.0;
constexpr double kEast = -34500.0;
constexpr double kScales[] = {2500, 5000, 10000, 40000, 0}; // 0: the whole map

std::string benchTree() {
    if (const char* t = std::getenv("SOLVANE_BENCH_TREE")) return t;
    const std::string dir = std::string(SOLVANE_BINARY_DIR) + "/bench-data/standard";
    if (std::filesystem::exists(dir + "/syspath.def")) return dir;
    std::fprintf(stderr, "generating the standard tree into %s\n", dir.c_str());
    DataGenOptions options;
    options.preset = DataPreset::Standard;
    options.fontCacheDir = std::string(SOLVANE_BINARY_DIR) + "/fontcache";
    DataGenReport report;
    if (generateDataTree(dir, options, report) != 0) {
        std::fprintf(stderr, "cannot generate the tree: %s\n", report.error.c_str());
        std::exit(1);
    }
    return dir;
}

// The engine started once on the tree, with the image device the redraws draw on.
struct Bench {
    Bench() {
        static int argc = 1;
        static char name[] = "bench_render";
        static char* argv[] = {name, nullptr};
        if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        app = std::make_unique<QGuiApplication>(argc, argv);
        const std::string tree = benchTree();
        if (::chdir(tree.c_str()) != 0) std::exit(1);
        registerAllModules();
        if (initEngine() != 0) std::exit(1);
        device =
            std::make_unique<QtImageDevice>(kWidth, kHeight, kWidth / kDpi * 25.4, kHeight / kDpi * 25.4);
    }
    std::unique_ptr<QGuiApplication> app;
    std::unique_ptr<QtImageDevice> device;
};

Bench& bench() {
    static Bench b;
    return b;
}

void showView(double scale) {
    Device& device = *bench().device;
    testing::showTestView(device, kWidth, kHeight, kEast, kNorth, scale);
    bindPaintDevice(&device);
    setDeviceViewport();
}

// range(0): index into kScales; range(1): drawing threads (0: all cores).
void BM_Redraw(benchmark::State& state) {
    QtImageDevice& device = *bench().device;
    setDrawingThreads(static_cast<int>(state.range(1)));
    showView(kScales[state.range(0)]);
    fillWhite();
    redrawMap(); // the first redraw reads the layers
    device.image();
    for (auto _ : state) {
        fillWhite();
        redrawMap();
        benchmark::DoNotOptimize(device.image());
    }
    state.counters["threads"] = drawingThreads();
    unbindPaintDevice();
    setDrawingThreads(0);
    state.SetLabel(kScales[state.range(0)] > 0
                       ? "1/" + std::to_string(static_cast<int>(kScales[state.range(0)]))
                       : std::string("whole map"));
}

// A tour of the whole map: every view of a grid covering it at 1/10000 and at 1/40000. The peak
// resident size of the process after it shows what the kept layers cost at most.
void BM_TourOfTheWholeMap(benchmark::State& state) {
    QtImageDevice& device = *bench().device;
    long views = 0;
    for (auto _ : state) {
        for (double scale : {40000.0, 10000.0}) {
            const double stepEast = kWidth / kDpi * 0.0254 * scale;
            const double stepNorth = kHeight / kDpi * 0.0254 * scale;
            for (double north = -54500 + stepNorth / 2; north < -15500; north += stepNorth)
                for (double east = -77000 + stepEast / 2; east < 5000; east += stepEast) {
                    showView(0);
                    showAt(east, north, scale);
                    setScaleChanged(true);
                    refreshSelection(1);
                    fillWhite();
                    redrawMap();
                    benchmark::DoNotOptimize(device.image());
                    ++views;
                }
        }
    }
    unbindPaintDevice();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["views"] = static_cast<double>(views);
    state.counters["peak_MB"] = usage.ru_maxrss / 1024.0;
    state.counters["kept_MB"] = dmLayerCacheBytes() / 1048576.0;
}
BENCHMARK(BM_TourOfTheWholeMap)->Iterations(1)->Unit(benchmark::kSecond);

BENCHMARK(BM_Redraw)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {1, 0}})
    ->ArgNames({"scale", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
} // namespace solvane

BENCHMARK_MAIN();
