#include "interaction/coordcmd/coordinate_commands.h"

#include "engine/primitives/primitives.h"
#include "engine/view/view_transform.h"
#include "core/coords/coords.h"
#include "interaction/input/input.h"
#include "resources/command_ids.h"

namespace solvane {
namespace {

constexpr const char* kPointPrompt = "地点をマウス左ボタンで指示してください。(右:終了)";

// The loop both commands share; the text of a clicked plane point (north, east) comes from
// describe. The cross of the previous point is removed before the next one is drawn.
void runPointDisplay(Ui& ui, std::string (*describe)(double north, double east)) {
    ScreenDrawing screen(ui);
    setPrompt(ui, " ");
    setCommandText(ui, " ");
    bool marked = false;
    DevicePoint last{};
    for (;;) {
        setPrompt(ui, kPointPrompt);
        DevicePoint p{};
        if (waitClick(ui, p) != kMouseLeft) break;
        if (marked) drawCrossMark(last.x, last.y, 0, 0);
        const PlanePoint w = deviceToWorld(p.x, p.y);
        setCommandText(ui, describe(w.y, w.x));
        drawCrossMark(p.x, p.y, 0, 0);
        ui.flushView();
        marked = true;
        last = p;
    }
    setPrompt(ui, " ");
    if (marked) drawCrossMark(last.x, last.y, 0, 0);
    setCommandText(ui, " ");
    setPrompt(ui, " ");
}

} // namespace

CommandEnd showCoordinatesCommand(Ui& ui) {
    runPointDisplay(ui, coordinateDisplayText);
    return CommandEnd::Nothing;
}

CommandEnd showWorldGeodeticCommand(Ui& ui) {
    setEllipsoid(kGrs80);
    runPointDisplay(ui, worldGeodeticDisplayText);
    setEllipsoid(kBessel);
    return CommandEnd::Nothing;
}

void registerCoordinateCommands() {
    registerCommand(kCmdShowCoordinates, showCoordinatesCommand);
    registerCommand(kCmdWorldGeodetic, showWorldGeodeticCommand);
}

} // namespace solvane
