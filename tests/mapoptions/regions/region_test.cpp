// The special region on the screen: the cut-out, the rings, the editing outline, the commands
// from scripted mouse input and the display settings sheet.
#include "tests/mapoptions/regions/region_fixture.h"

#include "platform/test/scripted_ui.h"

#include <algorithm>

namespace solvane {
namespace {

using testing_support::RegionFixture;
using testing_support::squareRing;
using testing_support::world;

// Must equal the id of the list control on the colour page, because the scripted dialogs below
// find the list by this number alone.
constexpr int kCtlColourList = 1220; // the list of the colour page
constexpr Rgb kBlue{0, 0, 255}, kRed{255, 0, 0}, kGreen{0, 255, 0}, kCyan{0, 255, 255};

// Shoelace sum over consecutive points, positive for counter-clockwise order with y pointing up.
// It adds no edge from the last point back to the first, so pass a ring that repeats its first
// point. The square (100, 100)-(300, 300) sums to 80000 and returns 40000; the reversed order
// gives -40000, and an empty list gives 0.
double signedArea(const std::vector<PlanePoint>& p) {
    double s = 0.0;
    for (size_t i = 1; i < p.size(); ++i) s += p[i - 1].x * p[i].y - p[i].x * p[i - 1].y;
    return s / 2.0;
}

// A square with a square hole, joined at the corners (100, 100) and (150, 150); the join points
// of the input lie one metre off the corners they should meet.
std::vector<PlanePoint> ringInput() {
    // Index 4 should meet index 0 and index 9 should meet index 5, while index 10 returns exactly
    // to the start. The hole runs clockwise against the counter-clockwise outer square. Tests
    // address these indexes directly, so keep the order when changing the points.
    return {{100, 100}, {300, 100}, {300, 300}, {100, 300}, {101, 101}, {150, 150},
            {150, 250}, {250, 250}, {250, 150}, {151, 151}, {100, 100}};
}

// Keeps the drawing order, which the tests rely on when they index the result. It looks at the pen
// colour only, so callers pass a list already reduced to polylines.
std::vector<std::vector<DevicePoint>> polylinesIn(const std::vector<RecordedCall>& calls, Rgb colour) {
    std::vector<std::vector<DevicePoint>> out;
    for (const RecordedCall& c : calls)
        if (c.pen.colour == colour) out.push_back(c.points);
    return out;
}

TEST_F(RegionFixture, CutOutPaintsTheViewOutsideTheRegionAndDrawsTheOutline) {
    loadRegion(squareRing(100, 100, 300, 300));
    drawOnScreen();
    EXPECT_TRUE(screen.drawCalls().empty()); // the cut-out display starts off

    // Mode 0 switches the cut-out on and mode 1 switches it off, the reverse of the outline flag
    // on the next line, where 1 means shown.
    setRegionCutOutMode(0);
    setRegionOutlineShown(1);
    setRegionOutlineWidth(3);
    setRegionOutlineColour(1);
    drawOnScreen();
    const auto fills = painted(RecordedCall::Polygon);
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].brush.colour, testing_support::kRegionWhite);
    // One polygon covers everything but the region: five points around the 800 x 600 view, five
    // around the region, then back to the view's corner. The seam between (0, 600) and (100, 500)
    // is walked both ways and so encloses no area. Device y runs downwards, so map (100, 100)
    // appears at (100, 500).
    const std::vector<DevicePoint> expected{{0, 600},   {800, 600}, {800, 0},   {0, 0},
                                            {0, 600},   {100, 500}, {300, 500}, {300, 300},
                                            {100, 300}, {100, 500}, {0, 600}};
    EXPECT_EQ(fills[0].points, expected);
    const auto lines = polylinesIn(painted(RecordedCall::Polyline), kBlue);
    ASSERT_EQ(lines.size(), 1u);
    // Entries 5 to 9 are the region's own closed ring; the outline must not contain the view's
    // edge or the seam.
    EXPECT_EQ(lines[0], std::vector<DevicePoint>(expected.begin() + 5, expected.begin() + 10));
    EXPECT_EQ(painted(RecordedCall::Polyline).back().pen.width, 3);
}

TEST_F(RegionFixture, LongOutlineIsCutOutAsWell) {
    // A circle of 1500 points around the middle of the view, closed by a copy of the first point
    // rather than by computing the angle again, so that both ends are identical to the last bit.
    std::vector<PlanePoint> ring;
    for (int i = 0; i < 1500; ++i) {
        const double a = i * 2.0 * kPi / 1500;
        ring.push_back({400 + 200 * std::cos(a), 300 + 200 * std::sin(a)});
    }
    ring.push_back(ring.front());
    loadRegion(ring);
    setRegionCutOutMode(0);
    drawOnScreen();
    const auto fills = painted(RecordedCall::Polygon);
    ASSERT_EQ(fills.size(), 1u);
    // The 1501 ring points plus six of the view: its five-point rectangle and the final return to
    // the corner. A limit on the number of points anywhere on the way to the polygon call would
    // show up here.
    EXPECT_EQ(fills[0].points.size(), 1501u + 6u);
    EXPECT_EQ(fills[0].brush.colour, testing_support::kRegionWhite);
}

// Each expected pair holds the first and last index of a ring, both inclusive. A ring ends at the
// point that comes back to its start, and the next one begins after it.
TEST_F(RegionFixture, RingsAreToldApartAtTheirStartPoints) {
    auto triangle = [](double x) { return std::vector<PlanePoint>{{x, 0}, {x + 1, 0}, {x, 1}, {x, 0}}; };
    // Indexes 0 to 4 are the outer square, 5 is the joint near (0, 0) and 6 to 10 the inner
    // square. The joint must not start a ring of its own, so the second ring is expected at 6.
    std::vector<PlanePoint> joint = squareRing(0, 0, 10, 10);
    joint.push_back({0.001, 0.001}); // the joint repeats the point just reached
    for (const PlanePoint& p : squareRing(2, 2, 4, 4)) joint.push_back(p);
    // Twelve closed triangles of four points make 48 points. The first ten rings take indexes 0 to
    // 39; the eleventh runs from 40 to 47 and swallows the last two triangles, so no point is lost
    // at the limit.
    std::vector<PlanePoint> twelve;
    for (int i = 0; i < 12; ++i)
        for (const PlanePoint& p : triangle(10.0 * i)) twelve.push_back(p);
    // Closing both joins exactly gives the rings 0-4 and 5-9. Index 10, the way back to the outer
    // start, belongs to neither of them.
    std::vector<PlanePoint> holed = ringInput();
    holed[4] = holed[0];
    holed[9] = holed[5];

    struct Case {
        const char* what;
        std::vector<PlanePoint> points;
        std::vector<std::pair<int, int>> rings;
    } cases[] = {
        {"one closed ring", squareRing(0, 0, 10, 10), {{0, 4}}},
        {"outer ring and hole", holed, {{0, 4}, {5, 9}}},
        {"joint skipped", joint, {{0, 4}, {6, 10}}},
        {"never returns", {{0, 0}, {5, 0}, {5, 5}, {0, 5}}, {{0, 3}}},
        {"eleventh ring takes the rest",
         twelve,
         {{0, 3},
          {4, 7},
          {8, 11},
          {12, 15},
          {16, 19},
          {20, 23},
          {24, 27},
          {28, 31},
          {32, 35},
          {36, 39},
          {40, 47}}},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<int, int>> got;
        for (const RegionRing& r : regionRings(static_cast<int>(c.points.size()), c.points.data()))
            got.push_back({r.first, r.last});
        EXPECT_EQ(got, c.rings) << c.what;
    }
}

TEST_F(RegionFixture, EditingOutlineMarksEveryVertexAndTheFirstOne) {
    loadRegion(squareRing(100, 100, 300, 300));
    // Showing the outline only asks for a repaint; the drawing itself happens in the next redraw,
    // hence one invalidation before drawOnScreen().
    ASSERT_EQ(runCommand(ui, kCmdRegionShowOutline), 0);
    EXPECT_EQ(ui.invalidations, 1);
    drawOnScreen(); // shown with the cut-out off as well
    const auto lines = painted(RecordedCall::Polyline);
    const auto outline = polylinesIn(lines, kCyan);
    ASSERT_EQ(outline.size(), 1u);
    // Five points, because the closing point is part of the line, whereas the marks below count
    // the four distinct vertices only.
    EXPECT_EQ(outline[0].size(), 5u);
    const auto marks = polylinesIn(lines, kRed);
    ASSERT_EQ(marks.size(), 8u); // two strokes at each of the four vertices
    // The strokes reach five pixels to each side of vertex 0 at device (100, 500) and together
    // form a diagonal cross.
    EXPECT_EQ(marks[0], (std::vector<DevicePoint>{{95, 495}, {105, 505}}));
    EXPECT_EQ(marks[1], (std::vector<DevicePoint>{{95, 505}, {105, 495}}));
    const auto first = polylinesIn(lines, kGreen);
    ASSERT_EQ(first.size(), 2u);
    // The first vertex carries a green cross on exactly the same points as its red one. The red
    // count above therefore stays at eight.
    EXPECT_EQ(first[0], marks[0]);
    EXPECT_EQ(lines.back().pen.width, 2);

    ASSERT_EQ(runCommand(ui, kCmdRegionHideOutline), 0);
    drawOnScreen();
    EXPECT_TRUE(screen.drawCalls().empty());
}

// Clicks are in device pixels, where y grows downwards, so directions have to be mirrored before
// judging the orientation on the map. The right button supplies the last vertex as well as ending
// the input: three clicks give three vertices plus the closing point.
TEST_F(RegionFixture, NewOutlineIsClosedAndStoredCounterClockwise) {
    ASSERT_EQ(loadSpecialRegionFrom(dir), 0);
    // Clockwise on the map: east, then south.
    click(100, 100);
    click(300, 100);
    click(300, 300, kMouseRight);
    ASSERT_EQ(runCommand(ui, kCmdRegionNewOutline), 0);
    EXPECT_EQ(ui.prompts.front(), "固有地域の外郭輪郭線の形状を入力して下さい。(ボタン 左:入力 右:最終入力)");
    EXPECT_EQ(ui.topPane[0], " "); // no region before: no notice
    const std::vector<PlanePoint> got = outline();
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got.front(), got.back());
    EXPECT_GT(signedArea(got), 0.0);
    // Turning the order round must keep the first clicked point in front. A closed ring A B C A
    // reversed is A C B A, which satisfies this.
    EXPECT_EQ(got[0], world(100, 100));
    EXPECT_EQ(specialRegion().changeCount, 1);
    EXPECT_EQ(ui.invalidations, 1);
    setRegionCutOutMode(0);
    drawOnScreen();
    EXPECT_EQ(painted(RecordedCall::Polygon).size(), 1u);

    // A second outline, counter-clockwise already, replaces it and says so.
    click(100, 100);
    click(100, 300);
    click(300, 300);
    click(300, 100, kMouseRight);
    ASSERT_EQ(runCommand(ui, kCmdRegionNewOutline), 0);
    EXPECT_EQ(ui.topPane[0], "固有地域の輪郭線を新規に設定します。");
    // Already counter-clockwise on the map, this outline must come back in exactly the order
    // clicked, with only the closing point added.
    const std::vector<PlanePoint> expected{world(100, 100), world(100, 300), world(300, 300), world(300, 100),
                                           world(100, 100)};
    EXPECT_EQ(outline(), expected);
    EXPECT_EQ(specialRegion().changeCount, 2);
    EXPECT_EQ(saveSpecialRegionTo(dir), 0);
    EXPECT_TRUE(fileExists(path));
}

TEST_F(RegionFixture, NewOutlineRefusals) {
    ASSERT_EQ(loadSpecialRegionFrom(dir), 0);
    // Two points, a third that repeats the second (cut there), and three points on one line.
    click(100, 100);
    click(300, 100, kMouseRight);
    ASSERT_EQ(runCommand(ui, kCmdRegionNewOutline), 0);
    // If the repeated point were merely dropped, the last click at (300, 300) would complete a
    // valid triangle and set a region. Expecting no region proves that the outline ends at the
    // repetition.
    click(100, 100);
    click(300, 100);
    click(300, 100);
    click(300, 300, kMouseRight);
    ASSERT_EQ(runCommand(ui, kCmdRegionNewOutline), 0);
    EXPECT_EQ(specialRegion().regionSet, 0);
    click(100, 100);
    click(200, 100);
    click(300, 100, kMouseRight);
    ASSERT_EQ(runCommand(ui, kCmdRegionNewOutline), 0);
    EXPECT_EQ(ui.topPane[0], "入力された輪郭線は面を囲んでいません");
    EXPECT_EQ(specialRegion().regionSet, 0);
    // Refused input must not count as a change, since nothing was stored.
    EXPECT_EQ(specialRegion().changeCount, 0);
}

TEST_F(RegionFixture, NewOutlinesOfEitherDirectionAreStoredCounterClockwise) {
    ASSERT_EQ(loadSpecialRegionFrom(dir), 0);
    // The "U" has the centre of its box in the notch, outside the outline.
    const std::vector<PlanePoint> u{{0, 0},   {30, 0},  {30, 30}, {20, 30},
                                    {20, 10}, {10, 10}, {10, 30}, {0, 30}};
    const std::vector<PlanePoint> triangle{{0, 0}, {10, 0}, {0, 10}};
    // The loop variable is a copy, so the second pass can reverse it in place without touching the
    // original, which is used again further down.
    for (std::vector<PlanePoint> shape : {u, triangle}) {
        for (int pass = 0; pass < 2; ++pass) {
            if (pass == 1) std::reverse(shape.begin(), shape.end());
            ASSERT_EQ(setRegionOutline(static_cast<int>(shape.size()), shape.data()), 0);
            EXPECT_GT(signedArea(outline()), 0.0) << shape.size() << " points, pass " << pass;
        }
    }
    std::vector<PlanePoint> closed = u;
    closed.push_back(u.front());
    PlanePoint inside;
    ASSERT_TRUE(regionInteriorPoint(static_cast<int>(closed.size()), closed.data(), inside));
    EXPECT_FALSE(inside.x > 10 && inside.x < 20 && inside.y > 10); // not in the notch
}

TEST_F(RegionFixture, VertexMoveTakesTheFirstVertexWithinThreePixels) {
    // The pick limit is exclusive. The first click is exactly 3 pixels away and misses; the second
    // is off by (2, 2), about 2.8 pixels, and hits. The third click is the target, so the miss
    // costs one extra prompt and the target prompt is number 2.
    loadRegion(squareRing(100, 100, 300, 300)); // vertex 0 at device (100, 500)
    click(103, 500);                            // three pixels off: a miss
    click(102, 498);
    click(50, 550);
    ASSERT_EQ(runCommand(ui, kCmdRegionVertexMove), 0);
    EXPECT_EQ(ui.prompts[0], "移動したい頂点をマウス左ボタンでクリックしてください（右ボタン：キャンセル）");
    EXPECT_EQ(ui.prompts[2], "移動先の地点をマウス左ボタンでクリックしてください（右ボタン：キャンセル）");
    const std::vector<PlanePoint> got = outline();
    EXPECT_EQ(got.front(), world(50, 550));
    EXPECT_EQ(got.back(), world(50, 550)); // the closing point moves with the first
    EXPECT_EQ(specialRegion().changeCount, 1);
    EXPECT_EQ(ui.invalidations, 1);
    // No redraw has been run in this test, so the blue strokes recorded here come from the command
    // itself: the two strokes that mark the picked vertex.
    EXPECT_EQ(polylinesIn(painted(RecordedCall::Polyline), kBlue).size(), 2u); // the pick mark

    // Cancelled at the target: nothing changes, the view is still redrawn.
    click(300, 500);
    click(10, 10, kMouseRight);
    ASSERT_EQ(runCommand(ui, kCmdRegionVertexMove), 0);
    EXPECT_EQ(outline(), got);
    EXPECT_EQ(ui.invalidations, 2);
}

TEST_F(RegionFixture, VertexDeleteAndInsert) {
    loadRegion(squareRing(100, 100, 300, 300));
    const std::vector<PlanePoint> square = outline();
    // Deleting vertex 0 closes the outline on the next one.
    click(100, 500);
    ASSERT_EQ(runCommand(ui, kCmdRegionVertexDelete), 0);
    EXPECT_EQ(outline(), (std::vector<PlanePoint>{square[1], square[2], square[3], square[1]}));

    // Two points inserted after the vertex at (300, 300) of the map.
    click(300, 300);
    click(350, 350);
    click(350, 250, kMouseRight);
    ASSERT_EQ(runCommand(ui, kCmdRegionInsertPoints), 0);
    EXPECT_EQ(ui.prompts[ui.prompts.size() - 2], "挿入点列をマウス左ボタンで入力してください（右：終了）");
    EXPECT_EQ(outline(), (std::vector<PlanePoint>{square[1], square[2], world(350, 350), world(350, 250),
                                                  square[3], square[1]}));
    EXPECT_EQ(specialRegion().changeCount, 2);

    // Cancelled picks change nothing but still redraw.
    const int before = ui.invalidations;
    click(10, 10);
    click(10, 10, kMouseRight);
    ASSERT_EQ(runCommand(ui, kCmdRegionVertexDelete), 0);
    EXPECT_EQ(specialRegion().changeCount, 2);
    EXPECT_EQ(ui.invalidations, before + 1);
}

TEST_F(RegionFixture, InsertionStopsAtTheCapacity) {
    std::vector<PlanePoint> big;
    // The zigzag supplies capacity - 3 points; the apex and the closing point bring it to capacity
    // - 1, leaving room for exactly one more.
    for (int i = 0; i < kRegionPointCapacity - 3; ++i) big.push_back({0.01 * i, i % 2 ? 50.0 : 40.0});
    big.push_back({0, 500});
    big.push_back(big.front());
    loadRegion(big); // one point short of the capacity
    const PlanePoint p{150, 150};
    // An insertion that does not fit is refused whole. Had the first of the two points been kept,
    // the single insertion on the next line would no longer fit.
    EXPECT_EQ(insertRegionPoints(0, 2, std::vector<PlanePoint>{p, p}.data()), -2);
    EXPECT_EQ(insertRegionPoints(0, 1, &p), 0);
    EXPECT_EQ(specialRegion().pointCount, kRegionPointCapacity);
    // The command then refuses before any input.
    click(0, 600 - 40);
    ASSERT_EQ(runCommand(ui, kCmdRegionInsertPoints), 0);
    EXPECT_EQ(ui.topPane[0], "固有地域の輪郭線にはこれ以上点を追加できません");
    EXPECT_EQ(specialRegion().pointCount, kRegionPointCapacity);
}

TEST_F(RegionFixture, MergedJoinsMakeTheRingsSeparatePolylines) {
    loadRegion(ringInput());
    setRegionCutOutMode(0);
    setRegionOutlineShown(1);
    setRegionOutlineColour(2);
    drawOnScreen();
    // While the join points are a metre apart, the line first returns to its start at index 10, so
    // all eleven points form a single ring.
    EXPECT_EQ(polylinesIn(painted(RecordedCall::Polyline), kRed).size(), 1u); // one line through all

    // A rectangle around one vertex only changes nothing.
    click(295, 295);
    click(305, 305);
    ASSERT_EQ(runCommand(ui, kCmdRegionVertexJoin), 0);
    EXPECT_EQ(specialRegion().changeCount, 0);
    // The rectangles around the two pairs of join points.
    for (const auto& [a, b] : {std::pair{DevicePoint{95, 495}, DevicePoint{105, 505}},
                               std::pair{DevicePoint{145, 445}, DevicePoint{155, 455}}}) {
        click(a.x, a.y);
        click(b.x, b.y);
        ASSERT_EQ(runCommand(ui, kCmdRegionVertexJoin), 0);
    }
    EXPECT_EQ(ui.prompts[0],
              "同一化したい頂点を含む矩形をマウス左ボタンで指定してください（右ボタン：キャンセル）");
    EXPECT_EQ(specialRegion().changeCount, 2);
    const std::vector<PlanePoint> got = outline();
    EXPECT_EQ(got[4], got[0]);
    EXPECT_EQ(got[9], got[5]);
    drawOnScreen();
    const auto rings = polylinesIn(painted(RecordedCall::Polyline), kRed);
    ASSERT_EQ(rings.size(), 2u);
    // Each ring has four corners and its closing point. The return to the outer start at index 10
    // is drawn in neither.
    EXPECT_EQ(rings[0].size(), 5u);
    EXPECT_EQ(rings[1].size(), 5u);
}

TEST_F(RegionFixture, DisplaySettingsNeedARegion) {
    ASSERT_EQ(loadSpecialRegionFrom(dir), 0);
    ASSERT_EQ(runCommand(ui, kCmdRegionDisplay), 0);
    EXPECT_EQ(ui.topPane[0], "固有地域の輪郭線が設定されていません");
    EXPECT_TRUE(ui.dialogsOpened.empty());
}

// Scripts are queued before the command and used up in the order the dialogs open. Clicking a
// button in the settings changes the region at once, so cancelling does not take it back; it only
// skips the repaint and the colour page.
TEST_F(RegionFixture, DisplayDialogButtonsTakeEffectAtOnceEvenWhenCancelled) {
    loadRegion(squareRing(100, 100, 300, 300));
    ui.scriptDialog([](ScriptedDialog& d) {
        EXPECT_TRUE(d.isChecked(kCtlRegionCutOutOff));
        EXPECT_TRUE(d.isChecked(kCtlRegionOutlineOff));
        EXPECT_TRUE(d.isChecked(kCtlRegionWidthThin));
        // The loop depends on the outline and width controls having consecutive ids from
        // kCtlRegionOutlineOff to kCtlRegionWidthThick. A control inserted into that range would
        // be tested along with them.
        for (int id = kCtlRegionOutlineOff; id <= kCtlRegionWidthThick; ++id) EXPECT_FALSE(d.isEnabled(id));
        d.click(kCtlRegionCutOutOn);
        for (int id = kCtlRegionOutlineOff; id <= kCtlRegionWidthThick; ++id) EXPECT_TRUE(d.isEnabled(id));
        d.pressCancel();
    });
    ASSERT_EQ(runCommand(ui, kCmdRegionDisplay), 0);
    EXPECT_EQ(ui.dialogsOpened, std::vector<int>{133});
    EXPECT_EQ(specialRegion().cutOutMode, 0);
    EXPECT_EQ(ui.invalidations, 0); // cancelled: no repaint

    ui.scriptDialog([](ScriptedDialog& d) {
        EXPECT_TRUE(d.isChecked(kCtlRegionCutOutOn));
        d.click(kCtlRegionOutlineOff);
        EXPECT_FALSE(d.isEnabled(kCtlRegionWidthThick));
        d.click(kCtlRegionWidthThick); // disabled: no effect
        d.click(kCtlRegionOutlineOn);
        d.click(kCtlRegionWidthMedium);
        d.pressOk();
    });
    // OK in the settings leads on to the colour page, so this run needs a second script.
    ui.scriptDialog([](ScriptedDialog& d) {
        EXPECT_EQ(d.listCount(kCtlColourList), 5);
        EXPECT_EQ(d.listItem(kCtlColourList, 1), "0,0,255");
        EXPECT_EQ(d.listSelection(kCtlColourList), 0); // colour 0 is the first row
        // Rows are not colour numbers: row 3 is stored as colour 4. The page has to translate in
        // both directions, when it selects the current row and when it stores the choice.
        d.select(kCtlColourList, 3);
        d.pressOk();
    });
    ASSERT_EQ(runCommand(ui, kCmdRegionDisplay), 0);
    EXPECT_EQ(specialRegion().outlineShown, 1);
    EXPECT_EQ(specialRegion().outlineWidth, 2);
    EXPECT_EQ(specialRegion().outlineColour, 4);
    EXPECT_EQ(ui.invalidations, 1);

    // Cut-out off again: the outline buttons are disabled on opening.
    ui.scriptDialog([](ScriptedDialog& d) {
        d.click(kCtlRegionCutOutOff);
        EXPECT_FALSE(d.isEnabled(kCtlRegionOutlineOn));
        d.pressOk();
    });
    // Pressing OK without choosing a row must keep colour 4, which works only if the page opened
    // on the row of the stored colour.
    ui.scriptDialog([](ScriptedDialog& d) { d.pressOk(); });
    ASSERT_EQ(runCommand(ui, kCmdRegionDisplay), 0);
    EXPECT_EQ(specialRegion().cutOutMode, 1);
    EXPECT_EQ(specialRegion().outlineColour, 4);
}

// Since the page opens on row 0 for a number it cannot find, a plain OK replaces the unknown
// number 5 by colour 0.
TEST_F(RegionFixture, ColourPageShowsAnUnknownColourAsTheFirstEntry) {
    loadRegion(squareRing(100, 100, 300, 300));
    setRegionOutlineColour(5); // not in the colour table
    ui.scriptDialog([](ScriptedDialog& d) { d.pressOk(); });
    ui.scriptDialog([](ScriptedDialog& d) {
        EXPECT_EQ(d.listSelection(kCtlColourList), 0);
        d.pressOk();
    });
    ASSERT_EQ(runCommand(ui, kCmdRegionDisplay), 0);
    EXPECT_EQ(specialRegion().outlineColour, 0);
}

} // namespace
} // namespace solvane
