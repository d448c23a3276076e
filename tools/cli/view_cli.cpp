#include "tools/cli/view_cli.h"

#include "engine/catalog/catalog.h"
#include "engine/surface/surface.h"
#include "engine/view/view_transform.h"

#include <cstdlib>

namespace solvane::cli {

std::unique_ptr<QGuiApplication> ensureGuiApplication() {
    if (QGuiApplication::instance()) return nullptr;
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "solvane-tool";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QGuiApplication>(argc, argv);
}

void showRequestedView(bool centred, double east, double north, double scale, double angle) {
    initSurface();
    setDeviceViewport();
    showWholeMap();
    if (centred) {
        showAt(east, north, scale);
        setScaleChanged(true);
    }
    if (angle != 0.0) {
        const PlanePoint c = viewCentre();
        rotateAbout(c.x, c.y, angle);
        refreshSelection(1);
    }
}

} // namespace solvane::cli
