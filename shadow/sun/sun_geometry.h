#pragma once
// Sun position and shadow geometry of the shadow study: where the sun stands for a date and
// an hour, the shadow a vertical prism throws onto a horizontal plane, cliff and wall
// shadows, loop removal of self-crossing outlines, and the offset outlines (edge lines) with
// their rounded outer corners.
//
// Points are (x, y) = (east, north) in metres. Directions are mathematical angles in degrees,
// counterclockwise from east. The sun's azimuth is measured from south, positive towards west,
// in radians. Every degree/radian conversion uses kPi = 3.14159265358979 (platform/types.h);
// the arc step alone uses kDegreesPerRadian = 57.2957795. Results depend on these values.
//
// Nothing here keeps state or allocates: callers pass the buffers.

#include "platform/types.h"

#include <cstdint>

namespace solvane {

// Constants of the sun and shadow computations.
inline constexpr double kObliquityFactor = 0.13022222222222224; // epsilon = factor x pi' (23.44 degrees)
inline constexpr double kSpringRate = 0.9782608695652174; // degrees of ecliptic longitude per day (90/92)
inline constexpr double kSummerRate = 0.9574468085106382; // degrees per day (90/94)
inline constexpr double kStandardMeridian = 135.0;        // degrees east
inline constexpr double kMinutesToDegrees = 0.25;         // equation of time to hour angle
inline constexpr double kArcStepDegrees = 15.0;           // degrees per arc segment of an edge line
inline constexpr double kArcEndTolerance = 1.0;           // metres
// An arc of an edge line emits at most this many points (A and up to 11 intermediate points).
inline constexpr int kMaxArcPoints = 12;

// Ecliptic longitude (degrees) of a date, piecewise linear between 21 March (0), 21 June (90),
// 23 September (180) and 22 December (270). 0, or -1 for a month outside 1..12 (lambda unset).
int eclipticLongitude(int month, int day, double& lambda);

struct SunDate {
    double lambda = 0.0;         // ecliptic longitude, degrees
    double equationOfTime = 0.0; // minutes
    double declination = 0.0;    // radians
};
// Equation of time and declination for a date. 0, or -1 for a month outside 1..12.
int sunForDate(int month, int day, SunDate& sun);

struct SunPosition {
    double altitude = 0.0; // radians
    double azimuth = 0.0;  // radians from south, positive west
};
// Altitude and azimuth for latitude phi, declination delta and hour angle h (all radians).
SunPosition sunAltitudeAzimuth(double phi, double delta, double hourAngle);

// Hour angle (degrees) of a whole hour of a diagram: 15 x hour - 180, plus in standard time
// (solarTimeMode 0) longitude - 135 + E x 0.25; true solar time (1) adds nothing.
double diagramHourAngle(int hour, int solarTimeMode, double longitude, double equationOfTime);
// Hour angle (degrees) of a clock time t (hours, Japan standard time).
double clockHourAngle(double t, double longitude, double equationOfTime);
// Shadow direction a = 90 - A x 180 / pi' (degrees): points away from the sun.
double shadowDirection(double azimuth);

// Facing of each edge k (point k to k + 1, k = 0 .. n - 2) towards the shadow direction a
// (degrees): -1 displaced (b <= pi'), +1 kept (b > pi'), b = angle(edge) - angle(direction)
// wrapped into [0, 2pi'). facing holds n - 1 values.
void edgeFacing(int n, const PlanePoint* figure, double direction, std::int16_t* facing);

// Capacity that always suffices for the outline of a footprint of n points.
inline constexpr int prismOutlineCapacity(int n) {
    return n > 1 ? 2 * (n - 1) + 1 : 1;
}
// Outline of the footprint (n points, closed) swept along L (cos a, sin a). out needs
// prismOutlineCapacity(n) points. Returns the point count (closed), 0 for n < 2.
int prismShadowOutline(int n, const PlanePoint* figure, double direction, const std::int16_t* facing,
                       double length, PlanePoint* out);

// Removes the loops of a closed outline of m points in place; the outline first starts on its
// lowest point. The result may hold one point more than the input (its closing point is
// repeated), so outline needs room for m + 1 points. Returns the new count; outlines of fewer
// than 4 points are left as they are.
int removeOutlineLoops(int m, PlanePoint* outline);

// Shadow of a cliff or wall from p1 (height difference s) to p2 (difference e) on the plane of
// height hm, direction a (degrees), tan of the sun's altitude t. Writes 0, 4 or 5 points (closed)
// and returns the count.
int cliffShadow(PlanePoint p1, PlanePoint p2, double startDiff, double endDiff, double planeHeight,
                double direction, double tanAltitude, PlanePoint out[5]);

struct OffsetVertex {
    PlanePoint offset;    // the offset point
    PlanePoint vertex;    // the figure's own vertex
    std::int16_t arc = 0; // start vertex 0; end vertex 1, cleared at concave corners
};
struct OffsetEdge {
    OffsetVertex start;
    OffsetVertex end;
};

// Offset edges at distance d of a closed figure of n points: n - 1 entries, each edge moved
// by d along its right-hand normal (outward for a counterclockwise figure), with the end arc
// flag cleared where consecutive offset edges cross. Returns the edge count (0 for n < 2).
int buildOffsetEdges(int n, const PlanePoint* figure, double distance, OffsetEdge* edges);

// Capacity that always suffices for the offset outline of edgeCount edges.
inline constexpr int offsetOutlineCapacity(int edgeCount) {
    return edgeCount > 0 ? 2 * edgeCount * kMaxArcPoints + 2 : 0;
}
// The closed offset outline (arcs at the flagged vertices, loops removed) of edgeCount offset
// edges into out (capacity points). Returns the point count, or -1 when out is too small.
int offsetOutline(int edgeCount, const OffsetEdge* edges, PlanePoint* out, int capacity);

// Arc around centre c from a towards b: emits a and the intermediate points (b itself is not
// emitted) into out (kMaxArcPoints). Returns the number of points written.
int arcPoints(PlanePoint centre, PlanePoint a, PlanePoint b, PlanePoint* out);

// The signed area of a closed figure by the shoelace formula, positive when it runs
// counterclockwise in the (east, north) frame.
double signedArea(int n, const PlanePoint* figure);
// The facing, prism and offset rules hold for counterclockwise figures. Copies the figure into
// out (n points) in counterclockwise order, reversed when it runs clockwise; returns true when
// it was reversed.
bool counterclockwiseCopy(int n, const PlanePoint* figure, PlanePoint* out);

// Shadow length of a building of height over the plane, or a negative value when it throws
// none (height < 0, height <= plane height, or the sun not above the horizon).
double shadowLength(double height, double planeHeight, double tanAltitude);

} // namespace solvane
