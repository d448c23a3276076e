#pragma once
// The point-coordinate display commands: each left click shows the clicked point's plane
// coordinates with its latitude and longitude (Tokyo datum), or its latitude and longitude in
// the world geodetic system, until another button ends the loop.

#include "platform/ui.h"
#include "core/frame/command_frame.h"

#include <string>

namespace solvane {

// The live readout of the status bar for the pointer at a view position: plane X and Y of zone
// IX in metres, latitude and longitude on the Tokyo datum or (worldGeodetic) the world geodetic
// system, the scale and the rotation. "" while the view has no size yet.
std::string pointerReadoutText(int x, int y, bool worldGeodetic);

CommandEnd showCoordinatesCommand(Ui& ui);
CommandEnd showWorldGeodeticCommand(Ui& ui);
void registerCoordinateCommands();

} // namespace solvane
