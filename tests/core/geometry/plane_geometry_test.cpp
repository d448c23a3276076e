#include "core/geometry/plane_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace solvane {
namespace {

// A counterclockwise closed square of side 2 with its corner at the origin.
const std::vector<PlanePoint> kSquare{{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}};

TEST(VectorAngle, AxesAndOrigin) {
    EXPECT_EQ(vectorAngle(0, 0), 0.0);
    EXPECT_EQ(vectorAngle(5, 0), kHalfPi);
    EXPECT_EQ(vectorAngle(-5, 0), -kHalfPi);
    EXPECT_DOUBLE_EQ(vectorAngle(1, 1), std::atan2(1.0, 1.0));
    EXPECT_EQ(vectorAngle2pi(0, 0), 0.0);
    // Negative angles are lifted by 2 pi' = 6.28318530717958, not by 2 M_PI.
    EXPECT_DOUBLE_EQ(vectorAngle2pi(-1, 0), -std::atan2(1.0, 0.0) + 6.28318530717958);
    EXPECT_GE(vectorAngle2pi(-1e-300, 1), 0.0);
}

TEST(AngleBetween, WrapsIntoPositiveRange) {
    const PlanePoint o{0, 0};
    EXPECT_NEAR(angleBetween({1, 0}, o, {0, 1}), 2 * kPi - kHalfPi, 1e-12);
    EXPECT_NEAR(angleBetween({0, 1}, o, {1, 0}), kHalfPi, 1e-12);
    EXPECT_EQ(turnSign({1, 0}, {0, 1}), 1);
    EXPECT_EQ(turnSign({1, 0}, {0, -1}), -1);
    EXPECT_EQ(turnSign({1, 0}, {-1, 0}), -1); // atan2 gives M_PI, just above pi'
}

TEST(SegmentIntersection, CrossingSharedEndParallelAndSameSide) {
    double t = -1;
    PlanePoint at;
    ASSERT_EQ(segmentIntersection({0, 0}, {2, 0}, {1, -1}, {1, 1}, t, at), 1);
    EXPECT_DOUBLE_EQ(t, 0.5);
    EXPECT_EQ(at, (PlanePoint{1, 0}));
    // Shared end point: found with t = 1, which callers needing 0 < t < 1 reject.
    ASSERT_EQ(segmentIntersection({0, 0}, {2, 0}, {2, 0}, {3, 5}, t, at), 1);
    EXPECT_DOUBLE_EQ(t, 1.0);
    ASSERT_EQ(segmentIntersection({0, 0}, {2, 0}, {0, 0}, {-1, 4}, t, at), 1);
    EXPECT_DOUBLE_EQ(t, 0.0);
    EXPECT_EQ(segmentIntersection({0, 0}, {2, 0}, {0, 1}, {2, 1}, t, at), 0); // parallel
    EXPECT_EQ(segmentIntersection({0, 0}, {2, 0}, {1, 1}, {1, 3}, t, at), 0); // same side
    // The parameter is not bounded: the line beyond P2 still meets the segment.
    ASSERT_EQ(segmentIntersection({0, 0}, {1, 0}, {3, -1}, {3, 1}, t, at), 1);
    EXPECT_DOUBLE_EQ(t, 3.0);
}

TEST(PointInPolygon, InsideOutsideVertexAndEdge) {
    const int n = static_cast<int>(kSquare.size());
    EXPECT_EQ(pointInPolygon(n, kSquare.data(), {1, 1}), 1);
    EXPECT_EQ(pointInPolygon(n, kSquare.data(), {3, 1}), 0);
    // Vertices and edge points are undecided, whatever the rounding of their half-turn steps.
    for (const PlanePoint b : {PlanePoint{0, 0}, {2, 0}, {2, 2}, {0, 2}, {1, 0}, {2, 1}, {1, 2}, {0, 1}})
        EXPECT_EQ(pointInPolygon(n, kSquare.data(), b), -1) << b.x << "," << b.y;
    EXPECT_EQ(pointInPolygon(n, kSquare.data(), {1, 0.05}), 1); // near the edge, inside
    EXPECT_EQ(windingSide(n, kSquare.data(), {1, 1}), 1);
    EXPECT_EQ(windingSide(n, kSquare.data(), {5, 5}), 0);
    std::vector<PlanePoint> cw = kSquare;
    reverseOrder(n, cw.data());
    EXPECT_EQ(cw.front(), (PlanePoint{0, 0}));
    EXPECT_EQ(cw[1], (PlanePoint{0, 2}));
    EXPECT_EQ(windingSide(n, cw.data(), {1, 1}), -1);
    EXPECT_EQ(orientationAround(n, kSquare.data(), {1, 1}), 1);
    EXPECT_EQ(orientationAround(n, cw.data(), {1, 1}), -1);
}

TEST(BoundingBox, MinimaAndMaxima) {
    const std::vector<PlanePoint> p{{3, -1}, {-2, 4}, {0, 0}};
    EXPECT_EQ(boundingBox(3, p.data()), (PlaneBox{-2, -1, 3, 4}));
    EXPECT_EQ(boundingBox(0, p.data()), PlaneBox{});
}

TEST(NearestOnPolyline, FootVertexAndBeyondTheEnd) {
    const std::vector<PlanePoint> line{{0, 0}, {10, 0}, {10, 10}};
    NearestOnPolyline r;
    ASSERT_EQ(nearestOnPolyline({4, 3}, 3, line.data(), r), 0);
    EXPECT_DOUBLE_EQ(r.distance, 3.0);
    EXPECT_EQ(r.point, (PlanePoint{4, 0}));
    EXPECT_EQ(r.segment, 1);
    EXPECT_DOUBLE_EQ(r.parameter, 0.4);

    ASSERT_EQ(nearestOnPolyline({12, 5}, 3, line.data(), r), 0);
    EXPECT_EQ(r.segment, 2);
    EXPECT_DOUBLE_EQ(r.parameter, 0.5);
    EXPECT_DOUBLE_EQ(r.distance, 2.0);

    // Outside every segment's span near the first vertex: the vertex itself, parameter 0.
    ASSERT_EQ(nearestOnPolyline({-3, -4}, 3, line.data(), r), 0);
    EXPECT_EQ(r.point, (PlanePoint{0, 0}));
    EXPECT_EQ(r.segment, 1);
    EXPECT_EQ(r.parameter, 0.0);
    EXPECT_DOUBLE_EQ(r.distance, 5.0);

    // Beyond the last vertex: that vertex at the end of the last segment, which keeps
    // points[segment - 1] and points[segment] inside the list.
    ASSERT_EQ(nearestOnPolyline({10, 13}, 3, line.data(), r), 0);
    EXPECT_EQ(r.point, (PlanePoint{10, 10}));
    EXPECT_EQ(r.segment, 2);
    EXPECT_EQ(r.parameter, 1.0);

    EXPECT_EQ(nearestOnPolyline({0, 0}, 0, line.data(), r), -1);
    ASSERT_EQ(nearestOnPolyline({3, 4}, 1, line.data(), r), 0);
    EXPECT_EQ(r.segment, 0);
    EXPECT_DOUBLE_EQ(r.distance, 5.0);
}

TEST(LengthAndArea, SquareAndDegenerateCounts) {
    EXPECT_DOUBLE_EQ(polylineLength(5, kSquare.data()), 8.0);
    EXPECT_EQ(polylineLength(1, kSquare.data()), 0.0);
    EXPECT_DOUBLE_EQ(polygonArea(5, kSquare.data()), 4.0);
    std::vector<PlanePoint> cw = kSquare;
    reverseOrder(5, cw.data());
    EXPECT_DOUBLE_EQ(polygonArea(5, cw.data()), 4.0);
    EXPECT_EQ(polygonArea(3, kSquare.data()), 0.0);
    // A concave L shape (closed): 3 x 3 minus 2 x 2.
    const std::vector<PlanePoint> l{{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 3}, {0, 3}, {0, 0}};
    EXPECT_DOUBLE_EQ(polygonArea(7, l.data()), 5.0);
}

TEST(ThinPolyline, KeepsEndsAndSpacing) {
    struct Case {
        std::vector<PlanePoint> in;
        double d;
        std::vector<PlanePoint> out;
    };
    const std::vector<Case> cases{
        {{{0, 0}, {5, 0}, {10, 0}}, 1.0, {{0, 0}, {5, 0}, {10, 0}}},     // all far apart
        {{{0, 0}, {0.5, 0}, {0.7, 0}}, 1.0, {{0, 0}, {0.7, 0}}},         // all within d
        {{{0, 0}, {3, 0}, {3.5, 0}, {3.6, 0}}, 1.0, {{0, 0}, {3.6, 0}}}, // last replaces last kept
        {{{0, 0}, {0.2, 0}, {3, 0}, {3.2, 0}, {6, 0}}, 1.0, {{0, 0}, {3, 0}, {6, 0}}},
        {{{0, 0}, {1, 0}, {3, 0}}, 1.0, {{0, 0}, {3, 0}}}, // exactly d away is not farther than d
    };
    for (const auto& c : cases) {
        std::vector<PlanePoint> p = c.in;
        int n = static_cast<int>(p.size());
        thinPolyline(c.d, n, p.data());
        p.resize(static_cast<size_t>(n));
        EXPECT_EQ(p, c.out);
    }
}

TEST(InteriorPoint, InsideForBothOrientationsAndConcaveShapes) {
    const std::vector<std::vector<PlanePoint>> shapes{
        kSquare,
        {{0, 0}, {0, 2}, {2, 2}, {2, 0}, {0, 0}},                                       // clockwise
        {{0, 0}, {10, 0}, {10, 1}, {1, 1}, {1, 10}, {0, 10}, {0, 0}},                   // thin L
        {{0, 0}, {10, 0}, {10, 10}, {9, 10}, {9, 1}, {1, 1}, {1, 10}, {0, 10}, {0, 0}}, // U
        {{0, 0}, {4, 0}, {4, 0.05}, {0, 0.05}, {0, 0}},                                 // 5 cm sliver
        {{5, 5}, {0, 5}, {5, 0}, {10, 5}, {5, 10}, {5, 5}},                             // reflex start
    };
    for (const auto& s : shapes) {
        const int n = static_cast<int>(s.size());
        const PlanePoint p = interiorPoint(n, s.data(), boundingBox(n, s.data()));
        EXPECT_EQ(pointInPolygon(n, s.data(), p), 1) << "at " << p.x << "," << p.y;
    }
    const std::vector<PlanePoint> tri{{1, 1}, {4, 1}, {1, 5}};
    EXPECT_EQ(interiorPoint(3, tri.data(), boundingBox(3, tri.data())), (PlanePoint{1, 1}));
}

TEST(ClipSegmentToBox, Crossings) {
    const PlaneBox box{0, 0, 10, 10};
    PlanePoint out[2];
    // Through the box from the right: two crossings ordered from P1.
    ASSERT_EQ(clipSegmentToBox({15, 5}, {-5, 5}, box, out), 2);
    EXPECT_EQ(out[0], (PlanePoint{10, 5}));
    EXPECT_EQ(out[1], (PlanePoint{0, 5}));
    ASSERT_EQ(clipSegmentToBox({5, 5}, {5, 20}, box, out), 1); // leaves through the top
    EXPECT_EQ(out[0], (PlanePoint{5, 10}));
    EXPECT_EQ(clipSegmentToBox({2, 2}, {8, 8}, box, out), 0);    // wholly inside
    EXPECT_EQ(clipSegmentToBox({20, 0}, {30, 10}, box, out), 0); // wholly outside
    EXPECT_EQ(clipSegmentToBox({3, 3}, {3, 3}, box, out), 0);    // a single point
    EXPECT_EQ(clipSegmentToBox({-5, 12}, {5, 22}, box, out), 0); // the line misses
    // A vertical segment (zero x extent) still finds its crossings.
    ASSERT_EQ(clipSegmentToBox({4, -3}, {4, 3}, box, out), 1);
    EXPECT_EQ(out[0], (PlanePoint{4, 0}));
}

TEST(ClipSegmentToBox, BorderCases) {
    const PlaneBox box{0, 0, 10, 10};
    struct Case {
        PlanePoint p1, p2;
        std::vector<PlanePoint> crossings;
        const char* what;
    } cases[] = {
        {{5, 5}, {10, 5}, {}, "ends on the border from inside: no strict crossing"},
        {{5, -5}, {5, 0}, {}, "ends on the border from outside"},
        {{0, 0}, {10, 0}, {}, "runs along the border"},
        {{10, -5}, {20, 5}, {}, "extent touches the box at one corner's column only"},
        {{0, -5}, {0, 5}, {{0, 0}}, "on the left side's line: crosses the bottom at the corner"},
        {{-5, 10}, {5, 10}, {{0, 10}}, "along the top line from outside: enters at the corner"},
        {{4.000001, -3}, {4.000002, 3}, {{4.0000015, 0}}, "extent narrower than the tolerance"},
        {{-5, 5}, {15, 5.000001}, {{0, 5.00000025}, {10, 5.00000075}}, "through both sides, ordered"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlanePoint out[2];
        const int count = clipSegmentToBox(c.p1, c.p2, box, out);
        ASSERT_EQ(count, static_cast<int>(c.crossings.size()));
        for (int i = 0; i < count; ++i) {
            EXPECT_NEAR(out[i].x, c.crossings[static_cast<size_t>(i)].x, 1e-9);
            EXPECT_NEAR(out[i].y, c.crossings[static_cast<size_t>(i)].y, 1e-9);
        }
    }
}

TEST(ClipPolylineToBox, PiecesOnTheBorder) {
    // The border belongs to the box: points on it are kept, and a piece that only touches it
    // at one point is dropped.
    const PlaneBox box{0, 0, 10, 10};
    struct Case {
        std::vector<PlanePoint> line;
        std::vector<std::vector<PlanePoint>> pieces;
        const char* what;
    } cases[] = {
        {{{10, 5}, {5, 5}, {5, 8}}, {{{10, 5}, {5, 5}, {5, 8}}}, "starts on the border, runs inside"},
        {{{0, 0}, {10, 0}, {10, 10}}, {{{0, 0}, {10, 0}, {10, 10}}}, "runs along the border"},
        {{{-5, 5}, {0, 5}, {-5, 8}}, {}, "touches the border at one vertex"},
        {{{-5, 5}, {0, 5}, {5, 5}}, {{{0, 5}, {5, 5}}}, "enters through a vertex on the border"},
        {{{5, 5}, {10, 5}, {15, 5}}, {{{5, 5}, {10, 5}}}, "leaves through a vertex on the border"},
        {{{5, 5}, {15, 5}, {15, 7}, {10, 7}, {5, 7}},
         {{{5, 5}, {10, 5}}, {{10, 7}, {5, 7}}},
         "leaves by a crossing, comes back through a border vertex"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int n = static_cast<int>(c.line.size());
        std::vector<PlanePoint> out(static_cast<size_t>(clipOutputCapacity(n)));
        PolylinePiece pieces[8];
        int outCount = 0, pieceCount = 0;
        ASSERT_EQ(clipPolylineToBox(n, c.line.data(), box, out.data(), static_cast<int>(out.size()), outCount,
                                    pieces, 8, pieceCount),
                  0);
        std::vector<std::vector<PlanePoint>> got;
        for (int i = 0; i < pieceCount; ++i)
            got.emplace_back(out.begin() + pieces[i].first, out.begin() + pieces[i].last + 1);
        EXPECT_EQ(got, c.pieces);
    }
}

TEST(ClipPolylineToBox, PiecesInAndOut) {
    const PlaneBox box{0, 0, 10, 10};
    // In, out, back in and out again through the box.
    const std::vector<PlanePoint> line{{5, 5},   {15, 5}, {15, 8}, {5, 8}, {5, 20},
                                       {-5, 12}, {3, -4}, {-3, 2}, {20, 2}};
    const int n = static_cast<int>(line.size());
    std::vector<PlanePoint> out(static_cast<size_t>(clipOutputCapacity(n)));
    PolylinePiece pieces[8];
    int outCount = 0, pieceCount = 0;
    ASSERT_EQ(clipPolylineToBox(n, line.data(), box, out.data(), static_cast<int>(out.size()), outCount,
                                pieces, 8, pieceCount),
              0);
    ASSERT_EQ(pieceCount, 4);
    auto piece = [&](int i) {
        return std::vector<PlanePoint>(out.begin() + pieces[i].first, out.begin() + pieces[i].last + 1);
    };
    EXPECT_EQ(piece(0), (std::vector<PlanePoint>{{5, 5}, {10, 5}}));
    EXPECT_EQ(piece(1), (std::vector<PlanePoint>{{10, 8}, {5, 8}, {5, 10}}));
    EXPECT_EQ(piece(2), (std::vector<PlanePoint>{{0, 2}, {1, 0}})); // a pass over the corner
    EXPECT_EQ(piece(3), (std::vector<PlanePoint>{{0, 2}, {10, 2}}));

    // A polyline that starts on the border and runs outwards leaves nothing behind.
    const std::vector<PlanePoint> edge{{10, 5}, {20, 5}, {20, 9}};
    ASSERT_EQ(clipPolylineToBox(3, edge.data(), box, out.data(), static_cast<int>(out.size()), outCount,
                                pieces, 8, pieceCount),
              0);
    EXPECT_EQ(pieceCount, 0);

    // Too small an output is reported, never overrun.
    PlanePoint small[3];
    EXPECT_EQ(clipPolylineToBox(n, line.data(), box, small, 3, outCount, pieces, 8, pieceCount), -1);
    EXPECT_LE(outCount, 3);
}

} // namespace
} // namespace solvane
