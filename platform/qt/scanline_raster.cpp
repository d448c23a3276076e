#include "platform/qt/scanline_raster.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace solvane {
namespace {

// Directions of the last drawn run, for the dropout control where two segments meet.
enum Direction : int { kTopToBottom = 1, kBottomToTop = 2, kLeftToRight = 4, kRightToLeft = 8 };
constexpr int kVerticalMask = kTopToBottom | kBottomToTop;
constexpr int kHorizontalMask = kLeftToRight | kRightToLeft;
constexpr int kCapBegin = 1;
constexpr int kCapEnd = 2;

struct Pixel {
    int x = -1;
    int y = -1;
};

// Writes the pixels of one polyline; coordinates in 26.6 fixed point, steps in 16.16.
class ThinLine {
public:
    ThinLine(const PixelBuffer& image, std::uint32_t colour, const DeviceRect& clip)
        : image_(image), colour_(colour), clip_(clip) {
        // The rough clip of the segments runs one pixel beyond the image on every side, so the
        // pixels of a line depend on the image size only.
        xmin_ = -1.0;
        xmax_ = image.width + 1.0;
        ymin_ = -1.0;
        ymax_ = image.height + 1.0;
    }

    void polyline(const DevicePoint* p, int count) {
        last_ = Pixel{INT_MIN, INT_MIN};
        const bool closed = p[0] == p[count - 1];
        if (closed) noteClosingSegment(p[count - 2], p[count - 1]);
        for (int i = 1; i < count; ++i) segment(p[i - 1].x, p[i - 1].y, p[i].x, p[i].y);
    }

private:
    // Pixels (b + i inc) >> 16, a + i for i in [0, n): one per row.
    void plotSteep(int a, int n, std::int64_t b, std::int64_t inc) const {
        const int i0 = std::max(0, clip_.top - a);
        const int i1 = std::min(n, clip_.bottom - a);
        b += i0 * inc;
        for (int i = i0; i < i1; ++i, b += inc) {
            const int x = static_cast<int>(b >> 16);
            if (x >= clip_.left && x < clip_.right)
                image_.pixels[static_cast<std::ptrdiff_t>(a + i) * image_.pixelsPerLine + x] = colour_;
        }
    }

    // Pixels a + i, (b + i inc) >> 16 for i in [0, n): one per column.
    void plotFlat(int a, int n, std::int64_t b, std::int64_t inc) const {
        const int yFirst = static_cast<int>(b >> 16);
        const int yLast = static_cast<int>((b + (n - 1) * inc) >> 16);
        if (std::max(yFirst, yLast) < clip_.top || std::min(yFirst, yLast) >= clip_.bottom) return;
        const int i0 = std::max(0, clip_.left - a);
        const int i1 = std::min(n, clip_.right - a);
        b += i0 * inc;
        for (int i = i0; i < i1; ++i, b += inc) {
            const int y = static_cast<int>(b >> 16);
            if (y >= clip_.top && y < clip_.bottom)
                image_.pixels[static_cast<std::ptrdiff_t>(y) * image_.pixelsPerLine + a + i] = colour_;
        }
    }

    static std::int64_t fixedDiv(std::int64_t a, std::int64_t b) { return (a * 65536) / b; }
    static int toFixed(double v) { return static_cast<int>(v * 64.0); }

    // Cuts the segment to the rough clip; false when nothing of it is left.
    bool clipSegment(double& x1, double& y1, double& x2, double& y2) {
        if (x1 < xmin_) {
            if (x2 <= xmin_) return dropAll();
            y1 += (y2 - y1) / (x2 - x1) * (xmin_ - x1);
            x1 = xmin_;
        } else if (x1 > xmax_) {
            if (x2 >= xmax_) return dropAll();
            y1 += (y2 - y1) / (x2 - x1) * (xmax_ - x1);
            x1 = xmax_;
        }
        if (x2 < xmin_) {
            last_.x = -1;
            y2 += (y2 - y1) / (x2 - x1) * (xmin_ - x2);
            x2 = xmin_;
        } else if (x2 > xmax_) {
            last_.x = -1;
            y2 += (y2 - y1) / (x2 - x1) * (xmax_ - x2);
            x2 = xmax_;
        }
        if (y1 < ymin_) {
            if (y2 <= ymin_) return dropAll();
            x1 += (x2 - x1) / (y2 - y1) * (ymin_ - y1);
            y1 = ymin_;
        } else if (y1 > ymax_) {
            if (y2 >= ymax_) return dropAll();
            x1 += (x2 - x1) / (y2 - y1) * (ymax_ - y1);
            y1 = ymax_;
        }
        if (y2 < ymin_) {
            last_.x = -1;
            x2 += (x2 - x1) / (y2 - y1) * (ymin_ - y2);
            y2 = ymin_;
        } else if (y2 > ymax_) {
            last_.x = -1;
            x2 += (x2 - x1) / (y2 - y1) * (ymax_ - y2);
            y2 = ymax_;
        }
        return true;
    }

    bool dropAll() {
        last_.x = -1;
        return false;
    }

    // A closed polyline starts with the direction and end pixel of its closing segment, so the
    // first segment joins it without a gap or a doubled pixel.
    void noteClosingSegment(DevicePoint from, DevicePoint to) {
        last_ = Pixel{-1, -1};
        double rx1 = from.x, ry1 = from.y, rx2 = to.x, ry2 = to.y;
        if (!clipSegment(rx1, ry1, rx2, ry2)) return;
        int x1 = toFixed(rx1), y1 = toFixed(ry1), x2 = toFixed(rx2), y2 = toFixed(ry2);
        const int dx = std::abs(x2 - x1);
        const int dy = std::abs(y2 - y1);
        if (dx < dy) {
            const bool swapped = y1 > y2;
            if (swapped) std::swap(y1, y2), std::swap(x1, x2);
            const std::int64_t inc = fixedDiv(x2 - x1, y2 - y1);
            std::int64_t x = static_cast<std::int64_t>(x1) * 1024;
            const int y = (y1 + 32) >> 6;
            const int ys = (y2 + 32) >> 6;
            const int round = inc > 0 ? 32 : 0;
            if (y == ys) return;
            x += ((static_cast<std::int64_t>(y) * 64 + round - y1) * inc) >> 6;
            if (swapped) {
                last_ = Pixel{static_cast<int>(x >> 16), y};
                lastDir_ = kBottomToTop;
            } else {
                last_ = Pixel{static_cast<int>((x + (ys - y - 1) * inc) >> 16), ys - 1};
                lastDir_ = kTopToBottom;
            }
            lastAxisAligned_ = std::abs(inc) < (1 << 14);
        } else {
            if (!dx) return;
            const bool swapped = x1 > x2;
            if (swapped) std::swap(x1, x2), std::swap(y1, y2);
            const std::int64_t inc = fixedDiv(y2 - y1, x2 - x1);
            std::int64_t y = static_cast<std::int64_t>(y1) * 1024;
            const int x = (x1 + 32) >> 6;
            const int xs = (x2 + 32) >> 6;
            const int round = inc > 0 ? 32 : 0;
            if (x == xs) return;
            y += ((static_cast<std::int64_t>(x) * 64 + round - x1) * inc) >> 6;
            if (swapped) {
                last_ = Pixel{x, static_cast<int>(y >> 16)};
                lastDir_ = kRightToLeft;
            } else {
                last_ = Pixel{xs - 1, static_cast<int>((y + (xs - x - 1) * inc) >> 16)};
                lastDir_ = kLeftToRight;
            }
            lastAxisAligned_ = std::abs(inc) < (1 << 14);
        }
    }

    // One run along the major axis: major coordinates a1..a2 (26.6), minor coordinate m (16.16)
    // stepping by inc. Returns the pixels through plotRun.
    void segment(int px1, int py1, int px2, int py2) {
        double rx1 = px1, ry1 = py1, rx2 = px2, ry2 = py2;
        if (!clipSegment(rx1, ry1, rx2, ry2)) return;
        int x1 = toFixed(rx1), y1 = toFixed(ry1), x2 = toFixed(rx2), y2 = toFixed(ry2);
        const int dx = std::abs(x2 - x1);
        const int dy = std::abs(y2 - y1);
        Pixel last = last_;
        if (dx < dy) {
            if (!run(true, y1, y2, x1, x2, last)) return;
        } else {
            if (!dx) return;
            if (!run(false, x1, x2, y1, y2, last)) return;
        }
        last_ = last;
    }

    // major: y for steep segments, x for flat ones. Returns false when the run was not drawn
    // and the end pixel stays as it was (zero length along the major axis is handled by caller).
    bool run(bool steep, int a1, int a2, int b1, int b2, Pixel& last) {
        const int forward = steep ? kTopToBottom : kLeftToRight;
        const int backward = steep ? kBottomToTop : kRightToLeft;
        const int mask = steep ? kVerticalMask : kHorizontalMask;
        int dir = forward;
        int caps = 0;
        const bool swapped = a1 > a2;
        if (swapped) {
            std::swap(a1, a2);
            std::swap(b1, b2);
            dir = backward;
        }
        const std::int64_t inc = fixedDiv(b2 - b1, a2 - a1);
        std::int64_t b = static_cast<std::int64_t>(b1) * 1024;
        // A run that turns back on the previous one gets half a pixel more at the turn.
        if ((lastDir_ ^ mask) == dir) caps |= swapped ? kCapEnd : kCapBegin;
        if (caps & kCapBegin) {
            a1 -= 32;
            b -= inc >> 1;
        }
        if (caps & kCapEnd) a2 += 32;
        int a = (a1 + 32) >> 6;
        int as = (a2 + 32) >> 6;
        const int round = inc > 0 ? 32 : 0;
        if (a != as) {
            b += ((static_cast<std::int64_t>(a) * 64 + round - a1) * inc) >> 6;
            Pixel first = steep ? Pixel{static_cast<int>(b >> 16), a} : Pixel{a, static_cast<int>(b >> 16)};
            const int lb = static_cast<int>((b + (as - a - 1) * inc) >> 16);
            last = steep ? Pixel{lb, as - 1} : Pixel{as - 1, lb};
            if (swapped) std::swap(first, last);
            const bool axisAligned = std::abs(inc) < (1 << 14);
            if (last_.x >= 0) {
                if (first.x == last_.x && first.y == last_.y) {
                    // The previous run ended on this pixel already.
                    if (swapped) {
                        --as;
                    } else {
                        ++a;
                        b += inc;
                    }
                } else if (lastDir_ != dir &&
                           ((axisAligned && lastAxisAligned_ && last_.x != first.x && last_.y != first.y) ||
                            std::abs(last_.x - first.x) > 1 || std::abs(last_.y - first.y) > 1)) {
                    // A corner pixel would be missing: extend the run by one.
                    if (swapped) {
                        ++as;
                    } else {
                        --a;
                        b -= inc;
                    }
                }
            }
            lastDir_ = dir;
            lastAxisAligned_ = axisAligned;
            // The run has at least one pixel (a may have reached as after a doubled pixel was
            // dropped); only the part inside the clip is walked.
            const int n = std::max(1, as - a);
            if (steep)
                plotSteep(a, n, b, inc);
            else
                plotFlat(a, n, b, inc);
        }
        return true;
    }

    const PixelBuffer& image_;
    std::uint32_t colour_;
    DeviceRect clip_;
    double xmin_, xmax_, ymin_, ymax_;
    Pixel last_{INT_MIN, INT_MIN};
    int lastDir_ = 0;
    bool lastAxisAligned_ = false;
};

DeviceRect clipToImage(const PixelBuffer& image, const DeviceRect& clip) {
    return DeviceRect{std::max(clip.left, 0), std::max(clip.top, 0), std::min(clip.right, image.width),
                      std::min(clip.bottom, image.height)};
}

void fillSpan(const PixelBuffer& image, int y, int x0, int x1, std::uint32_t colour) {
    std::uint32_t* p = image.pixels + static_cast<std::ptrdiff_t>(y) * image.pixelsPerLine + x0;
    const int n = x1 - x0 + 1;
    // White, black and grey repeat one byte: the library's fill is the fastest there is.
    if ((colour & 0xffu) * 0x01010101u == colour) {
        std::memset(p, static_cast<int>(colour & 0xffu), static_cast<size_t>(n) * 4);
        return;
    }
    // Four pixels per store; the compiler does not widen a plain loop of unknown length.
    std::uint32_t quad[4] = {colour, colour, colour, colour};
    int i = 0;
    for (; i + 4 <= n; i += 4) std::memcpy(p + i, quad, sizeof quad);
    for (; i < n; ++i) p[i] = colour;
}

// The horizontal extent at height y of the points within r of segment a-b; false when the
// line y misses it.
bool capsuleSpan(double ax, double ay, double bx, double by, double r, double y, double& left,
                 double& right) {
    bool any = false;
    auto take = [&](double l, double h) {
        if (!any) {
            left = l;
            right = h;
            any = true;
        } else {
            left = std::min(left, l);
            right = std::max(right, h);
        }
    };
    auto disk = [&](double cx, double cy) {
        const double d = y - cy;
        const double q = r * r - d * d;
        if (q < 0) return;
        const double h = std::sqrt(q);
        take(cx - h, cx + h);
    };
    disk(ax, ay);
    disk(bx, by);
    const double dx = bx - ax;
    const double dy = by - ay;
    const double len = std::sqrt(dx * dx + dy * dy);
    if (len > 0) {
        // The rectangle around the segment: corners a +- n r and b +- n r.
        const double nx = -dy / len * r;
        const double ny = dx / len * r;
        const double cx[4] = {ax + nx, bx + nx, bx - nx, ax - nx};
        const double cy[4] = {ay + ny, by + ny, by - ny, ay - ny};
        for (int i = 0; i < 4; ++i) {
            const int j = (i + 1) & 3;
            const double y0 = cy[i], y1 = cy[j];
            if ((y < std::min(y0, y1)) || (y > std::max(y0, y1))) continue;
            if (y0 == y1) {
                take(std::min(cx[i], cx[j]), std::max(cx[i], cx[j]));
            } else {
                const double x = cx[i] + (y - y0) * (cx[j] - cx[i]) / (y1 - y0);
                take(x, x);
            }
        }
    }
    return any;
}

} // namespace

void rasterThinPolyline(const PixelBuffer& image, const DevicePoint* points, int count, std::uint32_t colour,
                        const DeviceRect& clip) {
    if (!image.pixels || !points || count < 2) return;
    const DeviceRect c = clipToImage(image, clip);
    if (c.left >= c.right || c.top >= c.bottom) return;
    ThinLine line(image, colour, c);
    line.polyline(points, count);
}

void rasterWidePolyline(const PixelBuffer& image, const DevicePoint* points, int count, int width,
                        std::uint32_t colour, const DeviceRect& clip) {
    if (!image.pixels || !points || count < 2 || width < 1) return;
    const DeviceRect c = clipToImage(image, clip);
    if (c.left >= c.right || c.top >= c.bottom) return;
    const double r = width / 2.0;
    // Pixel centres are sampled a hair left of and above the centre, so a boundary through a
    // centre counts on its bottom and right sides only, as in the engine's fills.
    constexpr double kBias = -1.0 / 4096.0;
    for (int i = 1; i < count; ++i) {
        const double ax = points[i - 1].x, ay = points[i - 1].y;
        const double bx = points[i].x, by = points[i].y;
        const int top = std::max(c.top, static_cast<int>(std::floor(std::min(ay, by) - r - 0.5)));
        const int bottom = std::min(c.bottom - 1, static_cast<int>(std::ceil(std::max(ay, by) + r)));
        if (std::max(ax, bx) + r < c.left - 1 || std::min(ax, bx) - r > c.right + 1) continue;
        for (int y = top; y <= bottom; ++y) {
            double left, right;
            if (!capsuleSpan(ax, ay, bx, by, r, y + 0.5 + kBias, left, right)) continue;
            const int x0 = std::max(c.left, static_cast<int>(std::ceil(left - 0.5 - kBias)));
            const int x1 = std::min(c.right - 1, static_cast<int>(std::floor(right - 0.5 - kBias)));
            if (x0 <= x1) fillSpan(image, y, x0, x1, colour);
        }
    }
}

void rasterFillPolygon(const PixelBuffer& image, const DevicePoint* points, int count, std::uint32_t colour,
                       const DeviceRect& clip) {
    if (!image.pixels || !points || count < 3) return;
    const DeviceRect c = clipToImage(image, clip);
    if (c.left >= c.right || c.top >= c.bottom) return;
    struct Edge {
        double y0, y1; // y0 < y1
        double x0;     // x at y0
        double slope;  // dx / dy
    };
    // Scratch kept per thread: the bands fill many small polygons (the outline font's glyphs).
    thread_local std::vector<Edge> edges;
    thread_local std::vector<const Edge*> active;
    thread_local std::vector<double> crossings;
    edges.clear();
    active.clear();
    for (int i = 0; i < count; ++i) {
        const DevicePoint& a = points[i];
        const DevicePoint& b = points[(i + 1) % count];
        if (a.y == b.y) continue;
        const DevicePoint& lo = a.y < b.y ? a : b;
        const DevicePoint& hi = a.y < b.y ? b : a;
        edges.push_back(Edge{static_cast<double>(lo.y), static_cast<double>(hi.y), static_cast<double>(lo.x),
                             static_cast<double>(hi.x - lo.x) / (hi.y - lo.y)});
    }
    if (edges.empty()) return;
    std::sort(edges.begin(), edges.end(), [](const Edge& l, const Edge& r) { return l.y0 < r.y0; });
    double top = edges.front().y0, bottom = edges.front().y1;
    for (const Edge& e : edges) bottom = std::max(bottom, e.y1);
    const int first = std::max(c.top, static_cast<int>(std::floor(top)) - 1);
    const int last = std::min(c.bottom, static_cast<int>(std::ceil(bottom)) + 1);
    // Sampled a hair above and left of the centre, so an edge through a centre counts as in
    // the wide lines.
    constexpr double kHair = 1.0 / 4096.0;
    size_t next = 0;
    for (int y = first; y < last; ++y) {
        const double yc = y + 0.5 - kHair;
        while (next < edges.size() && edges[next].y0 <= yc) active.push_back(&edges[next++]);
        crossings.clear();
        size_t kept = 0;
        for (const Edge* e : active) {
            if (e->y1 <= yc) continue; // ended above this row: dropped
            active[kept++] = e;
            crossings.push_back(e->x0 + (yc - e->y0) * e->slope);
        }
        active.resize(kept);
        if (crossings.size() == 2) {
            if (crossings[1] < crossings[0]) std::swap(crossings[0], crossings[1]);
        } else {
            std::sort(crossings.begin(), crossings.end());
        }
        for (size_t k = 0; k + 1 < crossings.size(); k += 2) {
            const int x0 = std::max(c.left, static_cast<int>(std::ceil(crossings[k] - 0.5 + kHair)));
            const int x1 =
                std::min(c.right - 1, static_cast<int>(std::floor(crossings[k + 1] - 0.5 + kHair)));
            if (x0 <= x1) fillSpan(image, y, x0, x1, colour);
        }
        if (next == edges.size() && active.empty()) break;
    }
}

void rasterFillRect(const PixelBuffer& image, const DeviceRect& rect, std::uint32_t colour,
                    const DeviceRect& clip) {
    if (!image.pixels) return;
    const DeviceRect c = clipToImage(image, clip);
    const int left = std::max(c.left, rect.left), right = std::min(c.right, rect.right);
    const int top = std::max(c.top, rect.top), bottom = std::min(c.bottom, rect.bottom);
    for (int y = top; y < bottom && left < right; ++y) fillSpan(image, y, left, right - 1, colour);
}

} // namespace solvane
