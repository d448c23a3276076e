/*
 * Lines, areas, arrows and device marks are drawn through the primitive functions onto a recording
 * device, and the recorded points, pens and brushes are compared with exact values. Attributes are
 * set first and stay in force for later calls, so many tests change one setting and draw again
 * after clearing the record. The fixture resets attributes, view and surface before each test,
 * because they are kept outside it. World and pixel units have the same size, which lets expected
 * device points be worked out by flipping y.
 */
#include "core/config/tables.h"
#include "engine/primitives/primitives.h"
#include "engine/surface/surface.h"
#include "engine/view/view_transform.h"
#include "platform/test/recording_device.h"

#include "tests/fixtures/temp_dir.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>

namespace solvane {
namespace {

// These three are compared with recorded colours; in the palette below, number 3 selects red and 4
// blue.
constexpr Rgb kRed{200, 0, 0};
constexpr Rgb kBlue{0, 0, 200};
constexpr Rgb kBlack{0, 0, 0};
const std::array<SurfaceColour, 2> kColours{{{3, kRed}, {4, kBlue}}};

// A view of 640 x 480 metres on 640 x 480 pixels: device (x, 480 - y).
class PrimitivesTest : public ::testing::Test {
protected:
    // Old state is released first, then the size and device metrics are set before the surface is
    // initialised and bound. The record is cleared last, so that a test sees only its own calls.
    void SetUp() override {
        releaseSurface();
        resetView();
        resetPrimitiveAttributes();
        setAreaSize(640, 480);
        measureDevice(dev);
        initSurfaceWithColours(kColours);
        bindPaintDevice(&dev);
        setWindow(0, 0, 640, 480);
        setDeviceViewportSize(640, 480);
        dev.clear();
    }
    void TearDown() override {
        releaseSurface();
        resetView();
        resetTables();
    }
    std::vector<RecordedCall> draws() const { return dev.drawCalls(); }
    // Flips y and cuts fractions off after the flip: world (191.34, 95) becomes (191, 385).
    // Comparisons are exact, so the expected points depend on this cut being made the same way as
    // in the drawing code.
    static std::vector<DevicePoint> devicePoints(std::initializer_list<std::pair<double, double>> world) {
        std::vector<DevicePoint> out;
        for (auto [x, y] : world) out.push_back(DevicePoint{static_cast<int>(x), static_cast<int>(480 - y)});
        return out;
    }
    RecordingDevice dev{640, 480, 169.33, 127.0};
};

// A piece holds at most 1024 points, and each new piece starts on the last point of the one
// before, so the line has no gap. Starts are therefore 1023 apart, and 2049 points give pieces of
// 1024, 1024 and 3.
TEST_F(PrimitivesTest, LongPolylinesAreDrawnInPiecesSharingTheirEnds) {
    EXPECT_EQ(polylinePieceStarts(2049), (std::vector<int>{0, 1023, 2046}));
    EXPECT_EQ(polylinePieceStarts(1024), (std::vector<int>{0}));
    // One point over the limit still needs a second piece, made of points 1023 and 1024.
    EXPECT_EQ(polylinePieceStarts(1025), (std::vector<int>{0, 1023}));
    EXPECT_TRUE(polylinePieceStarts(1).empty());

    std::vector<double> xy;
    // Every index gets a point of its own inside the view: 1023 becomes (423, 1). A piece that
    // starts at the wrong index is thus noticed.
    for (int i = 0; i < 2049; ++i) {
        xy.push_back(i % 600);
        xy.push_back(i / 600);
    }
    setLineColor(4);
    setLineWidth(3);
    EXPECT_EQ(drawPolyline(2049, xy.data()), 0);
    auto d = draws();
    ASSERT_EQ(d.size(), 3u);
    const size_t sizes[] = {1024, 1024, 3};
    const int firsts[] = {0, 1023, 2046};
    for (size_t p = 0; p < 3; ++p) {
        EXPECT_EQ(d[p].points.size(), sizes[p]);
        int i = firsts[p];
        EXPECT_EQ(d[p].points.front(), (DevicePoint{i % 600, 480 - i / 600}));
        EXPECT_EQ(d[p].pen, (Pen{PenStyle::Solid, 3, kBlue}));
    }
    // The last piece must end on the last point, 2048, which is (248, 3) in the world.
    EXPECT_EQ(d[2].points.back(), (DevicePoint{2048 % 600, 480 - 2048 / 600}));

    dev.clear();
    // A single point makes no line, so nothing is recorded.
    drawPolyline(1, xy.data());
    EXPECT_TRUE(draws().empty());
}

TEST_F(PrimitivesTest, LinePatternChoosesThePen) {
    const std::pair<int, PenStyle> cases[] = {{1, PenStyle::DashDot},
                                              {2, PenStyle::DashDotDot},
                                              {3, PenStyle::DashDotDot},
                                              {9, PenStyle::Dot},
                                              {5, PenStyle::DashDotDot}};
    // Patterned pens are expected with width 1, so a width of 4 is set here to show that it isn't
    // used for them.
    setLineWidth(4);
    for (auto [kind, style] : cases) {
        dev.clear();
        setLinePattern(kind);
        drawLineSegment(10, 10, 100, 50);
        auto d = draws();
        ASSERT_EQ(d.size(), 1u);
        EXPECT_EQ(d[0].pen.style, style) << kind;
        EXPECT_EQ(d[0].pen.width, 1) << kind;
        EXPECT_EQ(d[0].points, devicePoints({{10, 10}, {100, 50}}));
    }
    // A negative colour keeps the surface's colour; 0 is black.
    setLinePattern(0);
    // The surface is made red first, so that a red pen proves the negative line colour changed
    // nothing.
    setColour(3);
    setLineColor(-1);
    dev.clear();
    drawLineSegment(0, 0, 5, 5);
    // The width of 4 was kept while patterns were on and returns with the solid pen.
    EXPECT_EQ(draws()[0].pen, (Pen{PenStyle::Solid, 4, kRed}));
    setLineColor(0);
    drawLineSegment(0, 0, 5, 5);
    EXPECT_EQ(draws()[1].pen.colour, kBlack);
    // Zero is raised to 1.
    setLineWidth(0);
    EXPECT_EQ(primitiveState().line.width, 1);
}

// Runs through fill kinds with the outline on and off. The fill is recorded first without a pen
// and the outline after it, so the outline stays on top.
TEST_F(PrimitivesTest, AreaFillAndOutline) {
    const char* patternFile = "pattern.tab";
    testing::TempDir temp;
    const std::filesystem::path dir = temp.path();
    {
        // Neighbouring values differ, so the check of entry 1 notices a row that is shifted by
        // one.
        std::ofstream f(dir / patternFile);
        f << "stripes 0xAA 0x55 0xAA 0x55 0xAA 0x55 0xAA 0x55\n";
    }
    // The single row of the table becomes pattern 1; numbers 0 and 7 then find no pattern and
    // leave the area unfilled.
    ASSERT_EQ(readPatternTable((dir / patternFile).string()), 0);

    // The first point is repeated at the end, which closes the outline and gives it five points.
    const double xs[] = {10, 100, 100, 10, 10};
    const double ys[] = {10, 10, 60, 60, 10};
    // The first members are settings and the rest are expectations. The hatch is compared only for
    // hatch brushes, so its value in the other rows has no effect.
    struct Case {
        const char* name;
        int fillKind;
        int pattern;
        double angle;
        bool outlineOn;
        bool filled;
        BrushStyle brush;
        HatchStyle hatch;
        bool outlined;
    };
    using B = BrushStyle;
    using H = HatchStyle;
    // The expected outline is there when it is switched on or when nothing was filled. The first
    // row shows the second case: without it, an area with neither fill nor outline would vanish.
    const Case cases[] = {
        {"none, outline off", 0, 0, 0, false, false, B::Null, H::Horizontal, true},
        {"solid", 1, 0, 0, true, true, B::Solid, H::Horizontal, true},
        {"solid, outline off", 1, 0, 0, false, true, B::Solid, H::Horizontal, false},
        {"hatch 45", 2, 0, 45, false, true, B::Hatch, H::RisingDiagonal, false},
        {"hatch 135", 2, 0, 135, false, true, B::Hatch, H::FallingDiagonal, false},
        {"cross 0", 3, 0, 0, false, true, B::Hatch, H::Cross, false},
        {"cross 45", 3, 0, 45, false, true, B::Hatch, H::DiagonalCross, false},
        {"pattern 1", 9, 1, 0, true, true, B::Pattern, H::Horizontal, true},
        {"pattern 0", 9, 0, 0, true, false, B::Null, H::Horizontal, true},
        {"pattern absent", 9, 7, 0, true, false, B::Null, H::Horizontal, true},
        {"unknown kind", 5, 0, 0, true, false, B::Null, H::Horizontal, true},
    };
    setFillColor(3);
    setOutlineColor(4);
    setOutlineWidth(2);
    for (const Case& c : cases) {
        dev.clear();
        setFillKind(c.fillKind);
        setFillPattern(c.pattern);
        setHatchAngle(c.angle);
        if (c.outlineOn)
            setOutlineOn();
        else
            setOutlineOff();
        EXPECT_EQ(drawArea(5, xs, ys), 0);
        auto d = draws();
        // The two flags are added as numbers: a filled and outlined area makes 2 calls, one with
        // only a fill 1.
        ASSERT_EQ(d.size(), static_cast<size_t>(c.filled) + static_cast<size_t>(c.outlined)) << c.name;
        if (c.filled) {
            EXPECT_EQ(d[0].kind, RecordedCall::Polygon) << c.name;
            EXPECT_EQ(d[0].pen.style, PenStyle::Null) << c.name;
            EXPECT_EQ(d[0].brush.style, c.brush) << c.name;
            EXPECT_EQ(d[0].brush.colour, kRed) << c.name;
            if (c.brush == B::Hatch) {
                EXPECT_EQ(d[0].brush.hatch, c.hatch) << c.name;
            }
            if (c.brush == B::Pattern) {
                EXPECT_EQ(d[0].brush.pattern[1], 0x55) << c.name;
            }
        }
        if (c.outlined) {
            const RecordedCall& o = d.back();
            EXPECT_EQ(o.kind, RecordedCall::Polyline) << c.name;
            EXPECT_EQ(o.pen, (Pen{PenStyle::Solid, 2, kBlue})) << c.name;
            EXPECT_EQ(o.points.size(), 5u) << c.name;
        }
    }
}

// Areas are filled up to 1024 points. With 1025 the polygon is left out, and the outline is split
// like any long polyline.
TEST_F(PrimitivesTest, AreaBeyondTheFillLimitGetsOnlyItsOutline) {
    std::vector<double> xs, ys;
    // The step is 1/1024 of a turn, so the last of the 1025 points comes back to the first and
    // closes the circle.
    for (int i = 0; i < 1025; ++i) {
        double a = i * 2 * kPi / 1024;
        xs.push_back(300 + 100 * std::cos(a));
        ys.push_back(200 + 100 * std::sin(a));
    }
    setFillKind(1);
    setOutlineOn();
    drawArea(1025, xs.data(), ys.data());
    auto d = draws();
    ASSERT_EQ(d.size(), 2u); // two outline pieces, no fill
    EXPECT_EQ(d[0].kind, RecordedCall::Polyline);
    EXPECT_EQ(d[1].kind, RecordedCall::Polyline);
    // Points 1023 and 1024 are left for the second piece.
    EXPECT_EQ(d[1].points.size(), 2u);

    dev.clear();
    // Exactly at the limit, the fill is drawn again.
    drawArea(1024, xs.data(), ys.data());
    EXPECT_EQ(draws().front().kind, RecordedCall::Polygon);
}

TEST_F(PrimitivesTest, RingAwareOutlineDrawsOnlyTheRings) {
    // Outer ring A, hole H, back to A0, second hole K, back to A0.
    const std::vector<std::pair<double, double>> pts = {
        {0, 0},     {300, 0},   {300, 300}, {0, 300},      {0, 0}, // A0 A1 A2 A3 A0
        {50, 50},   {100, 50},  {100, 100}, {50, 49.9999},         // H0 H1 H2 H0 (within 1e-7)
        {0, 0},                                                    // A0
        {200, 200}, {250, 200}, {250, 250}, {200, 200},            // K0 K1 K2 K0
        {0, 0}};                                                   // A0
    std::vector<double> xs, ys;
    for (auto [x, y] : pts) {
        xs.push_back(x);
        ys.push_back(y);
    }
    const int n = static_cast<int>(pts.size());
    // Without a fill, every recorded call is an outline.
    setFillKind(0);
    setOutlineMode(1);
    drawArea(n, xs.data(), ys.data());
    auto d = draws();
    // Of the 15 points, the rings use 5, 4 and 4. The two returns to A0, at index 9 and 14, only
    // connect rings and draw nothing.
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(d[0].points, devicePoints({{0, 0}, {300, 0}, {300, 300}, {0, 300}, {0, 0}}));
    // The last point of this ring has y 49.9999, and 480 - 49.9999 is cut to 430, the same pixel
    // row as its start.
    EXPECT_EQ(d[1].points, devicePoints({{50, 50}, {100, 50}, {100, 100}, {50, 50}}));
    EXPECT_EQ(d[2].points, devicePoints({{200, 200}, {250, 200}, {250, 250}, {200, 200}}));

    // Outline mode 0: one polyline through every point, connections included.
    dev.clear();
    setOutlineMode(0);
    drawArea(n, xs.data(), ys.data());
    ASSERT_EQ(draws().size(), 1u);
    EXPECT_EQ(draws()[0].points.size(), static_cast<size_t>(n));
}

TEST_F(PrimitivesTest, ArrowheadsAtTheChosenEnds) {
    // Line from (100, 100) to (200, 100); heads of 10 m at 30 degrees.
    const double xy[] = {100, 100, 150, 100, 200, 100, 200, 100}; // last segment of zero length
    // These are about 8.66 along the line and 5 across it, so the head at the right end has its
    // back points near (191.34, 95) and (191.34, 105).
    const double c = 10 * std::cos(30 * kPi / 180), s = 10 * std::sin(30 * kPi / 180);
    const auto endHead = devicePoints({{200 - c, 100 - s}, {200, 100}, {200 - c, 100 + s}});
    const auto startHead = devicePoints({{100 + c, 100 + s}, {100, 100}, {100 + c, 100 - s}});
    struct Case {
        int mode;
        std::vector<std::vector<DevicePoint>> heads;
    };
    // Mode 1 adds a head at the end, mode 2 one at both ends, with the end drawn before the start.
    const Case cases[] = {{0, {}}, {1, {endHead}}, {2, {endHead, startHead}}};
    for (const Case& k : cases) {
        dev.clear();
        // After the mode come head length, angle, colour number, width and line pattern. The last
        // segment of the line has no length, so the direction of the end head has to come from the
        // segment before it.
        setArrowStyle(k.mode, 10, 30, 4, 2, 0);
        EXPECT_EQ(drawArrowLine(4, xy), 0);
        auto d = draws();
        ASSERT_EQ(d.size(), 1 + k.heads.size()) << k.mode;
        EXPECT_EQ(d[0].points.size(), 4u);
        for (size_t h = 0; h < k.heads.size(); ++h) {
            EXPECT_EQ(d[1 + h].points, k.heads[h]) << k.mode << " head " << h;
            EXPECT_EQ(d[1 + h].pen, (Pen{PenStyle::Solid, 2, kBlue}));
        }
    }
    // All points coincide: the line is drawn, no head.
    dev.clear();
    // Without two different points there is no direction for a head, even in mode 2.
    const double same[] = {5, 5, 5, 5};
    setArrowStyle(2, 10, 30, 4, 1, 1);
    drawArrowLine(2, same);
    ASSERT_EQ(draws().size(), 1u);
    EXPECT_EQ(draws()[0].pen.style, PenStyle::DashDot);
}

TEST_F(PrimitivesTest, PlanePointsDrawAsTheOtherPointForms) {
    // A square with a hole, so that the ring-aware outline has two rings.
    const std::vector<PlanePoint> pts = {{10, 10}, {90, 10}, {90, 90}, {10, 10},
                                         {40, 40}, {60, 40}, {40, 40}};
    const int n = static_cast<int>(pts.size());
    std::vector<double> xy, xs, ys;
    for (PlanePoint p : pts) {
        xy.insert(xy.end(), {p.x, p.y});
        xs.push_back(p.x);
        ys.push_back(p.y);
    }
    // Clears the record, draws once and returns copies of the points and pens. Each result stands
    // alone, so it doesn't matter which side of a comparison is evaluated first.
    auto drawn = [&](auto draw) {
        dev.clear();
        draw();
        std::vector<std::pair<std::vector<DevicePoint>, Pen>> out;
        for (const RecordedCall& c : draws()) out.push_back({c.points, c.pen});
        return out;
    };
    setLineColor(3);
    setLinePattern(1);
    // A pattern and a colour are set beforehand, so pens must agree between the forms as well as
    // points.
    EXPECT_EQ(drawn([&] { drawPolyline(n, pts.data()); }), drawn([&] { drawPolyline(n, xy.data()); }));
    EXPECT_EQ(drawn([&] { drawPolyline(n, pts.data()); }),
              drawn([&] { drawPolylineXY(n, xs.data(), ys.data()); }));
    setFillKind(1);
    setFillColor(4);
    setOutlineOn();
    setOutlineMode(1);
    const auto area = drawn([&] { drawArea(n, pts.data()); });
    EXPECT_EQ(area.size(), 3u); // the fill and the two rings
    EXPECT_EQ(area, drawn([&] { drawArea(n, xs.data(), ys.data()); }));
    setArrowStyle(2, 5, 30, 4, 1, 0);
    EXPECT_EQ(drawn([&] { drawArrowLine(n, pts.data()); }), drawn([&] { drawArrowLine(n, xy.data()); }));
}

TEST_F(PrimitivesTest, DeviceMarks) {
    // The origin is added to the position: the mark at (5, 5) is centred on device point (15, 25).
    setDrawingOrigin(10, 20);
    // The third argument is a colour number, not a size. With a last argument of 0 it isn't used:
    // the cross is black and combined with the picture beneath.
    drawCrossMark(5, 5, 4, 0);
    auto d = draws();
    ASSERT_EQ(d.size(), 2u);
    for (const auto& c : d) {
        EXPECT_EQ(c.rop, RasterOp::MergePenNot);
        EXPECT_EQ(c.pen.colour, kBlack);
    }
    EXPECT_EQ(d[0].points, (std::vector<DevicePoint>{{12, 25}, {19, 25}}));
    EXPECT_EQ(d[1].points, (std::vector<DevicePoint>{{15, 22}, {15, 29}}));
    // The raster operation is put back, or later drawing would be combined with the picture too.
    EXPECT_EQ(dev.rasterOp(), RasterOp::Copy);

    dev.clear();
    // With 1, the cross is drawn normally in colour 4, blue.
    drawCrossMark(5, 5, 4, 1);
    EXPECT_EQ(draws()[0].rop, RasterOp::Copy);
    EXPECT_EQ(draws()[0].pen.colour, kBlue);

    dev.clear();
    drawSquareMark(5, 5, 3);
    ASSERT_EQ(draws().size(), 1u);
    EXPECT_EQ(draws()[0].pen, (Pen{PenStyle::Solid, 2, kRed}));
    // The square reaches one pixel to each side of (15, 25) and repeats its first corner to close.
    EXPECT_EQ(draws()[0].points,
              (std::vector<DevicePoint>{{14, 24}, {16, 24}, {16, 26}, {14, 26}, {14, 24}}));
}

} // namespace
} // namespace solvane
