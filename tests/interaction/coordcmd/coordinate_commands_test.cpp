#include "interaction/coordcmd/coordinate_commands.h"

#include "../screen_fixture.h"
#include "core/coords/coords.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace solvane {
namespace {

using testing_support::ScreenFixture;

class CoordinateCommands : public ::testing::Test, protected ScreenFixture {
protected:
    void SetUp() override {
        setUpScreen();
        selectCoordinateVariant(0);
        // One metre per pixel around 35.68 N, 139.76 E (plane X -35496.135 north, Y -6637.157 east).
        setWindow(-6637.157 - 400, -35496.135 - 300, -6637.157 + 400, -35496.135 + 300);
    }
    void TearDown() override { tearDownScreen(); }

    // Crosses drawn in the removal mode: each must be drawn an even number of times at the end.
    int markPolylines() const {
        int n = 0;
        for (const RecordedCall& c : screen.calls())
            if (c.kind == RecordedCall::Polyline && c.rop == RasterOp::MergePenNot) ++n;
        return n;
    }
};

TEST_F(CoordinateCommands, ShowsEachClickedPointUntilAnotherButton) {
    click(400, 300);
    click(410, 300);
    click(0, 0, kMouseRight);
    EXPECT_EQ(showCoordinatesCommand(ui), CommandEnd::Nothing);
    // The command text pane is cleared at the end; the prompt went back to blank.
    EXPECT_EQ(ui.topPane[0], " ");
    EXPECT_EQ(ui.lastPrompt(), " ");
    // Two clicks, each cross drawn and removed again (two lines a cross).
    EXPECT_EQ(markPolylines(), 8);
}

TEST_F(CoordinateCommands, TextsOnTheTokyoDatumAndTheWorldGeodeticSystem) {
    std::vector<std::string> texts;
    ui.mouseSink = [&](int x, int y, int code) {
        postInputEvent(x, y, code);
        texts.push_back(ui.topPane[0]);
    };
    click(400, 300);
    click(400, 300, kMouseRight);
    showCoordinatesCommand(ui);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_NE(texts[1].find("緯経度：(北緯35°40'"), std::string::npos) << texts[1];
    EXPECT_NE(texts[1].find("東経139°45'"), std::string::npos) << texts[1];
    EXPECT_EQ(texts[1].rfind("座標：(  -35496.", 0), 0u) << texts[1];

    texts.clear();
    click(400, 300);
    click(400, 300, kMouseLeftModified);
    showWorldGeodeticCommand(ui);
    ASSERT_EQ(texts.size(), 2u);
    // The world geodetic latitude of this point is 35°40'59.6".
    EXPECT_EQ(texts[1].rfind("世界測地系：(北緯35°40'59\"", 0), 0u) << texts[1];
    EXPECT_EQ(projectionState().kind, kBessel);
}

TEST_F(CoordinateCommands, PointerReadoutAgreesWithTheCoordinateConversion) {
    setViewPhysicalWidth(0.32); // 800 m on 32 cm: 1/2500
    updateScale();
    const PlanePoint w = deviceToWorld(400, 300);
    double phi = 0.0, lambda = 0.0;
    int iterations = 0;
    planeToGeographic(kMapZone, w.y, w.x, phi, lambda, iterations);
    const AngleDms lat = radiansToDms(phi), lon = radiansToDms(lambda);
    char expected[160];
    std::snprintf(expected, sizeof expected, "X %.2f m  Y %.2f m  北緯%d°%02d'%02d.%03d\"", w.y, w.x,
                  lat.degrees, lat.minutes, lat.seconds, lat.thousandths);
    const std::string tokyo = pointerReadoutText(400, 300, false);
    EXPECT_EQ(tokyo.rfind(expected, 0), 0u) << tokyo;
    std::snprintf(expected, sizeof expected, "東経%d°%02d'%02d.%03d\"（日本測地系）  縮尺 1/2500  回転 0.0度",
                  lon.degrees, lon.minutes, lon.seconds, lon.thousandths);
    EXPECT_NE(tokyo.find(expected), std::string::npos) << tokyo;

    planeToWorldGeographic(w.y, w.x, phi, lambda);
    const AngleDms wlat = radiansToDms(phi);
    std::snprintf(expected, sizeof expected, "北緯%d°%02d'%02d.%03d\"", wlat.degrees, wlat.minutes,
                  wlat.seconds, wlat.thousandths);
    const std::string world = pointerReadoutText(400, 300, true);
    EXPECT_NE(world.find(expected), std::string::npos) << world;
    EXPECT_NE(world.find("世界測地系"), std::string::npos);
    EXPECT_NE(world, tokyo);
    // The Tokyo readout stays on the Tokyo datum while a command has the world ellipsoid on.
    setEllipsoid(kGrs80);
    EXPECT_EQ(pointerReadoutText(400, 300, false), tokyo);
    EXPECT_EQ(projectionState().kind, kGrs80);
    setEllipsoid(kBessel);
}

} // namespace
} // namespace solvane
