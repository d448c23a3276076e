#pragma once
// Toolbar and application icons rendered from the SVG documents of the resources.

#include <QIcon>

namespace solvane {

// The 16 x 15 icon of a toolbar command (null icon when the command has none).
QIcon commandIcon(int id);
bool hasCommandIcon(int id);
QIcon applicationIcon();

} // namespace solvane
