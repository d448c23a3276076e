/*
 * Checks the conversions between plane coordinates and latitude and longitude, the change to the
 * world geodetic system, and the splitting of angles into degrees, minutes, seconds and
 * thousandths. Known points and display texts come first, then a grid over the map area is
 * compared with a second projection written out in this file. The selected ellipsoid is global
 * state that the conversions read, so tests that change it must put Bessel back. Angles are in
 * radians and plane coordinates in metres, with x to the north and y to the east.
 */
#include "core/coords/coords.h"
#include "platform/types.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace solvane {
namespace {

constexpr double kDeg = kRadiansPerDegree;

class Coords : public ::testing::Test {
protected:
    // Variant 0 selects Bessel; if that fails, the fatal assertion keeps the test body from
    // running.
    void SetUp() override { ASSERT_EQ(selectCoordinateVariant(0), 0); }
    void TearDown() override { setEllipsoid(kBessel); }
};

TEST_F(Coords, EllipsoidSelectionDerivesEccentricities) {
    EXPECT_EQ(projectionState().kind, kBessel);
    EXPECT_EQ(projectionState().a, 6377397.155);
    EXPECT_EQ(projectionState().originArc[8], 3984747.539);
    const double f = 299.152813;
    // Here f is the inverse flattening. With flattening 1/f the squared eccentricity is 2/f -
    // 1/f², which is (2f - 1)/f².
    EXPECT_DOUBLE_EQ(projectionState().e * projectionState().e, (2 * f - 1) / (f * f));
    // c = a^2 / b
    EXPECT_NEAR(projectionState().c, 6377397.155 * f / (f - 1), 1e-6);
    ASSERT_EQ(setEllipsoid(kGrs80), 0);
    EXPECT_EQ(projectionState().a, 6378137.0);
    EXPECT_EQ(projectionState().originArc[8], 3985144.116);
    EXPECT_EQ(projectionState().coefF, 7.1e-14);
    // An unknown kind is refused and the previous selection stays, as the next check shows.
    EXPECT_EQ(setEllipsoid(7), -1);
    EXPECT_EQ(projectionState().kind, kGrs80);
    EXPECT_EQ(selectCoordinateVariant(3), -1);
    EXPECT_EQ(selectCoordinateVariant(0), 0);
    EXPECT_EQ(projectionState().kind, kBessel);
}

TEST_F(Coords, ZoneNineOrigin) {
    double x = 1, y = 1;
    // The point is the origin of zone 9, latitude 36° and longitude 139°50'. No longitude
    // difference remains, so y is exactly 0; x keeps a fraction of a millimetre because the stored
    // origin arc is rounded.
    ASSERT_EQ(geographicToPlane(9, 36 * kDeg, 2.4405520707, x, y), 0);
    EXPECT_NEAR(x, -0.0003, 0.00005);
    EXPECT_EQ(y, 0.0);
    // Zones run from 1 to 19, so 0 and 20 are the first invalid numbers on either side; the
    // inverse refuses 20 as well.
    EXPECT_EQ(geographicToPlane(0, 0.6, 2.4, x, y), -1);
    EXPECT_EQ(geographicToPlane(20, 0.6, 2.4, x, y), -1);
    double phi, lambda;
    int it;
    EXPECT_EQ(planeToGeographic(20, 0, 0, phi, lambda, it), -1);
}

TEST_F(Coords, TokyoStationBothWaysAndWorldGeodetic) {
    double x, y;
    ASSERT_EQ(geographicToPlane(9, 35.68 * kDeg, 139.76 * kDeg, x, y), 0);
    // Both values are negative because the point lies south and west of the zone's origin.
    EXPECT_NEAR(x, -35496.135, 0.0005);
    EXPECT_NEAR(y, -6637.157, 0.0005);

    double phi, lambda;
    int iterations = -1;
    ASSERT_EQ(planeToGeographic(9, x, y, phi, lambda, iterations), 0);
    EXPECT_EQ(iterations, 4);
    // 1e-10 degrees is about a hundredth of a millimetre on the ground, so the round trip is held
    // far tighter than the forward values above.
    EXPECT_NEAR(phi / kDeg, 35.68, 1e-10);
    EXPECT_NEAR(lambda / kDeg, 139.76, 1e-10);
    EXPECT_EQ(radiansToDms(35.68 * kDeg), (AngleDms{35, 40, 48, 0}));

    // Overwrites phi and lambda with the world geodetic position. Latitude goes from 40'48"000 to
    // 40'59"654 and longitude from 45'36"000 to 45'24"363, a shift of nearly 12 seconds in each.
    // The conversion needs the other ellipsoid on the way, hence the check that Bessel is selected
    // again.
    ASSERT_EQ(planeToWorldGeographic(x, y, phi, lambda), 0);
    EXPECT_EQ(radiansToDms(phi), (AngleDms{35, 40, 59, 654}));
    EXPECT_EQ(radiansToDms(lambda), (AngleDms{139, 45, 24, 363}));
    EXPECT_EQ(projectionState().kind, kBessel); // selected again afterwards

    // Coordinates are right-aligned in 12 columns with three decimals. The rounded metres still
    // give exactly 48"000 and 36"000, since half a millimetre is far less than a thousandth of a
    // second.
    EXPECT_EQ(coordinateDisplayText(-35496.135, -6637.157),
              "座標：(  -35496.135,   -6637.157)   緯経度：(北緯35°40'48\"000,東経139°45'36\"000)");
    EXPECT_EQ(worldGeodeticDisplayText(-35496.135, -6637.157),
              "世界測地系：(北緯35°40'59\"654,東経139°45'24\"363)");
}

TEST_F(Coords, FootpointLimitEndsTheIteration) {
    double phi, lambda;
    int iterations = -1;
    // A non-number cannot meet a convergence test, so the iteration has to end by its limit. The
    // call still returns 0, and an iteration count of 0 is the only sign; the grid test below
    // therefore requires a count above 0.
    ASSERT_EQ(planeToGeographic(9, std::numeric_limits<double>::quiet_NaN(), 0, phi, lambda, iterations), 0);
    EXPECT_EQ(iterations, 0);
}

TEST(RadiansToDms, TruncationAndCarries) {
    // Builds the angle with kDegreesPerRadian, unlike the whole-degree case in the table, which
    // uses kDeg and so brings in the rounding of the constants.
    auto dms = [](double d, double m, double sec) {
        return (d + m / 60.0 + sec / 3600.0) / kDegreesPerRadian;
    };
    struct Case {
        double radians;
        AngleDms expected;
    };
    // In the first case 59.9996 seconds round to 60.000, so the seconds become 0 and the minutes
    // go from 40 to 41. The 12.3454 and 12.3456 cases show rounding to the nearest thousandth,
    // down to 345 and up to 346.
    const Case cases[] = {
        {dms(35, 40, 59.9996), {35, 41, 0, 0}}, // thousandths round up into the seconds and carry on
        {dms(35, 59, 59.9996), {36, 0, 0, 0}},  // carries through minutes into degrees
        {dms(35, 40, 12.3454), {35, 40, 12, 345}},
        {dms(35, 40, 12.3456), {35, 40, 12, 346}},
        // With 57.2957795 degrees per radian a whole degree comes out a hair short and is
        // carried back up from the thousandths.
        {139 * kDeg, {139, 0, 0, 0}},
        // Corrupt input stays defined: nothing for a non-number, a cut value for a huge one.
        {std::numeric_limits<double>::quiet_NaN(), {}},
        {std::numeric_limits<double>::infinity(), {}},
        {1e300, {1000000, 0, 0, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(radiansToDms(c.radians), c.expected) << c.radians;
}

// An independent transverse Mercator: the Krueger series in n (to n^5/n^6), written from
// the textbook formulas, with the exact origin arc of latitude 36 degrees.
struct Kruger {
    // f is the flattening itself here, not its inverse; m0 is the scale factor on the central
    // meridian.
    double a, f, m0 = 0.9999, phi0, lambda0;
    // The coefficient arrays are used from index 1, to match the series, and element 0 stays
    // unset. alpha serves the forward direction, beta the inverse, and delta leads from conformal
    // to geographic latitude.
    double n, aa, alpha[6], beta[6], delta[7], originArc;

    Kruger(double a_, double invF, double phi0_, double lambda0_)
        : a(a_), f(1 / invF), phi0(phi0_), lambda0(lambda0_) {
        // The third flattening, in which the series are expanded. conformal() and forward() derive
        // the eccentricity from it as 2√n/(1 + n), so it must be set before either is called.
        n = f / (2 - f);
        const double n2 = n * n, n3 = n2 * n, n4 = n3 * n, n5 = n4 * n, n6 = n5 * n;
        // Radius of the sphere whose meridian is as long as that of the ellipsoid.
        aa = a / (1 + n) * (1 + n2 / 4 + n4 / 64);
        alpha[1] = n / 2 - 2 * n2 / 3 + 5 * n3 / 16 + 41 * n4 / 180 - 127 * n5 / 288;
        alpha[2] = 13 * n2 / 48 - 3 * n3 / 5 + 557 * n4 / 1440 + 281 * n5 / 630;
        alpha[3] = 61 * n3 / 240 - 103 * n4 / 140 + 15061 * n5 / 26880;
        alpha[4] = 49561 * n4 / 161280 - 179 * n5 / 168;
        alpha[5] = 34729 * n5 / 80640;
        beta[1] = n / 2 - 2 * n2 / 3 + 37 * n3 / 96 - n4 / 360 - 81 * n5 / 512;
        beta[2] = n2 / 48 + n3 / 15 - 437 * n4 / 1440 + 46 * n5 / 105;
        beta[3] = 17 * n3 / 480 - 37 * n4 / 840 - 209 * n5 / 4480;
        beta[4] = 4397 * n4 / 161280 - 11 * n5 / 504;
        beta[5] = 4583 * n5 / 161280;
        delta[1] = 2 * n - 2 * n2 / 3 - 2 * n3 + 116 * n4 / 45 + 26 * n5 / 45 - 2854 * n6 / 675;
        delta[2] = 7 * n2 / 3 - 8 * n3 / 5 - 227 * n4 / 45 + 2704 * n5 / 315 + 2323 * n6 / 945;
        delta[3] = 56 * n3 / 15 - 136 * n4 / 35 - 1262 * n5 / 105 + 73814 * n6 / 2835;
        delta[4] = 4279 * n4 / 630 - 332 * n5 / 35 - 399572 * n6 / 14175;
        delta[5] = 4174 * n5 / 315 - 144838 * n6 / 6237;
        delta[6] = 601676 * n6 / 22275;
        // Has to follow the assignment of n and alpha, which this and the loop below read. The sum
        // is the forward series on the central meridian, where eta is 0 and cosh is 1, so
        // forward() gives x = 0 at the origin.
        const double chi0 = conformal(phi0);
        double s = chi0;
        for (int j = 1; j <= 5; ++j) s += alpha[j] * std::sin(2 * j * chi0);
        originArc = m0 * aa * s;
    }
    double conformal(double phi) const {
        const double e = 2 * std::sqrt(n) / (1 + n);
        // Conformal latitude: the latitude on a sphere that preserves the angles of the ellipsoid.
        return std::atan(std::sinh(std::atanh(std::sin(phi)) - e * std::atanh(e * std::sin(phi))));
    }
    void forward(double phi, double lambda, double& x, double& y) const {
        const double dl = lambda - lambda0;
        const double e = 2 * std::sqrt(n) / (1 + n);
        const double t = std::sinh(std::atanh(std::sin(phi)) - e * std::atanh(e * std::sin(phi)));
        const double tb = std::sqrt(1 + t * t);
        // xi and eta are the transverse Mercator coordinates on the sphere; the series below
        // corrects them for the ellipsoid.
        const double xi = std::atan2(t, std::cos(dl));
        const double eta = std::atanh(std::sin(dl) / tb);
        double sx = xi, sy = eta;
        for (int j = 1; j <= 5; ++j) {
            // The terms use the unchanged xi and eta while the sums grow in sx and sy; feeding the
            // sums back in would give a different series.
            sx += alpha[j] * std::sin(2 * j * xi) * std::cosh(2 * j * eta);
            sy += alpha[j] * std::cos(2 * j * xi) * std::sinh(2 * j * eta);
        }
        x = m0 * aa * sx - originArc;
        y = m0 * aa * sy;
    }
    void inverse(double x, double y, double& phi, double& lambda) const {
        // Undoes the origin shift and the scale first, in the reverse order of forward().
        const double xi = (x + originArc) / (m0 * aa), eta = y / (m0 * aa);
        double xp = xi, ep = eta;
        for (int j = 1; j <= 5; ++j) {
            xp -= beta[j] * std::sin(2 * j * xi) * std::cosh(2 * j * eta);
            ep -= beta[j] * std::cos(2 * j * xi) * std::sinh(2 * j * eta);
        }
        // Back from the sphere to the conformal latitude, which the six delta terms then turn into
        // the geographic one.
        const double chi = std::asin(std::sin(xp) / std::cosh(ep));
        phi = chi;
        for (int j = 1; j <= 6; ++j) phi += delta[j] * std::sin(2 * j * chi);
        lambda = lambda0 + std::atan2(std::sinh(ep), std::cos(xp));
    }
};

// Over the map area (the latitude/longitude search bounds, with a margin) on both ellipsoids.
TEST(CoordsAgainstKruger, AgreeWellUnderAMillimetre) {
    const double zone9Lambda = (139.0 + 50.0 / 60.0) * kDeg;
    struct Ellipsoid {
        int kind;
        double a, invF;
    };
    const Ellipsoid ellipsoids[] = {{kBessel, 6377397.155, 299.152813}, {kGrs80, 6378137.0, 298.257222101}};
    for (const Ellipsoid& el : ellipsoids) {
        // The functions under test read the global ellipsoid, while the reference object gets its
        // own parameters; both must describe the same ellipsoid or the comparison fails by far
        // more than the limit.
        ASSERT_EQ(setEllipsoid(el.kind), 0);
        const Kruger k(el.a, el.invF, 36 * kDeg, zone9Lambda);
        double worstForward = 0, worstInverse = 0, worstSelf = 0, worstSeries = 0;
        // The stored origin arcs are rounded to the millimetre; this shifts X by a constant.
        double ox, oy, kox, koy;
        ASSERT_EQ(geographicToPlane(9, 36 * kDeg, zone9Lambda, ox, oy), 0);
        k.forward(36 * kDeg, zone9Lambda, kox, koy);
        // The difference at the origin itself, where the reference gives zero apart from
        // floating-point error. It is taken off only for worstSeries, to separate the error of the
        // series from that of the stored arc.
        const double arcOffset = ox - kox;
        for (double lat = 35.45; lat <= 35.90; lat += 0.025) {
            for (double lon = 138.93; lon <= 139.97; lon += 0.025) {
                double x, y, kx, ky;
                ASSERT_EQ(geographicToPlane(9, lat * kDeg, lon * kDeg, x, y), 0);
                k.forward(lat * kDeg, lon * kDeg, kx, ky);
                worstForward = std::max({worstForward, std::fabs(x - kx), std::fabs(y - ky)});
                worstSeries = std::max({worstSeries, std::fabs(x - arcOffset - kx), std::fabs(y - ky)});

                double phi, lambda, kphi, klambda;
                int it;
                // Takes the reference's coordinates, not x and y, so that both inverses start from
                // the same point and forward errors do not enter the result.
                ASSERT_EQ(planeToGeographic(9, kx, ky, phi, lambda, it), 0);
                ASSERT_GT(it, 0);
                k.inverse(kx, ky, kphi, klambda);
                // The Krueger pair must itself be consistent, or the comparison means nothing.
                worstSelf = std::max({worstSelf, std::fabs(kphi - lat * kDeg) * el.a,
                                      std::fabs(klambda - lon * kDeg) * el.a * std::cos(kphi)});
                // Angular differences as ground distances.
                worstInverse = std::max({worstInverse, std::fabs(phi - kphi) * el.a,
                                         std::fabs(lambda - klambda) * el.a * std::cos(kphi)});
            }
        }
        std::printf("ellipsoid %d: largest difference forward %.6f m (%.6f m without the origin arc rounding "
                    "of %.6f m), inverse %.6f m; Krueger round trip %.1e m\n",
                    el.kind, worstForward, worstSeries, arcOffset, worstInverse, worstSelf);
        // The reference must return to its starting point within a micrometre, 500 times finer
        // than the limits that follow.
        EXPECT_LT(worstSelf, 1e-6);
        // Half a millimetre, with the rounding of the origin arc included, because worstForward is
        // taken without the offset correction. worstSeries is printed but not tested.
        EXPECT_LT(worstForward, 0.0005);
        EXPECT_LT(worstInverse, 0.0005);
    }
    // No fixture here, so the test itself puts back the ellipsoid after GRS80 was selected last.
    setEllipsoid(kBessel);
}

} // namespace
} // namespace solvane
