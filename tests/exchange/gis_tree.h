#pragma once
// A generated tiny data tree for the exchange tests, and a fixture that starts the engine on a
// fresh copy of it for every test.

#include "core/startup/engine.h"
#include "platform/files.h"
#include "shell/wiring/modules.h"
#include "tools/datagen/datagen.h"
#include "usermap/store/user_map.h"

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

namespace solvane::testing {

namespace fs = std::filesystem;

struct Tree {
    std::string dir;
    int rc = -100;
    std::string error;
};

// One generated tree for the whole program; each test works on a copy.
inline const Tree& tinyTree() {
    static Tree t = [] {
        Tree t;
        std::string tmpl = (fs::temp_directory_path() / "gis-tree-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) return t;
        t.dir = tmpl;
        DataGenOptions o;
        o.preset = DataPreset::Tiny;
        o.seed = 1;
        o.threads = 2;
        o.fontCacheDir = std::string(SOLVANE_BINARY_DIR) + "/fontcache";
        DataGenReport report;
        t.rc = generateDataTree(t.dir, o, report);
        t.error = report.error;
        return t;
    }();
    return t;
}

struct GdalDatasetCloser {
    void operator()(GDALDataset* d) const { GDALClose(d); }
};
using DatasetPtr = std::unique_ptr<GDALDataset, GdalDatasetCloser>;

inline DatasetPtr openRead(const std::string& path) {
    return DatasetPtr(GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY));
}

// Every vertex of a feature's geometry, in order.
inline std::vector<PlanePoint> vertices(const OGRGeometry* g) {
    std::vector<PlanePoint> out;
    if (!g) return out;
    switch (wkbFlatten(g->getGeometryType())) {
    case wkbPoint:
        out.push_back({g->toPoint()->getX(), g->toPoint()->getY()});
        break;
    case wkbLineString:
        for (const OGRPoint& p : *g->toLineString()) out.push_back({p.getX(), p.getY()});
        break;
    case wkbPolygon:
        for (const OGRPoint& p : *g->toPolygon()->getExteriorRing()) out.push_back({p.getX(), p.getY()});
        break;
    default:
        break;
    }
    return out;
}

// Starts the engine on a copy of the tree; the working directory is the copy while a test runs.
class TreeFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(tinyTree().rc, 0) << tinyTree().error;
        std::string tmpl = (fs::temp_directory_path() / "gis-test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        root = tmpl;
        tree = joinPath(root, "tree");
        fs::copy(tinyTree().dir, tree, fs::copy_options::recursive);
        char cwd[4096];
        ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
        previous = cwd;
        ASSERT_EQ(::chdir(tree.c_str()), 0);
        registerAllModules();
        ASSERT_EQ(initEngine(), 0);
        started = true;
    }
    void TearDown() override {
        if (started) releaseEngine();
        if (!previous.empty()) {
            EXPECT_EQ(::chdir(previous.c_str()), 0);
        }
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    void restart() {
        releaseEngine();
        ASSERT_EQ(initEngine(), 0);
    }

    std::string out(const std::string& name) const { return joinPath(root, name); }
    std::string usr() const { return userMapDirectory(); }
    std::string writeText(const std::string& name, const std::string& text) const {
        std::ofstream(out(name)) << text;
        return out(name);
    }
    // Every file of the user-map directory with a digest of its bytes.
    std::map<std::string, std::size_t> storeFiles() const {
        std::map<std::string, std::size_t> files;
        for (const auto& f : fs::directory_iterator(usr()))
            if (f.is_regular_file())
                files[f.path().filename().string()] =
                    std::hash<std::string>{}(readWholeFile(f.path().string()).value_or(""));
        return files;
    }

    std::string root, tree, previous;
    bool started = false;
};

// A point, a triangle and a line near the centre of the tiny tree, in longitude and latitude.
inline constexpr const char* kGeographicFile = R"({"type":"FeatureCollection","features":[
{"type":"Feature","properties":{"label":"東京タワー","code":"K-0001"},"geometry":{"type":"Point","coordinates":[139.6423,35.7011]}},
{"type":"Feature","properties":{"label":"区画","code":"K-0002"},"geometry":{"type":"Polygon","coordinates":[[[139.642,35.701],[139.643,35.701],[139.643,35.702],[139.642,35.701]]]}},
{"type":"Feature","properties":{"label":"道","code":"K-0003"},"geometry":{"type":"LineString","coordinates":[[139.642,35.701],[139.643,35.702]]}}
]})";

} // namespace solvane::testing
