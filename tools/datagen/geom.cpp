/*
 * Plane geometry on two shapes: rings, whose last vertex joins the first by index wrap-around, and
 * open polylines, measured by arc length. Polygons also carry one tag per edge, tag[i] for the
 * edge from v[i] to v[i + 1], and the clip, inset and chamfer steps carry these tags over so a
 * caller can still tell which edge came from where. Polylines can be clipped, thinned, smoothed,
 * offset, resampled or searched for a nearest point. No state is kept between calls, and polygons
 * that collapse come back empty, so callers must test for that.
 */
#include "tools/datagen/geom.h"

#include <algorithm>
#include <limits>

namespace solvane::datagen {

// An empty line leaves the rectangle inverted, with x0 above x1 and y0 above y1.
Rect boundsOf(const Line& pts) {
    Rect r{std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
           std::numeric_limits<double>::lowest(), std::numeric_limits<double>::lowest()};
    for (const P& p : pts) {
        r.x0 = std::min(r.x0, p.x);
        r.y0 = std::min(r.y0, p.y);
        r.x1 = std::max(r.x1, p.x);
        r.y1 = std::max(r.y1, p.y);
    }
    return r;
}

// Shoelace sum: positive for a counter-clockwise ring, negative for a clockwise one. Other
// functions here rely on that sign for orientation and to detect collapse.
double signedArea(const std::vector<P>& ring) {
    double a = 0;
    size_t n = ring.size();
    for (size_t i = 0; i < n; ++i) a += cross(ring[i], ring[(i + 1) % n]);
    return a * 0.5;
}

P centroid(const std::vector<P>& ring) {
    double a = 0, cx = 0, cy = 0;
    size_t n = ring.size();
    for (size_t i = 0; i < n; ++i) {
        const P& p = ring[i];
        const P& q = ring[(i + 1) % n];
        double c = cross(p, q);
        a += c;
        cx += (p.x + q.x) * c;
        cy += (p.y + q.y) * c;
    }
    // a holds twice the signed area, hence the divisor 3 * a instead of 6 * area below. With
    // almost no area that division would blow up, so the plain mean of the vertices is used, and
    // the origin for an empty ring.
    if (std::fabs(a) < 1e-12) {
        P s{0, 0};
        for (const P& p : ring) s = s + p;
        return n ? s * (1.0 / n) : s;
    }
    return {cx / (3 * a), cy / (3 * a)};
}

// Even-odd rule: counts the edges crossed by a ray from p towards larger x.
bool pointInPolygon(const std::vector<P>& ring, P p) {
    bool in = false;
    size_t n = ring.size();
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const P& a = ring[i];
        const P& b = ring[j];
        // The strict comparison on both ends makes each edge half-open in y, so a ray through a
        // shared vertex is not counted twice. It also skips horizontal edges, which keeps b.y -
        // a.y from being zero in the division.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
}

// Keeps the side where dot(n, p) >= c. The edge created along the cut gets newTag; surviving
// pieces of old edges keep their own tag.
Poly clipHalfPlane(const Poly& poly, P n, double c, int newTag) {
    Poly out;
    size_t m = poly.v.size();
    if (m < 3) return out;
    for (size_t i = 0; i < m; ++i) {
        const P& a = poly.v[i];
        const P& b = poly.v[(i + 1) % m];
        double da = dot(n, a) - c, db = dot(n, b) - c;
        if (da >= 0) {
            out.v.push_back(a);
            out.tag.push_back(db >= 0 ? poly.tag[i] : newTag);
            if (db < 0) {
                // Leaves here: the intersection starts the new edge.
                double t = da / (da - db);
                // The tag pushed above was newTag because b is outside, but the piece from a to
                // the cut is still the old edge. With da = 3 and db = -1, t is 0.75, three
                // quarters of the way to b.
                out.tag.back() = poly.tag[i];
                out.v.push_back(lerp(a, b, t));
                out.tag.push_back(newTag);
            }
        } else if (db >= 0) {
            double t = da / (da - db);
            out.v.push_back(lerp(a, b, t));
            // Coming back inside, the intersection starts the remainder of the old edge, so it
            // takes that edge's tag.
            out.tag.push_back(poly.tag[i]);
        }
    }
    if (out.v.size() < 3) return Poly{};
    return out;
}

// Moves edge i inwards by d[i], so d needs one entry per edge and the ring must run
// counter-clockwise. The new corners are the intersections of neighbouring shifted lines.
Poly insetConvex(const Poly& poly, const std::vector<double>& d) {
    size_t m = poly.v.size();
    if (m < 3) return {};
    // Each edge as a line: point + direction, moved inwards (left of a counter-clockwise edge).
    std::vector<P> base(m), dir(m);
    for (size_t i = 0; i < m; ++i) {
        P a = poly.v[i], b = poly.v[(i + 1) % m];
        dir[i] = normalized(b - a);
        base[i] = a + perpLeft(dir[i]) * d[i];
    }
    Poly out;
    for (size_t i = 0; i < m; ++i) {
        size_t prev = (i + m - 1) % m;
        double den = cross(dir[prev], dir[i]);
        // Neighbouring edges that are nearly parallel have no usable intersection, so a ring with
        // a collinear vertex yields an empty result.
        if (std::fabs(den) < 1e-9) return {};
        // Corner i lies where shifted edges prev and i meet. For a 10 x 10 square at the origin
        // with d = 2, the first corner has base[prev] = (2, 10), t = 8, and lands on (2, 2).
        double t = cross(base[i] - base[prev], dir[i]) / den;
        out.v.push_back(base[prev] + dir[prev] * t);
        out.tag.push_back(poly.tag[i]);
    }
    // A vanished polygon turns over or loses edges: every edge must keep its direction.
    for (size_t i = 0; i < m; ++i) {
        P e = out.v[(i + 1) % m] - out.v[i];
        // dir is a unit vector, so this is the new edge's signed length. Insetting the 10 x 10
        // square by 6 gives edges of -2 and is rejected here, although its area would still be
        // positive.
        if (dot(e, dir[i]) <= 0.05) return {};
    }
    if (signedArea(out.v) <= 1.0) return {};
    return out;
}

Poly chamferCorners(const Poly& poly, double size, const std::function<bool(int)>& keep) {
    size_t m = poly.v.size();
    Poly out;
    for (size_t i = 0; i < m; ++i) {
        size_t prev = (i + m - 1) % m;
        P v = poly.v[i];
        P a = poly.v[prev], b = poly.v[(i + 1) % m];
        double la = distance(a, v), lb = distance(v, b);
        double turn = cross(normalized(v - a), normalized(b - v));
        // Requiring more than three times size on both sides leaves over a third of an edge even
        // when both its ends are cut. turn is the sine of the turning angle: reflex corners, and
        // bends under about 17 degrees, stay as they are.
        if (keep(poly.tag[prev]) && keep(poly.tag[i]) && la > 3 * size && lb > 3 * size && turn > 0.3) {
            out.v.push_back(v + normalized(a - v) * size);
            out.tag.push_back(poly.tag[prev]); // the cut edge belongs to the corner's roads
            out.v.push_back(v + normalized(b - v) * size);
            out.tag.push_back(poly.tag[i]);
        } else {
            out.v.push_back(v);
            out.tag.push_back(poly.tag[i]);
        }
    }
    return out;
}

// Expects a ring without a repeated end point, since the first vertex is appended here to close
// the line.
Line closedCcw(const std::vector<P>& ring) {
    Line out(ring.begin(), ring.end());
    if (signedArea(out) < 0) std::reverse(out.begin(), out.end());
    if (!out.empty()) out.push_back(out.front());
    return out;
}

namespace {
// Liang-Barsky: clips segment a-b to r; false when outside.
bool clipSegment(P a, P b, const Rect& r, double& t0, double& t1) {
    t0 = 0;
    t1 = 1;
    double dx = b.x - a.x, dy = b.y - a.y;
    double p[4] = {-dx, dx, -dy, dy};
    // p is the rate of approach to each of the four sides and q the distance still inside it. For
    // a = (-5, 0), b = (15, 0) and a rectangle from 0 to 10 both ways, the left side gives t0 = 5
    // / 20 = 0.25 and the right side t1 = 15 / 20 = 0.75.
    double q[4] = {a.x - r.x0, r.x1 - a.x, a.y - r.y0, r.y1 - a.y};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            // Parallel to this side: the segment is either wholly beyond it or not limited by it.
            if (q[i] < 0) return false;
        } else {
            double t = q[i] / p[i];
            if (p[i] < 0) {
                if (t > t1) return false;
                t0 = std::max(t0, t);
            } else {
                if (t < t0) return false;
                t1 = std::min(t1, t);
            }
        }
    }
    return t0 <= t1;
}
} // namespace

// One line may enter and leave the rectangle several times, so each visit becomes a separate
// piece, collected in cur.
std::vector<Line> clipPolyline(const Line& pts, const Rect& r) {
    std::vector<Line> out;
    if (pts.size() < 2) return out;
    Line cur;
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
        double t0, t1;
        if (!clipSegment(pts[i], pts[i + 1], r, t0, t1)) {
            if (cur.size() >= 2) out.push_back(std::move(cur));
            cur.clear();
            continue;
        }
        P a = lerp(pts[i], pts[i + 1], t0), b = lerp(pts[i], pts[i + 1], t1);
        // t0 > 0 means the line enters in the middle of this segment, so a new piece must start.
        // Otherwise a is the point already at the end of cur and is not added again.
        if (cur.empty() || t0 > 0) {
            if (cur.size() >= 2) out.push_back(std::move(cur));
            cur.clear();
            cur.push_back(a);
        }
        cur.push_back(b);
        if (t1 < 1) {
            if (cur.size() >= 2) out.push_back(std::move(cur));
            cur.clear();
        }
    }
    if (cur.size() >= 2) out.push_back(std::move(cur));
    // Drop degenerate pieces (a line touching a corner).
    std::erase_if(out, [](const Line& l) { return lineLength(l) < 0.01; });
    return out;
}

namespace {
// Douglas-Peucker step: marks the point farthest from the chord i-j if it exceeds tol, then treats
// both halves the same way.
void dpRecurse(const Line& pts, size_t i, size_t j, double tol, std::vector<char>& keep) {
    if (j <= i + 1) return;
    P a = pts[i], b = pts[j];
    P ab = b - a;
    double len = length(ab);
    double best = -1;
    size_t bi = i;
    for (size_t k = i + 1; k < j; ++k) {
        // When both ends coincide, as in a closed line, there is no chord direction, so the
        // distance to the end point is used.
        double d = len > 1e-12 ? std::fabs(cross(ab, pts[k] - a)) / len : distance(pts[k], a);
        if (d > best) {
            best = d;
            bi = k;
        }
    }
    if (best > tol) {
        keep[bi] = 1;
        dpRecurse(pts, i, bi, tol, keep);
        dpRecurse(pts, bi, j, tol, keep);
    }
}
} // namespace

// The result is a subset of the input points, and both ends are kept, so a closed line stays
// closed.
Line simplify(const Line& pts, double tolerance) {
    if (pts.size() < 3) return pts;
    std::vector<char> keep(pts.size(), 0);
    keep.front() = keep.back() = 1;
    dpRecurse(pts, 0, pts.size() - 1, tolerance, keep);
    Line out;
    for (size_t i = 0; i < pts.size(); ++i)
        if (keep[i]) out.push_back(pts[i]);
    return out;
}

// Corner cutting with fixed ends. Each round turns n points into 2n, so 5 points become 20 after
// two rounds; interior vertices are not preserved.
Line chaikin(const Line& pts, int iterations) {
    Line cur = pts;
    for (int it = 0; it < iterations && cur.size() >= 3; ++it) {
        Line next;
        next.push_back(cur.front());
        for (size_t i = 0; i + 1 < cur.size(); ++i) {
            next.push_back(lerp(cur[i], cur[i + 1], 0.25));
            next.push_back(lerp(cur[i], cur[i + 1], 0.75));
        }
        next.push_back(cur.back());
        cur.swap(next);
    }
    return cur;
}

// Positive d shifts to the left of the line's direction, negative d to the right.
Line offsetLine(const Line& pts, double d) {
    Line out;
    size_t n = pts.size();
    if (n < 2) return pts;
    for (size_t i = 0; i < n; ++i) {
        P t;
        if (i == 0)
            t = normalized(pts[1] - pts[0]);
        else if (i + 1 == n)
            t = normalized(pts[n - 1] - pts[n - 2]);
        else {
            P t1 = normalized(pts[i] - pts[i - 1]), t2 = normalized(pts[i + 1] - pts[i]);
            t = normalized(t1 + t2);
            double c = dot(t, t2);
            P nrm = perpLeft(t);
            // c is the cosine of half the turn, so 1 / c keeps both neighbouring segments at
            // distance d: a right angle gives about 1.41. From a 120 degree turn on the factor
            // stays at 2, which stops spikes at sharp bends.
            double k = c > 0.5 ? 1.0 / c : 2.0; // limit the miter
            out.push_back(pts[i] + nrm * (d * k));
            continue;
        }
        out.push_back(pts[i] + perpLeft(t) * d);
    }
    return out;
}

double lineLength(const Line& pts) {
    double s = 0;
    for (size_t i = 0; i + 1 < pts.size(); ++i) s += distance(pts[i], pts[i + 1]);
    return s;
}

P pointAt(const Line& pts, double s, P* tangent) {
    if (pts.empty()) return {};
    if (pts.size() == 1) {
        if (tangent) *tangent = {1, 0};
        return pts[0];
    }
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
        double l = distance(pts[i], pts[i + 1]);
        // The last segment takes whatever remains, and the clamp below pins s to the line's ends
        // when it is negative or too long.
        if (s <= l || i + 2 == pts.size()) {
            if (tangent) *tangent = normalized(pts[i + 1] - pts[i]);
            double t = l > 0 ? std::clamp(s / l, 0.0, 1.0) : 0.0;
            return lerp(pts[i], pts[i + 1], t);
        }
        s -= l;
    }
    return pts.back();
}

// Spacing is total / n, at most step along the line: length 10 with step 4 gives three parts of
// 3.33. Both ends are kept, but inner vertices generally are not, so corners may be cut. step must
// be positive.
Line resample(const Line& pts, double step) {
    Line out;
    double total = lineLength(pts);
    if (pts.size() < 2 || total <= 0) return pts;
    int n = std::max(1, static_cast<int>(std::ceil(total / step)));
    out.reserve(n + 1);
    // Walk the segments once.
    size_t seg = 0;
    double segStart = 0;
    for (int k = 0; k <= n; ++k) {
        double s = total * k / n;
        // s only grows, so seg never has to move back. The bound on seg keeps rounding at the
        // final sample from running past the last segment.
        while (seg + 2 < pts.size() && segStart + distance(pts[seg], pts[seg + 1]) < s) {
            segStart += distance(pts[seg], pts[seg + 1]);
            ++seg;
        }
        double l = distance(pts[seg], pts[seg + 1]);
        double t = l > 0 ? std::clamp((s - segStart) / l, 0.0, 1.0) : 0.0;
        out.push_back(lerp(pts[seg], pts[seg + 1], t));
    }
    return out;
}

// Catmull-Rom curve passing through every control point.
Line splineThrough(const Line& c, double step) {
    if (c.size() < 3) return resample(c, step);
    Line out;
    for (size_t i = 0; i + 1 < c.size(); ++i) {
        // The missing neighbours at both ends are made by mirroring the adjacent point through the
        // end point.
        P p0 = i == 0 ? c[0] * 2.0 - c[1] : c[i - 1];
        P p1 = c[i], p2 = c[i + 1];
        P p3 = i + 2 < c.size() ? c[i + 2] : c[i + 1] * 2.0 - c[i];
        int n = std::max(1, static_cast<int>(distance(p1, p2) / step));
        // k stops before n because t = 1 is the first sample of the next span; the final control
        // point is added after the loop. The count is rounded down, so a span of 10 with step 4
        // gets two samples.
        for (int k = 0; k < n; ++k) {
            double t = static_cast<double>(k) / n, t2 = t * t, t3 = t2 * t;
            P q = (p1 * 2.0 + (p2 - p0) * t + (p0 * 2.0 - p1 * 5.0 + p2 * 4.0 - p3) * t2 +
                   (p1 * 3.0 - p0 - p2 * 3.0 + p3) * t3) *
                  0.5;
            out.push_back(q);
        }
    }
    out.push_back(c.back());
    return out;
}

// Same curve with neighbours taken around the ring, so c must not repeat its first point. The
// result does repeat it; fewer than three points come back unchanged and unclosed.
Line splineClosed(const Line& c, double step) {
    Line out;
    size_t n = c.size();
    if (n < 3) return c;
    for (size_t i = 0; i < n; ++i) {
        P p0 = c[(i + n - 1) % n], p1 = c[i], p2 = c[(i + 1) % n], p3 = c[(i + 2) % n];
        int m = std::max(1, static_cast<int>(distance(p1, p2) / step));
        for (int k = 0; k < m; ++k) {
            double t = static_cast<double>(k) / m, t2 = t * t, t3 = t2 * t;
            out.push_back((p1 * 2.0 + (p2 - p0) * t + (p0 * 2.0 - p1 * 5.0 + p2 * 4.0 - p3) * t2 +
                           (p1 * 3.0 - p0 - p2 * 3.0 + p3) * t3) *
                          0.5);
        }
    }
    out.push_back(out.front());
    return out;
}

// With fewer than two points the result is the largest double, and arc and tangent are left
// unwritten. On equal distances the earliest segment wins.
double distanceToLine(const Line& pts, P p, double* arc, P* tangent) {
    double best = std::numeric_limits<double>::max();
    double s = 0;
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
        P a = pts[i], b = pts[i + 1];
        P ab = b - a;
        double l2 = dot(ab, ab);
        double t = l2 > 0 ? std::clamp(dot(p - a, ab) / l2, 0.0, 1.0) : 0.0;
        double d = distance(p, a + ab * t);
        double l = std::sqrt(l2);
        if (d < best) {
            best = d;
            // The arc is measured from the line's start, the same measure pointAt takes.
            if (arc) *arc = s + t * l;
            if (tangent) *tangent = normalized(ab);
        }
        s += l;
    }
    return best;
}

} // namespace solvane::datagen
