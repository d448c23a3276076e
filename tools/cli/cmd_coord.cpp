// solvane-tool coord: plane coordinates of zone 9 <-> latitude and longitude.
//   coord to-plane LAT LON        Tokyo datum degrees -> "X=... Y=..." (metres, X north)
//   coord to-geo X Y [--world]    plane metres -> "lat=... lon=... dms=..." on the Tokyo datum,
//                                 or on the world geodetic system with --world

#include "core/coords/coords.h"
#include "tools/cli/shadow_cli.h"

#include <cmath>
#include <cstdio>

namespace solvane::cli {
namespace {

// A negative angle is printed as the sign and the parts of its magnitude.
void printDms(double radians) {
    const AngleDms a = radiansToDms(std::fabs(radians));
    std::printf("%s%d°%d'%d\"%03d", radians < 0 ? "-" : "", a.degrees, a.minutes, a.seconds, a.thousandths);
}

int runCoord(const CliArgs& args) {
    const std::vector<std::string> pos = positional(args, {});
    if (pos.size() != 3 || (pos[0] != "to-plane" && pos[0] != "to-geo"))
        return fail("usage: coord to-plane LAT LON | coord to-geo X Y [--world]", 2);
    double first = 0, second = 0;
    if (!parseNumber(pos[1], first) || !parseNumber(pos[2], second))
        return fail("coordinates must be decimal numbers", 2);
    setEllipsoid(kBessel);

    if (pos[0] == "to-plane") {
        if (hasFlag(args, "--world")) return fail("--world applies to to-geo only", 2);
        if (std::fabs(first) >= 90.0) return fail("latitude out of range", 2);
        double x = 0, y = 0;
        if (geographicToPlane(kMapZone, first * kRadiansPerDegree, second * kRadiansPerDegree, x, y) < 0)
            return fail("conversion failed");
        if (!std::isfinite(x) || !std::isfinite(y))
            return fail("the point lies outside the range of the conversion");
        std::printf("X=%.3f Y=%.3f\n", x, y);
        return 0;
    }

    double phi = 0, lambda = 0;
    int iterations = 0;
    const int r = hasFlag(args, "--world")
                      ? planeToWorldGeographic(first, second, phi, lambda)
                      : planeToGeographic(kMapZone, first, second, phi, lambda, iterations);
    if (r < 0) return fail("conversion failed");
    // Far from the zone the series gives no latitude and longitude at all.
    const double latitude = phi / kRadiansPerDegree, longitude = lambda / kRadiansPerDegree;
    if (!std::isfinite(latitude) || !std::isfinite(longitude) || std::fabs(latitude) > 90.0 ||
        std::fabs(longitude) > 360.0)
        return fail("the point lies outside the range of the conversion");
    std::printf("lat=%.9f lon=%.9f dms=", latitude, longitude);
    printDms(phi);
    std::printf(",");
    printDms(lambda);
    std::printf("\n");
    return 0;
}

const CliRegistration reg{"coord", "coord to-plane LAT LON | coord to-geo X Y [--world]", runCoord};

} // namespace
} // namespace solvane::cli
