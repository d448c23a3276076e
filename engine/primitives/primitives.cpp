/*
 * Draws lines, areas, arrow lines and small marks on the current surface, with attributes that
 * setter calls left in one shared state. A draw call checks its input, wraps the world points in a
 * WorldPoints view and turns them into surface pixels in a shared buffer. It then selects colour
 * and pen on the surface module and hands the pixels over in pieces that overlap by one point.
 * Setters touch just the stored attributes, so they must run before the draw they are meant for.
 * Device marks and the white ground bypass that state and take their look from their arguments.
 */
#include "engine/primitives/primitives.h"

#include "platform/module_state.h"

#include "core/config/tables.h"
#include "engine/surface/surface.h"
#include "engine/view/view_transform.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace solvane {
namespace {

// Read at draw time, so a change affects later figures and leaves pixels already on the surface
// alone. It holds no colour or pen of the surface itself.
PrimitiveState g;

// Device points of the figure being drawn, transformed once for its fill and its outline.
std::vector<DevicePoint> figure;

// Element count of the dash pattern that gives a line pattern kind's pen on the surface.
int dashCountForPattern(int kind) {
    // The counts are keys that dashStyleForCount in the surface module turns back into a pen
    // style: 2 is dotted, 4 dash-dot, other values dash-dot-dot. Both switches have to agree. Kind
    // 0 does not get here because drawPieces draws it with the solid pen.
    switch (kind) {
    case 1:
        return 4; // dash-dot
    case 9:
        return 2; // dotted
    default:
        return 6; // dash-dot-dot (2, 3 and everything else)
    }
}

// Points given as plane points, as interleaved pairs or as two coordinate arrays.
struct WorldPoints {
    // Borrowed pointers: the caller's arrays must outlive the draw call. The factory functions
    // below set one source and leave the others null, which is what the accessors and toSurface
    // test to find the layout.
    const double* xy = nullptr;
    const double* xs = nullptr;
    const double* ys = nullptr;
    const PlanePoint* points = nullptr;
    // In the interleaved layout point i sits at 2i and 2i+1, so point 3 is read from xy[6] and
    // xy[7].
    double x(int i) const { return points ? points[i].x : xy ? xy[2 * i] : xs[i]; }
    double y(int i) const { return points ? points[i].y : xy ? xy[2 * i + 1] : ys[i]; }
};

WorldPoints pairs(const double* xy) {
    return WorldPoints{xy, nullptr, nullptr, nullptr};
}
WorldPoints columns(const double* xs, const double* ys) {
    return WorldPoints{nullptr, xs, ys, nullptr};
}
WorldPoints planePoints(const PlanePoint* points) {
    return WorldPoints{nullptr, nullptr, nullptr, points};
}

// Surface pixels of points [0, count).
const DevicePoint* toSurface(const WorldPoints& pts, int count) {
    // The buffer grows but does not shrink, so its size can exceed count and callers must carry
    // count along. The returned pointer holds until the next call, which overwrites the points and
    // may move the buffer. A negative count would become a huge size here, so callers reject it
    // first.
    if (figure.size() < static_cast<size_t>(count)) figure.resize(static_cast<size_t>(count));
    const DevicePoint origin = drawingOrigin();
    // The bulk transforms take the drawing origin as an argument; the interleaved layout goes
    // point by point through worldToSurface, which adds the same origin.
    if (pts.points)
        worldToDeviceMany(pts.points, count, figure.data(), origin);
    else if (pts.xs)
        worldToDeviceMany(pts.xs, pts.ys, count, figure.data(), origin);
    else
        for (int i = 0; i < count; ++i) figure[static_cast<size_t>(i)] = worldToSurface(pts.x(i), pts.y(i));
    return figure.data();
}

// Draws count surface points with the solid pen of the given width (pattern 0) or the one-pixel
// patterned pen, in pieces of at most kPrimitivePieceSize points sharing their ends.
void drawPieces(const DevicePoint* points, int count, int pattern, int width) {
    if (count < 2) return;
    // The width matters for solid lines alone, since deviceDashedPolyline brings its own one-pixel
    // pen.
    if (pattern == 0) setPenWidth(width);
    int start = 0;
    while (count - start >= 2) {
        const int n = std::min(kPrimitivePieceSize, count - start);
        if (pattern == 0)
            devicePolyline(points + start, n);
        else
            deviceDashedPolyline(dashCountForPattern(pattern), points + start, n);
        // The next piece begins on the last point of this one, so no segment is lost at the joint.
        // With 2000 points the pieces are 0..1023 and 1023..1999; start then becomes 1999, one
        // point remains and the loop ends.
        start += n - 1;
    }
}

bool coincide(double ax, double ay, double bx, double by) {
    double dx = ax - bx;
    double dy = ay - by;
    // Compares squared distance, so the points may lie about 0.0003 world units apart.
    return dx * dx + dy * dy < 1e-7;
}

// ringOutlineSteps into a buffer kept by the caller (drawn[i] != 0: the step to point i is
// drawn): the outline font draws hundreds of ring-aware contours per redraw.
void markRingOutlineSteps(int count, const double* xs, const double* ys, std::vector<char>& drawn) {
    // Clears what an earlier contour left in the reused buffer; step 0 stays 0 because no step
    // leads to the first point.
    drawn.assign(static_cast<size_t>(count > 0 ? count : 0), 0);
    if (count < 2) return;
    struct P {
        double x, y;
    };
    thread_local std::vector<P> visited; // ring starts
    visited.clear();
    // s is the start of the ring being followed. Take A B C A D E F D A, an outer ring, a bridge
    // to a hole, the hole and the way back: the marks become 0 1 1 1 0 1 1 1 0, so both rings are
    // drawn and the two bridge steps are not.
    P s{xs[0], ys[0]};
    bool closed = false;
    for (int i = 1; i < count; ++i) {
        P v{xs[i], ys[i]};
        if (closed) {
            drawn[static_cast<size_t>(i)] = 0;
            size_t n = visited.size();
            // A later ring's start is pushed when the ring opens and again when it closes; one of
            // the two goes here. In the example A D D becomes A D before the step back to A is
            // looked up.
            if (n >= 2 && coincide(visited[n - 1].x, visited[n - 1].y, visited[n - 2].x, visited[n - 2].y))
                visited.pop_back();
            size_t k = 0;
            while (k < visited.size() && !coincide(v.x, v.y, visited[k].x, visited[k].y)) ++k;
            if (k < visited.size()) {
                // Coming back to a known start drops that entry and those after it, but keeps the
                // first so that back() has an element. The state stays closed, so the step after
                // this one is a move as well.
                visited.resize(std::max<size_t>(k, 1));
                s = visited.back();
            } else {
                // An unknown point opens a new ring: the move to it is not drawn, and drawing
                // resumes with the next step.
                visited.push_back(v);
                s = v;
                closed = false;
            }
        } else if (coincide(v.x, v.y, s.x, s.y)) {
            // The closing step belongs to the ring and is drawn; the state change affects the
            // steps after it.
            drawn[static_cast<size_t>(i)] = 1;
            visited.push_back(s);
            closed = true;
        } else {
            drawn[static_cast<size_t>(i)] = 1;
        }
    }
}

// Draws the runs of drawn steps of a ring-aware outline, each as its own polyline; device holds
// the surface pixels of the points.
void drawRingOutline(const WorldPoints& pts, const DevicePoint* device, int count, int width) {
    thread_local std::vector<char> steps;
    // Rings are recognised in world coordinates, not in pixels, where distinct points may fall
    // together. Input that is not in columns is copied into two arrays first.
    if (!pts.xs) {
        std::vector<double> xs(static_cast<size_t>(count)), ys(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            xs[static_cast<size_t>(i)] = pts.x(i);
            ys[static_cast<size_t>(i)] = pts.y(i);
        }
        markRingOutlineSteps(count, xs.data(), ys.data(), steps);
    } else {
        markRingOutlineSteps(count, pts.xs, pts.ys, steps);
    }
    int runStart = 0;
    for (int i = 1; i <= count; ++i) {
        // The extra round with i == count counts as an undrawn step, which flushes the last run.
        bool drawn = i < count && steps[static_cast<size_t>(i)];
        if (drawn) continue;
        // The run covers points runStart .. i-1.
        drawPieces(device + runStart, i - runStart, 0, width);
        // The end of a skipped step starts the next run. In the nine-point example the runs are
        // 0..3, 4..7 and the single point 8, which drawPieces drops.
        runStart = i;
    }
}

void fillArea(const DevicePoint* device, int count) {
    // A polygon cannot be cut into pieces the way a polyline can, so one above the limit gets no
    // fill; its outline is still drawn.
    if (count < 3 || count > kPrimitivePieceSize) return;
    const AreaAttributes& a = g.area;
    std::uint8_t pattern[16] = {};
    // The pattern is fetched before anything is drawn: number 0 or a failed lookup means no fill
    // at all.
    if (a.fillKind == kFillPattern && (a.patternNumber <= 0 || !patternBytes(a.patternNumber, pattern)))
        return;
    if (a.fillKind != kFillSolid && a.fillKind != kFillHatch && a.fillKind != kFillCrossHatch &&
        a.fillKind != kFillPattern)
        return;
    switch (a.fillKind) {
    case kFillSolid:
        fillSolid(device, count);
        break;
    case kFillHatch:
        fillHatch(device, count, a.hatchAngle);
        break;
    case kFillCrossHatch:
        fillCrossHatch(device, count, a.hatchAngle);
        break;
    case kFillPattern:
        fillPattern(device, count, std::span<const std::uint8_t, 16>(pattern));
        break;
    default:
        break;
    }
}

int drawAreaPoints(const WorldPoints& pts, int count) {
    if (count <= 0) return 0;
    const AreaAttributes& a = g.area;
    // Converted once; fill and outline share these pixels, so nothing in between may call
    // toSurface again.
    const DevicePoint* device = toSurface(pts, count);
    selectPrimitiveColour(a.fillColour);
    // The fill comes first so that the outline lies on top of it. A negative outline colour then
    // keeps whatever colour the fill selection left.
    fillArea(device, count);
    if (a.outlineOn || a.fillKind == kFillNone) {
        selectPrimitiveColour(a.outlineColour);
        setPenWidth(a.outlineWidth);
        if (a.outlineMode > 0)
            drawRingOutline(pts, device, count, a.outlineWidth);
        else
            drawPieces(device, count, 0, a.outlineWidth);
    }
    return 0;
}

// The arrowhead at points[tip], pointing away from the nearest distinct neighbour in direction
// step (-1: the points before the tip, +1: the points after it). None when all points coincide.
void drawArrowhead(const WorldPoints& pts, int count, int tip, int step) {
    const ArrowAttributes& a = g.arrow;
    double tx = pts.x(tip);
    double ty = pts.y(tip);
    double dx = 0.0;
    double dy = 0.0;
    double len = 0.0;
    // Steps over neighbours that repeat the tip, because a zero-length segment has no direction.
    for (int i = tip + step; i >= 0 && i < count; i += step) {
        dx = pts.x(i) - tx;
        dy = pts.y(i) - ty;
        len = std::sqrt(dx * dx + dy * dy);
        if (len > 0.0) break;
    }
    // Written as a negated test so that a NaN length is rejected too.
    if (!(len > 0.0)) return;
    double ux = dx / len;
    double uy = dy / len;
    double r = a.halfAngle * kPi / 180.0;
    double c = std::cos(r);
    double s = std::sin(r);
    // (ux, uy) points from the tip back along the line; the wings are that vector turned by plus
    // and minus the half angle and scaled to the head length. For tip (10, 0), neighbour (0, 0),
    // length 2 and 30 degrees they end near (8.27, -1) and (8.27, 1).
    double w1x = tx + a.length * (ux * c - uy * s);
    double w1y = ty + a.length * (ux * s + uy * c);
    double w2x = tx + a.length * (ux * c + uy * s);
    double w2y = ty + a.length * (-ux * s + uy * c);
    const DevicePoint head[3] = {worldToSurface(w1x, w1y), worldToSurface(tx, ty), worldToSurface(w2x, w2y)};
    devicePolyline(head, 3);
}

int drawArrowPoints(const WorldPoints& pts, int count) {
    const ArrowAttributes& a = g.arrow;
    selectPrimitiveColour(a.colour);
    drawPieces(toSurface(pts, count), count, a.pattern, a.width);
    if (a.mode == kArrowNone || count < 2) return 0;
    // A patterned shaft leaves the surface's pen width untouched, so the solid heads need it set
    // here.
    setPenWidth(a.width);
    drawArrowhead(pts, count, count - 1, -1);
    if (a.mode == kArrowAtBothEnds) drawArrowhead(pts, count, 0, +1);
    return 0;
}

} // namespace

const PrimitiveState& primitiveState() {
    return g;
}
void resetPrimitiveAttributes() {
    g = PrimitiveState{};
}

PrimitiveAttributeScope::~PrimitiveAttributeScope() {
    // Puts back the stored attributes alone; the surface's current colour and pen width stay as
    // the last drawing left them.
    g = saved_;
}

DevicePoint worldToSurface(double x, double y) {
    DevicePoint p = worldToDevice(x, y);
    DevicePoint o = drawingOrigin();
    return DevicePoint{p.x + o.x, p.y + o.y};
}

void worldToSurfaceMany(const PlanePoint* points, int count, DevicePoint* out) {
    worldToDeviceMany(points, count, out, drawingOrigin());
}

void selectPrimitiveColour(int code) {
    if (code >= 0) setColour(code);
}

// ---- Lines -----------------------------------------------------------------------------------

int setLinePattern(int kind) {
    g.line.pattern = kind < 0 ? 0 : kind;
    return 0;
}
int setLineWidth(int width) {
    g.line.width = width <= 0 ? 1 : width;
    return 0;
}
int setLineColor(int colour) {
    g.line.colour = colour;
    return 0;
}

int drawLineSegment(double x0, double y0, double x1, double y1) {
    // Goes through drawPolyline, so the segment obeys the same line attributes.
    const double xy[4] = {x0, y0, x1, y1};
    return drawPolyline(2, xy);
}

namespace {
int drawLinePoints(const WorldPoints& pts, int count) {
    if (count < 2) return 0;
    selectPrimitiveColour(g.line.colour);
    drawPieces(toSurface(pts, count), count, g.line.pattern, g.line.width);
    return 0;
}
} // namespace

int drawPolyline(int count, const double* xy) {
    return xy ? drawLinePoints(pairs(xy), count) : 0;
}

int drawPolyline(int count, const PlanePoint* points) {
    return points ? drawLinePoints(planePoints(points), count) : 0;
}

int drawPolylineXY(int count, const double* xs, const double* ys) {
    return xs && ys ? drawLinePoints(columns(xs, ys), count) : 0;
}

// ---- Areas -----------------------------------------------------------------------------------

int setFillKind(int kind) {
    g.area.fillKind = kind < 0 ? 0 : kind;
    return 0;
}
int setFillColor(int colour) {
    g.area.fillColour = colour;
    return 0;
}
int setOutlineColor(int colour) {
    g.area.outlineColour = colour;
    return 0;
}
int setOutlineWidth(int width) {
    g.area.outlineWidth = width <= 0 ? 1 : width;
    return 0;
}
int setOutlineOn() {
    g.area.outlineOn = true;
    return 0;
}
int setOutlineOff() {
    g.area.outlineOn = false;
    return 0;
}
int setFillPattern(int number) {
    g.area.patternNumber = number < 0 ? 0 : number;
    return 0;
}
int setHatchAngle(double degrees) {
    // Kept as given; hatchForAngle and crossHatchForAngle reduce it to a hatch style at fill time.
    g.area.hatchAngle = degrees;
    return 0;
}
int setOutlineMode(int mode) {
    g.area.outlineMode = mode < 0 ? 0 : mode;
    return 0;
}

int drawArea(int count, const double* xs, const double* ys) {
    return xs && ys ? drawAreaPoints(columns(xs, ys), count) : 0;
}

int drawArea(int count, const PlanePoint* points) {
    return points ? drawAreaPoints(planePoints(points), count) : 0;
}

// ---- Arrow lines -----------------------------------------------------------------------------

int setArrowStyle(int mode, double length, double halfAngleDegrees, int colour, int width, int pattern) {
    // The mode is stored unchecked: drawArrowPoints gives every value except 0 a head at the end,
    // and value 2 one at the start too.
    g.arrow.mode = mode;
    g.arrow.length = length;
    g.arrow.halfAngle = halfAngleDegrees;
    g.arrow.colour = colour;
    g.arrow.width = width <= 0 ? 1 : width;
    g.arrow.pattern = pattern < 0 ? 0 : pattern;
    return 0;
}

int drawArrowLine(int count, const double* xy) {
    return xy && count >= 2 ? drawArrowPoints(pairs(xy), count) : 0;
}

int drawArrowLine(int count, const PlanePoint* points) {
    return points && count >= 2 ? drawArrowPoints(planePoints(points), count) : 0;
}

// ---- Device marks ----------------------------------------------------------------------------

int drawCrossMark(int x, int y, int colour, int mode) {
    if (mode <= 0) {
        // A black pen ORed with the inverted screen inverts: the second call restores the pixels.
        setColour(0);
        setPenWidth(0);
        setMarkMode();
        deviceSegmentAtOrigin(x - 3, y, x + 4, y);
        deviceSegmentAtOrigin(x, y - 3, x, y + 4);
        // Without this, later drawing would go on combining with the screen instead of replacing
        // it.
        setCopyMode();
        return 0;
    }
    selectPrimitiveColour(colour);
    setPenWidth(0);
    deviceSegmentAtOrigin(x - 3, y, x + 4, y);
    deviceSegmentAtOrigin(x, y - 3, x, y + 4);
    return 0;
}

int drawSquareMark(int x, int y, int colour) {
    selectPrimitiveColour(colour);
    setPenWidth(2);
    DevicePoint o = drawingOrigin();
    // The polyline call does not close a figure, so the first corner is repeated. It takes surface
    // pixels, hence the origin added by hand.
    const DevicePoint square[5] = {{o.x + x - 1, o.y + y - 1},
                                   {o.x + x + 1, o.y + y - 1},
                                   {o.x + x + 1, o.y + y + 1},
                                   {o.x + x - 1, o.y + y + 1},
                                   {o.x + x - 1, o.y + y - 1}};
    devicePolyline(square, 5);
    return 0;
}

int drawWhiteGround(int count, const PlanePoint* corners, bool outlined) {
    Device* device = surfaceTargetDevice();
    if (!device || count < 3 || !corners) return -1;
    const DevicePoint o = drawingOrigin();
    std::vector<DevicePoint> pts;
    pts.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const DevicePoint d = worldToDevice(corners[i].x, corners[i].y);
        pts.push_back({d.x + o.x, d.y + o.y});
    }
    const Rgb white{255, 255, 255};
    // Without an outline the pen is white too, so the edge merges with the ground.
    device->setPen(Pen{PenStyle::Solid, 1, outlined ? Rgb{128, 128, 128} : white});
    device->setBrush(Brush{BrushStyle::Solid, white});
    device->polygon(pts.data(), count);
    // The device was changed behind the surface's record of its tools. The reset also leaves black
    // and pen width 0 selected, so callers must choose their colour again.
    resetPenAndBrush();
    return 0;
}

// ---- Helpers ---------------------------------------------------------------------------------

std::vector<int> polylinePieceStarts(int count) {
    std::vector<int> starts;
    int start = 0;
    // Same arithmetic as drawPieces, and the two must change together; 2000 points give starts 0
    // and 1023.
    while (count - start >= 2) {
        starts.push_back(start);
        start += std::min(kPrimitivePieceSize, count - start) - 1;
    }
    return starts;
}

std::vector<bool> ringOutlineSteps(int count, const double* xs, const double* ys) {
    // The result has count entries even for null arrays, all false.
    std::vector<bool> steps(static_cast<size_t>(count > 0 ? count : 0), false);
    if (!xs || !ys) return steps;
    std::vector<char> drawn;
    markRingOutlineSteps(count, xs, ys, drawn);
    for (int i = 0; i < count; ++i) steps[static_cast<size_t>(i)] = drawn[static_cast<size_t>(i)] != 0;
    return steps;
}

namespace {
// Back to the state before start-up (tests run it around every case).
const StateReset kStateReset{"engine/primitives", [] { g = PrimitiveState{}; }};
} // namespace

} // namespace solvane
