/*
 * Runs the pointer trackers and waits on scripted mouse events and checks what they return, draw
 * and leave behind. A test queues clicks, moves, gestures or Esc and then calls a tracker, which
 * reads the queue until its input ends, so the events must be in place before the call. The
 * recorded screen calls then show which rubber lines stayed and which were taken back. Other tests
 * move the map by wheel or drag in the middle of an input and check that the points already
 * entered go with it.
 */
#include "interaction/input/input.h"

#include "tests/interaction/screen_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace solvane {
namespace {

using testing_support::seg;

// The window starts at one metre per pixel with world (0, 0) at device (0, 600) and world y
// running up, so device (100, 100) is world (100, 500).
class InputTest : public ::testing::Test, public testing_support::ScreenFixture {
protected:
    void SetUp() override {
        setUpScreen();
        ASSERT_EQ(beginScreenDrawing(ui), 0);
    }
    void TearDown() override { tearDownScreen(); }
};

// One scripted input. A positive expected value is also the position, counted from 1, of the click
// that ended it, since the scripts contain no moves; -1 stands for a cancel.
struct PolylineCase {
    const char* name;
    int max;
    std::vector<InputEvent> events;
    int expected;
    bool eventLeft; // the input ended before the last event
};

TEST_F(InputTest, PolylineCountsByTheWayTheInputEnds) {
    const PolylineCase cases[] = {
        {"right click first", 5, {{10, 10, kMouseRight}}, 1, false},
        {"fifth left click ends at max",
         5,
         {{1, 1, 1}, {2, 2, 1}, {3, 3, 1}, {4, 4, 1}, {5, 5, 1}, {6, 6, 1}},
         5,
         true},
        {"right click as fifth point", 5, {{1, 1, 1}, {2, 2, 1}, {3, 3, 1}, {4, 4, 1}, {5, 5, 2}}, 5, false},
        {"max of one", 1, {{7, 7, 1}, {8, 8, 1}}, 1, true},
        {"modified click cancels", 5, {{1, 1, 1}, {2, 2, 1}, {9, 9, kMouseLeftModified}}, -1, false},
        {"window closing cancels", 5, {{1, 1, 1}}, -1, false},
    };
    // A fresh ScriptedUi for each case keeps the event left over by one script, as in the two that
    // stop at max, out of the next.
    for (const PolylineCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedUi local;
        local.setScreenDevice(&screen);
        local.mouseSink = postInputEvent;
        for (const InputEvent& e : c.events) local.queueMouse(e.x, e.y, e.code);
        DevicePoint pts[8];
        EXPECT_EQ(trackPolyline(local, c.max, pts), c.expected);
        if (c.expected > 0) {
            // A count of 5 means events[4], the click at (5, 5).
            const InputEvent& lastUsed = c.events[static_cast<size_t>(c.expected) - 1];
            EXPECT_EQ(pts[c.expected - 1], (DevicePoint{lastUsed.x, lastUsed.y}));
        }
        // pumpEvent gives true if the script still held an event, which tells whether the tracker
        // stopped reading as soon as its input ended.
        EXPECT_EQ(local.pumpEvent(), c.eventLeft);
    }
}

TEST_F(InputTest, PolylineLeavesItsSegmentsAndCancelRemovesThem) {
    click(10, 10);
    move(40, 10);
    move(50, 20);
    click(50, 20);
    move(60, 60);
    click(70, 30, kMouseRight);
    DevicePoint pts[10];
    ASSERT_EQ(trackPolyline(ui, 10, pts), 3);
    // A line drawn twice in the inverting mode is gone again, so the set holds the lines not taken
    // back: the rubber lines to (40, 10) and (60, 60) are missing, the two fixed segments remain.
    EXPECT_EQ(invertedSegments(), (std::set{seg(10, 10, 50, 20), seg(50, 20, 70, 30)}));
    EXPECT_EQ(ui.cursors.back(), CursorKind::Arrow);
    EXPECT_EQ(screen.rasterOp(), RasterOp::Copy);

    // Drops the calls recorded for the first polyline, whose segments would otherwise still count
    // below.
    screen.clear();
    click(10, 10);
    move(40, 10);
    click(40, 10);
    move(80, 80);
    click(80, 80, kMouseLeftModified);
    // The cancel also takes back the segment (10, 10) to (40, 10), which a click had already
    // fixed.
    EXPECT_EQ(trackPolyline(ui, 10, pts), -1);
    EXPECT_TRUE(invertedSegments().empty());
}

TEST_F(InputTest, RunningDistanceIsShownAfterEachClickAndClearedAtTheEnd) {
    std::vector<std::string> seen;
    // The text is read before the event is passed on, so seen[2] is what the second click left in
    // the pane and seen[3] what the third left.
    ui.mouseSink = [&](int x, int y, int code) {
        seen.push_back(ui.topPane[0]);
        postInputEvent(x, y, code);
    };
    setRunningDistance(1);
    click(0, 600);  // world (0, 0)
    click(30, 560); // world (30, 40): 50 m
    click(30, 600); // world (30, 0): 40 m more
    click(30, 600, kMouseRight);
    DevicePoint pts[10];
    // The closing right click counts as a fourth point although it lies on the third.
    EXPECT_EQ(trackPolyline(ui, 10, pts), 4);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[2], "移動距離：50.00 (m)");
    EXPECT_EQ(seen[3], "移動距離：90.00 (m)");
    EXPECT_EQ(ui.topPane[0], " ");
    setRunningDistance(0);
}

TEST_F(InputTest, PolylineWithPanRecentresOnModifiedClickAndKeepsThePointsOnTheMap) {
    RedrawServices services;
    services.selectionValid = [] { return 1; };
    setRedrawServices(services);
    click(100, 100);
    click(600, 500, kMouseLeftModified); // pan: world (600, 100) becomes the centre
    move(400, 300);
    click(420, 300, kMouseRight);
    DevicePoint pts[10];
    PlanePoint world[10];
    // The modified click, which cancels trackPolyline, pans here and adds no point.
    ASSERT_EQ(trackPolylineWithPan(ui, 10, pts, world), 2);
    EXPECT_EQ(viewCentre(), (PlanePoint{600.0, 100.0}));
    // The first point followed the map by (400 - 600, 300 - 500).
    EXPECT_EQ(pts[0], (DevicePoint{-100, -100}));
    // The world points keep their place through the pan: the first is still (100, 600 - 100). The
    // second is taken on the moved map, 20 pixels right of the centre, hence 600 + 20.
    EXPECT_EQ(world[0], (PlanePoint{100.0, 500.0}));
    EXPECT_EQ(world[1], (PlanePoint{620.0, 100.0}));
    // The cross stays through the redraw of the pan.
    EXPECT_EQ(ui.cursors[ui.cursors.size() - 2], CursorKind::Cross);
    // The rubber segment after the pan was drawn without removing one.
    EXPECT_EQ(invertedSegments().count(seg(-100, -100, 420, 300)), 1u);
}

TEST_F(InputTest, RectangleFollowsThePointerAndReturnsSortedCorners) {
    click(100, 50);
    move(20, 80);
    move(150, 10);
    click(150, 10);
    DevicePoint lower, upper;
    ASSERT_EQ(trackRectangle(ui, lower, upper), 0);
    // The clicked corners were (100, 50) and (150, 10). Lower takes the smaller x and y and upper
    // the larger, so neither has to be a clicked point.
    EXPECT_EQ(lower, (DevicePoint{100, 10}));
    EXPECT_EQ(upper, (DevicePoint{150, 50}));
    const auto lines = polylines();
    // The outline runs from the fixed corner along x to the pointer's column, through the pointer
    // and back to its start. The point lists are compared whole, so this order matters.
    const std::vector<DevicePoint> left{{100, 50}, {20, 50}, {20, 80}, {100, 80}, {100, 50}};
    const std::vector<DevicePoint> right{{100, 50}, {150, 50}, {150, 10}, {100, 10}, {100, 50}};
    EXPECT_EQ(std::count(lines.begin(), lines.end(), left), 2); // drawn and removed
    EXPECT_EQ(std::count(lines.begin(), lines.end(), right), 2);
    EXPECT_TRUE(invertedSegments().empty());

    click(5, 5, kMouseRight);
    EXPECT_EQ(trackRectangle(ui, lower, upper), -1);
}

TEST_F(InputTest, CircleRadiusIsTheLargerOffsetAndItsPointCountFollowsTheRadius) {
    click(100, 100);
    move(130, 140);
    click(130, 140);
    DevicePoint centre;
    int radius = 0;
    ASSERT_EQ(trackCircle(ui, centre, radius), 0);
    EXPECT_EQ(centre, (DevicePoint{100, 100}));
    // The offsets are 30 and 40 and the larger one counts; the straight distance would be 50.
    EXPECT_EQ(radius, 40);
    const auto lines = polylines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().size(), 17u); // 16 points, closed
    EXPECT_EQ(lines.back().front(), (DevicePoint{140, 100}));
    EXPECT_TRUE(invertedSegments().empty());

    // Radii on both sides of each step: 8 points up to 9, 16 from 10 to 49, 32 at 50.
    for (auto [r, n] : {std::pair{1, 8}, {9, 8}, {10, 16}, {49, 16}, {50, 32}})
        EXPECT_EQ(circlePointCount(r), n) << r;
    DevicePoint pts[kCirclePointCapacity];
    ASSERT_EQ(circlePoints({0, 0}, 10, pts), 16);
    // Sixteen points stand 22.5 degrees apart, so index 4 is at 90 degrees and index 2 at 45,
    // where 7.07 becomes 7.
    EXPECT_EQ(pts[4], (DevicePoint{0, 10})); // 90 degrees, the fraction cut
    EXPECT_EQ(pts[2], (DevicePoint{7, 7}));
}

TEST_F(InputTest, LineEndsOnLeftClickAndIsRemovedOnCancel) {
    move(50, 50);
    click(60, 70);
    DevicePoint end;
    ASSERT_EQ(trackLine(ui, {10, 10}, end), 0);
    EXPECT_EQ(end, (DevicePoint{60, 70}));
    // The rubber line to (50, 50) was taken back; the line to the click stays for the caller.
    EXPECT_EQ(invertedSegments(), (std::set{seg(10, 10, 60, 70)}));

    screen.clear();
    move(50, 50);
    click(50, 50, kMouseLeftModified);
    EXPECT_EQ(trackLine(ui, {10, 10}, end), -1);
    EXPECT_TRUE(invertedSegments().empty());
}

TEST_F(InputTest, WaitsReportButtonsMovesBeyondTheToleranceAndClosing) {
    DevicePoint p;
    move(104, 100);
    EXPECT_EQ(waitClickOrMove(ui, {100, 100}, 3, p), 0);
    EXPECT_EQ(p, (DevicePoint{104, 100}));

    // Both moves are 3 off in x and in y and stay within the tolerance, although the diagonal is
    // 4.24: the axes are compared separately.
    move(103, 103);
    move(97, 97);
    click(99, 98, kMouseRight);
    EXPECT_EQ(waitClickOrMove(ui, {100, 100}, 3, p), kMouseRight);
    EXPECT_EQ(p, (DevicePoint{99, 98}));

    move(1, 1);
    click(5, 6, kMouseLeftModified);
    EXPECT_EQ(waitClick(ui, p), kMouseLeftModified);
    EXPECT_EQ(p, (DevicePoint{5, 6}));
    // With the script used up, the wait ends as it does when the window closes.
    EXPECT_EQ(waitClick(ui, p), kInputClosed);
}

TEST_F(InputTest, CutAtRepeatedPoint) {
    const std::vector<DevicePoint> a{{1, 1}, {5, 5}, {5, 5}, {9, 9}};
    const std::vector<DevicePoint> b{{1, 1}, {5, 5}, {9, 9}};
    const std::vector<DevicePoint> c{{1, 1}, {5, 1}, {5, 5}};
    // Counts the points before the first one that equals its predecessor: index 2 repeats index 1,
    // so 2 are kept. Without a repeat the full count comes back, also for 1 and 0 points.
    EXPECT_EQ(cutAtRepeatedPoint(4, a.data()), 2);
    EXPECT_EQ(cutAtRepeatedPoint(3, b.data()), 3);
    EXPECT_EQ(cutAtRepeatedPoint(3, c.data()), 3); // one equal coordinate is no repeat
    EXPECT_EQ(cutAtRepeatedPoint(1, a.data()), 1);
    EXPECT_EQ(cutAtRepeatedPoint(0, a.data()), 0);
}

TEST_F(InputTest, RubberModeAndPointerMovesUseTheDrawingOrigin) {
    // SetUp has already begun a drawing, so it is ended and begun again around the new position to
    // bring the origin (5, 7) into use.
    endScreenDrawing();
    setScreenPosition(5, 7);
    ASSERT_EQ(beginScreenDrawing(ui), 0);
    beginRubberMode(ui);
    EXPECT_EQ(screen.rasterOp(), RasterOp::Invert);
    EXPECT_EQ(ui.cursors.back(), CursorKind::Cross);
    movePointerTo(ui, 10, 20);
    EXPECT_EQ(ui.pointerMoves.back(), (DevicePoint{15, 27}));
    endRubberMode(ui);
    EXPECT_EQ(screen.rasterOp(), RasterOp::Copy);
    EXPECT_EQ(ui.cursors.back(), CursorKind::Arrow);

    move(30, 30);
    click(30, 30);
    DevicePoint end;
    ASSERT_EQ(trackLine(ui, {10, 10}, end), 0);
    // Input points are relative to the origin while recorded lines include it: (10, 10) becomes
    // (15, 17).
    EXPECT_EQ(invertedSegments(), (std::set{seg(15, 17, 35, 37)}));
}

TEST_F(InputTest, EscAtEveryStepOfAPolygonEntryCancelsAndRemovesWhatWasDrawn) {
    const std::vector<InputEvent> entry = {{10, 10, kMouseLeft}, {40, 10, kMouseMove}, {40, 10, kMouseLeft},
                                           {60, 50, kMouseMove}, {60, 50, kMouseLeft}, {20, 70, kMouseMove}};
    // The upper bound is included, so Esc is tried before the first point and also after the last
    // move.
    for (size_t step = 0; step <= entry.size(); ++step) {
        SCOPED_TRACE(step);
        screen.clear();
        for (size_t i = 0; i < step; ++i) ui.queueMouse(entry[i].x, entry[i].y, entry[i].code);
        ui.queueMouse(0, 0, kInputEscape);
        ui.queueMouse(5, 5, kMouseLeft); // never read: the input has ended
        DevicePoint pts[8];
        EXPECT_EQ(trackPolyline(ui, 8, pts), -1);
        EXPECT_TRUE(invertedSegments().empty());
        EXPECT_EQ(screen.rasterOp(), RasterOp::Copy);
        // Takes the unread left click off the queue, which also leaves the queue empty for the
        // next step.
        EXPECT_TRUE(ui.pumpEvent());
    }
}

TEST_F(InputTest, EscEndsEveryWaitAndTrackerAsItsCancel) {
    DevicePoint p, q;
    int r = 0;
    const auto esc = [&] {
        click(10, 10);
        move(30, 40);
        ui.queueMouse(0, 0, kInputEscape);
    };
    esc();
    // One script serves two waits. The click ends the first; in the second the move to (30, 40) is
    // within 100 of the start and is skipped, so Esc ends it.
    EXPECT_EQ(waitClickOrMove(ui, {10, 10}, 100, p), kMouseLeft);
    EXPECT_EQ(waitClickOrMove(ui, {10, 10}, 100, p), kInputClosed);
    esc();
    EXPECT_EQ(trackRectangle(ui, p, q), -1);
    esc();
    EXPECT_EQ(trackCircle(ui, p, r), -1);
    ui.queueMouse(0, 0, kInputEscape);
    EXPECT_EQ(waitClick(ui, p), kInputClosed);
    move(30, 40);
    ui.queueMouse(0, 0, kInputEscape);
    EXPECT_EQ(trackLine(ui, {10, 10}, p), -1);
    DevicePoint pts[4];
    PlanePoint world[4];
    click(10, 10);
    ui.queueMouse(0, 0, kInputEscape);
    EXPECT_EQ(trackPolylineWithPan(ui, 4, pts, world), -1);
    EXPECT_TRUE(invertedSegments().empty());
}

TEST_F(InputTest, EveryInputShowsHowItEndsAndClearsTheHintAfterwards) {
    ui.hints.clear();
    click(10, 10, kMouseRight);
    DevicePoint pts[4];
    ASSERT_EQ(trackPolyline(ui, 4, pts), 1);
    ASSERT_EQ(ui.hints.size(), 2u);
    EXPECT_NE(ui.hints[0].find("右クリックで確定"), std::string::npos);
    EXPECT_NE(ui.hints[0].find("Escで取消"), std::string::npos);
    EXPECT_EQ(ui.hints[1], " ");
}

TEST_F(InputTest, WheelZoomsByOneStepAboutThePointer) {
    setWheelZoomFactors(2.0, 0.5);
    // 800 m on 0.2 m is 1/4000, so the notch inwards must give 1/2000 and the notch outwards
    // 1/4000 again.
    setViewPhysicalWidth(0.2);
    updateScale();
    const double before = scaleDenominator();
    const PlanePoint under = deviceToWorld(200, 150);
    ViewMove m;
    ASSERT_TRUE(applyViewGesture(200, 150, kGestureWheelIn, m));
    EXPECT_NEAR(scaleDenominator(), before / 2.0, 1e-6);
    const PlanePoint still = deviceToWorld(200, 150);
    EXPECT_NEAR(still.x, under.x, 1e-6);
    EXPECT_NEAR(still.y, under.y, 1e-6);
    // The move maps an old device point to its new place: 10 pixels right of the pointer becomes
    // 20.
    EXPECT_EQ(m.apply({210, 150}), (DevicePoint{220, 150}));
    ASSERT_TRUE(applyViewGesture(200, 150, kGestureWheelOut, m));
    EXPECT_NEAR(scaleDenominator(), before, 1e-6);
    EXPECT_NEAR(deviceToWorld(200, 150).x, under.x, 1e-6);

    // The drag moves the world point under the press to the pointer.
    const PlanePoint grabbed = deviceToWorld(100, 100);
    // The press moves nothing yet and returns false; the drag that follows is measured from it.
    EXPECT_FALSE(applyViewGesture(100, 100, kGesturePanStart, m));
    ASSERT_TRUE(applyViewGesture(130, 80, kGesturePan, m));
    EXPECT_NEAR(deviceToWorld(130, 80).x, grabbed.x, 1e-6);
    EXPECT_NEAR(deviceToWorld(130, 80).y, grabbed.y, 1e-6);
    EXPECT_EQ(m.apply({0, 0}), (DevicePoint{30, -20}));
}

TEST_F(InputTest, WheelStopsAtTheZoomLimits) {
    setWheelZoomFactors(2.0, 0.5);
    // This width puts the scale at the limit from the start, so a further notch outwards is
    // refused and the scale stays.
    setViewPhysicalWidth(testing_support::kAreaWidth / kMaxScaleDenominator);
    updateScale();
    ViewMove m;
    EXPECT_FALSE(applyViewGesture(10, 10, kGestureWheelOut, m));
    EXPECT_NEAR(scaleDenominator(), kMaxScaleDenominator, 1e-6);
}

TEST_F(InputTest, PolylinePointsFollowTheMapWhenItIsDraggedDuringTheInput) {
    click(10, 10);
    click(50, 10);
    ui.queueMouse(100, 100, kGesturePanStart);
    ui.queueMouse(120, 90, kGesturePan);
    click(70, 30, kMouseRight);
    DevicePoint pts[8];
    ASSERT_EQ(trackPolyline(ui, 8, pts), 3);
    // The drag shifts the map by (20, -10) and takes the two earlier points along. The closing
    // click comes after it and keeps its own position.
    EXPECT_EQ(pts[0], (DevicePoint{30, 0}));
    EXPECT_EQ(pts[1], (DevicePoint{70, 0}));
    EXPECT_EQ(pts[2], (DevicePoint{70, 30}));
}

TEST_F(InputTest, EveryWaitMovesTheMapAndTheHeldPointsAndFiguresFollow) {
    const PlanePoint before = viewCentre();
    DevicePoint held{10, 10}, shared{20, 20}, p;
    int outerDrawn = 0, innerDrawn = 0;
    // A held figure takes part in waits while it is in scope. Its points are changed in place, and
    // its function is called to draw it again after the map has moved.
    HeldFigure outer([&] { ++outerDrawn; });
    outer.hold(held).hold(shared);
    {
        HeldFigure inner([&] {
            EXPECT_EQ(outerDrawn, innerDrawn + 1) << "outermost first";
            ++innerDrawn;
        });
        inner.hold(shared); // held twice, moved once
        ui.queueMouse(100, 100, kGesturePanStart);
        ui.queueMouse(130, 100, kGesturePan);
        click(5, 5);
        EXPECT_EQ(waitClick(ui, p), kMouseLeft);
    }
    EXPECT_EQ(p, (DevicePoint{5, 5}));
    EXPECT_NEAR(viewCentre().x, before.x - 30.0, 1e-9);
    EXPECT_EQ(held, (DevicePoint{40, 10}));
    // Shifted by 30 once; a shift for each of its two holders would give 80.
    EXPECT_EQ(shared, (DevicePoint{50, 20}));
    EXPECT_EQ(outerDrawn, 1);
    EXPECT_EQ(innerDrawn, 1);

    // A wheel notch (zoom x2 about the pointer) under the outer figure alone.
    setWheelZoomFactors(2.0, 0.5);
    setViewPhysicalWidth(0.2);
    updateScale();
    // The inner figure is out of scope, so its count stays at 1. The shared point lies 10 pixels
    // right of and below the pointer, and the zoom doubles that to 20.
    ui.queueMouse(40, 10, kGestureWheelIn);
    click(5, 5);
    EXPECT_EQ(waitClick(ui, p), kMouseLeft);
    EXPECT_EQ(held, (DevicePoint{40, 10})) << "the point under the pointer stays";
    EXPECT_EQ(shared, (DevicePoint{60, 30}));
    EXPECT_EQ(outerDrawn, 2);
    EXPECT_EQ(innerDrawn, 1);
}

TEST_F(InputTest, LineFollowsTheMapAndEndsWhereTheClickIs) {
    // Puts a rubber line on the picture before the drag, so that a wrong removal afterwards would
    // show as an extra segment.
    move(60, 50);
    ui.queueMouse(100, 100, kGesturePanStart);
    ui.queueMouse(120, 90, kGesturePan);
    move(90, 60);
    click(100, 70);
    DevicePoint end;
    ASSERT_EQ(trackLine(ui, {10, 10}, end), 0);
    EXPECT_EQ(end, (DevicePoint{100, 70}));
    // The start moved with the map (+20, -10); only the final line stays on the new picture.
    EXPECT_EQ(invertedSegments(), (std::set{seg(30, 0, 100, 70)}));
}

TEST_F(InputTest, RubberBandsAfterAGestureKeepThePenTheMapDidNotUse) {
    // The map ends with a wide pen of its own; the rubber band goes on with the one-pixel pen.
    RedrawServices services;
    services.selectionValid = [] { return 1; };
    setRedrawServices(services);
    setViewPhysicalWidth(0.2);
    updateScale();
    int redraws = 0;
    // The redraw step captures nothing and reaches the count through this static pointer.
    static int* counter = nullptr;
    counter = &redraws;
    registerRedrawStep(RedrawStep::BaseMap, [](const RedrawContext&) {
        ++*counter;
        setColour(2);
        setPenWidth(7);
    });
    resetPenAndBrush();
    click(10, 10);
    ui.queueMouse(100, 100, kGesturePanStart);
    ui.queueMouse(110, 100, kGesturePan);
    move(60, 40);
    click(60, 40);
    DevicePoint lower, upper;
    ASSERT_EQ(trackRectangle(ui, lower, upper), 0);
    EXPECT_EQ(redraws, 1);
    const RecordedCall* last = nullptr;
    // The last polyline was drawn after the redraw, so its pen shows whether the step's width of 7
    // reached the rubber band.
    for (const RecordedCall& c : screen.calls())
        if (c.kind == RecordedCall::Polyline) last = &c;
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->pen.width, 0);
    EXPECT_EQ(drawingSurface().pen.width, 0);
    EXPECT_EQ(lower, (DevicePoint{20, 10}));
}

TEST_F(InputTest, WaitForAMoveMeasuresFromTheStartOnTheMovedMap) {
    ui.queueMouse(100, 100, kGesturePanStart);
    ui.queueMouse(150, 100, kGesturePan);
    move(52, 0); // 2 pixels from the start moved to (50, 0)
    move(60, 0);
    DevicePoint p;
    // Measured from the old start, the move to (52, 0) would already end the wait. From the moved
    // start, (60, 0) is the first beyond 5 pixels.
    EXPECT_EQ(waitClickOrMove(ui, {0, 0}, 5, p), 0);
    EXPECT_EQ(p, (DevicePoint{60, 0}));
}

} // namespace
} // namespace solvane
