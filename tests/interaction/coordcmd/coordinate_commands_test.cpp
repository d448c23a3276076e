#include "interaction/coordcmd/coordinate_commands.h"

#include "../screen_fixture.h"
#include "core/coords/coords.h"

#include <gtest/gtest.h>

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

} // namespace
} // namespace solvane
