/*
 * Answers questions about points, polylines and polygons in plane coordinates: angles,
 * intersections, inside tests, areas, nearest points, thinning and clipping. The polygon tests and
 * orientationAround rest on angleSum, which adds up the turns seen from a point. interiorPoint
 * joins windingSide with rays cast through segmentIntersection, and clipPolylineToBox runs
 * clipSegmentToBox on segment after segment while tracking whether it is inside the box. The
 * caller owns the arrays; thinPolyline and reverseOrder change theirs in place.
 */
#include "core/geometry/plane_geometry.h"

#include <algorithm>
#include <cmath>

namespace solvane {
namespace {

PlanePoint sub(PlanePoint a, PlanePoint b) {
    return {a.x - b.x, a.y - b.y};
}
double cross(PlanePoint a, PlanePoint b) {
    return a.x * b.y - a.y * b.x;
}
double dot(PlanePoint a, PlanePoint b) {
    return a.x * b.x + a.y * b.y;
}
double length(PlanePoint a) {
    return std::sqrt(a.x * a.x + a.y * a.y);
}
double squaredDistance(PlanePoint a, PlanePoint b) {
    const double dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// Sum of the angle steps of the polygon's points seen from p, each step wrapped into [-pi', pi'].
double angleSum(int n, const PlanePoint* points, PlanePoint p) {
    double s = 0.0;
    double previous = n > 0 ? vectorAngle2pi(points[0].y - p.y, points[0].x - p.x) : 0.0;
    // Only the n - 1 steps between listed points are added, so a figure must repeat its first
    // point to get its closing step.
    for (int i = 1; i < n; ++i) {
        const double current = vectorAngle2pi(points[i].y - p.y, points[i].x - p.x);
        double step = current - previous;
        // Crossing the zero direction makes the raw difference jump by a full turn: from 350 to 10
        // degrees it is -340, which becomes +20 here.
        if (step > kPi)
            step -= kTwoPi;
        else if (step < -kPi)
            step += kTwoPi;
        s += step;
        previous = current;
    }
    return s;
}

// Twice the signed area of a closed polygon (positive counterclockwise).
double signedArea2(int n, const PlanePoint* points) {
    double s = 0.0;
    for (int i = 1; i < n; ++i) s += cross(points[i - 1], points[i]);
    if (n > 1 && !(points[0] == points[n - 1])) s += cross(points[n - 1], points[0]);
    return s;
}

// p on the segment ab, within a nanometre of its line.
bool onSegment(PlanePoint a, PlanePoint b, PlanePoint p) {
    if (p == a || p == b) return true;
    const PlanePoint d = sub(b, a), q = sub(p, a);
    const double len = length(d);
    if (len == 0.0) return false;
    // cross(d, q) is len times the distance of p from the line, so scaling the limit by len avoids
    // a division.
    if (std::fabs(cross(d, q)) > 1e-9 * len) return false;
    const double along = dot(d, q);
    return along >= 0.0 && along <= len * len;
}

bool insideBox(PlanePoint p, const PlaneBox& b) {
    return p.x >= b.xmin && p.x <= b.xmax && p.y >= b.ymin && p.y <= b.ymax;
}

} // namespace

double vectorAngle(double y, double x) {
    // Handled apart so that a vertical vector gives exactly kHalfPi, and so that a negative zero
    // in x cannot make atan2 return pi for the zero vector.
    if (x == 0.0) {
        if (y == 0.0) return 0.0;
        return y > 0.0 ? kHalfPi : -kHalfPi;
    }
    return std::atan2(y, x);
}

double vectorAngle2pi(double y, double x) {
    if (x == 0.0 && y == 0.0) return 0.0;
    double a = std::atan2(y, x);
    if (a < 0.0) a += kTwoPi;
    return a;
}

int turnSign(PlanePoint direction, PlanePoint edge) {
    double b = vectorAngle(edge.y, edge.x) - vectorAngle(direction.y, direction.x);
    if (b < 0.0) b += kTwoPi;
    return b <= kPi ? 1 : -1;
}

double angleBetween(PlanePoint a, PlanePoint vertex, PlanePoint b) {
    const PlanePoint da = sub(a, vertex), db = sub(b, vertex);
    double r = vectorAngle(da.y, da.x) - vectorAngle(db.y, db.x);
    if (r < 0.0) r += kTwoPi;
    return r;
}

int segmentIntersection(PlanePoint p1, PlanePoint p2, PlanePoint q1, PlanePoint q2, double& t,
                        PlanePoint& at) {
    const PlanePoint d1 = sub(p2, p1);
    const double side2 = cross(d1, sub(q2, p1));
    const double side1 = cross(d1, sub(q1, p1));
    if (side1 * side2 > 0.0) return 0;
    const PlanePoint e = sub(q2, q1);
    const double h = d1.y * e.x - d1.x * e.y;
    // Collinear input also ends here, since its side products are 0 and pass the test above; t and
    // at are not written on a return of 0.
    if (h == 0.0) return 0;
    // For P (0,0) to (4,0) and Q (1,-1) to (1,1), h is -8 and t is -2 / -8 = 0.25, which puts the
    // point at (1,0).
    t = (e.x * (q1.y - p1.y) - e.y * (q1.x - p1.x)) / h;
    at = {p1.x + t * d1.x, p1.y + t * d1.y};
    return 1;
}

int pointInPolygon(int n, const PlanePoint* points, PlanePoint p) {
    // On the boundary one angle step is the zero vector or exactly a half turn, and the sum
    // depends on rounding: such a point is undecided.
    if (n > 0 && points[0] == p) return -1;
    for (int i = 1; i < n; ++i)
        if (onSegment(points[i - 1], points[i], p)) return -1;
    // The sum is near a full turn inside and near 0 outside; the absolute value makes the
    // direction of the polygon irrelevant. Values between the two limits stay undecided, such as
    // 1.5 pi for the centre of a square whose first point is not repeated.
    const double s = std::fabs(angleSum(n, points, p));
    if (s > 1.8 * kPi) return 1;
    if (s >= 0.2 * kPi) return -1;
    return 0;
}

int windingSide(int n, const PlanePoint* points, PlanePoint p) {
    const double s = angleSum(n, points, p);
    if (s > 1.8 * kPi) return 1;
    if (s < -1.8 * kPi) return -1;
    return 0;
}

int orientationAround(int n, const PlanePoint* points, PlanePoint c) {
    return angleSum(n, points, c) >= 0.0 ? 1 : -1;
}

void reverseOrder(int n, PlanePoint* points) {
    if (n > 1) std::reverse(points, points + n);
}

PlaneBox boundingBox(int n, const PlanePoint* points) {
    if (n <= 0) return {};
    PlaneBox b{points[0].x, points[0].y, points[0].x, points[0].y};
    for (int i = 1; i < n; ++i) {
        b.xmin = std::min(b.xmin, points[i].x);
        b.xmax = std::max(b.xmax, points[i].x);
        b.ymin = std::min(b.ymin, points[i].y);
        b.ymax = std::max(b.ymax, points[i].y);
    }
    return b;
}

int nearestOnPolyline(PlanePoint p, int n, const PlanePoint* points, NearestOnPolyline& result) {
    if (n < 1) return -1;
    // Vertices are measured first, then the segments may only improve on them. This covers corners
    // where the nearest point has no perpendicular foot on either neighbouring segment.
    int nearest = 0;
    double best2 = squaredDistance(p, points[0]);
    for (int i = 1; i < n; ++i) {
        const double d2 = squaredDistance(p, points[i]);
        if (d2 < best2) {
            best2 = d2;
            nearest = i;
        }
    }
    result.point = points[nearest];
    result.distance = std::sqrt(best2);
    if (n == 1) {
        result.segment = 0;
        result.parameter = 0.0;
        return 0;
    }
    if (nearest == n - 1) {
        result.segment = n - 1;
        result.parameter = 1.0;
    } else {
        result.segment = nearest + 1;
        result.parameter = 0.0;
    }
    for (int k = 1; k < n; ++k) {
        const PlanePoint a = points[k - 1], b = points[k];
        // A negative product means an obtuse angle at b or a, so the foot of the perpendicular
        // falls beyond that end. For a (0,0), b (10,0) and p (12,3) the product at b is -20 and
        // the segment is skipped.
        if (dot(sub(a, b), sub(p, b)) < 0.0 || dot(sub(b, a), sub(p, a)) < 0.0) continue;
        const double len = length(sub(b, a));
        // Two equal points give products of 0 and get past the test above; without this check the
        // unit vector would divide by zero.
        if (len == 0.0) continue;
        const PlanePoint u{(b.x - a.x) / len, (b.y - a.y) / len};
        const double along = dot(sub(p, a), u);
        const PlanePoint foot{a.x + along * u.x, a.y + along * u.y};
        const double d = length(sub(p, foot));
        if (d < result.distance) {
            result.distance = d;
            result.point = foot;
            result.segment = k;
            result.parameter = std::clamp(length(sub(foot, a)) / len, 0.0, 1.0);
        }
    }
    return 0;
}

double polylineLength(int n, const PlanePoint* points) {
    double s = 0.0;
    for (int i = 1; i < n; ++i) s += length(sub(points[i], points[i - 1]));
    return s;
}

double polygonArea(int n, const PlanePoint* points) {
    return n <= 3 ? 0.0 : openPolygonArea(n - 1, points);
}

double openPolygonArea(int n, const PlanePoint* points) {
    if (n < 3) return 0.0;
    // Triangles fanned out from the first point.
    const PlanePoint o = points[0];
    // Offsets from o keep the products small when the coordinates are large, which saves
    // precision. For (0,0), (4,0), (4,3) the sum is 3 * 4 - 4 * 0 = 12 and the area 6; the sign
    // only shows the direction and is dropped.
    double s = 0.0;
    for (int i = 2; i < n; ++i)
        s += (points[i].y - o.y) * (points[i - 1].x - o.x) - (points[i].x - o.x) * (points[i - 1].y - o.y);
    return std::fabs(s) / 2.0;
}

void thinPolyline(double d, int& n, PlanePoint* points) {
    if (n < 2) return;
    const double d2 = d * d;
    const PlanePoint last = points[n - 1];
    int kept = 1;
    for (int i = 1; i < n; ++i) {
        // The distance is taken from the last kept point, so short steps add up. With d = 1 and x
        // at 0, 0.6, 1.2 and 1.5, the points 0 and 1.2 are kept, and then 1.2 gives way to the end
        // point 1.5.
        if (squaredDistance(points[i], points[kept - 1]) > d2) points[kept++] = points[i];
    }
    // When all points lie within d of the first, a slot for the end point still has to be opened,
    // or it would overwrite the start.
    if (kept == 1) kept = 2;
    points[kept - 1] = last;
    n = kept;
}

PlanePoint interiorPoint(int n, const PlanePoint* points, const PlaneBox& box) {
    if (n <= 3) return points[0];

    // Start: a step along the bisector at the second vertex, to one side or the other.
    const PlanePoint p0 = points[0], p1 = points[1], p2 = points[2];
    PlanePoint u = sub(p0, p1), v = sub(p2, p1);
    const double lu = length(u), lv = length(v);
    if (lu > 0.0) u = {u.x / lu, u.y / lu};
    if (lv > 0.0) v = {v.x / lv, v.y / lv};
    PlanePoint w{u.x + v.x, u.y + v.y};
    double lw = length(w);
    if (lw == 0.0) { // straight angle: step to one side of the edge
        w = {-v.y, v.x};
        lw = length(w);
    }
    if (lw > 0.0) w = {w.x / lw, w.y / lw};
    PlanePoint result{p1.x + kInteriorStep * w.x, p1.y + kInteriorStep * w.y};
    int orientation = windingSide(n, points, result);
    if (orientation == 0) {
        result = {p1.x - kInteriorStep * w.x, p1.y - kInteriorStep * w.y};
        orientation = windingSide(n, points, result);
        // Neither side was clearly inside (a tiny or degenerate polygon): the sign of the
        // area still tells which side the interior lies on.
        if (orientation == 0) orientation = signedArea2(n, points) >= 0.0 ? 1 : -1;
    }
    double bestDistance = 0.0;

    // No chord of the polygon is longer than the box diagonal, so a ray 1.2 times as long gets
    // across; this relies on box being the true bounding box.
    const double reach = kInteriorCastFactor * std::sqrt((box.xmax - box.xmin) * (box.xmax - box.xmin) +
                                                         (box.ymax - box.ymin) * (box.ymax - box.ymin));
    const int vertices = n - 1; // the last point repeats the first
    for (int k = 0; k < vertices; ++k) {
        const PlanePoint pk = points[k];
        const PlanePoint prev = points[k == 0 ? vertices - 1 : k - 1];
        const PlanePoint next = points[k + 1];
        PlanePoint a = sub(prev, pk), b = sub(next, pk);
        const double la = length(a), lb = length(b);
        if (la == 0.0 || lb == 0.0) continue;
        a = {a.x / la, a.y / la};
        b = {b.x / lb, b.y / lb};
        PlanePoint dir{a.x + b.x, a.y + b.y};
        const double ld = length(dir);
        if (ld == 0.0) continue;
        dir = {dir.x / ld, dir.y / ld};
        // The interior lies to the left of the outgoing edge for a counterclockwise polygon;
        // at a reflex vertex the bisector points outwards and is turned round.
        const double side = cross(b, dir) * orientation;
        if (side == 0.0) continue;
        if (side < 0.0) dir = {-dir.x, -dir.y};
        const PlanePoint end{pk.x + reach * dir.x, pk.y + reach * dir.y};

        double nearestT = 2.0;
        for (int j = 0; j < vertices; ++j) {
            const int j1 = j + 1;
            if (j == k || j1 == k || (k == 0 && j1 == vertices)) continue; // edges at pk
            double t;
            PlanePoint hit;
            if (!segmentIntersection(pk, end, points[j], points[j1], t, hit)) continue;
            if (t <= 0.0 || t > 1.0) continue;
            nearestT = std::min(nearestT, t);
        }
        if (nearestT > 1.0) continue;
        // Up to its first hit the ray stays inside, so half way there is interior, and the longest
        // such chord wins. In a 20 by 10 rectangle the ray from (0,0) meets the top at (10,10) and
        // yields (5,5), 7.07 away.
        const double half = nearestT / 2.0;
        const PlanePoint mid{pk.x + half * (end.x - pk.x), pk.y + half * (end.y - pk.y)};
        const double d = length(sub(mid, pk));
        if (d > bestDistance) {
            bestDistance = d;
            result = mid;
        }
    }
    return result;
}

int clipSegmentToBox(PlanePoint p1, PlanePoint p2, const PlaneBox& box, PlanePoint out[2]) {
    // Line a x + b y + c = 0 through the two points; a = b = 0 means a single point.
    const double a = p2.y - p1.y, b = p1.x - p2.x;
    if (a == 0.0 && b == 0.0) return 0;

    double sxmin = std::min(p1.x, p2.x), sxmax = std::max(p1.x, p2.x);
    double symin = std::min(p1.y, p2.y), symax = std::max(p1.y, p2.y);
    // An almost vertical segment has next to no width, so a crossing computed with rounding could
    // miss the range check below; the widened range lets it through.
    if (sxmax - sxmin < kClipTolerance) {
        sxmin -= kClipTolerance;
        sxmax += kClipTolerance;
    }
    if (symax - symin < kClipTolerance) {
        symin -= kClipTolerance;
        symax += kClipTolerance;
    }
    if (sxmax < box.xmin || sxmin > box.xmax || symax < box.ymin || symin > box.ymax) return 0;

    int count = 0;
    auto horizontal = [&](double y0) {
        // The strict test leaves out segments that only end on the line, and it ensures that p2.y
        // differs from p1.y before the division.
        if (count >= 2 || !((p1.y - y0) * (p2.y - y0) < 0.0)) return;
        const double x = p1.x + (y0 - p1.y) * (p2.x - p1.x) / (p2.y - p1.y);
        if (x < box.xmin || x > box.xmax || x < sxmin || x > sxmax) return;
        out[count++] = {x, y0};
    };
    auto vertical = [&](double x0) {
        if (count >= 2 || !((p1.x - x0) * (p2.x - x0) < 0.0)) return;
        const double y = p1.y + (x0 - p1.x) * (p2.y - p1.y) / (p2.x - p1.x);
        if (y < box.ymin || y > box.ymax || y < symin || y > symax) return;
        out[count++] = {x0, y};
    };
    horizontal(box.ymin);
    vertical(box.xmax);
    horizontal(box.ymax);
    vertical(box.xmin);

    // The border lines are tried in a fixed order, so the hits may come reversed: in a box from 0
    // to 10, the segment (-5,5) to (15,5) finds x = 10 first. The sum of both offsets orders
    // points on one straight segment as well as the true distance does.
    if (count == 2) {
        const double d0 = std::fabs(out[0].x - p1.x) + std::fabs(out[0].y - p1.y);
        const double d1 = std::fabs(out[1].x - p1.x) + std::fabs(out[1].y - p1.y);
        if (d1 < d0) std::swap(out[0], out[1]);
    }
    return count;
}

int clipPolylineToBox(int n, const PlanePoint* points, const PlaneBox& box, PlanePoint* out, int outCapacity,
                      int& outCount, PolylinePiece* pieces, int pieceCapacity, int& pieceCount) {
    outCount = 0;
    pieceCount = 0;
    if (n <= 0) return 0;
    bool overflow = false;
    int pieceStart = -1; // index in out of the open piece's first point, -1 when none

    auto put = [&](PlanePoint p) {
        if (outCount >= outCapacity) {
            overflow = true;
            return;
        }
        out[outCount++] = p;
    };
    auto openPiece = [&](PlanePoint p) {
        pieceStart = outCount;
        put(p);
    };
    auto closePiece = [&]() {
        if (pieceStart < 0) return;
        if (outCount - pieceStart >= 2) {
            if (pieceCount < pieceCapacity)
                pieces[pieceCount++] = {pieceStart, outCount - 1};
            else
                overflow = true;
        } else {
            outCount = pieceStart; // a lone point is no piece
        }
        pieceStart = -1;
    };

    // The flag and the open piece change together. For the box 0 to 10 and the points (-5,5),
    // (5,5), (15,5), the first segment opens a piece with (0,5) and (5,5), the second adds (10,5)
    // and closes it as indexes 0 to 2.
    bool inside = insideBox(points[0], box);
    if (inside) openPiece(points[0]);
    for (int i = 1; i < n && !overflow; ++i) {
        PlanePoint cut[2];
        const int crossings = clipSegmentToBox(points[i - 1], points[i], box, cut);
        if (crossings == 2) {
            if (inside) { // leaves through a corner
                put(cut[0]);
                closePiece();
                inside = false;
            } else {
                openPiece(cut[0]);
                put(cut[1]);
                closePiece();
            }
            continue;
        }
        if (crossings == 1) {
            if (inside) {
                put(cut[0]);
                closePiece();
                inside = false;
            } else if (insideBox(points[i], box)) {
                openPiece(cut[0]);
                put(points[i]);
                inside = true;
            }
            continue;
        }
        // No crossing: a segment that starts or ends on the border crosses no line strictly,
        // so the state follows the end point itself.
        const bool endInside = insideBox(points[i], box);
        if (inside) {
            if (endInside) {
                put(points[i]);
            } else {
                closePiece();
                inside = false;
            }
        } else if (endInside) {
            openPiece(points[i]);
            inside = true;
        }
    }
    // A line that ends inside the box still has its last piece open.
    closePiece();
    return overflow ? -1 : 0;
}

} // namespace solvane
