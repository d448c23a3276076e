// The shape list of clipping and white-out, its buffers and its drawing.

#include "mapoptions/clipping/clipping.h"

#include "mapoptions/clipping/clip_internal.h"
#include "platform/allocation.h"
#include "platform/module_state.h"

#include "core/geometry/plane_geometry.h"
#include "engine/primitives/primitives.h"
#include "engine/view/view_transform.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

namespace solvane {
namespace {

// Keeps a list of circles, rectangles and polygons in world coordinates and paints them white,
// inside or outside, through drawArea. addClipShape converts the device input with the view of the
// moment and appends an entry; polygon points go to one shared store, and the entry holds only
// their index and count. drawClipShape passes an entry to drawWhiteOut or drawClip by its mode.
// Both fill drawX and drawY from index 0, so one shape must be finished before the next begins.
// Until allocateClippingBuffers has succeeded, adding returns -4 and drawing does nothing.
struct ClippingState {
    std::unique_ptr<ClipShape[]> shapes;
    int shapeCount = 0;
    std::unique_ptr<PlanePoint[]> store;
    int storeUsed = 0;
    std::unique_ptr<DevicePoint[]> inputDevice; // the polygon input of the commands
    std::unique_ptr<PlanePoint[]> inputWorld;   // a polygon's world points before they are stored
    std::unique_ptr<double[]> drawX;            // the outline or clip polygon being drawn
    std::unique_ptr<double[]> drawY;
};

ClippingState m;

// The six buffers count as one unit, so code that has passed this test may use each of them
// without a null test of its own.
bool allocated() {
    return m.shapes && m.store && m.inputDevice && m.inputWorld && m.drawX && m.drawY;
}

// The drawing buffer, filled point by point.
struct DrawBuffer {
    // The count belongs to this object but the arrays are shared by the module: a second
    // DrawBuffer in use at the same time would overwrite the first.
    int count = 0;
    void add(double x, double y) {
        // The largest case just fits: a polygon of 128 input points gives 5 box points, 129 stored
        // points and 1 return point, which is the capacity of 135.
        if (count >= kClipDrawCapacity) return;
        m.drawX[count] = x;
        m.drawY[count] = y;
        ++count;
    }
};

// Vertex i in radians; the sign sets the direction of travel. With 5.625 degrees a step, i = 16 is
// 90 degrees and i = 64 a full turn.
double angleOf(int i, double sign) {
    return sign * kClipSegmentDegrees * i * kClipDegreeToRadian;
}

// The corners of a rectangle are kept as they were entered, so they are put in order here. The
// default branch reads a and b as store index and count, which holds because addClipShape admits
// only three kinds.
PlaneBox shapeBox(const ClipShape& s) {
    switch (s.kind) {
    case kClipCircle:
        return {s.a - s.c, s.b - s.c, s.a + s.c, s.b + s.c};
    case kClipRectangle:
        return {std::min(s.a, s.c), std::min(s.b, s.d), std::max(s.a, s.c), std::max(s.b, s.d)};
    default:
        return boundingBox(static_cast<int>(s.b), m.store.get() + static_cast<int>(s.a));
    }
}

void setWhitePaint() {
    setFillKind(kFillSolid);
    setFillColor(kClipFillColour);
}

// Without a fill the line leaves the white paint below it untouched. first skips points at the
// start of the shared arrays that do not belong to the outline.
void drawOutlineAlone(int first, int count) {
    setFillKind(kFillNone);
    setFillColor(0);
    setOutlineOn();
    setOutlineWidth(kClipOutlineWidth);
    setOutlineColor(kClipOutlineColour);
    setOutlineMode(0);
    drawArea(count, m.drawX.get() + first, m.drawY.get() + first);
}

// White-out: the outline painted white inside and drawn in the outline colour.
void drawWhiteOut(const ClipShape& s) {
    DrawBuffer buf;
    if (s.kind == kClipCircle) {
        for (int i = 0; i < kClipCircleSegments; ++i)
            buf.add(s.a + s.c * std::cos(angleOf(i, 1.0)), s.b + s.c * std::sin(angleOf(i, 1.0)));
        // Repeats the first vertex from the buffer itself, so the ring closes exactly: 65 points
        // for 64 segments.
        buf.add(m.drawX[0], m.drawY[0]);
    } else if (s.kind == kClipRectangle) {
        buf.add(s.a, s.b);
        buf.add(s.c, s.b);
        buf.add(s.c, s.d);
        buf.add(s.a, s.d);
        buf.add(s.a, s.b);
    } else {
        const PlanePoint* p = m.store.get() + static_cast<int>(s.a);
        const int n = static_cast<int>(s.b);
        // No closing point is added here, since addClipShape already stored the first point again
        // at the end.
        for (int i = 0; i < n; ++i) buf.add(p[i].x, p[i].y);
    }
    setWhitePaint();
    setOutlineOn();
    setOutlineWidth(kClipOutlineWidth);
    setOutlineColor(kClipOutlineColour);
    setOutlineMode(0);
    drawArea(buf.count, m.drawX.get(), m.drawY.get());
}

// Clip: the box around the view and the shape, then the shape clockwise, painted by the even-odd
// rule so that only the region between the box and the shape is covered.
void drawClip(const ClipShape& s) {
    const WorldBox view = viewBox();
    const PlaneBox shape = shapeBox(s);
    // The box must enclose the shape as well as the view. With a view of x 0..100 and a shape of x
    // 80..130 it runs to 130; a box ending at 100 would leave part of the shape outside it, where
    // the even-odd rule paints.
    const double minX = std::min(view.minX, shape.xmin);
    const double minY = std::min(view.minY, shape.ymin);
    const double maxX = std::max(view.maxX, shape.xmax);
    const double maxY = std::max(view.maxY, shape.ymax);

    DrawBuffer buf;
    // The closed box takes indexes 0 to 4 and runs counterclockwise, against the direction of the
    // shape.
    buf.add(maxX, maxY);
    buf.add(minX, maxY);
    buf.add(minX, minY);
    buf.add(maxX, minY);
    buf.add(maxX, maxY);
    if (s.kind == kClipCircle) {
        // Runs to i = 64 inclusive, so the last point falls on the first and the circle is closed
        // with 65 points.
        for (int i = 0; i <= kClipCircleSegments; ++i)
            buf.add(s.a + s.c * std::cos(angleOf(i, -1.0)), s.b + s.c * std::sin(angleOf(i, -1.0)));
    } else if (s.kind == kClipRectangle) {
        // Taken from the ordered box and not from the entered corners, so the path is clockwise
        // whichever corners were given.
        buf.add(shape.xmax, shape.ymax);
        buf.add(shape.xmax, shape.ymin);
        buf.add(shape.xmin, shape.ymin);
        buf.add(shape.xmin, shape.ymax);
        buf.add(shape.xmax, shape.ymax);
    } else {
        const PlanePoint* p = m.store.get() + static_cast<int>(s.a);
        const int n = static_cast<int>(s.b);
        const PlanePoint inside = interiorPoint(n, p, shape);
        const bool counterClockwise = orientationAround(n, p, inside) > 0;
        for (int i = 0; i < n; ++i) {
            // A counterclockwise polygon is read backwards. It stays closed because its first and
            // last stored points are equal.
            const PlanePoint& q = counterClockwise ? p[n - 1 - i] : p[i];
            buf.add(q.x, q.y);
        }
    }
    // Returns from the closed shape to the box corner along the line that led to it, so the two
    // connecting edges coincide and enclose no area.
    buf.add(maxX, maxY);

    setWhitePaint();
    // With the outline on, the box and the connecting edges would be drawn as lines too.
    setOutlineOff();
    drawArea(buf.count, m.drawX.get(), m.drawY.get());
    // Leaves out the 5 box points and the return point: of the 71 points of a circle, the 65 of
    // its ring remain.
    drawOutlineAlone(5, buf.count - 6);
}

} // namespace

// ---- Buffers ------------------------------------------------------------------------------------

int allocateClippingBuffers() {
    freeClippingBuffers();
    int code = 0;
    if (!allocateArray(m.shapes, kClipShapeCapacity) || !allocateArray(m.store, kClipPointCapacity))
        code = -1;
    else if (!allocateArray(m.inputDevice, kClipInputCapacity) ||
             !allocateArray(m.inputWorld, kClipInputCapacity))
        code = -2;
    else if (!allocateArray(m.drawX, kClipDrawCapacity) || !allocateArray(m.drawY, kClipDrawCapacity))
        code = -3;
    // A partial allocation is given back, so the buffers exist all together or not at all.
    if (code < 0) freeClippingBuffers();
    return code;
}

void freeClippingBuffers() {
    m.shapes.reset();
    m.store.reset();
    m.inputDevice.reset();
    m.inputWorld.reset();
    m.drawX.reset();
    m.drawY.reset();
    // The counts must go with the buffers, as they are the bounds by which entries and stored
    // points are reached.
    m.shapeCount = 0;
    m.storeUsed = 0;
}

bool clippingBuffersAllocated() {
    return allocated();
}

DevicePoint* clipInputBuffer() {
    return allocated() ? m.inputDevice.get() : nullptr;
}

// ---- The shape list -----------------------------------------------------------------------------

int addClipShape(int kind, int mode, const ClipShapeInput& input) {
    if (kind < kClipCircle || kind > kClipPolygon || (mode != kClipKeepInside && mode != kClipWhiteOut))
        return -1;
    // The upper limit also protects inputWorld, which has room for just that many points.
    if (kind == kClipPolygon &&
        (!input.points || input.pointCount < 3 || input.pointCount > kClipInputCapacity))
        return -1;
    if (!allocated()) return -4;
    if (m.shapeCount >= kClipShapeCapacity) return -2;

    ClipShape s;
    s.kind = static_cast<std::int16_t>(kind);
    s.mode = static_cast<std::int16_t>(mode);
    if (kind == kClipCircle) {
        const PlanePoint c = deviceToWorld(input.centre.x, input.centre.y);
        s.a = c.x;
        s.b = c.y;
        // Pixels become metres by the horizontal pixel size: 40 pixels at 0.5 m give a radius of
        // 20 m, which later zooming does not change.
        s.c = input.radius * pixelSize().x;
    } else if (kind == kClipRectangle) {
        const PlanePoint p1 = deviceToWorld(input.corner1.x, input.corner1.y);
        const PlanePoint p2 = deviceToWorld(input.corner2.x, input.corner2.y);
        s.a = p1.x;
        s.b = p1.y;
        s.c = p2.x;
        s.d = p2.y;
    } else {
        const int n = input.pointCount;
        // The extra point closes the polygon. With 1270 points used, 9 corners need 10 places and
        // fit, while 10 corners need 11 and are refused. Nothing has been stored yet, so the list
        // stays as it was.
        if (m.storeUsed + n + 1 > kClipPointCapacity) return -3;
        for (int i = 0; i < n; ++i) m.inputWorld[i] = deviceToWorld(input.points[i].x, input.points[i].y);
        PlanePoint* dst = m.store.get() + m.storeUsed;
        std::copy(m.inputWorld.get(), m.inputWorld.get() + n, dst);
        dst[n] = dst[0];
        s.a = m.storeUsed;
        s.b = n + 1;
        m.storeUsed += n + 1;
    }
    m.shapes[m.shapeCount++] = s;
    return 0;
}

int resetClipShapes() {
    // The -1 tells the caller that nothing was removed and no repaint is needed.
    if (m.shapeCount == 0) return -1;
    m.shapeCount = 0;
    m.storeUsed = 0;
    return 0;
}

int clipShapeCount() {
    return m.shapeCount;
}

const ClipShape* clipShape(int i) {
    return i >= 0 && i < m.shapeCount ? &m.shapes[i] : nullptr;
}

const PlanePoint* clipShapePoints(int i) {
    const ClipShape* s = clipShape(i);
    // Only a polygon has a store index in a; in the other kinds it is a coordinate.
    return s && s->kind == kClipPolygon ? m.store.get() + static_cast<int>(s->a) : nullptr;
}

int clipPointsUsed() {
    return m.storeUsed;
}

// ---- Drawing ------------------------------------------------------------------------------------

void drawClipShape(int i) {
    const ClipShape* s = clipShape(i);
    if (!s || !allocated()) return;
    if (s->mode == kClipWhiteOut)
        drawWhiteOut(*s);
    else
        drawClip(*s);
    // Leave the area attributes as the other drawers expect them.
    setFillKind(kFillNone);
    setOutlineOn();
}

void drawClipShapes() {
    for (int i = 0; i < m.shapeCount; ++i) drawClipShape(i);
}

namespace {
// Back to the state before start-up (tests run it around every case).
const StateReset kStateReset{"mapoptions/clipping", [] { m = ClippingState{}; }};
} // namespace

} // namespace solvane
