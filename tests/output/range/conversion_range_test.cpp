/*
 * Exercises the ways of choosing a conversion range (full screen, mouse rectangle, fixed-ratio
 * rectangle, typed coordinates) and the frame that is drawn for it. Each interactive test first
 * queues its clicks, moves or dialog script, then runs the command, which consumes them; queuing
 * after the run would come too late. Results are read back from the one shared range that
 * conversionRange() returns, and from what the scripted screen and user interface recorded. World
 * y grows upwards and device y downwards, so on the unrotated 600-pixel view a device row d stands
 * for world y = 600 - d.
 */
#include "output/range/conversion_range.h"

#include "interaction/navigation/navigation.h"
#include "resources/command_ids.h"
#include "resources/output_dialogs.h"
#include "tests/interaction/screen_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace solvane {
namespace {

using testing_support::seg;

class RangeTest : public ::testing::Test, public testing_support::ScreenFixture {
protected:
    void SetUp() override {
        setUpScreen(); // 800 x 600 pixels, one metre per pixel, world origin at the bottom left
        // The range and the command routes are shared by the whole process, so each test starts by
        // emptying them before it registers its own.
        clearConversionRange();
        clearCommandRoutes();
        registerRangeSteps();
        registerRangeCommands();
        RedrawServices s;
        s.selectionValid = [] { return 1; };
        setRedrawServices(s);
    }
    void TearDown() override {
        clearCommandRoutes();
        // The reset hook would outlive the test; detaching it keeps a later zoom from reaching
        // into the range.
        setConversionRangeReset(nullptr);
        tearDownScreen();
    }
    // A failed ASSERT inside a helper leaves only the helper: the test itself carries on with its
    // next line.
    void run(int id) { ASSERT_EQ(runCommand(ui, id), 0); }
    static void expectPoint(PlanePoint p, double x, double y) {
        EXPECT_NEAR(p.x, x, 1e-6);
        EXPECT_NEAR(p.y, y, 1e-6);
    }
};

TEST_F(RangeTest, FullScreenFollowsTheViewAndEveryNavigationChange) {
    setRotatedWindow(1000.0, 2000.0, 800.0, 600.0, 30.0);
    run(kCmdRangeFullScreen);
    // This is a live reference: the checks after the zoom below read the new state through it
    // without fetching the range again.
    const ConversionRange& r = conversionRange();
    EXPECT_EQ(r.mode, kRangeFullScreen);
    expectPoint(r.origin, 1000.0, 2000.0);
    EXPECT_DOUBLE_EQ(r.width, 800.0);
    EXPECT_DOUBLE_EQ(r.angle, 30.0);
    // The area is in square kilometres: 800 m x 600 m = 480,000 square metres = 0.48.
    EXPECT_NEAR(r.area, 0.48, 1e-12);

    // Any zoom resets a chosen range to the whole view, through the navigation's reset.
    setWindow(0.0, 0.0, 800.0, 600.0);
    ASSERT_EQ(setRangeFromCoordinates({100.0, 100.0}, 50.0, 50.0), 0);
    registerNavigationCommands();
    run(kCmdZoomIn);
    EXPECT_EQ(r.mode, kRangeFullScreen);
    // Zooming in halves the view about its centre (400, 300): 400 x 300 m remain, so the origin is
    // (400 - 200, 300 - 150).
    expectPoint(r.origin, 200.0, 150.0);
    EXPECT_DOUBLE_EQ(r.width, 400.0);
    EXPECT_DOUBLE_EQ(r.angle, 0.0);
    // Choosing the range by coordinates had left a frame waiting; the reset must drop it, or the
    // next redraw would outline a range that is gone.
    EXPECT_FALSE(r.framePending);
}

TEST_F(RangeTest, MouseRectangleSetsTheRangeFromItsCornersAndCancelKeepsIt) {
    // The corners come in the opposite order to the prompt, lower right first, to show that they
    // are sorted into left, top, right, bottom.
    click(300, 250);
    move(120, 90);
    click(100, 100);
    run(kCmdRangeMouseRect);
    const ConversionRange& r = conversionRange();
    EXPECT_EQ(r.mode, kRangeMouseRectangle);
    EXPECT_EQ(r.device, (DeviceRect{100, 100, 300, 250}));
    expectPoint(r.origin, 100.0, 350.0); // world point of (left, bottom)
    EXPECT_DOUBLE_EQ(r.width, 200.0);
    EXPECT_DOUBLE_EQ(r.height, 150.0);
    EXPECT_EQ(ui.prompts.front(), "指定範囲の左上隅と右下隅を指定して下さい（右ボタンでキャンセル）");
    EXPECT_EQ(ui.lastPrompt(), " ");
    // The outline is inverted straight onto the screen, so no repaint is asked for.
    EXPECT_EQ(ui.invalidations, 0);
    // The chosen rectangle stays outlined just outside the pixels it covers.
    const auto shown = invertedSegments();
    EXPECT_TRUE(shown.count(seg(99, 99, 300, 99)));
    EXPECT_TRUE(shown.count(seg(300, 250, 99, 250)));
    // Exactly four segments means that the rubber band of the intermediate move has been inverted
    // away again.
    EXPECT_EQ(shown.size(), 4u);

    // A copy is needed here, since r itself would change along with the range.
    const ConversionRange before = r;
    click(10, 10);
    click(20, 20, kMouseRight);
    run(kCmdRangeMouseRect);
    EXPECT_EQ(r.device, before.device);
    EXPECT_EQ(ui.lastPrompt(), " ");
    // Two clicks on one pixel give no range either.
    click(50, 50);
    click(50, 50);
    run(kCmdRangeMouseRect);
    EXPECT_EQ(r.device, before.device);
}

TEST_F(RangeTest, RotatedViewTakesTheExtentAlongTheRotatedAxes) {
    setRotatedWindow(1000.0, 2000.0, 800.0, 600.0, 30.0);
    // At one metre per pixel the extent is 300 - 100 by 250 - 100, measured along the view's axes
    // and not the world's, so the rotation leaves it at 200 x 150.
    ASSERT_EQ(setRangeFromDevice({100, 100, 300, 250}, kRangeMouseRectangle), 0);
    const ConversionRange& r = conversionRange();
    EXPECT_DOUBLE_EQ(r.angle, 30.0);
    EXPECT_NEAR(r.width, 200.0, 1e-9);
    EXPECT_NEAR(r.height, 150.0, 1e-9);
    // The far corner of the rectangle is (width, height) in the range frame and lies in it.
    PlanePoint frame;
    const PlanePoint far = deviceToWorld(300, 100);
    // The point lies exactly on the range's corner, so the borders count as inside.
    EXPECT_TRUE(toRangeFrame(far, frame));
    expectPoint(frame, 200.0, 150.0);
    expectPoint(fromRangeFrame(frame), far.x, far.y);
    // Ten metres further along the view's x axis lies outside.
    const PlanePoint beyond = deviceToWorld(310, 100);
    EXPECT_FALSE(toRangeFrame(beyond, frame));
    const PlanePoint line[2] = {beyond, far};
    PlanePoint out[2];
    EXPECT_TRUE(toRangeFrame(2, line, out)) << "one point inside is enough";
    // With a count of 1 only the outside point is looked at.
    EXPECT_FALSE(toRangeFrame(1, line, out));
}

TEST_F(RangeTest, InitialAspectRectangleFitsFourHundredByThreeHundred) {
    struct Case {
        AspectPair ratio;
        DeviceRect rect;
    } cases[] = {
        {{400, 300}, {100, 100, 500, 400}}, {{4, 3}, {100, 100, 500, 400}}, {{1, 1}, {100, 100, 400, 400}},
        {{2, 1}, {100, 100, 500, 300}},     {{1, 3}, {100, 100, 200, 400}},
    };
    // The upper-left corner is always (100, 100) and the tighter side decides the size. For 2:1
    // the factor is min(400 / 2, 300 / 1) = 200, giving 400 x 200; for 1:3 it is min(400, 100) =
    // 100, giving 100 x 300.
    for (const Case& c : cases)
        EXPECT_EQ(initialAspectRectangle(c.ratio), c.rect) << c.ratio.width << ":" << c.ratio.height;
}

TEST_F(RangeTest, AspectRectangleMovesThenGrowsWithTheRatio) {
    move(150, 120);  // the whole rectangle follows
    click(150, 120); // upper-left fixed
    move(400, 300);  // right edge 400, bottom 120 + 250 * 3 / 4
    // In the second step only the pointer's x counts: the width is 450 - 150 = 300 and the height
    // 300 x 3 / 4 = 225, so the bottom is 345 although the click was at y = 10.
    click(450, 10);  // fixed at right 450
    run(kCmdRangeAspect);
    const ConversionRange& r = conversionRange();
    EXPECT_EQ(r.mode, kRangeAspectRectangle);
    EXPECT_EQ(r.device, (DeviceRect{150, 120, 450, 345}));
    EXPECT_DOUBLE_EQ(r.width, 300.0);
    EXPECT_DOUBLE_EQ(r.height, 225.0);
    EXPECT_EQ(ui.prompts[0], "範囲の左上隅を指定して下さい（右ボタンでキャンセル）");
    EXPECT_EQ(ui.prompts[1], "範囲の右下隅を指定して下さい（右ボタンでキャンセル）");
    // The pointer is put on the corner being dragged: first the initial upper left, then the lower
    // right of the 400 x 300 rectangle at (150, 120), then back onto the ratio, where 120 + 187.5
    // is cut to 307.
    const std::vector<DevicePoint> pointer = {{100, 100}, {550, 420}, {400, 307}};
    EXPECT_EQ(ui.pointerMoves, pointer);
    // Only the outline of the chosen rectangle is left on the screen.
    const auto shown = invertedSegments();
    EXPECT_TRUE(shown.count(seg(149, 119, 450, 119)));
    EXPECT_EQ(shown.size(), 4u);
}

TEST_F(RangeTest, AspectRectangleCancelsInEitherStepWithoutATrace) {
    for (int step = 0; step < 2; ++step) {
        clearConversionRange();
        screen.clear();
        move(150, 120);
        if (step == 1) click(150, 120);
        click(200, 200, kMouseRight);
        run(kCmdRangeAspect);
        // Full screen is the state set by the clear above, so a cancel has changed nothing.
        EXPECT_EQ(conversionRange().mode, kRangeFullScreen) << step;
        EXPECT_TRUE(invertedSegments().empty()) << step;
        EXPECT_EQ(ui.lastPrompt(), " ");
    }
}

TEST_F(RangeTest, AspectDialogShowsAndStoresPairZero) {
    std::string shownWidth, shownHeight;
    ui.scriptDialog([&](ScriptedDialog& d) {
        shownWidth = d.text(kCtlAspectWidth);
        shownHeight = d.text(kCtlAspectHeight);
        d.type(kCtlAspectWidth, "0");
        d.pressOk();
    });
    run(kCmdRangeAspectChange);
    EXPECT_EQ(shownWidth, "400.00");
    EXPECT_EQ(shownHeight, "300.00");
    EXPECT_EQ(ui.lastMessage(), "縦横指定が不正です");
    // The rejected zero never reaches the stored pair.
    EXPECT_DOUBLE_EQ(aspectPair(0).width, 400.0);
    EXPECT_EQ(ui.invalidations, 1); // repainted either way

    ui.scriptDialog([](ScriptedDialog& d) {
        d.type(kCtlAspectWidth, "1");
        d.type(kCtlAspectHeight, "1");
        d.pressOk();
    });
    run(kCmdRangeAspectChange);
    EXPECT_DOUBLE_EQ(aspectPair(0).width, 1.0);
    EXPECT_EQ(initialAspectRectangle(aspectPair(0)), (DeviceRect{100, 100, 400, 400}));
    EXPECT_DOUBLE_EQ(aspectPair(1).width, 20.0) << "the real-length pairs are separate";
    EXPECT_EQ(runAspectPairDialog(ui, 2), kDialogCancel) << "no script: cancelled";
}

TEST_F(RangeTest, CoordinateRangeMustLieWithinTheView) {
    struct Case {
        const char *x, *y, *length, *height;
        bool accepted;
    } cases[] = {
        // Inside, and the whole view with its borders.
        {"100", "200", "300", "150", true},
        {"0", "0", "800", "600", true},
        // 1 m beyond the right edge, left of the view, above it, no extent, no number.
        {"501", "0", "300", "100", false},
        {"-1", "0", "10", "10", false},
        {"0", "550", "10", "51", false},
        {"0", "0", "0", "10", false},
        {"abc", "0", "10", "10", false},
    };
    for (const Case& c : cases) {
        clearConversionRange();
        ui.messages.clear();
        // Repaints add up over the cases, so each case compares against its own starting count.
        const int before = ui.invalidations;
        ui.scriptDialog([&](ScriptedDialog& d) {
            d.type(kCtlRangeCornerX, c.x);
            d.type(kCtlRangeCornerY, c.y);
            d.type(kCtlRangeLength, c.length);
            d.type(kCtlRangeHeight, c.height);
            d.pressOk();
        });
        run(kCmdRangeCoordinates);
        const ConversionRange& r = conversionRange();
        // A rejected case stays in the full-screen mode that the clear at the top of the loop
        // restored.
        EXPECT_EQ(r.mode == kRangeCoordinates, c.accepted) << c.x << "," << c.y;
        EXPECT_EQ(ui.invalidations - before, c.accepted ? 1 : 0);
        EXPECT_EQ(ui.lastMessage(), c.accepted ? "" : "指定した座標範囲が図面外になっています");
    }
    // The accepted first case: corner (100, 200), 300 x 150.
    ui.scriptDialog([](ScriptedDialog& d) {
        d.type(kCtlRangeCornerX, "100");
        d.type(kCtlRangeCornerY, "200");
        d.type(kCtlRangeLength, "300");
        d.type(kCtlRangeHeight, "150");
        d.pressOk();
    });
    run(kCmdRangeCoordinates);
    const ConversionRange& r = conversionRange();
    expectPoint(r.origin, 100.0, 200.0);
    // World y 200 to 350 becomes device rows 600 - 350 = 250 to 600 - 200 = 400.
    EXPECT_EQ(r.device, (DeviceRect{100, 250, 400, 400}));
    // Unlike the mouse rectangle, this range is outlined by the next redraw, which the flag asks
    // for.
    EXPECT_TRUE(r.framePending);
}

TEST_F(RangeTest, CoordinateDialogShowsTheRotationAndTakesTheCornerInTheViewFrame) {
    std::string rotation = "unset";
    ui.scriptDialog([&](ScriptedDialog& d) { rotation = d.text(kCtlRangeRotation); });
    run(kCmdRangeCoordinates);
    EXPECT_EQ(rotation, "");

    setRotatedWindow(1000.0, 2000.0, 800.0, 600.0, 90.0);
    // A corner 10 m along the rotated view's x axis (north) and 20 m along its y axis (west).
    ui.scriptDialog([&](ScriptedDialog& d) {
        rotation = d.text(kCtlRangeRotation);
        // At 90 degrees the corner is (1000 - 20, 2000 + 10). Along the view's axes the range then
        // spans 10 to 110 and 20 to 120, inside 800 x 600, though its world x is less than the
        // view origin's.
        d.type(kCtlRangeCornerX, "980");
        d.type(kCtlRangeCornerY, "2010");
        d.type(kCtlRangeLength, "100");
        d.type(kCtlRangeHeight, "100");
        d.pressOk();
    });
    run(kCmdRangeCoordinates);
    EXPECT_EQ(rotation, "90.0");
    EXPECT_EQ(conversionRange().mode, kRangeCoordinates);
    EXPECT_DOUBLE_EQ(conversionRange().angle, 90.0);
    // 20 m beyond the corner the other way lies outside the view.
    EXPECT_EQ(setRangeFromCoordinates({1020.0, 2010.0}, 10.0, 10.0), -1);
}

TEST_F(RangeTest, PendingFrameIsDrawnOnceByTheRedrawAndNotWhilePrintingOrHeld) {
    ASSERT_EQ(setRangeFromCoordinates({100.0, 200.0}, 300.0, 150.0), 0);
    bindPaintDevice(&screen);
    setPrinting(true);
    redrawMap();
    setPrinting(false);
    screen.clear(); // the printed page's own frame of the view
    holdRangeFrame(true);
    redrawMap();
    holdRangeFrame(false);
    EXPECT_TRUE(polylines().empty());
    // Neither skipped redraw may use up the flag, or the frame would never appear on the screen.
    EXPECT_TRUE(conversionRange().framePending);
    redrawMap();
    // The second redraw must add nothing: the first one cleared the flag, hence the single
    // polyline below.
    redrawMap();
    const auto lines = polylines();
    ASSERT_EQ(lines.size(), 1u);
    // The closed outline starts at the range's origin, world (100, 200), which is device (100,
    // 400).
    const std::vector<DevicePoint> outline = {{100, 400}, {400, 400}, {400, 250}, {100, 250}, {100, 400}};
    EXPECT_EQ(lines[0], outline);
    const RecordedCall call = screen.drawCalls()[0];
    EXPECT_EQ(call.pen.colour, (Rgb{0, 0, 0}));
    EXPECT_EQ(call.pen.style, PenStyle::Solid);
    EXPECT_FALSE(conversionRange().framePending);
    unbindPaintDevice();
}

} // namespace
} // namespace solvane
