/*
 * Exercises the map file import at three depths: the line checker alone, a whole import into a
 * store on disk, and the menu commands with their messages. Input is written as UTF-8 literals and
 * turned into CP932 before the importer sees it. The checker tests touch no files, while the
 * fixture gives each test its own directory, which holds both the input file and the layers
 * registered from it. Undo, command routes, categories and the file fault hook outlive a single
 * test, so the tests that use them reset them.
 */
#include "usermap/import/import.h"

#include "core/frame/command_frame.h"
#include "core/undo/undo.h"
#include "engine/layerfile/layer_file.h"
#include "engine/view/view_transform.h"
#include "platform/files.h"
#include "platform/test/scripted_ui.h"
#include "platform/text.h"
#include "usermap/category/category.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

namespace solvane {
namespace {

// Reaches 1000 either way from zero, so a coordinate of 5000 falls outside while the small shapes
// here stay inside even after an [Origin] shift.
const ImportExtent kExtent{-1000.0, -1000.0, 1000.0, 1000.0};

// Expected record texts go through this too, because the layers hold CP932 bytes rather than
// UTF-8.
std::string cp(const std::string& utf8) {
    return utf8ToCp932(utf8).value();
}

// Splits the converted text at newlines. Blank lines in the middle survive as empty strings, but a
// final newline adds no extra entry: "a\n\nb\n" gives "a", "", "b". Empty text gives an empty
// vector, which is the "nothing at all" case below.
std::vector<std::string> lines(const std::string& utf8) {
    std::vector<std::string> out;
    size_t start = 0;
    const std::string text = cp(utf8);
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

TEST(ImportCheck, FaultsThatRejectTheWholeFile) {
    // A missing [End] is not the fault in these entries, since files without one are accepted in
    // the second table. Keep each entry well formed apart from its one fault, or it may be
    // rejected for another reason than the one it stands for.
    const char* bad[] = {
        "[End]\n",                                  // no section
        "",                                         // nothing at all
        "[Bogus]\n",                                // unlisted header
        "[Polygon]\n2 0\n0 0\n1 1\n",               // too few points
        "[Polyline]\n2 2\n0 0\n1 1\n",              // bad mode
        "[Point]\n1 0\n0 0\n",                      // no symbol number
        "[Point]\n1 0\n0 0 0\n",                    // symbol number below 1
        "[Point]\n1 0\n5000 0 1\n",                 // outside the extent
        "[Origin]\n5000 0\n",                       // origin outside the extent
        "[Text]\n1 0\n0 0 abcdefghijklmnopqrstu\n", // 21 bytes
        "[PolygonStyle]\n色コード 1\nスタイル 50\n輪郭線号 1\n",
        "[PointStyle]\n色コード 1\n色コード 2\n高さ 1\n", // repeated key
        "[PointStyle]\n色コード 1\n線号 1\n",             // incomplete
        "[LineStyle]\n色コード 1\nスタイル 0\n線号 4\n線種 0\n",
        "[Polyline]\n3 0\n0 0\n1 1\n",      // file ends inside the section
        "[Point]\n1 0\n0 0 1\n[Unknown]\n", // unlisted header after a section
        "[Polyline]\n2 1\n0 0\n1 inf\n",    // a turn that is not finite
        // Values the records cannot hold: an int32 colour, the int32 size code, float lengths
        // and angles.
        "[PointStyle]\n色コード 99999999999\n線号 1\n高さ 1\n",
        "[PolygonStyle]\n色コード 2147483648\nスタイル 1\n輪郭線号 1\n",
        "[PointStyle]\n色コード 1\n線号 1\n高さ 1e300\n",
        "[PointStyle]\n色コード 1\n線号 1\n高さ 900000\n",
    };
    for (const char* text : bad) EXPECT_EQ(checkImportLines(lines(text), kExtent), kImportInvalid) << text;
    // Comment lines and blank lines between sections are tolerated. In the second entry the stray
    // line stops the reading, so the [Bogus] after it is not reached, whereas an unlisted header
    // met directly after a section is rejected.
    const char* good[] = {
        "/* comment */\n[Origin]\n0 0\n\n[Point]\n1 0\n0 0 1\n[End]\n",
        "[Point]\n1 0\n0 0 1\nstray line\n[Bogus]\n", // a stray line ends the reading
        "[Polyline]\n2 1\n0 0\n1 1e300\n",            // a huge turn is reduced, not looped over
        "[TextStyle]\n夾角 80\n基底角 10\n文字列角度 0\n文字間隔 0\n文字幅 2\n文字高 2\n斜字体指定 1\n書式 "
        "0\n"
        "線号 2\n色コード 4\n",
    };
    for (const char* text : good) EXPECT_EQ(checkImportLines(lines(text), kExtent), 0) << text;
}

TEST(ImportCheck, TextStyleValuesMustFitTheirFloatFields) {
    // These keys run in the reverse order of the accepted [TextStyle] above, and both must pass,
    // so the order of keys within a style does not matter.
    const std::vector<std::pair<std::string, std::string>> keys = {
        {"色コード", "4"}, {"線号", "2"},     {"書式", "0"},       {"斜字体指定", "1"}, {"文字高", "2"},
        {"文字幅", "2"},   {"文字間隔", "0"}, {"文字列角度", "0"}, {"基底角", "10"},    {"夾角", "80"}};
    // 1e39 is an ordinary double but lies above the float maximum of about 3.4e38, so a check made
    // on the double alone would let it through.
    const std::pair<const char*, const char*> faults[] = {
        {"文字高", "1e300"},   {"文字高", "inf"},      {"文字幅", "1e39"},    {"文字間隔", "1e39"},
        {"文字間隔", "-1e39"}, {"文字列角度", "1e39"}, {"文字列角度", "nan"}, {"色コード", "99999999999"}};
    // Builds a complete style with one value replaced, so a rejection can be put down to that
    // value. A key that matches nothing, such as the empty one, leaves the defaults untouched and
    // gives the accepted baseline.
    auto file = [&](const std::string& key, const std::string& value) {
        std::string text = "[TextStyle]\n";
        for (const auto& [k, v] : keys) text += k + " " + (k == key ? value : v) + "\n";
        return text;
    };
    EXPECT_EQ(checkImportLines(lines(file("", "")), kExtent), 0);
    for (const auto& [key, value] : faults)
        EXPECT_EQ(checkImportLines(lines(file(key, value)), kExtent), kImportInvalid) << key << " " << value;
}

TEST(ImportCheck, PointCountsAtTheRecordCapacity) {
    // A line record holds 356 points; a polygon also stores its first point again at the end.
    struct Case {
        // For a polygon the limit in the file is 355, because the closing point makes 355 + 1 =
        // 356. A polyline stores no extra point and may use all 356.
        const char* section;
        int points;
        bool accepted;
    } cases[] = {
        {"Polyline", 1, false},   {"Polyline", 2, true},  {"Polyline", 356, true},
        {"Polyline", 357, false}, {"Polygon", 355, true}, {"Polygon", 356, false},
    };
    for (const Case& c : cases) {
        std::string text = std::string("[") + c.section + "]\n" + std::to_string(c.points) + " 0\n";
        // Lays the points out in rows of 50 so that neighbours differ and stay inside the extent:
        // point 355 is at (5, 7).
        for (int i = 0; i < c.points; ++i)
            text += std::to_string(i % 50) + " " + std::to_string(i / 50) + "\n";
        text += "[End]\n";
        EXPECT_EQ(checkImportLines(lines(text), kExtent), c.accepted ? 0 : kImportInvalid)
            << c.section << " of " << c.points;
    }
}

class ImportRun : public ::testing::Test {
protected:
    void SetUp() override {
        // In memory where the system offers it: the store flushes every change to the disk.
        const std::filesystem::path base = std::filesystem::is_directory("/dev/shm")
                                               ? std::filesystem::path("/dev/shm")
                                               : std::filesystem::temp_directory_path();
        std::string pattern = (base / "solvane-import-XXXXXX").string();
        // mkdtemp replaces the XXXXXX inside pattern itself, so the string is the real directory
        // name only after this call.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    // Writes the text to in.dat and imports it with default styles. The temporary stream is
    // destroyed at the end of its statement, which flushes and closes the file before the importer
    // opens it. Binary mode keeps the CP932 bytes and newlines as given.
    int import(const std::string& utf8, const ImportTarget& target) {
        const std::string path = joinPath(dir, "in.dat");
        std::ofstream(path, std::ios::binary) << cp(utf8);
        return importMapFile(path, target, ImportStyles{}, kExtent);
    }
    std::string dir;
};

TEST_F(ImportRun, RegistersShapesArrowsSymbolsAndTexts) {
    // The line after [End] must not disturb the result, since reading stops there.
    const int rc = import("[Origin]\n100 200\n"
                          "[PolygonStyle]\n色コード 2\nスタイル 23\n輪郭線号 2\n"
                          "[Polygon]\n4 0\n0 0\n40 0\n40 30\n0 30\n"
                          "[Polyline]\n3 1\n10 0\n10 90\n10 90\n"
                          "[Point]\n1 0\n5 5 3\n"
                          "[Text]\n2 0\n1 2 abc\n1 2 ｶﾞｽ\n"
                          "[End]\nignored\n",
                          userImportTarget(dir));
    ASSERT_EQ(rc, 0);
    LineRecordHeader h;
    std::vector<PlanePoint> pts;
    ASSERT_EQ(readLineRecord(dir, "Usurf", 1, h, pts), 0);
    // Four points in the file become five in the record, the last repeating the first: 0 + 100
    // from the origin gives x = 100.
    ASSERT_EQ(pts.size(), 5u);
    EXPECT_EQ(pts[4].x, 100.0);
    EXPECT_EQ(h.first, 123); // paint 23, outline line number 2
    EXPECT_EQ(h.second, 2);
    // In mode 1 each pair is a length and a turn, and turns add up. From the origin (100, 200) the
    // line reaches (110, 200), turns 90 and goes 10 to (110, 210), then turns another 90 and goes
    // 10 back to (100, 210). Were the angles absolute, the last point would be (110, 220).
    ASSERT_EQ(readLineRecord(dir, "Uarrow", 1, h, pts), 0);
    ASSERT_EQ(pts.size(), 3u);
    EXPECT_NEAR(pts[0].x, 110.0, 1e-9);
    EXPECT_NEAR(pts[1].y, 210.0, 1e-9);
    EXPECT_NEAR(pts[2].x, 100.0, 1e-9);
    EXPECT_NEAR(pts[2].y, 210.0, 1e-9);
    PointRecord s;
    ASSERT_EQ(readPointRecord(dir, "Usym", 1, s), 0);
    EXPECT_EQ(s.x, 105.0);
    EXPECT_EQ(s.symbolNumber, 3);
    TextRecord t;
    ASSERT_EQ(readTextRecord(dir, "Utext", 1, t), 0);
    // Half-width letters are stored full-width.
    EXPECT_EQ(t.text, cp("ａｂｃ"));
    EXPECT_EQ(t.textKind, 1);
    ASSERT_EQ(readTextRecord(dir, "Utext", 2, t), 0);
    // Three half-width characters become two, as the separate voiced mark is merged into its kana.
    EXPECT_EQ(t.text, cp("ガス"));
    EXPECT_FALSE(layerExists(dir, "Usurf") && std::filesystem::exists(layerPath(dir, "Usurf", "dbr")));
}

TEST_F(ImportRun, FaultyFileWritesNothingAndCategoryImportAddsKeys) {
    // The valid point comes before the faulty style, so an importer that registered sections while
    // still checking would leave a Usym layer behind.
    EXPECT_EQ(import("[Point]\n1 0\n0 0 1\n[PolygonStyle]\n色コード 1\nスタイル 50\n輪郭線号 1\n",
                     userImportTarget(dir)),
              kImportInvalid);
    EXPECT_FALSE(layerExists(dir, "Usym"));

    // The target is category 12 of the surface kind, so the polygon gets a key record while the
    // symbol layer is written without a dbr file.
    ASSERT_EQ(import("[Polygon]\n3 0\n0 0\n10 0\n0 10\n[Point]\n1 0\n0 0 1\n",
                     categoryImportTarget(dir, 12, kCategoryKindSurface)),
              0);
    std::vector<KeyRecord> keys;
    ASSERT_EQ(readKeyRecords(dir, "cg12srf", keys), 0);
    EXPECT_EQ(keys.size(), 1u);
    EXPECT_EQ(readLayerCount(dir, "cg12sym", kGeometryPoint), 1);
    EXPECT_FALSE(std::filesystem::exists(layerPath(dir, "cg12sym", "dbr")));
}

// A file the layers cannot take whole registers nothing: the capacity is checked first, and a
// write that fails (or a crash) while registering leaves every layer as it was.
TEST_F(ImportRun, AFileIsRegisteredWholeOrNotAtAll) {
    // Leaves room for exactly one more symbol. The file brings two, and its polygon would fit by
    // itself, so finding no Usurf layer shows that capacity is checked for the whole file before
    // anything is registered.
    LayerBuffer symbols(kGeometryPoint);
    for (int i = 0; i < kUserLayerRecordCapacity - 1; ++i) symbols.addPoint(PointRecord{});
    ASSERT_EQ(symbols.write(dir, "Usym"), 0);
    const std::string file = "[Polygon]\n3 0\n0 0\n10 0\n0 10\n[Point]\n2 0\n0 0 1\n1 1 1\n";
    EXPECT_EQ(import(file, userImportTarget(dir)), kImportInvalid);
    EXPECT_FALSE(layerExists(dir, "Usurf"));
    EXPECT_EQ(readLayerCount(dir, "Usym", kGeometryPoint), kUserLayerRecordCapacity - 1);

    std::filesystem::remove_all(dir);
    std::filesystem::create_directory(dir);
    ASSERT_EQ(import("[Text]\n1 0\n1 1 a\n", userImportTarget(dir)), 0);
    // Captures the store as file names and contents, so two states can be compared byte for byte.
    // The input file is left out because the test rewrites it itself.
    auto snapshot = [&] {
        std::map<std::string, std::string> files;
        for (const auto& e : std::filesystem::directory_iterator(dir))
            if (e.path().filename() != "in.dat")
                files[e.path().filename().string()] = readWholeFile(e.path().string()).value_or("");
        return files;
    };
    const auto before = snapshot();
    const std::string path = joinPath(dir, "in.dat");
    std::ofstream(path, std::ios::binary) << cp(file + "[Text]\n1 0\n2 2 b\n");
    // Places the fault at the first file change, then the second, and so on, until a run finishes
    // with fewer than k changes. This way every step of the registration is hit without the test
    // knowing how many there are.
    for (int k = 1;; ++k) {
        SCOPED_TRACE(k);
        for (const bool crash : {false, true}) {
            int seen = 0;
            // The first field of the result tells whether the change may go ahead. With k = 3, the
            // plain failure blocks change 3 and lets 4 onwards through, so the importer can clean
            // up; the crash blocks 3 and everything after it, so it cannot.
            setFileFaultHook([&](FileChange, const std::string& p) {
                // Only changes to the store count, not those in the scratch copy.
                if (p.rfind(dir, 0) != 0) return FileFault{};
                ++seen;
                return FileFault{crash ? seen < k : seen != k, false};
            });
            const int rc = importMapFile(path, userImportTarget(dir), ImportStyles{}, kExtent);
            setFileFaultHook(nullptr);
            // Recovery runs with the hook removed, as after a restart. Only the state after it is
            // judged, and it must be either the old store or the complete new one.
            recoverUserMapStore(dir);
            const auto now = snapshot();
            if (now != before) {
                // Two texts: the one registered before the loop and the one from this file.
                EXPECT_EQ(readLayerCount(dir, "Utext", kGeometryText), 2);
                EXPECT_EQ(readLayerCount(dir, "Usym", kGeometryPoint), 2);
                EXPECT_EQ(readLayerCount(dir, "Usurf", kGeometryLine), 1);
                // After a crash the import may report failure although recovery then completes the
                // registration, so a changed store with a nonzero result is accepted in that case
                // alone.
                EXPECT_TRUE(rc == 0 || crash);
                for (const auto& [name, content] : snapshot()) EXPECT_EQ(name.find("tmp"), std::string::npos);
            } else {
                EXPECT_NE(rc, 0) << "crash " << crash << " seen " << seen;
            }
            // The fault was not reached, so this was an undisturbed import and each possible
            // position has been tried.
            if (seen < k) {
                EXPECT_EQ(rc, 0);
                std::filesystem::remove_all(dir);
                std::filesystem::create_directory(dir);
                return;
            }
            // Back to the start for the next fault.
            for (const auto& [name, content] : now) std::filesystem::remove(joinPath(dir, name));
            for (const auto& [name, content] : before)
                ASSERT_EQ(writeFileAtomically(joinPath(dir, name), content), 0);
        }
    }
}

// One undo takes the whole import back, as it does for objects drawn by hand.
TEST_F(ImportRun, UndoTakesTheImportBack) {
    resetUndo();
    // What is registered between begin and end forms one undo entry, so a single undoLast covers
    // the symbols and the text together.
    beginUndoEntry("import");
    ASSERT_EQ(import("[Point]\n2 0\n0 0 1\n1 1 1\n[Text]\n1 0\n2 2 a\n", userImportTarget(dir)), 0);
    endUndoEntry();
    // Counts callback calls under the Live filter, because undo works through per-record flags and
    // the records it takes back must not be counted.
    auto live = [&](const char* layer, int type) {
        int n = 0;
        if (type == kGeometryPoint)
            readPointLayer(dir, layer, RecordFilter::Live,
                           [&](int, std::int8_t, const PointRecord&) { return ++n; });
        else
            readTextLayer(dir, layer, RecordFilter::Live,
                          [&](int, std::int8_t, const TextRecord&) { return ++n; });
        return n;
    };
    EXPECT_EQ(live("Usym", kGeometryPoint), 2);
    {
        // The second symbol's flag cannot be written: the undo fails and leaves the import whole.
        int writes = 0;
        // Blocks the second write to the symbol flag file and no other. Later writes pass, so the
        // undo can restore the flag it had already changed.
        setFileFaultHook([&](FileChange change, const std::string& path) {
            if (change != FileChange::Write || path.find("Usym.afg") == std::string::npos) return FileFault{};
            return FileFault{++writes != 2, false};
        });
        EXPECT_LT(undoLast(), 0);
        setFileFaultHook(nullptr);
        // Proves that the blocked write was really attempted; otherwise the checks after it would
        // say nothing about a failed undo.
        EXPECT_GE(writes, 2);
        EXPECT_EQ(live("Usym", kGeometryPoint), 2);
        EXPECT_EQ(live("Utext", kGeometryText), 1);
        // The failed undo must keep its entry, which the next undoLast then carries out.
        EXPECT_TRUE(canUndo());
    }
    ASSERT_EQ(undoLast(), 0);
    EXPECT_EQ(live("Usym", kGeometryPoint), 0);
    EXPECT_EQ(live("Utext", kGeometryText), 0);
    ASSERT_EQ(redoLast(), 0);
    EXPECT_EQ(live("Usym", kGeometryPoint), 2);
    EXPECT_EQ(live("Utext", kGeometryText), 1);
    resetUndo();
}

TEST_F(ImportRun, CommandsAndTheirMessages) {
    releaseUserMap();
    ASSERT_EQ(initUserMap(dir), 0);
    clearCommandRoutes();
    registerImportCommands();
    ScriptedUi ui;
    std::ofstream(joinPath(dir, "category.def")) << "5 S a\n";
    readCategoryDefinitions(dir);
    ASSERT_EQ(runCommand(ui, 30750), 0);
    // Without an input category the command reports in the top pane and opens no message box.
    EXPECT_EQ(ui.topPane[0], "入力カテゴリーが設定されていません");
    EXPECT_TRUE(ui.messages.empty());
    // The command returns 0 even when the import fails; the failure shows in the message.
    ASSERT_EQ(runCommand(ui, 30700), 0); // no userfile.dat
    EXPECT_EQ(ui.lastMessage(), "ユーザデータファイルに不整合があります。\nデータは登録されませんでした。\n\n"
                                "ファイルを開けません");
    setInputCategory(0);
    ASSERT_EQ(runCommand(ui, 30750), 0);
    // Tests for a prefix, leaving open the reason that follows it.
    EXPECT_EQ(ui.lastMessage().rfind(
                  "カテゴリーデータファイルに不整合があります。\nデータは登録されませんでした。", 0),
              0u);

    // A faulty file names its line and what is wrong with it.
    resetImportHistory();
    const std::string userFile = joinPath(dir, "userfile.dat");
    std::ofstream(userFile, std::ios::binary) << cp("[Point]\n1 0\n5 5 1\n");
    ASSERT_EQ(runCommand(ui, 30700), 0);
    EXPECT_EQ(ui.lastMessage(), "ユーザデータファイルに不整合があります。\nデータは登録されませんでした。\n\n"
                                "3行目: 座標が地図データの範囲外です\n「5 5 1」");

    // A good one reports what it took and shows it; the same file again is asked about first.
    setWindow(1000.0, 1000.0, 1100.0, 1100.0);
    // The [Kanji] entry is counted among the texts, which gives two symbols and one text in the
    // report.
    std::ofstream(userFile, std::ios::binary) << cp("[Point]\n2 0\n0 0 1\n0 0 2\n[Kanji]\n1 0\n0 0 漢字\n");
    ASSERT_EQ(runCommand(ui, 30700), 0);
    EXPECT_EQ(ui.topPane[0], "取り込みました: 記号 2、矢線 0、形状 0、注記 1");
    // The window was set around (1050, 1050), so a centre at zero shows that the import moved the
    // view to the new objects.
    EXPECT_NEAR(viewCentre().x, 0.0, 1e-9);
    EXPECT_NEAR(viewCentre().y, 0.0, 1e-9);
    const size_t asked = ui.messages.size();
    // The answer has to be queued before the command runs, since the box is answered during the
    // call.
    ui.answerMessageBox(kIdNo);
    ASSERT_EQ(runCommand(ui, 30700), 0);
    ASSERT_EQ(ui.messages.size(), asked + 1);
    EXPECT_EQ(ui.lastMessage(), "このファイルは既に取り込まれています。\nもう一度取り込みますか？");
    EXPECT_EQ(readLayerCount(dir, "Usym", kGeometryPoint), 2);
    ui.answerMessageBox(kIdYes);
    ASSERT_EQ(runCommand(ui, 30700), 0);
    // Answering yes appends the same symbols again, 2 + 2 = 4, rather than replacing the earlier
    // ones.
    EXPECT_EQ(readLayerCount(dir, "Usym", kGeometryPoint), 4);
    resetImportHistory();
    resetView();
    clearCommandRoutes();
    releaseCategories();
    releaseUserMap();
}

} // namespace
} // namespace solvane
