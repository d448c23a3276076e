#pragma once
// The scripted screen of the interaction tests (800 x 600 pixels, one metre per pixel, device
// (x, y) = world (x, 600 - y)), a temporary user-map folder, the region loaded from it and a
// colour table of five colours.

#include "mapoptions/regions/special_region.h"

#include "core/config/tables.h"
#include "core/frame/command_frame.h"
#include "engine/primitives/primitives.h"
#include "platform/binio.h"
#include "platform/files.h"
#include "resources/command_ids.h"
#include "tests/interaction/screen_fixture.h"
#include "usermap/store/user_map.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace solvane::testing_support {

inline constexpr Rgb kRegionWhite{255, 255, 255};

// World point of a device position of the fixture's view.
inline PlanePoint world(int x, int y) {
    return {static_cast<double>(x), static_cast<double>(kAreaHeight - y)};
}

class RegionFixture : public ::testing::Test, public ScreenFixture {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "solvane-region-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        path = joinPath(dir, "proper", "lin");
        setUpScreen();
        static const SurfaceColour rows[] = {{0, {0, 0, 0}},   {1, {0, 0, 255}},   {2, {255, 0, 0}},
                                             {4, {0, 255, 0}}, {5, {0, 255, 255}}, {7, kRegionWhite}};
        initSurfaceWithColours(rows);
        resetPrimitiveAttributes();
        resetTables();
        put(joinPath(dir, "color23.tab"), "0 0 0 0\n1 0 0 255\n2 255 0 0\n4 0 255 0\n7 255 255 255\n");
        ASSERT_EQ(readColourTable(joinPath(dir, "color23.tab")), 0);
        clearCommandRoutes();
        registerRegionCommands();
    }
    void TearDown() override {
        freeSpecialRegion();
        releaseUserMap(); // a test may have started the user-map store
        clearCommandRoutes();
        resetTables();
        tearDownScreen();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    static void put(const std::string& file, const std::string& bytes) {
        ASSERT_EQ(writeFileAtomically(file, bytes), 0);
    }
    // A region file: header (first, second, count, reserved) and points; the count of the
    // points unless one is given.
    static constexpr int kCountOfPoints = INT_MIN;
    static std::string regionFile(const std::vector<PlanePoint>& pts, int count = kCountOfPoints,
                                  int first = 0, int second = 0, int reserved = 0) {
        ByteWriter w;
        w.i32(first);
        w.i32(second);
        w.i16(static_cast<std::int16_t>(count == kCountOfPoints ? static_cast<int>(pts.size()) : count));
        w.i16(static_cast<std::int16_t>(reserved));
        for (const PlanePoint& p : pts) {
            w.f64(p.x);
            w.f64(p.y);
        }
        return w.data();
    }
    // Loads a region of the given points (closed by the caller) from the folder.
    void loadRegion(const std::vector<PlanePoint>& pts) {
        put(path, regionFile(pts));
        ASSERT_EQ(loadSpecialRegionFrom(dir), 0);
        ASSERT_EQ(specialRegion().regionSet, 1);
    }
    std::vector<PlanePoint> outline() const {
        const PlanePoint* p = regionPoints();
        return p ? std::vector<PlanePoint>(p, p + specialRegion().pointCount) : std::vector<PlanePoint>{};
    }
    // The calls drawn in copy mode.
    std::vector<RecordedCall> painted(RecordedCall::Kind kind) const {
        std::vector<RecordedCall> out;
        for (const RecordedCall& c : screen.calls())
            if (c.kind == kind && c.rop == RasterOp::Copy) out.push_back(c);
        return out;
    }
    void drawOnScreen() {
        screen.clear();
        bindPaintDevice(&screen);
        drawSpecialRegion();
        unbindPaintDevice();
    }

    std::string dir;
    std::string path;
};

// A square of the world, counter-clockwise and closed.
inline std::vector<PlanePoint> squareRing(double x0, double y0, double x1, double y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
}

} // namespace solvane::testing_support
