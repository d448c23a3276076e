/*
 * Runs the user-map editing commands from scripted input to the files they write. A test queues
 * clicks and dialog answers first, calls a command with the ui and a layer set, checks how it
 * ended, and then reads the layers back from a temporary directory. Style source, edit services,
 * the open user map and the undo history are shared by the whole process, so the fixture resets
 * them around each test. Tests that follow the deleted-object counter open the user map first.
 * Some helpers, such as joining arrows and replacing a section, are also called directly with
 * plain points.
 */
#include "usermap/edit/user_edit.h"

#include "core/frame/command_frame.h"
#include "core/undo/undo.h"
#include "engine/layerfile/layer_file.h"
#include "platform/files.h"
#include "platform/text.h"
#include "tests/interaction/screen_fixture.h"
#include "usermap/store/record_codes.h"
#include "usermap/store/user_map.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace solvane {
namespace {

namespace fs = std::filesystem;
using namespace testing_support;

// Device position of a world point of the fixture's view (one metre per pixel).
DevicePoint dev(double x, double y) {
    // World y grows upwards and device y downwards, hence the subtraction from the height of the
    // area.
    return {static_cast<int>(x), static_cast<int>(kAreaHeight - y)};
}

// Literals here are UTF-8 while the layers hold CP932, so expected texts have to be converted
// before they are compared.
std::string cp(const char* utf8) {
    return utf8ToCp932(utf8).value();
}

// Shoelace sum over neighbouring points. The ring must be closed, because the edge from the last
// point back to the first is not added. Counter-clockwise gives a positive area, clockwise a
// negative one.
double signedArea(const std::vector<PlanePoint>& p) {
    double a = 0;
    for (size_t i = 1; i < p.size(); ++i) a += p[i - 1].x * p[i].y - p[i].x * p[i - 1].y;
    return a / 2;
}

// Provides a temporary directory, a layer set pointing to it, and helpers that write records
// through the store and read them back. The user map itself stays closed until a test opens it.
class UserEdit : public ::testing::Test, protected ScreenFixture {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "useredit_XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        setUpScreen();
        // The set is a copy of the standard layer names with its own directory, so the commands
        // work on the temporary files.
        set = userEditLayers();
        set.directory = dir;
        setEditStyleSource({});
        setEditServices({});
        releaseUserMap();
        resetUndo();
    }
    void TearDown() override {
        // The undo history refers to edits in the temporary files, so it is dropped before they
        // go.
        resetUndo();
        tearDownScreen();
        setEditServices({});
        releaseUserMap();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    void clickAt(double x, double y, int code = kMouseLeft) {
        const DevicePoint d = dev(x, y);
        click(d.x, d.y, code);
    }

    // A record as read from the file: its number counted from 1, its deletion flag, and copies of
    // the header and the points.
    struct Line {
        int record;
        std::int8_t flag;
        LineRecordHeader header;
        std::vector<PlanePoint> points;
    };
    // Reads deleted records too, so element n - 1 of the result is record n, and tests can look at
    // the flags of both kinds.
    std::vector<Line> lines(const std::string& layer) {
        std::vector<Line> out;
        readLineLayer(
            dir, layer, RecordFilter::All,
            [&](int n, std::int8_t f, const LineRecordHeader& h, const PlanePoint* p) {
                // The callback gets a bare pointer whose length is the point count in the header;
                // copying keeps the points after the read has ended.
                out.push_back({n, f, h, std::vector<PlanePoint>(p, p + h.pointCount)});
                return true;
            },
            kUserLayerLimits);
        return out;
    }
    // Unlike lines, this gives live records alone, so positions need not match record numbers once
    // a text has been deleted.
    std::vector<TextRecord> texts() {
        std::vector<TextRecord> out;
        readTextLayer(dir, kUserTextLayer, RecordFilter::Live, [&](int, std::int8_t, const TextRecord& r) {
            out.push_back(r);
            return true;
        });
        return out;
    }
    // The two header values are the packed style and the colour code. The defaults, style 0 and
    // colour 1, differ from those the style tests expect.
    void addLine(const std::string& layer, std::vector<PlanePoint> pts, int first = 0, int second = 1) {
        ASSERT_EQ(usermap::createLayerSummary(dir, layer, kGeometryLine), 0);
        LineRecordHeader h;
        h.first = first;
        h.second = second;
        h.pointCount = static_cast<std::int16_t>(pts.size());
        ASSERT_EQ(usermap::appendLineRecord(dir, layer, h, pts), 0);
    }
    void addText(TextRecord r) {
        ASSERT_EQ(usermap::createLayerSummary(dir, kUserTextLayer, kGeometryText), 0);
        ASSERT_EQ(usermap::appendTextRecord(dir, kUserTextLayer, r), 0);
    }
    // Two characters 10 wide with a spacing of 2 make a box 22 wide and 10 high, and its lower
    // left corner is the origin. Picks, marks and the move outline below are worked out from this
    // box.
    static TextRecord text(double x, double y, float angle = 0.0f, int italic = 0) {
        TextRecord r;
        r.first = italic;
        r.x = x;
        r.y = y;
        r.height = 10;
        r.width = 10;
        r.spacing = 2;
        r.angle = angle;
        r.text = cp("ＡＢ");
        return r;
    }

    std::string dir;
    EditLayerSet set;
};

TEST_F(UserEdit, ClockwiseTriangleBuildingIsStoredClosedCounterClockwiseWithItsAreaReport) {
    // The points run clockwise with a signed area of -5000, so the command has to reverse them and
    // add the closing point.
    clickAt(100, 100);
    clickAt(100, 200);
    clickAt(100, 200); // a repeated click is dropped
    clickAt(200, 200, kMouseRight);
    EXPECT_EQ(runBuildingInput(ui, set, kBuildingSolid), CommandEnd::Redraw);
    const auto stored = lines(kUserBuildingLayer);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].header.first, 1);
    EXPECT_EQ(stored[0].header.second, kBuildingSolid);
    ASSERT_EQ(stored[0].points.size(), 4u);
    EXPECT_EQ(stored[0].points.front(), stored[0].points.back());
    EXPECT_GT(signedArea(stored[0].points), 0.0);
    // The area is 100 x 100 / 2 = 5000, which is 5000 x 0.3025 = 1512.50 坪. The perimeter is 100 +
    // 100 + 141.421.
    EXPECT_EQ(ui.topPane[0], "入力された建物の面積：5000.000（平方ｍ），1512.50（坪）、周長：341.421（ｍ）");
    EXPECT_EQ(ui.prompts.front(), "堅牢建物形状をマウスで入力してください。（右ボタンで終了）");
}

TEST_F(UserEdit, PolygonOfTwoVerticesOrCancelledChangesNothing) {
    clickAt(100, 100);
    // The right click supplies the second point and ends the input. Two vertices make no polygon,
    // so not even an empty layer may be created.
    clickAt(200, 200, kMouseRight);
    EXPECT_EQ(runShapePolygonInput(ui, set), CommandEnd::Nothing);
    EXPECT_EQ(layerExists(dir, kUserShapeLayer), 0);
}

TEST_F(UserEdit, ShapeGetsTheCurrentStyleAndRectangleItsFiveCorners) {
    // The source is asked for the styles of the layer set; these values stand out from the
    // defaults, so a missed lookup would show.
    setEditStyleSource([](const EditLayerSet&) {
        EditStyles s;
        s.shapePaint = kPaintSolid;
        s.shapeLineNumber = 3;
        s.shapeColour = 7;
        return s;
    });
    // Two opposite corners are enough, and both are left clicks: the rectangle is complete with
    // the second.
    clickAt(100, 300);
    clickAt(200, 250);
    EXPECT_EQ(runShapeRectangleInput(ui, set), CommandEnd::Redraw);
    const auto stored = lines(kUserShapeLayer);
    ASSERT_EQ(stored.size(), 1u);
    // Line number 3 with solid paint packs to (3 - 1) x 100 + 1.
    EXPECT_EQ(stored[0].header.first, 201);
    EXPECT_EQ(stored[0].header.second, 7);
    // The ring starts at the first click and runs counter-clockwise down the left side, closing on
    // the first corner.
    const std::vector<PlanePoint> expected{{100, 300}, {100, 250}, {200, 250}, {200, 300}, {100, 300}};
    EXPECT_EQ(stored[0].points, expected);
}

TEST_F(UserEdit, PicksHitTheFirstLiveObjectOfEachKind) {
    addLine(kUserShapeLayer, {{100, 100}, {200, 100}, {200, 200}, {100, 200}, {100, 100}});
    addLine(kUserShapeLayer, {{150, 150}, {250, 150}, {250, 250}, {150, 250}, {150, 150}});
    addLine(kUserArrowLayer, {{300, 100}, {400, 100}});
    // Long records whose first five points lie left of the view: the whole record is looked at.
    addLine(kUserShapeLayer, {{-400, 350},
                              {-300, 350},
                              {-200, 350},
                              {-100, 350},
                              {-50, 350},
                              {50, 350},
                              {50, 450},
                              {-400, 450},
                              {-400, 350}});
    addLine(
        kUserArrowLayer,
        {{-500, 500}, {-400, 500}, {-300, 500}, {-200, 500}, {-100, 500}, {-50, 500}, {50, 500}, {100, 500}});
    addText(text(500, 400));
    addText(text(700, 300, 90.0f));
    ASSERT_EQ(usermap::createLayerSummary(dir, kUserSymbolLayer, kGeometryPoint), 0);
    // A square of 10 m turned by 45 degrees reaches 7.07 m along the axes. (606, 100) is therefore
    // a hit although the unturned square ends at 605, and (604, 104) is a miss because 4 + 4
    // exceeds 7.07.
    PointRecord sym;
    sym.first = symbolSizeCode(1, 4.0); // 10 m on the ground
    sym.x = 600;
    sym.y = 100;
    sym.angle = 45;
    ASSERT_EQ(usermap::appendPointRecord(dir, kUserSymbolLayer, sym), 0);
    struct Case {
        EditObject kind;
        PlanePoint p;
        int record; // -1 none
        const char* what;
    };
    // The second text is turned by 90 degrees about (700, 300), so its box covers x from 690 to
    // 700 and y from 300 to 322. The arrows show the tolerance: 2 pixels hit and 3 miss.
    const Case cases[] = {
        {EditObject::Shape, {175, 175}, 1, "overlap: the first in file order"},
        {EditObject::Shape, {225, 225}, 2, "second shape"},
        {EditObject::Shape, {300, 300}, -1, "outside both"},
        {EditObject::Arrow, {350, 102}, 1, "2 pixels from the arrow"},
        {EditObject::Arrow, {350, 103}, -1, "3 pixels misses"},
        {EditObject::Shape, {25, 400}, 3, "9-point shape whose first five vertices are off screen"},
        {EditObject::Arrow, {75, 501}, 2, "8-point arrow whose first five points are off screen"},
        {EditObject::Text, {521, 409}, 1, "inside the text box (2 x 10 + 2 wide)"},
        {EditObject::Text, {523, 405}, -1, "right of the box"},
        {EditObject::Text, {695, 315}, 2, "text turned by 90 degrees"},
        {EditObject::Text, {715, 305}, -1, "outside the turned box"},
        {EditObject::Symbol, {606, 100}, 1, "within the turned square's corner"},
        {EditObject::Symbol, {604, 104}, -1, "a corner of the unturned square"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(findEditObject(set, c.kind, c.p, false), c.record > 0 ? 1 : 0) << c.what;
        if (c.record > 0) {
            // The pick is looked at after a hit only; what it holds after a miss is not part of
            // this test.
            EXPECT_EQ(editPick().record, c.record) << c.what;
        }
    }
}

TEST_F(UserEdit, DeleteAndRestoreGoThroughTheFlagsAndTheCounter) {
    // Opens the user map, since this test follows its counter of deleted objects.
    ASSERT_EQ(initUserMap(dir), 0);
    addLine(kUserArrowLayer, {{300, 100}, {400, 100}});
    addLine(kUserArrowLayer, {{300, 200}, {400, 200}});
    const int before = deletedObjectCount();
    clickAt(10, 10); // nothing there: the pick goes on
    clickAt(350, 201);
    EXPECT_EQ(runDeleteObject(ui, set, EditObject::Arrow), CommandEnd::Redraw);
    EXPECT_EQ(deletedObjectCount(), before + 1);
    EXPECT_EQ(ui.prompts.front(), "削除対象となるユーザ矢線をクリックしてください。（右ボタンでキャンセル）");
    auto stored = lines(kUserArrowLayer);
    EXPECT_TRUE(isLiveFlag(stored[0].flag));
    // Record 2 stays in the file and carries the flag; record 1 must be untouched.
    EXPECT_FALSE(isLiveFlag(stored[1].flag));

    // A live arrow is not offered for restore; a right click ends the pick, the command redraws anyway.
    clickAt(350, 101);
    clickAt(0, 0, kMouseRight);
    EXPECT_EQ(runRestoreObject(ui, set, EditObject::Arrow), CommandEnd::Redraw);
    EXPECT_TRUE(isLiveFlag(lines(kUserArrowLayer)[0].flag));

    clickAt(350, 201);
    EXPECT_EQ(runRestoreObject(ui, set, EditObject::Arrow), CommandEnd::Redraw);
    EXPECT_TRUE(isLiveFlag(lines(kUserArrowLayer)[1].flag));

    // A right click cancels even when it lies on an arrow that a left click would have picked.
    clickAt(350, 101, kMouseRight);
    EXPECT_EQ(runDeleteObject(ui, set, EditObject::Arrow), CommandEnd::Nothing);
    // The counter counts deletions: the restore above did not lower it, and the cancelled deletion
    // did not raise it.
    EXPECT_EQ(deletedObjectCount(), before + 1);
}

TEST_F(UserEdit, AnnotationAndFullWidthSymbolTakeTheTextStyle) {
    setEditStyleSource([](const EditLayerSet&) {
        EditStyles s;
        s.textColour = 4;
        s.textHeightMm = 4;
        s.textWidthMm = 3;
        s.textSpacingMm = 1;
        s.textItalic = true;
        s.textBaseAngle = 10;
        s.textIncludedAngle = 80;
        return s;
    });
    ui.scriptDialog([](ScriptedDialog& d) {
        d.type(kCtlUserTextEdit, "東京タワー");
        d.pressOk();
    });
    clickAt(300, 200);
    EXPECT_EQ(runTextInput(ui, set), CommandEnd::Redraw);
    ui.scriptDialog([](ScriptedDialog& d) {
        // OK stays disabled until an entry of the list is chosen.
        EXPECT_FALSE(d.isEnabled(kCtlFullWidthOk));
        EXPECT_EQ(d.listCount(kCtlFullWidthList), 76);
        d.select(kCtlFullWidthList, 70); // 〒
        EXPECT_TRUE(d.isEnabled(kCtlFullWidthOk));
        d.pressOk();
    });
    clickAt(400, 200);
    EXPECT_EQ(runFullWidthSymbolInput(ui, set), CommandEnd::Redraw);
    const auto stored = texts();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].text, cp("東京タワー"));
    EXPECT_EQ(stored[0].first, italicCode(true, 10, 80));
    EXPECT_EQ(stored[0].second, 4);
    EXPECT_EQ(stored[0].textKind, 1);
    // Sizes are set in millimetres and stored in metres, here with a factor of 2.5: 4 gives 10, 3
    // gives 7.5 and 1 gives 2.5.
    EXPECT_FLOAT_EQ(stored[0].height, 10.0f);
    EXPECT_FLOAT_EQ(stored[0].width, 7.5f);
    EXPECT_FLOAT_EQ(stored[0].spacing, 2.5f);
    EXPECT_EQ(stored[0].x, 300);
    EXPECT_EQ(stored[1].text, cp("〒"));
    // The full-width symbol takes the height of the text style for its width too, and it drops the
    // slant and the spacing.
    EXPECT_EQ(stored[1].first, 0);
    EXPECT_FLOAT_EQ(stored[1].width, 10.0f);
    EXPECT_FLOAT_EQ(stored[1].spacing, 0.0f);

    // OK on an empty text acts as Cancel.
    ui.scriptDialog([](ScriptedDialog& d) { d.pressOk(); });
    // No click is queued, because a cancelled dialog must end the command before it asks for a
    // position.
    EXPECT_EQ(runTextInput(ui, set), CommandEnd::RefreshMetrics);
    EXPECT_EQ(texts().size(), 2u);

    // Half-width input is stored as the two-byte text it is drawn as.
    ui.scriptDialog([](ScriptedDialog& d) {
        d.type(kCtlUserTextEdit, "Site-A 2F ｶﾞｽ");
        d.pressOk();
    });
    clickAt(300, 300);
    EXPECT_EQ(runTextInput(ui, set), CommandEnd::Redraw);
    ASSERT_EQ(texts().size(), 3u);
    // The half-width ｶ and its separate voicing mark become the single character ガ, so the text is
    // converted as a whole and not byte by byte.
    EXPECT_EQ(texts()[2].text, cp("Ｓｉｔｅ－Ａ　２Ｆ　ガス"));
}

TEST_F(UserEdit, AFailedWriteAndAnEmptySerialRunStillRedrawFromTheFiles) {
    // Neither the folder nor its parents exist, so writes fail there, and the command may not
    // create the folders on its own.
    EditLayerSet gone = set;
    gone.directory = dir + "/no/such/folder";
    ui.scriptDialog([](ScriptedDialog& d) {
        d.type(kCtlUserTextEdit, "東京");
        d.pressOk();
    });
    clickAt(300, 200);
    EXPECT_EQ(runTextInput(ui, gone), CommandEnd::Redraw);
    clickAt(300, 200);
    clickAt(400, 200);
    clickAt(0, 0, kMouseRight);
    EXPECT_EQ(runArrowInput(ui, gone), CommandEnd::Redraw);
    EXPECT_FALSE(fs::exists(gone.directory));
    // One message for the text and one for the arrow: a failed write is reported once per command.
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.lastMessage(), "ユーザマップのファイルに書き込めません。変更は保存されていません");

    ui.scriptDialog([](ScriptedDialog& d) {
        d.type(kCtlSerialStart, "1");
        d.type(kCtlSerialEnd, "3");
        d.type(kCtlSerialStep, "1");
        d.pressOk();
    });
    clickAt(100, 100, kMouseRight); // ends the run before the first number
    EXPECT_EQ(runSerialNumberInput(ui, set, false), CommandEnd::Redraw);
    // The run ended before its first number, yet it returns Redraw. What matters is that nothing
    // was stored.
    EXPECT_TRUE(texts().empty());
}

// A full layer is named as the reason, not the files.
TEST_F(UserEdit, ATextIntoAFullLayerSaysTheLayerIsFull) {
    // Fills the buffer in memory and writes it once, which spares one file append per record.
    LayerBuffer full(kGeometryText);
    for (int i = 0; i < kUserLayerRecordCapacity; ++i) full.addText(text(1, 1));
    ASSERT_EQ(full.write(dir, kUserTextLayer), 0);
    ui.scriptDialog([](ScriptedDialog& d) {
        d.type(kCtlUserTextEdit, "東京");
        d.pressOk();
    });
    clickAt(300, 200);
    EXPECT_EQ(runTextInput(ui, set), CommandEnd::Redraw);
    EXPECT_EQ(ui.lastMessage(),
              "ユーザマップのレイヤは上限の 10000 件に達しています。変更は保存されていません");
    // The refused text must not have been added, so the count stays exactly at the capacity.
    EXPECT_EQ(readLayerCount(dir, kUserTextLayer, kGeometryText), kUserLayerRecordCapacity);
}

// While alive, the rewrites of the arrow layer's flag file are refused from the given one on
// (1: the first) up to and including the last one (0: all after it).
class FlagRewritesFail {
public:
    // Installs a hook that counts writes to the flag file. It captures this object, so the object
    // must stay in place until its destructor has removed the hook.
    FlagRewritesFail(int first, int last) {
        setFileFaultHook([this, first, last](FileChange change, const std::string& path) {
            // Changes of other kinds and other files get a default fault, which lets them through,
            // and they are not counted.
            if (change != FileChange::Write || path.find("Uarrow.afg") == std::string::npos)
                return FileFault{};
            ++seen_;
            // The first member lets the write through when true. With (1, 0) writes 1, 2 and later
            // ones are refused; with (2, 2) write 1 passes, write 2 is refused and write 3 passes
            // again.
            return FileFault{seen_ < first || (last > 0 && seen_ > last), false};
        });
    }
    // Taking the hook away at the end of the scope lets the steps after the block write normally.
    ~FlagRewritesFail() { setFileFaultHook(nullptr); }

private:
    int seen_ = 0;
};

constexpr const char* kWriteFailedMessage =
    "ユーザマップのファイルに書き込めません。変更は保存されていません";

TEST_F(UserEdit, ADeletionOrRestoreThatCannotBeWrittenSaysSoAndCountsNothing) {
    ASSERT_EQ(initUserMap(dir), 0);
    addLine(kUserArrowLayer, {{300, 200}, {400, 200}});
    const int before = deletedObjectCount();
    {
        FlagRewritesFail fail(1, 0);
        clickAt(350, 201);
        EXPECT_EQ(runDeleteObject(ui, set, EditObject::Arrow), CommandEnd::Redraw);
    }
    EXPECT_EQ(ui.lastMessage(), kWriteFailedMessage);
    EXPECT_TRUE(isLiveFlag(lines(kUserArrowLayer)[0].flag));
    EXPECT_EQ(deletedObjectCount(), before);
    // A deletion that did not reach the file must leave nothing to undo.
    EXPECT_FALSE(canUndo());

    // With the hook gone the same deletion works, which gives the restore below something to bring
    // back.
    clickAt(350, 201);
    ASSERT_EQ(runDeleteObject(ui, set, EditObject::Arrow), CommandEnd::Redraw);
    // Cleared so that the message checked below can only come from the failed restore.
    ui.messages.clear();
    {
        FlagRewritesFail fail(1, 0);
        clickAt(350, 201);
        EXPECT_EQ(runRestoreObject(ui, set, EditObject::Arrow), CommandEnd::Redraw);
    }
    EXPECT_EQ(ui.lastMessage(), kWriteFailedMessage);
    EXPECT_FALSE(isLiveFlag(lines(kUserArrowLayer)[0].flag));
}

// The joined arrow is stored and the first part deleted, but the second part's flag cannot be
// written: the joined arrow is taken back and the first part restored, and the user is told.
TEST_F(UserEdit, AMergeWhosePartsCannotBeDeletedIsTakenBack) {
    addLine(kUserArrowLayer, {{100, 100}, {200, 100}});
    addLine(kUserArrowLayer, {{300, 100}, {200.2, 100.1}});
    {
        // Refuses the second rewrite alone. The later ones have to pass, because taking the merge
        // back writes flags again.
        FlagRewritesFail fail(2, 2);
        clickAt(150, 101);
        clickAt(250, 100);
        EXPECT_EQ(runArrowMerge(ui, set), CommandEnd::Redraw);
    }
    EXPECT_EQ(ui.lastMessage(), kWriteFailedMessage);
    const auto stored = lines(kUserArrowLayer);
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_TRUE(isLiveFlag(stored[0].flag));
    EXPECT_TRUE(isLiveFlag(stored[1].flag));
    // The joined arrow keeps its place in the file as record 3 and is taken back by its flag, so
    // the numbers of other records do not shift.
    EXPECT_FALSE(isLiveFlag(stored[2].flag));
}

TEST_F(UserEdit, SerialNumbersCountDownAndARightClickKeepsThosePlaced) {
    ui.scriptDialog([](ScriptedDialog& d) {
        d.type(kCtlSerialStart, "10");
        d.type(kCtlSerialEnd, "1");
        d.type(kCtlSerialStep, "-3");
        d.pressOk();
    });
    // The run is 10, 7, 4, 1, so four clicks use it up and no right click is needed.
    for (int i = 0; i < 4; ++i) clickAt(100 + 50 * i, 100);
    EXPECT_EQ(runSerialNumberInput(ui, set, false), CommandEnd::Redraw);
    std::vector<std::string> got;
    for (const TextRecord& r : texts()) got.push_back(r.text);
    EXPECT_EQ(got, (std::vector<std::string>{cp("１０"), cp("７"), cp("４"), cp("１")}));
    // The prompt shows the number in half-width digits while the stored text is full-width.
    EXPECT_EQ(ui.prompts.front(), "10 の開始位置をマウスで指定してください。（右ボタンで途中終了）");
    // Painting held back during the run must be released again, or the screen would stay frozen
    // afterwards.
    EXPECT_EQ(paintSuppression(), 0);

    ui.scriptDialog([](ScriptedDialog& d) {
        d.type(kCtlDecoratedStart, "1");
        d.type(kCtlDecoratedEnd, "5");
        d.type(kCtlDecoratedStep, "1");
        d.type(kCtlDecoratedPrefix, "第");
        d.type(kCtlDecoratedSuffix, "号");
        d.pressOk();
    });
    // Cleared so that the first prompt belongs to the second run.
    ui.prompts.clear();
    clickAt(100, 300);
    clickAt(100, 300, kMouseRight);
    EXPECT_EQ(runSerialNumberInput(ui, set, true), CommandEnd::Redraw);
    EXPECT_EQ(texts().back().text, cp("第１号"));
    // Four numbers from the first run and one from the second. The right click stands at the place
    // of 第2号 and adds no text.
    EXPECT_EQ(texts().size(), 5u);
    EXPECT_EQ(ui.prompts.front(), "第1号 の開始位置をマウスで指定してください。（右ボタンで途中終了）");
}

// A run of two billion numbers is placed one click at a time; the command neither lists the
// run beforehand nor overflows at its end.
TEST_F(UserEdit, SerialNumbersOverTheWholeIntegerRange) {
    struct Case {
        const char *start, *end, *step;
        std::vector<std::string> placed;
        bool endedByRightClick; // else the run ends after the last one placed
    };
    // The first run would go on for two billion numbers, so it is stopped by a right click after
    // two. The other two end on the largest and the smallest int, where working out a further
    // number would overflow.
    const Case cases[] = {
        {"1", "2147483647", "1", {cp("１"), cp("２")}, true},
        {"2147483646", "2147483647", "1", {cp("２１４７４８３６４６"), cp("２１４７４８３６４７")}, false},
        {"-2147483647",
         "-2147483648",
         "-1",
         {cp("－２１４７４８３６４７"), cp("－２１４７４８３６４８")},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        // The layer keeps growing from case to case, so the texts already there are skipped when
        // the new ones are collected.
        const size_t before = texts().size();
        ui.scriptDialog([&](ScriptedDialog& d) {
            d.type(kCtlSerialStart, c.start);
            d.type(kCtlSerialEnd, c.end);
            d.type(kCtlSerialStep, c.step);
            d.pressOk();
        });
        for (size_t i = 0; i < c.placed.size(); ++i) clickAt(100 + 50.0 * i, 100);
        // Runs that end by themselves get no extra click; the command has to stop without asking
        // for more input.
        if (c.endedByRightClick) clickAt(100, 100, kMouseRight);
        EXPECT_EQ(runSerialNumberInput(ui, set, false), CommandEnd::Redraw);
        std::vector<std::string> got;
        for (size_t i = before; i < texts().size(); ++i) got.push_back(texts()[i].text);
        EXPECT_EQ(got, c.placed);
    }
}

TEST_F(UserEdit, SerialDialogsRefuseBadNumbersAndLongDecorations) {
    struct Case {
        const char *a, *b, *c, *prefix, *suffix, *message;
    };
    // A null message marks input that must be accepted. A step of 0 has a message of its own,
    // while a step with the wrong sign or one that passes the end straight away counts as a
    // contradiction. The decorations are refused at eleven characters and accepted at ten.
    const Case cases[] = {
        {"1", "3", "0", "", "", "間隔が不適切です"},
        {"1", "3", "5", "", "", "開始番号、終了番号、間隔が矛盾しています"},
        {"1", "3", "-1", "", "", "開始番号、終了番号、間隔が矛盾しています"},
        // Counting down mirrors counting up: 3 to 1 by -5 is refused like 1 to 3 by 5, while
        // 2 to 1 by -1 and 5 to 1 by -4 hold two numbers each, like 1 to 2 by 1 and 1 to 5 by 4.
        {"3", "1", "-5", "", "", "開始番号、終了番号、間隔が矛盾しています"},
        {"2", "1", "-1", "", "", nullptr},
        {"5", "1", "-4", "", "", nullptr},
        {"-2147483647", "-2147483648", "-1", "", "", nullptr},
        {"1", "3", "1", "一二三四五六七八九十壱", "", "前装飾文字列が長すぎます（全角１０文字以内）"},
        {"1", "3", "1", "", "一二三四五六七八九十壱", "後装飾文字列が長すぎます（全角１０文字以内）"},
        {"1", "3", "1", "一二三四五六七八九十", "一二三四五六七八九十", nullptr},
    };
    for (const Case& c : cases) {
        ui.scriptDialog([&](ScriptedDialog& d) {
            d.type(kCtlDecoratedStart, c.a);
            d.type(kCtlDecoratedEnd, c.b);
            d.type(kCtlDecoratedStep, c.c);
            d.type(kCtlDecoratedPrefix, c.prefix);
            d.type(kCtlDecoratedSuffix, c.suffix);
            d.pressOk();
        });
        // Emptied for each case, since accepted input is recognised by there being no message.
        ui.messages.clear();
        SerialInput in;
        const int rc = runSerialDialog(ui, true, in);
        if (c.message) {
            EXPECT_EQ(rc, -1) << c.message;
            EXPECT_EQ(ui.lastMessage(), c.message);
        } else {
            EXPECT_EQ(rc, 0);
            EXPECT_TRUE(ui.messages.empty());
            // Prefix, number and suffix beyond 40 bytes are cut there.
            if (*c.prefix) {
                // Ten full-width characters take 20 bytes in CP932, so prefix and suffix alone
                // fill the 40 bytes; the digits of 123 push the total past the limit and the end
                // is cut off.
                EXPECT_EQ(serialText(123, in.prefix, in.suffix).size(), 40u);
            }
        }
    }
}

TEST_F(UserEdit, MarkAroundATextHasFiveOrSevenPointsAndItalicTextIsRefused) {
    addText(text(100, 100));
    addText(text(300, 100, 30.0f));
    addText(text(500, 100, 0.0f, italicCode(true, 10, 80)));
    clickAt(105, 105);
    EXPECT_EQ(runMarkInput(ui, set), CommandEnd::Redraw);
    // Relative to the origin (300, 100) the click is (2, 4). Turned back by 30 degrees that is
    // about 3.7 along the text and 2.5 across it, inside the 22 by 10 box.
    clickAt(302, 104);
    EXPECT_EQ(runMarkInput(ui, set), CommandEnd::Redraw);
    clickAt(505, 105);
    // The slanted text is found, but the command refuses it and stores nothing, so the layer holds
    // two marks below.
    EXPECT_EQ(runMarkInput(ui, set), CommandEnd::Nothing);
    EXPECT_EQ(ui.topPane[0], "斜字体には囲み記号は使えません。");
    const auto marks = lines(kUserMarkLayer);
    ASSERT_EQ(marks.size(), 2u);
    const std::vector<PlanePoint> box{{100, 100}, {122, 100}, {122, 110}, {100, 110}, {100, 100}};
    EXPECT_EQ(marks[0].points, box);
    EXPECT_EQ(marks[0].header.first, markStyleCode(0, 1, 1, 1.0));
    // Five points for the closed box and two more for the rotation: the origin of the text, then a
    // point whose y is the angle. A text that is not turned gets the five points alone.
    ASSERT_EQ(marks[1].points.size(), 7u);
    EXPECT_EQ(marks[1].points[5], (PlanePoint{300, 100}));
    EXPECT_EQ(marks[1].points[6], (PlanePoint{0, 30}));
    // The mark follows the text's rotation: picked where the turned text lies.
    EXPECT_EQ(findEditObject(set, EditObject::Mark, {302, 104}, false), 1);
    EXPECT_EQ(editPick().record, 2);
}

TEST_F(UserEdit, MovingTheFirstVertexOfAShapeMovesItsClosingPoint) {
    addLine(kUserShapeLayer, {{100, 100}, {200, 100}, {200, 200}, {100, 200}, {100, 100}});
    clickAt(150, 150); // pick
    clickAt(150, 150); // no vertex there
    // The click may be a little off: this one is 1 m and 2 m beside the vertex (100, 100).
    clickAt(101, 102); // the first vertex
    clickAt(50, 60);   // its new place
    EXPECT_EQ(runVertexMove(ui, set, EditObject::Shape), CommandEnd::Redraw);
    const auto stored = lines(kUserShapeLayer);
    EXPECT_EQ(stored[0].points.front(), (PlanePoint{50, 60}));
    // First and last point are the same corner, so both have to move or the ring would open.
    EXPECT_EQ(stored[0].points.back(), (PlanePoint{50, 60}));
    EXPECT_EQ(stored[0].points[1], (PlanePoint{200, 100}));

    // Each vertex cross lies inside a border of another colour, so it shows on the shape's own fill.
    const DevicePoint v = dev(200, 100);
    // Collects the colours of the lines one pixel below the cross and one pixel beyond its left
    // end, which is where the border has to show.
    std::vector<Rgb> around;
    bool cross = false;
    for (const RecordedCall& c : screen.calls()) {
        // Looks at horizontal segments of two points only; the level arm of the cross starts 3
        // pixels left of the vertex.
        if (c.kind != RecordedCall::Polyline || c.points.size() != 2 || c.points[0].y != c.points[1].y)
            continue;
        if (c.points[0] == DevicePoint{v.x - 3, v.y}) cross = cross || c.pen.colour == Rgb{0, 0, 255};
        if (c.points[0] == DevicePoint{v.x - 3, v.y + 1} || c.points[0] == DevicePoint{v.x - 4, v.y})
            around.push_back(c.pen.colour);
    }
    EXPECT_TRUE(cross);
    // Without this check the loop below would pass on an empty list, that is, with no border
    // drawn.
    ASSERT_FALSE(around.empty());
    for (Rgb c : around) EXPECT_NE(c, (Rgb{0, 0, 255}));
}

TEST_F(UserEdit, MovedTextKeepsItsOtherFieldsAndACancelLeavesIt) {
    addText(text(100, 100));
    // The outline of the text is 22 by 10, so its centre is at (111, 105), and the pointer offsets
    // below are counted from there.
    clickAt(105, 105);                           // pick
    move(dev(111, 105).x + 40, dev(111, 105).y); // outline centre (111, 105) follows the pointer
    // 50 pixels to the right and 20 up in device coordinates move the text from (100, 100) to
    // (150, 120). The pointer move before it, by 40, must not add to that.
    click(dev(111, 105).x + 50, dev(111, 105).y - 20);
    EXPECT_EQ(runMoveObject(ui, set, EditObject::Text), CommandEnd::Redraw);
    const auto t = texts();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].x, 150);
    EXPECT_EQ(t[0].y, 120);
    EXPECT_EQ(t[0].text, cp("ＡＢ"));
    EXPECT_FLOAT_EQ(t[0].spacing, 2.0f);
    // The outline that follows the pointer is drawn by inversion, so each segment has to be
    // inverted back before the command ends.
    EXPECT_TRUE(invertedSegments().empty());
    // While the outline follows the pointer the prompt says where to click, and that an enclosing
    // mark does not come along.
    ASSERT_GE(ui.prompts.size(), 2u);
    EXPECT_EQ(ui.prompts[ui.prompts.size() - 2],
              "移動先でマウス左ボタンをクリックしてください（囲み記号は別の図形のため一緒には移動しません）"
              "（右ボタンでキャンセル）");

    clickAt(105, 105);
    click(300, 300, kMouseRight);
    EXPECT_EQ(runMoveObject(ui, set, EditObject::Text), CommandEnd::Nothing);
    EXPECT_EQ(texts()[0].x, 150);
}

TEST_F(UserEdit, MergeJoinsTheNearestEndsDropsTheJunctionAndKeepsTheSourcesDeleted) {
    // Style and colour differ from those of the second arrow, which shows whose look the joined
    // one takes.
    addLine(kUserArrowLayer, {{100, 100}, {200, 100}}, arrowStyleCode(2, 0, 1), 3);
    addLine(kUserArrowLayer, {{300, 100}, {200.2, 100.1}});
    clickAt(150, 101);
    // Picking one arrow twice ends the command with a prompt and without a change.
    clickAt(150, 101); // the same arrow again
    EXPECT_EQ(runArrowMerge(ui, set), CommandEnd::Nothing);
    EXPECT_EQ(ui.lastPrompt(), "同じ矢線は統合できません");

    clickAt(150, 101);
    clickAt(250, 100);
    EXPECT_EQ(runArrowMerge(ui, set), CommandEnd::Redraw);
    const auto stored = lines(kUserArrowLayer);
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_FALSE(isLiveFlag(stored[0].flag));
    EXPECT_FALSE(isLiveFlag(stored[1].flag));
    EXPECT_EQ(stored[2].header.first, arrowStyleCode(2, 0, 1));
    EXPECT_EQ(stored[2].header.second, 3);
    // The nearest ends, (200, 100) and (200.2, 100.1), are about 0.22 apart and count as one
    // junction: the point of the first arrow stays and that of the second is dropped.
    EXPECT_EQ(stored[2].points, (std::vector<PlanePoint>{{100, 100}, {200, 100}, {300, 100}}));
    // The two sources are flagged, but a merge does not count as deleting objects.
    EXPECT_EQ(deletedObjectCount(), 0);

    struct Case {
        std::vector<PlanePoint> a, b, joined;
    };
    // The ends that meet are 10 or 1 apart, too far to be one junction, so all four points stay.
    // The arrows are turned as needed so that the nearest ends meet in the middle.
    const Case cases[] = {
        {{{0, 0}, {10, 0}}, {{30, 0}, {20, 0}}, {{0, 0}, {10, 0}, {20, 0}, {30, 0}}}, // A, B reversed
        {{{10, 0}, {0, 0}}, {{11, 0}, {20, 0}}, {{0, 0}, {10, 0}, {11, 0}, {20, 0}}}, // A reversed, B
        {{{10, 0}, {0, 0}}, {{20, 0}, {11, 0}}, {{0, 0}, {10, 0}, {11, 0}, {20, 0}}}, // both reversed
    };
    for (const Case& c : cases) EXPECT_EQ(mergeArrowPoints(c.a, c.b), c.joined);
}

TEST_F(UserEdit, PartialReplacementReplacesTheVerticesBetweenTheTwoPicks) {
    const std::vector<PlanePoint> old{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}};
    const std::vector<PlanePoint> in{{1, 5}, {2, 5}, {3, 5}};
    // The picked vertices 1 and 3 are replaced together with vertex 2 between them.
    EXPECT_EQ(replaceArrowSection(old, 1, 3, in),
              (std::vector<PlanePoint>{{0, 0}, {1, 5}, {2, 5}, {3, 5}, {4, 0}}));
    // With the end picked before the start the input runs the other way, so it is reversed to keep
    // the direction of the arrow.
    EXPECT_EQ(replaceArrowSection(old, 3, 1, in),
              (std::vector<PlanePoint>{{0, 0}, {3, 5}, {2, 5}, {1, 5}, {4, 0}}));
    // When both end vertices are picked nothing of the old arrow is left.
    EXPECT_EQ(replaceArrowSection(old, 0, 4, in), in);

    addLine(kUserArrowLayer, {{100, 100}, {200, 100}, {300, 100}});
    clickAt(150, 101);
    clickAt(200, 100); // start vertex
    clickAt(300, 100); // end vertex
    clickAt(220, 150);
    clickAt(250, 150);
    clickAt(250, 150); // a repeated click ends the input there
    // The input has ended by now, so this point must not turn up in the stored arrow.
    clickAt(280, 150, kMouseRight);
    EXPECT_EQ(runArrowReshape(ui, set), CommandEnd::Redraw);
    // The vertices (200, 100) and (300, 100) were picked as the section and are gone; (100, 100)
    // lies outside it and stays.
    EXPECT_EQ(lines(kUserArrowLayer)[0].points,
              (std::vector<PlanePoint>{{100, 100}, {220, 150}, {250, 150}}));
}

TEST_F(UserEdit, ArrowAndSymbolInputTakeTheirStyles) {
    clickAt(100, 100);
    clickAt(200, 100, kMouseRight);
    EXPECT_EQ(runArrowInput(ui, set), CommandEnd::Redraw);
    EXPECT_EQ(lines(kUserArrowLayer)[0].points, (std::vector<PlanePoint>{{100, 100}, {200, 100}}));

    // Without the symbol dialog nothing is entered; with it a second symbol stacks on the first.
    EXPECT_EQ(runSymbolInput(ui, set, false), CommandEnd::RefreshMetrics);
    EditServices services;
    // Stands in for the symbol dialog and answers with number 12.
    services.chooseSymbol = [](Ui&) { return 12; };
    setEditServices(services);
    clickAt(400, 400);
    EXPECT_EQ(runSymbolInput(ui, set, false), CommandEnd::Redraw);
    clickAt(401, 401);
    // The last argument turns on stacking: the click at (401, 401) picks the first symbol, and the
    // new one takes its exact position (400, 400).
    EXPECT_EQ(runSymbolInput(ui, set, true), CommandEnd::Redraw);
    std::vector<PointRecord> syms;
    readPointLayer(dir, kUserSymbolLayer, RecordFilter::Live, [&](int, std::int8_t, const PointRecord& r) {
        syms.push_back(r);
        return true;
    });
    ASSERT_EQ(syms.size(), 2u);
    EXPECT_EQ(syms[1].x, 400);
    EXPECT_EQ(syms[1].y, 400);
    EXPECT_EQ(syms[1].symbolNumber, 12);
    EXPECT_EQ(syms[1].first, symbolSizeCode(1, 4.0));
}

TEST_F(UserEdit, DisplayChangeRewritesOnlyTheHeaderAndCancelOnlyRefreshes) {
    addLine(kUserShapeLayer, {{100, 100}, {200, 100}, {200, 200}, {100, 200}, {100, 100}}, 0, 1);
    EditServices services;
    // The sheet reads this variable by reference, so the one installed service first answers
    // Cancel and later OK.
    bool confirm = false;
    services.lineSheet = [&](Ui&, const EditLayerSet&, EditObject, LineRecordHeader& h) {
        // The header is changed on Cancel as well, so the command may write it back only after OK.
        // The colour check after the first run would otherwise find 9.
        h.first = shapeStyleCode(kPaintGrid, 2);
        h.second = 9;
        return confirm ? kDialogOk : kDialogCancel;
    };
    setEditServices(services);
    clickAt(150, 150);
    EXPECT_EQ(runDisplayChange(ui, set, EditObject::Shape), CommandEnd::RefreshMetrics);
    EXPECT_EQ(lines(kUserShapeLayer)[0].header.second, 1);
    confirm = true;
    clickAt(150, 150);
    EXPECT_EQ(runDisplayChange(ui, set, EditObject::Shape), CommandEnd::Redraw);
    const auto stored = lines(kUserShapeLayer);
    EXPECT_EQ(stored[0].header.first, shapeStyleCode(kPaintGrid, 2));
    EXPECT_EQ(stored[0].header.second, 9);
    // The points stay in place; only the header of the record is written anew.
    EXPECT_EQ(stored[0].points.size(), 5u);
}

// Every record of the layers with its flag, as bytes.
struct LayerState {
    // Pairs of deletion flag and encoded record, so that comparing two states compares the stored
    // bytes.
    std::vector<std::pair<std::int8_t, std::string>> records;
    bool operator==(const LayerState&) const = default;
};

TEST_F(UserEdit, UndoingMixedEditsGivesBackTheRecordsAndFlagsAndRedoMakesThemAgain) {
    ASSERT_EQ(initUserMap(dir), 0);
    // The shape below is stored without a key record, so the first command that enters a shape has
    // to supply the missing one as well.
    set.shapeKeys = true; // shapes carry key records, as a category's do
    addLine(kUserShapeLayer, {{100, 100}, {200, 100}, {200, 200}, {100, 200}, {100, 100}});
    addLine(kUserArrowLayer, {{300, 100}, {400, 100}});
    addLine(kUserArrowLayer, {{500, 100}, {400.2, 100.1}});
    addText(text(100, 400));
    // Takes shapes, arrows and texts in this order, deleted records included, since undo and redo
    // have to bring the flags back too.
    const auto snapshot = [&] {
        std::vector<LayerState> out;
        for (const char* layer : {kUserShapeLayer, kUserArrowLayer}) {
            LayerState st;
            for (const Line& l : lines(layer))
                st.records.push_back(
                    {l.flag, encodeLineRecord(l.header, l.points.data(), l.header.pointCount)});
            out.push_back(st);
        }
        LayerState t;
        readTextLayer(dir, kUserTextLayer, RecordFilter::All, [&](int, std::int8_t f, const TextRecord& r) {
            t.records.push_back({f, encodeTextRecord(r)});
            return true;
        });
        out.push_back(t);
        return out;
    };
    // The key records as bytes and the deleted-object counter.
    const auto keysAndCounter = [&] {
        std::vector<KeyRecord> keys;
        readKeyRecords(dir, kUserShapeLayer, keys);
        std::vector<std::string> out;
        for (const KeyRecord& k : keys) out.push_back(encodeKeyRecord(k));
        return std::make_pair(out, deletedObjectCount());
    };
    const auto before = snapshot();
    const auto keysBefore = keysAndCounter();
    // Runs a command between the begin and the end of an undo entry, so that whatever it writes is
    // undone as one step.
    const auto step = [&](const char* label, auto&& run) {
        beginUndoEntry(label);
        run();
        endUndoEntry();
    };

    step("形状入力", [&] {
        clickAt(250, 250);
        clickAt(350, 250);
        clickAt(300, 350, kMouseRight);
        EXPECT_EQ(runShapePolygonInput(ui, set), CommandEnd::Redraw);
    });
    step("頂点移動", [&] {
        clickAt(150, 150);
        clickAt(101, 102);
        clickAt(50, 60);
        EXPECT_EQ(runVertexMove(ui, set, EditObject::Shape), CommandEnd::Redraw);
    });
    step("移動", [&] {
        clickAt(105, 405);
        // The outline centre of the text at (100, 400) is (111, 405); the click moves it 50 to the
        // right and 20 up.
        click(dev(111, 405).x + 50, dev(111, 405).y - 20);
        EXPECT_EQ(runMoveObject(ui, set, EditObject::Text), CommandEnd::Redraw);
    });
    step("統合", [&] {
        clickAt(350, 101);
        clickAt(450, 100);
        EXPECT_EQ(runArrowMerge(ui, set), CommandEnd::Redraw);
    });
    step("削除", [&] {
        // (300, 300) lies inside the triangle entered in the first step and outside the square.
        clickAt(300, 300);
        EXPECT_EQ(runDeleteObject(ui, set, EditObject::Shape), CommandEnd::Redraw);
    });
    step("復活", [&] {
        clickAt(300, 300);
        EXPECT_EQ(runRestoreObject(ui, set, EditObject::Shape), CommandEnd::Redraw);
    });
    step("取消", [&] { // a cancelled entry leaves no entry
        clickAt(10, 10, kMouseRight);
        runDeleteObject(ui, set, EditObject::Shape);
    });
    const auto after = snapshot();
    const auto keysAfter = keysAndCounter();
    ASSERT_NE(after, before);
    EXPECT_EQ(keysAfter.first.size(), 2u) << "the new shape's key and the one supplied before it";
    // One deletion is counted. The two arrows flagged by the merge do not count, and the restore
    // takes nothing off.
    EXPECT_EQ(keysAfter.second, 1);
    // Seven steps were run, and the cancelled one left no entry.
    EXPECT_EQ(undoEntryCount(), 6);
    EXPECT_EQ(undoLabel(), "復活");

    while (canUndo()) ASSERT_EQ(undoLast(), 0);
    const auto undone = snapshot();
    // The records there before are as they were, flags included; those added are deleted ones.
    for (size_t layer = 0; layer < before.size(); ++layer) {
        SCOPED_TRACE(layer);
        const auto& was = before[layer].records;
        const auto& now = undone[layer].records;
        // Undoing an input flags the appended record and keeps it in the file, so the layers may
        // be longer than before but not shorter.
        ASSERT_GE(now.size(), was.size());
        for (size_t i = 0; i < was.size(); ++i) EXPECT_EQ(now[i], was[i]) << i;
        for (size_t i = was.size(); i < now.size(); ++i) EXPECT_FALSE(isLiveFlag(now[i].first)) << i;
    }
    // Keys differ from the records here: the appended ones are really removed.
    EXPECT_EQ(keysAndCounter(), keysBefore) << "the appended keys go, the counter is back at 0";

    while (canRedo()) ASSERT_EQ(redoLast(), 0);
    // Redo has to give the same bytes and flags in the same record positions, which is why the
    // whole state is compared.
    EXPECT_EQ(snapshot(), after);
    EXPECT_EQ(keysAndCounter(), keysAfter);
    EXPECT_EQ(redoLast(), kUndoNothing);

    // A new edit after an undo drops what could be redone.
    ASSERT_EQ(undoLast(), 0);
    step("削除", [&] {
        // The square still covers (150, 150) after its first vertex was moved to (50, 60), so this
        // click picks it.
        clickAt(150, 150);
        EXPECT_EQ(runDeleteObject(ui, set, EditObject::Shape), CommandEnd::Redraw);
    });
    EXPECT_FALSE(canRedo());
}

} // namespace
} // namespace solvane
