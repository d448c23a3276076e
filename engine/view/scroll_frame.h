#pragma once
// Reusing the window's last frame after a scroll: when the view only moved by whole pixels, the
// picture shown moves with it and only the uncovered strips are drawn again, through
// RenderTarget::drawPrepared with each strip as the region. The result is the same pixels as a
// whole redraw at the new view while the window's frames draw movable: fractions cut downwards
// (setCutDownwards), what is culled by its anchor or box drawn whenever it can reach into the
// view (setCullMargin with kFrameCullMarginMetres and kFrameCullMarginPixels), and dashes and
// hatches that move with the picture (QtImageDevice::setMovableDrawing).

#include "engine/view/view_transform.h"
#include "platform/types.h"

#include <vector>

namespace solvane {

struct ScrollPlan {
    bool keep = false; // false: draw the whole view
    int dx = 0;        // the shown pixels move right by dx and down by dy
    int dy = 0;
    std::vector<DeviceRect> parts; // of the drawing area, to be drawn again (when keep)
};

// How the frame drawn at `shown` serves the current view: kept when the size, the scale, the
// rotation and the drawing area are the same, the view moved by whole pixels, no step draws at a
// fixed place of the view and the strips to draw cover well under the whole area.
ScrollPlan planScroll(const ViewTransform& shown);

// The reach of what the drawing culls by its anchor point: the longest annotations (metres on the
// ground) and map symbols and wide pens (pixels).
inline constexpr double kFrameCullMarginMetres = 120.0;
inline constexpr double kFrameCullMarginPixels = 64.0;

} // namespace solvane
