/*
 * Runs PostScript exports into a work directory and compares the written text with expected
 * records, line by line. Two formats are covered: the drawing format, where annotations and
 * symbols become strokes, and the fixed one at 1/100, where they become parameter records.
 * Expected coordinates are given in metres from the corner of the conversion range and converted
 * by the same truncation as the file's. A range must be set before exporting, and after a change
 * of window the selection is usually refreshed first. Further tests cover rotated views, the size
 * dialog, refusals and the hook for additional objects.
 */
#include "output/eps/eps_export.h"

#include "resources/command_ids.h"
#include "resources/output_dialogs.h"
#include "tests/output/output_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace solvane {
namespace {

using testing_support::OutputFixture;
using Lines = std::vector<std::string>;

// 72 points per inch / 25.4 mm per inch = 2.8346 points per millimetre, and at 1/1000 one metre is
// drawn as one millimetre.
constexpr double kAtScale1000 = 2.834645669291339; // drawing points per metre at 1/1000

// The records of one kind: each from its first line up to the next record or the end.
std::vector<Lines> records(const Lines& file, const std::string& first) {
    std::vector<Lines> out;
    for (size_t i = 0; i < file.size(); ++i) {
        if (file[i].rfind(first, 0) != 0) continue;
        Lines r{file[i]};
        for (size_t k = i + 1; k < file.size(); ++k) {
            const std::string& l = file[k];
            // Parameter lines such as "% NP: 2" start with a percent sign and a space and stay in
            // the record. Only "%-" opens the next record, and "%%" is a structure comment such as
            // the end mark.
            if ((l.size() > 1 && l[0] == '%' && l[1] == '-') || l.rfind("%%", 0) == 0) break;
            r.push_back(l);
        }
        out.push_back(r);
    }
    return out;
}

std::string point(long x, long y, const char* op) {
    return std::to_string(x) + " " + std::to_string(y) + " " + op;
}

// A path in drawing coordinates at 1/1000 from range-frame points.
Lines path(std::initializer_list<PlanePoint> frame) {
    Lines l{"newpath"};
    bool first = true;
    for (PlanePoint p : frame) {
        // The cast cuts off the fraction instead of rounding: 200 m give 566.93 and are written as
        // 566. Rounding here would make most expected paths differ by one.
        l.push_back(point(static_cast<long>(p.x * kAtScale1000), static_cast<long>(p.y * kAtScale1000),
                          first ? "moveto" : "lineto"));
        first = false;
    }
    l.push_back("stroke");
    return l;
}

Lines concat(std::initializer_list<Lines> parts) {
    Lines out;
    for (const Lines& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

class EpsTest : public OutputFixture {
protected:
    void SetUp() override {
        OutputFixture::SetUp();
        clearCommandRoutes();
        registerPostScriptCommands();
        // The hook is global and outlives a test, so it is removed on both sides: before, in case
        // another test left one, and after, so that none is called later.
        setEpsObjectsWriter(nullptr);
    }
    void TearDown() override {
        setEpsObjectsWriter(nullptr);
        OutputFixture::TearDown();
    }
    // The coordinate range (100, 100) .. (500, 400) and a drawing at 1/1000.
    Lines exportRange(EpsFormat format = EpsFormat::Drawing) {
        // EXPECT rather than ASSERT, because an ASSERT returns without a value and cannot be used
        // in a function that returns one.
        EXPECT_EQ(setRangeFromCoordinates({100.0, 100.0}, 400.0, 300.0), 0);
        const EpsDrawingSize size = format == EpsFormat::Drawing ? EpsDrawingSize{400.0, 300.0, 1000.0}
                                                                 : fixedEpsDrawingSize(400.0, 300.0);
        EXPECT_EQ(exportPostScript(&ui, format, size, true, postScriptPath(format)), 0);
        return linesOf(postScriptPath(format));
    }
    std::string epsFile() const { return joinPath(work, "Zade.eps"); }
};

TEST_F(EpsTest, DrawingSizeFromEachWay) {
    struct Case {
        int way;
        double value;
        EpsDrawingSize expected;
    } cases[] = {
        {kEpsSizeByWidth, 400.0, {400.0, 300.0, 5000.0}},
        {kEpsSizeByHeight, 300.0, {400.0, 300.0, 5000.0}},
        {kEpsSizeByScale, 5000.0, {400.0, 300.0, 5000.0}},
        {kEpsSizeByScale, 2500.0, {800.0, 600.0, 2500.0}},
    };
    for (const Case& c : cases) {
        EpsDrawingSize s;
        ASSERT_EQ(epsDrawingSize(c.way, c.value, 2000.0, 1500.0, s), 0);
        EXPECT_DOUBLE_EQ(s.widthMm, c.expected.widthMm) << c.way;
        EXPECT_DOUBLE_EQ(s.heightMm, c.expected.heightMm) << c.way;
        EXPECT_DOUBLE_EQ(s.scale, c.expected.scale) << c.way;
    }
    EpsDrawingSize s;
    // A value of zero or below, or a range without width, leaves no scale to compute and is
    // refused with -1.
    EXPECT_EQ(epsDrawingSize(kEpsSizeByWidth, 0.0, 2000.0, 1500.0, s), -1);
    EXPECT_EQ(epsDrawingSize(kEpsSizeByScale, -5.0, 2000.0, 1500.0, s), -1);
    EXPECT_EQ(epsDrawingSize(kEpsSizeByWidth, 400.0, 0.0, 1500.0, s), -1);
    const EpsDrawingSize fixed = fixedEpsDrawingSize(2000.0, 1500.0);
    EXPECT_DOUBLE_EQ(fixed.widthMm, 20000.0);
    EXPECT_DOUBLE_EQ(fixed.scale, 100.0);
}

TEST_F(EpsTest, HeaderCommentsBoundingBoxAndEnd) {
    ASSERT_EQ(setRangeFromCoordinates({100.0, 100.0}, 400.0, 300.0), 0);
    ASSERT_EQ(exportPostScript(&ui, EpsFormat::Drawing, {400.0, 300.0, 5000.0}, true, epsFile()), 0);
    const Lines file = linesOf(epsFile());
    ASSERT_GE(file.size(), 6u);
    EXPECT_EQ(file[0], "%!PS-Adobe-3.0 EPSF-3.0");
    // 400 mm x 2.8346 = 1133.86 and 300 mm x 2.8346 = 850.39, both cut to whole points.
    EXPECT_EQ(file[1], "%%BoundingBox: 0 0 1133 850");
    EXPECT_EQ(file[2], "%%Creator: ZADE");
    EXPECT_EQ(file[3].rfind("%%Copyright: ", 0), 0u);
    EXPECT_EQ(file[4], "%%Title: Illustrator World [@5000.000]");
    EXPECT_EQ(file.back(), "%%EOF");
    EXPECT_EQ(std::count(file.begin(), file.end(), "%%EOF"), 1);
}

// The range starts at world (100, 100), so frame coordinates are world coordinates minus 100.
// Areas appear under the same record heading as lines and are recognised by their feature code and
// closed path.
TEST_F(EpsTest, LinesAndAreasArePiecesInsideTheRange) {
    const Lines file = exportRange();
    const std::vector<Lines> lines = records(file, "%-LINE-");
    ASSERT_EQ(lines.size(), 4u);
    // The dashed road, along y = 300 from x 100 to 300.
    EXPECT_EQ(lines[0], concat({{"%-LINE-", "% HCODE: 2101", "% ID: 1", "% LINETYPE: 1", "% NP: 2",
                                 "[6 2 1 2] 0 setdash"},
                                path({{0, 200}, {200, 200}}),
                                {"[] 0 setdash"}}));
    EXPECT_EQ(lines[0][6], "newpath");
    // Written out as a literal, so that a mistake shared by path() and the exporter could not go
    // unnoticed.
    EXPECT_EQ(lines[0][7], "0 566 moveto");
    // The path that leaves the range and comes back: two records of their own.
    EXPECT_EQ(lines[1], concat({{"%-LINE-", "% HCODE: 2102", "% ID: 2", "% LINETYPE: 0", "% NP: 2"},
                                path({{50, 250}, {50, 300}})}));
    EXPECT_EQ(lines[2], concat({{"%-LINE-", "% HCODE: 2102", "% ID: 2", "% LINETYPE: 0", "% NP: 2"},
                                path({{150, 300}, {150, 250}})}));
    // The building inside; not the one around the range, nor the deleted or distant lines.
    EXPECT_EQ(lines[3], concat({{"%-LINE-", "% HCODE: 3001", "% ID: 1", "% LINETYPE: 0", "% NP: 5"},
                                path({{100, 100}, {200, 100}, {200, 200}, {100, 200}, {100, 100}})}));
}

TEST_F(EpsTest, AnnotationsAreTheFontStrokesAndSymbolsTheMarkerStrokes) {
    const Lines file = exportRange();
    const std::vector<Lines> texts = records(file, "%-KANJI.PS-");
    ASSERT_EQ(texts.size(), 3u) << "the annotation outside the range is left out";
    // "ＡＢ" at frame (200, 100): cells 10 wide, advancing by 12.
    EXPECT_EQ(texts[0], concat({{"%-KANJI.PS- 8121", "% NC: 2", "% GCNT: 1", "% PCNT: 2"},
                                path({{200, 100}, {210, 110}}),
                                {"% GCNT: 2", "% PCNT: 2"},
                                path({{212, 100}, {222, 100}}),
                                {"% PCNT: 2"},
                                path({{212, 110}, {222, 110}})}));
    EXPECT_EQ(texts[0][5], "566 283 moveto");
    // Vertical: the first cell hangs below the anchor at frame (300, 200), the text runs down.
    EXPECT_EQ(texts[1], concat({{"%-KANJI.PS- 8121", "% NC: 2", "% GCNT: 1", "% PCNT: 2"},
                                path({{300, 190}, {310, 200}}),
                                {"% GCNT: 2", "% PCNT: 2"},
                                path({{300, 178}, {310, 178}}),
                                {"% PCNT: 2"},
                                path({{300, 188}, {310, 188}})}));
    // Single-byte "AB" in full width, slanted by its row: x axis at 10, y axis at 70 degrees.
    const double r = kPi / 180.0;
    // The stroke runs across the cell, so its end is the anchor plus 10 along each glyph axis:
    // about (100 + 9.85 + 3.42, 250 + 1.74 + 9.40) = (113.27, 261.13).
    const PlanePoint top{100 + 10 * std::cos(10 * r) + 10 * std::cos(70 * r),
                         250 + 10 * std::sin(10 * r) + 10 * std::sin(70 * r)};
    ASSERT_GE(texts[2].size(), 7u);
    EXPECT_EQ(texts[2][0], "%-KANJI.PS- 8122");
    EXPECT_EQ(texts[2][1], "% NC: 2");
    // Entries 4 to 7 are newpath, moveto, lineto and stroke, after the heading and three parameter
    // lines.
    EXPECT_EQ(Lines(texts[2].begin() + 4, texts[2].begin() + 8), path({{100, 250}, top}));

    const std::vector<Lines> markers = records(file, "%-DMMARKER.PS-");
    ASSERT_EQ(markers.size(), 1u);
    // The stroke (0, 0)-(10, 0) turned by 90 degrees at frame (200, 50).
    EXPECT_EQ(markers[0],
              concat({{"%-DMMARKER.PS- 3503 7 1", "% GCNT: 1", "% PCNT: 2"}, path({{200, 50}, {200, 60}})}));
    // Order of the layers: lines, areas, annotations, symbols.
    auto at = [&](const std::string& l) { return std::find(file.begin(), file.end(), l) - file.begin(); };
    EXPECT_LT(at("% HCODE: 3001"), at("%-KANJI.PS- 8121"));
    EXPECT_LT(at("%-KANJI.PS- 8122"), at("%-DMMARKER.PS- 3503 7 1"));
}

TEST_F(EpsTest, RotatedViewTakesTheRangeAxesAndReducesTheAngles) {
    // The view turned by 90 degrees: its x axis points north, its y axis west.
    setRotatedWindow(600.0, 0.0, 800.0, 600.0, 90.0);
    refreshSelection(1);
    // The frame's x is world y - 100 and its y is 500 - world x. World (300, 200) therefore
    // becomes (100, 200), and the stroke's end (310, 210) becomes (110, 190).
    ASSERT_EQ(setRangeFromCoordinates({500.0, 100.0}, 300.0, 400.0), 0);
    ASSERT_EQ(exportPostScript(&ui, EpsFormat::Drawing, {300.0, 400.0, 1000.0}, true, epsFile()), 0);
    const Lines file = linesOf(epsFile());
    // The annotation at world (300, 200), laid out at 0 degrees in the world, is frame (100, 200)
    // turned by -90 degrees: its first stroke ends where the world stroke's end lies in the frame.
    PlanePoint end;
    // Still valid after the export, because the conversion range stays set.
    toRangeFrame({310.0, 210.0}, end);
    const std::vector<Lines> texts = records(file, "%-KANJI.PS- 8121");
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(Lines(texts[0].begin() + 4, texts[0].begin() + 8), path({{100, 200}, end}));
    // The symbol turned by 90 degrees in the world lies along the range's x axis.
    const std::vector<Lines> markers = records(file, "%-DMMARKER.PS-");
    ASSERT_EQ(markers.size(), 1u);
    // The symbol stands at world (300, 150), frame (50, 200). Its 10 m stroke points north in the
    // world, which is the direction of the frame's x axis.
    EXPECT_EQ(Lines(markers[0].begin() + 3, markers[0].end()), path({{50, 200}, {60, 200}}));

    clearConversionRange();
    setRotatedWindow(600.0, 0.0, 800.0, 600.0, 90.0);
    ASSERT_EQ(setRangeFromCoordinates({500.0, 100.0}, 300.0, 400.0), 0);
    ASSERT_EQ(exportPostScript(&ui, EpsFormat::Fixed, fixedEpsDrawingSize(300.0, 400.0), true,
                               postScriptPath(EpsFormat::Fixed)),
              0);
    const Lines fixed = linesOf(postScriptPath(EpsFormat::Fixed));
    // Angles are written relative to the range: the annotation at 0 becomes 0 - 90 = -90, and the
    // symbol at 90 becomes 0.
    EXPECT_NE(std::find(fixed.begin(), fixed.end(), "% ANG: -90.000"), fixed.end());
    EXPECT_NE(std::find(fixed.begin(), fixed.end(), "% ANG: 0.000"), fixed.end())
        << "the symbol at 90 degrees";
}

TEST_F(EpsTest, SlantedAnnotationsOnATurnedViewAreLaidOutAsOnTheScreen) {
    // The slanted "AB" at world (200, 350): glyph axes at 10 and 70 degrees in the world, as the
    // screen draws it whatever the view's rotation.
    const double r = kPi / 180.0;
    const PlanePoint anchor{200, 350};
    const PlanePoint top{200 + 10 * std::cos(10 * r) + 10 * std::cos(70 * r),
                         350 + 10 * std::sin(10 * r) + 10 * std::sin(70 * r)};
    for (double angle : {0.0, 30.0, 90.0}) {
        SCOPED_TRACE(angle);
        const double c = std::cos(angle * r), s = std::sin(angle * r);
        // Goes d metres back from the anchor along both axes of the turned view, (c, s) and (-s,
        // c). With d = 100 the anchor is at frame (100, 100) for every angle, and with d = 300 it
        // is at the centre of the 600 m view. At 90 degrees, back(100) is (300, 250).
        auto back = [&](double d) { return PlanePoint{anchor.x - d * (c - s), anchor.y - d * (s + c)}; };
        clearConversionRange();
        const PlanePoint view = back(300.0);
        setRotatedWindow(view.x, view.y, 600.0, 600.0, angle);
        refreshSelection(1);
        ASSERT_EQ(setRangeFromCoordinates(back(100.0), 300.0, 300.0), 0);
        ASSERT_EQ(exportPostScript(&ui, EpsFormat::Drawing, {300.0, 300.0, 1000.0}, true, epsFile()), 0);
        PlanePoint a, b;
        toRangeFrame(anchor, a);
        toRangeFrame(top, b);
        const std::vector<Lines> texts = records(linesOf(epsFile()), "%-KANJI.PS- 8122");
        ASSERT_EQ(texts.size(), 1u);
        ASSERT_GE(texts[0].size(), 8u);
        EXPECT_EQ(Lines(texts[0].begin() + 4, texts[0].begin() + 8), path({a, b}));

        ASSERT_EQ(exportPostScript(&ui, EpsFormat::Fixed, fixedEpsDrawingSize(300.0, 300.0), true,
                                   postScriptPath(EpsFormat::Fixed)),
                  0);
        const std::vector<Lines> fixed = records(linesOf(postScriptPath(EpsFormat::Fixed)), "%-KANJI-");
        auto slanted = std::find_if(fixed.begin(), fixed.end(),
                                    [](const Lines& l) { return l.size() > 1 && l[1] == "% HCODE: 8122"; });
        ASSERT_NE(slanted, fixed.end());
        char base[32];
        // Only the base axis turns with the view: 10 degrees become -20 at a view angle of 30 and
        // -80 at 90. The other value is the angle between the two axes, 70 - 10 = 60, and stays
        // the same.
        std::snprintf(base, sizeof base, "%% XVA: %.3f", 10.0 - angle);
        EXPECT_EQ((*slanted)[13], base);
        EXPECT_EQ((*slanted)[14], "% YVA: 60.000");
    }
}

TEST_F(EpsTest, FixedFormatWritesParameterRecordsAtOneHundredth) {
    ASSERT_EQ(setRangeFromCoordinates({100.0, 100.0}, 400.0, 300.0), 0);
    run(kCmdExportFixedEps);
    const Lines file = linesOf(joinPath(work, "Zade.xps"));
    ASSERT_GE(file.size(), 5u);
    // At 1/100 one metre is 28.346 points, so 400 m give 11338.58 and 300 m give 8503.94, both cut
    // to whole points.
    EXPECT_EQ(file[1], "%%BoundingBox: 0 0 11338 8503");
    EXPECT_EQ(file[4], "%%Title: Illustrator World [@100.000]");
    EXPECT_TRUE(records(file, "%-KANJI.PS-").empty());
    EXPECT_TRUE(records(file, "%-DMMARKER.PS-").empty());
    EXPECT_EQ(records(file, "%-LINE-").size(), 4u);
    const std::vector<Lines> texts = records(file, "%-KANJI-");
    ASSERT_EQ(texts.size(), 3u);
    // The text goes into the file in code page 932, so the UTF-8 literal has to be converted
    // before comparing.
    const std::string ab = utf8ToCp932("ＡＢ").value();
    // Only the position is in drawing points: frame (200, 100) gives 5669 and 2834. Cell size and
    // spacing stay in metres, 10 and 2, which add up to the advance of 12 seen in the strokes.
    const Lines first = {"%-KANJI-",      "% HCODE: 8121", "% X: 5669",    "% Y: 2834",    "% NC: 2",
                         "% KSTR: " + ab, "% TH: 10.000",  "% TW: 10.000", "% TSP: 2.000", "% ANG: 0.000",
                         "% ORI: 0",      "% ALGN: 1",     "% VF: 0",      "% XVA: 0.000", "% YVA: 90.000"};
    EXPECT_EQ(texts[0], first);
    EXPECT_EQ(texts[1][10], "% ORI: 1");
    EXPECT_EQ(texts[1][11], "% ALGN: 7");
    EXPECT_EQ(texts[2][5], "% KSTR: " + ab) << "single-byte text in full width";
    EXPECT_EQ(texts[2][12], "% VF: 1");
    EXPECT_EQ(texts[2][13], "% XVA: 10.000");
    EXPECT_EQ(texts[2][14], "% YVA: 60.000");
    const std::vector<Lines> points = records(file, "%-POINT-");
    ASSERT_EQ(points.size(), 1u);
    const Lines point = {"%-POINT-",  "% HCODE: 3503", "% ID: 7", "% X: 5669",
                         "% Y: 1417", "% ANG: 90.000", "% NO: 1"};
    EXPECT_EQ(points[0], point);
}

TEST_F(EpsTest, DialogChoosesTheWayAndRefusesAMissingValue) {
    ASSERT_EQ(setRangeFromCoordinates({100.0, 100.0}, 400.0, 300.0), 0);
    bool widthOnly = false, heightOnly = false;
    std::string shown[3];
    // The script runs inside run() and only collects what it sees; the captured variables are
    // compared after the command has ended.
    ui.scriptDialog([&](ScriptedDialog& d) {
        widthOnly = d.isChecked(kCtlEpsByWidth) && d.isEnabled(kCtlEpsWidth) && !d.isEnabled(kCtlEpsHeight) &&
                    !d.isEnabled(kCtlEpsScale) && d.focusedControl() == kCtlEpsWidth;
        d.click(kCtlEpsByHeight);
        heightOnly = !d.isEnabled(kCtlEpsWidth) && d.isEnabled(kCtlEpsHeight) && !d.isEnabled(kCtlEpsScale) &&
                     d.focusedControl() == kCtlEpsHeight;
        // 300 m drawn 150 mm high is a scale of 2000, which makes the 400 m width 200 mm. The
        // button fills these two values into the disabled fields.
        d.type(kCtlEpsHeight, "150");
        d.click(kCtlEpsShowOthers);
        shown[0] = d.text(kCtlEpsWidth);
        shown[1] = d.text(kCtlEpsHeight);
        shown[2] = d.text(kCtlEpsScale);
        // An emptied field must be refused even though a valid value stood there before and the
        // others have been computed from it.
        d.type(kCtlEpsHeight, "");
        d.pressOk();
    });
    run(kCmdExportEps);
    EXPECT_TRUE(widthOnly);
    EXPECT_TRUE(heightOnly);
    EXPECT_EQ(shown[0], "200.0");
    EXPECT_EQ(shown[1], "150.0");
    EXPECT_EQ(shown[2], "2000.0");
    EXPECT_EQ(ui.lastMessage(), "横幅か縦高あるは縮尺を入力してください");
    EXPECT_FALSE(fileExists(epsFile()));

    // The dialog starts with the width way again, so the value can be typed without choosing a
    // button first.
    ui.scriptDialog([](ScriptedDialog& d) {
        d.type(kCtlEpsWidth, "400");
        d.pressOk();
    });
    run(kCmdExportEps);
    const Lines file = linesOf(epsFile());
    ASSERT_GE(file.size(), 5u);
    EXPECT_EQ(file[4], "%%Title: Illustrator World [@1000.000]");
    EXPECT_EQ(ui.invalidations, 0) << "the map is not redrawn";
}

TEST_F(EpsTest, LargeRangeAsksAndLeavesTheBuildingsOut) {
    setWindow(0.0, 0.0, 5000.0, 3000.0); // 15 square kilometres
    refreshSelection(1);
    setRangeFullScreen();
    // The answer is queued before the command runs, because the question is asked in the middle of
    // it.
    ui.answerMessageBox(kIdNo);
    run(kCmdExportFixedEps);
    EXPECT_EQ(ui.lastMessage(), "変換範囲が広いため建物は変換されません。\n変換を実行しますか");
    EXPECT_FALSE(fileExists(joinPath(work, "Zade.xps")));

    ui.answerMessageBox(kIdYes);
    run(kCmdExportFixedEps);
    const Lines file = linesOf(joinPath(work, "Zade.xps"));
    EXPECT_EQ(std::count(file.begin(), file.end(), "% HCODE: 3001"), 0);
    EXPECT_GT(std::count(file.begin(), file.end(), "% HCODE: 2101"), 0);
}

TEST_F(EpsTest, WholeAreaModeConvertsNothing) {
    setWholeAreaTransitionScale(1000.0);
    // The new transition scale takes effect on the mode only after this refresh; the display's
    // 1/4000 then lies beyond the limit of 1000.
    refreshDetailMode();
    run(kCmdExportFixedEps);
    EXPECT_EQ(ui.lastPrompt(), "全域図のデータは変換されません。");
    EXPECT_FALSE(fileExists(joinPath(work, "Zade.xps")));
}

TEST_F(EpsTest, ObjectsHookWritesSymbolsAndTheViewComesBack) {
    // Static, because the hook is a lambda without captures and could not reach ordinary locals.
    // The initial value is the other format, so the later comparison proves that the hook received
    // its argument.
    static EpsFormat seen = EpsFormat::Fixed;
    static int called = 0;
    called = 0;
    setEpsObjectsWriter([](EpsFormat f) {
        seen = f;
        ++called;
        // Symbol 5 (design size 15) at size 7.5, turned by 90 degrees.
        writeSymbolRecords(9000, 3, 5, {300.0, 200.0}, 7.5, 90.0);
        writeSymbolRecords(9000, 4, 6, {300.0, 200.0}, 7.5, 0.0); // unknown: nothing
    });
    // A copy, so that the comparison below is against the view as it was before the export changed
    // it.
    const ViewTransform before = viewTransform();
    const Lines file = exportRange();
    EXPECT_EQ(called, 1);
    EXPECT_EQ(seen, EpsFormat::Drawing);
    const std::vector<Lines> lines = records(file, "%-LINE-");
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[4], concat({{"%-LINE-", "% HCODE: 9000", "% ID: 3", "% LINETYPE: 0", "% NP: 3"},
                                path({{200, 100}, {200, 105}, {195, 105}})}));
    const ViewTransform& after = viewTransform();
    EXPECT_EQ(after.originX, before.originX);
    EXPECT_EQ(after.viewWidth, before.viewWidth);
    EXPECT_EQ(after.rotated, before.rotated);
    EXPECT_EQ(catalogSelection().viewWidth, before.viewWidth);
    // Outside an export the writers write nothing.
    EXPECT_EQ(writeLineRecord(1, 1, 0, 0, nullptr), -1);
    EXPECT_FALSE(epsExportState().running);
    EXPECT_EQ(exportPostScript(&ui, EpsFormat::Drawing, {400, 300, 1000}, true, "/nonexistent/Zade.eps"),
              kEpsCannotWrite);
}

TEST_F(EpsTest, ControlBytesOfATextStayOnItsParameterLine) {
    setEpsObjectsWriter([](EpsFormat) {
        EpsText t;
        t.featureCode = 9100;
        t.anchor = {300.0, 200.0};
        // The bytes are code page 932: 82 60 and 82 61 are the full-width letters A and B.
        t.text = "\x82\x60\r\n\x82\x61"; // a damaged record: a line break between two characters
        t.height = t.width = 2.5;
        writeTextParameterRecord(t);
    });
    ASSERT_EQ(setRangeFromCoordinates({100.0, 100.0}, 400.0, 300.0), 0);
    run(kCmdExportFixedEps);
    const std::vector<Lines> texts = records(linesOf(joinPath(work, "Zade.xps")), "%-KANJI-");
    ASSERT_EQ(texts.size(), 4u);
    const Lines& damaged = texts[3];
    // The same fifteen lines as an undamaged text record. A line break passed through would add
    // lines and move every parameter after the text, such as the height checked at index 6.
    ASSERT_EQ(damaged.size(), 15u);
    EXPECT_EQ(damaged[1], "% HCODE: 9100");
    // Each control byte is replaced by one space, so CR and LF leave two spaces and the
    // double-byte characters on both sides stay whole.
    EXPECT_EQ(damaged[5], "% KSTR: \x82\x60  \x82\x61");
    EXPECT_EQ(damaged[6], "% TH: 2.500");
}

} // namespace
} // namespace solvane
