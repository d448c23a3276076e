#include "shadow/sun/sun_geometry.h"

#include "core/geometry/plane_geometry.h"

#include <algorithm>
#include <cmath>

namespace solvane {

int eclipticLongitude(int month, int day, double& lambda) {
    const double d = day;
    switch (month) {
    case 1:
        lambda = (d + 9) + 270;
        break;
    case 2:
        lambda = (d + 40) + 270;
        break;
    case 3:
        if (day == 21)
            lambda = 0;
        else if (day > 21)
            lambda = (d - 21) * kSpringRate;
        else
            lambda = 360 - (21 - d);
        break;
    case 4:
        lambda = (d + 10) * kSpringRate;
        break;
    case 5:
        lambda = (d + 40) * kSpringRate;
        break;
    case 6:
        if (day == 21)
            lambda = 90;
        else if (day > 21)
            lambda = (d - 21) * kSummerRate + 90;
        else
            lambda = 90 - (21 - d) * kSpringRate;
        break;
    case 7:
        lambda = (d + 9) * kSummerRate + 90;
        break;
    case 8:
        lambda = (d + 40) * kSummerRate + 90;
        break;
    case 9:
        if (day == 23)
            lambda = 180;
        else if (day > 23)
            lambda = (d - 23) + 180;
        else
            lambda = 180 - (23 - d) * kSummerRate;
        break;
    case 10:
        lambda = (d + 7) + 180;
        break;
    case 11:
        lambda = (d + 38) + 180;
        break;
    case 12:
        // Before the solstice December runs at the summer rate, after it at one degree a day.
        if (day == 22)
            lambda = 270;
        else if (day > 22)
            lambda = (d - 22) + 270;
        else
            lambda = 270 - (22 - d) * kSummerRate;
        break;
    default:
        return -1;
    }
    return 0;
}

int sunForDate(int month, int day, SunDate& sun) {
    double lambda = 0.0;
    if (eclipticLongitude(month, day, lambda) < 0) return -1;
    sun.lambda = lambda;
    sun.equationOfTime = 9.8 * std::sin(lambda * 0.011111111111111112 * kPi) -
                         7.6 * std::cos((lambda - 15) * 0.005555555555555556 * kPi);
    if (lambda == 0.0) {
        sun.declination = 0.0;
    } else {
        // asin(sin(epsilon) x sin(lambda)), written through the arctangent.
        const double s = std::sin(kPi * lambda / 180.0);
        const double x = 1.0 / (std::sin(kPi * kObliquityFactor) * s);
        double delta = std::atan2(1.0 / std::sqrt(x * x - 1.0), 1.0);
        if (s < 0) delta = -delta;
        sun.declination = delta;
    }
    return 0;
}

namespace {
constexpr double kBoxMargin = 1e-7;
// Below this sine of the angle between an edge and the shadow direction the facing is decided
// from the angles themselves.
constexpr double kFacingSineThreshold = 1e-9;
// asin that tolerates a ratio pushed just beyond +-1 by rounding.
double clampedAsin(double v) {
    return std::asin(std::clamp(v, -1.0, 1.0));
}
} // namespace

SunPosition sunAltitudeAzimuth(double phi, double delta, double hourAngle) {
    SunPosition p;
    const double h =
        clampedAsin(std::cos(hourAngle) * std::cos(delta) * std::cos(phi) + std::sin(delta) * std::sin(phi));
    const double sA = std::sin(hourAngle) * std::cos(delta) / std::cos(h);
    const double cA = (std::sin(h) * std::sin(phi) - std::sin(delta)) / (std::cos(h) * std::cos(phi));
    const double e = clampedAsin(sA);
    double a;
    if (cA >= 0)
        a = e;
    else if (sA >= 0)
        a = kPi - e;
    else
        a = -e - kPi;
    p.altitude = h;
    p.azimuth = a;
    return p;
}

double diagramHourAngle(int hour, int solarTimeMode, double longitude, double equationOfTime) {
    double h = 15.0 * hour - 180.0;
    if (solarTimeMode == 0) h += longitude - kStandardMeridian + equationOfTime * kMinutesToDegrees;
    return h;
}

double clockHourAngle(double t, double longitude, double equationOfTime) {
    return (t - 12.0) * 15.0 + longitude - kStandardMeridian + equationOfTime * kMinutesToDegrees;
}

double shadowDirection(double azimuth) {
    return 90.0 - azimuth * 180.0 / kPi;
}

double shadowLength(double height, double planeHeight, double tanAltitude) {
    if (!(height >= 0.0) || !(height > planeHeight) || !(tanAltitude > 0.0)) return -1.0;
    return (height - planeHeight) / tanAltitude;
}

double signedArea(int n, const PlanePoint* figure) {
    if (n < 1) return 0.0;
    // Relative to the first point, so that large plane coordinates keep their precision.
    const PlanePoint o = figure[0];
    double s = 0.0;
    for (int i = 0; i + 1 < n; ++i)
        s += (figure[i].x - o.x) * (figure[i + 1].y - o.y) - (figure[i + 1].x - o.x) * (figure[i].y - o.y);
    return s / 2.0;
}

bool counterclockwiseCopy(int n, const PlanePoint* figure, PlanePoint* out) {
    const bool reverse = n > 2 && signedArea(n, figure) < 0.0;
    if (reverse)
        std::reverse_copy(figure, figure + n, out);
    else
        std::copy(figure, figure + n, out);
    return reverse;
}

void edgeFacing(int n, const PlanePoint* figure, double direction, std::int16_t* facing) {
    const double rad = direction * kPi / 180.0;
    const double dx = std::cos(rad), dy = std::sin(rad);
    const double dirAngle = vectorAngle(dy, dx);
    for (int k = 0; k + 1 < n; ++k) {
        const double ex = figure[k + 1].x - figure[k].x, ey = figure[k + 1].y - figure[k].y;
        // Clearly to the left of the direction, b lies in (0, pi'): displaced; clearly to the
        // right, in (pi', 2pi'): kept. Only edges (nearly) parallel to it need the angles.
        const double cross = dx * ey - dy * ex;
        const double len = std::sqrt(ex * ex + ey * ey);
        if (std::fabs(cross) > kFacingSineThreshold * len) {
            facing[k] = cross > 0 ? -1 : 1;
            continue;
        }
        double b = vectorAngle(ey, ex) - dirAngle;
        if (b < 0) b += 2.0 * kPi;
        facing[k] = b <= kPi ? -1 : 1;
    }
}

int prismShadowOutline(int n, const PlanePoint* figure, double direction, const std::int16_t* facing,
                       double length, PlanePoint* out) {
    if (n < 2) return 0;
    const double rad = direction * kPi / 180.0;
    const double dx = length * std::cos(rad);
    const double dy = length * std::sin(rad);
    int count = 0;
    for (int k = 0; k <= n - 2; ++k) {
        const bool prevKept = facing[k == 0 ? n - 2 : k - 1] > 0;
        const bool curKept = facing[k] > 0;
        const PlanePoint p = figure[k];
        const PlanePoint s{p.x + dx, p.y + dy};
        if (prevKept) {
            out[count++] = p;
            if (!curKept) out[count++] = s;
        } else {
            out[count++] = s;
            if (curKept) out[count++] = p;
        }
    }
    out[count] = out[0];
    return count + 1;
}

namespace {

// The kept points of loop removal in blocks, each with the box of its points, so that a new
// segment skips whole blocks whose box lies clearly apart from its own. A block is skipped only
// when every one of its segments would be skipped by the same test, so the first crossing found
// is the one the plain search finds.
class KeptBlocks {
public:
    explicit KeptBlocks(int m) : size_(std::max(kMinBlock, (m + kMaxBlocks - 1) / kMaxBlocks)) {}

    // Segment j runs from q[j] to q[j + 1]; block b holds segments b * size .. b * size + size - 1.
    int size() const { return size_; }

    // Makes block b's box cover its points up to index last (the points up to last are kept).
    const PlaneBox& box(int b, int last, const PlanePoint* q) {
        Block& k = blocks_[b];
        const int first = b * size_;
        for (int i = first + k.points; i <= last; ++i) {
            const PlanePoint p = q[i];
            if (k.points++ == 0) k.box = PlaneBox{p.x, p.y, p.x, p.y};
            k.box.xmin = std::min(k.box.xmin, p.x);
            k.box.ymin = std::min(k.box.ymin, p.y);
            k.box.xmax = std::max(k.box.xmax, p.x);
            k.box.ymax = std::max(k.box.ymax, p.y);
        }
        return k.box;
    }

    // The points after index j change: blocks forget them.
    void cutAfter(int j, const PlanePoint* q) {
        for (int b = 0; b < kMaxBlocks && b * size_ <= j + size_; ++b) {
            Block& k = blocks_[b];
            const int keep = j + 1 - b * size_;
            if (k.points <= keep) continue;
            k.points = 0;
            if (keep > 0) box(b, j, q);
        }
        for (int b = (j + 1) / size_ + 1; b < kMaxBlocks; ++b) blocks_[b].points = 0;
    }

private:
    static constexpr int kMinBlock = 16;
    static constexpr int kMaxBlocks = 64;
    struct Block {
        PlaneBox box;
        int points = 0;
    };
    int size_;
    Block blocks_[kMaxBlocks];
};

bool apart(const PlaneBox& b, double minX, double minY, double maxX, double maxY) {
    return b.xmax < minX || b.xmin > maxX || b.ymax < minY || b.ymin > maxY;
}

} // namespace

int removeOutlineLoops(int m, PlanePoint* q) {
    if (m < 4) return m;
    // Start on the lowest point: it lies on the outer boundary.
    int lowest = 0;
    for (int i = 1; i <= m - 2; ++i)
        if (q[i].y < q[lowest].y) lowest = i;
    if (lowest != 0) {
        std::rotate(q, q + lowest, q + (m - 1));
        q[m - 1] = q[0];
    }
    KeptBlocks blocks(m);
    const int size = blocks.size();
    int c = 3;
    for (int i = 3; i <= m - 1; ++i) {
        const PlanePoint p = q[i];
        const PlanePoint last = q[c - 1];
        // The new segment cannot cross a kept segment whose box lies clearly apart from its own
        // (the margin keeps rounding at touching ends out of this shortcut).
        const double minX = std::min(last.x, p.x) - kBoxMargin, maxX = std::max(last.x, p.x) + kBoxMargin;
        const double minY = std::min(last.y, p.y) - kBoxMargin, maxY = std::max(last.y, p.y) + kBoxMargin;
        int cut = -1;
        PlanePoint crossing;
        const int lastSegment = c - 3;
        for (int first = 0; first <= lastSegment && cut < 0; first += size) {
            const int end = std::min(first + size - 1, lastSegment);
            if (apart(blocks.box(first / size, end + 1, q), minX, minY, maxX, maxY)) continue;
            for (int j = first; j <= end; ++j) {
                const PlanePoint a = q[j], b = q[j + 1];
                if ((a.x < minX && b.x < minX) || (a.x > maxX && b.x > maxX) || (a.y < minY && b.y < minY) ||
                    (a.y > maxY && b.y > maxY))
                    continue;
                double t = 0.0;
                PlanePoint at;
                if (segmentIntersection(last, p, a, b, t, at) && t > 0.0 && t < 1.0) {
                    cut = j;
                    crossing = at;
                    break;
                }
            }
        }
        if (cut >= 0) {
            q[cut + 1] = crossing;
            q[cut + 2] = p;
            c = cut + 3;
            blocks.cutAfter(cut, q);
        } else {
            q[c++] = p;
        }
    }
    q[c] = q[0];
    return c + 1;
}

int cliffShadow(PlanePoint p1, PlanePoint p2, double startDiff, double endDiff, double planeHeight,
                double direction, double tanAltitude, PlanePoint out[5]) {
    if (!(startDiff > planeHeight) && !(endDiff > planeHeight)) return 0;
    if (!(tanAltitude > 0.0)) return 0;
    const double ls = (startDiff - planeHeight) / tanAltitude;
    const double le = (endDiff - planeHeight) / tanAltitude;
    const double rad = direction * kPi / 180.0;
    const double c = std::cos(rad), s = std::sin(rad);
    const PlanePoint s1{p1.x + ls * c, p1.y + ls * s};
    const PlanePoint s2{p2.x + le * c, p2.y + le * s};
    if (ls * le > 0) {
        out[0] = p1;
        out[1] = p2;
        out[2] = s2;
        out[3] = s1;
        out[4] = p1;
        return 5;
    }
    // The top of the cliff meets the plane at e between its two ends.
    const double dx = p2.x - p1.x, dy = p2.y - p1.y;
    const double len = std::sqrt(dx * dx + dy * dy);
    PlanePoint e = p1;
    if (len > 0.0) {
        const double along = len * std::fabs(ls) / (std::fabs(ls) + std::fabs(le));
        e = PlanePoint{p1.x + dx / len * along, p1.y + dy / len * along};
    }
    if (ls > 0) {
        out[0] = p1;
        out[1] = e;
        out[2] = s1;
        out[3] = p1;
    } else {
        out[0] = p2;
        out[1] = s2;
        out[2] = e;
        out[3] = p2;
    }
    return 4;
}

int buildOffsetEdges(int n, const PlanePoint* figure, double distance, OffsetEdge* edges) {
    if (n < 2) return 0;
    const int count = n - 1;
    for (int k = 0; k < count; ++k) {
        const PlanePoint a = figure[k], b = figure[k + 1];
        const double dx = b.x - a.x, dy = b.y - a.y;
        const double len = std::sqrt(dx * dx + dy * dy);
        // A repeated point has no direction: its edge stays on the figure.
        const double ux = len > 0.0 ? dy / len : 0.0;
        const double uy = len > 0.0 ? -dx / len : 0.0;
        edges[k].start = OffsetVertex{{a.x + distance * ux, a.y + distance * uy}, a, 0};
        edges[k].end = OffsetVertex{{b.x + distance * ux, b.y + distance * uy}, b, 1};
    }
    // Concave corners: consecutive offset edges cross, so no arc is drawn there.
    for (int k = 0; count > 1 && k < count; ++k) {
        OffsetEdge& earlier = edges[k];
        const OffsetEdge& later = edges[(k + 1) % count];
        double t = 0.0;
        PlanePoint at;
        if (segmentIntersection(earlier.start.offset, earlier.end.offset, later.start.offset,
                                later.end.offset, t, at) &&
            t > 0.0 && t < 1.0)
            earlier.end.arc = 0;
    }
    return count;
}

int arcPoints(PlanePoint centre, PlanePoint a, PlanePoint b, PlanePoint* out) {
    out[0] = a;
    const double ux = a.x - centre.x, uy = a.y - centre.y;
    const double wx = b.x - centre.x, wy = b.y - centre.y;
    const double uu = ux * ux + uy * uy;
    if (!(uu > 0.0)) return 1;
    // Rounding can push the ratio of a nearly straight corner just beyond 1. Coordinates so
    // large that the ratio is no number (or not finite) give no arc, rather than an arc count
    // that no integer holds.
    const double ratio = (wx * ux + wy * uy) / uu;
    if (!std::isfinite(ratio)) return 1;
    const double theta = std::acos(std::clamp(ratio, -1.0, 1.0));
    const int count = static_cast<int>(theta * kDegreesPerRadian / kArcStepDegrees) + 1;
    if (count <= 1) return 1;
    const double ct = std::cos(theta), st = std::sin(theta);
    const double rx = ux * ct - uy * st, ry = ux * st + uy * ct;
    // Rotating counterclockwise does not reach b: the corner turns the other way.
    if (std::fabs(centre.x + rx - b.x) > kArcEndTolerance ||
        std::fabs(centre.y + ry - b.y) > kArcEndTolerance)
        return 1;
    int written = 1;
    for (int k = 1; k <= count - 1; ++k) {
        const double phi = theta * k / count;
        const double c = std::cos(phi), s = std::sin(phi);
        out[written++] = PlanePoint{centre.x + ux * c - uy * s, centre.y + ux * s + uy * c};
    }
    return written;
}

int offsetOutline(int edgeCount, const OffsetEdge* edges, PlanePoint* out, int capacity) {
    if (edgeCount < 1) return 0;
    const int vertexCount = 2 * edgeCount;
    auto vertexAt = [edges](int v) -> const OffsetVertex& {
        return (v % 2 == 0) ? edges[v / 2].start : edges[v / 2].end;
    };
    int count = 0;
    // Room for one arc, the closing point and the point loop removal may add.
    auto room = [&](int needed) { return count + needed + 2 <= capacity; };
    if (!room(1)) return -1;
    out[count++] = vertexAt(0).offset;
    PlanePoint arc[kMaxArcPoints];
    for (int v = 1; v < vertexCount; ++v) {
        const OffsetVertex& vx = vertexAt(v);
        if (vx.arc == 0) {
            if (!room(1)) return -1;
            out[count++] = vx.offset;
            continue;
        }
        const PlanePoint next = vertexAt(v + 1 < vertexCount ? v + 1 : 0).offset;
        const int k = arcPoints(vx.vertex, vx.offset, next, arc);
        if (!room(k)) return -1;
        for (int i = 0; i < k; ++i) out[count++] = arc[i];
    }
    out[count++] = out[0];
    return removeOutlineLoops(count, out);
}

} // namespace solvane
