// The equal-time lines against the sun sampled every second: at a point per metre along every
// ring and at every sharp corner, the true line (where the brute-force hours pass the level,
// looked for along the ring's normal) lies within 0.1 m, or within the distance over which the
// hours change by 3 s where that is larger.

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

constexpr double kTolerance = 0.1; // metres
// Where the hours stay within seconds of the level over more than the tolerance, the line is only
// defined to the time it is placed to: a point whose hours (counted in whole seconds) lie within
// this of the level is no farther from the true line than the hours take to change by this much,
// and counts as near.
constexpr double kFlatHours = 3.0 / 3600.0;
constexpr double kSpacing = 1.0;       // metres between the points checked along a ring
constexpr double kSharpTurn = kPi / 3; // corners turning more than this are checked too

Ring rect(double x0, double y0, double x1, double y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
}

// The ring turned by angle (radians) about the origin.
Ring turned(Ring r, double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    for (PlanePoint& p : r) p = {p.x * c - p.y * s, p.x * s + p.y * c};
    return r;
}

// The ring moved by (dx, dy).
Ring moved(Ring r, double dx, double dy) {
    for (PlanePoint& p : r) p = {p.x + dx, p.y + dy};
    return r;
}

struct LineCase {
    const char* name;
    std::vector<RegulationBuilding> buildings;
    std::vector<ConvexPart> parts; // the footprint cut into convex pieces, rise over the plane
    double plane;
    std::vector<double> levels;
};

double length(PlanePoint a, PlanePoint b) {
    return std::hypot(b.x - a.x, b.y - a.y);
}

// The true line (where the brute-force hours pass level) crosses the normal through p, the unit
// vector (nx, ny) pointing out of the region, within the tolerance. Mostly the ground that far
// out is shaded less than level hours and that far in at least level, which settles it; else,
// as beside a sliver narrower than the tolerance, the nearest crossing either way is searched.
void expectNearTruth(const BruteForceShadows& brute, const char* name, double level, PlanePoint p, double nx,
                     double ny, const char* what) {
    const bool outside = brute.hours({p.x + kTolerance * nx, p.y + kTolerance * ny}) < level;
    const bool inside = brute.hours({p.x - kTolerance * nx, p.y - kTolerance * ny}) >= level;
    if (outside && inside) return;
    if (std::fabs(brute.hours(p) - level) <= kFlatHours * (1 + 1e-9)) return;
    const double d = brute.distanceToLevel(p, nx, ny, level); // -1: none within the search
    EXPECT_TRUE(d >= 0.0 && d <= kTolerance) << name << " N=" << level << " " << what << " at " << p.x << ","
                                             << p.y << ": the true line is off by " << d;
}

void expectRingNearTruth(const BruteForceShadows& brute, const char* name, double level, const Ring& ring) {
    // Along every chord, a point per kSpacing; the right-hand normal points out of the region for
    // outer rings and holes alike.
    for (size_t k = 0; k + 1 < ring.size(); ++k) {
        const PlanePoint a = ring[k], b = ring[k + 1];
        const double len = length(a, b);
        if (len < 1e-9) continue;
        const int parts = std::max(1, static_cast<int>(std::floor(len / kSpacing)));
        for (int s = 0; s < parts; ++s) {
            const double u = (s + 0.5) / parts;
            expectNearTruth(brute, name, level, {a.x + (b.x - a.x) * u, a.y + (b.y - a.y) * u},
                            (b.y - a.y) / len, -(b.x - a.x) / len, "line");
        }
    }
    // Every sharp corner along its bisector: out of the region ahead at a tip (a left turn), the
    // other way in a notch.
    const size_t n = ring.size() - 1;
    for (size_t i = 0; i < n; ++i) {
        const PlanePoint a = ring[(i + n - 1) % n], b = ring[i], e = ring[(i + 1) % n];
        const double lu = length(a, b), lw = length(b, e);
        if (lu < 1e-9 || lw < 1e-9) continue;
        const double ux = (b.x - a.x) / lu, uy = (b.y - a.y) / lu, wx = (e.x - b.x) / lw,
                     wy = (e.y - b.y) / lw;
        const double turn = std::atan2(ux * wy - uy * wx, ux * wx + uy * wy);
        if (std::fabs(turn) < kSharpTurn) continue;
        const double sign = turn > 0 ? 1.0 : -1.0;
        const double ox = sign * (ux - wx), oy = sign * (uy - wy), ol = std::hypot(ox, oy);
        expectNearTruth(brute, name, level, b, ox / ol, oy / ol, "corner");
    }
}

// The footprints of the other regulation tests: a box, also turned off the grid's axes (the
// steeper turn puts a corner inside a cell, beside a side where the hours fall steeply off the
// wall), an L, a U around a courtyard, and three buildings of different heights whose one-hour
// line runs into narrow notches where their shadows meet, far out where the hours change slowly;
// moved by (0.25, 0.6) against the grid, that line crosses ground whose hours stay within 1-4 s
// of the level for a few decimetres.
TEST(EqualTimeLines, WithinATenthOfAMetreOfTheSunSampledEverySecond) {
    const Ring box = rect(0, 0, 20, 10), turnedBox = turned(box, 0.3), steepBox = turned(box, 0.7),
               tower = rect(35, -5, 43, 3), low = rect(-25, 5, -12, 15);
    const Ring sbox = moved(box, 0.25, 0.6), stower = moved(tower, 0.25, 0.6), slow = moved(low, 0.25, 0.6);
    const Ring l{{0, 0}, {30, 0}, {30, 8}, {8, 8}, {8, 30}, {0, 30}, {0, 0}};
    const Ring u{{0, 0}, {30, 0}, {30, 24}, {22, 24}, {22, 8}, {8, 8}, {8, 24}, {0, 24}, {0, 0}};
    const LineCase cases[] = {
        {"box", {{box, 20.0}}, {{box, 16.0}}, 4.0, {1, 2.5, 4}},
        {"turned box", {{turnedBox, 20.0}}, {{turnedBox, 16.0}}, 4.0, {1, 2, 4}},
        {"box turned further", {{steepBox, 20.0}}, {{steepBox, 16.0}}, 4.0, {1, 2, 4}},
        {"L", {{l, 18.0}}, {{rect(0, 0, 30, 8), 16.5}, {rect(0, 0, 8, 30), 16.5}}, 1.5, {1, 2, 3}},
        {"courtyard",
         {{u, 15.0}},
         {{rect(0, 0, 30, 8), 11.0}, {rect(0, 0, 8, 24), 11.0}, {rect(22, 0, 30, 24), 11.0}},
         4.0,
         {1, 3, 5}},
        {"three buildings",
         {{box, 20.0}, {tower, 35.0}, {low, 12.0}},
         {{box, 16.0}, {tower, 31.0}, {low, 8.0}},
         4.0,
         {1, 2}},
        {"three buildings moved",
         {{sbox, 20.0}, {stower, 35.0}, {slow, 12.0}},
         {{sbox, 16.0}, {stower, 31.0}, {slow, 8.0}},
         4.0,
         {1, 2}},
    };
    const SunWindow w;
    for (const LineCase& c : cases) {
        const BruteForceShadows brute(c.parts, w, 1.0);
        const ShadowHours shadows(c.buildings, c.plane, w);
        for (const EqualTimeRegion& level : shadows.equalTimeRegions(c.levels)) {
            ASSERT_FALSE(level.region.empty()) << c.name << " N=" << level.hours;
            for (const RegionPolygon& poly : level.region)
                for (const Ring& ring : poly.rings) expectRingNearTruth(brute, c.name, level.hours, ring);
        }
    }
}

} // namespace
} // namespace solvane
