/*
 * Turns clicked points into lengths, areas and angles and formats each as its result text. The
 * geometry helpers do the sums on plane points, and their radians become degrees here. The
 * coincidence tests compare device points for exact equality. No state is shared, so the functions
 * can be called in any order.
 */
#include "interaction/measure/measure.h"

#include "core/geometry/plane_geometry.h"

#include <cstdio>

namespace solvane {
namespace {

std::string format(const char* fmt, double a) {
    char buf[128];
    std::snprintf(buf, sizeof buf, fmt, a);
    return buf;
}

} // namespace

double measureDistance(int n, const PlanePoint* points) {
    return polylineLength(n, points);
}

double measureArea(int n, const PlanePoint* points) {
    return openPolygonArea(n, points);
}

double measureAngle(PlanePoint base, PlanePoint first, PlanePoint second) {
    double v = angleBetween(first, base, second) * kDegreesPerRadian;
    // A reflex result is folded back: 270 becomes 90.
    if (v > 180.0) v = 360.0 - v;
    return v;
}

double northAngle(PlanePoint p, PlanePoint q) {
    // x runs counterclockwise from east, so the branches below measure from 90: east (0) gives 90,
    // west (180) gives 90 and south-east (315) gives 135.
    double x = vectorAngle(q.y - p.y, q.x - p.x) * kDegreesPerRadian;
    if (x < 0.0) x += 360.0;
    if (x <= 90.0) return 90.0 - x;
    if (x <= 270.0) return x - 90.0;
    return 450.0 - x;
}

bool hasConsecutiveDuplicate(int n, const DevicePoint* points) {
    for (int i = 1; i < n; ++i)
        if (points[i] == points[i - 1]) return true;
    return false;
}

bool anglePointsCoincide(DevicePoint base, DevicePoint first, DevicePoint second) {
    return first == second || first == base || second == base;
}

std::string runningDistanceText(double metres) {
    return format("移動距離：%.2f (m)", metres);
}
std::string distanceText(double metres) {
    return format("距離： %.2lf (m)", metres);
}
std::string areaText(double squareMetres) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "面積：%.2lf（平方ｍ），%.2lf（坪）", squareMetres,
                  squareMetresToTsubo(squareMetres));
    return buf;
}
std::string angleText(double degrees) {
    return format("角度： %.2lf （度）", degrees);
}
std::string northAngleText(double degrees) {
    return format("真北からの角度： %.2lf （度）", degrees);
}

} // namespace solvane
