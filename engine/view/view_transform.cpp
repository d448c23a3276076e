// The view transform, the scale state and the segment helpers.

#include "engine/view/view_transform.h"

#include "platform/module_state.h"

#include "core/config/options.h"
#include "engine/surface/surface.h"
#include "platform/ui.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#define SOLVANE_PAIR_TRANSFORM 1
#include <emmintrin.h>
#endif

namespace solvane {
namespace {

struct ViewModule {
    ViewTransform t;
    double cosA = 1.0; // of the current angle, valid while t.rotated
    double sinA = 0.0;
    double scale = 0.0;
    int detail = 1;
    double physicalWidthOverride = 0.0;
    bool scaleChanged = false;
    bool printing = false;
    double printScale = 0.0;
    Ui* ui = nullptr;
    DevicePoint current{};
    // saveView / restoreView
    ViewTransform savedT;
    double savedCos = 1.0, savedSin = 0.0, savedScale = 0.0;
    int savedDetail = 1;
    // The window's drawing area at its last paint (0 x 0 before the first).
    int windowWidth = 0, windowHeight = 0;
    // setDrawRegion: the world box of the region and the metres of one pixel.
    bool hasRegion = false;
    WorldBox region{};
    double regionMetresPerPixel = 0.0;
    bool cutDownwards = false;
    // While cutting downwards: the view whose pixel grid the later views keep as long as they are
    // moved from it by whole pixels, and how far they are moved.
    bool anchorDirty = true;
    bool hasAnchor = false;
    ViewTransform anchor{};
    DevicePoint anchorShift{0, 0};
    double cullMarginMetres = 0.0; // setCullMargin
    double cullMarginPixels = 0.0;
};

ViewModule g;

void angleTerms(double degrees, double& c, double& s) {
    c = std::cos(degrees * kViewDegreeToRadian);
    s = std::sin(degrees * kViewDegreeToRadian);
}

// The bounding box from the four corners (origin and far corner when unrotated).
void updateBox() {
    g.anchorDirty = true;
    ViewTransform& t = g.t;
    if (!t.rotated) {
        t.boxMinX = std::min(t.originX, t.farX);
        t.boxMaxX = std::max(t.originX, t.farX);
        t.boxMinY = std::min(t.originY, t.farY);
        t.boxMaxY = std::max(t.originY, t.farY);
        return;
    }
    auto corners = viewCorners();
    t.boxMinX = t.boxMaxX = corners[0].x;
    t.boxMinY = t.boxMaxY = corners[0].y;
    for (const PlanePoint& p : corners) {
        t.boxMinX = std::min(t.boxMinX, p.x);
        t.boxMaxX = std::max(t.boxMaxX, p.x);
        t.boxMinY = std::min(t.boxMinY, p.y);
        t.boxMaxY = std::max(t.boxMaxY, p.y);
    }
}

void setAngle(double angle, int rotated) {
    g.t.angle = angle;
    g.t.rotated = rotated;
    if (rotated)
        angleTerms(angle, g.cosA, g.sinA);
    else {
        g.cosA = 1.0;
        g.sinA = 0.0;
    }
}

// Device coordinates far outside any device are clamped so the conversion to int stays defined.
// A value that misses a whole pixel only by the rounding of the arithmetic (the far corner of a
// zoomed view comes out as 1599.9999999998 on a 1600-pixel device) is that pixel; cutting it
// would pull the view's right and bottom edges one pixel inwards. Fractions are cut towards
// zero, or downwards while the window's frames ask for it (setCutDownwards).
// Inlined: it runs twice for every point drawn.
[[gnu::always_inline]] inline int truncToDevice(double v) {
    constexpr double kLimit = 1.0e9;
    constexpr double kRoundingSlack = 1.0e-6;
    if (std::isnan(v)) return 0;
    v = std::clamp(v, -kLimit, kLimit);
    // The same as comparing v with its nearest whole number, without a library call (this runs
    // for every point drawn): cut and rest are exact, and so are 1 - rest and 1 + rest.
    int cut = static_cast<int>(v); // truncation towards zero
    if (g.cutDownwards && v < cut) --cut;
    const double rest = v - cut;
    if (1.0 - rest < kRoundingSlack) return cut + 1;
    if (1.0 + rest < kRoundingSlack) return cut - 1;
    return cut;
}

// The scale quotient viewWidth / physical width of a view set to a whole-number scale can come
// out an ulp or two beside it; such a quotient is that number.
double wholeWhenNoise(double scale) {
    constexpr double kRelativeNoise = 1.0e-9;
    const double whole = std::round(scale);
    return std::fabs(scale - whole) <= kRelativeNoise * std::fabs(whole) ? whole : scale;
}

} // namespace

const ViewTransform& viewTransform() {
    return g.t;
}

void resetView() {
    g = ViewModule{};
}

void setWindow(double x0, double y0, double x1, double y1) {
    ViewTransform& t = g.t;
    t.originX = x0;
    t.originY = y0;
    t.viewWidth = x1 - x0;
    t.viewHeight = y1 - y0;
    t.farX = x1;
    t.farY = y1;
    setAngle(0.0, 0);
    updateBox();
}

void setRotatedWindow(double x0, double y0, double w, double h, double angle) {
    ViewTransform& t = g.t;
    t.originX = x0;
    t.originY = y0;
    t.viewWidth = w;
    t.viewHeight = h;
    if (std::fabs(angle) < kMinRotationDegrees) {
        setAngle(0.0, 0);
        t.farX = x0 + w;
        t.farY = y0 + h;
    } else {
        setAngle(angle, 1);
        t.farX = x0 + w * g.cosA - h * g.sinA;
        t.farY = y0 + w * g.sinA + h * g.cosA;
    }
    updateBox();
}

void zoomBy(float f) {
    ViewTransform& t = g.t;
    const double fd = f;
    t.viewWidth /= fd;
    t.viewHeight /= fd;
    const double cx = (t.originX + t.farX) / 2.0;
    const double cy = (t.originY + t.farY) / 2.0;
    const double dx = (t.originX - cx) / fd;
    const double dy = (t.originY - cy) / fd;
    t.originX = cx + dx;
    t.originY = cy + dy;
    t.farX = cx - dx;
    t.farY = cy - dy;
    updateBox();
}

void followAreaResize(int oldW, int oldH, int newW, int newH) {
    if (oldW <= 0 || oldH <= 0 || newW <= 0 || newH <= 0) return;
    ViewTransform& t = g.t;
    // The upper-left corner: origin + viewHeight along the view's y axis (-sin, cos).
    const double topX = t.originX - t.viewHeight * g.sinA;
    const double topY = t.originY + t.viewHeight * g.cosA;
    t.viewWidth *= static_cast<double>(newW) / oldW;
    t.viewHeight *= static_cast<double>(newH) / oldH;
    t.originX = topX + t.viewHeight * g.sinA;
    t.originY = topY - t.viewHeight * g.cosA;
    t.farX = t.originX + t.viewWidth * g.cosA - t.viewHeight * g.sinA;
    t.farY = t.originY + t.viewWidth * g.sinA + t.viewHeight * g.cosA;
    updateBox();
}

int followWindowArea(int width, int height) {
    const int oldW = g.windowWidth, oldH = g.windowHeight;
    g.windowWidth = width;
    g.windowHeight = height;
    if (oldW <= 0 || oldH <= 0 || (oldW == width && oldH == height)) return 0;
    followAreaResize(oldW, oldH, width, height);
    return width > 0 && height > 0 ? 1 : 0;
}

namespace {
void resizeAboutCentre(double w, double h);
} // namespace

int zoomToScale(double s) {
    ViewTransform& t = g.t;
    const double physical = viewPhysicalWidth();
    if (!(physical > 0.0) || !(s > 0.0) || !std::isfinite(s)) return -1;
    const double w = s * physical;
    const double h = t.viewWidth > 0.0 ? w * (t.viewHeight / t.viewWidth) : t.viewHeight;
    resizeAboutCentre(w, h);
    g.scale = s;
    refreshDetailMode();
    return 0;
}

void centreOn(double x, double y) {
    ViewTransform& t = g.t;
    const double dx = x - (t.originX + t.farX) / 2.0;
    const double dy = y - (t.originY + t.farY) / 2.0;
    t.originX += dx;
    t.originY += dy;
    t.farX += dx;
    t.farY += dy;
    updateBox();
}

void rotateAbout(double x, double y, double a) {
    ViewTransform& t = g.t;
    if (std::fabs(a) < kMinRotationDegrees) {
        // A rotation this small resets the view to unrotated. The corners keep the centre
        // (x, y) and the size, so that the far corner stays consistent with an unrotated
        // view and the mesh selection matches what is shown.
        setAngle(0.0, 0);
        t.originX = x - t.viewWidth / 2.0;
        t.originY = y - t.viewHeight / 2.0;
        t.farX = x + t.viewWidth / 2.0;
        t.farY = y + t.viewHeight / 2.0;
        updateBox();
        return;
    }
    const double cx = (t.originX + t.farX) / 2.0;
    const double cy = (t.originY + t.farY) / 2.0;
    double c, s;
    angleTerms(a, c, s);
    const double vx = t.originX - cx;
    const double vy = t.originY - cy;
    t.originX = x + (vx * c - vy * s);
    t.originY = y + (vx * s + vy * c);
    t.farX = 2.0 * x - t.originX;
    t.farY = 2.0 * y - t.originY;
    setAngle(t.angle + a, 1);
    updateBox();
}

namespace {
// Resizes the view to w x h about its centre, keeping the rotation.
void resizeAboutCentre(double w, double h) {
    ViewTransform& t = g.t;
    const double cx = (t.originX + t.farX) / 2.0;
    const double cy = (t.originY + t.farY) / 2.0;
    t.viewWidth = w;
    t.viewHeight = h;
    if (!t.rotated) {
        t.originX = cx - w / 2.0;
        t.originY = cy - h / 2.0;
        t.farX = cx + w / 2.0;
        t.farY = cy + h / 2.0;
    } else {
        t.originX = cx - (w / 2.0) * g.cosA - (h / 2.0) * -g.sinA;
        t.originY = cy - (w / 2.0) * g.sinA - (h / 2.0) * g.cosA;
        t.farX = 2.0 * cx - t.originX;
        t.farY = 2.0 * cy - t.originY;
    }
    updateBox();
}
} // namespace

void fitPaperAtScale(double w, double h, double s) {
    resizeAboutCentre(w * s * 0.001, h * s * 0.001);
}

double fitViewToPaper(double w, double h, double s) {
    const double pw = w * s * 0.001;
    const double ph = h * s * 0.001;
    if (!(pw > 0.0) || !(ph > 0.0)) return s;
    const double k = std::max(g.t.viewWidth / pw, g.t.viewHeight / ph);
    resizeAboutCentre(pw * k, ph * k);
    return s * k;
}

PlanePoint viewCentre() {
    return {(g.t.originX + g.t.farX) / 2.0, (g.t.originY + g.t.farY) / 2.0};
}

std::array<PlanePoint, 4> viewCorners() {
    const ViewTransform& t = g.t;
    const double c = g.cosA, s = g.sinA;
    return {PlanePoint{t.originX, t.originY},
            PlanePoint{t.originX + t.viewWidth * c, t.originY + t.viewWidth * s}, PlanePoint{t.farX, t.farY},
            PlanePoint{t.originX - t.viewHeight * s, t.originY + t.viewHeight * c}};
}

bool viewAxes(ViewAxes& out) {
    const auto corners = viewCorners(); // lower left, lower right, upper right, upper left
    const double w = std::hypot(corners[2].x - corners[3].x, corners[2].y - corners[3].y);
    const double h = std::hypot(corners[0].x - corners[3].x, corners[0].y - corners[3].y);
    if (!(w > 0.0) || !(h > 0.0)) return false;
    out.upperLeft = corners[3];
    out.upperRight = corners[2];
    out.right = {(corners[2].x - corners[3].x) / w, (corners[2].y - corners[3].y) / w};
    out.down = {(corners[0].x - corners[3].x) / h, (corners[0].y - corners[3].y) / h};
    return true;
}

WorldBox viewBox() {
    return {g.t.boxMinX, g.t.boxMinY, g.t.boxMaxX, g.t.boxMaxY};
}

PixelSize pixelSize() {
    const ViewTransform& t = g.t;
    PixelSize p;
    if (t.deviceWidth > 0) p.x = t.viewWidth / t.deviceWidth;
    if (t.deviceHeight > 0) p.y = t.viewHeight / t.deviceHeight;
    return p;
}

void saveView() {
    g.savedT = g.t;
    g.savedCos = g.cosA;
    g.savedSin = g.sinA;
    g.savedScale = g.scale;
    g.savedDetail = g.detail;
}

void restoreView() {
    g.anchorDirty = true;
    g.t = g.savedT;
    g.cosA = g.savedCos;
    g.sinA = g.savedSin;
    g.scale = g.savedScale;
    g.detail = g.savedDetail;
}

namespace {

// The origin the device positions are measured from and the whole pixels added to them: the
// view's own origin, or while cutting downwards the anchor view's, so that a view moved by whole
// pixels gives exactly the same pixels moved (no rounding of the moved origin can tip a point
// that lies on a pixel's edge to the other side).
struct DeviceFrame {
    double originX, originY;
    DevicePoint shift;
};

DeviceFrame deviceFrame() {
    const ViewTransform& t = g.t;
    if (!g.cutDownwards) return {t.originX, t.originY, {0, 0}};
    if (g.anchorDirty) {
        g.anchorDirty = false;
        const ViewTransform& a = g.anchor;
        bool keep = g.hasAnchor && a.viewWidth == t.viewWidth && a.viewHeight == t.viewHeight &&
                    a.rotated == t.rotated && (!t.rotated || a.angle == t.angle) &&
                    a.deviceWidth == t.deviceWidth && a.deviceHeight == t.deviceHeight &&
                    a.deviceLeft == t.deviceLeft && a.deviceBottom == t.deviceBottom && t.viewWidth > 0.0 &&
                    t.viewHeight > 0.0;
        if (keep) {
            // Where the anchor's lower-left corner lies in this view, not cut.
            double dx = a.originX - t.originX;
            double dy = a.originY - t.originY;
            if (t.rotated) {
                const double rx = dx * g.cosA + dy * g.sinA;
                const double ry = dy * g.cosA - dx * g.sinA;
                dx = rx;
                dy = ry;
            }
            const double sx = dx * t.deviceWidth / t.viewWidth, sy = -t.deviceHeight * dy / t.viewHeight;
            const double rx = std::round(sx), ry = std::round(sy);
            keep = std::fabs(sx - rx) < 1.0e-6 && std::fabs(sy - ry) < 1.0e-6 && std::fabs(rx) < 1.0e8 &&
                   std::fabs(ry) < 1.0e8;
            if (keep) g.anchorShift = {static_cast<int>(rx), static_cast<int>(ry)};
        }
        if (!keep) {
            g.anchor = t;
            g.hasAnchor = true;
            g.anchorShift = {0, 0};
        }
    }
    return {g.anchor.originX, g.anchor.originY, g.anchorShift};
}

} // namespace

DevicePoint worldToDevice(double x, double y) {
    const ViewTransform& t = g.t;
    const DeviceFrame f = deviceFrame();
    double dx = x - f.originX;
    double dy = y - f.originY;
    if (t.rotated) {
        const double rx = dx * g.cosA + dy * g.sinA;
        const double ry = dy * g.cosA - dx * g.sinA;
        dx = rx;
        dy = ry;
    }
    return {truncToDevice(dx * t.deviceWidth / t.viewWidth + t.deviceLeft) + f.shift.x,
            truncToDevice(t.deviceBottom - t.deviceHeight * dy / t.viewHeight) + f.shift.y};
}

namespace {
#ifdef SOLVANE_PAIR_TRANSFORM
// worldToDevice of (dx, dy), the offset from the view origin after the rotation, with x and y in
// the two halves of one register: the same operations in the same order, so the same results.
// y is worked as -(dy H) / Vh + B, which is exactly B - H dy / Vh.
struct PairTransform {
    PairTransform(const ViewTransform& t, bool cutDownwards)
        : scale(_mm_set_pd(t.deviceHeight, t.deviceWidth)), extent(_mm_set_pd(t.viewHeight, t.viewWidth)),
          base(_mm_set_pd(t.deviceBottom, t.deviceLeft)), downwards(cutDownwards) {}

    DevicePoint operator()(double dx, double dy, __m128i offset) const {
        __m128d v = _mm_add_pd(_mm_div_pd(_mm_mul_pd(_mm_set_pd(-dy, dx), scale), extent), base);
        // truncToDevice on both halves.
        v = _mm_andnot_pd(_mm_cmpunord_pd(v, v), v); // NaN: 0
        v = _mm_max_pd(_mm_min_pd(v, _mm_set1_pd(1.0e9)), _mm_set1_pd(-1.0e9));
        __m128i cut = _mm_cvttpd_epi32(v);
        if (downwards) {
            // One less where the cut went up (negative values), as truncToDevice does.
            const __m128d above = _mm_cmplt_pd(v, _mm_cvtepi32_pd(cut));
            cut = _mm_add_epi32(cut, _mm_shuffle_epi32(_mm_castpd_si128(above), _MM_SHUFFLE(3, 3, 2, 0)));
        }
        const __m128d rest = _mm_sub_pd(v, _mm_cvtepi32_pd(cut));
        const __m128d one = _mm_set1_pd(1.0), slack = _mm_set1_pd(1.0e-6);
        const __m128i up = _mm_shuffle_epi32(_mm_castpd_si128(_mm_cmplt_pd(_mm_sub_pd(one, rest), slack)),
                                             _MM_SHUFFLE(3, 3, 2, 0));
        const __m128i down = _mm_shuffle_epi32(_mm_castpd_si128(_mm_cmplt_pd(_mm_add_pd(one, rest), slack)),
                                               _MM_SHUFFLE(3, 3, 2, 0));
        const __m128i p = _mm_add_epi32(_mm_add_epi32(_mm_sub_epi32(cut, up), down), offset);
        return DevicePoint{_mm_cvtsi128_si32(p), _mm_cvtsi128_si32(_mm_srli_si128(p, 4))};
    }
    __m128d scale, extent, base;
    bool downwards;
};
#endif

template <typename X, typename Y>
void transformMany(X xOf, Y yOf, int count, DevicePoint* out, DevicePoint offset) {
    const ViewTransform& t = g.t;
    const DeviceFrame f = deviceFrame();
    offset.x += f.shift.x;
    offset.y += f.shift.y;
#ifdef SOLVANE_PAIR_TRANSFORM
    const PairTransform pair(t, g.cutDownwards);
    const __m128i shift = _mm_set_epi32(0, 0, offset.y, offset.x);
#endif
    for (int i = 0; i < count; ++i) {
        double dx = xOf(i) - f.originX;
        double dy = yOf(i) - f.originY;
        if (t.rotated) {
            const double rx = dx * g.cosA + dy * g.sinA;
            const double ry = dy * g.cosA - dx * g.sinA;
            dx = rx;
            dy = ry;
        }
#ifdef SOLVANE_PAIR_TRANSFORM
        out[i] = pair(dx, dy, shift);
#else
        out[i] = {truncToDevice(dx * t.deviceWidth / t.viewWidth + t.deviceLeft) + offset.x,
                  truncToDevice(t.deviceBottom - t.deviceHeight * dy / t.viewHeight) + offset.y};
#endif
    }
}
} // namespace

void worldToDeviceMany(const PlanePoint* points, int count, DevicePoint* out, DevicePoint offset) {
    transformMany([points](int i) { return points[i].x; }, [points](int i) { return points[i].y; }, count,
                  out, offset);
}

void worldToDeviceMany(const double* xs, const double* ys, int count, DevicePoint* out, DevicePoint offset) {
    transformMany([xs](int i) { return xs[i]; }, [ys](int i) { return ys[i]; }, count, out, offset);
}

PlanePoint deviceToWorld(double px, double py) {
    const ViewTransform& t = g.t;
    const double u = t.deviceWidth != 0 ? (px - t.deviceLeft) * t.viewWidth / t.deviceWidth : 0.0;
    const double v = t.deviceHeight != 0 ? (t.deviceBottom - py) * t.viewHeight / t.deviceHeight : 0.0;
    if (!t.rotated) return {t.originX + u, t.originY + v};
    return {t.originX + u * g.cosA - v * g.sinA, t.originY + u * g.sinA + v * g.cosA};
}

namespace {
double cullMargin() {
    if (g.cullMarginMetres <= 0.0 && g.cullMarginPixels <= 0.0) return 0.0;
    const PixelSize px = pixelSize();
    return g.cullMarginMetres + g.cullMarginPixels * std::max(px.x, px.y);
}
} // namespace

int pointInView(double x, double y) {
    const ViewTransform& t = g.t;
    const double m = cullMargin();
    return (t.boxMinX - m <= x && x <= t.boxMaxX + m && t.boxMinY - m <= y && y <= t.boxMaxY + m) ? 1 : 0;
}

int boxMeetsView(double minX, double minY, double maxX, double maxY) {
    const ViewTransform& t = g.t;
    const double m = cullMargin();
    if (minX > t.boxMaxX + m || maxX < t.boxMinX - m || minY > t.boxMaxY + m || maxY < t.boxMinY - m)
        return 0;
    return 1;
}

void setCullMargin(double metres, double pixels) {
    g.cullMarginMetres = std::max(metres, 0.0);
    g.cullMarginPixels = std::max(pixels, 0.0);
}

void setCutDownwards(bool downwards) {
    g.cutDownwards = downwards;
    g.anchorDirty = true; // the anchor stays: frames drawn with it may still be moved and kept
}

bool cutDownwards() {
    return g.cutDownwards;
}

void setDrawRegion(const DeviceRect* rect) {
    g.hasRegion = rect != nullptr;
    if (!rect) return;
    const PlanePoint corners[4] = {
        deviceToWorld(rect->left, rect->top), deviceToWorld(rect->right, rect->top),
        deviceToWorld(rect->right, rect->bottom), deviceToWorld(rect->left, rect->bottom)};
    WorldBox b{corners[0].x, corners[0].y, corners[0].x, corners[0].y};
    for (const PlanePoint& c : corners) {
        b.minX = std::min(b.minX, c.x);
        b.minY = std::min(b.minY, c.y);
        b.maxX = std::max(b.maxX, c.x);
        b.maxY = std::max(b.maxY, c.y);
    }
    g.region = b;
    const PixelSize px = pixelSize();
    g.regionMetresPerPixel = std::max(px.x, px.y);
}

bool hasDrawRegion() {
    return g.hasRegion;
}

int reachesDrawRegion(double x, double y, double worldReach, double pixelReach) {
    return boxReachesDrawRegion(x, y, x, y,
                                pixelReach + worldReach / std::max(g.regionMetresPerPixel, 1e-12));
}

int boxReachesDrawRegion(double minX, double minY, double maxX, double maxY, double pixelReach) {
    if (!g.hasRegion) return 1;
    const double reach = pixelReach * g.regionMetresPerPixel;
    const WorldBox& r = g.region;
    if (minX - reach > r.maxX || maxX + reach < r.minX || minY - reach > r.maxY || maxY + reach < r.minY)
        return 0;
    return 1;
}

void setDeviceViewport() {
    SurfaceSize s = areaSize();
    setDeviceViewportSize(s.width, s.height);
}

void setDeviceViewportSize(int widthPixels, int heightPixels) {
    g.anchorDirty = true;
    g.t.deviceWidth = widthPixels;
    g.t.deviceHeight = heightPixels;
    g.t.deviceLeft = 0;
    g.t.deviceBottom = heightPixels;
}

void setViewPhysicalWidth(double metres) {
    g.physicalWidthOverride = metres > 0.0 ? metres : 0.0;
}

double viewPhysicalWidth() {
    if (g.physicalWidthOverride > 0.0) return g.physicalWidthOverride;
    return viewPhysicalSize().width;
}

void setWholeAreaTransitionScale(double scale) {
    // Held as a whole number: values outside its range are brought to its ends, never
    // converted past them.
    constexpr double kLargest = std::numeric_limits<int>::max();
    const double held = std::isnan(scale) ? 0.0 : std::clamp(scale, 0.0, kLargest);
    engineSettings().transitionScale = static_cast<int>(held);
}

double wholeAreaTransitionScale() {
    return engineSettings().transitionScale;
}

double updateScale() {
    const double physical = viewPhysicalWidth();
    g.scale = physical > 0.0 ? wholeWhenNoise(g.t.viewWidth / physical) : 0.0;
    g.detail = g.scale <= wholeAreaTransitionScale() ? 1 : 0;
    return g.scale;
}

double scaleDenominator() {
    return g.scale;
}
int detailMode() {
    return g.detail;
}

int refreshDetailMode() {
    g.detail = g.scale <= wholeAreaTransitionScale() ? 1 : 0;
    return g.detail;
}

void setScaleChanged(bool changed) {
    g.scaleChanged = changed;
}
bool scaleChanged() {
    return g.scaleChanged;
}
void setPrinting(bool printing) {
    g.printing = printing;
}
bool isPrinting() {
    return g.printing;
}
void setPrintScale(double scale) {
    g.printScale = scale;
}

void setViewUi(Ui* ui) {
    g.ui = ui;
}
Ui* viewUi() {
    return g.ui ? g.ui : drawingSurface().ui;
}

void showScale() {
    Ui* ui = viewUi();
    if (!ui) return;
    char text[96];
    const double scale = g.printing ? g.printScale : g.scale;
    if (g.t.rotated)
        std::snprintf(text, sizeof text, "縮尺：1/%.0f [%.1f deg]", scale, g.t.angle);
    else
        std::snprintf(text, sizeof text, "縮尺：1/%.0f", scale);
    ui->setTopPane(1, text);
}

void moveTo(int px, int py) {
    g.current = {px, py};
}

void lineTo(int px, int py) {
    deviceSegmentAtOrigin(g.current.x, g.current.y, px, py);
    g.current = {px, py};
}

namespace {
// Back to the state before start-up (tests run it around every case).
const StateReset kStateReset{"engine/view", [] { g = ViewModule{}; }};
} // namespace

} // namespace solvane
