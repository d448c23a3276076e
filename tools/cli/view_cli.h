#pragma once
// What the commands that draw a data tree share: a Qt application and the engine started read-only.

#include <QGuiApplication>

#include <memory>
#include <string>

namespace solvane::cli {

// Qt needs an application object for its paint devices; nothing is shown (offscreen unless the
// environment chooses a platform). Returns nullptr when one exists already.
std::unique_ptr<QGuiApplication> ensureGuiApplication();

// Enters the data tree and starts the engine as the program does (every module connected), as a
// read-only run: the drawing leaves the tree as it was.
// 0, or the command's exit code after the message, with the engine released again.
int startEngineIn(const std::string& dataDirectory);

} // namespace solvane::cli
