// Rubber bands on the real backing image: drawn twice in the inverting mode they leave the
// picture as it was; what a tracker keeps stays visible.
#include "interaction/input/input.h"

#include "platform/qt/qt_device.h"
#include "tests/interaction/screen_fixture.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

#include <memory>

namespace solvane {
namespace {

// Runs the trackers against a real image instead of the recording device, so that the outcome is
// judged by pixels and not by the calls made. The scripted mouse input still comes from the
// fixture.
class RubberPixelsTest : public ::testing::Test, public testing_support::ScreenFixture {
protected:
    void SetUp() override {
        setUpScreen();
        image = std::make_unique<QtImageDevice>(testing_support::kAreaWidth, testing_support::kAreaHeight,
                                                211.0, 158.0);
        // Replaces the recording device bound by setUpScreen; this has to happen before drawing
        // begins on the screen device.
        ui.setScreenDevice(image.get());
        ASSERT_EQ(beginScreenDrawing(ui), 0);
    }
    void TearDown() override {
        // Ends the drawing while the image still exists; only then may the image be destroyed.
        tearDownScreen();
        image.reset();
    }
    int darkPixels() const {
        const QImage& img = *image->image();
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (qGray(img.pixel(x, y)) < 128) ++n;
        return n;
    }
    bool dark(int x, int y) const { return qGray(image->image()->pixel(x, y)) < 128; }

    std::unique_ptr<QtImageDevice> image;
};

TEST_F(RubberPixelsTest, RectangleAndCircleLeaveNothingBehind) {
    click(100, 100);
    for (int i = 0; i < 20; ++i) move(100 + 13 * i, 300 - 9 * i);
    click(300, 200);
    DevicePoint lower, upper;
    ASSERT_EQ(trackRectangle(ui, lower, upper), 0);
    // The last move was to (347, 129) but the click is at (300, 200), so the band has to be gone
    // from both positions.
    EXPECT_EQ(darkPixels(), 0);

    click(400, 300);
    for (int i = 0; i < 20; ++i) move(400 + 7 * i, 300 + 3 * i);
    click(530, 350);
    DevicePoint centre;
    int radius = 0;
    ASSERT_EQ(trackCircle(ui, centre, radius), 0);
    // The offsets are 130 and 50. The straight distance would be about 139, so the radius here is
    // the horizontal offset.
    EXPECT_EQ(radius, 130);
    EXPECT_EQ(darkPixels(), 0);
}

TEST_F(RubberPixelsTest, FinishedPolylineStaysAndCancelledOneVanishes) {
    click(50, 50);
    move(120, 80);
    move(150, 50);
    click(150, 50);
    move(200, 100);
    click(150, 150, kMouseRight);
    DevicePoint pts[8];
    // The right click ends the line and counts as its third point.
    ASSERT_EQ(trackPolyline(ui, 8, pts), 3);
    EXPECT_TRUE(dark(100, 50));  // on the first segment
    EXPECT_TRUE(dark(150, 100)); // on the second
    EXPECT_FALSE(dark(120, 80)); // the removed rubber position

    // The finished polyline stays in the image, so it is painted over before the cancelled one is
    // counted.
    image->fillRect({0, 0, testing_support::kAreaWidth, testing_support::kAreaHeight}, Rgb{255, 255, 255});
    click(50, 50);
    move(120, 80);
    click(120, 80);
    move(300, 300);
    click(300, 300, kMouseLeftModified);
    // Cancelling also removes the segment that was already clicked, from (50, 50) to (120, 80).
    ASSERT_EQ(trackPolyline(ui, 8, pts), -1);
    EXPECT_EQ(darkPixels(), 0);
}

} // namespace
} // namespace solvane
