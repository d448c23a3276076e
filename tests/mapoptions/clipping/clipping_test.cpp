// Clipping and white-out: the buffers, the shapes from scripted mouse input, what is drawn.
#include "mapoptions/clipping/clipping.h"

#include "engine/primitives/primitives.h"
#include "engine/view/redraw.h"
#include "resources/command_ids.h"
#include "tests/interaction/screen_fixture.h"

#include "platform/allocation.h"

#include <gtest/gtest.h>

#include <vector>

namespace solvane {
namespace {

using testing_support::ScreenFixture;

constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kBlack{0, 0, 0};

// Shapes reach the list either through queued mouse clicks and runCommand or straight through
// addClipShape. What is painted is then read back from the calls the screen has recorded.
class ClippingTest : public ::testing::Test, public ScreenFixture {
protected:
    void SetUp() override {
        setUpScreen();
        static const SurfaceColour rows[] = {{1, {0, 0, 255}}, {7, kWhite}};
        initSurfaceWithColours(rows);
        resetPrimitiveAttributes();
        // The buffers have to exist before a command runs: without them a clipping command returns
        // at once and stores nothing, as the first test shows.
        ASSERT_EQ(allocateClippingBuffers(), 0);
        clearCommandRoutes();
        registerClippingCommands();
    }
    void TearDown() override {
        freeClippingBuffers();
        clearCommandRoutes();
        tearDownScreen();
    }

    // The filled polygons and the polylines drawn on the screen in copy mode.
    std::vector<RecordedCall> painted(RecordedCall::Kind kind) const {
        std::vector<RecordedCall> out;
        // Calls made with another raster operation are skipped, so the counts in the tests cover
        // only what is painted with plain copying.
        for (const RecordedCall& c : screen.calls())
            if (c.kind == kind && c.rop == RasterOp::Copy) out.push_back(c);
        return out;
    }
    // Both corners are queued before the command starts, because the command takes its clicks from
    // that queue. An ASSERT that fails here ends only this helper, not the test that called it.
    void rectangle(int id, int x0, int y0, int x1, int y1) {
        click(x0, y0);
        click(x1, y1);
        ASSERT_EQ(runCommand(ui, id), 0);
    }
};

TEST_F(ClippingTest, BufferFailuresGiveTheirGroupCodeAndFreeEverything) {
    // The six allocations form three groups of two, and the code names the group: a failure of the
    // third or fourth allocation gives -2.
    const int expected[] = {-1, -1, -2, -2, -3, -3};
    for (int k = 1; k <= 6; ++k) {
        // The failure is armed again in each round. Whatever was allocated before the failing call
        // must be released again, so no round may leave the buffers reported as allocated.
        failNthAllocation(k);
        EXPECT_EQ(allocateClippingBuffers(), expected[k - 1]) << "allocation " << k;
        EXPECT_FALSE(clippingBuffersAllocated());
    }
    // Without buffers nothing is stored and the commands end at once.
    EXPECT_EQ(addClipShape(kClipCircle, kClipKeepInside, {}), -4);
    // These two clicks would make a valid circle, so the empty prompt list below shows that the
    // command stopped before it asked for input.
    click(100, 100);
    click(120, 100);
    EXPECT_EQ(runCommand(ui, kCmdClipCircle), 0);
    EXPECT_TRUE(ui.prompts.empty());
    EXPECT_EQ(allocateClippingBuffers(), 0);
    EXPECT_TRUE(clippingBuffersAllocated());
}

TEST_F(ClippingTest, ShapesFromMouseInputAreStoredInWorldCoordinates) {
    // Circle: centre click, then 30 right and 40 down: radius 40 pixels = 40 m.
    click(400, 300);
    move(420, 320);
    // The offsets from the centre are 30 and 40. The stored radius is the larger of the two, not
    // the straight distance, which would be 50.
    click(430, 340);
    ASSERT_EQ(runCommand(ui, kCmdClipCircle), 0);
    EXPECT_EQ(ui.prompts.front(), "円を指定して下さい（右ボタンでキャンセル）");
    EXPECT_EQ(ui.lastPrompt(), " ");
    // Rectangle given from its lower-right corner: stored upper-left first.
    rectangle(kCmdWhiteOutRect, 300, 250, 100, 100);
    // Polygon: the third point clicked twice ends the input there.
    click(100, 100);
    click(200, 100);
    click(200, 200);
    click(200, 200);
    click(100, 300, kMouseRight);
    ASSERT_EQ(runCommand(ui, kCmdWhiteOutPolygon), 0);
    EXPECT_EQ(ui.invalidations, 0); // drawn at once, no repaint

    // The window is 600 pixels high at one metre per pixel and world y grows upwards, so device y
    // 100 becomes world y 500 and device y 250 becomes 350.
    ASSERT_EQ(clipShapeCount(), 3);
    const ClipShape& c = *clipShape(0);
    EXPECT_EQ(c.kind, kClipCircle);
    EXPECT_EQ(c.mode, kClipKeepInside);
    EXPECT_DOUBLE_EQ(c.a, 400.0);
    EXPECT_DOUBLE_EQ(c.b, 300.0);
    EXPECT_DOUBLE_EQ(c.c, 40.0);
    // For a rectangle a and b hold the upper-left corner and c and d the lower-right one,
    // whichever corner was clicked first: (300, 250) and (100, 100) come out as 100, 500, 300,
    // 350.
    const ClipShape& r = *clipShape(1);
    EXPECT_EQ(r.mode, kClipWhiteOut);
    EXPECT_DOUBLE_EQ(r.a, 100.0);
    EXPECT_DOUBLE_EQ(r.b, 500.0);
    EXPECT_DOUBLE_EQ(r.c, 300.0);
    EXPECT_DOUBLE_EQ(r.d, 350.0);
    const ClipShape& p = *clipShape(2);
    // For a polygon b holds the number of stored points. The points themselves lie in the shared
    // point store and are reached through clipShapePoints.
    ASSERT_EQ(p.b, 4.0); // three points and the first again
    const PlanePoint* pts = clipShapePoints(2);
    const std::vector<PlanePoint> stored(pts, pts + 4);
    EXPECT_EQ(stored, (std::vector<PlanePoint>{{100, 500}, {200, 500}, {200, 400}, {100, 500}}));
}

TEST_F(ClippingTest, RefusedInputLeavesTheListAlone) {
    // Cancelled circle; polygon of two usable points; polygon cancelled with a modified click.
    click(400, 300, kMouseRight);
    ASSERT_EQ(runCommand(ui, kCmdClipCircle), 0);
    EXPECT_EQ(ui.lastPrompt(), " ");
    click(100, 100);
    click(200, 100);
    // Repeating the second point leaves only two different points, one short of a polygon, so
    // nothing is stored.
    click(200, 100);
    click(300, 300, kMouseRight);
    ASSERT_EQ(runCommand(ui, kCmdClipPolygon), 0);
    EXPECT_EQ(ui.invalidations, 1); // only to remove the lines of the input
    click(100, 100);
    click(200, 100, kMouseLeftModified);
    ASSERT_EQ(runCommand(ui, kCmdClipPolygon), 0);
    EXPECT_EQ(clipShapeCount(), 0);
    EXPECT_TRUE(painted(RecordedCall::Polygon).empty());
}

TEST_F(ClippingTest, AddClipShapeLimits) {
    // Kinds 0 and 4 lie just outside the accepted range, and 2 is not a valid mode. All three
    // calls give -1 and store nothing.
    EXPECT_EQ(addClipShape(0, kClipKeepInside, {}), -1);
    EXPECT_EQ(addClipShape(4, kClipKeepInside, {}), -1);
    EXPECT_EQ(addClipShape(kClipCircle, 2, {}), -1);

    // Nine polygons of 128 points take 1161 of the 1280 points; a tenth does not fit, a circle does.
    std::vector<DevicePoint> many(kClipInputCapacity);
    // The zigzag makes neighbouring points differ in both x and y, so no point repeats the one
    // before it.
    for (int i = 0; i < kClipInputCapacity; ++i) many[i] = {i, (i % 2) * 50};
    ClipShapeInput poly;
    poly.pointCount = kClipInputCapacity;
    poly.points = many.data();
    for (int i = 0; i < 9; ++i) ASSERT_EQ(addClipShape(kClipPolygon, kClipWhiteOut, poly), 0);
    // A polygon of 128 points is stored closed and takes 129. Nine of them use 1161, and a tenth
    // would need 1290 of 1280. The refused call must leave the used count unchanged.
    EXPECT_EQ(addClipShape(kClipPolygon, kClipWhiteOut, poly), -3);
    EXPECT_EQ(clipPointsUsed(), 9 * 129);
    // 119 points are left: a polygon of 119 (stored closed, 120) does not fit, one of 118 fills
    // the store exactly.
    poly.pointCount = 119;
    EXPECT_EQ(addClipShape(kClipPolygon, kClipWhiteOut, poly), -3);
    poly.pointCount = 118;
    EXPECT_EQ(addClipShape(kClipPolygon, kClipWhiteOut, poly), 0);
    EXPECT_EQ(clipPointsUsed(), kClipPointCapacity);
    // The store is now full, so even the smallest polygon, three points and the closing one, is
    // refused.
    poly.pointCount = 3;
    EXPECT_EQ(addClipShape(kClipPolygon, kClipWhiteOut, poly), -3);
    // The store is still full here, yet the answer is -1 and not -3: the point count is checked
    // against its limits, 3 to kClipInputCapacity, before the free space is.
    poly.pointCount = kClipInputCapacity + 1;
    EXPECT_EQ(addClipShape(kClipPolygon, kClipWhiteOut, poly), -1);
    poly.pointCount = 2;
    EXPECT_EQ(addClipShape(kClipPolygon, kClipWhiteOut, poly), -1);

    ClipShapeInput circle;
    circle.radius = 5;
    // Counting starts at 10 because nine polygons of 128 points and one of 118 are already in the
    // list. Circles take nothing from the point store, so they can still fill the remaining
    // places.
    for (int i = 10; i < kClipShapeCapacity; ++i)
        ASSERT_EQ(addClipShape(kClipCircle, kClipKeepInside, circle), 0);
    EXPECT_EQ(addClipShape(kClipCircle, kClipKeepInside, circle), -2);
    EXPECT_EQ(clipShapeCount(), kClipShapeCapacity);

    // The return value tells whether there was anything to remove: 0 after removing shapes, -1 for
    // a list that was already empty. The reset command relies on this to decide about a repaint.
    EXPECT_EQ(resetClipShapes(), 0);
    EXPECT_EQ(clipShapeCount(), 0);
    EXPECT_EQ(clipPointsUsed(), 0);
    EXPECT_EQ(resetClipShapes(), -1);
}

TEST_F(ClippingTest, RectangleClipPaintsTheViewOutsideWhiteAndOutlinesTheRectangle) {
    rectangle(kCmdClipRect, 100, 100, 300, 250);
    const auto fills = painted(RecordedCall::Polygon);
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].brush.colour, kWhite);
    // One polygon paints everything outside the clip: five points round the view, five round the
    // rectangle, then back to the start. The two loops run in opposite directions, so the
    // rectangle stays a hole, and the line joining them is travelled both ways and encloses
    // nothing.
    const std::vector<DevicePoint> box{{800, 0}, {0, 0}, {0, 600}, {800, 600}, {800, 0}};
    const std::vector<DevicePoint> outline{{300, 100}, {300, 250}, {100, 250}, {100, 100}, {300, 100}};
    std::vector<DevicePoint> expected = box;
    expected.insert(expected.end(), outline.begin(), outline.end());
    expected.push_back({800, 0});
    EXPECT_EQ(fills[0].points, expected);
    // Only the last polyline is compared, since the outline is drawn after the white fill and
    // would otherwise be covered by it.
    const auto lines = painted(RecordedCall::Polyline);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().points, outline);
    EXPECT_EQ(lines.back().pen.colour, kBlack);
    EXPECT_EQ(lines.back().pen.width, 1);
}

// The outer box has to contain the whole clip shape. If it stopped at the view's edge, the parts
// of the rectangle beyond it would no longer be a hole in the box.
TEST_F(ClippingTest, RectangleBeyondTheViewStillCoversAllOfTheViewOutside) {
    ClipShapeInput in;
    in.corner1 = {-100, 100};
    in.corner2 = {300, 900};
    ASSERT_EQ(addClipShape(kClipRectangle, kClipKeepInside, in), 0);
    bindPaintDevice(&screen);
    drawClipShapes();
    const auto fills = painted(RecordedCall::Polygon);
    // The box takes the extremes of the view and the shape: x from min(0, -100) to max(800, 300),
    // y from min(0, 100) to max(600, 900).
    ASSERT_EQ(fills.size(), 1u);
    // The box reaches from the view's far corner to the rectangle's far-away corners.
    const std::vector<DevicePoint> box(fills[0].points.begin(), fills[0].points.begin() + 5);
    EXPECT_EQ(box, (std::vector<DevicePoint>{{800, 0}, {-100, 0}, {-100, 900}, {800, 900}, {800, 0}}));
    EXPECT_EQ(fills[0].points.size(), 11u);
}

TEST_F(ClippingTest, WhiteOutShapesAreFilledWhiteWithABlackOutline) {
    // The point counts include the closing point: a circle has 64 segments and so 65 points, a
    // rectangle 5 and a triangle 4.
    struct Case {
        int kind;
        size_t points;
    };
    for (const Case& c : {Case{kClipCircle, 65}, Case{kClipRectangle, 5}, Case{kClipPolygon, 4}}) {
        // Allocating again starts each round with an empty list. Otherwise the shape of the round
        // before would be drawn too and the count of one fill would fail.
        ASSERT_EQ(allocateClippingBuffers(), 0);
        const DevicePoint tri[] = {{100, 100}, {200, 100}, {150, 50}};
        // All the fields are filled in once, and the kind passed to addClipShape decides which of
        // them are used.
        ClipShapeInput in;
        in.centre = {400, 300};
        in.radius = 100;
        in.corner1 = {100, 100};
        in.corner2 = {200, 200};
        in.pointCount = 3;
        in.points = tri;
        ASSERT_EQ(addClipShape(c.kind, kClipWhiteOut, in), 0);
        screen.clear();
        bindPaintDevice(&screen);
        drawClipShapes();
        const auto fills = painted(RecordedCall::Polygon);
        const auto lines = painted(RecordedCall::Polyline);
        ASSERT_EQ(fills.size(), 1u) << c.kind;
        ASSERT_EQ(lines.size(), 1u) << c.kind;
        EXPECT_EQ(fills[0].brush.colour, kWhite);
        EXPECT_EQ(fills[0].points.size(), c.points);
        EXPECT_EQ(lines[0].points, fills[0].points);
        EXPECT_EQ(lines[0].pen.colour, kBlack);
        if (c.kind == kClipCircle) {
            // East of the centre first, then counter-clockwise: north is up on the screen.
            EXPECT_EQ(fills[0].points[0], (DevicePoint{500, 300}));
            // Each of the 64 steps turns 5.625 degrees, so point 16 is a quarter turn from the
            // east: 100 pixels above the centre.
            EXPECT_EQ(fills[0].points[16], (DevicePoint{400, 200}));
        }
    }
}

TEST_F(ClippingTest, PolygonOrientationDoesNotChangeTheClip) {
    const DevicePoint clockwise[] = {{100, 100}, {300, 100}, {300, 300}, {100, 300}};
    const DevicePoint counter[] = {{100, 100}, {100, 300}, {300, 300}, {300, 100}};
    std::vector<std::vector<DevicePoint>> drawn;
    for (const DevicePoint* pts : {clockwise, counter}) {
        ASSERT_EQ(allocateClippingBuffers(), 0);
        ClipShapeInput in;
        in.pointCount = 4;
        in.points = pts;
        ASSERT_EQ(addClipShape(kClipPolygon, kClipKeepInside, in), 0);
        screen.clear();
        bindPaintDevice(&screen);
        drawClipShapes();
        const auto fills = painted(RecordedCall::Polygon);
        ASSERT_EQ(fills.size(), 1u);
        // Four corners, the closing point, five points of the box and the return to its start make
        // 11.
        EXPECT_EQ(fills[0].points.size(), 4u + 7u);
        drawn.push_back(fills[0].points);
    }
    // The hole needs a loop that runs against the box, so a polygon given in either direction has
    // to end up as the same list of points.
    EXPECT_EQ(drawn[0], drawn[1]);
}

TEST_F(ClippingTest, CircleClipFollowsTheMapWhenZoomingOut) {
    click(400, 300);
    click(440, 300);
    ASSERT_EQ(runCommand(ui, kCmdClipCircle), 0);
    zoomBy(0.5f); // the view doubles about its centre (400, 300)
    // This time the shapes are drawn by redrawMap through the registered step, not by a direct
    // call to drawClipShapes.
    registerClippingSteps();
    RedrawServices services;
    services.selectionValid = [] { return 1; };
    setRedrawServices(services);
    screen.clear();
    bindPaintDevice(&screen);
    redrawMap();
    const auto fills = painted(RecordedCall::Polygon);
    ASSERT_EQ(fills.size(), 1u);
    const std::vector<DevicePoint>& p = fills[0].points;
    // Five points of the box, 65 of the circle and the return to the start.
    ASSERT_EQ(p.size(), 71u);
    // The whole window is in the box; the circle of 40 m is now 20 pixels around the centre.
    EXPECT_EQ(std::vector<DevicePoint>(p.begin(), p.begin() + 5),
              (std::vector<DevicePoint>{{800, 0}, {0, 0}, {0, 600}, {800, 600}, {800, 0}}));
    EXPECT_EQ(p[5], (DevicePoint{420, 300}));
    EXPECT_EQ(p[5 + 16], (DevicePoint{400, 320})); // a quarter turn clockwise: south, further down
    freeClippingBuffers();
    // TearDown does not remove the redraw step, so it is taken out here. Otherwise a redrawMap in
    // a later test would still run it.
    registerRedrawStep(RedrawStep::ClippingWhiteOut, nullptr);
}

TEST_F(ClippingTest, ResetRepaintsOnlyWhenShapesWereRemoved) {
    // With an empty list there is nothing to take off the screen, so the command must not ask for
    // a repaint.
    ASSERT_EQ(runCommand(ui, kCmdClipReset), 0);
    EXPECT_EQ(ui.invalidations, 0);
    // Adding the shape paints it at once without a repaint, so the single invalidation counted
    // below comes from the reset.
    rectangle(kCmdWhiteOutRect, 10, 10, 50, 50);
    ASSERT_EQ(runCommand(ui, kCmdClipReset), 0);
    EXPECT_EQ(ui.invalidations, 1);
    EXPECT_EQ(clipShapeCount(), 0);
}

} // namespace
} // namespace solvane
