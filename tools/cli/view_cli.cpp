/*
 * Prepares a process for drawing without a window: a Qt application where none exists, then the
 * engine started inside a data tree.
 */
#include "tools/cli/view_cli.h"

#include "core/startup/engine.h"
#include "shell/wiring/modules.h"
#include "tools/cli/cli.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

namespace solvane::cli {

std::unique_ptr<QGuiApplication> ensureGuiApplication() {
    if (QGuiApplication::instance()) return nullptr;
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // QGuiApplication keeps references to argc and argv, so they must outlive this call.
    static int argc = 1;
    static char name[] = "solvane-tool";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QGuiApplication>(argc, argv);
}

int startEngineIn(const std::string& dataDirectory) {
    if (::chdir(dataDirectory.c_str()) != 0)
        return fail("cannot enter data directory \"" + dataDirectory + "\": " + std::strerror(errno));
    registerAllModules();
    // Set before initEngine so that start-up itself already runs read-only.
    setEngineReadOnly(true); // a drawing leaves the tree as it was
    const int started = initEngine();
    if (started == 0) return 0;
    // A failed start is released here; after a 0 the engine stays running for the caller.
    releaseEngine();
    return fail("start-up failed with code " + std::to_string(started));
}

} // namespace solvane::cli
