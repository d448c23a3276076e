/*
 * Checks the measuring functions with small figures whose results can be worked out by hand:
 * lengths, areas, angles at a vertex and angles from north. Many results are compared as finished
 * display text, so a change of rounding, label or unit in the formatting breaks these tests as
 * well as a change in the arithmetic. The last test covers the checks for coinciding points.
 */
#include "interaction/measure/measure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace solvane {
namespace {

TEST(Measure, DistanceOfAPolyline) {
    const std::vector<PlanePoint> p{{0, 0}, {3, 4}, {3, 10}};
    // The segments are 5 and 6 long, 11 in all; a single point has no segment and gives 0.
    EXPECT_DOUBLE_EQ(measureDistance(3, p.data()), 11.0);
    EXPECT_EQ(measureDistance(1, p.data()), 0.0);
    EXPECT_EQ(distanceText(11.0), "距離： 11.00 (m)");
    EXPECT_EQ(runningDistanceText(5.0), "移動距離：5.00 (m)");
}

TEST(Measure, UnitSquareEitherWayAndAConcaveShape) {
    const std::vector<PlanePoint> ccw{{0, 0}, {1, 0}, {1, 1}, {0, 1}}; // closed implicitly
    const std::vector<PlanePoint> cw{{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    EXPECT_DOUBLE_EQ(measureArea(4, ccw.data()), 1.0);
    EXPECT_DOUBLE_EQ(measureArea(4, cw.data()), 1.0);
    EXPECT_EQ(areaText(measureArea(4, ccw.data())), "面積：1.00（平方ｍ），0.30（坪）");
    const std::vector<PlanePoint> l{{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 3}, {0, 3}};
    // The L is a 3 x 1 bar plus a 1 x 2 upright, so 3 + 2 = 5.
    EXPECT_DOUBLE_EQ(measureArea(6, l.data()), 5.0);
    // Two points enclose nothing.
    EXPECT_EQ(measureArea(2, ccw.data()), 0.0);
    EXPECT_DOUBLE_EQ(squareMetresToTsubo(100.0), 30.249955381315813);
}

TEST(Measure, AngleBetweenDirections) {
    const PlanePoint o{10, 10};
    struct Case {
        PlanePoint first, second;
        const char* text;
    };
    const Case cases[] = {
        {{11, 10}, {9, 10}, "角度： 180.00 （度）"}, // opposite directions
        {{10, 9}, {11, 10}, "角度： 90.00 （度）"},  // 270 degrees apart the other way
        {{11, 10}, {10, 11}, "角度： 90.00 （度）"}, {{11, 10}, {11, 11}, "角度： 45.00 （度）"},
        {{11, 11}, {11, 10}, "角度： 45.00 （度）"},
    };
    for (const Case& c : cases) EXPECT_EQ(angleText(measureAngle(o, c.first, c.second)), c.text);
}

TEST(Measure, NorthAngle) {
    const PlanePoint p{100, 200};
    // One degree in radians, through the same constant the code uses.
    const double oneDegree = 1.0 / kDegreesPerRadian;
    struct Case {
        PlanePoint q;
        const char* text;
    };
    const Case cases[] = {
        {{110, 200}, "真北からの角度： 90.00 （度）"},  // east
        {{90, 200}, "真北からの角度： 90.00 （度）"},   // west
        {{100, 190}, "真北からの角度： 180.00 （度）"}, // south
        {{100, 210}, "真北からの角度： 0.00 （度）"},   // north
        {{100 - 10 * std::sin(oneDegree), 200 + 10 * std::cos(oneDegree)}, "真北からの角度： 1.00 （度）"},
        {{100 + 10 * std::sin(oneDegree), 200 + 10 * std::cos(oneDegree)}, "真北からの角度： 1.00 （度）"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(northAngleText(northAngle(p, c.q)), c.text) << c.q.x << "," << c.q.y;
    // The direction matters, the side does not: 30 degrees one way is 150 the other.
    const PlanePoint q{100 + 10 * std::sin(30 * oneDegree), 200 + 10 * std::cos(30 * oneDegree)};
    EXPECT_NEAR(northAngle(p, q), 30.0, 1e-6);
    // The bearing back is 210 degrees, and 360 - 210 = 150 as an unsigned angle.
    EXPECT_NEAR(northAngle(q, p), 150.0, 1e-6);
}

TEST(Measure, CoincidingClicks) {
    const std::vector<DevicePoint> distinct{{1, 1}, {5, 5}, {1, 1}};
    const std::vector<DevicePoint> lastOnPrevious{{1, 1}, {5, 5}, {5, 5}};
    // The first and last points are equal but not neighbours, so this is no duplicate.
    EXPECT_FALSE(hasConsecutiveDuplicate(3, distinct.data()));
    EXPECT_TRUE(hasConsecutiveDuplicate(3, lastOnPrevious.data()));
    EXPECT_FALSE(anglePointsCoincide({0, 0}, {1, 0}, {0, 1}));
    // The three true cases cover the three possible pairs.
    EXPECT_TRUE(anglePointsCoincide({0, 0}, {1, 0}, {1, 0}));
    EXPECT_TRUE(anglePointsCoincide({0, 0}, {0, 0}, {0, 1}));
    EXPECT_TRUE(anglePointsCoincide({0, 0}, {1, 0}, {0, 0}));
}

} // namespace
} // namespace solvane
