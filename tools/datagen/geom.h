#pragma once
// Plane geometry for the generator: convex polygons with tagged edges, polylines, clipping.

#include "platform/types.h"

#include <cmath>
#include <functional>
#include <vector>

namespace solvane::datagen {

using P = PlanePoint;
using Line = std::vector<P>;

inline P operator+(P a, P b) {
    return {a.x + b.x, a.y + b.y};
}
inline P operator-(P a, P b) {
    return {a.x - b.x, a.y - b.y};
}
inline P operator*(P a, double s) {
    return {a.x * s, a.y * s};
}
inline double dot(P a, P b) {
    return a.x * b.x + a.y * b.y;
}
inline double cross(P a, P b) {
    return a.x * b.y - a.y * b.x;
}
inline double length(P a) {
    return std::sqrt(a.x * a.x + a.y * a.y);
}
inline double distance(P a, P b) {
    return length(a - b);
}
inline P normalized(P a) {
    double l = length(a);
    return l > 0 ? a * (1.0 / l) : P{1, 0};
}
inline P perpLeft(P a) {
    return {-a.y, a.x};
}
inline P lerp(P a, P b, double t) {
    return a + (b - a) * t;
}

struct Rect {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool contains(P p) const { return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1; }
    bool containsHalfOpen(P p) const { return p.x >= x0 && p.x < x1 && p.y >= y0 && p.y < y1; }
    bool overlaps(const Rect& o) const { return x0 <= o.x1 && x1 >= o.x0 && y0 <= o.y1 && y1 >= o.y0; }
    Rect expanded(double d) const { return {x0 - d, y0 - d, x1 + d, y1 + d}; }
};
Rect boundsOf(const Line& pts);

// A polygon without the closing point; edge i runs from v[i] to v[i + 1] and carries tag[i].
struct Poly {
    std::vector<P> v;
    std::vector<int> tag;
};

double signedArea(const std::vector<P>& ring); // open ring; positive when counter-clockwise
P centroid(const std::vector<P>& ring);
bool pointInPolygon(const std::vector<P>& ring, P p);
// Keeps the part where dot(n, p) >= c; the new edge along the line gets newTag.
Poly clipHalfPlane(const Poly& poly, P n, double c, int newTag);
// Moves every edge of a convex counter-clockwise polygon inwards by d[i]; empty when it vanishes.
Poly insetConvex(const Poly& poly, const std::vector<double>& d);
// Cuts every corner whose both edges satisfy keep(tag) by `size` along each edge.
Poly chamferCorners(const Poly& poly, double size, const std::function<bool(int)>& keep);
// Closed ring (first point repeated) in counter-clockwise order.
Line closedCcw(const std::vector<P>& ring);

// Parts of a polyline inside a rectangle (segments cut at its border).
std::vector<Line> clipPolyline(const Line& pts, const Rect& r);
Line simplify(const Line& pts, double tolerance);
Line chaikin(const Line& pts, int iterations);
// Offset to the left by d (negative: right), with averaged normals.
Line offsetLine(const Line& pts, double d);
double lineLength(const Line& pts);
// Points every `step` along the line (ends included).
Line resample(const Line& pts, double step);
// Point and unit tangent at arc length s.
P pointAt(const Line& pts, double s, P* tangent = nullptr);
// Smooth curve through control points (Catmull-Rom), about `step` metres between points.
Line splineThrough(const Line& controls, double step);
// Closed smooth curve through control points; the result repeats its first point at the end.
Line splineClosed(const Line& controls, double step);
// Distance from p to the polyline; optionally the arc length of the nearest point.
double distanceToLine(const Line& pts, P p, double* arc = nullptr, P* tangent = nullptr);

} // namespace solvane::datagen
