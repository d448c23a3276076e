/*
 * Checks which outlines the shadow study yields for given buildings, heights, date and diagram
 * settings, and how they are drawn. Tests fill the global study through its setters, then either
 * walk its outlines or draw onto a recording device and read the calls back. DiagramTest fixes the
 * ellipsoid, place and date so that shadows are reproducible, and DiagramDrawTest adds a view and
 * a known palette. Heights and figures are set before the confirm calls, on which the edge lines
 * depend.
 */
#include "shadow/diagram/diagram.h"

#include "engine/primitives/primitives.h"
#include "engine/surface/surface.h"
#include "engine/view/view_transform.h"
#include "core/coords/coords.h"
#include "platform/test/recording_device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace solvane {
namespace {

// Takes a corner and a size, not two corners, and returns 5 counterclockwise points with the first
// repeated.
std::vector<PlanePoint> box(double x0, double y0, double w, double h) {
    return {{x0, y0}, {x0 + w, y0}, {x0 + w, y0 + h}, {x0, y0 + h}, {x0, y0}};
}

void addMain(const std::vector<PlanePoint>& b, double height) {
    const int n = addMainBuilding({}, b.data(), static_cast<int>(b.size()));
    // The returned number counts from one, so the new building's height belongs at n - 1.
    mainHeightsArray()[n - 1] = height;
}

// Copies the fields to be compared, so they can still be read after the outline callback has
// returned.
struct Seen {
    std::string kind;
    int index, hour, plane, colour, count;
};

std::vector<Seen> outlines() {
    std::vector<Seen> out;
    forEachStudyOutline(shadowStudy(), [&](const StudyOutline& o) {
        out.push_back({studyOutlineKindName(o.kind), o.index, o.hour, o.plane, o.colour, o.count});
    });
    return out;
}

int countKind(const std::vector<Seen>& v, const std::string& kind) {
    int n = 0;
    for (const Seen& s : v) n += s.kind == kind;
    // Each comparison adds 1 or 0, so n ends as the number of matches.
    return n;
}

class DiagramTest : public testing::Test {
protected:
    void SetUp() override {
        setEllipsoid(kBessel);
        clearShadowStudy();
        setSolarTimeMode(0);
        setStudyLocation(35.68, 139.76);
        // The diagram titles checked further down also print this date.
        setShadowDate(12, 22);
    }
    void TearDown() override { releaseShadowStudy(); }
};

TEST_F(DiagramTest, HeightChangeDiagramHasOneOutlinePerPlaneBelowTheRoof) {
    beginMainBuildings();
    addMain(box(0, 0, 10, 10), 12);
    addMain(box(50, 0, 10, 10), 20);
    // Kind 2 fixes the hour, here 12, and varies the measuring plane.
    setDiagram(2, 12, 0);
    setDiagramShown(1);
    const auto v = outlines();
    int first = 0, second = 0;
    for (const Seen& s : v) {
        EXPECT_EQ(s.kind, "shadow");
        EXPECT_EQ(s.colour, kPlaneShadowColour);
        EXPECT_EQ(s.hour, 12);
        (s.index == 0 ? first : second)++;
    }
    EXPECT_EQ(first, 11);  // planes 0 to 10 m
    // A plane level with the roof gives no outline. The 12 m building gets the eleven planes from
    // 0 to 10 m. The 20 m building gets those and the planes at 12 and 15 m, 11 + 2 = 13.
    EXPECT_EQ(second, 13); // the 20 m plane gives none
}

TEST_F(DiagramTest, TimeChangeDiagramColoursEachHour) {
    beginMainBuildings();
    addMain(box(0, 0, 10, 10), 20); // as high as the plane: no shadow
    addMain(box(50, 0, 10, 10), 25);
    // Kind 1 fixes the plane, here 20 m, and varies the hour from 8 to 16, which makes nine
    // outlines. They all belong to building 1, the 25 m one.
    setDiagram(1, 20, 0);
    setDiagramShown(1);
    const auto v = outlines();
    ASSERT_EQ(v.size(), 9u);
    // Entry k is the colour of hour 8 + k: 8 o'clock has 1, 12 o'clock has 42 and 16 o'clock has
    // 2.
    const int colours[9] = {1, 66, 5, 4, 42, 30, 3, 16, 2};
    for (int k = 0; k < 9; ++k) {
        EXPECT_EQ(v[k].index, 1);
        EXPECT_EQ(v[k].hour, 8 + k);
        EXPECT_EQ(v[k].plane, 20);
        EXPECT_EQ(v[k].colour, colours[k]);
    }
}

TEST_F(DiagramTest, WhatIsShownAndWhatIsNot) {
    // Only cliffs: no diagram even when shown.
    setCliffHeights(3, 3);
    addCliffWallAt({0, 0}, {10, 0});
    setDiagram(3, 12, 0);
    setDiagramShown(1);
    EXPECT_TRUE(outlines().empty());

    // With a building the cliff shadow joins it; without a date nothing is drawn.
    beginSurroundingBuildings();
    const auto b = box(20, 0, 10, 10);
    // As with main buildings, the returned number counts from one. The 5 is the number of points
    // in b.
    surroundingHeightsArray()[addSurroundingBuilding({}, b.data(), 5) - 1] = 10;
    auto v = outlines();
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0].kind, "shadow");
    EXPECT_EQ(v[1].kind, "cliffShadow");
    EXPECT_EQ(v[1].colour, kCliffShadowColour);
    setShadowDate(0, 0);
    EXPECT_TRUE(outlines().empty());
    // The date is put back so that the next empty result can only come from the diagram being
    // switched off.
    setShadowDate(12, 22);
    setDiagramShown(0);
    EXPECT_TRUE(outlines().empty());

    // Site edge lines: mode 3 draws H and 2H; below 0.1 m planned height none.
    const auto site = box(100, 100, 20, 20);
    setSiteFigure({}, site.data(), 5);
    setPlannedHeight(10);
    confirmSite();
    setSiteEdgeMode(3);
    v = outlines();
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0].kind, "siteH");
    EXPECT_EQ(v[0].colour, 0);
    EXPECT_EQ(v[1].kind, "site2H");
    EXPECT_EQ(v[1].colour, 1);
    // Mode 2 leaves out the H line that mode 3 drew next to the 2H line.
    setSiteEdgeMode(2);
    EXPECT_EQ(countKind(outlines(), "siteH"), 0);
    // The figure is entered and confirmed again with the new height. 0.05 m is below the limit,
    // and as the diagram is off no other outline remains.
    setSiteFigure({}, site.data(), 5);
    setPlannedHeight(0.05);
    confirmSite();
    EXPECT_TRUE(outlines().empty());

    // Main-building edge lines need a largest building of more than 3 points.
    setMainEdgeMode(1);
    beginMainBuildings();
    // With 3 points this figure is not above the limit, so no lines appear. The box added below
    // has 5 points and brings them.
    const std::vector<PlanePoint> tri = {{0, 50}, {10, 50}, {0, 50}};
    addMain(tri, 5);
    confirmMainBuildings();
    EXPECT_EQ(countKind(outlines(), "mainH"), 0);
    addMain(box(0, 60, 10, 10), 5);
    confirmMainBuildings();
    EXPECT_EQ(countKind(outlines(), "mainH"), 2);
}

TEST_F(DiagramTest, ClockwiseFiguresAreTurnedForShadowsAndEdgeLines) {
    // The same square given clockwise and counterclockwise throws the same shadows.
    const std::vector<PlanePoint> cw = {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}};
    setDiagram(1, 0, 0);
    setDiagramShown(1);
    std::vector<std::vector<PlanePoint>> shadows[2];
    for (int pass = 0; pass < 2; ++pass) {
        // Starts the list afresh so that each pass holds a single building and yields nine
        // outlines, one per hour.
        beginMainBuildings();
        addMain(pass == 0 ? cw : box(0, 0, 10, 10), 10);
        forEachStudyOutline(shadowStudy(), [&](const StudyOutline& o) {
            // The points are copied because the second pass rebuilds the study before the two sets
            // are compared.
            shadows[pass].emplace_back(o.points, o.points + o.count);
        });
    }
    ASSERT_EQ(shadows[0].size(), 9u);
    // Exact equality can hold because cw read backwards is (0,0), (10,0), (10,10), (0,10), (0,0),
    // the very sequence that box returns, so both passes calculate from the same numbers.
    EXPECT_EQ(shadows[0], shadows[1]);

    // A clockwise site still gets its edge lines outside.
    setSiteFigure({}, cw.data(), 5);
    setPlannedHeight(5);
    confirmSite();
    const ShadowStudy& st = shadowStudy();
    ASSERT_EQ(st.siteEdgeCount, 4);
    for (int k = 0; k < 4; ++k) {
        // Edges offset towards the wrong side would start inside the square, so each start must
        // have a coordinate outside 0 to 10.
        const PlanePoint p = st.siteH[k].start.offset;
        EXPECT_TRUE(p.x < 0 || p.x > 10 || p.y < 0 || p.y > 10) << k;
    }
}

// Colour number n is the grey with all components n, so the red part of a recorded pen or brush
// gives back the colour number.
constexpr Rgb kC0{0, 0, 0}, kC1{1, 1, 1}, kC3{3, 3, 3}, kC6{6, 6, 6}, kC8{8, 8, 8}, kC12{12, 12, 12},
    kC25{25, 25, 25}, kC42{42, 42, 42};

class DiagramDrawTest : public DiagramTest {
protected:
    void SetUp() override {
        DiagramTest::SetUp();
        releaseSurface();
        resetView();
        resetPrimitiveAttributes();
        setAreaSize(640, 480);
        measureDevice(dev);
        const std::array<SurfaceColour, 8> colours{
            {{0, kC0}, {1, kC1}, {3, kC3}, {6, kC6}, {8, kC8}, {12, kC12}, {25, kC25}, {42, kC42}}};
        initSurfaceWithColours(colours);
        bindPaintDevice(&dev);
        // The window spans 640 by 480 world units on as many pixels, so one unit is one pixel.
        // World x runs from -100 to 540 and y from -100 to 380.
        setWindow(-100, -100, 540, 380);
        setDeviceViewportSize(640, 480);
        // Drops whatever was recorded during set-up, so tests see only their own drawing.
        dev.clear();
    }
    void TearDown() override {
        // Runs while dev still exists, since members are destroyed only after TearDown.
        releaseSurface();
        resetView();
        DiagramTest::TearDown();
    }
    RecordingDevice dev{640, 480, 169.33, 127.0};
};

TEST_F(DiagramDrawTest, OrderAndStyles) {
    const auto t = box(0, 200, 10, 10);
    setTargetFigure({}, t.data(), 5);
    beginSurroundingBuildings();
    const auto s = box(100, 0, 10, 10);
    surroundingHeightsArray()[addSurroundingBuilding({}, s.data(), 5) - 1] = 8;
    beginMainBuildings();
    addMain(box(0, 0, 10, 10), 12);
    setCliffHeights(2, 2);
    addCliffWallAt({200, 0}, {220, 0});
    const auto site = box(-20, -20, 50, 50);
    setSiteFigure({}, site.data(), 5);
    setPlannedHeight(10);
    confirmSite();
    setSiteEdgeMode(1);
    // The arguments are list rows, not values: row 4 of the hours is 8 + 4 = 12, and row 0 of the
    // heights is 0 m.
    chooseTimeHeightDiagram(4, 0); // 12 o'clock on the ground
    setDiagramShown(1);
    // A building beyond the view is not drawn.
    addMain(box(5000, 5000, 10, 10), 12);

    drawShadowStudy();
    std::vector<RecordedCall> d = dev.drawCalls();
    // Filled polygons come with their outline polylines; collect them by kind.
    std::vector<std::string> seq;
    for (const RecordedCall& c : d) {
        if (c.kind == RecordedCall::Polygon) {
            ASSERT_EQ(c.brush.style, BrushStyle::Hatch);
            seq.push_back("fill" + std::to_string(c.brush.colour.r) + "/" +
                          std::to_string(static_cast<int>(c.brush.hatch)));
        } else if (c.kind == RecordedCall::Polyline) {
            seq.push_back("line" + std::to_string(c.pen.colour.r) + "w" + std::to_string(c.pen.width));
        }
    }
    const std::vector<std::string> expected = {
        "fill6/4",  "line6w1",  // target: orthogonal cross hatch
        "fill8/0",  "line8w1",  // surrounding: horizontal hatch
        "fill25/1", "line25w1", // main: vertical hatch
        "line3w1",              // the cliff
        "line12w2",             // the site
        "line0w3",              // site edge line H
        "line1w1",  "line1w1",  // the two building shadows at 12 o'clock
        "line3w1",              // the cliff shadow
    };
    EXPECT_EQ(seq, expected);

    dev.clear();
    // Redraws one building by itself: the first surrounding one, as the horizontal hatch shows.
    // The two calls are its fill and its outline.
    drawBuildingNow(2, 0);
    d = dev.drawCalls();
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].brush.hatch, HatchStyle::Horizontal);
}

TEST_F(DiagramDrawTest, KeyNamesTheDiagramAndGivesEachHourItsColour) {
    // Every hour colour in the table (colour number n shows as grey n).
    releaseSurface();
    std::vector<SurfaceColour> colours;
    for (int n : {0, 1, 2, 3, 4, 5, 16, 30, 42, 66})
        colours.push_back({n, Rgb{static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n),
                                  static_cast<std::uint8_t>(n)}});
    initSurfaceWithColours(colours);
    bindPaintDevice(&dev);
    setDeviceViewportSize(640, 480);
    EXPECT_EQ(diagramTitle(shadowStudy()), "");
    dev.clear();
    drawDiagramKey();
    EXPECT_TRUE(dev.drawCalls().empty()) << "no diagram, no key";

    beginMainBuildings();
    addMain(box(0, 0, 10, 10), 25);
    setDiagram(1, 4, 0);
    setDiagramShown(1);
    EXPECT_EQ(diagramTitle(shadowStudy()), "時刻変化日影図　測定面４ｍ　１２月２２日");
    dev.clear();
    drawDiagramKey();
    std::vector<int> swatches;
    bool whiteGround = false;
    for (const RecordedCall& c : dev.drawCalls()) {
        if (c.kind == RecordedCall::Polygon && c.brush.colour == Rgb{255, 255, 255}) whiteGround = true;
        // Pen width 3 picks out the colour samples among the key's lines. They must come in hour
        // order, with the same nine colours as the outlines.
        if (c.kind == RecordedCall::Polyline && c.pen.width == 3) swatches.push_back(c.pen.colour.r);
    }
    EXPECT_TRUE(whiteGround);
    EXPECT_EQ(swatches, (std::vector<int>{1, 66, 5, 4, 42, 30, 3, 16, 2}));

    setDiagram(2, 12, 0);
    EXPECT_EQ(diagramTitle(shadowStudy()), "高低変化日影図　１２時　１２月２２日");
    chooseTimeHeightDiagram(4, 0);
    // rfind with position 0 can only match at the start, so a result of 0 means the title begins
    // with this text.
    EXPECT_EQ(diagramTitle(shadowStudy()).rfind("時刻・高度指定日影図　", 0), 0u);

    // The hour goes at the far end of each shadow: a point of the outline beyond the building.
    setDiagram(1, 0, 0);
    int seen = 0;
    forEachDiagramOutline(shadowStudy(), [&](const StudyOutline& o) {
        const PlanePoint far = shadowFarEnd(shadowStudy(), o);
        bool onOutline = false;
        double farthest = 0.0;
        for (int i = 0; i < o.count; ++i) {
            onOutline = onOutline || o.points[i] == far;
            // Distances are taken from (5, 5), the centre of the 10 by 10 building.
            farthest = std::max(farthest, std::hypot(o.points[i].x - 5.0, o.points[i].y - 5.0));
        }
        EXPECT_TRUE(onOutline);
        EXPECT_DOUBLE_EQ(std::hypot(far.x - 5.0, far.y - 5.0), farthest);
        // The building's own corners are only about 7.07 from its centre, so a distance above 10
        // lies beyond the building.
        EXPECT_GT(farthest, 10.0);
        ++seen;
    });
    // Proves that the callback ran for each hour from 8 to 16; with no outlines the checks inside
    // it would pass unnoticed.
    EXPECT_EQ(seen, 9);
}

} // namespace
} // namespace solvane
