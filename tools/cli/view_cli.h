#pragma once
// The view of the commands that draw a data tree, set up as the window's first paint sets it up.

#include <QGuiApplication>

#include <memory>
#include <string>

namespace solvane::cli {

// Qt needs an application object for its paint devices; nothing is shown (offscreen unless the
// environment chooses a platform). Returns nullptr when one exists already.
std::unique_ptr<QGuiApplication> ensureGuiApplication();

// Enters the data tree and starts the engine as the program does (every module connected).
// 0, or the command's exit code after the message, with the engine released again.
int startEngineIn(const std::string& dataDirectory);

// Once the device is measured: the surface and its viewport, the whole map, then the requested
// centre and scale (when centred; the next redraw applies the standard layer display of the
// new scale), then the rotation by angle degrees about the view centre.
void showRequestedView(bool centred, double east, double north, double scale, double angle);

} // namespace solvane::cli
