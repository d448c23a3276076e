// The joined user-map commands on a scripted screen: category objects through the category
// commands, the style sheets, the deleted-object drawing, the import styles and the data button.
#include "usermap/commands/user_map_commands.h"

#include "engine/layerfile/layer_file.h"
#include "platform/files.h"
#include "resources/command_ids.h"
#include "core/config/options.h"
#include "core/config/tables.h"
#include "tests/interaction/screen_fixture.h"
#include "usermap/category/category.h"
#include "usermap/display/user_display.h"
#include "usermap/import/import.h"
#include "usermap/store/record_codes.h"
#include "usermap/store/user_map.h"
#include "usermap/style/user_style.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace solvane {
namespace {

namespace fs = std::filesystem;
using namespace testing_support;

// Category 12 carries keys on its shapes, category 3 on its arrows.
constexpr int kShops = 0;
// Both constants are positions in the category.def that SetUp writes, counted from 0, not category
// numbers. Input category 0 therefore writes to the cg12 layers and input category 1 to the cg3
// layers.
constexpr int kRoads = 1;

// Gives a test its own temporary directory as the user map, two categories defined in it, and the
// routed commands. Input is scripted before a command runs; what the command did is then read from
// the ui, the recorded screen calls and the layer files.
class UserMapCommands : public ::testing::Test, protected ScreenFixture {
protected:
    void SetUp() override {
        // mkdtemp writes the generated name over the six X characters in place, so it needs a
        // mutable buffer that outlives the call.
        std::string tmpl = (fs::temp_directory_path() / "userglue_XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        setUpScreen();
        resetTables();
        // The temporary stream closes at the end of this statement, so the file is complete before
        // readColourTable opens it. The same holds for category.def below. Row order matters: the
        // colour sheet test selects entry 2, counted from 0, and expects code 7.
        std::ofstream(joinPath(dir, "colours.tab")) << "1 0 0 0\n4 0 255 0\n7 255 0 0\n";
        ASSERT_EQ(readColourTable(joinPath(dir, "colours.tab")), 0);
        resetOptions();
        resetCurrentStyles();
        initCurrentStyles();
        setUserDataShown(true);
        releaseUserMap();
        ASSERT_EQ(initUserMap(dir), 0);
        std::ofstream(joinPath(dir, "category.def")) << "12 S shops\n3 L roads\n";
        ASSERT_EQ(readCategoryDefinitions(dir), 2);
        clearCommandRoutes();
        registerUserMapCommands();
    }
    // Routes, sources, services, tables and the open user map are set through free functions and
    // outlive the test object, so they are put back here. The directory goes last, after the user
    // map that lives in it has been released.
    void TearDown() override {
        clearCommandRoutes();
        setEditStyleSource({});
        setEditServices({});
        setImportStyleSource({});
        setCategoryDisplaySource({});
        setUserDataShown(true);
        releaseCategories();
        releaseUserMap();
        resetTables();
        tearDownScreen();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // World (x, y) in the fixture's view of one metre per pixel.
    void clickAt(double x, double y, int code = kMouseLeft) {
        // World y grows upwards and device y downwards, so y is taken from the height of the
        // drawing area.
        click(static_cast<int>(x), static_cast<int>(kAreaHeight - y), code);
    }
    // Left clicks on every point but the last, which the right click that ends the input gives.
    void enterPoints(const std::vector<PlanePoint>& pts) {
        // The right click contributes a point as well as ending the input: three points here give
        // three vertices, not two.
        for (size_t i = 0; i < pts.size(); ++i)
            clickAt(pts[i].x, pts[i].y, i + 1 < pts.size() ? kMouseLeft : kMouseRight);
    }
    // The return code of readKeyRecords is dropped, so a test that relies on keys has to check the
    // size of the result before indexing it.
    std::vector<KeyRecord> keys(const std::string& layer) {
        std::vector<KeyRecord> out;
        readKeyRecords(dir, layer, out);
        return out;
    }
    std::vector<RecordedCall> polylinesInColour(Rgb colour) const {
        std::vector<RecordedCall> out;
        for (const RecordedCall& c : screen.calls())
            if (c.kind == RecordedCall::Polyline && c.pen.colour == colour) out.push_back(c);
        return out;
    }

    std::string dir;
};

TEST_F(UserMapCommands, EveryCategoryObjectCommandNeedsAnInputCategory) {
    std::vector<int> ids;
    for (int id = 30761; id <= 30799; ++id)
        if (isCommandRouted(id)) ids.push_back(id);
    // These six ids go in without asking whether they are routed; the loop above must therefore
    // find 28 routed ones to reach the total of 34.
    for (int id = 30911; id <= 30916; ++id) ids.push_back(id);
    EXPECT_EQ(ids.size(), 34u);
    for (int id : ids) {
        // Emptied before each run, so that the message of the previous id cannot pass for the
        // message of this one.
        ui.topPane[0].clear();
        ASSERT_EQ(runCommand(ui, id), 0) << id;
        EXPECT_EQ(ui.topPane[0], "入力カテゴリーが設定されていません") << id;
    }
    // The refusal has to come before a command opens a dialog, prompts for a point or creates a
    // layer file.
    EXPECT_TRUE(ui.dialogsOpened.empty());
    EXPECT_TRUE(ui.prompts.empty());
    EXPECT_FALSE(fs::exists(layerPath(dir, "cg12srf", "sum")));
}

TEST_F(UserMapCommands, CategoryShapeLandsInItsLayerWithTheCategoryStyleAndAnEmptyKey) {
    ASSERT_EQ(setInputCategory(kShops), 0);
    enterPoints({{100, 100}, {200, 100}, {200, 200}});
    ASSERT_EQ(runCommand(ui, kCmdCategoryShapePolygon), 0);
    EXPECT_EQ(ui.prompts.front(), "カテゴリー形状をマウスで入力してください。（右ボタンで終了）");
    LineRecordHeader h;
    std::vector<PlanePoint> pts;
    ASSERT_EQ(readLineRecord(dir, "cg12srf", 1, h, pts), 0);
    const ShapeStyleOptions& style = options().categoryShape;
    // The first header field packs paint and outline line number, the second holds the colour
    // code. Both must come from the category options, not from those of the user shapes.
    EXPECT_EQ(h.first, shapeStyleCode(style.paintCode, style.outlineLineNumber));
    EXPECT_EQ(h.second, style.colourCode);
    // Three clicked vertices plus the closing point that repeats the first.
    EXPECT_EQ(pts.size(), 4u);
    const auto k = keys("cg12srf");
    ASSERT_EQ(k.size(), 1u);
    // The key record is made together with the shape, still blank, so that record n of the layer
    // has a key n.
    EXPECT_EQ(k[0].keyNumber, 0);
    EXPECT_EQ(k[0].keyText, "");
    EXPECT_FALSE(layerExists(dir, kUserShapeLayer));

    // Arrows of a surface category carry no key.
    enterPoints({{300, 300}, {400, 300}});
    ASSERT_EQ(runCommand(ui, kCmdCategoryArrowInput), 0);
    EXPECT_EQ(readLayerCount(dir, "cg12arw", kGeometryLine), 1);
    EXPECT_FALSE(fs::exists(layerPath(dir, "cg12arw", "dbr")));
}

TEST_F(UserMapCommands, ArrowsOfALineCategoryKeepTheirKeysAlignedThroughAMerge) {
    ASSERT_EQ(setInputCategory(kRoads), 0);
    for (double y : {100.0, 300.0}) {
        enterPoints({{100, y}, {200, y}});
        ASSERT_EQ(runCommand(ui, kCmdCategoryArrowInput), 0);
    }
    EXPECT_EQ(ui.prompts.front(), "カテゴリー矢線をマウスで入力してください。（右ボタンで終了）");
    clickAt(150, 100);
    clickAt(150, 300);
    ASSERT_EQ(runCommand(ui, kCmdCategoryArrowMerge), 0);
    // The pick prompt is wiped with a blank when the command ends, so it is not the last one and
    // has to be searched for below.
    EXPECT_EQ(ui.lastPrompt(), " ");
    EXPECT_NE(std::find(ui.prompts.begin(), ui.prompts.end(),
                        "対象となるカテゴリー矢線をクリックしてください。（右ボタンでキャンセル）"),
              ui.prompts.end());
    // The merged arrow is appended as a third record while its two sources stay in the file. The
    // key file has to grow with it, or the keys would no longer line up with the records.
    EXPECT_EQ(readLayerCount(dir, "cg3arw", kGeometryLine), 3);
    EXPECT_EQ(keys("cg3arw").size(), 3u);
}

TEST_F(UserMapCommands, DisplayChangeOpensTheSheetAndStoresTheNewLook) {
    ASSERT_EQ(setInputCategory(kShops), 0);
    enterPoints({{100, 100}, {200, 100}, {200, 200}});
    ASSERT_EQ(runCommand(ui, kCmdCategoryShapePolygon), 0);
    LineRecordHeader before;
    std::vector<PlanePoint> pts;
    ASSERT_EQ(readLineRecord(dir, "cg12srf", 1, before, pts), 0);

    // Cancelled: nothing changes.
    clickAt(180, 120);
    // No dialog is scripted for this run, and the sheet then counts as cancelled.
    ASSERT_EQ(runCommand(ui, kCmdCategoryShapeStyle), 0);
    LineRecordHeader h;
    ASSERT_EQ(readLineRecord(dir, "cg12srf", 1, h, pts), 0);
    EXPECT_EQ(h.first, before.first);

    clickAt(180, 120);
    ui.scriptDialog([](ScriptedDialog& d) {
        EXPECT_EQ(d.dialogTemplate().id, kPageShape);
        d.click(1232); // 塗りつぶし
        d.click(1433); // 太線
        d.pressOk();
    });
    // The colour page is scripted second because dialogs are answered in the order in which they
    // were scripted.
    ui.scriptDialog([](ScriptedDialog& d) {
        EXPECT_EQ(d.dialogTemplate().id, kPageColour);
        d.select(1220, 2); // colour 7
        d.pressOk();
    });
    ASSERT_EQ(runCommand(ui, kCmdCategoryShapeStyle), 0);
    std::vector<PlanePoint> after;
    ASSERT_EQ(readLineRecord(dir, "cg12srf", 1, h, after), 0);
    EXPECT_EQ(h.first, shapeStyleCode(kPaintSolid, 3));
    EXPECT_EQ(h.second, 7);
    // Only the style fields may change: the points must equal those read before the sheet was
    // confirmed.
    EXPECT_EQ(after, pts);
}

TEST_F(UserMapCommands, RestoreDrawsTheDeletedCategoryObjectsAndBringsThePickedOneBack) {
    ASSERT_EQ(setInputCategory(kShops), 0);
    enterPoints({{100, 100}, {200, 100}, {200, 200}});
    ASSERT_EQ(runCommand(ui, kCmdCategoryShapePolygon), 0);
    clickAt(180, 120);
    ASSERT_EQ(runCommand(ui, kCmdCategoryShapeDelete), 0);
    // Deleting sets a flag and keeps the record, so the layer still counts one.
    EXPECT_EQ(readLayerCount(dir, "cg12srf", kGeometryLine), 1);
    EXPECT_EQ(deletedObjectCount(), 1);
    // Drops what was drawn so far, so that the lines found below come from the restore command.
    screen.clear();

    clickAt(180, 120);
    ASSERT_EQ(runCommand(ui, kCmdCategoryShapeRestore), 0);
    const Rgb deletedColour{0, 255, 255}; // colour code 5 of the fixture
    ASSERT_FALSE(polylinesInColour(deletedColour).empty());
    bool live = false;
    // The filter passes live records alone, so the callback running at all proves the restore. Its
    // assignment sets the flag and also returns true.
    readLineLayer(
        dir, "cg12srf", RecordFilter::Live,
        [&](int, std::int8_t, const LineRecordHeader&, const PlanePoint*) { return live = true; },
        kUserLayerLimits);
    EXPECT_TRUE(live);
}

TEST_F(UserMapCommands, ImportStartsFromTheCurrentStyles) {
    std::ofstream(joinPath(dir, "userfile.dat")) << "[Polygon]\n3 0\n0 0\n10 0\n0 10\n[End]\n";
    // The extent has to enclose the imported triangle, whose coordinates run from 0 to 10.
    const ImportExtent extent{-1000, -1000, 1000, 1000};
    ASSERT_EQ(
        importMapFile(joinPath(dir, "userfile.dat"), userImportTarget(dir), importStartStyles(false), extent),
        0);
    LineRecordHeader h;
    std::vector<PlanePoint> pts;
    ASSERT_EQ(readLineRecord(dir, kUserShapeLayer, 1, h, pts), 0);
    const ShapeStyleOptions& style = options().userShape;
    EXPECT_EQ(h.first, shapeStyleCode(style.paintCode, style.outlineLineNumber));
    EXPECT_EQ(h.second, style.colourCode);
    EXPECT_EQ(importStartStyles(true).text.heightMm, options().categoryAnnotation.height);
}

TEST_F(UserMapCommands, DataButtonTogglesTheUserObjectsAndRedraws) {
    std::vector<PlanePoint> square{{100, 100}, {150, 100}, {150, 150}, {100, 150}, {100, 100}};
    ASSERT_EQ(usermap::createLayerSummary(dir, kUserShapeLayer, kGeometryLine), 0);
    // The third field is the point count and must match the five points of the closed square.
    LineRecordHeader h{shapeStyleCode(kPaintOutline, 1), 1, 5, 0};
    ASSERT_EQ(usermap::appendLineRecord(dir, kUserShapeLayer, h, square), 0);
    beginScreenDrawing();
    // Code 1 is drawn in blue from the screen fixture's own colours; the black given for code 1 in
    // colours.tab does not reach the screen here.
    const Rgb colour1{0, 0, 255};

    const int before = ui.invalidations;
    ASSERT_EQ(runCommand(ui, kCmdUserDataSwitch), 0);
    EXPECT_FALSE(userDataShown());
    EXPECT_GT(ui.invalidations, before);
    drawUserObjects(0);
    EXPECT_TRUE(polylinesInColour(colour1).empty());

    ASSERT_EQ(runCommand(ui, kCmdUserDataSwitch), 0);
    EXPECT_TRUE(userDataShown());
    drawUserObjects(0);
    EXPECT_FALSE(polylinesInColour(colour1).empty());
    endScreenDrawing();
}

} // namespace
} // namespace solvane
