#include "output/print/print.h"

#include "output/legend/legend.h"
#include "resources/command_ids.h"
#include "resources/print_dialogs.h"
#include "tests/output/print_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace solvane {
namespace {

using testing::sjis;

class PrintTest : public testing_support::PrintFixture {
protected:
    void SetUp() override {
        PrintFixture::SetUp();
        resetPrinting();
        resetLegend();
    }
    void TearDown() override {
        resetPrinting();
        resetLegend();
        PrintFixture::TearDown();
    }

    // The polylines of exactly two points drawn with a pen of this width.
    std::vector<RecordedCall> segments(int width) const {
        std::vector<RecordedCall> out;
        for (const RecordedCall& c : callsOf(RecordedCall::Polyline))
            if (c.points.size() == 2 && c.pen.width == width) out.push_back(c);
        return out;
    }
    // The polylines of width 2: the letter N of the north mark.
    std::vector<RecordedCall> letterN() const {
        std::vector<RecordedCall> out;
        for (const RecordedCall& c : callsOf(RecordedCall::Polyline))
            if (c.pen.width == 2) out.push_back(c);
        return out;
    }
};

// ---- North mark -------------------------------------------------------------------------------

TEST_F(PrintTest, NorthMarkSitsInsideTheUpperRightCornerAtATenthOfTheHeight) {
    drawNorthMark(viewCorners());

    // Eight black filled polygons, 36 single segments of width 1, the letter N of width 2.
    const auto polygons = callsOf(RecordedCall::Polygon);
    ASSERT_EQ(polygons.size(), 8u);
    for (const RecordedCall& p : polygons) EXPECT_EQ(p.brush.colour, (Rgb{0, 0, 0}));
    EXPECT_EQ(segments(1).size(), 36u);
    const auto letters = letterN();
    ASSERT_EQ(letters.size(), 1u);
    ASSERT_EQ(letters[0].points.size(), 4u);

    // s = 600 x 0.1 / 118; centre 68 s left of and 0.7 x 118 s below the upper-right corner.
    const double s = 60.0 / 118.0;
    const double cx = 800.0 - 68.0 * s, cy = 600.0 - 0.7 * 118.0 * s;
    const double n[4][2] = {{4, 70}, {4, 60}, {-4, 70}, {-4, 60}};
    for (int i = 0; i < 4; ++i)
        expectNear(letters[0].points[i], cx + n[i][0] * s, 600.0 - (cy + n[i][1] * s));
    // The first segment is the north-south axis from (0, 58) to (0, -48).
    const RecordedCall axis = segments(1).front();
    expectNear(axis.points[0], cx, 600.0 - (cy + 58.0 * s));
    expectNear(axis.points[1], cx, 600.0 - (cy - 48.0 * s));
}

TEST_F(PrintTest, OnARotatedViewTheNorthMarkPointsNorthWhileTheScaleTextFollowsThePaper) {
    for (double angle : {30.0, 120.0}) {
        SCOPED_TRACE(angle);
        screen.clear();
        setRotatedWindow(1000.0, 1000.0, 800.0, 600.0, angle);
        const PrintCorners c = viewCorners();
        drawNorthMark(c);
        const auto letters = letterN();
        ASSERT_EQ(letters.size(), 1u);
        // The letter's strokes run south-north in the world, above the mark's centre, at the
        // size of a tenth of the printed height whatever the angle.
        const PlanePoint top = world(letters[0].points[0]), bottom = world(letters[0].points[1]);
        const double s = 60.0 / 118.0;
        EXPECT_NEAR(top.x, bottom.x, 1.5);
        EXPECT_NEAR(top.y - bottom.y, 10.0 * s, 1.5);
        const PlanePoint d1{(c[3].x - c[2].x) / 800.0, (c[3].y - c[2].y) / 800.0};
        const PlanePoint d2{(c[1].x - c[2].x) / 600.0, (c[1].y - c[2].y) / 600.0};
        const PlanePoint centre{c[2].x + 68.0 * s * d1.x + 82.6 * s * d2.x,
                                c[2].y + 68.0 * s * d1.y + 82.6 * s * d2.y};
        EXPECT_NEAR(top.x, centre.x + 4.0 * s, 1.5);
        EXPECT_NEAR(top.y, centre.y + 70.0 * s, 1.5);
    }

    // The scale text runs along the paper's bottom edge: its cells' bottom edges are parallel
    // to the view's x axis (large letters, so that the pixels give the angle).
    screen.clear();
    engineSettings().scaleNotationFactor = 10.0;
    setRotatedWindow(1000.0, 1000.0, 800.0, 600.0, 30.0);
    drawScaleText(viewCorners(), 2500.0);
    const auto glyphs = inkPolygons();
    ASSERT_EQ(glyphs.size(), 9u);
    const PlanePoint a = world(glyphs[0].points[0]), b = world(glyphs[0].points[1]);
    EXPECT_NEAR(std::atan2(b.y - a.y, b.x - a.x) * 180.0 / M_PI, 30.0, 1.0);
    EXPECT_DOUBLE_EQ(kolTextAttributes().angle, 0.0);
}

// ---- Scale text ---------------------------------------------------------------------------------

TEST_F(PrintTest, ScaleTextReadsInFullWidthAndStandsAboveTheBarWhenBothArePrinted) {
    EXPECT_EQ(scaleTextFor(2500.0), sjis("縮尺　１：２５００"));
    EXPECT_EQ(scaleTextFor(12345.6), sjis("縮尺　１：１２３４６"));

    // base = 800 x 0.25 x 0.3 = 60; height 9, width 6.3; "1:2500" has 6 characters, so the
    // origin is 90 m left of the lower-right corner and G above it.
    struct Case {
        int scaleBar;
        double gap;
    } cases[] = {{kPrintItemOff, 9.0}, {kPrintItemOn, 9.0 + 18.0}};
    for (const Case& k : cases) {
        screen.clear();
        PrintStyle style;
        style.scaleBar = k.scaleBar;
        ASSERT_EQ(setPrintStyle(style), 0);
        drawScaleText(viewCorners(), 2500.0);
        // The text stands on a white ground drawn before it.
        ASSERT_EQ(whiteGrounds(), 1);
        EXPECT_TRUE(isWhiteGround(callsOf(RecordedCall::Polygon).front()));
        const auto glyphs = inkPolygons();
        ASSERT_EQ(glyphs.size(), 9u);
        expectNear(glyphs[0].points[0], 710.0, 600.0 - k.gap);
        expectNear(glyphs[0].points[2], 716.3, 600.0 - k.gap - 9.0);
        expectNear(glyphs[1].points[0], 716.3, 600.0 - k.gap);
    }
}

// ---- Scale bar ----------------------------------------------------------------------------------

TEST_F(PrintTest, ScaleBarPicksTheFirstLongerBarWithItsTicksAndLabel) {
    // The allowance is base 60 times the option factor.
    struct Case {
        double allowance;
        double length;
        int ticks;
        const char* label;
    } cases[] = {
        {130.0, 200.0, 1, "200m"}, {60.0, 100.0, 1, "100m"},      {20.0, 50.0, 4, "50m"},
        {10.0, 20.0, 1, "20m"},    {50000.0, 50000.0, 4, "50km"}, {70000.0, 50000.0, 4, "50km"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.allowance);
        screen.clear();
        engineSettings().scaleBarFactor = k.allowance / 60.0;
        const ScaleBarRow& row = scaleBarRow(scaleBarRowFor(k.allowance));
        EXPECT_EQ(row.length, k.length);
        EXPECT_EQ(row.ticks, k.ticks);
        EXPECT_STREQ(row.label, k.label);
        ASSERT_EQ(drawScaleBar(viewCorners()), 0);
        if (k.allowance > 1000.0) continue; // the bar lies beyond the page

        // The bar: a closed rectangle from P0 = L1 + B (2W + N) leftwards, K thick.
        const double b = k.allowance * 0.1, thickness = b * 0.5;
        const auto lines = callsOf(RecordedCall::Polyline);
        ASSERT_FALSE(lines.empty());
        const RecordedCall& bar = lines[0];
        ASSERT_EQ(bar.points.size(), 5u);
        expectNear(bar.points[0], 800.0 - 2.0 * b, 600.0 - b);
        expectNear(bar.points[1], 800.0 - 2.0 * b, 600.0 - b - thickness);
        expectNear(bar.points[2], 800.0 - 2.0 * b - k.length, 600.0 - b - thickness);
        expectNear(bar.points[3], 800.0 - 2.0 * b - k.length, 600.0 - b);
        EXPECT_EQ(bar.points[4], bar.points[0]);
        // The ticks divide the bar evenly.
        int ticks = 0;
        for (size_t i = 1; i < lines.size() && lines[i].points.size() == 2; ++i, ++ticks)
            expectNear(lines[i].points[0], 800.0 - 2.0 * b - (ticks + 1) * k.length / (k.ticks + 1),
                       600.0 - b);
        EXPECT_EQ(ticks, k.ticks);
        // The label ends above the bar's right end.
        const auto glyphs = inkPolygons();
        const int chars = static_cast<int>(std::strlen(k.label));
        ASSERT_EQ(static_cast<int>(glyphs.size()), chars);
        const double height = k.allowance * 0.12, width = height * 0.8;
        expectNear(glyphs[0].points[0], 800.0 - 2.0 * b - chars * width,
                   600.0 - b - height * 0.5 - thickness);
    }

    // Below 10 m nothing is drawn.
    screen.clear();
    engineSettings().scaleBarFactor = 9.9 / 60.0;
    EXPECT_EQ(drawScaleBar(viewCorners()), -1);
    EXPECT_TRUE(screen.drawCalls().empty());
}

// ---- Printed range ------------------------------------------------------------------------------

TEST_F(PrintTest, PrintedRangeFollowsTheOutputMethod) {
    // A physical view width of 0.32 m: the 800 m view is at 1/2500. Page 200 x 100 mm.
    struct Case {
        int method;
        double viewW, viewH, angle;
        double scale, rangeW, rangeH;
    } cases[] = {
        // Scale priority: the page at the current scale about the view centre.
        {kOutputScalePriority, 800.0, 600.0, 0.0, 2500.0, 500.0, 250.0},
        // Range priority on a view twice as wide as the page: the whole width, more than the height.
        {kOutputRangePriority, 800.0, 200.0, 0.0, 4000.0, 800.0, 400.0},
        // Range priority on a tall view: the whole height.
        {kOutputRangePriority, 800.0, 1000.0, 0.0, 10000.0, 2000.0, 1000.0},
        // The rotation is kept.
        {kOutputScalePriority, 800.0, 600.0, 30.0, 2500.0, 500.0, 250.0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.viewH);
        PrintStyle style;
        style.outputMethod = k.method;
        ASSERT_EQ(setPrintStyle(style), 0);
        setRotatedWindow(100.0, 200.0, k.viewW, k.viewH, k.angle);
        setViewPhysicalWidth(k.viewW / 2500.0);
        const PlanePoint centre = viewCentre();
        EXPECT_DOUBLE_EQ(fixPrintRange(200.0, 100.0), k.scale);
        EXPECT_DOUBLE_EQ(printScale(), k.scale);
        const ViewTransform& t = viewTransform();
        EXPECT_NEAR(t.viewWidth, k.rangeW, 1e-9);
        EXPECT_NEAR(t.viewHeight, k.rangeH, 1e-9);
        EXPECT_DOUBLE_EQ(t.angle, k.angle);
        EXPECT_NEAR(viewCentre().x, centre.x, 1e-9);
        EXPECT_NEAR(viewCentre().y, centre.y, 1e-9);
    }

    // A page without extent, or a view whose scale is unknown, changes nothing.
    setWindow(0.0, 0.0, 800.0, 600.0);
    EXPECT_EQ(fixPrintRange(0.0, 100.0), -1.0);
    setViewPhysicalWidth(0.0);
    EXPECT_EQ(fixPrintRange(200.0, 100.0), -1.0);
    EXPECT_DOUBLE_EQ(viewTransform().viewWidth, 800.0);
}

// ---- The printed page ---------------------------------------------------------------------------

class PrintPageTest : public PrintTest {
protected:
    void SetUp() override {
        PrintTest::SetUp();
        RedrawServices s;
        s.selectionValid = [] { return 1; };
        s.refreshSelection = [](int) { ++refreshes; };
        setRedrawServices(s);
        registerPrintSteps();
        refreshes = 0;
        setViewPhysicalWidth(0.32); // 1/2500
        setLegendDirectory(dir.path());
        // One frame of 10 x 10 mm.
        dir.write("hanrei.dat", "[Frame]\n<Size> 10 10\n<Background> 7\n[End]\n");
        ASSERT_EQ(compileLegend(), 0);
    }
    void TearDown() override {
        setLegendDirectory("");
        PrintTest::TearDown();
    }

    // The page: 2000 x 1000 pixels for 200 x 100 mm, so 4 pixels per metre at 1/2500.
    int print() {
        screen.clear();
        PrintPageMetrics page{2000, 1000, 200.0, 100.0};
        beginPrintJob();
        const int r = printPage(screen, page);
        endPrintJob();
        return r;
    }

    bool hasBar() const {
        // The allowance is 500 x 0.075 = 37.5 m: a 50 m bar, 200 pixels long.
        for (const RecordedCall& c : screen.calls())
            if (c.kind == RecordedCall::Polyline && c.points.size() == 5 &&
                std::abs(c.points[0].x - c.points[2].x) == 200)
                return true;
        return false;
    }

    static inline int refreshes = 0;
};

TEST_F(PrintPageTest, DefaultPageCarriesLegendScaleTextAndNorthMarkButNoScaleBar) {
    ASSERT_EQ(print(), 0);

    // White page, the printed frame around it, the status pane at the print scale.
    const auto fills = callsOf(RecordedCall::FillRect);
    ASSERT_FALSE(fills.empty());
    EXPECT_EQ(fills[0].rect, (DeviceRect{0, 0, 2000, 1000}));
    const auto lines = callsOf(RecordedCall::Polyline);
    ASSERT_FALSE(lines.empty());
    const std::vector<DevicePoint> frame = {{0, 1000}, {2000, 1000}, {2000, 0}, {0, 0}, {0, 1000}};
    EXPECT_EQ(lines.back().points, frame);
    EXPECT_EQ(ui.topPane[1], "縮尺：1/2500");

    // The legend box: 10 mm is 25 m, 100 pixels, at the lower-left corner.
    const auto polygons = callsOf(RecordedCall::Polygon);
    ASSERT_FALSE(polygons.empty());
    const std::vector<DevicePoint> box = {{0, 1000}, {100, 1000}, {100, 900}, {0, 900}, {0, 1000}};
    EXPECT_EQ(polygons[0].points, box);
    EXPECT_EQ(polygons[0].brush.colour, (Rgb{255, 255, 255}));
    // The scale text on its white ground (9 cells) and the north mark (8 polygons) follow.
    ASSERT_EQ(polygons.size(), 1u + 1u + 9u + 8u);
    EXPECT_TRUE(isWhiteGround(polygons[1]));
    EXPECT_FALSE(hasBar());

    PrintStyle style;
    style.scaleBar = kPrintItemOn;
    style.legend = kPrintItemOff;
    style.northMark = kPrintItemOff;
    ASSERT_EQ(setPrintStyle(style), 0);
    ASSERT_EQ(print(), 0);
    EXPECT_TRUE(hasBar());
    EXPECT_EQ(inkPolygons().size(), 9u + 3u); // scale text and the bar's label
}

TEST_F(PrintPageTest, TheViewAndTheDrawingAreaComeBackAfterThePage) {
    PrintStyle style;
    style.outputMethod = kOutputRangePriority;
    ASSERT_EQ(setPrintStyle(style), 0);
    ASSERT_EQ(print(), 0);
    // 800 x 600 m on a 2:1 page: 1200 x 600 m at 600 x 1000 / 100 = 1/6000.
    EXPECT_EQ(ui.topPane[1], "縮尺：1/6000");
    EXPECT_DOUBLE_EQ(printScale(), 6000.0);
    const ViewTransform& t = viewTransform();
    EXPECT_DOUBLE_EQ(t.viewWidth, 800.0);
    EXPECT_DOUBLE_EQ(t.viewHeight, 600.0);
    EXPECT_EQ(t.deviceWidth, testing_support::kAreaWidth);
    EXPECT_EQ(areaSize().width, testing_support::kAreaWidth);
    EXPECT_FALSE(isPrinting());
    EXPECT_FALSE(printJobActive());
    EXPECT_EQ(refreshes, 2); // the printed range, then the screen's view again

    // A page without pixels draws nothing.
    screen.clear();
    EXPECT_EQ(printPage(screen, PrintPageMetrics{0, 1000, 200.0, 100.0}), -1);
    EXPECT_TRUE(screen.drawCalls().empty());
}

// ---- Dialog 106 ---------------------------------------------------------------------------------

TEST_F(PrintTest, PrintStyleDialogShowsAndStoresTheFivePairs) {
    registerPrintStyleCommand();
    ui.scriptDialog([](ScriptedDialog& d) {
        // The defaults: scale priority, north mark, scale text, no scale bar, legend.
        for (int id : {kCtlOutputScaleFirst, kCtlNorthMarkOn, kCtlScaleTextOn, kCtlScaleBarOff, kCtlLegendOn})
            EXPECT_TRUE(d.isChecked(id)) << id;
        for (int id :
             {kCtlOutputRangeFirst, kCtlNorthMarkOff, kCtlScaleTextOff, kCtlScaleBarOn, kCtlLegendOff})
            EXPECT_FALSE(d.isChecked(id)) << id;
        d.click(kCtlOutputRangeFirst);
        d.click(kCtlNorthMarkOff);
        d.click(kCtlScaleBarOn);
        d.click(kCtlLegendOff);
        d.pressOk();
    });
    ASSERT_EQ(runCommand(ui, kCmdPrintStyle), 0);
    const PrintStyle& s = printStyle();
    EXPECT_EQ(s.outputMethod, 1);
    EXPECT_EQ(s.northMark, 2);
    EXPECT_EQ(s.scaleText, 1);
    EXPECT_EQ(s.scaleBar, 1);
    EXPECT_EQ(s.legend, 2);
    EXPECT_EQ(ui.invalidations, 1);

    // Cancel keeps the style and does not repaint.
    ui.scriptDialog([](ScriptedDialog& d) {
        EXPECT_TRUE(d.isChecked(kCtlOutputRangeFirst));
        d.click(kCtlScaleTextOff);
        d.pressCancel();
    });
    ASSERT_EQ(runCommand(ui, kCmdPrintStyle), 0);
    EXPECT_EQ(printStyle().scaleText, 1);
    EXPECT_EQ(ui.invalidations, 1);
    EXPECT_EQ(setPrintStyle(PrintStyle{3, 1, 1, 1, 1}), -1);
}

} // namespace
} // namespace solvane
