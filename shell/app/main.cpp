// The window program: the engine starts before any window; the first paint measures the screen,
// sets up the drawing surface and shows the whole map; every paint draws the map into the view's
// backing image through the ordered redraw.

#include "core/frame/command_frame.h"
#include "core/startup/engine.h"
#include "engine/catalog/catalog.h"
#include "engine/dm/dm_map.h"
#include "engine/surface/surface.h"
#include "engine/view/redraw.h"
#include "engine/view/render_target.h"
#include "engine/view/scroll_frame.h"
#include "engine/view/view_transform.h"
#include "interaction/coordcmd/coordinate_commands.h"
#include "interaction/input/input.h"
#include "interaction/navigation/navigation.h"
#include "platform/files.h"
#include "shadow/commands/shadow_commands.h"
#include "shell/commands/shell_commands.h"
#include "shell/qtprint/qt_print.h"
#include "shell/window/solvane_app.h"
#include "shell/wiring/modules.h"
#include "shell/wiring/session_state.h"
#include "usermap/category/category.h"

#include <cmath>
#include <malloc.h>

namespace {

using namespace solvane;

void applyClientMetrics(const ClientMetrics& client) {
    setAreaSize(client.width, client.height);
    setScreenPosition(client.screenX, client.screenY);
}

void firstPaint(const DeviceMeasurement& device, const ClientMetrics& client) {
    applyClientMetrics(client);
    setDrawingOrigin(0, 0);
    setDeviceResolution(device.widthPixels, device.heightPixels);
    setDeviceSizeMm(device.widthMm, device.heightMm);
    initSurface();
    if (Ui* ui = viewUi()) setPrompt(*ui, " ");
    setDeviceViewport();
    followWindowArea(client.width, client.height);
    showWholeMap();
    // The view the last run ended with, when there is one.
    restoreSessionView();
}

void paint(Device& device, const ClientMetrics& client) {
    applyClientMetrics(client);
    // A resized window keeps the map true to scale: the view's extent follows the new size.
    if (followWindowArea(client.width, client.height)) {
        remeasureViewPhysicalSize();
        refreshSelection(1);
    }
    RenderTargetSpec target;
    target.device = &device;
    target.width = client.width;
    target.height = client.height;
    target.refreshSelection = false;
    target.offscreen = true;
    renderView(target);
}

// The view of the last frame shown off the event loop, which a scroll may move and keep.
struct ShownFrame {
    bool valid = false;
    ViewTransform view;
};
ShownFrame shownFrame;

// On the event loop: the engine's part of a frame (the view follows the window, the zoom limits,
// the standard display rule, the scale text); the drawing itself runs on the drawing thread,
// which reads the view and the selection and draws through the surface while the event loop
// leaves the engine alone (CSolvaneView::stopDrawing).
FrameJob planFrame(const ClientMetrics& client, bool shownReusable) {
    applyClientMetrics(client);
    if (followWindowArea(client.width, client.height)) {
        remeasureViewPhysicalSize();
        refreshSelection(1);
    }
    setDrawingOrigin(0, 0);
    setDeviceViewport();
    const PreparedRedraw prepared = prepareRedraw();
    showScale();
    ScrollPlan scroll;
    if (shownReusable && shownFrame.valid) scroll = planScroll(shownFrame.view);
    FrameJob job;
    job.keep = scroll.keep;
    job.dx = scroll.dx;
    job.dy = scroll.dy;
    job.draw = [prepared, scroll, client](Device& device, const std::atomic<bool>& cancel) {
        setRedrawCancelFlag(&cancel);
        // Drawn movable, so that a scroll can keep the frame (engine/view/scroll_frame.h); pages,
        // exports and the frames drawn during commands keep the usual rules.
        setCutDownwards(true);
        setCullMargin(kFrameCullMarginMetres, kFrameCullMarginPixels);
        RenderTargetSpec spec;
        spec.device = &device;
        spec.width = client.width;
        spec.height = client.height;
        spec.refreshSelection = false;
        {
            RenderTarget target(spec);
            if (scroll.keep) {
                for (const DeviceRect& part : scroll.parts) target.drawPrepared(prepared, &part);
            } else {
                target.drawPrepared(prepared);
            }
        }
        setCullMargin(0.0, 0.0);
        setCutDownwards(false);
        setRedrawCancelFlag(nullptr);
    };
    job.done = [view = viewTransform()](bool shown) {
        if (!shown) return;
        shownFrame.valid = true;
        shownFrame.view = view;
    };
    return job;
}

} // namespace

int main(int argc, char** argv) {
    // The heap keeps its arena per thread: limiting them made the drawing thread and the band
    // workers wait on each other's allocations (a 1/10000 frame 25 ms instead of 15); the memory
    // that freed layers leave in the arenas goes back through the trim after each read-ahead.
    AppSetup setup;
    setup.startEngine = [] {
        registerAllModules();
        return initEngine();
    };
    setup.releaseEngine = [] {
        saveSessionState();
        releaseEngine();
    };
    setup.frameSetup = [] {
        FrameSetup frame;
        frame.forecastProgramPresent = fileExists(kForecastProgram);
        frame.categoryCount = categoryCount();
        restoreSessionCategory();
        return frame;
    };
    setup.viewHooks.firstPaint = firstPaint;
    setup.viewHooks.paint = paint;
    if (!qEnvironmentVariableIsSet("SOLVANE_DRAW_ON_EVENT_LOOP")) {
        setup.viewHooks.planFrame = planFrame;
        setup.viewHooks.idleWork = [](DevicePoint pointer) {
            // What the next frames may need goes into the layer cache: the next wheel notch at the
            // pointer first (the coarser view may draw layers this one does not), then the meshes
            // around the view for a drag.
            const NavigationRates rates = getRates();
            std::vector<DmReadAheadView> views =
                dmWheelViews(deviceToWorld(pointer.x, pointer.y), rates.zoomIn, rates.zoomOut);
            for (const DmReadAheadView& ring : dmRingsAroundView()) views.push_back(ring);
            return [views](const std::atomic<bool>& cancel) {
                setRedrawCancelFlag(&cancel);
                readAheadDmViews(views);
                setRedrawCancelFlag(nullptr);
                // The layers the cache pushed out leave free pages inside the heap: give them back
                // (without it the window's memory grows far beyond what the cache holds).
                if (!cancel.load()) malloc_trim(0);
            };
        };
    }
    setup.frameCreated = [](CMainFrame& frame) {
        registerQtPrintCommands();
        QtUi& ui = frame.ui();
        ui.mouseSink = postInputEvent;
        ui.idleGestureSink = [&ui](int x, int y, int code) { handleIdleGesture(ui, x, y, code); };
        ui.pointerReadout = [&frame](int x, int y) {
            return pointerReadoutText(x, y, frame.readoutWorldGeodetic());
        };
        setSurfaceUi(&ui);
        setViewUi(&ui);
        setClientMetricsSink(applyClientMetrics);
        setMainWindowMinimiser([&frame] { frame.showMinimized(); });
        // The arrow keys scroll as a drag by whole pixels does: the frame drawn off the event
        // loop is moved and only the uncovered strip drawn (the scroll commands redraw the whole
        // view on the event loop).
        frame.setKeyScroll([&frame](int sx, int sy) {
            const ViewTransform& t = viewTransform();
            if (t.deviceWidth <= 0 || t.deviceHeight <= 0) return false;
            const double rate = getRates().scroll;
            const int dx = static_cast<int>(std::lround(sx * rate * t.deviceWidth));
            const int dy = static_cast<int>(std::lround(sy * rate * t.deviceHeight));
            const int cx = t.deviceWidth / 2, cy = t.deviceHeight / 2;
            // The point under the centre goes to where the view's centre moves from.
            frame.view()->viewGesture(cx, cy, kGesturePanStart);
            frame.view()->viewGesture(cx - dx, cy + dy, kGesturePan);
            return true;
        });
        refreshUndoCommands(ui);
    };
    return runSolvane(argc, argv, setup);
}
