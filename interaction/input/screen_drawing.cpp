// Screen drawing for the commands and the immediate redraws through the off-screen image.

#include "engine/catalog/catalog.h"
#include "engine/surface/surface.h"
#include "engine/view/redraw.h"
#include "engine/view/view_transform.h"
#include "interaction/input/input.h"

namespace solvane {

ScreenDrawing::ScreenDrawing(Ui& ui) {
    if (drawingSurface().screenDrawing) {
        bound_ = true;
    } else {
        bound_ = beginScreenDrawing(ui) == 0;
        owner_ = bound_;
    }
    const SurfaceSize area = areaSize();
    if (area.width > 0 && area.height > 0) setDeviceViewport();
}

ScreenDrawing::~ScreenDrawing() {
    if (owner_) endScreenDrawing();
}

void immediateRedraw(Ui& ui, bool throughOffscreen) {
    const RasterOp before = drawingSurface().rasterOp;
    // The map leaves the pen of what it drew last; the caller's rubber bands go on with theirs.
    const LogicalPen pen = drawingSurface().pen;
    const LogicalBrush brush = drawingSurface().brush;
    const int flag = offscreenFlag();
    setOffscreen(throughOffscreen ? 1 : 0);
    beginOffscreen();
    setCopyMode();
    fillWhite();
    redrawMap();
    ui.setCursor(inputCursor()); // the redraw shows the arrow when it ends
    endOffscreen();
    setOffscreen(flag);
    setPenAndBrush(pen, brush);
    setRasterOp(before);
    ui.flushView();
}

void panToDevicePoint(Ui& ui, int x, int y) {
    const PlanePoint p = deviceToWorld(x, y);
    centreOn(p.x, p.y);
    refreshSelection(1);
    immediateRedraw(ui, true);
}

} // namespace solvane
