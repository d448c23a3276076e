// The regulation shadows checked against an independent computation: the sun sampled every
// fifteen seconds, the shadow of each convex part drawn as the swept outline and points counted
// inside it.

#include "shadow/regulation/regulation.h"
#include "shadow/sun/sun_geometry.h"
#include "tests/fixtures/brute_force_shadows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace solvane {
namespace {

using Ring = std::vector<PlanePoint>;
using testing::BruteForceShadows;

Ring rect(double x0, double y0, double x1, double y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
}

// The brute force's sun step where a test needs no finer one (seconds).
constexpr double kBruteStep = 15.0;

// Every ring of every region lies within 0.1 m of the true line: 0.1 m outside each checked
// boundary point and each sharp corner the brute-force hours are at most N, 0.1 m inside at
// least N, within slack (by default a minute, for the sampling of both).
void expectAccurate(const std::vector<EqualTimeRegion>& regions, const BruteForceShadows& brute,
                    double slack = 1.0 / 60.0) {
    for (const EqualTimeRegion& level : regions) {
        ASSERT_FALSE(level.region.empty()) << level.hours;
        int checked = 0;
        for (const RegionPolygon& poly : level.region)
            for (const Ring& ring : poly.rings)
                for (size_t k = 0; k + 1 < ring.size(); k += 3) {
                    const PlanePoint a = ring[k], b = ring[k + 1];
                    const double len = std::hypot(b.x - a.x, b.y - a.y);
                    if (len < 1e-6) continue;
                    // Right-hand normal: out of the region for outer rings and holes alike.
                    const double nx = (b.y - a.y) / len, ny = -(b.x - a.x) / len;
                    const PlanePoint m{(a.x + b.x) / 2, (a.y + b.y) / 2};
                    EXPECT_LE(brute.hours({m.x + 0.1 * nx, m.y + 0.1 * ny}), level.hours + slack)
                        << "N=" << level.hours << " at " << m.x << "," << m.y;
                    EXPECT_GE(brute.hours({m.x - 0.1 * nx, m.y - 0.1 * ny}), level.hours - slack)
                        << "N=" << level.hours << " at " << m.x << "," << m.y;
                    ++checked;
                }
        // The sharp corners and tips: 0.1 m beyond each along the bisector the ground is no
        // longer shaded N hours, 0.1 m back it still is.
        for (const RegionPolygon& poly : level.region)
            for (const Ring& ring : poly.rings)
                for (size_t k = 1; k + 1 < ring.size(); ++k) {
                    const PlanePoint a = ring[k - 1], b = ring[k], c = ring[k + 1];
                    const double lu = std::hypot(b.x - a.x, b.y - a.y), lw = std::hypot(c.x - b.x, c.y - b.y);
                    if (lu < 1e-6 || lw < 1e-6) continue;
                    const double ux = (b.x - a.x) / lu, uy = (b.y - a.y) / lu;
                    const double wx = (c.x - b.x) / lw, wy = (c.y - b.y) / lw;
                    const double turnBy = std::atan2(ux * wy - uy * wx, ux * wx + uy * wy);
                    if (std::fabs(turnBy) < kPi / 3) continue;
                    // Out of the region: ahead at a tip (left turn), the other way in a notch.
                    const double sign = turnBy > 0 ? 1.0 : -1.0;
                    const double ox = sign * (ux - wx), oy = sign * (uy - wy), ol = std::hypot(ox, oy);
                    const PlanePoint out{b.x + 0.1 * ox / ol, b.y + 0.1 * oy / ol};
                    const PlanePoint in{b.x - 0.1 * ox / ol, b.y - 0.1 * oy / ol};
                    EXPECT_LE(brute.hours(out), level.hours + slack)
                        << "N=" << level.hours << " corner " << b.x << "," << b.y;
                    EXPECT_GE(brute.hours(in), level.hours - slack)
                        << "N=" << level.hours << " corner " << b.x << "," << b.y;
                }
        EXPECT_GT(checked, 3);
    }
}

// The shadow intervals at p agree with the sampled sun's to a minute; returns the sampled ones.
std::vector<ShadowInterval> expectIntervalsAt(const ShadowHours& shadows, const BruteForceShadows& brute,
                                              const PlanePoint& p) {
    std::vector<ShadowInterval> got;
    shadows.hoursAt(p, &got);
    std::vector<ShadowInterval> want = brute.intervals(p);
    EXPECT_EQ(got.size(), want.size()) << p.x << "," << p.y;
    for (size_t i = 0; i < want.size() && i < got.size(); ++i) {
        EXPECT_NEAR(got[i].start, want[i].start, 1.0 / 60) << p.x << "," << p.y;
        EXPECT_NEAR(got[i].end, want[i].end, 1.0 / 60) << p.x << "," << p.y;
    }
    return want;
}

TEST(EqualTimeRegions, BoxBuildingAgreesWithSampledSun) {
    const SunWindow w;
    ShadowHours shadows({{rect(0, 0, 20, 10), 20.0}}, 4.0, w);
    const auto regions = shadows.equalTimeRegions({1, 2, 2.5, 3, 4, 5});
    const BruteForceShadows brute({{rect(0, 0, 20, 10), 16.0}}, w, kBruteStep);
    expectAccurate(regions, brute);
    // Longer shadows enclose less ground, and each level lies within the one below.
    for (size_t k = 1; k < regions.size(); ++k)
        EXPECT_LT(regionArea(regions[k].region), regionArea(regions[k - 1].region));
}

TEST(EqualTimeRegions, LShapedFootprint) {
    const SunWindow w;
    const Ring l{{0, 0}, {30, 0}, {30, 8}, {8, 8}, {8, 30}, {0, 30}, {0, 0}};
    ShadowHours shadows({{l, 18.0}}, 1.5, w);
    const auto regions = shadows.equalTimeRegions({1, 2, 3, 4});
    const BruteForceShadows brute({{rect(0, 0, 30, 8), 16.5}, {rect(0, 0, 8, 30), 16.5}}, w, kBruteStep);
    expectAccurate(regions, brute);
    // The inner corner of the L, north-east of both wings, lies long in shadow.
    EXPECT_TRUE(regionContains(regions[2].region, {10, 10}));
}

// A U-shaped footprint open to the north: its courtyard is shaded from both arms and the south
// wing, so the regions bend sharply around it.
TEST(EqualTimeRegions, UShapedFootprintAroundACourtyard) {
    const SunWindow w;
    const Ring u{{0, 0}, {30, 0}, {30, 24}, {22, 24}, {22, 8}, {8, 8}, {8, 24}, {0, 24}, {0, 0}};
    ShadowHours shadows({{u, 15.0}}, 4.0, w);
    const auto regions = shadows.equalTimeRegions({1, 3, 5});
    const BruteForceShadows brute(
        {{rect(0, 0, 30, 8), 11.0}, {rect(0, 0, 8, 24), 11.0}, {rect(22, 0, 30, 24), 11.0}}, w, kBruteStep);
    expectAccurate(regions, brute);
    // The courtyard lies in the longest shadow; the ground south of the building in none.
    EXPECT_TRUE(regionContains(regions[2].region, {15, 12}));
    EXPECT_FALSE(regionContains(regions[0].region, {15, -3}));
}

// Two buildings whose shadows reach the same ground at different times of the day: the hours
// add up (combined shadow), so ground shaded an hour by each lies within the two-hour line. The
// standard clock and a shorter window are taken on the way.
TEST(EqualTimeRegions, TwoBuildingsAddTheirHours) {
    SunWindow w;
    w.trueSolar = false;
    w.startHour = 9;
    w.endHour = 15;
    const Ring east = rect(30, 0, 40, 10), west = rect(-20, -5, -8, 5);
    ShadowHours shadows({{east, 30.0}, {west, 25.0}}, 4.0, w);
    const auto regions = shadows.equalTimeRegions({1, 2, 3});
    const BruteForceShadows brute({{east, 26.0}, {west, 21.0}}, w, kBruteStep);
    expectAccurate(regions, brute);
}

// Three buildings of different heights: where their shadows meet, the one-hour line runs into
// narrow notches and spikes that the tracing has to follow to their ends.
TEST(EqualTimeRegions, ThreeBuildingsMeetInSharpNotches) {
    const SunWindow w;
    const Ring box = rect(0, 0, 20, 10), tower = rect(35, -5, 43, 3), low = rect(-25, 5, -12, 15);
    ShadowHours shadows({{box, 20.0}, {tower, 35.0}, {low, 12.0}}, 4.0, w);
    const auto regions = shadows.equalTimeRegions({1, 2});
    // The sun every two seconds and no slack: far from the buildings the hours change by only a
    // minute or two per metre.
    const BruteForceShadows brute({{box, 16.0}, {tower, 31.0}, {low, 8.0}}, w, 2.0);
    expectAccurate(regions, brute, 0.0);
}

TEST(EqualTimeRegions, LevelsOutsideTheWindowAreEmptyAndNoBuildingGivesNothing) {
    ShadowHours shadows({{rect(0, 0, 20, 10), 20.0}}, 4.0, SunWindow{});
    const auto regions = shadows.equalTimeRegions({0, 9});
    EXPECT_TRUE(regions[0].region.empty());
    EXPECT_TRUE(regions[1].region.empty());
    // A building no higher than the plane throws no shadow on it.
    ShadowHours low({{rect(0, 0, 20, 10), 4.0}}, 4.0, SunWindow{});
    EXPECT_TRUE(low.empty());
    EXPECT_TRUE(low.equalTimeRegions({1})[0].region.empty());
}

// Footprints as the study may hold them: clockwise, with repeated points, degenerate or with
// unusable coordinates. The usable ones give the shadow of the clean box; the others none.
TEST(EqualTimeRegions, FootprintsAreTakenInAnyOrientationAndBadOnesLeftOut) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Ring box = rect(0, 0, 20, 10);
    ShadowHours reference({{box, 20.0}}, 4.0, SunWindow{});
    const double area = regionArea(reference.equalTimeRegions({2})[0].region);
    ASSERT_GT(area, 100.0);
    const std::vector<Ring> same = {Ring(box.rbegin(), box.rend()),
                                    {{0, 0}, {0, 0}, {20, 0}, {20, 10}, {20, 10}, {0, 10}, {0, 0}},
                                    {{0, 0}, {20, 0}, {20, 10}, {0, 10}}}; // not closed
    for (const Ring& r : same) {
        ShadowHours s({{r, 20.0}}, 4.0, SunWindow{});
        EXPECT_NEAR(regionArea(s.equalTimeRegions({2})[0].region), area, 1.0);
    }
    const std::vector<RegulationBuilding> unusable = {
        {{{0, 0}, {20, 0}, {0, 0}}, 20.0},            // a line
        {{{0, 0}, {nan, 0}, {20, 10}, {0, 0}}, 20.0}, // too few usable points
        {box, nan},                                   // no height
        {{}, 20.0},                                   // nothing
    };
    for (const RegulationBuilding& b : unusable) {
        ShadowHours s({b}, 4.0, SunWindow{});
        EXPECT_TRUE(s.empty());
        EXPECT_EQ(s.hoursAt({10, 20}), 0.0);
    }
}

// A very tall square tower: a point north of it is shaded exactly while the sun's azimuth lies
// within the angle under which the tower's near corners are seen.
TEST(PointShadows, PointNorthOfATowerHasTheKnownHours) {
    const SunWindow w;
    ShadowHours shadows({{rect(-5, -5, 5, 5), 300.0}}, 0.0, w);
    const double half = std::atan(5.0 / 25.0);
    SunDate date;
    sunForDate(w.month, w.day, date);
    const double phi = w.latitude * kPi / 180.0;
    double lo = 8.0, hi = 12.0; // morning: the azimuth rises through -half
    for (int i = 0; i < 60; ++i) {
        const double m = (lo + hi) / 2;
        (sunAltitudeAzimuth(phi, date.declination, (15 * m - 180) * kPi / 180).azimuth < -half ? lo : hi) = m;
    }
    std::vector<ShadowInterval> intervals;
    const double hours = shadows.hoursAt({0, 30}, &intervals);
    ASSERT_EQ(intervals.size(), 1u);
    EXPECT_NEAR(intervals[0].start, lo, 1.0 / 60);
    EXPECT_NEAR(intervals[0].end, 24.0 - lo, 1.0 / 60); // true solar time is symmetric about noon
    EXPECT_NEAR(hours, 2 * (12.0 - lo), 1.0 / 60);
    // South of the tower no shadow falls; inside it the whole window is shaded.
    EXPECT_EQ(shadows.hoursAt({0, -30}), 0.0);
    EXPECT_NEAR(shadows.hoursAt({0, 0}), 8.0, 1e-9);
}

// Shadows shorter than a couple of minutes: a thin pole whose shadow sweeps over points in under
// a minute, and the corner of a low building that the shadow tip just grazes. Against the sun
// sampled every second, every interval is found, each end within a minute (in fact seconds).
TEST(PointShadows, ShortIntervalsAreNotMissed) {
    const SunWindow w;
    struct Case {
        Ring footprint;
        double rise;
        PlanePoint from, to; // the points checked lie on this line
    } cases[] = {
        {rect(-0.05, -0.05, 0.05, 0.05), 30.0, {-12, 25}, {12, 25}},
        {rect(-10, -10, 0, 0), 6.0, {2, 9}, {9, 14}},
    };
    int shortOnes = 0;
    for (const Case& c : cases) {
        ShadowHours shadows({{c.footprint, c.rise}}, 0.0, w);
        const BruteForceShadows brute({{c.footprint, c.rise}}, w, 1.0);
        for (int k = 0; k <= 40; ++k) {
            const PlanePoint p{c.from.x + (c.to.x - c.from.x) * k / 40,
                               c.from.y + (c.to.y - c.from.y) * k / 40};
            for (const ShadowInterval& i : expectIntervalsAt(shadows, brute, p))
                shortOnes += i.end - i.start < 2.0 / 60;
        }
    }
    // The cases do hold intervals under two minutes.
    EXPECT_GT(shortOnes, 5);
}

// A window wider than the day: shadows start at sunrise at the earliest and end at sunset, the
// longest of them cut at fifty times the height; around a tower and inside it the intervals
// agree with the sampled sun.
TEST(PointShadows, AWindowWiderThanTheDayEndsAtSunriseAndSunset) {
    SunWindow w;
    w.startHour = 5;
    w.endHour = 19;
    const Ring tower = rect(-5, -5, 5, 5);
    ShadowHours shadows({{tower, 20.0}}, 0.0, w);
    const BruteForceShadows brute({{tower, 20.0}}, w, 5.0);
    for (int k = 0; k <= 16; ++k) {
        const double a = 2 * kPi * k / 16, r = k == 16 ? 0.0 : 30.0;
        const PlanePoint p{r * std::cos(a), r * std::sin(a)};
        expectIntervalsAt(shadows, brute, p);
    }
    // Inside the footprint: the whole day, which is shorter than the window.
    std::vector<ShadowInterval> day;
    shadows.hoursAt({0, 0}, &day);
    ASSERT_EQ(day.size(), 1u);
    EXPECT_GT(day[0].start, 6.5);
    EXPECT_LT(day[0].end, 17.5);
}

TEST(PointShadows, TwoBuildingsGiveTwoIntervalsThatAddUp) {
    const SunWindow w;
    // One tower south-east, one south-west of the point: morning and afternoon shadows.
    ShadowHours shadows({{rect(20, -40, 30, -30), 200.0}, {rect(-30, -40, -20, -30), 200.0}}, 0.0, w);
    std::vector<ShadowInterval> intervals;
    const double total = shadows.hoursAt({0, 0}, &intervals);
    ASSERT_EQ(intervals.size(), 2u);
    EXPECT_LT(intervals[0].end, 12.0);
    EXPECT_GT(intervals[1].start, 12.0);
    EXPECT_NEAR(total, (intervals[0].end - intervals[0].start) + (intervals[1].end - intervals[1].start),
                1e-12);
    const BruteForceShadows brute({{rect(20, -40, 30, -30), 200.0}, {rect(-30, -40, -20, -30), 200.0}}, w,
                                  kBruteStep);
    EXPECT_NEAR(total, brute.hours({0, 0}), 1.0 / 60);
}

TEST(OffsetLines, RelaxationRule) {
    struct Case {
        double width, shift;
    } cases[] = {{0, 0}, {-3, 0}, {6, 3}, {10, 5}, {16, 11}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(relaxationShift(c.width), c.shift) << c.width;
}

TEST(OffsetLines, EdgesMovedByTheirRelaxationThenOffsetWithRoundCorners) {
    // A 20 m square, counterclockwise; edge 0 is the south side.
    const Ring site = rect(0, 0, 20, 20);
    struct Case {
        double southWidth, distance, south;
    } cases[] = {{0, 5, -5}, {6, 5, -8}, {16, 5, -16}, {6, 10, -13}, {16, 10, -21}};
    for (const Case& c : cases) {
        const Region line = siteOffsetLine(site, {c.southWidth}, c.distance);
        ASSERT_EQ(line.size(), 1u);
        double xmin = 1e9, xmax = -1e9, ymin = 1e9, ymax = -1e9;
        for (const PlanePoint& p : line[0].rings[0]) {
            xmin = std::min(xmin, p.x), xmax = std::max(xmax, p.x);
            ymin = std::min(ymin, p.y), ymax = std::max(ymax, p.y);
        }
        EXPECT_NEAR(ymin, c.south, 1e-6) << c.southWidth;
        EXPECT_NEAR(ymax, 20 + c.distance, 1e-6);
        EXPECT_NEAR(xmin, -c.distance, 1e-6);
        EXPECT_NEAR(xmax, 20 + c.distance, 1e-6);
        // The north-east corner is rounded: the line passes within 0.1 m of the circle there.
        const double r = c.distance / std::sqrt(2.0);
        EXPECT_TRUE(regionContains(line, {20 + r - 0.1, 20 + r - 0.1}));
        EXPECT_FALSE(regionContains(line, {20 + r + 0.1, 20 + r + 0.1}));
    }
    // A clockwise site gives the same line; a degenerate one none.
    const Ring cw(site.rbegin(), site.rend());
    EXPECT_NEAR(regionArea(siteOffsetLine(cw, {}, 5)), regionArea(siteOffsetLine(site, {}, 5)), 1e-6);
    EXPECT_TRUE(siteOffsetLine({{0, 0}, {10, 0}, {0, 0}}, {}, 5).empty());
}

TEST(Verdict, EachSideOfTheLimits) {
    const SunWindow w;
    const Ring building = rect(0, 0, 20, 10);
    ShadowHours shadows({{building, 20.0}}, 4.0, w);
    const Ring site = rect(-2, -2, 22, 12);
    const Region line5 = siteOffsetLine(site, {}, 5), line10 = siteOffsetLine(site, {}, 10);
    const RegulationVerdict v = shadows.verdict(line5, line10, 3, 2);
    EXPECT_GT(v.max5m, v.max10m);
    EXPECT_GT(v.max10m, 0.5);
    // The largest value beyond each line matches a dense search by brute force within a minute.
    const BruteForceShadows brute({{building, 16.0}}, w, kBruteStep);
    double best5 = 0, best10 = 0;
    for (double x = -20; x <= 40; x += 0.5)
        for (double y = 10; y <= 30; y += 0.5) {
            if (!regionContains(line5, {x, y})) best5 = std::max(best5, brute.hours({x, y}));
            if (!regionContains(line10, {x, y})) best10 = std::max(best10, brute.hours({x, y}));
        }
    EXPECT_NEAR(v.max5m, best5, 2.0 / 60);
    EXPECT_NEAR(v.max10m, best10, 2.0 / 60);
    struct Case {
        double a, b;
        bool exceeded5, exceeded10;
    } cases[] = {{v.max5m + 0.05, v.max10m + 0.05, false, false},
                 {v.max5m - 0.05, v.max10m + 0.05, true, false},
                 {v.max5m + 0.05, v.max10m - 0.05, false, true}};
    for (const Case& c : cases) {
        const RegulationVerdict r = shadows.verdict(line5, line10, c.a, c.b);
        EXPECT_EQ(r.exceeded5m, c.exceeded5);
        EXPECT_EQ(r.exceeded10m, c.exceeded10);
        EXPECT_EQ(r.ok(), !c.exceeded5 && !c.exceeded10);
    }
}

} // namespace
} // namespace solvane
