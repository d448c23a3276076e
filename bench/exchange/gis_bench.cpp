// The GIS export of a 1/2500 view (1920 x 1080 pixels at 96 dpi: 1270 x 714 m) centred on the
// densest mesh of a data tree, in each format. The tree is SOLVANE_BENCH_TREE (read only; e.g.
// a copy of the standard preset), else a tiny tree generated for the run.

#include "core/startup/engine.h"
#include "engine/catalog/catalog.h"
#include "engine/dm/dm_map.h"
#include "engine/layerfile/layer_file.h"
#include "exchange/gis/gis_exchange.h"
#include "platform/files.h"
#include "shell/wiring/modules.h"
#include "tools/datagen/datagen.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace solvane {
namespace {

namespace fs = std::filesystem;

struct Bench {
    std::string work; // temporary folder: the generated tree and the exported files
    GisBox view;
    bool ready = false;
};

// The box of the view around the mesh whose area layer is largest.
GisBox densestView() {
    std::vector<std::uint16_t> list(kMeshCapacity);
    int count = 0;
    const MeshRect all = wholeMapExtent();
    selectMeshes({all.minX, all.minY, all.maxX, all.maxY}, 1, count, list.data());
    long long best = -1;
    int densest = -1;
    for (int i = 0; i < count; ++i) {
        const long long size = fileSize(layerPath(meshDirectory(list[i]), kDmAreaLayer, "lin"));
        if (size > best) best = size, densest = list[i];
    }
    MeshRect rect;
    meshBounds(densest, rect);
    const double cx = (rect.minX + rect.maxX) / 2, cy = (rect.minY + rect.maxY) / 2;
    return {cx - 635.0, cy - 357.0, cx + 635.0, cy + 357.0};
}

Bench& bench() {
    static Bench b = [] {
        Bench b;
        b.work = (fs::temp_directory_path() / "gis-bench-XXXXXX").string();
        if (!::mkdtemp(b.work.data())) return b;

        std::string tree;
        if (const char* given = std::getenv("SOLVANE_BENCH_TREE")) {
            tree = fs::absolute(given).string();
        } else {
            tree = joinPath(b.work, "tiny");
            DataGenOptions o;
            o.preset = DataPreset::Tiny;
            o.fontCacheDir = std::string(SOLVANE_BINARY_DIR) + "/fontcache";
            DataGenReport report;
            if (generateDataTree(tree, o, report) != 0) return b;
        }
        fs::current_path(tree);
        registerAllModules();
        if (initEngine() != 0) return b;
        b.view = densestView();
        b.ready = true;
        return b;
    }();
    return b;
}

void BM_ExportView(benchmark::State& state, GisFormat format, const char* file) {
    Bench& b = bench();
    if (!b.ready) {
        state.SkipWithError("the data tree could not be started");
        return;
    }
    GisExportRequest r;
    r.whole = false;
    r.box = b.view;
    r.format = format;
    r.path = joinPath(b.work, file);
    long features = 0;
    for (auto _ : state) {
        GisResult result;
        if (exportGis(r, result) != 0) {
            state.SkipWithError(result.message.c_str());
            return;
        }
        features = result.total();
    }
    state.counters["features"] = static_cast<double>(features);
    long long bytes = 0;
    for (const auto& f : fs::directory_iterator(b.work))
        if (f.is_regular_file() && f.path().stem().string().rfind(fs::path(file).stem().string(), 0) == 0)
            bytes += static_cast<long long>(f.file_size());
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK_CAPTURE(BM_ExportView, gpkg, GisFormat::GeoPackage, "gpkg_view.gpkg")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ExportView, geojson, GisFormat::GeoJson, "json_view.geojson")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ExportView, shp, GisFormat::Shapefile, "shp_view.shp")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ExportView, dxf, GisFormat::Dxf, "dxf_view.dxf")->Unit(benchmark::kMillisecond);

} // namespace
} // namespace solvane

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The engine and the temporary folder, once they were made.
    solvane::Bench& b = solvane::bench();
    if (b.ready) solvane::releaseEngine();
    std::error_code ec;
    if (!b.work.empty()) std::filesystem::remove_all(b.work, ec);
    return 0;
}
