// The window program: the engine starts before any window; the first paint measures the screen,
// sets up the drawing surface and shows the whole map; every paint draws the map into the view's
// backing image through the ordered redraw.

#include "engine/catalog/catalog.h"
#include "engine/surface/surface.h"
#include "engine/view/redraw.h"
#include "engine/view/render_target.h"
#include "engine/view/view_transform.h"
#include "interaction/coordcmd/coordinate_commands.h"
#include "interaction/input/input.h"
#include "shell/qtprint/qt_print.h"
#include "platform/files.h"
#include "shadow/commands/shadow_commands.h"
#include "core/frame/command_frame.h"
#include "core/startup/engine.h"
#include "shell/commands/shell_commands.h"
#include "shell/window/solvane_app.h"
#include "shell/wiring/modules.h"
#include "shell/wiring/session_state.h"
#include "usermap/category/category.h"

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
    showWholeMap();
    // The view the last run ended with, when there is one.
    restoreSessionView();
}

void paint(Device& device, const ClientMetrics& client) {
    applyClientMetrics(client);
    RenderTargetSpec target;
    target.device = &device;
    target.width = client.width;
    target.height = client.height;
    target.refreshSelection = false;
    target.offscreen = true;
    renderView(target);
}

} // namespace

int main(int argc, char** argv) {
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
        refreshUndoCommands(ui);
    };
    return runSolvane(argc, argv, setup);
}
