// The special region: its buffers, its file, its drawing and the edits of its outline.

#include "engine/primitives/primitives.h"

#include "core/geometry/plane_geometry.h"
#include "engine/surface/surface.h"
#include "engine/view/view_transform.h"
#include "mapoptions/regions/region_internal.h"
#include "mapoptions/regions/special_region.h"
#include "platform/allocation.h"
#include "platform/binio.h"
#include "platform/files.h"
#include "platform/module_state.h"
#include "usermap/store/user_map.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

namespace solvane {
namespace {

// Keeps one closed outline in world coordinates, stores it as a line file, paints the view around
// it and applies the edits asked for by the mouse commands. Nearly everything works on the single
// state object m, while the ring walk and the interior-point search take a point list from the
// caller. Loading allocates the buffers and has to come first: drawing and the point edits return
// early without them. An edit changes the points in place and raises changeCount, and only a
// raised count makes the save at release write the file. The edits rely on the last point
// repeating the first.
struct RegionState {
    SpecialRegion region;
    std::unique_ptr<PlanePoint[]> points;       // the outline
    std::unique_ptr<DevicePoint[]> deviceInput; // polyline input of the commands
    std::unique_ptr<PlanePoint[]> worldInput;
    std::unique_ptr<double[]> fillX; // the cut-out polygon
    std::unique_ptr<double[]> fillY;
    std::unique_ptr<DevicePoint[]> fillDevice; // the same in device pixels, for long outlines
};

RegionState m;

// Loading frees everything again when one allocation fails, so the buffers exist together or not
// at all. That is why the edits that need only the outline can test m.points alone.
bool allocated() {
    return m.points && m.deviceInput && m.worldInput && m.fillX && m.fillY && m.fillDevice;
}

void freeBuffers() {
    m.points.reset();
    m.deviceInput.reset();
    m.worldInput.reset();
    m.fillX.reset();
    m.fillY.reset();
    m.fillDevice.reset();
}

// Compares each axis on its own instead of the true distance: two points 0.0015 apart in both x
// and y are near at a tolerance of 0.002, although they lie about 0.0021 apart.
bool near(const PlanePoint& a, const PlanePoint& b, double tolerance) {
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance;
}

// A single point would equal itself and count as closed, leaving no vertex to pick or delete;
// hence the lower limit of 2. The test uses ==, not the ring tolerance.
bool closed(int count, const PlanePoint* p) {
    return count >= 2 && p[count - 1] == p[0];
}

// Vertices that can be picked: all but the closing point.
int vertexCount() {
    const int n = m.region.pointCount;
    return closed(n, m.points.get()) ? n - 1 : n;
}

// Twice the signed area (positive counter-clockwise) of a closed list.
double signedArea2(int n, const PlanePoint* p) {
    // The list has to repeat its first point at the end, or the last edge is missing from the sum.
    // The triangle (0,0), (4,0), (0,3), (0,0) gives 0 + 12 + 0 = 12, twice its area of 6, and the
    // same points in reverse give -12.
    double s = 0.0;
    for (int i = 1; i < n; ++i) s += p[i - 1].x * p[i].y - p[i].x * p[i - 1].y;
    return s;
}

// ---- Drawing ---------------------------------------------------------------------------------------

void xMark(PlanePoint p, int colour, int width) {
    const DevicePoint d = worldToSurface(p.x, p.y);
    const int h = kRegionMarkHalfSize;
    selectPrimitiveColour(colour);
    setPenWidth(width);
    deviceSegment(d.x - h, d.y - h, d.x + h, d.y + h);
    deviceSegment(d.x - h, d.y + h, d.x + h, d.y - h);
}

void drawEditOutline() {
    const int n = m.region.pointCount;
    // An empty outline has no point 0 for the mark below.
    if (n < 1) return;
    setLinePattern(0);
    setLineWidth(1);
    setLineColor(kRegionEditLineColour);
    drawPolyline(n, m.points.get());
    const int vertices = vertexCount();
    for (int i = 0; i < vertices; ++i) xMark(m.points[i], kRegionVertexMarkColour, 1);
    // Vertex 0 already got a thin mark in the loop; this wider one has to come later to cover it.
    xMark(m.points[0], kRegionFirstVertexColour, 2);
    setPenWidth(1);
}

// Everything in the view outside the outline, painted by the even-odd rule.
void drawCutOut() {
    const auto corners = viewCorners();
    int count = 0;
    auto add = [&](double x, double y) {
        m.fillX[count] = x;
        m.fillY[count] = y;
        ++count;
    };
    // The path runs round the view, back to its first corner, along the outline and again to that
    // corner. The step from the corner to the outline is thus walked out and back and encloses
    // nothing, so the even-odd rule leaves just the inside of the outline unpainted. With the
    // outline that makes pointCount + 6 points, which is what kRegionFillCapacity allows for.
    for (int i = 0; i < 4; ++i) add(corners[i].x, corners[i].y);
    add(corners[0].x, corners[0].y);
    for (int i = 0; i < m.region.pointCount; ++i) add(m.points[i].x, m.points[i].y);
    add(corners[0].x, corners[0].y);

    if (count <= kPrimitivePieceSize) {
        setFillKind(kFillSolid);
        setFillColor(kRegionFillColour);
        // Without this the border of the polygon, including the connecting step from the view
        // corner, could be stroked as a line. It is switched on again after the fill for whoever
        // draws next.
        setOutlineOff();
        drawArea(count, m.fillX.get(), m.fillY.get());
        setOutlineOn();
        setFillKind(kFillNone);
    } else {
        // The area primitive fills at most kPrimitivePieceSize points; a longer outline is
        // filled on the surface directly so that it is cut out all the same.
        for (int i = 0; i < count; ++i) m.fillDevice[i] = worldToSurface(m.fillX[i], m.fillY[i]);
        selectPrimitiveColour(kRegionFillColour);
        fillSolid(m.fillDevice.get(), count);
    }
}

void drawRings() {
    setLinePattern(0);
    setLineWidth(m.region.outlineWidth);
    setLineColor(m.region.outlineColour);
    // Each ring is its own polyline, so the segments that join an outer ring to its holes are not
    // drawn, although the fill follows them.
    for (const RegionRing& r : regionRings(m.region.pointCount, m.points.get()))
        drawPolyline(r.last - r.first + 1, m.points.get() + r.first);
    setLineWidth(1);
}

} // namespace

// Non-null means that all buffers exist, so a caller that has checked this one may use
// regionWorldInput() as well.
DevicePoint* regionDeviceInput() {
    return allocated() ? m.deviceInput.get() : nullptr;
}

PlanePoint* regionWorldInput() {
    return allocated() ? m.worldInput.get() : nullptr;
}

// The reference stays valid for the whole run, but it shows live state: a load, an edit or a
// setter changes the values behind it.
const SpecialRegion& specialRegion() {
    return m.region;
}

const PlanePoint* regionPoints() {
    return m.points.get();
}

// ---- Lifecycle ----------------------------------------------------------------------------------

int loadSpecialRegionFrom(const std::string& dir) {
    // Starting from nothing lets a second load replace the first. The fresh SpecialRegion also
    // sets changeCount to 0, so a region that is merely loaded is not written back.
    freeBuffers();
    m.region = SpecialRegion{};
    if (!allocateArray(m.points, kRegionPointCapacity)) {
        freeBuffers();
        return -1;
    }
    if (!allocateArray(m.deviceInput, kRegionInputCapacity) ||
        !allocateArray(m.worldInput, kRegionInputCapacity) || !allocateArray(m.fillX, kRegionFillCapacity) ||
        !allocateArray(m.fillY, kRegionFillCapacity) || !allocateArray(m.fillDevice, kRegionFillCapacity)) {
        freeBuffers();
        return -2;
    }
    // The outline buffer must exist by now, as the reader copies into it. Its result is dropped on
    // purpose: without a usable file the program starts with no region.
    readSpecialRegionFile(joinPath(dir, kRegionFileBase, kRegionFileExtension));
    return 0;
}

int loadSpecialRegion() {
    return loadSpecialRegionFrom(userMapDirectory());
}

int saveSpecialRegion() {
    return saveSpecialRegionTo(userMapDirectory());
}

void releaseSpecialRegion() {
    // Saving has to precede freeing, which clears both the points and the change count that the
    // save looks at.
    saveSpecialRegion();
    freeSpecialRegion();
}

void freeSpecialRegion() {
    freeBuffers();
    m.region = SpecialRegion{};
}

int readSpecialRegionFile(const std::string& path) {
    if (!m.points) return 1;
    File f(path, "rb");
    if (!f) return 1;
    char head[kLineHeaderSize];
    if (std::fread(head, 1, sizeof head, f.get()) != sizeof head) return -1;
    ByteReader h(head, sizeof head);
    LineRecordHeader header;
    header.first = h.i32();
    header.second = h.i32();
    header.pointCount = h.i16();
    header.reserved = h.i16();
    const int count = header.pointCount;
    // Checked before the count is used as a size: a negative one would turn into a huge unsigned
    // number, and one above the capacity would overrun the outline buffer at the copy below.
    if (count < 0 || count > kRegionPointCapacity) return -2;

    std::string body(static_cast<size_t>(count) * kLinePointSize, '\0');
    if (!body.empty() && std::fread(body.data(), 1, body.size(), f.get()) != body.size()) return -3;
    ByteReader r(body);
    // Points are decoded into a local list and reach m only after the last check, so that any
    // early return leaves the current region untouched.
    std::vector<PlanePoint> pts(count);
    for (PlanePoint& p : pts) {
        p.x = r.f64();
        p.y = r.f64();
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return -4;
    }
    // An outline is closed; one stored open is closed here when there is room for the point.
    if (count >= 2 && !(pts.back() == pts.front())) {
        if (count == kRegionPointCapacity) return -2;
        pts.push_back(pts.front());
    }
    std::copy(pts.begin(), pts.end(), m.points.get());
    m.region.header = header;
    m.region.pointCount = static_cast<int>(pts.size());
    m.region.regionSet = 1;
    return 0;
}

int saveSpecialRegionTo(const std::string& dir) {
    // Display settings are not part of the file and their setters leave changeCount alone, so
    // changing only those writes nothing.
    if (!m.points || m.region.regionSet != 1 || m.region.changeCount <= 0) return 1;
    ByteWriter w;
    w.i32(m.region.header.first);
    w.i32(m.region.header.second);
    // The live count is written, not the one in the header, which may be out of date after edits.
    // At most 5001 points fit a 16-bit value.
    w.i16(static_cast<std::int16_t>(m.region.pointCount));
    w.i16(m.region.header.reserved);
    for (int i = 0; i < m.region.pointCount; ++i) {
        w.f64(m.points[i].x);
        w.f64(m.points[i].y);
    }
    if (writeFileAtomically(joinPath(dir, kRegionFileBase, kRegionFileExtension), w.data()) != 0) return -1;
    // Reached only after a successful write. After a failure changeCount keeps its value and a
    // later save tries again.
    m.region.header.pointCount = static_cast<std::int16_t>(m.region.pointCount);
    m.region.changeCount = 0;
    return 0;
}

// ---- Display ------------------------------------------------------------------------------------

std::vector<RegionRing> regionRings(int count, const PlanePoint* p) {
    // Each ring runs from its start to the first later point near that start. For A B C A H I J H
    // A, an outer ring, a hole and the closing point, the walk finds [0,3], then [4,7], and the
    // lone closing point at 8 is dropped because a range needs two points.
    std::vector<RegionRing> rings;
    int start = 0;
    int told = 0;
    auto add = [&](int first, int last) {
        if (last > first) rings.push_back({first, last});
    };
    while (start < count) {
        // After ten rings the remaining points become one last range, whatever their shape.
        if (told == kRegionRingLimit - 1) {
            add(start, count - 1);
            break;
        }
        int end = -1;
        for (int j = start + 1; j < count; ++j) {
            if (near(p[j], p[start], kRegionRingTolerance)) {
                end = j;
                break;
            }
        }
        // No later point comes back to this start, so the rest is kept as an open range.
        if (end < 0) {
            add(start, count - 1);
            break;
        }
        add(start, end);
        ++told;
        int next = end + 1;
        if (next < count && near(p[next], p[end], kRegionRingTolerance)) ++next; // the joint
        start = next;
    }
    return rings;
}

void drawSpecialRegion() {
    if (!allocated()) return;
    const SpecialRegion& r = m.region;
    // Mode 0 is the one that cuts out. More than 3 points means at least a triangle with its
    // closing point. The ring outline depends on the cut-out, while the editing outline further
    // down is independent of it.
    if (r.cutOutMode == 0 && r.regionSet == 1 && r.pointCount > 3) {
        drawCutOut();
        if (r.outlineShown == 1) drawRings();
    }
    if (r.editOutlineShown == 1) drawEditOutline();
}

void setRegionCutOutMode(int mode) {
    m.region.cutOutMode = mode == 0 ? 0 : 1;
}
void setRegionOutlineShown(int shown) {
    m.region.outlineShown = shown == 1 ? 1 : 0;
}
void setRegionOutlineWidth(int width) {
    if (width >= 1 && width <= 3) m.region.outlineWidth = width;
}
void setRegionOutlineColour(int colour) {
    m.region.outlineColour = colour;
}
void setRegionEditOutlineShown(int shown) {
    m.region.editOutlineShown = shown == 1 ? 1 : 0;
}

// ---- Editing ------------------------------------------------------------------------------------

bool regionInteriorPoint(int n, const PlanePoint* p, PlanePoint& inside) {
    const PlaneBox box = boundingBox(n, p);
    const PlanePoint centre{(box.xmin + box.xmax) / 2.0, (box.ymin + box.ymax) / 2.0};
    // Only the result 1 counts as inside. For most compact shapes the centre of the box already
    // passes and no search is needed.
    if (pointInPolygon(n, p, centre) == 1) {
        inside = centre;
        return true;
    }
    static const int dx[8] = {-1, -1, 0, 1, 1, 1, 0, -1}; // west, then clockwise round
    static const int dy[8] = {0, 1, 1, 1, 0, -1, -1, -1};
    const double hx = (box.xmax - box.xmin) / 2.0;
    const double hy = (box.ymax - box.ymin) / 2.0;
    // The steps get finer by 1.3 each round; an outline narrower than about 1/250 of its box
    // along every direction (or one without an inside) is given up.
    constexpr int kFinestDivision = 250;
    // The divisions run 7, 9, 11, 14, 18, 23 and so on up to 227. The cast rounds down, so a start
    // of 3 would never grow (3.9 becomes 3) and the loop would not end.
    for (int divisions = 7; divisions <= kFinestDivision; divisions = static_cast<int>(divisions * 1.3)) {
        // k starts at 1 because the centre was tested already, and stops before divisions because
        // k equal to it would land on the border of the box.
        for (int k = 1; k < divisions; ++k) {
            for (int d = 0; d < 8; ++d) {
                const PlanePoint q{centre.x + (k * hx / divisions) * dx[d],
                                   centre.y + (k * hy / divisions) * dy[d]};
                if (pointInPolygon(n, p, q) == 1) {
                    inside = q;
                    return true;
                }
            }
        }
    }
    return false;
}

int setRegionOutline(int n, const PlanePoint* points) {
    if (!allocated() || !points || n < 3 || n > kRegionInputCapacity) return -1;
    // Works on a copy, so a refused outline leaves the region as it was and the caller's points
    // are not reversed. With 5000 input points the closing point brings it to exactly
    // kRegionPointCapacity.
    std::vector<PlanePoint> outline(points, points + n);
    outline.push_back(outline.front());
    const int count = n + 1;
    // An outline without area (all points on one line) has no inside: refused.
    const PlaneBox box = boundingBox(count, outline.data());
    const double area2 = signedArea2(count, outline.data());
    const double boxArea = (box.xmax - box.xmin) * (box.ymax - box.ymin);
    // The limit is relative to the box, so it works alike for small and large outlines: a 100 by
    // 100 box refuses a doubled area of 0.00001 or less. Writing !(boxArea > 0.0) also catches a
    // NaN.
    if (!std::isfinite(area2) || !(boxArea > 0.0) || std::fabs(area2) <= 1e-9 * boxArea) return -2;
    PlanePoint inside;
    int orientation = area2 > 0.0 ? 1 : -1; // when the search finds no inside point
    if (regionInteriorPoint(count, outline.data(), inside))
        orientation = orientationAround(count, outline.data(), inside);
    if (orientation < 0) reverseOrder(count, outline.data());
    std::copy(outline.begin(), outline.end(), m.points.get());
    m.region.pointCount = count;
    m.region.regionSet = 1;
    ++m.region.changeCount;
    return 0;
}

int findRegionVertex(PlanePoint p) {
    if (!m.points) return -1;
    // The pick size is fixed in pixels, so its world size follows the zoom. With a pixel of 0.5
    // units a vertex has to lie less than 1.5 units away on both axes.
    const double tolerance = kRegionPickTolerancePixels * pixelSize().x;
    const int vertices = vertexCount();
    for (int i = 0; i < vertices; ++i)
        if (std::fabs(m.points[i].x - p.x) < tolerance && std::fabs(m.points[i].y - p.y) < tolerance)
            return i;
    return -1;
}

int moveRegionVertex(int i, PlanePoint p) {
    if (!m.points || i < 0 || i >= vertexCount()) return -1;
    // Has to be asked before the point is overwritten: once vertex 0 has moved, it no longer
    // equals the closing point and the outline would look open.
    const bool wasClosed = closed(m.region.pointCount, m.points.get());
    m.points[i] = p;
    if (i == 0 && wasClosed) m.points[m.region.pointCount - 1] = p;
    ++m.region.changeCount;
    return 0;
}

int mergeRegionVertices(DevicePoint lower, DevicePoint upper) {
    if (!m.points) return 0;
    const int vertices = vertexCount();
    int first = -1;
    int found = 0;
    for (int i = 0; i < vertices; ++i) {
        const DevicePoint d = worldToDevice(m.points[i].x, m.points[i].y);
        if (d.x < lower.x || d.x > upper.x || d.y < lower.y || d.y > upper.y) continue;
        ++found;
        // The lowest index found is the one that keeps its place. If vertex 0 is in the rectangle
        // it is that one, so its coordinates never change here and the closing point still matches
        // it.
        if (first < 0)
            first = i;
        else
            m.points[i] = m.points[first];
    }
    // The vertices now sharing one place are repeated points, which the thinning removes; n comes
    // back as the new count.
    if (found >= 2) {
        int n = m.region.pointCount;
        thinPolyline(kRegionMergeTolerance, n, m.points.get());
        m.region.pointCount = n;
        ++m.region.changeCount;
    }
    return found;
}

int deleteRegionVertex(int i) {
    if (!m.points || i < 0 || i >= vertexCount()) return -1;
    int& n = m.region.pointCount;
    // Everything behind vertex i, the closing point included, moves down one place. Deleting
    // vertex 0 of A B C D A leaves B C D A, and the line that rewrites the last point turns it
    // into B C D B. Its guard covers the removal of the very last point.
    std::copy(m.points.get() + i + 1, m.points.get() + n, m.points.get() + i);
    --n;
    if (n > 0) m.points[n - 1] = m.points[0];
    ++m.region.changeCount;
    return 0;
}

int insertRegionPoints(int i, int n, const PlanePoint* points) {
    if (!m.points || !points || n < 1 || i < 0 || i >= vertexCount()) return -1;
    const int count = m.region.pointCount;
    if (count + n > kRegionPointCapacity) return -2;
    PlanePoint* p = m.points.get();
    // Copied from the back because the ranges overlap. With 5 points, i = 1 and n = 2, points 2 to
    // 4 move to 4 to 6 and the new ones fill 2 and 3. As i is never the closing point, that point
    // stays last.
    std::copy_backward(p + i + 1, p + count, p + count + n);
    std::copy(points, points + n, p + i + 1);
    m.region.pointCount = count + n;
    ++m.region.changeCount;
    return 0;
}

namespace {
// Back to the state before start-up (tests run it around every case).
const StateReset kStateReset{"mapoptions/regions", [] { m = RegionState{}; }};
} // namespace

} // namespace solvane
