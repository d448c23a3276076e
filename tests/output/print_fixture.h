#pragma once
// The printing tests' screen: the scripted screen of one metre per pixel (800 x 600 pixels
// showing world 0..800 x 0..600), its recording device bound as the paint device, colour 7
// (white) added to the palette, and in a temporary folder the two stroke fonts and one user
// symbol:
//   KolFont    every code: one contour, the whole cell (0,0)-(255,0)-(255,255)-(0,255)-(0,0)
//   KanjiFont  every code: one stroke, the cell's diagonal (0,0)-(255,255)
//   user symbol 5, design size 15: the polyline (0,0)-(10,0)-(10,10)

#include "engine/font/stroke_font.h"
#include "engine/marker/markers.h"
#include "engine/primitives/primitives.h"
#include "platform/binio.h"
#include "platform/files.h"
#include "core/config/options.h"
#include "core/frame/command_frame.h"
#include "tests/interaction/screen_fixture.h"
#include "tests/fixtures/temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace solvane::testing_support {

class PrintFixture : public ::testing::Test, protected ScreenFixture {
protected:
    void SetUp() override {
        setUpScreen();
        static const SurfaceColour rows[] = {{1, {0, 0, 255}}, {2, {255, 0, 0}}, {7, {255, 255, 255}}};
        initSurfaceWithColours(rows);
        resetPrimitiveAttributes();
        resetMarkerAttributes();
        resetOptions();
        copyOptionsToEngineSettings();
        writeFonts();
        ASSERT_EQ(openStrokeFonts(dir.path(), dir.path()), 0);
        ASSERT_TRUE(kolFontAvailable());
        ASSERT_EQ(loadUserSymbols(dir.path()), 0);
        bindPaintDevice(&screen);
        screen.clear();
    }

    void TearDown() override {
        unbindPaintDevice();
        closeStrokeFonts();
        releaseUserSymbols();
        clearCommandRoutes();
        resetOptions();
        copyOptionsToEngineSettings();
        tearDownScreen();
    }

    void writeFonts() {
        ByteWriter kolIndex, kanjiIndex;
        for (int c = kFontFirstCode; c <= kFontLastCode; ++c) {
            kolIndex.i32(0);
            kanjiIndex.i32(0);
        }
        ByteWriter kol;
        kol.u16(1);
        kol.u16(5);
        kol.u16(0);
        for (int v : {0, 0, 255, 0, 255, 255, 0, 255, 0, 0}) kol.u8(static_cast<std::uint8_t>(v));
        ByteWriter kanji;
        kanji.u16(1);
        kanji.u16(2);
        for (int v : {0, 0, 255, 255}) kanji.u8(static_cast<std::uint8_t>(v));
        dir.writeBytes("kolidx.bin", kolIndex.data());
        dir.writeBytes("kol.bin", kol.data());
        dir.writeBytes("kstidx.bin", kanjiIndex.data());
        dir.writeBytes("kstrok.bin", kanji.data());

        ByteWriter idx, bin;
        idx.i16(5);
        idx.zeros(2);
        idx.i32(0);
        idx.fixedString("test", kUserSymbolNameSize);
        bin.u16(0);
        bin.u16(1);
        bin.f32(15.0f);
        bin.f32(0.0f);
        bin.u16(0);
        bin.u16(0);
        bin.u16(3);
        for (float v : {0.0f, 0.0f, 10.0f, 0.0f, 10.0f, 10.0f}) bin.f32(v);
        dir.writeBytes("Usymbol.idx", idx.data());
        dir.writeBytes("Usymbol.bin", bin.data());
    }

    // The recorded calls of one kind, in order.
    std::vector<RecordedCall> callsOf(RecordedCall::Kind kind) const {
        std::vector<RecordedCall> out;
        for (const RecordedCall& c : screen.calls())
            if (c.kind == kind) out.push_back(c);
        return out;
    }

    static bool isWhiteGround(const RecordedCall& c) {
        return c.kind == RecordedCall::Polygon && c.brush.style == BrushStyle::Solid &&
               c.brush.colour == Rgb{255, 255, 255};
    }
    // The polygons drawn in ink: everything but the white grounds under the decorations.
    std::vector<RecordedCall> inkPolygons() const {
        std::vector<RecordedCall> out;
        for (const RecordedCall& c : callsOf(RecordedCall::Polygon))
            if (!isWhiteGround(c)) out.push_back(c);
        return out;
    }
    int whiteGrounds() const {
        int n = 0;
        for (const RecordedCall& c : screen.calls()) n += isWhiteGround(c);
        return n;
    }

    // The world point of a device point of the screen.
    static PlanePoint world(DevicePoint p) { return deviceToWorld(p.x, p.y); }

    static void expectNear(DevicePoint p, double x, double y, double tolerance = 1.0) {
        EXPECT_NEAR(p.x, x, tolerance);
        EXPECT_NEAR(p.y, y, tolerance);
    }

    testing::TempDir dir;
};

} // namespace solvane::testing_support
