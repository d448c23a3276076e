// redrawMap and its ordered list of drawing steps.

#include "engine/view/redraw.h"

#include "platform/module_state.h"

#include "engine/surface/surface.h"
#include "engine/view/view_transform.h"
#include "platform/ui.h"

#include <array>

namespace solvane {
namespace {

struct RedrawModule {
    std::array<RedrawHook, static_cast<int>(RedrawStep::Count)> steps{};
    RedrawServices services;
};

RedrawModule r;

void runStep(RedrawStep step, const RedrawContext& context) {
    if (RedrawHook hook = r.steps[static_cast<int>(step)]) hook(context);
}

bool ask(bool (*query)()) {
    return query && query();
}

void refreshAfterLimit() {
    if (r.services.refreshSelection) r.services.refreshSelection(1);
    updateScale();
}

// The frame of the printed view: a closed polyline through its four corners, colour 0, solid.
void drawPrintFrame() {
    auto corners = viewCorners();
    DevicePoint origin = drawingOrigin();
    DevicePoint points[5];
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
}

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

int redrawMap() {
    if (!r.services.selectionValid || r.services.selectionValid() == 0) return 0;
    Ui* ui = viewUi();
    if (ui) ui->setCursor(CursorKind::Wait);

    const bool printing = isPrinting();
    const bool monochrome = ask(r.services.monochrome);
    if (!printing) {
        double scale = updateScale();
        // The limits only apply to a scale that could be measured. The view is set to the limit
        // itself: a single-precision zoom factor would land beside it, and the next redraw would
        // find the limit exceeded again.
        if (scale > 0.0 && scale < kMinScaleDenominator) {
            if (ui) ui->setPrompt("最大拡大を超えました");
            zoomToScale(kMinScaleDenominator);
            refreshAfterLimit();
        } else if (scale > kMaxScaleDenominator) {
            if (ui) ui->setPrompt("最小縮小を超えました");
            zoomToScale(kMaxScaleDenominator);
            refreshAfterLimit();
        }
        if (scaleChanged()) {
            if (r.services.applyStandardRule) r.services.applyStandardRule();
            setScaleChanged(false);
        }
    } else if (!monochrome && r.services.usePrintColours) {
        r.services.usePrintColours(true);
    }

    RedrawContext context;
    context.printing = printing;
    context.monochrome = monochrome;
    context.scaleDenominator = scaleDenominator();
    context.detailMode = refreshDetailMode();

    const bool simpleLegend = ask(r.services.simpleLegendOrder);
    if (!simpleLegend) runStep(RedrawStep::UserObjectsPass0, context);
    runStep(RedrawStep::ShadowStudy, context);
    runStep(RedrawStep::BaseMap, context);
    if (!simpleLegend) runStep(RedrawStep::UserObjectsPass1, context);
    if (!printing) runStep(RedrawStep::RangeFrame, context);
    runStep(RedrawStep::ClippingWhiteOut, context);
    runStep(RedrawStep::SpecialRegions, context);
    if (simpleLegend) {
        if (redrawStep(RedrawStep::SimpleLegendUserObjects)) {
            runStep(RedrawStep::SimpleLegendUserObjects, context);
        } else {
            runStep(RedrawStep::UserObjectsPass0, context);
            runStep(RedrawStep::UserObjectsPass1, context);
        }
    }
    runStep(RedrawStep::DiagramKey, context);
    if (!printing) runStep(RedrawStep::FoundPlace, context);
    if (printing) {
        runStep(RedrawStep::PrintDecorations, context);
        drawPrintFrame();
        if (!monochrome && r.services.usePrintColours) r.services.usePrintColours(false);
    }

    showScale();
    if (ui) ui->setCursor(CursorKind::Arrow);
    return 0;
}

namespace {
// Back to the state before start-up (tests run it around every case).
const StateReset kStateReset{"engine/view redraw", [] { r = RedrawModule{}; }};
} // namespace

} // namespace solvane
