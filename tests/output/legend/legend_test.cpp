/*
 * Checks the legend from its text source to the drawn result: a test writes hanrei.dat,
 * compileLegend() turns it into hanrei.bin and a frame count, and drawLegend() puts out figures
 * that the scripted screen records. The compile tests read the binary back field by field, while
 * the drawing tests compare recorded device points with values worked out from millimetres and the
 * print scale; the last two tests run the commands. Legend directory, frame count and position are
 * shared by the whole process, so the fixture resets the legend before and after each test. A
 * compile has to come before a drawing, and since it also puts the position back to zero,
 * setLegendPosition() has to follow it.
 */
#include "output/legend/legend.h"

#include "core/startup/engine.h"
#include "engine/view/redraw.h"
#include "platform/binio.h"
#include "resources/command_ids.h"
#include "resources/print_dialogs.h"
#include "tests/output/print_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace solvane {
namespace {

using testing::sjis;

class LegendTest : public testing_support::PrintFixture {
protected:
    // The legend is emptied and pointed at this test's directory, so that nothing an earlier test
    // compiled is seen.
    void SetUp() override {
        PrintFixture::SetUp();
        resetLegend();
        setLegendDirectory(dir.path());
    }
    // Read-only mode is engine-wide and could carry over into the next test, whose compile would
    // then leave no binary. The base is torn down last, the reverse of SetUp.
    void TearDown() override {
        setEngineReadOnly(false);
        setLegendDirectory("");
        resetLegend();
        PrintFixture::TearDown();
    }

    // Replaces the source and returns the result of compileLegend(), 0 on success. A hanrei.bin
    // already in the directory is left for the compile to deal with, which lets a test plant one
    // beforehand.
    int compile(const std::string& utf8) {
        dir.write("hanrei.dat", utf8);
        return compileLegend();
    }
    bool binaryExists() const { return std::filesystem::exists(dir.file("hanrei.bin")); }
    // A missing file and an empty one both give an empty string here; binaryExists() tells them
    // apart.
    std::string binary() const { return readWholeFile(dir.file("hanrei.bin")).value_or(""); }

    // Keeps the drawing order and picks by the exact number of points, which is how the tests tell
    // figures apart: the closed triangle has 4, an arrowhead 3, a one-segment font stroke 2.
    std::vector<RecordedCall> polylinesOf(size_t points) const {
        std::vector<RecordedCall> out;
        for (const RecordedCall& c : callsOf(RecordedCall::Polyline))
            if (c.points.size() == points) out.push_back(c);
        return out;
    }
};

// ---- Compile ------------------------------------------------------------------------------------

TEST_F(LegendTest, CompileWritesEachSectionInItsRecordLayout) {
    ASSERT_EQ(compile("/ 凡例の定義\n"
                      "[Frame]\n<Size> 62 46\n<Outline> 2 3\n"
                      "[Rect]\n<Pos> 4 28\n<Size> 9 5\n<Style> 5 4\n<Outline> 1 2\n"
                      "[Polygon]\n<Pos> 4 19\n<Style> 23 2\n<Figure> 3\n0 0\n/* a comment\n9 0\n4.5\n4.5 5\n"
                      "[Polyline]\n<Pos> 4 13\n<Spec> 2 1\n<Outline> 3 1\n<Figure> 2\n0 0\n9 0\n"
                      "[Symbol]\n<Pos> 8.5 6\n<Size> 4\n<Order> 5\n"
                      "[Kol]\n<Pos> 4 38\n<Size> 5 4 0.5\n<Style> 1 0\n<Direction> 1\n<Vector> 1 10 60\n"
                      "<String> 凡例\n"
                      "[Kanji]\n<Pos> 17 29\n<Size> 3.5 3\n<Angle> 15\n<String> \"計画 敷地\"\n"
                      "[Text]\n<Pos> 17 4\n<Size> 3 2.5 0.2\n<String> POINT\n"
                      "[Frame]\n<Size> 20 10\n<Relative> 0 0\n"
                      "[End]\nafter the end\n"),
              0);
    // Only frames are counted, not the nine sections.
    EXPECT_EQ(legendState().frameCount, 2);
    const std::string bin = binary();
    // Ten tags of 2 bytes, [End] among them, then bodies of fixed size. A frame is 4 doubles, 3
    // shorts and 2 bytes of padding, 40 in all; a polygon or polyline is 32 bytes of head and 128
    // points of 16 bytes, 2080; a text section is 136. The sum of 4740 also shows that the line
    // after [End] left nothing in the file.
    ASSERT_EQ(bin.size(), 10u * 2 + 40 + 40 + 2080 + 2080 + 32 + 3 * 136 + 40);
    ByteReader r(bin);

    EXPECT_EQ(r.i16(), kLegendFrame);
    EXPECT_EQ(r.f64(), 0.0);
    EXPECT_EQ(r.f64(), 0.0);
    EXPECT_EQ(r.f64(), 62.0);
    EXPECT_EQ(r.f64(), 46.0);
    EXPECT_EQ(r.i16(), 2);
    EXPECT_EQ(r.i16(), 3);
    EXPECT_EQ(r.i16(), 7); // the default background
    r.skip(2);

    EXPECT_EQ(r.i16(), kLegendRect);
    for (double v : {4.0, 28.0, 9.0, 5.0}) EXPECT_EQ(r.f64(), v);
    for (int v : {0, 4, 1, 2}) EXPECT_EQ(r.i16(), v); // paint 5 is refused: 0 stays

    // Of the lines after "<Figure> 3" the comment and the lone "4.5" are passed over, which leaves
    // (0, 0), (9, 0) and (4.5, 5). With no <Outline> given, width 1 and colour 0 are stored.
    EXPECT_EQ(r.i16(), kLegendPolygon);
    EXPECT_EQ(r.f64(), 4.0);
    EXPECT_EQ(r.f64(), 19.0);
    for (int v : {23, 2, 1, 0, 4}) EXPECT_EQ(r.i16(), v); // closed: three points and the first again
    r.skip(6);
    for (double v : {0.0, 0.0, 9.0, 0.0, 4.5, 5.0, 0.0, 0.0}) EXPECT_EQ(r.f64(), v);
    // The record has room for 128 points however few the figure uses, so the 124 unused places are
    // skipped to reach the next tag.
    r.skip((128 - 4) * 16);

    EXPECT_EQ(r.i16(), kLegendPolyline);
    EXPECT_EQ(r.f64(), 4.0);
    EXPECT_EQ(r.f64(), 13.0);
    // The last value is the point count. It stays 2, as a polyline is not closed the way a polygon
    // is.
    for (int v : {2, 1, 3, 1, 2}) EXPECT_EQ(r.i16(), v);
    r.skip(6);
    for (double v : {0.0, 0.0, 9.0, 0.0}) EXPECT_EQ(r.f64(), v);
    r.skip((128 - 2) * 16);

    EXPECT_EQ(r.i16(), kLegendSymbol);
    for (double v : {8.5, 6.0, 4.0}) EXPECT_EQ(r.f64(), v);
    EXPECT_EQ(r.i16(), 1);
    EXPECT_EQ(r.i16(), 0);
    EXPECT_EQ(r.i32(), 5);

    EXPECT_EQ(r.i16(), kLegendKol);
    EXPECT_EQ(r.f64(), 4.0);
    EXPECT_EQ(r.f64(), 38.0);
    // Height, width, spacing, angle and the last two numbers of <Vector>. Its first number, the
    // slant switch, is stored apart as the last of the six shorts below.
    for (float v : {5.0f, 4.0f, 0.5f, 0.0f, 10.0f, 60.0f}) EXPECT_EQ(r.f32(), v);
    for (int v : {1, 0, 1, 0, 1, 1}) EXPECT_EQ(r.i16(), v); // paint, colour, outline, vertical, slant
    // The text field is 84 bytes here and 88 in the other two text sections, because Kol has two
    // more shorts before it; the three bodies thus come to the same 136 bytes.
    EXPECT_EQ(r.fixedString(84), sjis("凡例"));

    EXPECT_EQ(r.i16(), kLegendKanji);
    EXPECT_EQ(r.f64(), 17.0);
    EXPECT_EQ(r.f64(), 29.0);
    // Without <Vector> the slant pair is 0 and 90, and the switch among the shorts below is 0.
    for (float v : {3.5f, 3.0f, 0.0f, 15.0f, 0.0f, 90.0f}) EXPECT_EQ(r.f32(), v);
    for (int v : {1, 0, 0, 0}) EXPECT_EQ(r.i16(), v);
    // The quotation marks are dropped and the blank between the words is kept.
    EXPECT_EQ(r.fixedString(88), sjis("計画 敷地"));

    EXPECT_EQ(r.i16(), kLegendText);
    r.skip(16 + 24 + 8);
    EXPECT_EQ(r.fixedString(88), "POINT");

    EXPECT_EQ(r.i16(), kLegendFrame);
    r.skip(40);
    EXPECT_EQ(r.i16(), kLegendEnd);
    EXPECT_TRUE(r.ok());
}

TEST_F(LegendTest, PointLinesMayStartWithABracketOrAnAngleBracket) {
    // After "<Figure>" every line of two tokens is a point; such a first token reads as 0.
    ASSERT_EQ(
        compile("[Frame]\n<Size> 10 10\n[Polyline]\n<Pos> 0 0\n<Figure> 3\n0 0\n<Pos> 1\n[1] 2\n[End]\n"), 0);
    EXPECT_EQ(legendState().frameCount, 1);
    const std::string bin = binary();
    ByteReader r(bin);
    // Tag and body of the frame, tag and position of the polyline and its four shorts are 68
    // bytes, which leads straight to the point count.
    r.skip(2 + 40 + 2 + 16 + 8);
    EXPECT_EQ(r.i16(), 3);
    r.skip(6);
    // "<Pos> 1" becomes (0, 1) and "[1] 2" becomes (0, 2). Taken as a key and a section head, they
    // would leave the figure short of its three points.
    for (double v : {0.0, 0.0, 0.0, 1.0, 0.0, 2.0}) EXPECT_EQ(r.f64(), v);
    EXPECT_TRUE(r.ok());
}

TEST_F(LegendTest, AnyErrorDisablesTheLegendAndRemovesTheBinary) {
    // 128 points fill the record's 128 places by themselves. The last one, (7, 12), differs from
    // the first, so closing the polygon would take a 129th place.
    std::string bigFigure = "[Frame]\n<Size> 10 10\n[Polygon]\n<Pos> 0 0\n<Figure> 128\n";
    for (int i = 0; i < 128; ++i) bigFigure += std::to_string(i % 10) + " " + std::to_string(i / 10) + "\n";
    bigFigure += "[End]\n";
    struct Case {
        const char* what;
        std::string text;
        int result;
    } cases[] = {
        {"no section head", "/ only a comment\n<Size> 1 1\n", kLegendNoSection},
        {"first section not a frame", "[Rect]\n<Pos> 1 1\n<Size> 1 1\n[End]\n", kLegendInvalid},
        {"second frame without relative", "[Frame]\n<Size> 10 10\n[Frame]\n<Size> 5 5\n[End]\n",
         kLegendInvalid},
        {"unknown key", "[Frame]\n<Size> 10 10\n<Colour> 1\n[End]\n", kLegendInvalid},
        {"key of another section", "[Frame]\n<Size> 10 10\n[Rect]\n<Pos> 1 1\n<Size> 1 1\n<Order> 1\n[End]\n",
         kLegendInvalid},
        {"unknown section", "[Frame]\n<Size> 10 10\n[Circle]\n[End]\n", kLegendInvalid},
        {"no end", "[Frame]\n<Size> 10 10\n", kLegendInvalid},
        {"missing required key", "[Frame]\n<Size> 10 10\n[Rect]\n<Pos> 1 1\n[End]\n", kLegendInvalid},
        {"refused required value", "[Frame]\n<Size> 0 10\n[End]\n", kLegendInvalid},
        {"size beyond any number", "[Frame]\n<Size> nan 1e300\n[End]\n", kLegendInvalid},
        {"figure points run out",
         "[Frame]\n<Size> 10 10\n[Polyline]\n<Pos> 0 0\n<Figure> 3\n0 0\n1 1\n[End]\n", kLegendInvalid},
        {"figure beyond the record", bigFigure, kLegendInvalid},
        {"short kol text", "[Frame]\n<Size> 10 10\n[Kol]\n<Pos> 0 0\n<Size> 1 1\n<String> A\n[End]\n",
         kLegendInvalid},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // A binary is planted before each compile, so that its absence afterwards shows a removal
        // and not merely that none was written.
        dir.writeBytes("hanrei.bin", "stale");
        EXPECT_EQ(compile(k.text), k.result);
        EXPECT_EQ(legendState().frameCount, 0);
        if (k.result == kLegendInvalid) {
            EXPECT_FALSE(binaryExists());
        }
        EXPECT_EQ(drawLegend({0.0, 0.0}, 2500.0), -1);
    }

    // Without a source there is no legend and nothing else happens.
    std::filesystem::remove(dir.file("hanrei.dat"));
    // A result of 0 does not by itself mean that there is a legend; the frame count tells.
    EXPECT_EQ(compileLegend(), 0);
    EXPECT_EQ(legendState().frameCount, 0);
}

TEST_F(LegendTest, AReadOnlyRunCompilesInMemoryAndLeavesTheFilesAlone) {
    setEngineReadOnly(true);
    ASSERT_EQ(compile("[Frame]\n<Size> 10 10\n[End]\n"), 0);
    EXPECT_FALSE(binaryExists());
    EXPECT_EQ(legendState().frameCount, 1);
    // With no binary on disk, the frame can only come from what the compile kept in memory.
    EXPECT_EQ(drawLegend({100.0, 100.0}, 2500.0), 0);
    EXPECT_EQ(callsOf(RecordedCall::Polygon).size(), 1u);

    dir.writeBytes("hanrei.bin", "kept");
    // In a normal run a source with this result has its binary removed; here the planted bytes
    // must stay.
    EXPECT_EQ(compile("[Frame]\n"), kLegendInvalid);
    EXPECT_EQ(binary(), "kept");
}

// ---- Drawing ------------------------------------------------------------------------------------

TEST_F(LegendTest, FiguresAreDrawnInMillimetresOfThePrintScaleFromTheLegendPosition) {
    ASSERT_EQ(compile("[Frame]\n<Size> 10 10\n<Outline> 2 1\n<Background> 7\n"
                      "[Rect]\n<Pos> 2 2\n<Size> 4 2\n<Style> 21 2\n<Outline> 1 1\n"
                      "[Polygon]\n<Pos> 0 0\n<Figure> 3\n0 0\n4 0\n2 4\n"
                      "[Polyline]\n<Pos> 1 8\n<Spec> 2 1\n<Figure> 2\n0 0\n8 0\n"
                      "[Symbol]\n<Pos> 5 5\n<Size> 2\n<Order> 5\n"
                      "[Frame]\n<Size> 4 4\n<Relative> 0 0\n"
                      "[End]\n"),
              0);
    ASSERT_EQ(setLegendPosition({4.0, 0.0}), 0);
    // At 1/2500 a millimetre is 2.5 m; the first frame's origin is 10 m right of the corner.
    ASSERT_EQ(drawLegend({100.0, 100.0}, 2500.0), 0);

    const auto polygons = callsOf(RecordedCall::Polygon);
    ASSERT_EQ(polygons.size(), 3u); // two frames and the hatched rectangle
    // The column equals world x and the row is 600 minus world y, so the corner (100, 100) is
    // (100, 500). Shifted by 10 m the frame starts at 110, and its 10 mm are 25 m, which gives 135
    // and 475.
    const std::vector<DevicePoint> frame = {{110, 500}, {135, 500}, {135, 475}, {110, 475}, {110, 500}};
    EXPECT_EQ(polygons[0].points, frame);
    EXPECT_EQ(polygons[0].brush.colour, (Rgb{255, 255, 255}));
    // "<Pos> 2 2" adds 5 m in both directions to the frame's origin, and "<Size> 4 2" is 10 m by 5
    // m.
    const std::vector<DevicePoint> rect = {{115, 495}, {125, 495}, {125, 490}, {115, 490}, {115, 495}};
    EXPECT_EQ(polygons[1].points, rect);
    EXPECT_EQ(polygons[1].brush.style, BrushStyle::Hatch);
    EXPECT_EQ(polygons[1].brush.hatch, HatchStyle::Vertical);
    EXPECT_EQ(polygons[1].brush.colour, (Rgb{255, 0, 0}));
    // The second frame, with relative position 0 0, lies on the first frame's origin.
    const std::vector<DevicePoint> second = {{110, 500}, {120, 500}, {120, 490}, {110, 490}, {110, 500}};
    EXPECT_EQ(polygons[2].points, second);

    // The frame's outline in its colour and width; the triangle outlined only, closed with four points.
    const auto lines = callsOf(RecordedCall::Polyline);
    // Stops the test when nothing was drawn, since lines[0] is read next.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].points, frame);
    EXPECT_EQ(lines[0].pen.width, 2);
    EXPECT_EQ(lines[0].pen.colour, (Rgb{0, 0, 255}));
    const auto triangles = polylinesOf(4);
    ASSERT_EQ(triangles.size(), 1u);
    EXPECT_EQ(triangles[0].points,
              (std::vector<DevicePoint>{{110, 500}, {120, 500}, {115, 490}, {110, 500}}));

    // The polyline "<Spec> 2 1": dash-dot with an arrowhead at both ends; the symbol of 5 m.
    std::vector<RecordedCall> dashed;
    for (const RecordedCall& c : lines)
        if (c.pen.style == PenStyle::DashDot) dashed.push_back(c);
    ASSERT_EQ(dashed.size(), 1u);
    // 1 mm from 110 is 112.5, which comes out as 112, and 8 mm more are 20 m, hence 132. 8 mm up
    // from row 500 is row 480.
    EXPECT_EQ(dashed[0].points, (std::vector<DevicePoint>{{112, 480}, {132, 480}}));
    const auto heads = polylinesOf(3);
    ASSERT_EQ(heads.size(), 3u); // two arrowheads and the symbol's polyline
    // The middle point of an arrowhead is its tip; the head at the line's end is drawn before the
    // one at its start.
    EXPECT_EQ(heads[0].points[1], (DevicePoint{132, 480}));
    EXPECT_EQ(heads[1].points[1], (DevicePoint{112, 480}));
    // The symbol sits 5 mm, or 12.5 m, from the frame's origin. With a design size of 15 drawn 5 m
    // large the factor is 1/3, so the design point (10, 10) lies 10/3 m away in both directions.
    expectNear(heads[2].points[0], 122.5, 487.5);
    expectNear(heads[2].points[2], 122.5 + 10.0 / 3.0, 487.5 - 10.0 / 3.0);

    // A truncated binary draws what it holds and stops.
    const std::string bin = binary();
    // The cut keeps the first frame whole and leaves the rectangle its tag and 20 of its 40 bytes,
    // so just the frame is drawn.
    dir.writeBytes("hanrei.bin", bin.substr(0, 2 + 40 + 2 + 20));
    // Recorded calls add up until cleared; the count below would otherwise include the first
    // drawing.
    screen.clear();
    EXPECT_EQ(drawLegend({100.0, 100.0}, 2500.0), 0);
    EXPECT_EQ(callsOf(RecordedCall::Polygon).size(), 1u);

    // On a rotated view the legend follows the paper: along the view's x axis.
    ASSERT_EQ(compile("[Frame]\n<Size> 10 4\n[End]\n"), 0);
    setRotatedWindow(400.0, 100.0, 800.0, 600.0, 90.0);
    screen.clear();
    ASSERT_EQ(drawLegend({400.0, 100.0}, 2500.0), 0);
    const auto turned = callsOf(RecordedCall::Polygon);
    ASSERT_EQ(turned.size(), 1u);
    // The frame's first edge, turned by 90 degrees, keeps x at 400 while y grows by 10 mm x 2.5 =
    // 25 m. It starts at the bare corner because the compile has dropped the earlier shift.
    const PlanePoint a = world(turned[0].points[0]), b = world(turned[0].points[1]);
    EXPECT_NEAR(a.x, 400.0, 1.5);
    EXPECT_NEAR(b.x, 400.0, 1.5);
    EXPECT_NEAR(b.y - a.y, 25.0, 1.5);
}

TEST_F(LegendTest, TextsUseTheirFontsSizesAndDirection) {
    ASSERT_EQ(compile("[Frame]\n<Size> 20 20\n"
                      "[Kol]\n<Pos> 1 1\n<Size> 2 1.5\n<Style> 1 1\n<String> 凡例\n"
                      "[Kanji]\n<Pos> 1 1\n<Size> 2 1.5\n<Direction> 1\n<String> 凡例\n"
                      "[Text]\n<Pos> 0 0\n<Size> 1 1\n<String> AB\n"
                      "[End]\n"),
              0);
    ASSERT_EQ(drawLegend({100.0, 100.0}, 2500.0), 0);

    // Kol: two filled cells of 3.75 x 5 m from (102.5, 102.5).
    const auto polygons = callsOf(RecordedCall::Polygon);
    ASSERT_EQ(polygons.size(), 3u); // the frame and two cells
    EXPECT_EQ(polygons[1].brush.colour, (Rgb{0, 0, 255}));
    // <Size> gives the height first: 2 mm are 5 m and 1.5 mm are 3.75 m. The first cell thus runs
    // from 102.5 to 106.25, where the second begins.
    expectNear(polygons[1].points[0], 102.5, 497.5);
    expectNear(polygons[1].points[2], 106.25, 492.5);
    expectNear(polygons[2].points[0], 106.25, 497.5);

    // Kanji, vertical: the cells hang below the anchor, one under the other. Text: single-byte
    // characters drawn as two full-width cells of 2.5 m.
    const auto strokes = polylinesOf(2);
    ASSERT_EQ(strokes.size(), 4u);
    // The anchor is at row 497.5 and the first cell reaches 5 m below it, to 502.5; the second
    // ends another 5 m down, at 507.5. Each stroke starts at the lower left of its cell.
    expectNear(strokes[0].points[0], 102.5, 502.5);
    expectNear(strokes[0].points[1], 106.25, 497.5);
    expectNear(strokes[1].points[0], 102.5, 507.5);
    expectNear(strokes[2].points[0], 100.0, 500.0);
    // Two cells of 2.5 m from 100 end at 105.
    expectNear(strokes[3].points[1], 105.0, 497.5);

    // The text attributes are back to horizontal, alignment 1, angle 0, no slant.
    EXPECT_EQ(kanjiTextAttributes().direction, 0);
    EXPECT_EQ(kanjiTextAttributes().alignment, 1);
    EXPECT_FALSE(kolTextAttributes().slant);
}

// ---- Commands -----------------------------------------------------------------------------------

TEST_F(LegendTest, PositionDialogStoresValuesOfZeroOrMore) {
    registerLegendCommands();
    struct Case {
        const char* x;
        const char* y;
        bool stored;
    } cases[] = {{"12.5", "7", true}, {"-1", "3", false}, {"4", "abc", false}, {"0", "0", true}};
    // Carried from case to case: a refused entry must leave the values of the last accepted one,
    // so after the second case 12.5 and 7 are still expected.
    LegendPosition expected;
    int redraws = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.x);
        // The dialog opens before the case's own values are stored, so it shows the previous x,
        // which in this table is either 0 or 12.5.
        const std::string shownX = expected.x == 0.0 ? "0.00" : "12.50";
        // The script has to be in place before runCommand(), which opens the dialog.
        ui.scriptDialog([&](ScriptedDialog& d) {
            EXPECT_EQ(d.text(kCtlLegendX), shownX);
            d.type(kCtlLegendX, k.x);
            d.type(kCtlLegendY, k.y);
            d.pressOk();
        });
        // The command returns 0 for refused input as well; only the stored position and the number
        // of redraws show the difference. In the third case x is valid but y is not, and neither
        // is taken.
        ASSERT_EQ(runCommand(ui, kCmdLegendPosition), 0);
        if (k.stored) {
            expected = {std::stod(k.x), std::stod(k.y)};
            ++redraws;
        }
        EXPECT_EQ(legendState().position.x, expected.x);
        EXPECT_EQ(legendState().position.y, expected.y);
        EXPECT_EQ(ui.invalidations, redraws);
    }
    // A compile puts the legend back at the corner.
    ASSERT_EQ(setLegendPosition({3.0, 3.0}), 0);
    compile("[Frame]\n<Size> 1 1\n[End]\n");
    EXPECT_EQ(legendState().position.x, 0.0);
}

TEST_F(LegendTest, SimpleLegendSwitchTogglesTheOrderAndTheButton) {
    registerLegendCommands();
    // The start-up step compiles the legend and binds the order to the redraw.
    setRedrawServices(RedrawServices{});
    dir.write("hanrei.dat", "[Frame]\n<Size> 1 1\n[End]\n");
    // Switched on beforehand, so that finding it off below shows that startLegend() resets it.
    setSimpleLegendOrder(true);
    EXPECT_EQ(startLegend(), 0);
    EXPECT_EQ(legendState().frameCount, 1);
    EXPECT_FALSE(simpleLegendOrder());
    // The services were emptied above, so a bound function here can only come from startLegend().
    ASSERT_NE(redrawServices().simpleLegendOrder, nullptr);

    ASSERT_EQ(runCommand(ui, kCmdSimpleLegend), 0);
    // Read through the bound function, which must follow the switch after each command and not
    // hold the value from start-up.
    EXPECT_TRUE(redrawServices().simpleLegendOrder());
    EXPECT_TRUE(ui.commandChecked[kCmdSimpleLegend]);
    EXPECT_EQ(ui.invalidations, 1);
    ASSERT_EQ(runCommand(ui, kCmdSimpleLegend), 0);
    EXPECT_FALSE(redrawServices().simpleLegendOrder());
    EXPECT_FALSE(ui.commandChecked[kCmdSimpleLegend]);
}

} // namespace
} // namespace solvane
