#include "engine/view/scroll_frame.h"

#include "engine/view/redraw.h"

#include <algorithm>
#include <cmath>

namespace solvane {
namespace {

// The reach of what is culled by its anchor: a map symbol in pixels, a text in metres on the
// ground (the longest annotations of the DM and user maps).
constexpr int kAnchorReachPixels = 128;
constexpr double kAnchorReachMetres = 120.0;
// Beyond this share of the area a whole redraw costs little more than the parts.
constexpr double kMostOfTheArea = 0.6;
constexpr double kWholePixelSlack = 1.0e-6;

// The device position (not cut) of world point (x, y) in the current view.
void deviceOf(double x, double y, double& px, double& py) {
    const ViewTransform& t = viewTransform();
    double dx = x - t.originX;
    double dy = y - t.originY;
    if (t.rotated) {
        const double c = std::cos(t.angle * kViewDegreeToRadian);
        const double s = std::sin(t.angle * kViewDegreeToRadian);
        const double rx = dx * c + dy * s;
        const double ry = dy * c - dx * s;
        dx = rx;
        dy = ry;
    }
    px = dx * t.deviceWidth / t.viewWidth + t.deviceLeft;
    py = t.deviceBottom - t.deviceHeight * dy / t.viewHeight;
}

bool wholePixels(double v, int& whole) {
    const double r = std::round(v);
    if (std::fabs(v - r) > kWholePixelSlack || std::fabs(r) > 1.0e6) return false;
    whole = static_cast<int>(r);
    return true;
}

void addPart(std::vector<DeviceRect>& parts, int left, int top, int right, int bottom, int w, int h) {
    DeviceRect r{std::max(left, 0), std::max(top, 0), std::min(right, w), std::min(bottom, h)};
    if (r.width() > 0 && r.height() > 0) parts.push_back(r);
}

} // namespace

int scrollMarginPixels() {
    const PixelSize px = pixelSize();
    const double metresPerPixel = std::min(px.x, px.y);
    const double textReach = metresPerPixel > 0.0 ? kAnchorReachMetres / metresPerPixel : 1.0e9;
    return static_cast<int>(std::min(std::max<double>(kAnchorReachPixels, std::ceil(textReach)), 1.0e6));
}

ScrollPlan planScroll(const ViewTransform& shown) {
    ScrollPlan plan;
    const ViewTransform& t = viewTransform();
    const int w = t.deviceWidth, h = t.deviceHeight;
    if (w <= 0 || h <= 0 || shown.deviceWidth != w || shown.deviceHeight != h ||
        shown.deviceLeft != t.deviceLeft || shown.deviceBottom != t.deviceBottom ||
        shown.viewWidth != t.viewWidth || shown.viewHeight != t.viewHeight || shown.rotated != t.rotated ||
        (t.rotated && shown.angle != t.angle) || !(t.viewWidth > 0.0) || !(t.viewHeight > 0.0))
        return plan;
    if (anyStepDrawsAtFixedPlace()) return plan;
    // Where the shown frame's lower-left corner lies now.
    double px = 0.0, py = 0.0;
    deviceOf(shown.originX, shown.originY, px, py);
    int dx = 0, dy = 0;
    if (!wholePixels(px - shown.deviceLeft, dx) || !wholePixels(py - shown.deviceBottom, dy)) return plan;
    if (std::abs(dx) >= w || std::abs(dy) >= h) return plan;
    const int m = scrollMarginPixels();
    // The uncovered strip and the band along the opposite edge, where anchors leave.
    if (dx > 0) {
        addPart(plan.parts, 0, 0, dx + m, h, w, h);
        addPart(plan.parts, std::max(w - m, dx + m), 0, w, h, w, h);
    } else if (dx < 0) {
        addPart(plan.parts, w + dx - m, 0, w, h, w, h);
        addPart(plan.parts, 0, 0, std::min(m, w + dx - m), h, w, h);
    } else if (t.rotated && dy != 0) {
        // A turned view culls by its world box, whose sides cross the area's sides.
        addPart(plan.parts, 0, 0, m, h, w, h);
        addPart(plan.parts, std::max(w - m, m), 0, w, h, w, h);
    }
    // Rows, between the column parts.
    int left = 0, right = w;
    for (const DeviceRect& r : plan.parts) {
        if (r.left == 0) left = std::max(left, r.right);
        if (r.right == w) right = std::min(right, r.left);
    }
    if (dy > 0) {
        addPart(plan.parts, left, 0, right, dy + m, w, h);
        addPart(plan.parts, left, std::max(h - m, dy + m), right, h, w, h);
    } else if (dy < 0) {
        addPart(plan.parts, left, h + dy - m, right, h, w, h);
        addPart(plan.parts, left, 0, right, std::min(m, h + dy - m), w, h);
    } else if (t.rotated && dx != 0) {
        addPart(plan.parts, left, 0, right, m, w, h);
        addPart(plan.parts, left, std::max(h - m, m), right, h, w, h);
    }
    double drawn = 0.0;
    for (const DeviceRect& r : plan.parts) drawn += double(r.width()) * r.height();
    if (drawn > kMostOfTheArea * w * h) {
        plan.parts.clear();
        return plan;
    }
    plan.keep = true;
    plan.dx = dx;
    plan.dy = dy;
    return plan;
}

} // namespace solvane
