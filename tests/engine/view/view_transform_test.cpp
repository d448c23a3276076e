#include "engine/view/view_transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace solvane {
namespace {

class ViewTransformTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetView();
        setDeviceViewportSize(800, 600);
    }
};

TEST_F(ViewTransformTest, UnrotatedCornersMapToTheDeviceEdgesAndFractionsAreCutTowardsZero) {
    setWindow(1000.0, 2000.0, 1800.0, 2600.0); // 1 m per pixel
    struct Case {
        double x, y;
        DevicePoint expected;
    } cases[] = {
        {1800.0, 2600.0, {800, 0}}, // far corner
        {1000.0, 2000.0, {0, 600}}, // origin at the bottom left
        {1000.7, 2000.3, {0, 599}}, // 0.7 -> 0; 599.7 -> 599
        {999.3, 1999.6, {0, 600}},  // -0.7 -> 0 (not -1); 600.4 -> 600
        {998.5, 2601.5, {-1, -1}},  // -1.5 -> -1
    };
    for (const Case& c : cases) {
        DevicePoint p = worldToDevice(c.x, c.y);
        EXPECT_EQ(p, c.expected) << c.x << "," << c.y;
    }
    const ViewTransform& t = viewTransform();
    EXPECT_EQ(t.deviceBottom, 600);
    EXPECT_EQ(t.rotated, 0);
    EXPECT_DOUBLE_EQ(t.boxMaxX, 1800.0);
}

TEST_F(ViewTransformTest, EdgesStayOnTheDeviceEdgesAfterZoomingAndMoving) {
    // Zooms and moves leave the corners a rounding error away from origin + size; the far
    // corner must still reach the last pixel edge, or white-outs up to the view's edge leave
    // the last column and row of the map standing.
    setDeviceViewportSize(1600, 848);
    setWindow(-77000.0, -54500.0, 5000.0, -10965.0);
    zoomBy(2.0f);
    zoomBy(0.5f);
    zoomBy(3.7f);
    centreOn(-36296.7, -34949.55);
    const ViewTransform& t = viewTransform();
    EXPECT_EQ(worldToDevice(t.farX, t.farY), (DevicePoint{1600, 0}));
    EXPECT_EQ(worldToDevice(t.originX, t.originY), (DevicePoint{0, 848}));
    EXPECT_EQ(worldToDevice(t.farX - 1e-3 * t.viewWidth, t.originY), (DevicePoint{1598, 848}));
}

TEST_F(ViewTransformTest, QuarterTurnMapsNorthAlongTheBottomRowAndEastBelowIt) {
    setRotatedWindow(0.0, 0.0, 400.0, 300.0, 90.0); // 0.5 m per pixel
    DevicePoint north = worldToDevice(0.0, 10.0);
    EXPECT_EQ(north.x, static_cast<int>(10.0 * 800 / 400.0));
    EXPECT_EQ(north.y, 600);
    DevicePoint east = worldToDevice(10.0, 0.0);
    EXPECT_GT(east.y, 600); // below the bottom-left corner, outside the view
    EXPECT_EQ(east.x, 0);
    // The bounding box of the turned view.
    WorldBox b = viewBox();
    EXPECT_NEAR(b.minX, -300.0, 1e-9);
    EXPECT_NEAR(b.maxY, 400.0, 1e-9);
}

TEST_F(ViewTransformTest, DeviceToWorldInvertsWorldToDevice) {
    for (double angle : {0.0, 30.0, -123.4}) {
        setRotatedWindow(5000.0, -3000.0, 1600.0, 1200.0, angle); // 2 m per pixel
        for (DevicePoint d :
             {DevicePoint{0, 0}, DevicePoint{799, 1}, DevicePoint{400, 300}, DevicePoint{17, 583}}) {
            PlanePoint w = deviceToWorld(d.x, d.y);
            // Back through the forward transform: the pixel again (give or take the truncation).
            DevicePoint back = worldToDevice(w.x + 1e-6, w.y + 1e-6);
            EXPECT_NEAR(back.x, d.x, 1) << angle;
            EXPECT_NEAR(back.y, d.y, 1) << angle;
        }
        PlanePoint origin = deviceToWorld(0, 600);
        EXPECT_NEAR(origin.x, 5000.0, 1e-9);
        EXPECT_NEAR(origin.y, -3000.0, 1e-9);
    }
}

TEST_F(ViewTransformTest, ZoomUsesTheSinglePrecisionFactorAboutTheCentre) {
    setWindow(0.0, 0.0, 1000.0, 500.0);
    zoomBy(1.1); // rounded to float
    const ViewTransform& t = viewTransform();
    EXPECT_EQ(t.viewWidth, 1000.0 / static_cast<double>(1.1f));
    EXPECT_NE(t.viewWidth, 1000.0 / 1.1);
    PlanePoint c = viewCentre();
    EXPECT_NEAR(c.x, 500.0, 1e-9);
    EXPECT_NEAR(c.y, 250.0, 1e-9);
    EXPECT_NEAR(t.farX - t.originX, t.viewWidth, 1e-9);
}

TEST_F(ViewTransformTest, RotationsBelowOneHundredthOfADegreeResetTheView) {
    setWindow(0.0, 0.0, 800.0, 600.0);
    rotateAbout(400.0, 300.0, 30.0);
    EXPECT_EQ(viewTransform().rotated, 1);
    EXPECT_DOUBLE_EQ(viewTransform().angle, 30.0);

    // Back by -30: angle 0 but still flagged rotated, drawing the same as unrotated.
    rotateAbout(400.0, 300.0, -30.0);
    EXPECT_EQ(viewTransform().rotated, 1);
    EXPECT_EQ(viewTransform().angle, 0.0);
    EXPECT_NEAR(viewTransform().originX, 0.0, 1e-9);
    EXPECT_NEAR(viewTransform().farY, 600.0, 1e-9);
    EXPECT_EQ(worldToDevice(400.5, 300.5), (DevicePoint{400, 299}));

    rotateAbout(400.0, 300.0, 45.0);
    rotateAbout(410.0, 300.0, 0.005);
    const ViewTransform& t = viewTransform();
    EXPECT_EQ(t.rotated, 0);
    EXPECT_EQ(t.angle, 0.0);
    // The reset view is consistent: centred on the point, far corner = origin + size.
    EXPECT_NEAR(viewCentre().x, 410.0, 1e-9);
    EXPECT_NEAR(t.farX - t.originX, t.viewWidth, 1e-9);
    EXPECT_NEAR(t.boxMaxY - t.boxMinY, t.viewHeight, 1e-9);

    setRotatedWindow(0.0, 0.0, 10.0, 10.0, 0.009);
    EXPECT_EQ(viewTransform().rotated, 0);
}

TEST_F(ViewTransformTest, RotateAboutMakesThePointTheCentre) {
    setWindow(0.0, 0.0, 800.0, 600.0);
    rotateAbout(100.0, 50.0, 90.0);
    PlanePoint c = viewCentre();
    EXPECT_NEAR(c.x, 100.0, 1e-9);
    EXPECT_NEAR(c.y, 50.0, 1e-9);
    auto corners = viewCorners();
    EXPECT_NEAR(corners[2].x, viewTransform().farX, 1e-9);
    // The x axis of the view now points north.
    EXPECT_NEAR(corners[1].x - corners[0].x, 0.0, 1e-9);
    EXPECT_NEAR(corners[1].y - corners[0].y, 800.0, 1e-9);
}

TEST_F(ViewTransformTest, FittingToPaper) {
    setWindow(0.0, 0.0, 2000.0, 500.0); // twice as wide as high relative to A4 landscape below
    // Paper 200 x 100 mm: at 1/1000 it covers 200 x 100 m; the view is 10 x 5 times that.
    double scale = fitViewToPaper(200.0, 100.0, 1000.0);
    EXPECT_DOUBLE_EQ(scale, 10000.0);                             // set by the width
    EXPECT_DOUBLE_EQ(fitViewToPaper(200.0, 100.0, 5.0), 10000.0); // independent of s
    EXPECT_NEAR(viewTransform().viewWidth, 2000.0, 1e-9);
    EXPECT_NEAR(viewTransform().viewHeight, 1000.0, 1e-9);
    EXPECT_NEAR(viewCentre().y, 250.0, 1e-9);

    setRotatedWindow(0.0, 0.0, 100.0, 100.0, 30.0);
    PlanePoint before = viewCentre();
    fitPaperAtScale(100.0, 50.0, 2500.0);
    EXPECT_NEAR(viewTransform().viewWidth, 250.0, 1e-9);
    EXPECT_NEAR(viewTransform().viewHeight, 125.0, 1e-9);
    EXPECT_NEAR(viewCentre().x, before.x, 1e-9);
    EXPECT_NEAR(viewCentre().y, before.y, 1e-9);
    auto corners = viewCorners();
    EXPECT_NEAR(std::hypot(corners[1].x - corners[0].x, corners[1].y - corners[0].y), 250.0, 1e-9);
    // The far corner lies where the rotation puts it: origin + w (cos, sin) + h (-sin, cos),
    // for the paper fit and for the view fit alike.
    for (bool byScale : {true, false}) {
        SCOPED_TRACE(byScale ? "fitPaperAtScale" : "fitViewToPaper");
        setRotatedWindow(0.0, 0.0, 100.0, 60.0, 30.0);
        if (byScale)
            fitPaperAtScale(100.0, 50.0, 2500.0);
        else
            fitViewToPaper(100.0, 50.0, 2500.0);
        const ViewTransform& v = viewTransform();
        const double c = std::cos(30.0 * kViewDegreeToRadian), sn = std::sin(30.0 * kViewDegreeToRadian);
        EXPECT_NEAR(v.farX, v.originX + v.viewWidth * c - v.viewHeight * sn, 1e-9);
        EXPECT_NEAR(v.farY, v.originY + v.viewWidth * sn + v.viewHeight * c, 1e-9);
        EXPECT_EQ(worldToDevice(v.farX, v.farY), (DevicePoint{800, 0}));
    }
}

TEST_F(ViewTransformTest, BoxTests) {
    setWindow(0.0, 0.0, 100.0, 100.0);
    EXPECT_EQ(pointInView(100.0, 0.0), 1);
    EXPECT_EQ(pointInView(100.001, 50.0), 0);
    EXPECT_EQ(boxMeetsView(100.0, 100.0, 200.0, 200.0), 1); // touching counts
    EXPECT_EQ(boxMeetsView(-50.0, 101.0, 50.0, 150.0), 0);
    EXPECT_EQ(boxMeetsView(-50.0, -50.0, 150.0, 150.0), 1);
}

TEST_F(ViewTransformTest, SaveAndRestoreIncludeTheDeviceAndScale) {
    setWindow(0.0, 0.0, 100.0, 100.0);
    setViewPhysicalWidth(0.2);
    EXPECT_DOUBLE_EQ(updateScale(), 500.0);
    saveView();
    setRotatedWindow(5.0, 5.0, 1.0, 1.0, 45.0);
    setDeviceViewportSize(10, 10);
    updateScale();
    restoreView();
    EXPECT_EQ(viewTransform().deviceWidth, 800);
    EXPECT_EQ(viewTransform().rotated, 0);
    EXPECT_DOUBLE_EQ(scaleDenominator(), 500.0);
    EXPECT_EQ(worldToDevice(100.0, 100.0), (DevicePoint{800, 0}));
}

TEST_F(ViewTransformTest, AResizedWindowKeepsMetresPerPixelAndTheUpperLeftCorner) {
    for (double angle : {0.0, 30.0}) {
        SCOPED_TRACE(angle);
        resetView();
        setDeviceViewportSize(1920, 1080);
        EXPECT_EQ(followWindowArea(1920, 1080), 0);            // the first paint only records the size
        setRotatedWindow(1000.0, 2000.0, 960.0, 540.0, angle); // 0.5 m per pixel
        const PlanePoint topLeft = deviceToWorld(0, 0);
        EXPECT_EQ(followWindowArea(1920, 1080), 0);
        ASSERT_EQ(followWindowArea(1200, 800), 1);
        setDeviceViewportSize(1200, 800);
        EXPECT_NEAR(pixelSize().x, 0.5, 1e-12);
        EXPECT_NEAR(pixelSize().y, 0.5, 1e-12);
        const PlanePoint after = deviceToWorld(0, 0);
        EXPECT_NEAR(after.x, topLeft.x, 1e-9);
        EXPECT_NEAR(after.y, topLeft.y, 1e-9);
        EXPECT_NEAR(viewTransform().viewWidth, 600.0, 1e-9);
        EXPECT_NEAR(viewTransform().viewHeight, 400.0, 1e-9);
    }
}

TEST_F(ViewTransformTest, DetailModeSwitchesAtTheTransitionScale) {
    setViewPhysicalWidth(1.0);
    setWholeAreaTransitionScale(41000);
    setWindow(0.0, 0.0, 41000.0, 100.0);
    updateScale();
    EXPECT_EQ(detailMode(), 1); // at the threshold itself: detail
    setWindow(0.0, 0.0, 41000.5, 100.0);
    updateScale();
    EXPECT_EQ(detailMode(), 0);
}

TEST_F(ViewTransformTest, ManyPointsAtOnceGiveWhatOnePointAtATimeGives) {
    // Corners, fractions a rounding error beside a pixel edge, points far off the device (clamped)
    // and a point that is not a number, on an unrotated, a turned and a quarter-turned view.
    const std::vector<PlanePoint> points = {
        {1000.0, 2000.0},
        {1800.0, 2600.0},
        {1000.7, 2000.3},
        {999.3, 1999.6},
        {1399.9999999999, 2300.0000000001},
        {1e15, -1e15},
        {-3e12, 2000.0},
        {std::nan(""), 5.0},
        {1234.5, 2345.5},
        {1700.25, 2100.75},
    };
    for (double angle : {0.0, 30.0, 90.0}) {
        if (angle == 0.0)
            setWindow(1000.0, 2000.0, 1800.0, 2600.0);
        else
            setRotatedWindow(1000.0, 2000.0, 800.0, 600.0, angle);
        std::vector<DevicePoint> many(points.size());
        worldToDeviceMany(points.data(), static_cast<int>(points.size()), many.data(), DevicePoint{7, -3});
        std::vector<double> xs, ys;
        for (const PlanePoint& p : points) xs.push_back(p.x), ys.push_back(p.y);
        std::vector<DevicePoint> columns(points.size());
        worldToDeviceMany(xs.data(), ys.data(), static_cast<int>(points.size()), columns.data(),
                          DevicePoint{0, 0});
        for (size_t i = 0; i < points.size(); ++i) {
            const DevicePoint one = worldToDevice(points[i].x, points[i].y);
            EXPECT_EQ(many[i], (DevicePoint{one.x + 7, one.y - 3})) << angle << " #" << i;
            EXPECT_EQ(columns[i], one) << angle << " #" << i;
        }
    }
}

} // namespace
} // namespace solvane
