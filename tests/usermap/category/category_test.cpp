/*
 * Checks the categories of a user map, first as plain functions for definitions, link paths and
 * attribute lines, then as commands run against a temporary folder. The command tests share a
 * fixture that writes the definition and attribute files, loads them and registers the commands. A
 * test appends shapes or other records, queues clicks and dialog scripts, and then runs a command,
 * which consumes them in order; the outcome is read from the top pane, the messages and the files.
 * The category list and the user map are process-wide state, so they are released after use to
 * keep tests apart.
 */
#include "usermap/category/category.h"

#include "core/frame/command_frame.h"
#include "engine/layerfile/layer_file.h"
#include "platform/files.h"
#include "platform/text.h"
#include "tests/interaction/screen_fixture.h"
#include "tools/datagen/datagen.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace solvane {
namespace {

using testing_support::ScreenFixture;

// Files and layer records hold CP932 while the source and the texts seen in dialogs are UTF-8.
// Expected values compared with raw file data must pass through here too.
std::string cp(const char* utf8) {
    return utf8ToCp932(utf8).value();
}

// An existing file is replaced. Binary mode keeps the CP932 bytes and line ends as given, and the
// temporary stream closes at the end of the statement, so the next call can read the file.
void put(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(CategoryDefinitions, ParsingAndItsLimits) {
    // The count is both the return value and the size of the list. A faulty line voids the entries
    // before it as well, so such cases expect 0 and not 1. The first case mixes spaces, commas,
    // quotes and lower-case kind letters on purpose.
    struct Case {
        std::vector<std::string> lines;
        int count;
    } cases[] = {
        {{"/ comment", "12 S shops", "3,l,roads", "7 p \"fire hydrants\"", "9 X memo"}, 4},
        {{"1 S a", "", "2 P b"}, 0}, // a blank line defines nothing
        {{"1 S a", "2 P"}, 0},       // too few fields
        {{"1 S a", "10001 S b"}, 0}, // number out of range drops the whole list
        {{"0 S a"}, 0},
        {{"/ only comments"}, 0},
        {{"5 S a", "5 L b"}, 2}, // duplicates are kept
    };
    for (const Case& c : cases) {
        std::vector<CategoryEntry> out;
        EXPECT_EQ(parseCategoryDefinitions(c.lines, out), c.count) << c.lines.front();
        EXPECT_EQ(static_cast<int>(out.size()), c.count);
    }
    std::vector<CategoryEntry> out;
    parseCategoryDefinitions(cases[0].lines, out);
    EXPECT_EQ(out[0].number, 12);
    EXPECT_EQ(out[0].kind, kCategoryKindSurface);
    EXPECT_EQ(out[1].kind, kCategoryKindLine);
    EXPECT_EQ(out[2].kind, kCategoryKindPoint);
    EXPECT_EQ(out[2].name, "fire hydrants");
    // A letter that names no kind still defines a category; it is counted and keeps its place in
    // the list.
    EXPECT_EQ(out[3].kind, kCategoryKindNone);
    // Categories start out shown, without a field for it in the definition line.
    EXPECT_EQ(out[0].shown, 1);
    const std::string longName(60, 'n');
    // The list still holds the four entries from before, so reading entry 0 also proves that
    // parsing replaces the list instead of adding to it. The 60 letters are cut to 40.
    parseCategoryDefinitions({"1 S " + longName}, out);
    EXPECT_EQ(out[0].name.size(), 40u);
}

TEST(CategoryDefinitions, LinkPathsStayInsideTheUserMapFolder) {
    struct Case {
        const char* line;
        int rc;
        const char* path;
    } cases[] = {
        {"   7:  photo.png", 0, "/u/photo.png"},
        {"   7:  docs\\plan.pdf", 0, "/u/docs/plan.pdf"},
        {"   7:  ", -1, ""},
        {"   7:  ../secret.txt", -2, ""},
        {"   7:  docs\\..\\..\\x", -2, ""},
        {"   7:  /etc/passwd", -2, ""},
        {"   7:  C:\\x.txt", -2, ""},
    };
    // The input is a whole list line, number and colon included. Result 0 gives the joined path
    // with backslashes turned into slashes, -1 means an empty value and -2 a path that is absolute
    // or climbs out. For example, docs\..\..\x goes down one level and up two. The path is empty
    // after a refusal.
    for (const Case& c : cases) {
        std::string path;
        EXPECT_EQ(attributeLinkPath("/u", c.line, path), c.rc) << c.line;
        EXPECT_EQ(path, c.path);
    }
    // A CP932 character whose second byte is a backslash is not a separator.
    std::string path;
    // The character is 95 5C in CP932. Replacing each 5C byte by a slash would cut it in half and
    // name another file.
    EXPECT_EQ(attributeLinkPath("/u", "   1:  " + cp("表.png"), path), 0);
    EXPECT_EQ(path, "/u/" + cp("表.png"));
}

TEST(CategoryDefinitions, AttributeListLines) {
    // The number is right-aligned to four places, followed by a colon and two spaces. An empty
    // value keeps its line, so line numbers match field positions, and a value of 70 bytes is cut
    // to 60.
    const auto lines = attributeListLines({"K-1", "", std::string(70, 'a')});
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "   1:  K-1");
    EXPECT_EQ(lines[1], "   2:  ");
    EXPECT_EQ(lines[2], "   3:  " + std::string(60, 'a'));
    // A name is put before the value with a full-width colon; an empty name leaves the bare value.
    const auto named = attributeListLines({"K-1", "x", "y"}, {cp("キー"), "", "photo"});
    EXPECT_EQ(named, (std::vector<std::string>{"   1:  " + cp("キー：K-1"), "   2:  x",
                                               "   3:  " + cp("photo：y")}));
    // Link lines carry no names, so what follows the number is the value alone, the form that
    // attributeLinkPath takes.
    EXPECT_EQ(attributeLinkLines({"K-1", "a.png"}), (std::vector<std::string>{"   1:  K-1", "   2:  a.png"}));
}

// The generated sample tree: its definitions and attribute file are read as they are.
TEST(CategoryDefinitions, SampleTree) {
    std::string dir = (std::filesystem::temp_directory_path() / "solvane-cat-sample-XXXXXX").string();
    // mkdtemp overwrites the six X characters in place, so dir holds the real folder name from
    // here on.
    ASSERT_NE(::mkdtemp(dir.data()), nullptr);
    DataGenOptions options;
    options.preset = DataPreset::Tiny;
    options.withFonts = false;
    DataGenReport report;
    ASSERT_EQ(generateDataTree(dir, options, report), 0) << report.error;
    const std::string usr = joinPath(dir, "usrmap");
    EXPECT_EQ(readCategoryDefinitions(usr), 4);
    EXPECT_EQ(categoryAt(0)->kind, kCategoryKindSurface);
    EXPECT_EQ(categoryAt(3)->kind, kCategoryKindNone);
    std::vector<std::string> keys;
    ASSERT_EQ(readKeyList(usr, 1, keys), 0);
    // The size is asserted before indexing, since a fatal failure returns from the test.
    ASSERT_GE(keys.size(), 2u);
    EXPECT_EQ(keys[0], "K-0001"); // the header's cell is no key
    std::vector<std::string> fields;
    ASSERT_EQ(findAttributeLine(usr, 1, "K-0001", fields), 0);
    EXPECT_EQ(fields[1], cp("丸の内中央ビル"));
    // Without this the sample tree's categories would remain loaded after its folder is gone.
    releaseCategories();
    std::filesystem::remove_all(dir);
}

// A user-map folder with categories 12 (surface), 3 (line), 7 (point), 9 (no kind) and a view of
// one metre per pixel over world 0..800 x 0..600.
class CategoryCommands : public ::testing::Test, protected ScreenFixture {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "solvane-cat-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        // The order of the lines sets the indices: 0 is category 12, 1 is 3, 2 is 7 and 3 is 9.
        // categoryAt, setInputCategory, setCategoryShown and the dialog lists go by index, whereas
        // file and layer names contain the number.
        put(joinPath(dir, "category.def"),
            "/ test\n12 S " + cp("店舗") + "\n3 L roads\n7 P hydrants\n9 X memo\n");
        // The rows serve the link tests: K1 points to a file within the folder and K2 to one
        // outside it. The quoted comma in K2 must not split its field, or the photo would move to
        // another column.
        put(joinPath(dir, "usrDB12.csv"),
            cp("キー") + ",name,photo\nK1,\"shop one\",a.png\nK2,\"shop, two\",../x.png\n");
        // Drops a map loaded earlier in the process before the new folder is opened. The files
        // above must exist before the definitions are read.
        releaseUserMap();
        ASSERT_EQ(initUserMap(dir), 0);
        ASSERT_EQ(readCategoryDefinitions(dir), 4);
        setUpScreen();
        // The routes are emptied first, so the category commands are registered on a clean table
        // for each test.
        clearCommandRoutes();
        registerCategoryCommands();
    }
    // GoogleTest runs this after a fatal failure in SetUp or the test body too, so shared state
    // does not leak into the next test. The folder goes last, once nothing loaded refers to it.
    void TearDown() override {
        tearDownScreen();
        clearCommandRoutes();
        releaseCategories();
        releaseUserMap();
        std::filesystem::remove_all(dir);
    }
    // A 100 x 100 square shape at (x, y) in category 12, with a key record.
    void addShape(double x, double y, const std::string& key = "") {
        const std::string layer = categoryLayerName(12, CategoryLayerKind::Shape);
        // Runs for each shape of a test, so it must succeed on a layer that already exists and
        // keep the records in it.
        ASSERT_EQ(usermap::createLayerSummary(dir, layer, kGeometryLine), 0);
        LineRecordHeader h;
        // The closing point repeats the first one, which makes five points for four corners.
        h.pointCount = 5;
        ASSERT_EQ(usermap::appendLineRecord(dir, layer, h,
                                            {{x, y}, {x + 100, y}, {x + 100, y + 100}, {x, y + 100}, {x, y}}),
                  0);
        // Keys belong to shapes by position, so one record is appended even for an empty key.
        // Skipping it would shift the keys of all later shapes.
        ASSERT_EQ(usermap::appendKeyRecord(dir, layer, 0, key), 0);
    }
    // Screen y runs downwards and the view is 600 high at one metre per pixel: world (350, 150)
    // becomes pixel (350, 450).
    void clickWorld(double x, double y, int code = kMouseLeft) { click(int(x), int(600 - y), code); }
    // Record numbers start at 1. A number past the end gives "?", which differs from the empty
    // text of a shape without a key.
    std::string keyOf(int record) {
        std::vector<KeyRecord> keys;
        readKeyRecords(dir, "cg12srf", keys);
        return record <= int(keys.size()) ? keys[size_t(record - 1)].keyText : "?";
    }
    std::string dir;
};

TEST_F(CategoryCommands, RefusalsWithoutInputCategoryOrKind) {
    // No click is queued here: the command has to refuse before it starts picking.
    ASSERT_EQ(runCommand(ui, 30754), 0);
    EXPECT_EQ(ui.topPane[0], "キー対応付けのカテゴリーが設定されていません");
    setInputCategory(3); // no kind
    ASSERT_EQ(runCommand(ui, 30754), 0);
    EXPECT_EQ(ui.topPane[0], "カテゴリーはキー対応付けすべき属性をもちません");
    // The search command takes its category from a dialog and not from the input category; item 3
    // is again the one without a kind.
    ui.scriptDialog([](ScriptedDialog& d) {
        d.select(1451, 3);
        d.pressOk();
    });
    ASSERT_EQ(runCommand(ui, 30751), 0);
    EXPECT_EQ(ui.topPane[0], "カテゴリーはキー対応付けすべき属性をもちません");
}

TEST_F(CategoryCommands, ChoosingInputAndShownCategories) {
    ui.scriptDialog([](ScriptedDialog& d) {
        // OK stays disabled until a category is selected.
        EXPECT_FALSE(d.isEnabled(1452));
        EXPECT_EQ(d.listItem(1451, 0), "店舗");
        d.select(1451, 2);
        EXPECT_TRUE(d.isEnabled(1452));
        d.pressOk();
    });
    ASSERT_EQ(runCommand(ui, 30752), 0);
    EXPECT_EQ(inputCategoryIndex(), 2);

    ui.scriptDialog([](ScriptedDialog& d) {
        // Check boxes are numbered from 2000 by category index, so 2001 is roads.
        EXPECT_TRUE(d.isChecked(2001));
        d.click(2001);
        d.pressOk();
    });
    ASSERT_EQ(runCommand(ui, 30753), 0);
    EXPECT_EQ(categoryAt(1)->shown, 0);
    EXPECT_EQ(categoryAt(0)->shown, 1);
    // The box is toggled but cancelled, so the flag of category 12 must not change.
    ui.scriptDialog([](ScriptedDialog& d) {
        d.click(2000);
        d.pressCancel();
    });
    ASSERT_EQ(runCommand(ui, 30753), 0);
    EXPECT_EQ(categoryAt(0)->shown, 1);
}

TEST_F(CategoryCommands, KeyLinkingWritesTheChosenKeyAtThePickedShape) {
    // Both shapes start with an empty key, so a key written to the wrong record shows up below.
    addShape(100, 100);
    addShape(300, 100);
    setInputCategory(0);
    clickWorld(50, 50);   // a miss: wait for the next click
    clickWorld(350, 150); // the second shape
    std::vector<std::string> offered;
    ui.scriptDialog([&](ScriptedDialog& d) {
        for (int i = 0; i < d.listCount(1471); ++i) offered.push_back(d.listItem(1471, i));
        d.select(1471, 1);
        d.pressOk();
    });
    ASSERT_EQ(runCommand(ui, 30754), 0);
    EXPECT_EQ(ui.prompts.front(), "対象となるカテゴリー形状をクリックしてください。（右ボタンでキャンセル）");
    EXPECT_EQ(offered, (std::vector<std::string>{"K1", "K2"})); // not the header's cell
    EXPECT_EQ(keyOf(1), "");
    EXPECT_EQ(keyOf(2), "K2");

    // A key file that cannot be written: the user is told and the key stays as it was.
    setFileFaultHook([this](FileChange, const std::string& path) {
        // rfind with position 0 tests for a prefix: it gives 0 just for paths that begin with this
        // test's folder.
        return FileFault{path.rfind(dir, 0) != 0, false};
    });
    clickWorld(350, 150);
    ui.scriptDialog([&](ScriptedDialog& d) {
        // Item 0 is K1, so the check for K2 below would notice a key that was changed in spite of
        // the error.
        d.select(1471, 0);
        d.pressOk();
    });
    // The result is kept and asserted after the hook is removed. An assertion here would return
    // early on failure and leave the hook set for later tests.
    const int linked = runCommand(ui, 30754);
    setFileFaultHook(nullptr);
    ASSERT_EQ(linked, 0);
    EXPECT_EQ(ui.lastMessage(), "カテゴリーマップのファイルに書き込めません。キーは結び付けられていません");
    EXPECT_EQ(keyOf(2), "K2");

    // Without an attribute file nothing is offered, nothing changes and the command says why.
    std::filesystem::remove(joinPath(dir, "usrDB12.csv"));
    clickWorld(150, 150);
    ASSERT_EQ(runCommand(ui, 30754), 0);
    // The counter runs over the whole test: the two earlier runs opened one dialog each, so this
    // one opened none.
    EXPECT_EQ(ui.dialogsOpened.size(), 2u);
    EXPECT_EQ(keyOf(1), "");
    EXPECT_EQ(ui.topPane[0], "カテゴリーの属性ファイル usrDB12.csv がありません");
}

TEST_F(CategoryCommands, AttributeDisplayAndLinks) {
    addShape(100, 100, "K1");
    addShape(300, 100, "K2");
    addShape(500, 100, "x"); // a one-byte key is no key
    clickWorld(550, 150);
    ASSERT_EQ(runCommand(ui, 30755), 0);
    EXPECT_EQ(ui.topPane[0], "カテゴリー図形は属性キーをもっていません");

    clickWorld(150, 150);
    std::vector<std::string> items;
    ui.scriptDialog([&](ScriptedDialog& d) {
        EXPECT_EQ(d.text(1476), "店舗");
        EXPECT_EQ(d.text(1477), "K1");
        for (int i = 0; i < d.listCount(1475); ++i) items.push_back(d.listItem(1475, i));
        EXPECT_FALSE(d.isEnabled(1478));
        d.select(1475, 2);
        d.click(1478);
        d.click(1);
    });
    ASSERT_EQ(runCommand(ui, 30755), 0);
    EXPECT_EQ(items,
              (std::vector<std::string>{"   1:  キー：K1", "   2:  name：shop one", "   3:  photo：a.png"}));
    ASSERT_EQ(ui.openedDocuments.size(), 1u);
    EXPECT_EQ(ui.openedDocuments[0], joinPath(dir, "a.png"));
    EXPECT_TRUE(ui.messages.empty());

    // A failed open and a link out of the folder: message boxes, nothing opened for the latter.
    ui.openDocumentResult = -1;
    clickWorld(350, 150);
    ui.scriptDialog([](ScriptedDialog& d) {
        d.select(1475, 1);
        d.click(1478);
        d.select(1475, 2);
        d.click(1478);
        d.click(1);
    });
    ASSERT_EQ(runCommand(ui, 30755), 0);
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[0].text, "この属性にはリンクしている画像やドキュメントがありません。");
    EXPECT_NE(ui.messages[1].text.find("フォルダの外"), std::string::npos);
    EXPECT_EQ(ui.openedDocuments.size(), 2u);

    // A line of more fields than the table readers keep shows every one; a key without a line and
    // a missing file are named.
    std::string wide = "K3";
    // K3 and f2 to f100 make exactly 100 fields. The header names just three, so the later lines
    // show bare values.
    for (int i = 2; i <= 100; ++i) wide += ",f" + std::to_string(i);
    // The file is replaced while the user map stays loaded, and the next command must work from
    // the new contents.
    put(joinPath(dir, "usrDB12.csv"), cp("キー") + ",name,photo\n" + wide + "\n");
    addShape(100, 300, "K3");
    addShape(300, 300, "K9");
    clickWorld(150, 350);
    items.clear();
    ui.scriptDialog([&](ScriptedDialog& d) {
        for (int i = 0; i < d.listCount(1475); ++i) items.push_back(d.listItem(1475, i));
        d.click(1);
    });
    ASSERT_EQ(runCommand(ui, 30755), 0);
    ASSERT_EQ(items.size(), 100u);
    EXPECT_EQ(items[99], " 100:  f100");
    clickWorld(350, 350);
    ASSERT_EQ(runCommand(ui, 30755), 0);
    EXPECT_EQ(ui.topPane[0], "キー「K9」の行が属性ファイル usrDB12.csv にありません");
    std::filesystem::remove(joinPath(dir, "usrDB12.csv"));
    clickWorld(350, 350);
    ASSERT_EQ(runCommand(ui, 30755), 0);
    EXPECT_EQ(ui.topPane[0], "カテゴリーの属性ファイル usrDB12.csv がありません");

    // Hidden categories are not searched; a right click ends the pick.
    setCategoryShown(0, false);
    // The left click would hit the K1 shape if category 12 were shown. Now it misses and the pick
    // goes on, so the right click is needed to end it.
    clickWorld(150, 150);
    clickWorld(150, 150, kMouseRight);
    ASSERT_EQ(runCommand(ui, 30755), 0);
    // Three runs reached the dialog, for K1, K2 and K3; the refused picks and this cancelled one
    // add none.
    EXPECT_EQ(ui.dialogsOpened.size(), 3u);
}

TEST_F(CategoryCommands, SearchCentresOnTheKeyedObjectAndSkipsDeletedOnes) {
    addShape(100, 100, "K1");
    addShape(300, 100, "K2");
    std::vector<std::string> offered;
    auto chooseFirstCategory = [](ScriptedDialog& d) {
        d.select(1451, 0);
        d.pressOk();
    };
    // Scripts are used in the order they are queued: first the category dialog, then the key list.
    ui.scriptDialog(chooseFirstCategory);
    ui.scriptDialog([&](ScriptedDialog& d) {
        for (int i = 0; i < d.listCount(1471); ++i) offered.push_back(d.listItem(1471, i));
        d.select(1471, 1);
        d.pressOk();
    });
    ASSERT_EQ(runCommand(ui, 30751), 0);
    EXPECT_EQ(offered, (std::vector<std::string>{"K1", "K2"}));
    // The view starts centred on (400, 300), so this shows that the search moved it.
    const PlanePoint c = viewCentre();
    EXPECT_NEAR(c.x, 350.0, 1e-6); // midpoint of points 1 and 3 of the square
    EXPECT_NEAR(c.y, 150.0, 1e-6);

    // Record numbers start at 1. With both shapes deleted no key is left to offer, so just the
    // category dialog is scripted for the next run.
    ASSERT_EQ(usermap::markDeleted(dir, "cg12srf", 1), 0);
    ASSERT_EQ(usermap::markDeleted(dir, "cg12srf", 2), 0);
    ui.scriptDialog(chooseFirstCategory);
    ASSERT_EQ(runCommand(ui, 30751), 0);
    EXPECT_EQ(ui.topPane[0], "検索すべきカテゴリーマップがありません");
}

TEST_F(CategoryCommands, KindReportsNameTheCategory) {
    addShape(100, 100);
    clickWorld(150, 150);
    ASSERT_EQ(runCommand(ui, 30756), 0);
    EXPECT_EQ(ui.topPane[0], "カテゴリー：店舗（12）");
    EXPECT_EQ(ui.prompts.front(), "対象となるカテゴリー形状をクリックしてください。（右ボタンでキャンセル）");

    // A symbol of category 7: size code 1 + 10 x 2000 (20 m on the ground), turned by 45 degrees.
    ASSERT_EQ(usermap::createLayerSummary(dir, "cg7sym", kGeometryPoint), 0);
    PointRecord s;
    s.first = 20001;
    s.x = 400;
    s.y = 400;
    s.angle = 45.0f;
    ASSERT_EQ(usermap::appendPointRecord(dir, "cg7sym", s), 0);
    // The click is 12 above the centre. An upright square of side 20 reaches 10, while one turned
    // by 45 degrees reaches 10 x 1.414 = 14.1 along that axis.
    clickWorld(400, 412); // inside the turned square, outside the upright one
    ASSERT_EQ(runCommand(ui, 30760), 0);
    EXPECT_EQ(ui.topPane[0], "カテゴリー：hydrants（7）");

    // A mark around a text turned by 90 degrees about (200, 400): its box runs 200..300 x 400..440,
    // its drawn outline 160..200 x 400..500. Point 7 holds the angle, not a position.
    ASSERT_EQ(usermap::createLayerSummary(dir, "cg3csl", kGeometryLine), 0);
    LineRecordHeader h;
    // Five points close the unturned box, the sixth repeats the origin and the seventh carries the
    // angle. Turning (300, 440) about (200, 400) by 90 degrees takes the offset (100, 40) to (-40,
    // 100), which is (160, 500).
    h.pointCount = 7;
    ASSERT_EQ(usermap::appendLineRecord(
                  dir, "cg3csl", h,
                  {{200, 400}, {300, 400}, {300, 440}, {200, 440}, {200, 400}, {200, 400}, {0, 90}}),
              0);
    // The pane still shows the hydrants text from the previous run; clearing it proves that the
    // blank comes from this one.
    ui.topPane[0].clear();
    clickWorld(250, 420); // inside the unturned box only
    clickWorld(0, 0, kMouseRight);
    ASSERT_EQ(runCommand(ui, 30758), 0);
    EXPECT_EQ(ui.topPane[0], " ");
    clickWorld(180, 450);
    ASSERT_EQ(runCommand(ui, 30758), 0);
    EXPECT_EQ(ui.topPane[0], "カテゴリー：roads（3）");

    // A text whose origin lies left of the view is found where it shows.
    ASSERT_EQ(usermap::createLayerSummary(dir, "cg9txt", kGeometryText), 0);
    TextRecord t;
    // The origin is 20 m outside the view's left edge, but the click at x = 10 falls on the
    // visible part. A search by origin alone would miss it. Category 9 has no kind and can still
    // hold texts.
    t.x = -20;
    t.y = 300;
    t.height = 10;
    t.width = 10;
    t.text = cp("ＡＢＣＤ");
    ASSERT_EQ(usermap::appendTextRecord(dir, "cg9txt", t), 0);
    clickWorld(10, 305);
    ASSERT_EQ(runCommand(ui, 30757), 0);
    EXPECT_EQ(ui.topPane[0], "カテゴリー：memo（9）");

    // With no categories the command refuses before picking, so no click is queued. TearDown
    // releases the list once more, which must work on an empty one.
    releaseCategories();
    ASSERT_EQ(runCommand(ui, 30757), 0);
    EXPECT_EQ(ui.topPane[0], "カテゴリーが定義されていません");
}

} // namespace
} // namespace solvane
