/*
 * Turns positions in the map view into coordinate text, for two modal click commands and for a
 * pointer readout. Both commands run one loop that waits for a left click, converts it to plane
 * coordinates, shows the text its describe function returns and keeps a cross on the last point.
 * The readout builds its text directly and draws nothing. The selected ellipsoid is shared state:
 * the world geodetic command switches it around its whole loop, while the readout puts back the
 * one it found.
 */
#include "interaction/coordcmd/coordinate_commands.h"

#include "core/coords/coords.h"
#include "engine/primitives/primitives.h"
#include "engine/view/view_transform.h"
#include "interaction/input/input.h"
#include "resources/command_ids.h"

#include <cstdio>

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
    // A gesture redraws the map without the cross, so it is drawn again here; last has been moved
    // with the map by then.
    HeldFigure held([&] {
        if (marked) drawCrossMark(last.x, last.y, 0, 0);
    });
    held.hold(last);
    for (;;) {
        setPrompt(ui, kPointPrompt);
        DevicePoint p{};
        if (waitClick(ui, p) != kMouseLeft) break;
        if (marked) drawCrossMark(last.x, last.y, 0, 0);
        const PlanePoint w = deviceToWorld(p.x, p.y);
        // The y of a plane point is north and its x is east, hence the swapped order.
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

// Minutes and seconds are padded to two digits and thousandths to three: 35, 4, 7 and 50 after 北緯
// give 北緯35°04'07.050".
std::string dmsText(const char* hemisphere, double radians) {
    const AngleDms a = radiansToDms(radians);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s%d°%02d'%02d.%03d\"", hemisphere, a.degrees, a.minutes, a.seconds,
                  a.thousandths);
    return buf;
}

} // namespace

std::string pointerReadoutText(int x, int y, bool worldGeodetic) {
    const ViewTransform& t = viewTransform();
    if (t.viewWidth <= 0.0 || t.deviceWidth <= 0 || t.deviceHeight <= 0) return {};
    const PlanePoint w = deviceToWorld(x, y);
    const double north = w.y, east = w.x;
    double phi = 0.0, lambda = 0.0;
    if (worldGeodetic) {
        planeToWorldGeographic(north, east, phi, lambda);
    } else {
        // The Tokyo datum, also while a command has the world ellipsoid selected.
        const int kind = projectionState().kind;
        // Switched for this one conversion and put back, so a world geodetic loop that is still
        // running keeps its own selection.
        if (kind != kBessel) setEllipsoid(kBessel);
        int iterations = 0;
        planeToGeographic(kMapZone, north, east, phi, lambda, iterations);
        if (kind != kBessel) setEllipsoid(kind);
    }
    char buf[256];
    std::snprintf(buf, sizeof buf, "X %.2f m  Y %.2f m  %s %s（%s）  縮尺 1/%.0f  回転 %.1f度", north, east,
                  dmsText("北緯", phi).c_str(), dmsText("東経", lambda).c_str(),
                  worldGeodetic ? "世界測地系" : "日本測地系", scaleDenominator(), t.rotated ? t.angle : 0.0);
    return buf;
}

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
