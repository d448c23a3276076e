// The program's own wiring, end to end: the tiny tree started as the program starts it, a known
// view drawn through the render target as the window's first paint sets it up.

#include "core/startup/engine.h"
#include "engine/catalog/catalog.h"
#include "engine/surface/surface.h"
#include "engine/view/render_target.h"
#include "engine/view/view_transform.h"
#include "platform/qt/qt_device.h"
#include "tests/fixtures/real_engine.h"
#include "tests/fixtures/test_view.h"

#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace solvane {
namespace {

using testing::RealEngineTest;

constexpr int kWidth = 480;
constexpr int kHeight = 270;
// Tokyo Station (plane X north, Y east), where the tiny tree has its densest content.
constexpr double kStationNorth = -35363.476;
constexpr double kStationEast = -5994.469;

class Wiring : public RealEngineTest {
protected:
    // Draws the whole map, then (when scale > 0) the view centred on (east, north) at that scale.
    QImage draw(double east, double north, double scale) {
        QtImageDevice device(kWidth, kHeight, kWidth * 25.4 / 96.0, kHeight * 25.4 / 96.0);
        testing::showTestView(device, kWidth, kHeight, east, north, scale);
        RenderTargetSpec spec;
        spec.device = &device;
        spec.width = kWidth;
        spec.height = kHeight;
        renderView(spec);
        device.finish();
        return device.image()->copy();
    }

    static int countPixels(const QImage& image, bool (*match)(QRgb)) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) n += match(image.pixel(x, y)) ? 1 : 0;
        return n;
    }
};

bool isBlack(QRgb c) {
    return qRed(c) < 40 && qGreen(c) < 40 && qBlue(c) < 40;
}
bool isRed(QRgb c) {
    return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60;
}
bool isPurple(QRgb c) {
    return qRed(c) > 90 && qBlue(c) > 90 && qGreen(c) < 60;
}

TEST_F(Wiring, EveryStepStartsAndInfoReportsWhatWasLoaded) {
    for (const StepReport& step : startupReport())
        EXPECT_EQ(step.status, StepStatus::Done) << step.number << " " << step.action;
    const std::vector<std::string> lines = collectInfoLines();
    for (const char* expected : {"meshes: 629", "KanjiFont: open", "KolFont: open", "categories: 4"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected;
}

TEST_F(Wiring, TheWholeMapShowsTheMunicipalBorders) {
    const QImage image = draw(0, 0, 0);
    EXPECT_GT(countPixels(image, isPurple), 1000); // borders and names in purple
    EXPECT_EQ(countPixels(image, isRed), 0);       // no category object at this scale
}

TEST_F(Wiring, TheStationAtOneTo2500ShowsTheMapAndTheCategoryMap) {
    const QImage image = draw(kStationEast, kStationNorth, 2500.0);
    EXPECT_NEAR(scaleDenominator(), 2500.0, 0.01);
    EXPECT_GT(countPixels(image, isBlack), 1500); // streets, buildings, the railway
    // The sample category object south of the station: its red hatched outline.
    const int red = countPixels(image, isRed);
    EXPECT_GT(red, 300);
    EXPECT_TRUE(isRed(image.pixel(194, 160))) << std::hex << image.pixel(194, 160);
}

} // namespace
} // namespace solvane
