#pragma once
// Japan plane rectangular coordinates <-> latitude and longitude (Gauss-Krueger series),
// the world geodetic system latitude and longitude of a Tokyo-datum plane point, and
// degree/minute/second formatting.
//
// Plane coordinates here follow the surveying convention: X is north, Y is east (a
// PlanePoint (x, y) is (Y, X)). Angles are radians.
//
// The module holds one ProjectionState; it is Bessel (Tokyo datum) from start-up on, and
// setEllipsoid(kGrs80) switches it for as long as a caller needs the world geodetic system.

#include <string>

namespace solvane {

enum EllipsoidKind { kBessel = 0, kGrs80 = 1 };

inline constexpr int kZoneCount = 19;
inline constexpr int kMapZone = 9; // the only zone the program uses
inline constexpr double kScaleFactor = 0.9999;
inline constexpr double kFootpointTolerance = 1e-11;
inline constexpr int kFootpointCorrectionLimit = 16;
// Tokyo datum to world geodetic system, applied in plane coordinates of zone 9.
inline constexpr double kWorldShiftX = 355.6;
inline constexpr double kWorldShiftY = -293.1;
// For callers converting typed degrees (3.14159265358979 / 180).
inline constexpr double kRadiansPerDegree = 0.017453292519943278;

struct ProjectionState {
    int kind = kBessel;
    double a = 0.0;    // semi-major axis, m
    double e = 0.0;    // first eccentricity
    double e2nd = 0.0; // second eccentricity
    double c = 0.0;    // polar radius of curvature, m
    double coefA = 0.0, coefB = 0.0, coefC = 0.0, coefD = 0.0, coefE = 0.0, coefF = 0.0; // meridian arc
    double originArc[kZoneCount] = {}; // m0 x meridian arc of each zone's origin latitude, m
};

// Degrees, minutes, seconds and thousandths of a second.
struct AngleDms {
    int degrees = 0;
    int minutes = 0;
    int seconds = 0;
    int thousandths = 0;
    friend bool operator==(const AngleDms&, const AngleDms&) = default;
};

// Selects the ellipsoid, its coefficients and its origin arcs. 0, or -1 for an unknown kind
// (the state is then unchanged).
int setEllipsoid(int kind);
// The coordinate-system constants chosen at start-up: variant 0 is the Tokyo datum
// (Bessel). 0, or -1 for an unknown variant.
int selectCoordinateVariant(int variant);
const ProjectionState& projectionState();

// Origin longitude (radians) of zone 1..19, or 0 for another zone.
double zoneOriginLongitude(int zone);

double meridianArc(double phi);         // S(phi), m
double primeVerticalRadius(double phi); // N(phi), m
double meridianRadius(double phi);      // M(phi), m

// Latitude/longitude (radians) to plane X (north) and Y (east) in metres. 0, or -1 for a
// zone outside 1..19.
int geographicToPlane(int zone, double phi, double lambda, double& x, double& y);
// Plane X (north) and Y (east) to latitude/longitude. iterations is the number of footpoint
// corrections made, or 0 when the limit of 16 was reached (the result is then the last
// estimate). 0, or -1 for a zone outside 1..19.
int planeToGeographic(int zone, double x, double y, double& phi, double& lambda, int& iterations);

// World geodetic system latitude and longitude of a Tokyo-datum plane point of zone 9:
// GRS80 inverse conversion of (X + 355.6, Y - 293.1); the ellipsoid selected before the
// call is selected again afterwards.
int planeToWorldGeographic(double x, double y, double& phi, double& lambda);

// Truncating conversion with 57.2957795 degrees per radian and carries from the rounded
// thousandths upwards. Meant for non-negative angles; a value that is not a number gives all
// zeros, and angles beyond a million degrees are cut to that.
AngleDms radiansToDms(double radians);

// The texts of the coordinate display commands for a plane point X (north), Y (east), UTF-8:
// "座標：(X,Y)   緯経度：(北緯..,東経..)" on the Tokyo datum, and "世界測地系：(北緯..,東経..)".
std::string coordinateDisplayText(double x, double y);
std::string worldGeodeticDisplayText(double x, double y);

} // namespace solvane
