/*
 * Lends the shared drawing surface to one device for the lifetime of an object. The constructor
 * saves the surface's area and origin before changing them, and the destructor puts them back. In
 * between, a view is drawn either whole or from a redraw prepared earlier.
 */
#include "engine/view/render_target.h"

#include "engine/view/redraw.h"
#include "engine/view/view_transform.h"

namespace solvane {

RenderTarget::RenderTarget(const RenderTargetSpec& spec)
    : spec_(spec), savedArea_(areaSize()), savedOrigin_(drawingOrigin()) {
    setAreaSize(spec.width, spec.height);
    setDrawingOrigin(spec.origin.x, spec.origin.y);
    bindPaintDevice(spec.device);
    setDeviceViewport();
    if (spec.refreshSelection) {
        if (const auto refresh = redrawServices().refreshSelection) refresh(1);
    }
}

RenderTarget::~RenderTarget() {
    unbindPaintDevice();
    setAreaSize(savedArea_.width, savedArea_.height);
    setDrawingOrigin(savedOrigin_.x, savedOrigin_.y);
}

void RenderTarget::draw() {
    // beginOffscreen also returns 0 when the flag is off, so the flag is tested too before
    // endOffscreen is owed.
    const bool offscreen = spec_.offscreen && beginOffscreen() == 0 && offscreenFlag() > 0;
    fillWhite();
    if (spec_.printing) setPrinting(true);
    redrawMap();
    if (spec_.printing) setPrinting(false);
    if (offscreen) endOffscreen();
}

void RenderTarget::drawPrepared(const PreparedRedraw& prepared, const DeviceRect* region) {
    if (region) {
        // The clip takes device pixels and the draw region area pixels: with origin 5, a region
        // left of 10 clips at 15.
        const DeviceRect onDevice{region->left + spec_.origin.x, region->top + spec_.origin.y,
                                  region->right + spec_.origin.x, region->bottom + spec_.origin.y};
        clipDrawingTo(&onDevice);
        setDrawRegion(region);
    }
    fillWhite();
    drawPreparedRedraw(prepared);
    if (region) {
        setDrawRegion(nullptr);
        clipDrawingTo(nullptr);
    }
}

void renderView(const RenderTargetSpec& spec) {
    RenderTarget target(spec);
    target.draw();
}

} // namespace solvane
