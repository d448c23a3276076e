// solvane-tool sun: the sun's position and the shadow direction for a place, a date and an hour.

#include "shadow/sun/sun_geometry.h"
#include "tools/cli/shadow_cli.h"

#include <cstdio>

namespace solvane::cli {
namespace {

constexpr const char* kUsage = "sun --lat DEG --lon DEG --date M-D --hour H [--true-solar]";

int runSun(const CliArgs& args) {
    std::string problem = checkArguments(args, {"--lat", "--lon", "--date", "--hour"}, {"--true-solar"});
    std::string v;
    double lat = 0, lon = 0, hour = 0;
    int month = 0, day = 0;
    if (problem.empty() && (!optionValue(args, "--lat", v) || !parseNumber(v, lat) || lat < -90 || lat > 90))
        problem = "--lat takes degrees north (-90..90)";
    if (problem.empty() &&
        (!optionValue(args, "--lon", v) || !parseNumber(v, lon) || lon < -180 || lon > 360))
        problem = "--lon takes degrees east";
    if (problem.empty() && (!optionValue(args, "--date", v) || !parseMonthDay(v, month, day)))
        problem = "--date takes a date M-D";
    if (problem.empty() &&
        (!optionValue(args, "--hour", v) || !parseNumber(v, hour) || hour < 0 || hour > 24))
        problem = "--hour takes an hour of the day (0..24)";
    if (!problem.empty()) return fail(problem + "\nusage: solvane-tool " + kUsage, 2);

    SunDate sun;
    sunForDate(month, day, sun);
    // True solar time counts the hour from the sun's own noon; standard time adds the longitude
    // and equation-of-time correction.
    const double h =
        hasFlag(args, "--true-solar") ? 15.0 * hour - 180.0 : clockHourAngle(hour, lon, sun.equationOfTime);
    const SunPosition p = sunAltitudeAzimuth(lat * kPi / 180.0, sun.declination, h * kPi / 180.0);
    std::printf("altitude_deg=%.4f azimuth_deg=%.4f direction_deg=%.4f eot_min=%.6f declination_deg=%.4f\n",
                p.altitude * 180.0 / kPi, p.azimuth * 180.0 / kPi, shadowDirection(p.azimuth),
                sun.equationOfTime, sun.declination * 180.0 / kPi);
    return 0;
}

const CliRegistration reg{"sun", kUsage, runSun};

} // namespace
} // namespace solvane::cli
