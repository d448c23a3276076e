/*
 * Writes a complete data set into a temporary directory, loads it into the global tables, catalog,
 * screen and user map, and registers the shadow commands so that tests can drive them with clicks.
 * SetUp has to write the files before anything reads them, and it fixes the view last so that
 * world and device points match. TearDown releases the global state before it deletes the
 * directory.
 */
#pragma once
// A small world for the shadow commands: one DM mesh (0..2000 east, 0..1500 north, directory
// "z1"), a user map, and a scripted screen of one metre per pixel showing world 0..800 x 0..600
// (device (x, y) is world (x, 600 - y)).
//
//   Sin1Srf  1 building 3001 (100,100)-(200,200)    2 building 3001 (300,100)-(400,200), deleted
//   Usurf    1 shape (500,300)-(700,500)            2 shape of 301 points around (150,450), r 50
//   Uhome    1 building (300,300)-(400,400)

#include "engine/catalog/catalog.h"
#include "engine/dm/dm_map.h"
#include "engine/layerfile/layer_file.h"
#include "platform/binio.h"
#include "platform/files.h"
#include "platform/text.h"
#include "shadow/commands/shadow_commands.h"
#include "shadow/study/shadow_study.h"
#include "core/config/syspath.h"
#include "core/config/tables.h"
#include "core/frame/command_frame.h"
#include "tests/fixtures/one_mesh_catalog.h"
#include "tests/interaction/screen_fixture.h"
#include "usermap/store/user_map.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace solvane::testing_support {

// Closed outline: the first corner is repeated, so a square has 5 points. With x0 < x1 and y0 < y1
// it runs counterclockwise.
inline std::vector<PlanePoint> square(double x0, double y0, double x1, double y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
}

inline std::vector<PlanePoint> ring(double cx, double cy, double r, int n) {
    std::vector<PlanePoint> out;
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * 3.14159265358979 * i / n;
        out.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    // Copying the first point closes the ring exactly, which computing the last angle might not do
    // because of rounding. The result has n + 1 points, so n = 300 gives 301.
    out.push_back(out.front());
    return out;
}

// The point count keeps its default here; callers that append to the user map set it themselves.
inline LineRecordHeader lineHeader(int first, int second) {
    LineRecordHeader h;
    h.first = first;
    h.second = second;
    return h;
}

class ShadowFixture : public ::testing::Test, protected ScreenFixture {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "solvane-shadowcmd-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so it needs a writable buffer, and pattern
        // then holds the real directory name.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
        mesh = joinPath(root, "z1");
        users = joinPath(root, "user");
        std::filesystem::create_directories(mesh);
        std::filesystem::create_directories(users);
        writeTables();
        writeCatalog();
        writeLayers();
        setUpScreen();
        // Drops tables and index entries left by an earlier test, so that the codes come from the
        // files just written under root.
        resetTables();
        clearFeatureIndex();
        ASSERT_EQ(readFeatureTables(root), 0);
        initCatalog(root);
        ASSERT_EQ(catalogReadHeader(), 0);
        catalogDeriveExtent();
        catalogBind();
        // As after the first paint (the selection is valid, so redraws run), at the fixture's view.
        showWholeMap();
        // Must follow showWholeMap, which would otherwise decide the view. The window is as large
        // as the area in pixels, giving one metre per pixel.
        setWindow(0.0, 0.0, kAreaWidth, kAreaHeight);
        refreshSelection(1);
        ASSERT_EQ(initUserMap(users), 0);
        clearShadowStudy();
        setSolarTimeMode(0);
        // Clearing first keeps routes from an earlier test from staying beside the ones registered
        // next.
        clearCommandRoutes();
        registerShadowCommands();
    }

    void TearDown() override {
        clearCommandRoutes();
        setMainWindowMinimiser(nullptr);
        releaseShadowStudy();
        releaseUserMap();
        releaseCatalog();
        resetTables();
        resetSystemPaths();
        tearDownScreen();
        std::error_code ec;
        // The error_code overload reports a failed delete through ec instead of throwing out of
        // TearDown.
        std::filesystem::remove_all(root, ec);
    }

    void writeTables() {
        const std::string names = "3001," + utf8ToCp932("普通建物").value() + "\n";
        // code, scale limit, kind, pattern, shown, width, colours, symbol row, extras
        put(joinPath(root, "hcname.tab"), names);
        put(joinPath(root, "defcode.tab"), "3001,0,3,0,1,1,1,1,1,0,0,0,0\n");
    }

    void writeCatalog() {
        put(joinPath(root, "areadef"), fixtures::oneMeshAreaDef());
        put(joinPath(root, "meshdef"), fixtures::oneMeshMeshDef());
    }

    void writeLayers() {
        LayerBuffer areas(kGeometryLine);
        areas.addLine(lineHeader(1, 3001), square(100, 100, 200, 200));
        // The extra argument is all that sets this record apart from building 1, and it makes
        // building 2 the deleted one.
        areas.addLine(lineHeader(2, 3001), square(300, 100, 400, 200), 10);
        ASSERT_EQ(areas.write(mesh, kDmAreaLayer), 0);

        // A user layer gets its summary before the first record is appended to it.
        ASSERT_EQ(usermap::createLayerSummary(users, kUserShapeLayer, kGeometryLine), 0);
        ASSERT_EQ(usermap::appendLineRecord(users, kUserShapeLayer, shapeHeader(5), siteShape()), 0);
        const std::vector<PlanePoint> large = ring(150, 450, 50, 300);
        ASSERT_EQ(usermap::appendLineRecord(users, kUserShapeLayer,
                                            shapeHeader(static_cast<int>(large.size())), large),
                  0);
        ASSERT_EQ(usermap::createLayerSummary(users, kUserBuildingLayer, kGeometryLine), 0);
        LineRecordHeader home = lineHeader(1, kBuildingOrdinary);
        // Has to equal the number of points passed below: four corners and the repeated first one.
        home.pointCount = 5;
        ASSERT_EQ(usermap::appendLineRecord(users, kUserBuildingLayer, home, square(300, 300, 400, 400)), 0);
    }

    static LineRecordHeader shapeHeader(int points) {
        LineRecordHeader h = lineHeader(1, 5);
        h.pointCount = static_cast<std::int16_t>(points);
        return h;
    }
    static std::vector<PlanePoint> siteShape() { return square(500, 300, 700, 500); }

    // Returns void because the ASSERT macros can only be used in functions without a return value.
    static void put(const std::string& path, const std::string& bytes) {
        ASSERT_EQ(writeFileAtomically(path, bytes), 0);
    }

    // A click at a world point of the view.
    void clickAt(double x, double y, int code = kMouseLeft) {
        // Device y runs downwards, so it is subtracted from the height: world (150, 450) becomes
        // device (150, 150). The casts drop fractions, so whole metres are hit exactly.
        click(static_cast<int>(x), static_cast<int>(kAreaHeight - y), code);
    }

    // Points of a study figure.
    static std::vector<PlanePoint> pointsOf(const ShadowFigure& f) {
        // Returns a copy, which stays valid when the study's own points change later.
        return std::vector<PlanePoint>(f.points, f.points + f.count());
    }

    std::string root, mesh, users;
};

} // namespace solvane::testing_support
