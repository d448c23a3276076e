#pragma once
// One place where a view is drawn into a device: the window's paint, a printed page, the
// metafile export, the command line's pictures and the tests all draw through a RenderTarget.
//
// While a target lives, the drawing surface draws into its device over its area, with the view's
// device viewport set to that area; draw() then fills it white and runs the ordered redraw (with
// the printing flag while it runs, for a print target). When the target goes, the device is
// unbound and the surface's previous area and origin are back. The view itself (window, scale,
// rotation) is the caller's: a print job or an export range sets it around the target.

#include "engine/surface/surface.h"
#include "engine/view/redraw.h"

namespace solvane {

struct RenderTargetSpec {
    Device* device = nullptr;
    int width = 0; // the area in device pixels
    int height = 0;
    DevicePoint origin{0, 0};
    bool printing = false;
    // Refresh the catalog selection for the target's viewport before drawing (a page or an
    // export whose area is not the window's); the window's paint keeps the selection it has.
    bool refreshSelection = true;
    // Draw through the surface's off-screen image when it has one (the window's paint).
    bool offscreen = false;
};

class RenderTarget {
public:
    explicit RenderTarget(const RenderTargetSpec& spec);
    ~RenderTarget();
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    // Fills the area white and draws the view into it; can be called again (repeated redraws).
    void draw();
    // Draws a redraw prepared before (prepareRedraw) into the part region of the area (device
    // pixels of the area; nullptr for all of it): only there is the picture filled and drawn,
    // and the drawing loops skip what cannot reach it. Runs on a drawing thread too.
    void drawPrepared(const PreparedRedraw& prepared, const DeviceRect* region = nullptr);

private:
    RenderTargetSpec spec_;
    SurfaceSize savedArea_;
    DevicePoint savedOrigin_;
};

// Draws the view once into the target described by spec.
void renderView(const RenderTargetSpec& spec);

} // namespace solvane
