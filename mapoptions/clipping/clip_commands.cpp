// The clipping and white-out commands and their wiring into start-up, shutdown and the redraw.

#include "engine/view/redraw.h"
#include "interaction/input/input.h"
#include "mapoptions/clipping/clip_internal.h"
#include "mapoptions/clipping/clipping.h"
#include "resources/command_ids.h"
#include "core/startup/engine.h"

namespace solvane {
namespace {

// Lets the user draw a circle, rectangle or polygon on the map and adds it as a clip shape, either
// keeping the inside or whiting it out. One function serves all six shape commands, with kind and
// mode supplied by a route table. Polygon points are collected in a shared buffer that a start-up
// step allocates and a release step frees. A new shape is drawn at once, and the registered redraw
// step draws the stored shapes again whenever the map is redrawn.
const char* const kCirclePrompt = "円を指定して下さい（右ボタンでキャンセル）";
const char* const kRectanglePrompt = "矩形を指定して下さい（右ボタンでキャンセル）";
const char* const kPolygonPrompt = "多角形データを入力して下さい。(ボタン 左:入力 右:最終入力)";

void drawClippingStep(const RedrawContext&) {
    drawClipShapes();
}

} // namespace

CommandEnd runClipShapeCommand(Ui& ui, int kind, int mode) {
    // Without the buffer no shape can be entered, not even a circle or rectangle, which do not use
    // it.
    DevicePoint* points = clipInputBuffer();
    if (!points) return CommandEnd::Nothing;
    ScreenDrawing screen(ui);
    ClipShapeInput input;
    bool leftLines = false; // a polygon input leaves its lines on the screen
    switch (kind) {
    case kClipCircle:
        setPrompt(ui, kCirclePrompt);
        if (trackCircle(ui, input.centre, input.radius) < 0) {
            // Each way out after a prompt was set blanks it, or the instruction would stay on
            // display.
            setPrompt(ui, " ");
            return CommandEnd::Nothing;
        }
        break;
    case kClipRectangle:
        setPrompt(ui, kRectanglePrompt);
        if (trackRectangle(ui, input.corner1, input.corner2) < 0) {
            setPrompt(ui, " ");
            return CommandEnd::Nothing;
        }
        break;
    case kClipPolygon: {
        setPrompt(ui, kPolygonPrompt);
        const int n = trackPolyline(ui, kClipInputCapacity, points);
        if (n < 0) {
            setPrompt(ui, " ");
            return CommandEnd::Nothing;
        }
        // Taken from the raw count, before the cut: two points already mean a line on the screen,
        // even if too few corners remain afterwards.
        leftLines = n > 1;
        input.pointCount = cutAtRepeatedPoint(n, points);
        input.points = points;
        break;
    }
    default:
        return CommandEnd::Nothing;
    }
    setPrompt(ui, " ");
    // A polygon needs three corners. If four entered points are cut to two, nothing is stored, but
    // a redraw must remove the drawn lines.
    if (kind == kClipPolygon && input.pointCount < 3)
        return leftLines ? CommandEnd::Redraw : CommandEnd::Nothing;
    if (addClipShape(kind, mode, input) < 0) return leftLines ? CommandEnd::Redraw : CommandEnd::Nothing;
    // The shape just added is the last one, hence count - 1.
    if (screen.bound()) drawClipShape(clipShapeCount() - 1);
    return CommandEnd::Nothing;
}

CommandEnd runClipReset(Ui&) {
    // A redraw is requested only when the reset reports 0.
    return resetClipShapes() == 0 ? CommandEnd::Redraw : CommandEnd::Nothing;
}

void registerClippingSteps() {
    setStartupStep(kStepClippingBuffers, allocateClippingBuffers);
    setReleaseStep(kReleaseClippingBuffers, freeClippingBuffers);
    registerRedrawStep(RedrawStep::ClippingWhiteOut, drawClippingStep);
}

void registerClippingCommands() {
    struct Route {
        int id, kind, mode;
    };
    static const Route routes[] = {
        {kCmdClipCircle, kClipCircle, kClipKeepInside},   {kCmdWhiteOutCircle, kClipCircle, kClipWhiteOut},
        {kCmdClipRect, kClipRectangle, kClipKeepInside},  {kCmdWhiteOutRect, kClipRectangle, kClipWhiteOut},
        {kCmdClipPolygon, kClipPolygon, kClipKeepInside}, {kCmdWhiteOutPolygon, kClipPolygon, kClipWhiteOut},
    };
    // Each lambda keeps its own copy of the route, as it runs long after the loop has ended.
    for (const Route& r : routes)
        registerCommand(r.id, [r](Ui& ui) { return runClipShapeCommand(ui, r.kind, r.mode); });
    registerCommand(kCmdClipReset, runClipReset);
}

} // namespace solvane
