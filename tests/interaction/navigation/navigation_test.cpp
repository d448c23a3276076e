/*
 * Runs the navigation commands end to end through the command table. A test first queues mouse
 * events or a dialog script, then runs a command by its id, and afterwards checks the view
 * transform, the prompts and messages, and whether the picture was redrawn at once or an area was
 * invalidated for a later repaint. The queue has to be filled before the command runs, because the
 * command takes its input from it. Two counters at namespace scope record base map redraws and
 * conversion range resets. The starting view is 800 m x 600 m at one metre per pixel, so expected
 * values follow from the pixel positions.
 */
#include "interaction/navigation/navigation.h"

#include "core/config/options.h"
#include "resources/command_ids.h"
#include "resources/nav_dialogs.h"
#include "tests/interaction/screen_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace solvane {
namespace {

// Kept at namespace scope so that callbacks without captures can reach them. They outlive a single
// test, which is why SetUp sets them back to zero.
int redraws = 0;
int rangeResets = 0;

void countRedraw(const RedrawContext&) {
    ++redraws;
}

class NavigationTest : public ::testing::Test, public testing_support::ScreenFixture {
protected:
    void SetUp() override {
        // Comes first because it clears the redraw steps and replaces the redraw services with
        // empty ones; anything registered earlier would be lost.
        setUpScreen();
        resetNavigation();
        resetOptions();
        // Reads the transition scale from the options, so it has to follow resetOptions. The
        // transition dialog test relies on this value, 41000, as the one to fall back to.
        setWholeAreaTransitionScale(optionTransitionScale());
        setViewPhysicalWidth(0.2); // 800 m wide: 1/4000
        updateScale();
        RedrawServices s;
        // Supplies the selection check for the redraw; the fixture leaves the services empty.
        s.selectionValid = [] { return 1; };
        setRedrawServices(s);
        registerRedrawStep(RedrawStep::BaseMap, countRedraw);
        redraws = 0;
        rangeResets = 0;
        setConversionRangeReset([] { ++rangeResets; });
        clearCommandRoutes();
        registerNavigationCommands();
    }
    void TearDown() override {
        clearCommandRoutes();
        setConversionRangeReset(nullptr);
        tearDownScreen();
    }

    // A failed assertion here returns from this helper only; the test body carries on with its
    // next line.
    void run(int id) { ASSERT_EQ(runCommand(ui, id), 0); }
    static void expectCentre(double x, double y) {
        const PlanePoint c = viewCentre();
        EXPECT_NEAR(c.x, x, 1e-6);
        EXPECT_NEAR(c.y, y, 1e-6);
    }
};

TEST_F(NavigationTest, FixedZoomsKeepTheCentreAndMarkTheScaleChanged) {
    run(kCmdZoomIn);
    // The default zoom-in rate is 2, so 800 / 2 = 400. The two zoom-outs below use 0.5 and go from
    // 400 over 800 to 1600.
    EXPECT_DOUBLE_EQ(viewTransform().viewWidth, 400.0);
    expectCentre(400.0, 300.0);
    EXPECT_TRUE(scaleChanged());
    EXPECT_EQ(ui.invalidations, 1);
    EXPECT_EQ(rangeResets, 1);
    // Cleared so that the later check shows that zooming out sets the flag itself.
    setScaleChanged(false);
    run(kCmdZoomOut);
    run(kCmdZoomOut);
    EXPECT_DOUBLE_EQ(viewTransform().viewWidth, 1600.0);
    EXPECT_TRUE(scaleChanged());
    EXPECT_TRUE(ui.commandUiEnabled);
}

TEST_F(NavigationTest, ScrollMovesByTheRateAlongTheViewAxesAndRedrawsAtOnce) {
    run(kCmdScrollUpRight);
    // The default rate of 0.25 moves 0.25 * 800 = 200 to the right and 0.25 * 600 = 150 up, from
    // (400, 300) to (600, 450).
    expectCentre(600.0, 450.0);
    EXPECT_EQ(redraws, 1);
    EXPECT_EQ(ui.invalidations, 0);
    bool copied = false;
    for (const RecordedCall& c : screen.calls()) copied |= c.kind == RecordedCall::CopyFrom;
    EXPECT_TRUE(copied); // through the off-screen image
    EXPECT_EQ(rangeResets, 1);

    run(kCmdScrollDownLeft);
    expectCentre(400.0, 300.0);

    // Rotated by 90 degrees the view's up is world west.
    rotateAbout(400.0, 300.0, 90.0);
    run(kCmdScrollUp);
    // The step is still a quarter of the view height, 150, but now lies along world west: 400 -
    // 150 = 250.
    expectCentre(250.0, 300.0);
}

TEST_F(NavigationTest, RectangleZoomUsesTheSmallerFactorAboutTheRectangleCentre) {
    click(100, 100);
    click(500, 250); // 400 x 150 of 800 x 600: factors 2 and 4
    run(kCmdZoomRect);
    EXPECT_DOUBLE_EQ(viewTransform().viewWidth, 400.0);
    // The rectangle's centre is pixel (300, 175). Device y runs downwards, so the world y is 600 -
    // 175 = 425. The smaller factor, 2, keeps the whole rectangle visible.
    expectCentre(300.0, 425.0);
    EXPECT_EQ(redraws, 1);
    EXPECT_EQ(ui.lastPrompt(), " ");

    click(300, 300);
    click(300, 400); // no width: unchanged
    // A width of zero would make the horizontal factor a division by zero, so the view has to stay
    // as it was.
    run(kCmdZoomRect);
    EXPECT_DOUBLE_EQ(viewTransform().viewWidth, 400.0);
    expectCentre(300.0, 425.0);

    click(1, 1, kMouseRight);
    run(kCmdZoomRect);
    EXPECT_DOUBLE_EQ(viewTransform().viewWidth, 400.0);
}

TEST_F(NavigationTest, CentreOnAClickOrNothingOnRightClick) {
    click(100, 500);
    run(kCmdCentreOn);
    // Pixel row 500 of 600 is 100 m above the bottom edge, hence world y 100.
    expectCentre(100.0, 100.0);
    EXPECT_EQ(ui.invalidations, 1);
    click(700, 500, kMouseRight);
    run(kCmdCentreOn);
    expectCentre(100.0, 100.0);
    // The count is still 1: the right click neither moves the view nor asks for a repaint.
    EXPECT_EQ(ui.invalidations, 1);
    EXPECT_EQ(ui.lastPrompt(), " ");
}

TEST_F(NavigationTest, RotationTurnsTheFirstDirectionOntoTheSecond) {
    // Centre (400, 300); east, then north: the view turns by -90 degrees about the centre.
    click(400, 300);
    click(500, 300);
    click(400, 200);
    run(kCmdRotate);
    EXPECT_EQ(viewTransform().rotated, 1);
    EXPECT_NEAR(viewTransform().angle, -90.0, 1e-6); // degrees per radian as stored
    expectCentre(400.0, 300.0);
    EXPECT_EQ(redraws, 1);

    // Two directions on one vertical line, up and down: a half turn about the clicked point.
    run(kCmdRotateReset);
    EXPECT_EQ(viewTransform().rotated, 0);
    EXPECT_EQ(ui.lastPrompt(), "地図の回転を戻しました");
    click(200, 300);
    click(200, 100);
    click(200, 500);
    run(kCmdRotate);
    // Compared without its sign, because a half turn may be stored as 180 or -180.
    EXPECT_NEAR(std::fabs(viewTransform().angle), 180.0, 1e-6);
    expectCentre(200.0, 300.0);

    // Coinciding points refuse.
    const ViewTransform before = viewTransform();
    click(300, 300);
    click(350, 350);
    click(350, 350);
    run(kCmdRotate);
    EXPECT_EQ(ui.lastPrompt(), "指定点が一致しています");
    // The refusal must come before any change to the view, so the angle and origin are compared
    // exactly with the values saved above.
    EXPECT_EQ(viewTransform().angle, before.angle);
    EXPECT_EQ(viewTransform().originX, before.originX);
}

TEST_F(NavigationTest, ScaleDenominatorDialogValidatesItsRange) {
    struct Case {
        const char* text;
        bool accepted;
    };
    for (Case c : {Case{"49", false}, Case{"300001", false}, Case{"12a", false}, Case{"", false},
                   Case{"300000", true}, Case{"50", true}}) {
        SCOPED_TRACE(c.text);
        // Taken before the command runs, since an accepted entry changes the scale. The cases
        // build on one another: the refused ones leave 4000 in the field, and the case "50" opens
        // with the 300000 accepted just before it.
        const std::string expectedInitial = [] {
            char t[32];
            std::snprintf(t, sizeof t, "%.0f", updateScale());
            return std::string(t);
        }();
        std::string initial;
        ui.scriptDialog([&](ScriptedDialog& d) {
            initial = d.text(kCtlScaleEdit);
            d.type(kCtlScaleEdit, c.text);
            d.pressOk();
        });
        // Messages and invalidations add up over the loop, so each case is judged by the
        // difference from these snapshots.
        const size_t messages = ui.messages.size();
        const int invalidations = ui.invalidations;
        run(kCmdScaleDenominator);
        EXPECT_EQ(initial, expectedInitial);
        if (c.accepted) {
            EXPECT_EQ(ui.messages.size(), messages);
            // Compared as a ratio, so the tolerance is relative and suits both 50 and 300000.
            EXPECT_NEAR(updateScale() / std::atof(c.text), 1.0, 1e-6);
            EXPECT_EQ(ui.invalidations, invalidations + 1);
        } else {
            ASSERT_EQ(ui.messages.size(), messages + 1);
            EXPECT_EQ(ui.lastMessage(), "縮尺母数の設定が不適切です");
            EXPECT_EQ(ui.invalidations, invalidations);
        }
    }
    expectCentre(400.0, 300.0);
}

TEST_F(NavigationTest, RatesDialogShowsPercentAndAcceptsOnlyValidRates) {
    struct Case {
        const char *in, *out, *scroll;
        bool accepted;
    };
    const Case cases[] = {
        {"2000", "50", "100", true}, // the upper bounds
        {"2001", "50", "25", false}, // zoom-in above 20
        {"200", "5", "1", true},     // the lower bounds
        {"200", "4.9", "25", false}, // zoom-out below 0.05
        {"200", "50", "0.5", false}, // scroll below 0.01
        {"99", "50", "25", false},   // zoom-in below 1
        {"200", "x", "25", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.in) + " " + c.out + " " + c.scroll);
        // Restores the default rates, so that an accepted case does not change what the next
        // dialog shows.
        resetNavigation();
        std::string shown;
        bool endedAfterOk = false;
        ui.scriptDialog([&](ScriptedDialog& d) {
            shown = d.text(kCtlZoomInRate) + "|" + d.text(kCtlZoomOutRate) + "|" + d.text(kCtlScrollRate);
            d.type(kCtlZoomInRate, c.in);
            d.type(kCtlZoomOutRate, c.out);
            d.type(kCtlScrollRate, c.scroll);
            d.pressOk();
            // Read before the cancel below. A refused entry leaves the dialog open, and the cancel
            // is what then closes it; reading afterwards could not tell the two outcomes apart.
            endedAfterOk = d.ended();
            d.pressCancel();
        });
        ui.messages.clear();
        run(kCmdNavigationRates);
        EXPECT_EQ(shown, "200.00|50.00|25.00");
        EXPECT_EQ(endedAfterOk, c.accepted);
        const NavigationRates r = getRates();
        if (c.accepted) {
            EXPECT_TRUE(ui.messages.empty());
            // The fields hold percent and the rates are factors: "2000" becomes 20.0 and "1"
            // becomes 0.01.
            EXPECT_DOUBLE_EQ(r.zoomIn, std::atof(c.in) * 0.01);
            EXPECT_DOUBLE_EQ(r.scroll, std::atof(c.scroll) * 0.01);
        } else {
            EXPECT_EQ(ui.lastMessage(), "マップレートの設定が不適切です");
            EXPECT_DOUBLE_EQ(r.zoomIn, 2.0);
        }
    }
    // 999 three times: a message, the dialog stays open, nothing changes.
    resetNavigation();
    // Starts as true, so the check for false also proves that the script ran.
    bool ended = true;
    ui.scriptDialog([&](ScriptedDialog& d) {
        for (int id : {kCtlZoomInRate, kCtlZoomOutRate, kCtlScrollRate}) d.type(id, "999");
        d.pressOk();
        ended = d.ended();
    });
    ui.messages.clear();
    run(kCmdNavigationRates);
    EXPECT_FALSE(ended);
    ASSERT_EQ(ui.messages.size(), 1u);
    // The message for this entry has to differ from the ordinary refusal checked above.
    EXPECT_NE(ui.lastMessage(), "マップレートの設定が不適切です");
    EXPECT_DOUBLE_EQ(getRates().zoomIn, 2.0);
    EXPECT_EQ(ui.invalidations, 0); // refresh only

    // The rates take effect with the next command.
    ASSERT_EQ(setRates({4.0, 0.5, 0.5}), 0);
    run(kCmdZoomIn);
    // The view was still 800 wide, and 800 / 4 = 200.
    EXPECT_DOUBLE_EQ(viewTransform().viewWidth, 200.0);
}

TEST_F(NavigationTest, TransitionScaleDialogFallsBackToTheStartUpValue) {
    std::string initial;
    ui.scriptDialog([&](ScriptedDialog& d) {
        initial = d.text(kCtlTransitionEdit);
        d.type(kCtlTransitionEdit, "5000");
        d.pressOk();
    });
    run(kCmdTransitionScale);
    EXPECT_EQ(initial, "41000");
    EXPECT_EQ(transitionScale(), 5000.0);
    // Detail mode is on while the scale denominator, here 4000, lies below the transition scale of
    // 5000.
    EXPECT_EQ(detailMode(), 1); // 1/4000

    ui.scriptDialog([](ScriptedDialog& d) {
        d.type(kCtlTransitionEdit, "4999");
        d.pressOk();
    });
    run(kCmdTransitionScale);
    EXPECT_EQ(ui.lastMessage(), "縮尺の設定が不適切です");
    // A refused entry does not keep the previous 5000 but goes back to the start-up value.
    EXPECT_EQ(transitionScale(), 41000.0);
    // One invalidation for each of the two runs: the refused entry repaints too, because the
    // fallback changes the transition scale.
    EXPECT_EQ(ui.invalidations, 2);

    // Entries the view cannot use are refused like those below 5000; none may reach the stored
    // whole number through an undefined conversion.
    for (const char* entry : {"300001", "3000000000", "1e12"}) {
        SCOPED_TRACE(entry);
        // Set to a value other than 41000, so that falling back can be told from leaving the scale
        // unchanged.
        setTransitionScale(20000.0);
        ui.scriptDialog([entry](ScriptedDialog& d) {
            d.type(kCtlTransitionEdit, entry);
            d.pressOk();
        });
        run(kCmdTransitionScale);
        EXPECT_EQ(ui.lastMessage(), "縮尺の設定が不適切です");
        EXPECT_EQ(transitionScale(), 41000.0);
        EXPECT_EQ(detailMode(), 1);
    }
    setTransitionScale(3000000000.0); // a caller past the whole-number range: held at its end
    EXPECT_GT(transitionScale(), 300000.0);
    ui.scriptDialog([](ScriptedDialog& d) {
        d.type(kCtlTransitionEdit, "300000");
        d.pressOk();
    });
    run(kCmdTransitionScale);
    // The upper bound itself is accepted.
    EXPECT_EQ(transitionScale(), 300000.0);

    // Set directly, the scale may lie below the dialog's lower limit of 5000. The view at 1/4000
    // is then past the transition, so detail mode goes off. Zero stands for the start-up value.
    setTransitionScale(3000.0);
    EXPECT_EQ(detailMode(), 0);
    setTransitionScale(0.0);
    EXPECT_EQ(transitionScale(), 41000.0);
    EXPECT_EQ(detailMode(), 1);
}

TEST_F(NavigationTest, DragScrollFollowsThePointerBeyondTheTolerance) {
    click(400, 300);
    move(405, 300); // within the tolerance
    move(410, 300); // map 10 m to the right: centre 10 m west
    move(410, 320); // 20 m down: centre 20 m north
    click(410, 320);
    run(kCmdDragScroll);
    expectCentre(390.0, 320.0);
    // One redraw for each of the two moves that change the position; neither the move within the
    // tolerance nor the closing click adds one.
    EXPECT_EQ(redraws, 2);
    EXPECT_EQ(ui.pointerMoves.front(), (DevicePoint{400, 300}));
    EXPECT_EQ(ui.cursors.back(), CursorKind::Arrow);
    EXPECT_EQ(offscreenFlag(), 0);
    // The range is reset once for the whole drag, not once per redraw.
    EXPECT_EQ(rangeResets, 1);
}

TEST_F(NavigationTest, DragScrollKeepsTheGrabbedPointUnderThePointerOnARotatedView) {
    rotateAbout(400.0, 300.0, 90.0);
    // Has to be worked out before the drag, because scrolling changes the mapping from pixels to
    // world.
    const PlanePoint grabbed = deviceToWorld(400, 300);
    click(400, 300);
    move(420, 300);
    move(420, 340);
    click(420, 340);
    run(kCmdDragScroll);
    const PlanePoint under = deviceToWorld(420, 340);
    EXPECT_NEAR(under.x, grabbed.x, 1e-6);
    EXPECT_NEAR(under.y, grabbed.y, 1e-6);
}

TEST_F(NavigationTest, DragZoomInToTheRightOutOtherwise) {
    click(400, 300);
    move(400, 310); // straight down: out
    move(410, 310); // right: in
    move(400, 310); // left: out
    click(400, 310);
    run(kCmdDragZoom);
    // One division per move: out, in, out, about 864.45 in all. The float literals matter: 1.07f
    // differs from 1.07 by about 5e-8, which would put a result from double literals outside the
    // tolerance of 1e-6.
    const double expected = 800.0 / 0.93f / 1.07f / 0.93f;
    EXPECT_NEAR(viewTransform().viewWidth, expected, 1e-6);
    // Unlike the fixed zooms, dragging leaves the flag unset.
    EXPECT_FALSE(scaleChanged());
    EXPECT_EQ(redraws, 3);
}

TEST_F(NavigationTest, CentreCoordinatesShowNorthFirst) {
    setWindow(-1000.0, 2000.0, -800.0, 2100.0);
    run(kCmdCentreCoordinates);
    // The window's centre is x = -900 and y = 2050 in plane coordinates; the text puts north
    // first, so the two appear swapped.
    EXPECT_EQ(ui.topPane[0], "地図中心: (X:北方向,Y:東方向)=(2050.000,-900.000）");
}

TEST_F(NavigationTest, PointMapShowsTheClickedPointUnrotatedAt2500) {
    rotateAbout(400.0, 300.0, 30.0);
    // Converted while the view is still rotated; after the command the same pixel means another
    // place.
    const PlanePoint target = deviceToWorld(200, 400);
    click(200, 400);
    run(kCmdPointMap);
    EXPECT_EQ(viewTransform().rotated, 0);
    expectCentre(target.x, target.y);
    EXPECT_NEAR(updateScale(), 2500.0, 1e-3);
    EXPECT_TRUE(scaleChanged());
    EXPECT_EQ(ui.invalidations, 1);
    // The black cross: a horizontal and a vertical line of three pixels to each side.
    std::vector<std::vector<DevicePoint>> crosses;
    for (const RecordedCall& c : screen.calls())
        if (c.kind == RecordedCall::Polyline && c.rop == RasterOp::Copy && c.pen.colour == Rgb{})
            crosses.push_back(c.points);
    ASSERT_EQ(crosses.size(), 2u);
    // The cross sits at the clicked pixel, not at the middle of the area where the point lies
    // after the repaint.
    EXPECT_EQ(crosses[0], (std::vector<DevicePoint>{{197, 400}, {203, 400}}));
    EXPECT_EQ(crosses[1], (std::vector<DevicePoint>{{200, 397}, {200, 403}}));
}

TEST_F(NavigationTest, WholeMapAndRedrawRequestARepaint) {
    run(kCmdRedraw);
    EXPECT_EQ(ui.invalidations, 1);
    run(kCmdWholeMap);
    EXPECT_EQ(ui.invalidations, 2);
    EXPECT_TRUE(scaleChanged());
}

} // namespace
} // namespace solvane
