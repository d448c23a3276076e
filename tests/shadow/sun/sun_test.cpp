#include "shadow/sun/sun_geometry.h"

#include "core/geometry/plane_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace solvane {
namespace {

constexpr double kDeg = 180.0 / kPi;

struct DateCase {
    int month, day;
    double lambda;
    double eot;     // minutes; NAN when not checked
    double declDeg; // NAN when not checked
};

TEST(SunForDate, WorkedDates) {
    const DateCase cases[] = {
        {3, 21, 0.0, -7.341036, 0.0}, {12, 22, 270.0, 1.967025, -23.44}, {12, 1, 249.893617, NAN, NAN},
        {6, 21, 90.0, NAN, 23.44},    {9, 23, 180.0, NAN, 0.0},          {1, 1, 280.0, NAN, NAN},
        {3, 20, 359.0, NAN, NAN},
        // Dates where sin 2 lambda is far from 0, so the first term of the equation of time counts,
        // and a date after the winter solstice.
        {11, 3, 221.0, 16.535461826, -15.127789025}, {5, 15, 53.804347826, 3.418211572, 18.724461961},
        {12, 25, 273.0, 0.555749910, -23.405959824},
    };
    for (const DateCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.month << "-" << c.day);
        SunDate sun;
        ASSERT_EQ(sunForDate(c.month, c.day, sun), 0);
        EXPECT_NEAR(sun.lambda, c.lambda, 5e-7);
        if (!std::isnan(c.eot)) {
            EXPECT_NEAR(sun.equationOfTime, c.eot, 5e-7);
        }
        if (!std::isnan(c.declDeg)) {
            EXPECT_NEAR(sun.declination * kDeg, c.declDeg, 1e-6);
        }
    }
    SunDate sun;
    EXPECT_EQ(sunForDate(3, 21, sun), 0);
    EXPECT_EQ(sun.declination, 0.0); // exactly, not through the arctangent
    EXPECT_EQ(sunForDate(13, 1, sun), -1);
    EXPECT_EQ(sunForDate(0, 1, sun), -1);
}

TEST(SunPosition, TokyoWinterSolsticeNoon) {
    SunDate sun;
    ASSERT_EQ(sunForDate(12, 22, sun), 0);
    const double phi = 35.68 * kPi / 180.0;
    const double lon = 139.76;

    // True solar time: the sun stands due south, the shadow points north.
    double h = diagramHourAngle(12, 1, lon, sun.equationOfTime);
    EXPECT_EQ(h, 0.0);
    SunPosition p = sunAltitudeAzimuth(phi, sun.declination, h * kPi / 180.0);
    EXPECT_NEAR(p.altitude * kDeg, 30.88, 1e-9);
    EXPECT_NEAR(p.azimuth * kDeg, 0.0, 1e-9);
    EXPECT_NEAR(shadowDirection(p.azimuth), 90.0, 1e-9);
    EXPECT_NEAR(shadowLength(10.0, 0.0, std::tan(p.altitude)), 16.722, 5e-4);

    // Standard time: the longitude and equation-of-time correction turn the sun west.
    h = diagramHourAngle(12, 0, lon, sun.equationOfTime);
    EXPECT_NEAR(h, lon - 135.0 + sun.equationOfTime * 0.25, 1e-12);
    EXPECT_DOUBLE_EQ(clockHourAngle(12.0, lon, sun.equationOfTime), h);
    p = sunAltitudeAzimuth(phi, sun.declination, h * kPi / 180.0);
    EXPECT_NEAR(p.altitude * kDeg, 30.6714, 5e-5);
    EXPECT_NEAR(p.azimuth * kDeg, 5.6031, 5e-5);
    EXPECT_NEAR(shadowDirection(p.azimuth), 84.3969, 5e-5);
}

TEST(SunPosition, AzimuthQuadrants) {
    // Summer morning and evening: the sun stands north of east and west, beyond +-90 degrees.
    SunDate sun;
    ASSERT_EQ(sunForDate(6, 21, sun), 0);
    const double phi = 35.68 * kPi / 180.0;
    const SunPosition morning = sunAltitudeAzimuth(phi, sun.declination, -105.0 * kPi / 180.0);
    const SunPosition evening = sunAltitudeAzimuth(phi, sun.declination, 105.0 * kPi / 180.0);
    EXPECT_LT(morning.azimuth * kDeg, -90.0);
    EXPECT_GT(evening.azimuth * kDeg, 90.0);
    EXPECT_NEAR(morning.azimuth, -evening.azimuth, 1e-12);
    EXPECT_NEAR(morning.altitude, evening.altitude, 1e-12);
}

TEST(ShadowLength, OnlyAboveThePlaneAndWithTheSunUp) {
    EXPECT_LT(shadowLength(10.0, 10.0, 0.5), 0.0); // height equal to the plane
    EXPECT_LT(shadowLength(0.0, 0.0, 0.5), 0.0);
    EXPECT_LT(shadowLength(-3.0, -5.0, 0.5), 0.0);
    EXPECT_LT(shadowLength(10.0, 0.0, -0.1), 0.0); // sun below the horizon
    EXPECT_DOUBLE_EQ(shadowLength(12.0, 4.0, 0.5), 16.0);
}

TEST(EdgeFacing, ParallelAndOppositeEdgesAreDisplaced) {
    struct Case {
        double direction;
        PlanePoint edge;
        int facing;
    };
    const Case cases[] = {
        {90, {0, 1}, -1},  // along the shadow (b = 0)
        {90, {0, -1}, -1}, // against it (b = pi')
        {180, {1, 0}, -1}, // against it (b = pi')
        {90, {1, 0}, 1},   // sun side of a counterclockwise figure
        {90, {-1, 0}, -1}, {45, {1, 0}, 1}, {45, {0, 1}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.direction << " (" << c.edge.x << "," << c.edge.y << ")");
        const PlanePoint fig[2] = {{5, 5}, {5 + c.edge.x, 5 + c.edge.y}};
        std::int16_t f = 0;
        edgeFacing(2, fig, c.direction, &f);
        EXPECT_EQ(f, c.facing);
    }
}

// A U-shaped footprint opening north, counterclockwise.
const std::vector<PlanePoint> kU = {{0, 0},   {30, 0},  {30, 20}, {20, 20}, {20, 10},
                                    {10, 10}, {10, 20}, {0, 20},  {0, 0}};

std::vector<PlanePoint> shadowOf(const std::vector<PlanePoint>& fig, double a, double length) {
    const int n = static_cast<int>(fig.size());
    std::vector<std::int16_t> facing(n - 1);
    edgeFacing(n, fig.data(), a, facing.data());
    std::vector<PlanePoint> out(prismOutlineCapacity(n) + 1);
    out.resize(prismShadowOutline(n, fig.data(), a, facing.data(), length, out.data()));
    return out;
}

// No two edges that are not neighbours cross.
bool isSimple(const std::vector<PlanePoint>& o) {
    const int m = static_cast<int>(o.size());
    for (int i = 0; i + 1 < m; ++i)
        for (int j = i + 2; j + 1 < m; ++j) {
            if (i == 0 && j == m - 2) continue;
            double t = 0, u = 0;
            PlanePoint at;
            if (segmentIntersection(o[i], o[i + 1], o[j], o[j + 1], t, at) && t > 1e-9 && t < 1 - 1e-9 &&
                segmentIntersection(o[j], o[j + 1], o[i], o[i + 1], u, at) && u > 1e-9 && u < 1 - 1e-9)
                return false;
        }
    return true;
}

TEST(PrismShadow, RectangleSweptNorth) {
    const std::vector<PlanePoint> box = {{0, 0}, {10, 0}, {10, 5}, {0, 5}, {0, 0}};
    std::vector<PlanePoint> o = shadowOf(box, 90, 16.722);
    // The south edge stays, the rest moves north: S0, P0, P1, S1, S2, S3, S0.
    ASSERT_EQ(o.size(), 7u);
    EXPECT_EQ(o[1], (PlanePoint{0, 0}));
    EXPECT_EQ(o[2], (PlanePoint{10, 0}));
    EXPECT_NEAR(o[3].y, 16.722, 1e-9);
    EXPECT_NEAR(o[4].y, 21.722, 1e-9);
    EXPECT_NEAR(polygonArea(static_cast<int>(o.size()), o.data()), 10 * 21.722, 1e-6);
    EXPECT_EQ(o.front(), o.back());
}

TEST(LoopRemoval, ConcaveFootprintKeepsOuterBoundary) {
    // Swept at 60 degrees the notch makes the raw outline cross itself; the loop is cut at the
    // crossing of the notch corner's sweep line with the shifted notch floor.
    std::vector<PlanePoint> o = shadowOf(kU, 60, 15);
    ASSERT_EQ(o.size(), 13u);
    EXPECT_FALSE(isSimple(o));
    o.push_back({});
    o.resize(removeOutlineLoops(13, o.data()));
    const double dx = 7.5, dy = 15 * std::sin(60 * kPi / 180);
    const PlanePoint crossing{27.5 - 10 / std::tan(60 * kPi / 180), 10 + dy};
    const std::vector<PlanePoint> expected = {{0, 0},
                                              {30, 0},
                                              {30 + dx, dy},
                                              {30 + dx, 20 + dy},
                                              {20 + dx, 20 + dy},
                                              crossing,
                                              {10 + dx, 10 + dy},
                                              {10 + dx, 20 + dy},
                                              {dx, 20 + dy},
                                              {0, 20},
                                              {0, 0},
                                              {0, 0}};
    ASSERT_EQ(o.size(), expected.size());
    for (size_t i = 0; i < o.size(); ++i) {
        EXPECT_NEAR(o[i].x, expected[i].x, 1e-9) << i;
        EXPECT_NEAR(o[i].y, expected[i].y, 1e-9) << i;
    }
    EXPECT_TRUE(isSimple(o));
}

TEST(LoopRemoval, StartsOnTheLowestPointAndCutsOverlaps) {
    // Swept east, the notch is filled: the result is the 45 x 20 rectangle.
    std::vector<PlanePoint> o = shadowOf(kU, 0, 15);
    const double rawArea = polygonArea(static_cast<int>(o.size()), o.data());
    EXPECT_NEAR(rawArea, 950.0, 1e-9); // the raw outline counts the notch twice
    o.push_back({});
    o.resize(removeOutlineLoops(static_cast<int>(o.size()) - 1, o.data()));
    EXPECT_NEAR(polygonArea(static_cast<int>(o.size()), o.data()), 900.0, 1e-9);

    // A rotated outline comes back starting on its lowest point (the first of equal ones).
    std::vector<PlanePoint> r = {{5, 5}, {0, 5}, {0, 0}, {5, 0}, {5, 5}, {}};
    r.resize(removeOutlineLoops(5, r.data()));
    const std::vector<PlanePoint> expected = {{0, 0}, {5, 0}, {5, 5}, {0, 5}, {0, 0}, {0, 0}};
    EXPECT_EQ(r, expected);
}

TEST(CliffShadow, QuadrilateralAndTriangles) {
    const PlanePoint p1{0, 0}, p2{10, 0};
    PlanePoint out[5];
    // Both ends above the plane: P1, P2, S2, S1, P1.
    ASSERT_EQ(cliffShadow(p1, p2, 2.0, 4.0, 0.0, 90, 1.0, out), 5);
    EXPECT_NEAR(out[2].y, 4.0, 1e-9);
    EXPECT_NEAR(out[3].y, 2.0, 1e-9);
    EXPECT_EQ(out[4], p1);
    // Start exactly at the plane, end above: the triangle P2, S2, P1.
    ASSERT_EQ(cliffShadow(p1, p2, 1.0, 3.0, 1.0, 90, 1.0, out), 4);
    EXPECT_EQ(out[0], p2);
    EXPECT_NEAR(out[1].x, 10.0, 1e-9);
    EXPECT_NEAR(out[1].y, 2.0, 1e-9);
    EXPECT_EQ(out[2], p1);
    EXPECT_EQ(out[3], p2);
    // Start above, end below: the top meets the plane in between (at |Ls| / (|Ls| + |Le|)).
    ASSERT_EQ(cliffShadow(p1, p2, 3.0, 0.0, 1.0, 90, 1.0, out), 4);
    EXPECT_EQ(out[0], p1);
    EXPECT_NEAR(out[1].x, 10.0 * 2.0 / 3.0, 1e-9);
    EXPECT_NEAR(out[2].y, 2.0, 1e-9);
    // Neither end above the plane.
    EXPECT_EQ(cliffShadow(p1, p2, 1.0, 1.0, 1.0, 90, 1.0, out), 0);
}

double distanceToBoundary(const std::vector<PlanePoint>& fig, PlanePoint p) {
    NearestOnPolyline r;
    nearestOnPolyline(p, static_cast<int>(fig.size()), fig.data(), r);
    return r.distance;
}

TEST(OffsetOutline, ArcSegmentCounts) {
    // 90 degrees gives 6 segments, not 7 (57.2957795 lies just below 180/pi); 91 degrees gives 7.
    const PlanePoint c{0, 0}, a{10, 0};
    PlanePoint out[kMaxArcPoints];
    EXPECT_EQ(arcPoints(c, a, {0, 10}, out), 6);
    for (int i = 1; i < 6; ++i) EXPECT_NEAR(std::atan2(out[i].y, out[i].x) * kDeg, 15.0 * i, 1e-9);
    const double r91 = 91 * kPi / 180;
    EXPECT_EQ(arcPoints(c, a, {10 * std::cos(r91), 10 * std::sin(r91)}, out), 7);
    // Clockwise turn: only the start point.
    EXPECT_EQ(arcPoints(c, a, {0, -10}, out), 1);
    // A straight corner, where rounding may push the cosine beyond 1.
    EXPECT_EQ(arcPoints({1.1, 2.2}, {1.1 + 3.3, 2.2 + 1e-13}, {1.1 + 3.3, 2.2}, out), 1);
    // Coordinates whose squares overflow, or that are no numbers, give the start point alone
    // (the arc count came from a NaN before).
    const double nan = std::nan("");
    EXPECT_EQ(arcPoints(c, {1e300, 0}, {0, 1e300}, out), 1);
    EXPECT_EQ(arcPoints(c, a, {nan, nan}, out), 1);
    EXPECT_EQ(arcPoints(c, a, {1e308, -1e308}, out), 1);
}

TEST(OffsetOutline, ConvexRectangleHasQuarterArcs) {
    const std::vector<PlanePoint> box = {{0, 0}, {40, 0}, {40, 20}, {0, 20}, {0, 0}};
    OffsetEdge edges[4];
    ASSERT_EQ(buildOffsetEdges(5, box.data(), 10.0, edges), 4);
    for (const OffsetEdge& e : edges) EXPECT_EQ(e.end.arc, 1);
    std::vector<PlanePoint> out(offsetOutlineCapacity(4));
    const int n = offsetOutline(4, edges, out.data(), static_cast<int>(out.size()));
    // Four corners of 6 points each, four edge starts, the closing point and its repeat.
    ASSERT_EQ(n, 30);
    out.resize(n);
    for (const PlanePoint& p : out) EXPECT_NEAR(distanceToBoundary(box, p), 10.0, 1e-9);
    EXPECT_TRUE(isSimple(out));
}

TEST(OffsetOutline, ConcaveCornerGetsNoArcAndIsTrimmed) {
    // L-shaped footprint, counterclockwise; its concave corner is (10, 10).
    const std::vector<PlanePoint> fig = {{0, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 20}, {0, 20}, {0, 0}};
    OffsetEdge edges[6];
    ASSERT_EQ(buildOffsetEdges(7, fig.data(), 2.0, edges), 6);
    const int arcs[6] = {1, 1, 0, 1, 1, 1};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(edges[k].end.arc, arcs[k]) << k;
    std::vector<PlanePoint> out(offsetOutlineCapacity(6));
    const int n = offsetOutline(6, edges, out.data(), static_cast<int>(out.size()));
    ASSERT_GT(n, 0);
    out.resize(n);
    // The crossing offset edges are cut at their intersection; nothing remains of their ends.
    int corner = 0;
    for (const PlanePoint& p : out) {
        EXPECT_NEAR(distanceToBoundary(fig, p), 2.0, 1e-9);
        if (std::fabs(p.x - 12) < 1e-9 && std::fabs(p.y - 12) < 1e-9) ++corner;
    }
    EXPECT_EQ(corner, 1);
    EXPECT_TRUE(isSimple(out));
    // Five convex corners of 6 points, six edge starts, one crossing, closing point and repeat.
    EXPECT_EQ(n, 5 * 6 + 6 + 1 + 2 - 1);
}

TEST(OffsetOutline, TooSmallBufferIsRefused) {
    const std::vector<PlanePoint> box = {{0, 0}, {40, 0}, {40, 20}, {0, 20}, {0, 0}};
    OffsetEdge edges[4];
    buildOffsetEdges(5, box.data(), 10.0, edges);
    PlanePoint out[20];
    EXPECT_EQ(offsetOutline(4, edges, out, 20), -1);
}

} // namespace
} // namespace solvane
