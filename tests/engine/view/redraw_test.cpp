/*
 * Checks what one redraw of the map does: which steps run and in what order, when nothing is
 * drawn, how the zoom limits correct the scale, and what changes for printing. The fixture
 * registers logging functions as the steps and small lambdas as the services, and these share the
 * globals below. A test sets the view and the globals, calls redrawMap() and compares the logged
 * steps with the prompts, cursors and device calls. Steps, services and view outlive a test, so
 * the fixture sets them anew.
 */
#include "engine/view/redraw.h"

#include "engine/surface/surface.h"
#include "engine/view/view_transform.h"
#include "platform/test/recording_device.h"
#include "platform/test/scripted_ui.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace solvane {
namespace {

// These are globals because the step functions and the captureless lambdas have no object to write
// to. They outlive a test, so SetUp must reset each of them.
std::vector<std::string> order;
int valid = 1;
int refreshes = 0;
bool simpleLegend = false;
bool mono = false;
int standardRules = 0;
std::vector<bool> colourSwitches;

// N is a template argument, so each instance is a plain function that knows its own name. Steps
// run while printing get a suffix: recordStep<2> logs "base" or "base/p".
template <int N> void recordStep(const RedrawContext& context) {
    static const char* names[] = {"pass0", "shadow",  "base",        "pass1",      "range",
                                  "clip",  "regions", "legendorder", "decorations"};
    order.push_back(std::string(names[N]) + (context.printing ? "/p" : ""));
}

class RedrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        order.clear();
        valid = 1;
        refreshes = 0;
        simpleLegend = false;
        mono = false;
        standardRules = 0;
        colourSwitches.clear();
        resetView();
        clearRedrawSteps();
        RedrawServices s;
        s.selectionValid = [] { return valid; };
        s.refreshSelection = [](int) { ++refreshes; };
        s.simpleLegendOrder = [] { return simpleLegend; };
        s.monochrome = [] { return mono; };
        s.applyStandardRule = [] { ++standardRules; };
        s.usePrintColours = [](bool print) { colourSwitches.push_back(print); };
        setRedrawServices(s);
        registerRedrawStep(RedrawStep::UserObjectsPass0, recordStep<0>);
        registerRedrawStep(RedrawStep::ShadowStudy, recordStep<1>);
        registerRedrawStep(RedrawStep::BaseMap, recordStep<2>);
        registerRedrawStep(RedrawStep::UserObjectsPass1, recordStep<3>);
        registerRedrawStep(RedrawStep::RangeFrame, recordStep<4>);
        registerRedrawStep(RedrawStep::ClippingWhiteOut, recordStep<5>);
        registerRedrawStep(RedrawStep::SpecialRegions, recordStep<6>);
        // Slot 7, "legendorder", stays unregistered here because its presence changes which user
        // object steps run.
        registerRedrawStep(RedrawStep::PrintDecorations, recordStep<8>);
        setViewUi(&ui);
        setDeviceViewportSize(800, 600);
        setViewPhysicalWidth(0.2); // scale = view width / 0.2
    }
    void TearDown() override {
        // The Ui is a member and dies with the fixture, so the view must let go of its pointer
        // first.
        setViewUi(nullptr);
        setRedrawServices({});
        clearRedrawSteps();
        unbindPaintDevice();
        setPrinting(false);
    }
    // Scale 2500 gives a view of 500 x 375, the same 4:3 shape as the 800 x 600 viewport.
    void viewAtScale(double scale) { setWindow(0.0, 0.0, scale * 0.2, scale * 0.15); }
    ScriptedUi ui;
};

using Order = std::vector<std::string>;

TEST_F(RedrawTest, StepsRunInTheirFixedOrder) {
    viewAtScale(2500);
    EXPECT_EQ(redrawMap(), 0);
    EXPECT_EQ(order, (Order{"pass0", "shadow", "base", "pass1", "range", "clip", "regions"}));
    EXPECT_EQ(ui.topPane[1], "縮尺：1/2500");
    EXPECT_EQ(ui.cursors, (std::vector<CursorKind>{CursorKind::Wait, CursorKind::Arrow}));

    order.clear();
    simpleLegend = true; // the user objects move behind everything else
    redrawMap();
    EXPECT_EQ(order, (Order{"shadow", "base", "range", "clip", "regions", "pass0", "pass1"}));

    order.clear();
    registerRedrawStep(RedrawStep::BaseMap, nullptr); // an empty slot is skipped
    // With the simple legend on, this one step replaces both user object passes: neither pass0 nor
    // pass1 is logged.
    registerRedrawStep(RedrawStep::SimpleLegendUserObjects, recordStep<7>);
    redrawMap();
    EXPECT_EQ(order, (Order{"shadow", "range", "clip", "regions", "legendorder"}));
}

TEST_F(RedrawTest, NothingIsDrawnBeforeTheSelectionIsValid) {
    valid = 0;
    viewAtScale(2500);
    redrawMap();
    EXPECT_TRUE(order.empty());
    // No cursor change either, so the validity check comes before the wait cursor is shown.
    EXPECT_TRUE(ui.cursors.empty());
    setRedrawServices({}); // no catalog bound at all
    redrawMap();
    EXPECT_TRUE(order.empty());
}

// Zooming divides the scale: 60 / 2 = 30 is below 50 and comes back to 50, while 200000 / 0.5 =
// 400000 comes back to 300000.
TEST_F(RedrawTest, ZoomLimitsBringTheScaleBackWithTheirMessages) {
    struct Case {
        double startScale;
        float zoom;
        double expectedScale;
        const char* message; // nullptr: no message
    } cases[] = {
        {60.0, 2.0f, 50.0, "最大拡大を超えました"},
        {200000.0, 0.5f, 300000.0, "最小縮小を超えました"},
        {100.0, 2.0f, 50.0, nullptr},        // exactly 50 is allowed
        {150000.0, 0.5f, 300000.0, nullptr}, // exactly 300000 is allowed
        // From uneven scales the view lands on the limit itself, so the next redraw is quiet.
        {187654.321, 0.5f, 300000.0, "最小縮小を超えました"},
        {73.37, 2.0f, 50.0, "最大拡大を超えました"},
    };
    for (const Case& c : cases) {
        ui.prompts.clear();
        refreshes = 0;
        viewAtScale(c.startScale);
        PlanePoint centre = viewCentre();
        zoomBy(c.zoom);
        redrawMap();
        EXPECT_EQ(scaleDenominator(), c.expectedScale) << c.startScale;
        EXPECT_NEAR(viewCentre().x, centre.x, 1e-6);
        // Recomputed from the view, the scale must equal the limit exactly; a rounding error
        // beyond it would prompt again.
        EXPECT_EQ(updateScale(), c.expectedScale) << c.startScale;
        if (c.message) {
            EXPECT_EQ(ui.prompts, (std::vector<std::string>{c.message})) << c.startScale;
            EXPECT_EQ(refreshes, 1);
        } else {
            EXPECT_TRUE(ui.prompts.empty()) << c.startScale;
            EXPECT_EQ(refreshes, 0);
        }
    }
}

TEST_F(RedrawTest, ScaleChangedFlagRunsTheStandardRuleOnce) {
    viewAtScale(5000);
    setScaleChanged(true);
    // The first redraw applies the rule and clears the flag, so the second must not apply it
    // again.
    redrawMap();
    redrawMap();
    EXPECT_EQ(standardRules, 1);
    EXPECT_FALSE(scaleChanged());
}

TEST_F(RedrawTest, PrintingDrawsDecorationsAndTheFrameInPrintColours) {
    RecordingDevice device(800, 600);
    bindPaintDevice(&device);
    viewAtScale(2500);
    rotateAbout(250.0, 187.5, 30.0);
    setScaleChanged(true);
    setPrinting(true);
    // Differs from the view's 2500, so the heading checked below shows which of the two scales is
    // used.
    setPrintScale(2000.0);
    redrawMap();
    // The range frame is left out on paper, and the decorations run only here.
    EXPECT_EQ(order,
              (Order{"pass0/p", "shadow/p", "base/p", "pass1/p", "clip/p", "regions/p", "decorations/p"}));
    EXPECT_EQ(colourSwitches, (std::vector<bool>{true, false}));
    EXPECT_EQ(standardRules, 0); // not while printing
    EXPECT_EQ(ui.topPane[1], "縮尺：1/2000 [30.0 deg]");
    auto draws = device.drawCalls();
    // The registered steps only log, so the single drawing call is the redraw's own frame: four
    // corners with the first repeated to close it.
    ASSERT_EQ(draws.size(), 1u);
    const RecordedCall& frame = draws[0];
    ASSERT_EQ(frame.points.size(), 5u);
    EXPECT_EQ(frame.points.front(), frame.points.back());
    EXPECT_EQ(frame.points[0], (DevicePoint{0, 600}));
    EXPECT_EQ(frame.pen.colour, (Rgb{0, 0, 0}));

    // Monochrome: the feature colours stay as they are.
    colourSwitches.clear();
    mono = true;
    redrawMap();
    EXPECT_TRUE(colourSwitches.empty());
}

TEST_F(RedrawTest, ShowScaleWithoutRotation) {
    viewAtScale(12345.4);
    updateScale();
    showScale();
    EXPECT_EQ(ui.topPane[1], "縮尺：1/12345");
}

} // namespace
} // namespace solvane
