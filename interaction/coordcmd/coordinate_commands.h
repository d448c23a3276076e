#pragma once
// The point-coordinate display commands: each left click shows the clicked point's plane
// coordinates with its latitude and longitude (Tokyo datum), or its latitude and longitude in
// the world geodetic system, until another button ends the loop.

#include "platform/ui.h"
#include "core/frame/command_frame.h"

namespace solvane {

CommandEnd showCoordinatesCommand(Ui& ui);
CommandEnd showWorldGeodeticCommand(Ui& ui);
void registerCoordinateCommands();

} // namespace solvane
