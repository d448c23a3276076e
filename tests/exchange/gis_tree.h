#pragma once
// The fixture of the exchange tests: the real engine on a copy of the tiny tree, and OGR helpers.

#include "platform/files.h"
#include "tests/fixtures/real_engine.h"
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

namespace solvane::testing {

namespace fs = std::filesystem;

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

// The engine started on a copy of the tiny tree (the current directory while a test runs), with
// helpers for the files of the exchange tests.
class TreeFixture : public RealEngineTest {
protected:
    void restart() {
        releaseEngine();
        ASSERT_EQ(initEngine(), 0);
    }

    // Files of a test beside its tree.
    std::string out(const std::string& name) const { return joinPath(tree.path(), name); }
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
};

// A point, a triangle and a line near the centre of the tiny tree, in longitude and latitude.
inline constexpr const char* kGeographicFile = R"({"type":"FeatureCollection","features":[
{"type":"Feature","properties":{"label":"東京タワー","code":"K-0001"},"geometry":{"type":"Point","coordinates":[139.6423,35.7011]}},
{"type":"Feature","properties":{"label":"区画","code":"K-0002"},"geometry":{"type":"Polygon","coordinates":[[[139.642,35.701],[139.643,35.701],[139.643,35.702],[139.642,35.701]]]}},
{"type":"Feature","properties":{"label":"道","code":"K-0003"},"geometry":{"type":"LineString","coordinates":[[139.642,35.701],[139.643,35.702]]}}
]})";

} // namespace solvane::testing
