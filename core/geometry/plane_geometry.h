#pragma once
// Plane geometry on world points (x east, y north, metres). Point lists are arrays of
// PlanePoint; a closed figure repeats its first point as its last. Nothing here keeps
// state or allocates; results come back through return values and output parameters.
//
// Every angle and threshold uses the circle constant kPi = 3.14159265358979 of platform/types.h
// (not M_PI); results depend on that value.

#include "platform/types.h"

namespace solvane {

inline constexpr double kHalfPi = 1.570796326794895;
inline constexpr double kTwoPi = 2.0 * kPi;

// Tolerances.
inline constexpr double kClipTolerance = 1e-05;    // segment extents in clipSegmentToBox
inline constexpr double kInteriorStep = 0.1;       // first candidate of interiorPoint
inline constexpr double kInteriorCastFactor = 1.2; // cast length over the box diagonal

struct PlaneBox {
    double xmin = 0.0;
    double ymin = 0.0;
    double xmax = 0.0;
    double ymax = 0.0;
    friend bool operator==(const PlaneBox&, const PlaneBox&) = default;
};

// atan2(y, x) in (-pi', pi']; 0 for (0, 0); exactly +-pi'/2 for x == 0.
double vectorAngle(double y, double x);
// atan2(y, x) brought into [0, 2pi') by adding 2pi' when negative; (0, 0) gives 0.
double vectorAngle2pi(double y, double x);
// +1 when the edge turns left of the direction by at most pi' (angle(edge) - angle(direction),
// wrapped into [0, 2pi')), else -1.
int turnSign(PlanePoint direction, PlanePoint edge);
// Angle at vertex from the direction to b to the direction to a, in [0, 2pi'):
// vectorAngle(a - vertex) - vectorAngle(b - vertex), plus 2pi' when negative.
double angleBetween(PlanePoint a, PlanePoint vertex, PlanePoint b);

// Intersection of the line P1P2 with the segment Q1Q2. Returns 1 and fills t (parameter
// along P1->P2, not bounded) and the point; 0 when Q1 and Q2 lie strictly on the same side
// of the line P1P2 or the two are parallel. Callers that need a crossing of both segments
// check 0 < t < 1 themselves.
int segmentIntersection(PlanePoint p1, PlanePoint p2, PlanePoint q1, PlanePoint q2, double& t,
                        PlanePoint& at);

// Angle sum test: 1 inside, -1 undecided (on or near the boundary), 0 outside.
// Only 1 means inside.
int pointInPolygon(int n, const PlanePoint* points, PlanePoint p);
// 1 inside a counterclockwise polygon, -1 inside a clockwise one, 0 outside.
int windingSide(int n, const PlanePoint* points, PlanePoint p);
// +1 counterclockwise, -1 clockwise, seen from the interior point c.
int orientationAround(int n, const PlanePoint* points, PlanePoint c);

void reverseOrder(int n, PlanePoint* points);
// Minima and maxima over the n points; an all-zero box for n <= 0.
PlaneBox boundingBox(int n, const PlanePoint* points);

// Nearest point of a polyline. Segment k (1-based, 1..n-1) runs from points[k-1] to
// points[k]; parameter is the position along it in 0..1. A result on vertex i is reported
// as segment i + 1 with parameter 0, and the last vertex as segment n - 1 with parameter 1,
// so points[segment - 1] and points[segment] are always valid for n >= 2. For n == 1 the
// single point is returned with segment 0.
struct NearestOnPolyline {
    double distance = 0.0;
    PlanePoint point;
    int segment = 0;
    double parameter = 0.0;
};
// 0, or -1 when n < 1.
int nearestOnPolyline(PlanePoint p, int n, const PlanePoint* points, NearestOnPolyline& result);

// Sum of the segment lengths; 0 for n <= 1.
double polylineLength(int n, const PlanePoint* points);
// Area of a closed polygon (its last point repeats the first and is not used); 0 for n <= 3.
double polygonArea(int n, const PlanePoint* points);
// Area of the polygon through n points that closes from the last back to the first; 0 for n < 3.
double openPolygonArea(int n, const PlanePoint* points);

// Drops points closer than d to the last kept point; the last kept point is then replaced
// by the input's last point, so the ends stay. n becomes the new count (at least 2 when it
// was at least 2; lists of fewer than 2 points are left alone).
void thinPolyline(double d, int& n, PlanePoint* points);

// A point strictly inside a closed polygon (n points, the last repeating the first) whose
// bounding box is box. With n <= 3 the first point is returned.
PlanePoint interiorPoint(int n, const PlanePoint* points, const PlaneBox& box);

// Crossings of the segment P1P2 with the border of box: 0, 1 or 2, written to out and
// ordered from P1. A segment of one point gives 0.
int clipSegmentToBox(PlanePoint p1, PlanePoint p2, const PlaneBox& box, PlanePoint out[2]);

// One piece of a clipped polyline: indexes of its first and last point in the output.
struct PolylinePiece {
    int first = 0;
    int last = 0;
};
// The output capacity that always suffices for clipPolylineToBox of n points.
inline constexpr int clipOutputCapacity(int n) {
    return n > 0 ? 3 * n : 0;
}
// Cuts a polyline to the box (border included). The pieces' points are written to out
// (capacity outCapacity) and the pieces to pieces (capacity pieceCapacity); pieces of
// fewer than two points are dropped. Returns 0, or -1 when a capacity was too small
// (the output then holds the pieces that fitted).
int clipPolylineToBox(int n, const PlanePoint* points, const PlaneBox& box, PlanePoint* out, int outCapacity,
                      int& outCount, PolylinePiece* pieces, int pieceCapacity, int& pieceCount);

// Tsubo per square metre, as every area text gives it.
inline constexpr double kSquareMetresToTsubo = 0.30249955381315813;
inline constexpr double squareMetresToTsubo(double squareMetres) {
    return squareMetres * kSquareMetresToTsubo;
}

} // namespace solvane
