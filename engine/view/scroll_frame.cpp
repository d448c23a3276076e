#include "engine/view/scroll_frame.h"

#include "engine/view/redraw.h"

#include <algorithm>
#include <cmath>

namespace solvane {
namespace {

// Beyond this share of the area a whole redraw costs little more than the strips.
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
    // A turned view is drawn whole: its polygons meet the pixel grid at angles where the fills'
    // rounding can still tip a pixel when the picture moves.
    if (t.rotated) return plan;
    // Where the shown frame's lower-left corner lies now.
    double px = 0.0, py = 0.0;
    deviceOf(shown.originX, shown.originY, px, py);
    int dx = 0, dy = 0;
    if (!wholePixels(px - shown.deviceLeft, dx) || !wholePixels(py - shown.deviceBottom, dy)) return plan;
    if (std::abs(dx) >= w || std::abs(dy) >= h) return plan;
    // The uncovered columns, then the uncovered rows beside them.
    if (dx > 0) addPart(plan.parts, 0, 0, dx, h, w, h);
    if (dx < 0) addPart(plan.parts, w + dx, 0, w, h, w, h);
    const int left = std::max(dx, 0), right = w + std::min(dx, 0);
    if (dy > 0) addPart(plan.parts, left, 0, right, dy, w, h);
    if (dy < 0) addPart(plan.parts, left, h + dy, right, h, w, h);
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
