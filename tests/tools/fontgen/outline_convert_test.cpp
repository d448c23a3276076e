// The conversions of glyph outlines into KolFont contours and KanjiFont centre lines, on small
// synthetic shapes.

#include "tools/fontgen/glyph_shape.h"

#include "engine/font/stroke_font.h"

#include <gtest/gtest.h>

#include <cmath>

namespace solvane::fontgen {
namespace {

// A rectangle in em units, counter-clockwise when ccw.
Contour rect(double x0, double y0, double x1, double y1, bool ccw = true) {
    // Corners run counter-clockwise with y up and the first is not repeated at the end. The
    // reversal gives the same ring clockwise; the tests use both directions for outer rings.
    Contour c = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    if (!ccw) std::reverse(c.begin(), c.end());
    return c;
}

// Projects the point onto each segment and keeps the smallest distance. Fewer than two points
// leave the result at 1e9, which fails an upper bound.
double distanceToStroke(const std::vector<GridPoint>& s, double x, double y) {
    double best = 1e9;
    for (size_t i = 0; i + 1 < s.size(); ++i) {
        double ax = s[i].x, ay = s[i].y, bx = s[i + 1].x, by = s[i + 1].y;
        double dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
        // Clamping t to 0..1 measures to the nearer end when the foot of the perpendicular lies
        // beyond the segment. Two equal points give len2 = 0, so t = 0 avoids the division.
        double t = len2 > 0 ? std::clamp(((x - ax) * dx + (y - ay) * dy) / len2, 0.0, 1.0) : 0.0;
        best = std::min(best, std::hypot(x - ax - t * dx, y - ay - t * dy));
    }
    return best;
}

TEST(OutlineConvert, KolContoursJoinHolesWithTheirOuterRing) {
    GlyphShape shape;
    // The third ring starts at x = 0.92, right of the square's edge at 0.9, so it must become a
    // contour of its own.
    shape.contours = {rect(0.1, 0.1, 0.9, 0.9, false), rect(0.3, 0.3, 0.7, 0.7, true),
                      rect(0.92, 0.1, 0.98, 0.2, false)};
    std::vector<KolContour> out = kolContours(shape);
    ASSERT_EQ(out.size(), 2u);
    // The outer square with its hole: ring-aware, 5 + 5 points and the return to the start.
    EXPECT_EQ(out[0].mode, 1);
    ASSERT_EQ(out[0].points.size(), 11u);
    EXPECT_EQ(out[0].points[0], out[0].points[4]);
    EXPECT_EQ(out[0].points[5], out[0].points[9]);
    EXPECT_EQ(out[0].points[10], out[0].points[0]);
    EXPECT_EQ(out[1].mode, 0);
    EXPECT_EQ(out[1].points.size(), 5u);
    EXPECT_EQ(out[1].points.front(), out[1].points.back());
}

TEST(OutlineConvert, KolContoursStayWithinTheirPointLimit) {
    // A circle of 4000 corners wobbling by a grid unit: simplified until it fits.
    GlyphShape shape;
    Contour c;
    for (int i = 0; i < 4000; ++i) {
        double a = 2 * 3.14159265358979 * i / 4000;
        // The largest radius is 0.454, so the shape stays between 0.046 and 0.954 of the em.
        double r = 0.45 + ((i % 2) ? 0.004 : 0.0);
        c.push_back({0.5 + r * std::cos(a), 0.5 + r * std::sin(a)});
    }
    shape.contours = {c};
    std::vector<KolContour> out = kolContours(shape);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_LE(out[0].points.size(), static_cast<size_t>(kMaxKolContourPoints));
    // The lower bound keeps a circle collapsed to a few points from passing as simplified.
    EXPECT_GE(out[0].points.size(), 16u);
}

TEST(OutlineConvert, BarThinsToItsCentreLine) {
    GlyphShape shape;
    shape.contours = {rect(0.1, 0.45, 0.9, 0.55)};
    auto strokes = centreLineStrokes(shape);
    ASSERT_EQ(strokes.size(), 1u);
    // The edges at 0.45 and 0.55 have their middle at 0.5, which is 127.5 on the 0..255 grid.
    for (const GridPoint& p : strokes[0]) EXPECT_NEAR(p.y, 127.5, 2.0);
    int minX = 255, maxX = 0;
    for (const GridPoint& p : strokes[0]) minX = std::min<int>(minX, p.x), maxX = std::max<int>(maxX, p.x);
    // The ends shrink by about half the bar's width.
    EXPECT_LT(minX, 0.1 * 255 + 20);
    // The bar is 25.5 units wide, so half is about 13; the bounds of 45.5 and 209.5 leave some 7
    // units of slack.
    EXPECT_GT(maxX, 0.9 * 255 - 20);
}

TEST(OutlineConvert, FrameThinsToOneClosedLoopAndCrossToFourArms) {
    GlyphShape frame;
    frame.contours = {rect(0.1, 0.1, 0.9, 0.9), rect(0.2, 0.2, 0.8, 0.8, false)};
    auto loop = centreLineStrokes(frame);
    ASSERT_EQ(loop.size(), 1u);
    EXPECT_EQ(loop[0].front(), loop[0].back());
    for (const GridPoint& p : loop[0]) {
        double dx = std::abs(p.x - 127.5), dy = std::abs(p.y - 127.5);
        // The larger of dx and dy is constant along a centred square. The band runs from 0.3 to
        // 0.4 of the em off the centre, so its middle is 0.35, or 89.25 units.
        EXPECT_NEAR(std::max(dx, dy), 0.35 * 255, 4.0);
    }

    // A plus sign: the arms meet at the centre, and no spur is left at the square ends.
    GlyphShape plus;
    plus.contours = {rect(0.1, 0.45, 0.9, 0.55), rect(0.45, 0.1, 0.55, 0.9)};
    auto arms = centreLineStrokes(plus);
    // Two to four strokes allow a line to run through the crossing or to be split there.
    ASSERT_GE(arms.size(), 2u);
    ASSERT_LE(arms.size(), 4u);
    for (const auto& s : arms)
        for (const GridPoint& p : s) EXPECT_TRUE(std::abs(p.x - 127.5) < 3 || std::abs(p.y - 127.5) < 3);
    EXPECT_LT(distanceToStroke(arms[0], 127.5, 127.5), 3.0);
}

TEST(OutlineConvert, RoundDotBecomesASmallRing) {
    GlyphShape dot;
    Contour c;
    for (int i = 0; i < 32; ++i) {
        double a = 2 * 3.14159265358979 * i / 32;
        c.push_back({0.5 + 0.04 * std::cos(a), 0.5 + 0.04 * std::sin(a)});
    }
    dot.contours = {c};
    auto strokes = centreLineStrokes(dot);
    ASSERT_FALSE(strokes.empty());
    const auto& ring = strokes.back();
    EXPECT_GE(ring.size(), 5u);
    EXPECT_EQ(ring.front(), ring.back());
    // The dot's radius is 0.04 x 255 = 10.2 units, so the ring may not grow noticeably beyond its
    // edge.
    for (const GridPoint& p : ring) EXPECT_LT(std::hypot(p.x - 127.5, p.y - 127.5), 12);
}

TEST(OutlineConvert, JisToShiftJisInvertsTheFontConversion) {
    for (int row = 0x21; row <= 0x7E; ++row)
        for (int cell = 0x21; cell <= 0x7E; ++cell) {
            // The row goes in the high byte and the cell in the low one; both run over 94 values,
            // which covers the whole plane.
            int jis = row << 8 | cell;
            ASSERT_EQ(sjisToJis(jisToSjis(jis)), jis) << std::hex << jis;
        }
}

} // namespace
} // namespace solvane::fontgen
