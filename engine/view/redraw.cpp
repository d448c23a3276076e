// redrawMap and its ordered list of drawing steps.

#include "engine/view/redraw.h"

#include "platform/module_state.h"

#include "engine/surface/surface.h"
#include "engine/view/view_transform.h"
#include "platform/ui.h"

#include <algorithm>
#include <array>
#include <vector>

namespace solvane {
namespace {

// Slots are indexed by the enum's value. The cancel flag is only pointed to, not owned.
struct RedrawModule {
    std::array<RedrawHook, static_cast<int>(RedrawStep::Count)> steps{};
    RedrawServices services;
    std::vector<bool (*)()> drawsFixed;
    const std::atomic<bool>* cancel = nullptr;
};

RedrawModule r;

// The index is not checked here, so callers must pass a real step, not Count.
void runStep(RedrawStep step, const RedrawContext& context) {
    if (RedrawHook hook = r.steps[static_cast<int>(step)]) hook(context);
}

bool ask(bool (*query)()) {
    return query && query();
}

// The zoom has just changed the view, so the selection and the scale measured before it are stale
// and both are renewed before drawing.
void refreshAfterLimit() {
    if (r.services.refreshSelection) r.services.refreshSelection(1);
    updateScale();
}

// The frame of the printed view: a closed polyline through its four corners, colour 0, solid.
void drawPrintFrame() {
    auto corners = viewCorners();
    DevicePoint origin = drawingOrigin();
    DevicePoint points[5];
    // Five points close the frame from four corners: i % 4 gives 0, 1, 2, 3 and then 0 again.
    for (int i = 0; i < 5; ++i) {
        DevicePoint p = worldToDevice(corners[i % 4].x, corners[i % 4].y);
        points[i] = {p.x + origin.x, p.y + origin.y};
    }
    setColour(0);
    setPenWidth(1);
    devicePolyline(points, 5);
}

} // namespace

void registerRedrawStep(RedrawStep step, RedrawHook hook) {
    int i = static_cast<int>(step);
    if (i >= 0 && i < static_cast<int>(RedrawStep::Count)) r.steps[i] = hook;
}

RedrawHook redrawStep(RedrawStep step) {
    int i = static_cast<int>(step);
    return (i >= 0 && i < static_cast<int>(RedrawStep::Count)) ? r.steps[i] : nullptr;
}

void clearRedrawSteps() {
    r.steps.fill(nullptr);
    r.drawsFixed.clear();
}

// Null and repeated queries are dropped here, which lets anyStepDrawsAtFixedPlace call what it
// finds without a test.
void addFixedPlaceQuery(bool (*drawsFixed)()) {
    if (drawsFixed && std::find(r.drawsFixed.begin(), r.drawsFixed.end(), drawsFixed) == r.drawsFixed.end())
        r.drawsFixed.push_back(drawsFixed);
}

bool anyStepDrawsAtFixedPlace() {
    for (auto query : r.drawsFixed)
        if (query()) return true;
    return false;
}

// The whole struct is replaced, so a null selectionValid here undoes an earlier
// bindSelectionServices and stops the drawing.
void setRedrawServices(const RedrawServices& services) {
    r.services = services;
}
const RedrawServices& redrawServices() {
    return r.services;
}

void bindSelectionServices(int (*selectionValid)(), void (*refreshSelection)(int level)) {
    r.services.selectionValid = selectionValid;
    r.services.refreshSelection = refreshSelection;
}

// The order matters: zoom limits first, then the display rule, then the context, so that the hooks
// receive the scale as it is after any correction.
PreparedRedraw prepareRedraw() {
    PreparedRedraw p;
    if (!r.services.selectionValid || r.services.selectionValid() == 0) return p;
    Ui* ui = viewUi();
    const bool printing = isPrinting();
    const bool monochrome = ask(r.services.monochrome);
    if (!printing) {
        double scale = updateScale();
        // The limits only apply to a scale that could be measured. The view is set to the limit
        // itself: a single-precision zoom factor would land beside it, and the next redraw would
        // find the limit exceeded again.
        if (scale > 0.0 && scale < kMinScaleDenominator) {
            if (ui) ui->setPrompt("最大拡大を超えました");
            // A measured denominator of 40 is below the limit of 50, so the view goes to 50; a
            // denominator of 0 takes neither branch.
            zoomToScale(kMinScaleDenominator);
            refreshAfterLimit();
        } else if (scale > kMaxScaleDenominator) {
            if (ui) ui->setPrompt("最小縮小を超えました");
            zoomToScale(kMaxScaleDenominator);
            refreshAfterLimit();
        }
        if (scaleChanged()) {
            if (r.services.applyStandardRule) r.services.applyStandardRule();
            // Cleared even when no rule is registered; left set, the flag would make the rule run
            // again at the next redraw.
            setScaleChanged(false);
        }
    } else if (!monochrome && r.services.usePrintColours) {
        // The switch back to screen colours is in drawPreparedRedraw, so a redraw prepared while
        // printing must also be drawn.
        r.services.usePrintColours(true);
    }
    p.draw = true;
    p.context.printing = printing;
    p.context.monochrome = monochrome;
    p.context.scaleDenominator = scaleDenominator();
    p.context.detailMode = refreshDetailMode();
    p.simpleLegend = ask(r.services.simpleLegendOrder);
    return p;
}

// The calls below decide what covers what, not the enum's order: DiagramKey is the last slot, yet
// it is drawn before FoundPlace and PrintDecorations.
void drawPreparedRedraw(const PreparedRedraw& p) {
    if (!p.draw) return;
    const RedrawContext& context = p.context;
    const bool printing = context.printing;
    // Each step checks the cancel flag first; a cancelled redraw leaves the picture unfinished.
    auto step = [&](RedrawStep s) {
        if (!redrawCancelled()) runStep(s, context);
    };
    if (!p.simpleLegend) step(RedrawStep::UserObjectsPass0);
    step(RedrawStep::ShadowStudy);
    step(RedrawStep::BaseMap);
    if (!p.simpleLegend) step(RedrawStep::UserObjectsPass1);
    if (!printing) step(RedrawStep::RangeFrame);
    step(RedrawStep::ClippingWhiteOut);
    step(RedrawStep::SpecialRegions);
    if (p.simpleLegend) {
        if (redrawStep(RedrawStep::SimpleLegendUserObjects)) {
            step(RedrawStep::SimpleLegendUserObjects);
        } else {
            step(RedrawStep::UserObjectsPass0);
            step(RedrawStep::UserObjectsPass1);
        }
    }
    step(RedrawStep::DiagramKey);
    if (!printing) step(RedrawStep::FoundPlace);
    if (printing) {
        step(RedrawStep::PrintDecorations);
        drawPrintFrame();
        // This does not go through the cancel check, so the screen colours come back even after a
        // cancelled page.
        if (!context.monochrome && r.services.usePrintColours) r.services.usePrintColours(false);
    }
}

int redrawMap() {
    // prepareRedraw makes the same test for its direct callers; here it also leaves the cursor and
    // the scale display untouched when nothing can be drawn.
    if (!r.services.selectionValid || r.services.selectionValid() == 0) return 0;
    Ui* ui = viewUi();
    if (ui) ui->setCursor(CursorKind::Wait);
    drawPreparedRedraw(prepareRedraw());
    showScale();
    if (ui) ui->setCursor(CursorKind::Arrow);
    return 0;
}

// Only the pointer is kept: the flag must outlive the redraws that watch it, or be replaced by
// nullptr first.
void setRedrawCancelFlag(const std::atomic<bool>* flag) {
    r.cancel = flag;
}

bool redrawCancelled() {
    return r.cancel && r.cancel->load(std::memory_order_relaxed);
}

namespace {
// Back to the state before start-up (tests run it around every case).
const StateReset kStateReset{"engine/view redraw", [] { r = RedrawModule{}; }};
} // namespace

} // namespace solvane
