// The measuring commands: distance, area, angle and the two angles from north.

#include "engine/primitives/primitives.h"
#include "engine/surface/surface.h"
#include "engine/view/view_transform.h"
#include "interaction/input/input.h"
#include "interaction/measure/measure.h"
#include "resources/command_ids.h"

namespace solvane {
namespace {

void toWorld(int n, const DevicePoint* device, PlanePoint* world) {
    for (int i = 0; i < n; ++i) world[i] = deviceToWorld(device[i].x, device[i].y);
}

PlanePoint toWorld(DevicePoint p) {
    return deviceToWorld(p.x, p.y);
}

// Removes a line left on the screen by a rubber band (drawn once more inverting).
void removeLine(Ui& ui, DevicePoint a, DevicePoint b) {
    setInvertMode();
    deviceSegmentAtOrigin(a.x, a.y, b.x, b.y);
    setCopyMode();
    ui.flushView();
}

// Polyline input of up to kMeasureMaxPoints points; the count, or -1 when cancelled.
int polylineInput(Ui& ui, const char* prompt, DevicePoint* points) {
    setPrompt(ui, prompt);
    const int n = trackPolyline(ui, kMeasureMaxPoints, points);
    setPrompt(ui, " ");
    return n;
}

// A left click after the prompt; false (prompt cleared) for anything else.
bool leftClick(Ui& ui, const char* prompt, DevicePoint& point) {
    setPrompt(ui, prompt);
    if (waitClick(ui, point) == kMouseLeft) return true;
    setPrompt(ui, " ");
    return false;
}

// A rubber line from start to a left click after the prompt; false (prompt cleared) when cancelled.
bool lineTo(Ui& ui, const char* prompt, DevicePoint start, DevicePoint& end) {
    setPrompt(ui, prompt);
    if (trackLine(ui, start, end) == 0) return true;
    setPrompt(ui, " ");
    return false;
}

} // namespace

CommandEnd runMeasureDistance(Ui& ui) {
    ScreenDrawing screen(ui);
    setCommandText(ui, " ");
    setRunningDistance(1);
    DevicePoint device[kMeasureMaxPoints];
    const int n = polylineInput(ui, "距離計測を行います。（左ボタン：座標指示、右ボタン：終了）", device);
    setRunningDistance(0);
    if (n < 2) return CommandEnd::Nothing;
    if (hasConsecutiveDuplicate(n, device)) {
        setPrompt(ui, kSamePointText);
        return CommandEnd::Nothing;
    }
    PlanePoint world[kMeasureMaxPoints];
    toWorld(n, device, world);
    setCommandText(ui, distanceText(measureDistance(n, world)));
    return CommandEnd::Nothing;
}

CommandEnd runMeasureArea(Ui& ui) {
    ScreenDrawing screen(ui);
    setCommandText(ui, " ");
    DevicePoint device[kMeasureMaxPoints];
    const int n = polylineInput(ui, "面積計測を行います。（左ボタン：座標指示、右ボタン：終了）", device);
    if (n < 3) return CommandEnd::Nothing;
    if (hasConsecutiveDuplicate(n, device)) {
        setPrompt(ui, kSamePointText);
        return CommandEnd::Nothing;
    }
    resetPenAndBrush();
    deviceSegmentAtOrigin(device[n - 1].x, device[n - 1].y, device[0].x, device[0].y);
    ui.flushView();
    PlanePoint world[kMeasureMaxPoints];
    toWorld(n, device, world);
    setCommandText(ui, areaText(measureArea(n, world)));
    return CommandEnd::Nothing;
}

CommandEnd runMeasureAngle(Ui& ui) {
    ScreenDrawing screen(ui);
    setCommandText(ui, " ");
    DevicePoint base, first, second;
    bool firstShown = false; // the line from base to first stays on the screen
    HeldFigure held([&] {
        if (firstShown) removeLine(ui, base, first); // drawn inverting: on the new map it shows again
    });
    held.hold(base).hold(first);
    if (!leftClick(ui, "角度計測の基点をクリックして下さい（右ボタンでキャンセル）", base))
        return CommandEnd::Nothing;
    if (!lineTo(ui, "角度計測の方向起点をクリックして下さい（右ボタンでキャンセル）", base, first))
        return CommandEnd::Nothing;
    firstShown = true;
    if (!lineTo(ui, "角度計測の方向終点をクリックして下さい（右ボタンでキャンセル）", base, second)) {
        removeLine(ui, base, first);
        return CommandEnd::Nothing;
    }
    setPrompt(ui, " ");
    if (anglePointsCoincide(base, first, second)) {
        setPrompt(ui, kCoincidingPointsText);
        removeLine(ui, base, first);
        removeLine(ui, base, second);
        return CommandEnd::Nothing;
    }
    setCommandText(ui, angleText(measureAngle(toWorld(base), toWorld(first), toWorld(second))));
    return CommandEnd::Nothing;
}

CommandEnd runTwoPointNorthAngle(Ui& ui) {
    ScreenDrawing screen(ui);
    DevicePoint from, to;
    HeldFigure held;
    held.hold(from);
    if (!leftClick(ui, "計測すべき起点をクリックして下さい（右ボタンでキャンセル）", from))
        return CommandEnd::Nothing;
    if (!lineTo(ui, "計測すべき方向点をクリックして下さい（右ボタンでキャンセル）", from, to))
        return CommandEnd::Nothing;
    setPrompt(ui, " ");
    setCommandText(ui, northAngleText(northAngle(toWorld(from), toWorld(to))));
    return CommandEnd::Nothing;
}

void registerMeasureCommands() {
    registerCommand(kCmdMeasureDistance, runMeasureDistance);
    registerCommand(kCmdMeasureArea, runMeasureArea);
    registerCommand(kCmdMeasureAngle, runMeasureAngle);
    registerCommand(kCmdTwoPointNorthAngle, runTwoPointNorthAngle);
}

} // namespace solvane
