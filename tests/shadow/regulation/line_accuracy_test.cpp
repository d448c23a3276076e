// The equal-time lines against the sun sampled every second: at points spread along every ring
// and at every sharp corner, the true line (where the brute-force hours pass the level, looked
// for along the ring's normal) lies within 0.1 m.

#include "shadow/regulation/regulation.h"
#include "tests/fixtures/brute_force_shadows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace solvane {
namespace {

using testing::BruteForceShadows;
using testing::ConvexPart;
using Ring = std::vector<PlanePoint>;

constexpr double kTolerance = 0.1;     // metres
constexpr int kPointsPerRing = 16;     // spread evenly along each ring
constexpr double kSharpTurn = kPi / 3; // corners turning more than this are checked too

Ring rect(double x0, double y0, double x1, double y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
}

struct LineCase {
    const char* name;
    RegulationBuilding building;
    std::vector<ConvexPart> parts; // the footprint cut into convex pieces, rise over the plane
    double plane;
    std::vector<double> levels;
};

double length(PlanePoint a, PlanePoint b) {
    return std::hypot(b.x - a.x, b.y - a.y);
}

// The distance from p along (nx, ny) to the true line, reported against the tolerance; -1 (none
// within the search) fails as well.
void expectNearTruth(const BruteForceShadows& brute, const LineCase& c, double level, PlanePoint p, double nx,
                     double ny, const char* what) {
    const double d = brute.distanceToLevel(p, nx, ny, level);
    EXPECT_TRUE(d >= 0.0 && d <= kTolerance)
        << c.name << " N=" << level << " " << what << " at " << p.x << "," << p.y << ": off by " << d;
}

void expectRingNearTruth(const BruteForceShadows& brute, const LineCase& c, double level, const Ring& ring) {
    double perimeter = 0.0;
    for (size_t k = 0; k + 1 < ring.size(); ++k) perimeter += length(ring[k], ring[k + 1]);
    // Evenly along the ring, by arc length.
    size_t k = 0;
    double passed = 0.0;
    for (int s = 0; s < kPointsPerRing; ++s) {
        const double at = perimeter * (s + 0.5) / kPointsPerRing;
        while (k + 2 < ring.size() && passed + length(ring[k], ring[k + 1]) < at)
            passed += length(ring[k], ring[k + 1]), ++k;
        const PlanePoint a = ring[k], b = ring[k + 1];
        const double len = length(a, b);
        if (len < 1e-9) continue;
        const double u = std::clamp((at - passed) / len, 0.0, 1.0);
        expectNearTruth(brute, c, level, {a.x + (b.x - a.x) * u, a.y + (b.y - a.y) * u}, (b.y - a.y) / len,
                        -(b.x - a.x) / len, "line");
    }
    // Every sharp corner, along its bisector.
    const size_t n = ring.size() - 1;
    for (size_t i = 0; i < n; ++i) {
        const PlanePoint a = ring[(i + n - 1) % n], b = ring[i], e = ring[(i + 1) % n];
        const double lu = length(a, b), lw = length(b, e);
        if (lu < 1e-9 || lw < 1e-9) continue;
        const double ux = (b.x - a.x) / lu, uy = (b.y - a.y) / lu, wx = (e.x - b.x) / lw,
                     wy = (e.y - b.y) / lw;
        if (std::fabs(std::atan2(ux * wy - uy * wx, ux * wx + uy * wy)) < kSharpTurn) continue;
        const double ox = ux - wx, oy = uy - wy, ol = std::hypot(ox, oy);
        expectNearTruth(brute, c, level, b, ox / ol, oy / ol, "corner");
    }
}

TEST(EqualTimeLines, WithinATenthOfAMetreOfTheSunSampledEverySecond) {
    const Ring l{{0, 0}, {30, 0}, {30, 8}, {8, 8}, {8, 30}, {0, 30}, {0, 0}};
    const Ring u{{0, 0}, {30, 0}, {30, 24}, {22, 24}, {22, 8}, {8, 8}, {8, 24}, {0, 24}, {0, 0}};
    const LineCase cases[] = {
        {"box", {rect(0, 0, 20, 10), 20.0}, {{rect(0, 0, 20, 10), 16.0}}, 4.0, {1, 2.5, 4}},
        {"L", {l, 18.0}, {{rect(0, 0, 30, 8), 16.5}, {rect(0, 0, 8, 30), 16.5}}, 1.5, {1, 2, 3}},
        {"courtyard",
         {u, 15.0},
         {{rect(0, 0, 30, 8), 11.0}, {rect(0, 0, 8, 24), 11.0}, {rect(22, 0, 30, 24), 11.0}},
         4.0,
         {1, 3, 5}},
    };
    const SunWindow w;
    for (const LineCase& c : cases) {
        const BruteForceShadows brute(c.parts, w, 1.0);
        const ShadowHours shadows({c.building}, c.plane, w);
        for (const EqualTimeRegion& level : shadows.equalTimeRegions(c.levels)) {
            ASSERT_FALSE(level.region.empty()) << c.name << " N=" << level.hours;
            for (const RegionPolygon& poly : level.region)
                for (const Ring& ring : poly.rings) expectRingNearTruth(brute, c, level.hours, ring);
        }
    }
}

} // namespace
} // namespace solvane
