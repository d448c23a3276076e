/*
 * Converts between latitude/longitude and plane coordinates with the series of a transverse
 * Mercator projection, and formats the results as degrees, minutes and seconds. Both directions
 * read one module-level ProjectionState, which setEllipsoid rebuilds whole from the constant
 * tables, so a result depends on the ellipsoid selected when the call is made. The arc and radius
 * helpers serve the forward and the inverse conversion alike. The display functions run the
 * inverse conversion, then the angle split, then the text formatting.
 */
#include "core/coords/coords.h"

#include "platform/types.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace solvane {
namespace {

struct EllipsoidConstants {
    double a;
    double inverseFlattening;
    double coefA, coefB, coefC, coefD, coefE, coefF;
};

// Indexed by kind, so the rows must stay in the order kBessel = 0, kGrs80 = 1.
const EllipsoidConstants kEllipsoids[2] = {
    // Bessel (Tokyo datum)
    {6377397.155, 299.152813, 1.005037306045518, 0.005047849237799, 1.0563786819e-05, 2.0633321e-08,
     3.8853e-11, 7e-14},
    // GRS80 (world geodetic system)
    {6378137.0, 298.257222101, 1.005052501813087, 0.005063108622224, 1.0627590263e-05, 2.0820379e-08,
     3.9324e-11, 7.1e-14},
};

const double kZoneOriginLongitude[kZoneCount] = {
    2.2602013813, 2.2863813201, 2.3067434947, 2.3300145514, 2.3445589618, 2.3736477827, 2.3940099573,
    2.4172810141, 2.4405520707, 2.4580053632, 2.4478242759, 2.482730861,  2.517637446,  2.4783675384,
    2.2252947963, 2.1642082725, 2.2863813201, 2.3736477827, 2.6878070481,
};

// Rows go by kind, columns by zone - 1. The values already contain kScaleFactor, so the forward
// conversion subtracts them after scaling and the inverse adds them before dividing.
const double kZoneOriginArc[2][kZoneCount] = {
    {3652021.3, 3652021.3, 3984747.539, 3652021.3, 3984747.539, 3984747.539, 3984747.539, 3984747.539,
     3984747.539, 4428641.882, 4872842.22, 4872842.22, 4872842.22, 2876265.459, 2876265.459, 2876265.459,
     2876265.459, 2211930.335, 2876265.459},
    {3652382.768, 3652382.768, 3985144.116, 3652382.768, 3985144.116, 3985144.116, 3985144.116, 3985144.116,
     3985144.116, 4429086.077, 4873334.987, 4873334.987, 4873334.987, 2876546.889, 2876546.889, 2876546.889,
     2876546.889, 2212145.017, 2876546.889},
};

// Uses kind as an index without a check; setEllipsoid rejects other values first.
ProjectionState makeState(int kind) {
    const EllipsoidConstants& k = kEllipsoids[kind];
    ProjectionState s;
    s.kind = kind;
    s.a = k.a;
    const double f = k.inverseFlattening;
    // f is the inverse flattening, so e^2 = 2/f - 1/f^2 = (2f - 1)/f^2. Dividing the same root by
    // f - 1 gives the second eccentricity.
    s.e = std::sqrt(2.0 * f - 1.0) / f;
    s.e2nd = std::sqrt(2.0 * f - 1.0) / (f - 1.0);
    // Equals a^2/b, the radius of curvature at the pole, from which N and M are both derived.
    s.c = s.a * std::sqrt(s.e2nd * s.e2nd + 1.0);
    s.coefA = k.coefA;
    s.coefB = k.coefB;
    s.coefC = k.coefC;
    s.coefD = k.coefD;
    s.coefE = k.coefE;
    s.coefF = k.coefF;
    for (int z = 0; z < kZoneCount; ++z) s.originArc[z] = kZoneOriginArc[kind][z];
    return s;
}

ProjectionState g_projection = makeState(kBessel);

// Larger angles are cut to this many degrees by radiansToDms.
constexpr double kMaxDmsDegrees = 1.0e6;

bool validZone(int zone) {
    return zone >= 1 && zone <= kZoneCount;
}

// (e' cos phi)^2
double eta2(double phi) {
    const double v = g_projection.e2nd * std::cos(phi);
    return v * v;
}

} // namespace

int setEllipsoid(int kind) {
    if (kind != kBessel && kind != kGrs80) return -1;
    g_projection = makeState(kind);
    return 0;
}

int selectCoordinateVariant(int variant) {
    if (variant != 0) return -1;
    return setEllipsoid(kBessel);
}

const ProjectionState& projectionState() {
    return g_projection;
}

double zoneOriginLongitude(int zone) {
    return validZone(zone) ? kZoneOriginLongitude[zone - 1] : 0.0;
}

// Distance along the meridian from the equator, as a series in sines of even multiples of phi. It
// is 0 at phi = 0 and changes sign with phi.
double meridianArc(double phi) {
    const ProjectionState& s = g_projection;
    return s.a * (1.0 - s.e * s.e) *
           (s.coefA * phi - s.coefB / 2.0 * std::sin(2.0 * phi) + s.coefC / 4.0 * std::sin(4.0 * phi) -
            s.coefD / 6.0 * std::sin(6.0 * phi) + s.coefE / 8.0 * std::sin(8.0 * phi) -
            s.coefF / 10.0 * std::sin(10.0 * phi));
}

double primeVerticalRadius(double phi) {
    return g_projection.c / std::sqrt(1.0 + eta2(phi));
}

// With V^2 = 1 + eta2(phi), N is c/V and M is c/V^3, so the two radii meet at c towards the pole,
// where cos phi vanishes.
double meridianRadius(double phi) {
    const double r = std::sqrt(1.0 + eta2(phi));
    return g_projection.c / (r * r * r);
}

// Expands in powers of dl, the longitude difference from the zone's central meridian. At dl = 0, y
// is 0 and x is the scaled arc less the origin arc. A bad zone returns before the table lookup and
// leaves x and y untouched.
int geographicToPlane(int zone, double phi, double lambda, double& x, double& y) {
    if (!validZone(zone)) return -1;
    const double dl = lambda - kZoneOriginLongitude[zone - 1];
    const double dl2 = dl * dl;
    const double t = std::tan(phi), t2 = t * t, t4 = t2 * t2;
    const double e2 = eta2(phi), e4 = e2 * e2;
    const double sn = std::sin(phi), cs = std::cos(phi), cs2 = cs * cs;
    const double n = primeVerticalRadius(phi);

    x = kScaleFactor *
            (meridianArc(phi) +
             n / 2.0 * sn * cs * dl2 * (1.0 + dl2 * cs2 * (5.0 - t2 + 9.0 * e2 + 4.0 * e4) / 12.0) +
             n / 720.0 * sn * std::pow(cs, 5) * (61.0 - 58.0 * t2 + t4) * dl2 * dl2 * dl2) -
        g_projection.originArc[zone - 1];
    y = kScaleFactor * n * cs * dl *
        (1.0 + dl2 * cs2 * (1.0 - t2 + e2) / 6.0 + dl2 * dl2 * cs2 * cs2 * (5.0 - 18.0 * t2 + t4) / 120.0);
    return 0;
}

int planeToGeographic(int zone, double x, double y, double& phi, double& lambda, int& iterations) {
    if (!validZone(zone)) return -1;
    const ProjectionState& s = g_projection;
    const double b = (x + s.originArc[zone - 1]) / kScaleFactor;
    // Starts from the latitude that a sphere of radius a would give for this arc length. Each pass
    // then adds the remaining arc error divided by a, until that step is within the tolerance in
    // radians.
    double phi1 = b / s.a;
    iterations = 0;
    for (;;) {
        const double d = (b - meridianArc(phi1)) / s.a;
        if (std::fabs(d) <= kFootpointTolerance) break;
        phi1 += d;
        // The limit also ends the loop for a NaN input, whose comparison with the tolerance never
        // succeeds. A count of 0 can also mean that the first estimate already fitted: x =
        // -originArc gives b = 0 and phi1 = 0.
        if (++iterations >= kFootpointCorrectionLimit) {
            iterations = 0;
            break;
        }
    }

    const double yy = y / kScaleFactor, y2 = yy * yy, y4 = y2 * y2;
    const double t = std::tan(phi1), t2 = t * t, t4 = t2 * t2;
    const double e2 = eta2(phi1), e4 = e2 * e2;
    const double n = primeVerticalRadius(phi1), m = meridianRadius(phi1);
    const double n2 = n * n, n3 = n2 * n, n4 = n2 * n2;

    // phi1 is the latitude on the central meridian with the same northing. The terms in y correct
    // it for the distance from that meridian; at y = 0 they vanish, leaving phi1 and the zone's
    // origin longitude.
    phi = phi1 - y2 * t / (2.0 * m * n) +
          y4 * t * (5.0 + 3.0 * t2 + e2 - 9.0 * t2 * e2 - 4.0 * e4) / (24.0 * m * n3);
    lambda = kZoneOriginLongitude[zone - 1] + yy / (n * std::cos(phi1)) *
                                                  (1.0 - y2 * (1.0 + 2.0 * t2 + e2) / (6.0 * n2) +
                                                   y4 * (5.0 + 28.0 * t2 + 24.0 * t4) / (120.0 * n4));
    return 0;
}

int planeToWorldGeographic(double x, double y, double& phi, double& lambda) {
    // planeToGeographic takes its ellipsoid from the shared state, so the kind is saved here and
    // selected again before returning, whatever the result code.
    const int previous = g_projection.kind;
    setEllipsoid(kGrs80);
    int iterations = 0;
    const int r = planeToGeographic(kMapZone, x + kWorldShiftX, y + kWorldShiftY, phi, lambda, iterations);
    setEllipsoid(previous);
    return r;
}

AngleDms radiansToDms(double radians) {
    AngleDms a;
    double v = radians * kDegreesPerRadian;
    // Keeps the conversions to int defined for any input.
    if (!std::isfinite(v)) return a;
    v = std::clamp(v, -kMaxDmsDegrees, kMaxDmsDegrees);
    a.degrees = static_cast<int>(v);
    v = (v - a.degrees) * 60.0;
    a.minutes = static_cast<int>(v);
    v = (v - a.minutes) * 60.0;
    a.seconds = static_cast<int>(v);
    // Only this last part is rounded, so it can reach 1000 and must carry. For 35.9999999 degrees
    // the parts are 35, 59, 59 and 999.64, which rounds to 1000; the carries then give 36, 0, 0, 0
    // instead of an impossible 60 seconds.
    a.thousandths = static_cast<int>((v - a.seconds) * 1000.0 + 0.5);
    if (a.thousandths > 999) {
        a.thousandths = 0;
        if (++a.seconds > 59) {
            a.seconds = 0;
            if (++a.minutes > 59) {
                a.minutes = 0;
                ++a.degrees;
            }
        }
    }
    return a;
}

std::string coordinateDisplayText(double x, double y) {
    double phi = 0.0, lambda = 0.0;
    int iterations = 0;
    // The result code can be dropped because the only rejected input is a bad zone, and kMapZone
    // is within 1..19.
    planeToGeographic(kMapZone, x, y, phi, lambda, iterations);
    const AngleDms a = radiansToDms(phi), b = radiansToDms(lambda);
    char buf[200];
    // The thousandths follow the seconds mark without a decimal point, so they need the zero
    // padding: 5 seconds and 7 thousandths print as 5"007, not 5"7.
    std::snprintf(buf, sizeof buf, "座標：(%12.3f,%12.3f)   緯経度：(北緯%d°%d'%d\"%03d,東経%d°%d'%d\"%03d)",
                  x, y, a.degrees, a.minutes, a.seconds, a.thousandths, b.degrees, b.minutes, b.seconds,
                  b.thousandths);
    return buf;
}

std::string worldGeodeticDisplayText(double x, double y) {
    double phi = 0.0, lambda = 0.0;
    planeToWorldGeographic(x, y, phi, lambda);
    const AngleDms a = radiansToDms(phi), b = radiansToDms(lambda);
    char buf[160];
    std::snprintf(buf, sizeof buf, "世界測地系：(北緯%d°%d'%d\"%03d,東経%d°%d'%d\"%03d)", a.degrees,
                  a.minutes, a.seconds, a.thousandths, b.degrees, b.minutes, b.seconds, b.thousandths);
    return buf;
}

} // namespace solvane
