#pragma once
// Solid, aliased polylines written straight into the scanlines of a 32-bit image, for the
// screen and image devices. The one-pixel line reproduces the pixels of the raster engine's
// cosmetic pen (flat ends, the last pixel of an open line left out, the same dropout control
// where segments meet), so pictures do not change when drawing switches to it. Wider lines
// are the pixels whose centres lie within half the width of the polyline (round caps and
// joins), the shape the general stroker fills.
//
// Every pixel decision depends on the points and the image size only, never on the clip, so
// a picture drawn in horizontal bands, each clipped to its rows, is the same as one drawn whole.

#include "platform/types.h"

#include <cstdint>

namespace solvane {

struct PixelBuffer {
    std::uint32_t* pixels = nullptr;
    int pixelsPerLine = 0;
    int width = 0;
    int height = 0;
};

// Draws a one-pixel polyline of count points; only pixels inside clip (intersected with the
// image) are written. A movable line is not cut at the image's edges first: its pixels depend on
// its points only, so the line moved by whole pixels gives the same pixels moved (the window's
// frames; the raster engine's cut at the edges is then not reproduced).
void rasterThinPolyline(const PixelBuffer& image, const DevicePoint* points, int count, std::uint32_t colour,
                        const DeviceRect& clip, bool movable = false);

// The same with dashes: lengths in pixels of dashes and gaps (dash, gap, dash, ...) counted along
// the polyline from its first point on the whole geometry, so that neither the clip nor the
// image's edges move them (a picture moved by whole pixels keeps its dashes). Gaps are written
// in *gapColour, or left as they are when gapColour is null.
void rasterDashedThinPolyline(const PixelBuffer& image, const DevicePoint* points, int count,
                              const int* dashes, int dashCount, std::uint32_t colour,
                              const std::uint32_t* gapColour, const DeviceRect& clip);

// Draws a polyline of width pixels (2 or more) with round caps and joins.
void rasterWidePolyline(const PixelBuffer& image, const DevicePoint* points, int count, int width,
                        std::uint32_t colour, const DeviceRect& clip);

// Fills a polygon of count points (closed implicitly) by the even-odd rule: the pixels whose
// centres lie inside, a centre on a boundary counting for the shape on its left and top sides,
// as the engine's aliased fills do.
void rasterFillPolygon(const PixelBuffer& image, const DevicePoint* points, int count, std::uint32_t colour,
                       const DeviceRect& clip);

// Fills rect (intersected with clip and the image).
void rasterFillRect(const PixelBuffer& image, const DeviceRect& rect, std::uint32_t colour,
                    const DeviceRect& clip);

} // namespace solvane
