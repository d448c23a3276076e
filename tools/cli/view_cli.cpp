#include "tools/cli/view_cli.h"

#include "engine/catalog/catalog.h"
#include "engine/surface/surface.h"
#include "engine/view/view_transform.h"

namespace solvane::cli {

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
