// Clipping and white-out on a real image: which pixels of a dark map stay visible.
#include "mapoptions/clipping/clipping.h"

#include "engine/primitives/primitives.h"
#include "platform/qt/qt_device.h"
#include "tests/interaction/screen_fixture.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

#include <memory>

namespace solvane {
namespace {

class ClipPixelsTest : public ::testing::Test, public testing_support::ScreenFixture {
protected:
    void SetUp() override {
        setUpScreen();
        static const SurfaceColour rows[] = {{7, {255, 255, 255}}};
        initSurfaceWithColours(rows);
        resetPrimitiveAttributes();
        ASSERT_EQ(allocateClippingBuffers(), 0);
        image = std::make_unique<QtImageDevice>(testing_support::kAreaWidth, testing_support::kAreaHeight,
                                                211.0, 158.0);
        // The "map": everything grey.
        image->fillRect({0, 0, testing_support::kAreaWidth, testing_support::kAreaHeight}, {90, 90, 90});
    }
    void TearDown() override {
        unbindPaintDevice();
        freeClippingBuffers();
        tearDownScreen();
        image.reset();
    }
    void draw() {
        bindPaintDevice(image.get());
        drawClipShapes();
        unbindPaintDevice();
    }
    // The map shows at (x, y): neither painted white nor on an outline.
    bool mapAt(int x, int y) const { return qGray(image->image()->pixel(x, y)) == 90; }
    bool whiteAt(int x, int y) const { return qGray(image->image()->pixel(x, y)) == 255; }

    std::unique_ptr<QtImageDevice> image;
};

TEST_F(ClipPixelsTest, TwoClipsLeaveTheirCommonPartAndAWhiteOutBlanksPartOfIt) {
    ClipShapeInput rect;
    rect.corner1 = {100, 100};
    rect.corner2 = {500, 400};
    ASSERT_EQ(addClipShape(kClipRectangle, kClipKeepInside, rect), 0);
    ClipShapeInput circle;
    circle.centre = {500, 250};
    circle.radius = 150;
    ASSERT_EQ(addClipShape(kClipCircle, kClipKeepInside, circle), 0);
    const DevicePoint triangle[] = {{420, 200}, {480, 200}, {450, 150}};
    ClipShapeInput white;
    white.pointCount = 3;
    white.points = triangle;
    ASSERT_EQ(addClipShape(kClipPolygon, kClipWhiteOut, white), 0);
    draw();

    EXPECT_TRUE(mapAt(400, 250));   // in the rectangle and in the circle
    EXPECT_TRUE(whiteAt(200, 250)); // in the rectangle only
    EXPECT_TRUE(whiteAt(600, 250)); // in the circle only
    EXPECT_TRUE(whiteAt(20, 20));   // in neither
    EXPECT_TRUE(whiteAt(450, 190)); // in the white-out triangle
    EXPECT_FALSE(mapAt(450, 200));  // its outline
}

TEST_F(ClipPixelsTest, PolygonClipKeepsAConcaveInside) {
    // A "U": the notch between its arms is outside.
    const DevicePoint u[] = {{100, 100}, {200, 100}, {200, 400}, {400, 400},
                             {400, 100}, {500, 100}, {500, 500}, {100, 500}};
    ClipShapeInput in;
    in.pointCount = 8;
    in.points = u;
    ASSERT_EQ(addClipShape(kClipPolygon, kClipKeepInside, in), 0);
    draw();
    EXPECT_TRUE(mapAt(150, 300));
    EXPECT_TRUE(mapAt(300, 450));
    EXPECT_TRUE(whiteAt(300, 300)); // the notch
    EXPECT_TRUE(whiteAt(700, 300));
}

} // namespace
} // namespace solvane
