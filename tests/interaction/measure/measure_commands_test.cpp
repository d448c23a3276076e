/*
 * Runs the distance, area and angle commands from scripted clicks and checks the result text, the
 * prompts and the lines left on the screen. A test queues its points first and then calls
 * runCommand, which reads them through the trackers and writes the result to the top pane. A
 * refused or cancelled input still returns 0, so it is told apart by the last prompt and a blank
 * pane. One pixel is one metre at the start, which lets the expected values be worked out from
 * device points.
 */
#include "interaction/measure/measure.h"

#include "resources/command_ids.h"
#include "tests/mapoptions/dmedit/dm_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace solvane {
namespace {

using namespace testing_support;

class MeasureCommands : public DmFixture {
protected:
    void SetUp() override {
        // The base fixture is set up first; the commands must be registered before runCommand can
        // find them by id.
        DmFixture::SetUp();
        registerMeasureCommands();
    }

    // Queues left clicks except for the last point, which gets lastCode. The default right click
    // closes a polyline; a command that takes a fixed number of points needs kMouseLeft there, as
    // a right click cancels it.
    void clicks(const std::vector<DevicePoint>& points, int lastCode = kMouseRight) {
        for (size_t i = 0; i < points.size(); ++i)
            click(points[i].x, points[i].y, i + 1 == points.size() ? lastCode : kMouseLeft);
    }

    // Looks for a polyline of exactly these two points in this order, drawn in the copy mode.
    // Rubber lines in the inverting mode do not match, nor does the same line drawn from b to a.
    bool drewInCopyMode(DevicePoint a, DevicePoint b) const {
        for (const RecordedCall& c : screen.calls())
            if (c.kind == RecordedCall::Polyline && c.rop == RasterOp::Copy &&
                c.points == std::vector<DevicePoint>{a, b})
                return true;
        return false;
    }
};

TEST_F(MeasureCommands, DistanceOfTheClickedPolyline) {
    clicks({{100, 100}, {103, 96}, {103, 90}});
    ASSERT_EQ(runCommand(ui, kCmdMeasureDistance), 0);
    EXPECT_EQ(ui.prompts.front(), "距離計測を行います。（左ボタン：座標指示、右ボタン：終了）");
    // The legs are (3, -4), which is 5 m, and (0, -6), which is 6 m.
    EXPECT_EQ(ui.topPane[0], "距離： 11.00 (m)");
    EXPECT_EQ(ui.lastPrompt(), " ");
    EXPECT_FALSE(runningDistance());
    EXPECT_EQ(ui.invalidations, 0);
}

TEST_F(MeasureCommands, RefusedAndEmptyInputs) {
    struct Case {
        int id;
        std::vector<DevicePoint> points;
        const char* prompt;
    };
    // A repeat is refused with a message even if enough different points remain, as in the first
    // area case with its three. Distance needs two points and area three.
    const Case cases[] = {
        // The closing right click on the previous point.
        {kCmdMeasureDistance, {{100, 100}, {110, 100}, {110, 100}}, kSamePointText},
        {kCmdMeasureArea, {{100, 100}, {110, 100}, {110, 100}, {120, 120}}, kSamePointText},
        // Too few points end silently.
        {kCmdMeasureDistance, {{100, 100}}, " "},
        {kCmdMeasureArea, {{100, 100}, {110, 100}}, " "},
    };
    for (const Case& c : cases) {
        clicks(c.points);
        ASSERT_EQ(runCommand(ui, c.id), 0);
        EXPECT_EQ(ui.lastPrompt(), c.prompt) << c.id << " " << c.points.size();
        EXPECT_EQ(ui.topPane[0], " ") << c.id << " " << c.points.size();
    }
}

TEST_F(MeasureCommands, AreaOfTheUnitSquareEitherWayWithItsClosingLine) {
    const std::vector<DevicePoint> ccw{{100, 100}, {101, 100}, {101, 99}, {100, 99}};
    const std::vector<DevicePoint> cw{{100, 100}, {100, 99}, {101, 99}, {101, 100}};
    for (const auto& square : {ccw, cw}) {
        screen.clear();
        clicks(square);
        ASSERT_EQ(runCommand(ui, kCmdMeasureArea), 0);
        // The direction of the clicks gives the area no sign. One square metre is 0.3025 tsubo,
        // shown as 0.30.
        EXPECT_EQ(ui.topPane[0], "面積：1.00（平方ｍ），0.30（坪）");
        // The tracker leaves the outline open, so the command itself draws the line from the last
        // point back to the first.
        EXPECT_TRUE(drewInCopyMode(square.back(), square.front()));
    }
    EXPECT_EQ(ui.prompts.front(), "面積計測を行います。（左ボタン：座標指示、右ボタン：終了）");
}

TEST_F(MeasureCommands, AngleBetweenTwoDirections) {
    const DevicePoint base{400, 300};
    struct Case {
        DevicePoint first, second;
        const char* text;
    };
    // The angle is the smaller one between the two directions, at most 180 degrees. The lengths do
    // not count: in the last case the arms are 100 and about 141 pixels long.
    const Case cases[] = {
        {{500, 300}, {300, 300}, "角度： 180.00 （度）"}, // opposite
        {{400, 200}, {300, 300}, "角度： 90.00 （度）"},  // north, then west: 270 degrees the other way
        {{500, 300}, {500, 200}, "角度： 45.00 （度）"},
    };
    for (const Case& c : cases) {
        screen.clear();
        clicks({base, c.first, c.second}, kMouseLeft);
        ASSERT_EQ(runCommand(ui, kCmdMeasureAngle), 0);
        EXPECT_EQ(ui.topPane[0], c.text);
        // Both lines stay on the screen.
        EXPECT_EQ(invertedSegments(), (std::set{seg(base.x, base.y, c.first.x, c.first.y),
                                                seg(base.x, base.y, c.second.x, c.second.y)}));
    }
    EXPECT_EQ(ui.prompts[0], "角度計測の基点をクリックして下さい（右ボタンでキャンセル）");
    EXPECT_EQ(ui.prompts[1], "角度計測の方向起点をクリックして下さい（右ボタンでキャンセル）");
    EXPECT_EQ(ui.prompts[2], "角度計測の方向終点をクリックして下さい（右ボタンでキャンセル）");
}

TEST_F(MeasureCommands, AngleInputFollowsTheMapMovedBetweenItsClicks) {
    // Base (400, 300), first 100 px east, second 100 px north-east of the base, as the map lies
    // after each gesture: a drag of (+30, -10) after the base, a wheel notch in about the base
    // after the first point (the first point moves to 200 px east).
    struct Case {
        const char* name;
        bool panAfterBase, zoomAfterFirst;
        DevicePoint first, second, base; // base: where it lies at the end
    };
    const Case cases[] = {
        {"drag", true, false, {530, 290}, {530, 190}, {430, 290}},
        {"wheel", false, true, {500, 300}, {500, 200}, {400, 300}},
    };
    for (const Case& c : cases) {
        screen.clear();
        setViewPhysicalWidth(0.2);
        updateScale();
        click(400, 300);
        if (c.panAfterBase) {
            ui.queueMouse(100, 100, kGesturePanStart);
            ui.queueMouse(130, 90, kGesturePan);
        }
        click(c.first.x, c.first.y);
        DevicePoint first = c.first;
        if (c.zoomAfterFirst) {
            ui.queueMouse(400, 300, kGestureWheelIn);
            // The notch doubles the distance from the base, so the first point goes from 400 + 100
            // to 400 + 200. The line on the screen must end there and not at the clicked position.
            first = {600, 300};
        }
        click(c.second.x, c.second.y);
        ASSERT_EQ(runCommand(ui, kCmdMeasureAngle), 0) << c.name;
        EXPECT_EQ(ui.topPane[0], "角度： 45.00 （度）") << c.name;
        EXPECT_EQ(invertedSegments(), (std::set{seg(c.base.x, c.base.y, first.x, first.y),
                                                seg(c.base.x, c.base.y, c.second.x, c.second.y)}))
            << c.name;
    }
}

TEST_F(MeasureCommands, CoincidingOrCancelledAnglePointsLeaveNoLines) {
    struct Case {
        std::vector<DevicePoint> points;
        int lastCode;
        const char* prompt;
    };
    // The second direction point may coincide with the first or with the base; both are refused
    // with the same message, while a cancel leaves a blank prompt. In either case the lines drawn
    // so far are taken back.
    const Case cases[] = {
        {{{400, 300}, {500, 300}, {500, 300}}, kMouseLeft, kCoincidingPointsText},
        {{{400, 300}, {500, 300}, {400, 300}}, kMouseLeft, kCoincidingPointsText},
        {{{400, 300}, {500, 300}, {450, 200}}, kMouseRight, " "}, // third point cancelled
        {{{400, 300}, {500, 300}}, kMouseRight, " "},             // second point cancelled
        {{{400, 300}}, kMouseRight, " "},                         // base cancelled
    };
    for (const Case& c : cases) {
        screen.clear();
        clicks(c.points, c.lastCode);
        ASSERT_EQ(runCommand(ui, kCmdMeasureAngle), 0);
        EXPECT_EQ(ui.lastPrompt(), c.prompt) << c.points.size();
        EXPECT_TRUE(invertedSegments().empty()) << c.points.size();
        EXPECT_EQ(ui.topPane[0], " ");
    }
}

TEST_F(MeasureCommands, NorthAngleOfTwoPointsDependsOnTheirOrder) {
    struct Case {
        DevicePoint from, to;
        const char* text;
    };
    // North is up the screen and the angle stays within 0 to 180 degrees. The last case points
    // south-west, which is 225 degrees clockwise, and is given as 360 - 225 = 135.
    const Case cases[] = {
        {{400, 300}, {500, 300}, "真北からの角度： 90.00 （度）"},  // east
        {{400, 300}, {400, 400}, "真北からの角度： 180.00 （度）"}, // south
        {{400, 300}, {500, 200}, "真北からの角度： 45.00 （度）"},
        {{500, 200}, {400, 300}, "真北からの角度： 135.00 （度）"},
    };
    for (const Case& c : cases) {
        clicks({c.from, c.to}, kMouseLeft);
        ASSERT_EQ(runCommand(ui, kCmdTwoPointNorthAngle), 0);
        EXPECT_EQ(ui.topPane[0], c.text);
    }
    EXPECT_EQ(ui.prompts[0], "計測すべき起点をクリックして下さい（右ボタンでキャンセル）");
    EXPECT_EQ(ui.prompts[1], "計測すべき方向点をクリックして下さい（右ボタンでキャンセル）");
    // The default last code is a right click, so the second point is cancelled and the result of
    // the loop above must not remain in the pane.
    clicks({{400, 300}, {500, 300}});
    ASSERT_EQ(runCommand(ui, kCmdTwoPointNorthAngle), 0);
    EXPECT_EQ(ui.topPane[0], " ");
}

} // namespace
} // namespace solvane
