#pragma once
// Reusing the window's last frame after a scroll: when the view only moved by whole pixels, the
// picture shown moves with it and only the uncovered strips are drawn again, together with bands
// along the edges of the area where something culled by its anchor point (a text, a symbol)
// could enter or leave. The strips are drawn through RenderTarget::drawPrepared with the region,
// and give the same pixels as a whole redraw at the new view while fractions are cut downwards
// (setCutDownwards).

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
// fixed place of the view and the parts to draw cover well under the whole area.
ScrollPlan planScroll(const ViewTransform& shown);

// The width of the edge bands: the reach of what the drawing culls by its anchor point.
int scrollMarginPixels();

} // namespace solvane
