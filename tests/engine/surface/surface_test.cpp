/*
 * Pens, brushes, clipping and raster modes of the drawing surface are checked against what a
 * recording device reports. Surface state is shared by all drawing functions, so set-up releases
 * it, initialises the palette and binds a fresh device before each test. Drawing goes to the bound
 * device, to an offscreen image between beginOffscreen and endOffscreen, or to the screen between
 * beginScreenDrawing and endScreenDrawing. Several tests therefore also check that pen, brush,
 * origin and target are restored once a fill or pass is over.
 */
#include "engine/surface/surface.h"
#include "platform/test/recording_device.h"
#include "platform/test/scripted_ui.h"

#include <gtest/gtest.h>

#include <array>

namespace solvane {
namespace {

constexpr Rgb kRed{200, 0, 0};
constexpr Rgb kGreen{0, 200, 0};
constexpr Rgb kBlue{0, 0, 200};
constexpr Rgb kYellow{200, 200, 0};
constexpr Rgb kBlack{0, 0, 0};

// Number 5 occurs twice, so that a search which doesn't stop at the first match returns yellow.
// The green row numbered 0 must never be chosen.
const std::array<SurfaceColour, 4> kColours{{{5, kRed}, {0, kGreen}, {7, kBlue}, {5, kYellow}}};

// The square is left open, with four corners; polygon fills close it themselves.
const DevicePoint kSquare[4] = {{10, 10}, {50, 10}, {50, 40}, {10, 40}};

class SurfaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        releaseSurface();
        setSurfaceUi(nullptr);
        setAreaSize(640, 480);
        measureDevice(dev);
        ASSERT_EQ(initSurfaceWithColours(kColours), 0);
        bindPaintDevice(&dev);
        dev.clear();
    }
    // A ScriptedUi is local to its test, so the surface must not hold on to it afterwards.
    void TearDown() override {
        setSurfaceUi(nullptr);
        releaseSurface();
    }
    // An empty record fails the test and yields a blank call, so the comparisons that follow don't
    // read the end of an empty list.
    RecordedCall lastDraw(const RecordingDevice& d) {
        auto calls = d.drawCalls();
        EXPECT_FALSE(calls.empty());
        return calls.empty() ? RecordedCall{} : calls.back();
    }
    RecordingDevice dev{640, 480, 169.33, 127.0};
};

TEST_F(SurfaceTest, ColourNumbersSelectPaletteEntries) {
    struct Step {
        int number;
        Rgb expected;
    };
    // First match wins; an unknown number keeps the colour; 0 and below are black even though
    // the table holds a row numbered 0.
    const Step steps[] = {{7, kBlue}, {99, kBlue}, {5, kRed}, {0, kBlack}, {7, kBlue}, {-3, kBlack}};
    for (const Step& s : steps) {
        setColour(s.number);
        EXPECT_EQ(dev.pen().colour, s.expected) << s.number;
        EXPECT_EQ(dev.brush().colour, s.expected) << s.number;
        EXPECT_EQ(currentColour(), s.expected) << s.number;
    }
    EXPECT_EQ(colourForNumber(5), kRed);
    // There is no current colour to keep in a plain lookup, so an unknown number is black here.
    EXPECT_EQ(colourForNumber(42), kBlack);
}

TEST_F(SurfaceTest, EmptyColourTableFailsAndDrawsBlack) {
    // The earlier palette is not kept after the failure: number 5 was red in it and is black now.
    EXPECT_EQ(initSurfaceWithColours({}), -1);
    EXPECT_FALSE(drawingSurface().paletteValid);
    setColour(5);
    EXPECT_EQ(dev.pen().colour, kBlack);
}

TEST_F(SurfaceTest, MetricsFromTheDevice) {
    // The device is 169.33 mm wide with 640 pixels, which makes about 0.000265 m per pixel.
    // Multiplied by 640 again, that gives the view width of 0.16933 m.
    EXPECT_DOUBLE_EQ(metresPerPixelX(), 169.33 / (640 * 1000.0));
    EXPECT_DOUBLE_EQ(metresPerPixelY(), 127.0 / (480 * 1000.0));
    EXPECT_DOUBLE_EQ(viewPhysicalSize().width, 640 * 169.33 / (640 * 1000.0));
    // A device without pixels gives zero metrics, not a division by zero.
    setDeviceResolution(0, 0);
    initSurfaceWithColours(kColours);
    EXPECT_EQ(metresPerPixelX(), 0.0);
}

TEST_F(SurfaceTest, BindingClipsToTheDrawingArea) {
    setDrawingOrigin(0, 0);
    setAreaSize(300, 200);
    // The set-up bound the device with 640 x 480; binding again takes the clip from the new size.
    bindPaintDevice(&dev);
    EXPECT_TRUE(dev.hasClip());
    EXPECT_EQ(dev.clip(), (DeviceRect{0, 0, 300, 200}));
    fillWhite();
    RecordedCall c = lastDraw(dev);
    EXPECT_EQ(c.kind, RecordedCall::FillRect);
    EXPECT_EQ(c.rect, (DeviceRect{0, 0, 300, 200}));
    EXPECT_EQ(c.colour, (Rgb{255, 255, 255}));
}

// Counts of 2, 4 and 6 choose the three styles, and the others tried here, 0, 3 and 8, fall back
// to DashDotDot. The dashed pen is 1 wide although the surface's pen is 3.
TEST_F(SurfaceTest, DashStyleFollowsTheDashElementCount) {
    setColour(7);
    setPenWidth(3);
    const std::pair<int, PenStyle> cases[] = {{2, PenStyle::Dot},        {4, PenStyle::DashDot},
                                              {6, PenStyle::DashDotDot}, {8, PenStyle::DashDotDot},
                                              {0, PenStyle::DashDotDot}, {3, PenStyle::DashDotDot}};
    for (auto [k, style] : cases) {
        dev.clear();
        deviceDashedSegment(k, 1, 2, 30, 40);
        RecordedCall c = lastDraw(dev);
        EXPECT_EQ(c.pen.style, style) << k;
        EXPECT_EQ(c.pen.width, 1) << k;
        EXPECT_EQ(c.pen.colour, kBlue) << k;
        EXPECT_EQ(c.points, (std::vector<DevicePoint>{{1, 2}, {30, 40}}));
        // The pen of the surface is back afterwards.
        EXPECT_EQ(dev.pen().style, PenStyle::Solid);
        EXPECT_EQ(dev.pen().width, 3);
    }
}

// Each fill must be a single polygon with a null pen, or the shape would grow an edge in the
// current colour.
TEST_F(SurfaceTest, FillsDrawNoOutline) {
    setColour(5);
    std::array<std::uint8_t, 16> pattern{};
    // Only even bytes are set: byte 0 is 0x80, byte 2 is 0x40 and so on to 1 in byte 14. The brush
    // must hold exactly these eight, so bytes taken in sequence would bring in zeros.
    for (size_t i = 0; i < 16; i += 2) pattern[i] = static_cast<std::uint8_t>(0x80 >> (i / 2));
    struct Case {
        const char* name;
        void (*fill)(const std::array<std::uint8_t, 16>&);
        BrushStyle style;
        HatchStyle hatch;
        bool transparent;
    };
    // Hatches are drawn with a transparent background, so what lies beneath shows between the
    // lines; solid and pattern fills are opaque. The lambdas capture nothing, which is what allows
    // them to be stored as plain function pointers.
    const Case cases[] = {
        {"solid", [](const auto&) { fillSolid(kSquare, 4); }, BrushStyle::Solid, HatchStyle::RisingDiagonal,
         false},
        {"hatch 90", [](const auto&) { fillHatch(kSquare, 4, 90); }, BrushStyle::Hatch, HatchStyle::Vertical,
         true},
        {"cross 45", [](const auto&) { fillCrossHatch(kSquare, 4, 45); }, BrushStyle::Hatch,
         HatchStyle::DiagonalCross, true},
        {"pattern", [](const auto& p) { fillPattern(kSquare, 4, p); }, BrushStyle::Pattern,
         HatchStyle::RisingDiagonal, false},
    };
    for (const Case& c : cases) {
        dev.clear();
        c.fill(pattern);
        auto draws = dev.drawCalls();
        ASSERT_EQ(draws.size(), 1u) << c.name;
        const RecordedCall& poly = draws[0];
        EXPECT_EQ(poly.kind, RecordedCall::Polygon) << c.name;
        EXPECT_EQ(poly.pen.style, PenStyle::Null) << c.name;
        EXPECT_EQ(poly.brush.style, c.style) << c.name;
        EXPECT_EQ(poly.brush.colour, kRed) << c.name;
        EXPECT_EQ(poly.transparent, c.transparent) << c.name;
        if (c.style == BrushStyle::Hatch) {
            EXPECT_EQ(poly.brush.hatch, c.hatch) << c.name;
        }
        if (c.style == BrushStyle::Pattern) {
            EXPECT_EQ(poly.brush.pattern, (std::array<std::uint8_t, 8>{0x80, 0x40, 0x20, 0x10, 8, 4, 2, 1}));
            // The bits that are off come out white.
            EXPECT_EQ(poly.brush.patternBackground, (Rgb{255, 255, 255}));
        }
        // Afterwards: the surface's pen again and an opaque background.
        EXPECT_EQ(dev.pen().style, PenStyle::Solid) << c.name;
        EXPECT_EQ(dev.pen().colour, kRed) << c.name;
        EXPECT_EQ(dev.brush().style, BrushStyle::Solid) << c.name;
        EXPECT_FALSE(dev.calls().back().transparent) << c.name;
    }
}

// Follows one complete pass: the fill reaches only the image, and ending the pass makes one copy
// to the device.
TEST_F(SurfaceTest, OffscreenPassDrawsIntoTheImageAndCopiesTheAreaBack) {
    setAreaSize(300, 200);
    setDrawingOrigin(4, 6);
    bindPaintDevice(&dev);
    // Off: nothing happens.
    EXPECT_EQ(beginOffscreen(), 0);
    EXPECT_EQ(drawingSurface().target, kSurfaceTargetDevice);

    setOffscreen(1);
    dev.clear();
    ASSERT_EQ(beginOffscreen(), 0);
    EXPECT_EQ(drawingSurface().target, kSurfaceTargetOffscreen);
    auto* image = dynamic_cast<RecordingDevice*>(drawingSurface().offscreen.get());
    ASSERT_NE(image, nullptr);
    // The image is as wide as origin plus area, 4 + 300, and 6 + 200 high. Drawing can then use
    // the same coordinates in the image as on the device.
    EXPECT_EQ(image->metrics().widthPixels, 304);
    EXPECT_EQ(image->metrics().heightPixels, 206);
    EXPECT_EQ(image->clip(), (DeviceRect{4, 6, 304, 206}));
    setColour(7);
    fillSolid(kSquare, 4);
    // The image is inspected before the pass ends, because the surface's offscreen pointer is null
    // afterwards.
    RecordedCall fill = lastDraw(*image);
    EXPECT_EQ(fill.kind, RecordedCall::Polygon);
    EXPECT_EQ(fill.pen.style, PenStyle::Null);
    EXPECT_EQ(fill.brush.colour, kBlue);
    EXPECT_TRUE(dev.drawCalls().empty());

    endOffscreen();
    EXPECT_EQ(drawingSurface().target, kSurfaceTargetDevice);
    EXPECT_EQ(drawingSurface().offscreen, nullptr);
    auto draws = dev.drawCalls();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].kind, RecordedCall::CopyFrom);
    EXPECT_EQ(draws[0].rect, (DeviceRect{4, 6, 304, 206}));
    // The source point equals the upper left corner of the target, so the copy shifts nothing.
    EXPECT_EQ(draws[0].points, (std::vector<DevicePoint>{{4, 6}}));
    EXPECT_EQ(dev.pen().colour, kBlue); // the device carries the current pen again
}

// The image of a pass serves the next pass on the same device; another device makes its own.
TEST_F(SurfaceTest, OffscreenImageIsKeptForTheNextPassOnTheSameDevice) {
    setAreaSize(300, 200);
    bindPaintDevice(&dev);
    setOffscreen(1);
    ASSERT_EQ(beginOffscreen(), 0);
    // The address serves only to recognise the same image in the second pass.
    const Device* first = drawingSurface().offscreen.get();
    endOffscreen();
    dev.refuseCompatible = true; // a second pass can only use the kept image
    ASSERT_EQ(beginOffscreen(), 0);
    EXPECT_EQ(drawingSurface().offscreen.get(), first);
    endOffscreen();

    RecordingDevice other{300, 200};
    // This device can't make an image either, so a result of 0 would mean that the one kept for
    // the first device had been reused.
    other.refuseCompatible = true;
    bindPaintDevice(&other);
    EXPECT_EQ(beginOffscreen(), -1);
    EXPECT_EQ(drawingSurface().spareOffscreen, nullptr);
    // The other device is local to this test and must be unbound before it goes out of scope.
    unbindPaintDevice();
}

TEST_F(SurfaceTest, FailedOffscreenSetUpDrawsOnTheDevice) {
    setOffscreen(1);
    dev.refuseCompatible = true;
    // The failure leaves the device as the target, so a caller may draw and end the pass as usual.
    EXPECT_EQ(beginOffscreen(), -1);
    EXPECT_EQ(drawingSurface().target, kSurfaceTargetDevice);
    fillSolid(kSquare, 4);
    EXPECT_EQ(lastDraw(dev).kind, RecordedCall::Polygon);
    endOffscreen();
    // The only call is the fill: ending a pass that never began copies nothing.
    EXPECT_EQ(dev.drawCalls().size(), 1u);
    // Negative flags are stored as 0, which is off.
    setOffscreen(-5);
    EXPECT_EQ(offscreenFlag(), 0);
}

TEST_F(SurfaceTest, ScreenDrawingStaysInTheClientArea) {
    ScriptedUi ui;
    RecordingDevice screen(1920, 1080, 508, 286);
    ui.setScreenDevice(&screen);
    setAreaSize(200, 100);
    setScreenPosition(100, 50);
    setDrawingOrigin(0, 0);

    ASSERT_EQ(beginScreenDrawing(ui), 0);
    // The screen position replaces the drawing origin during the pass. The clip is the 200 x 100
    // area moved there, from (100, 50) to (300, 150).
    EXPECT_EQ(drawingOrigin(), (DevicePoint{100, 50}));
    EXPECT_TRUE(screen.hasClip());
    EXPECT_EQ(screen.clip(), (DeviceRect{100, 50, 300, 150}));
    // If the second begin saved the origin again, it would save (100, 50), and the end below could
    // not bring back (0, 0).
    EXPECT_EQ(beginScreenDrawing(ui), 0); // nested begin keeps the saved origin
    setInvertMode();
    deviceSegmentAtOrigin(0, 0, 10, 10);
    RecordedCall c = lastDraw(screen);
    EXPECT_TRUE(c.clipped);
    EXPECT_EQ(c.rop, RasterOp::Invert);
    EXPECT_EQ(c.points, (std::vector<DevicePoint>{{100, 50}, {110, 60}}));
    EXPECT_TRUE(dev.drawCalls().empty());

    // One end is enough after the two begins; it restores the origin, removes the clip and flushes
    // once.
    endScreenDrawing();
    EXPECT_EQ(drawingOrigin(), (DevicePoint{0, 0}));
    EXPECT_FALSE(screen.hasClip());
    EXPECT_EQ(ui.flushes, 1);
    // Nothing more reaches the screen until a device is bound again.
    deviceSegment(0, 0, 5, 5);
    // The one call is the inverted segment from before the end.
    EXPECT_EQ(screen.drawCalls().size(), 1u);

    ui.setScreenDevice(nullptr);
    // A UI without a screen device and no UI at all both give -1.
    EXPECT_EQ(beginScreenDrawing(ui), -1);
    setSurfaceUi(nullptr);
    EXPECT_EQ(beginScreenDrawing(), -1);
}

TEST_F(SurfaceTest, ModesAndPenReset) {
    setColour(7);
    setPenWidth(4);
    setMarkMode();
    EXPECT_EQ(dev.rasterOp(), RasterOp::MergePenNot);
    setCopyMode();
    EXPECT_EQ(dev.rasterOp(), RasterOp::Copy);
    resetPenAndBrush();
    // The reset also undoes the width: 4 and blue become 0 and black.
    EXPECT_EQ(dev.pen(), (Pen{PenStyle::Solid, 0, kBlack}));
    EXPECT_EQ(dev.brush().colour, kBlack);
}

// Lines have no direction, so angles half a turn apart give the same hatch. Near an axis the style
// is horizontal or vertical, otherwise it is one of the diagonals. The cross form is upright where
// the single hatch follows an axis and diagonal elsewhere.
TEST(HatchRule, AngleToHatchStyle) {
    struct Case {
        double angle;
        HatchStyle single;
        HatchStyle cross;
    };
    using H = HatchStyle;
    // The close pairs mark the edges: 1.9 is still horizontal and 2 is not, 88.7 is still diagonal
    // and 89 is vertical. Angles outside 0 to 180 are brought back by half turns: 225 acts as 45,
    // -45 as 135, and 359 as 179, which counts as horizontal.
    const Case cases[] = {
        {0, H::Horizontal, H::Cross},
        {1.9, H::Horizontal, H::Cross},
        {2, H::RisingDiagonal, H::DiagonalCross},
        {45, H::RisingDiagonal, H::DiagonalCross},
        {88.7, H::RisingDiagonal, H::DiagonalCross},
        {89, H::Vertical, H::Cross},
        {90, H::Vertical, H::Cross},
        {91, H::Vertical, H::Cross},
        {92, H::FallingDiagonal, H::DiagonalCross},
        {135, H::FallingDiagonal, H::DiagonalCross},
        {180, H::Horizontal, H::Cross},
        {225, H::RisingDiagonal, H::DiagonalCross},
        {270, H::Vertical, H::Cross},
        {315, H::FallingDiagonal, H::DiagonalCross},
        {359, H::Horizontal, H::Cross},
        {-45, H::FallingDiagonal, H::DiagonalCross},
        {-0.5, H::Horizontal, H::Cross},
        {-90, H::Vertical, H::Cross},
        {720, H::Horizontal, H::Cross},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hatchForAngle(c.angle), c.single) << c.angle;
        EXPECT_EQ(crossHatchForAngle(c.angle), c.cross) << c.angle;
    }
}

} // namespace
} // namespace solvane
