// Display of user and category objects on the recording screen, from layers written with the store.
#include "usermap/display/user_display.h"

#include "core/config/options.h"
#include "engine/font/stroke_font.h"
#include "engine/primitives/primitives.h"
#include "platform/binio.h"
#include "platform/files.h"
#include "tests/interaction/screen_fixture.h"
#include "usermap/store/record_codes.h"
#include "usermap/store/user_map.h"
#include "usermap/style/user_style.h"

#include "tests/fixtures/temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace solvane {
namespace {

using testing_support::ScreenFixture;

// Leaves a test with an empty user map in a temporary directory and a drawing already begun, so
// that drawUserObjects can be called straight away. Objects are written through the store and
// judged by the polygon and polyline calls the recording screen kept.
class DisplayTest : public ::testing::Test, public ScreenFixture {
protected:
    void SetUp() override {
        setUpScreen();
        resetPrimitiveAttributes();
        resetOptions();
        initCurrentStyles();
        setUserDataShown(true);
        // An empty source means that no categories are shown; tests that need some install their
        // own functions.
        setCategoryDisplaySource({});
        dir = temp.path();
        releaseUserMap();
        ASSERT_EQ(initUserMap(dir), 0);
        beginScreenDrawing();
    }
    void TearDown() override {
        releaseUserMap();
        setCategoryDisplaySource({});
        tearDownScreen();
    }
    // Creates the layer on first use and appends after that, so repeated calls give records 1, 2
    // and so on. The assertions end this helper but not the calling test.
    void addLine(const std::string& layer, int style, int colour, std::vector<PlanePoint> pts) {
        if (!usermap::layerExists(dir, layer)) {
            ASSERT_EQ(usermap::createLayerSummary(dir, layer, 2), 0);
        }
        LineRecordHeader h{style, colour, static_cast<std::int16_t>(pts.size()), 0};
        ASSERT_EQ(usermap::appendLineRecord(dir, layer, h, pts), 0);
    }
    // Five points, counter-clockwise from the lower left corner, the last repeating the first
    // because shapes are stored closed.
    static std::vector<PlanePoint> square(double x, double y, double s) {
        return {{x, y}, {x + s, y}, {x + s, y + s}, {x, y + s}, {x, y}};
    }
    // Returns copies, so a result stays usable after clearCalls.
    std::vector<RecordedCall> calls(RecordedCall::Kind kind) const {
        std::vector<RecordedCall> out;
        for (const RecordedCall& c : screen.calls())
            if (c.kind == kind) out.push_back(c);
        return out;
    }
    void clearCalls() { screen.clear(); }
    testing::TempDir temp;
    std::string dir;
};

// Shapes belong to pass 0, and pass 1 must leave them out. The second shape is flagged as deleted,
// so the one polygon expected is the hatched first shape.
TEST_F(DisplayTest, ShapesDrawInPassZeroInTheirOwnLookAndDeletedOnesAreSkipped) {
    addLine(kUserShapeLayer, shapeStyleCode(kPaintVerticalHatch, 2), 2, square(100, 100, 50));
    addLine(kUserShapeLayer, shapeStyleCode(kPaintSolid, 1), 1, square(300, 100, 50));
    ASSERT_EQ(usermap::markDeleted(dir, kUserShapeLayer, 2), 0);

    drawUserObjects(1);
    EXPECT_TRUE(calls(RecordedCall::Polygon).empty());
    drawUserObjects(0);
    const auto polygons = calls(RecordedCall::Polygon);
    ASSERT_EQ(polygons.size(), 1u);
    EXPECT_EQ(polygons[0].brush.style, BrushStyle::Hatch);
    EXPECT_EQ(polygons[0].brush.colour, (Rgb{255, 0, 0}));
    const auto lines = calls(RecordedCall::Polyline);
    ASSERT_FALSE(lines.empty());
    // The last polyline is taken because the hatched fill comes before the outline, which carries
    // the shape's own line width.
    EXPECT_EQ(lines.back().pen.width, 2); // line number 2
    EXPECT_EQ(lines.back().pen.colour, (Rgb{255, 0, 0}));

    clearCalls();
    // The last argument chooses between the user map (false) and the input category (true).
    // Without a category no message is needed, so no ui is passed.
    drawDeletedObjects(nullptr, UserObjectKind::Shape, false);
    const auto deleted = calls(RecordedCall::Polyline);
    ASSERT_FALSE(deleted.empty());
    EXPECT_EQ(deleted.back().pen.colour, (Rgb{0, 255, 255})); // colour 5
    EXPECT_TRUE(calls(RecordedCall::Polygon).empty());        // outline only

    clearCalls();
    setUserDataShown(false);
    drawUserObjects(0);
    drawUserObjects(1);
    // Calls of other kinds may remain on the screen; what counts is that no line or polygon was
    // drawn in either pass.
    EXPECT_TRUE(screen.calls().empty() ||
                (calls(RecordedCall::Polyline).empty() && calls(RecordedCall::Polygon).empty()));
}

TEST_F(DisplayTest, ALayerFoundMissingIsDrawnOnceTheStoreWritesItAndGoneAfterAPurge) {
    drawUserObjects(0); // no shape layer yet: remembered as missing
    EXPECT_TRUE(calls(RecordedCall::Polygon).empty());

    // Creating the layer has to clear the remembered miss, otherwise the shape would stay
    // invisible although its file exists.
    addLine(kUserShapeLayer, shapeStyleCode(kPaintSolid, 1), 2, square(100, 100, 50));
    drawUserObjects(0);
    EXPECT_EQ(calls(RecordedCall::Polygon).size(), 1u);

    clearCalls();
    ASSERT_EQ(usermap::markDeleted(dir, kUserShapeLayer, 1), 0);
    // The purge removes the flagged record for good. As it was the only one, the next drawing must
    // find nothing, and the append further down has to make the layer visible again.
    ASSERT_EQ(usermap::purgeLayer(dir, kUserShapeLayer, 2), 0);
    drawUserObjects(0);
    EXPECT_TRUE(calls(RecordedCall::Polygon).empty());

    addLine(kUserShapeLayer, shapeStyleCode(kPaintSolid, 1), 2, square(300, 100, 50));
    drawUserObjects(0);
    EXPECT_EQ(calls(RecordedCall::Polygon).size(), 1u);
}

TEST_F(DisplayTest, SmallScaleDrawsShapesAsSquaresAtTheBoxCentre) {
    addLine(kUserShapeLayer, shapeStyleCode(kPaintSolid, 1), 2, square(100, 100, 50));
    setWindow(0.0, 0.0, 800.0 * 100, 600.0 * 100); // far above the threshold
    setViewPhysicalWidth(0.8);                     // 80 km on 0.8 m of screen: 1/100000
    // The scale follows from the window and the physical width, so both have to be set before this
    // call.
    updateScale();
    ASSERT_TRUE(smallScaleMode()) << scaleDenominator();
    drawUserObjects(0);
    EXPECT_TRUE(calls(RecordedCall::Polygon).empty());
    const auto lines = calls(RecordedCall::Polyline);
    ASSERT_EQ(lines.size(), 1u);
    // Width 2 belongs to the small square itself; the shape was stored with line number 1.
    EXPECT_EQ(lines[0].pen.width, 2);
    const DevicePoint c = worldToDevice(125, 125);
    // The box runs from 100 to 150 on both axes, so its centre is (125, 125), and the square
    // starts one pixel left of and above it.
    EXPECT_EQ(lines[0].points.front(), (DevicePoint{c.x - 1, c.y - 1}));
}

TEST_F(DisplayTest, ArrowKindsGiveNoneOneOrTwoHeads) {
    const int kinds[] = {0, 1, 2};
    size_t counts[3];
    for (int k : kinds) {
        // Emptying the directory leaves one arrow for each kind, so the counts differ by the heads
        // alone.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        addLine(kUserArrowLayer, arrowStyleCode(1, 0, k), 1, {{100, 100}, {300, 100}});
        clearCalls();
        drawUserObjects(1);
        counts[k] = calls(RecordedCall::Polyline).size();
    }
    EXPECT_EQ(counts[1], counts[0] + 1);
    EXPECT_EQ(counts[2], counts[0] + 2);
    // The first argument is the tip and the second the far end of the shaft. The barbs are 5 long
    // and lie 15 degrees to either side of it, here at about (4.83, 1.29) and (4.83, -1.29).
    const auto head = arrowHead({0, 0}, {10, 0});
    EXPECT_NEAR(head[0].x, 5 * std::cos(15 * kPi / 180), 1e-9);
    EXPECT_NEAR(head[0].y, 5 * std::sin(15 * kPi / 180), 1e-9);
    EXPECT_NEAR(head[2].y, -head[0].y, 1e-9);
}

TEST_F(DisplayTest, MarkOutlinesHaveTheirPointCountsAndAreClosed) {
    // The centre is (20, 10) and the half sides are 20 and 10. Shape 4 takes 20 for both, which
    // puts its first corner at (20 - 20, 10 - 20) = (0, -10).
    const std::array<double, 4> box{0, 0, 40, 20};
    const struct {
        int shape;
        size_t points;
    } cases[] = {{1, 35}, {2, 5},   {3, 5},  {4, 5},  {5, 4},  {8, 4},
                 {9, 18}, {12, 18}, {13, 6}, {16, 6}, {17, 33}};
    for (const auto& c : cases) {
        const auto o = enclosingMarkOutline(c.shape, 1.0, box);
        ASSERT_EQ(o.size(), c.points) << c.shape;
        EXPECT_EQ(o.front(), o.back()) << c.shape;
    }
    // A number without an outline gives no points, so callers must not take the first point
    // unchecked.
    EXPECT_TRUE(enclosingMarkOutline(18, 1.0, box).empty());
    // 正方形 uses the larger half side; 長方形 scales by the magnification.
    EXPECT_EQ(enclosingMarkOutline(4, 1.0, box)[0], (PlanePoint{0, -10}));
    // Magnification 2 makes the half sides 40 and 20, hence the corner at (20 - 40, 10 - 20).
    EXPECT_EQ(enclosingMarkOutline(2, 2.0, box)[0], (PlanePoint{-20, -10}));
}

TEST_F(DisplayTest, MarkAroundARotatedTextTurnsAboutTheTextOrigin) {
    std::vector<PlanePoint> pts = square(100, 100, 40);
    const auto plain = markRecordOutline(markStyleCode(0, 2, 1, 1.0), pts);
    EXPECT_EQ(plain[0], (PlanePoint{100, 100}));
    // Two extra points mark a turned outline: the sixth is the origin of the text, the seventh
    // carries the angle in degrees as its y. The corner (140, 100) turned by 30 degrees about
    // (100, 100) lands near (134.64, 120).
    pts.push_back({100, 100});
    pts.push_back({0, 30});
    const auto turned = markRecordOutline(markStyleCode(0, 2, 1, 1.0), pts);
    EXPECT_NEAR(turned[1].x, 100 + 40 * std::cos(30 * kPi / 180), 1e-9);
    EXPECT_NEAR(turned[1].y, 100 + 40 * std::sin(30 * kPi / 180), 1e-9);
}

TEST_F(DisplayTest, WhiteOutMarkFillsWhiteBeforeItsOutline) {
    static const SurfaceColour rows[] = {{1, {0, 0, 255}}, {3, {255, 0, 255}}, {7, {255, 255, 255}}};
    initSurfaceWithColours(rows);
    addLine(kUserMarkLayer, markStyleCode(1, 2, 3, 1.0), 3, square(100, 100, 40));
    addLine(kUserMarkLayer, markStyleCode(0, 2, 1, 1.0), 3, square(300, 100, 40));
    drawUserObjects(1);
    const auto polygons = calls(RecordedCall::Polygon);
    // Only the first mark was stored with the white-out flag, so one fill stands against two
    // outlines.
    ASSERT_EQ(polygons.size(), 1u);
    EXPECT_EQ(polygons[0].brush.colour, (Rgb{255, 255, 255}));
    const auto lines = calls(RecordedCall::Polyline);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].pen.width, 3);
    EXPECT_EQ(lines[0].pen.colour, (Rgb{255, 0, 255}));
}

TEST_F(DisplayTest, CategoriesFollowTheUserMapAndNeedAnInputCategoryForDeletedDrawing) {
    addLine(kUserShapeLayer, 0, 1, square(100, 100, 20));
    addLine(categoryLayerName(4, CategoryLayerKind::Shape), 0, 2, square(200, 100, 20));
    addLine(categoryLayerName(5, CategoryLayerKind::Shape), 0, 3, square(300, 100, 20));
    // The three functions give the shown categories, whether keys are displayed, and the input
    // category, where 0 stands for none. That 0 is why the deleted drawing at the end returns -1
    // and puts a message in the top pane.
    setCategoryDisplaySource({[] { return std::vector<int>{5, 4}; }, [] { return false; }, [] { return 0; }});
    drawUserObjects(0);
    const auto lines = calls(RecordedCall::Polyline);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].pen.colour, (Rgb{0, 0, 255}));
    EXPECT_EQ(lines[1].pen.colour, (Rgb{255, 0, 255})); // category 5 first, as the source lists it
    EXPECT_EQ(lines[2].pen.colour, (Rgb{255, 0, 0}));
    EXPECT_EQ(drawDeletedObjects(&ui, UserObjectKind::Shape, true), -1);
    EXPECT_EQ(ui.topPane[0], "入力カテゴリーが設定されていません");
}

TEST_F(DisplayTest, KeyLabelsOfCategoryShapesComeAndGoWithTheKeyDisplay) {
    // A kanji font in which every character is one stroke.
    ByteWriter index, strokes;
    // The same index entry 0 for each code in the font's range makes the characters share the
    // single stroke written below.
    for (int c = kFontFirstCode; c <= kFontLastCode; ++c) index.i32(0);
    strokes.u16(1);
    strokes.u16(2);
    for (int v : {0, 0, 255, 255}) strokes.u8(static_cast<std::uint8_t>(v));
    ASSERT_EQ(writeFileAtomically(dir + "/kstidx.bin", index.data()), 0);
    ASSERT_EQ(writeFileAtomically(dir + "/kstrok.bin", strokes.data()), 0);
    ASSERT_EQ(openKanjiFont(dir), 0);

    const std::string layer = categoryLayerName(1, CategoryLayerKind::Shape);
    addLine(layer, 0, 1, square(100, 100, 50));
    ASSERT_EQ(usermap::appendKeyRecord(dir, layer, 0, "K-0001"), 0); // half-width, as keys mostly are
    // The source captures this variable by reference, so changing it later switches the labels on
    // without installing a new source.
    bool keys = false;
    setCategoryDisplaySource({[] { return std::vector<int>{1}; }, [&] { return keys; }, [] { return 0; }});
    drawUserObjects(0);
    // The outline alone is the baseline; K-0001 has six characters and must add exactly six
    // strokes to it.
    const size_t plain = calls(RecordedCall::Polyline).size();
    clearCalls();
    keys = true;
    drawUserObjects(0);
    EXPECT_EQ(calls(RecordedCall::Polyline).size(), plain + 6); // one stroke per widened character
    closeStrokeFonts();
}

} // namespace
} // namespace solvane
