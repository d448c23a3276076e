/*
 * Turns a glyph outline into point lists on the 255 grid in two ways. kolContours keeps the
 * outline: it groups holes with their outer contours, then simplifies and rounds each ring.
 * centreLineStrokes goes through pixels: rasterize fills the outline, zhangSuen and
 * removeStaircases thin it, and tracePaths follows the skeleton, again after each round of erasing
 * short spurs. Both ways end in simplification and toGrid, with y pointing up, while bitmaps have
 * row 0 at the top. Only the constant table in ringAdjacency outlives a call.
 */
#include "tools/fontgen/glyph_shape.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace solvane::fontgen {
namespace {

// ---------------------------------------------------------------------------------------------
// Polygon helpers

double signedArea(const Contour& c) {
    // Shoelace formula: positive for a counter-clockwise ring with y up, negative for a clockwise
    // one. The unit square taken counter-clockwise sums to 2 and gives 1.
    double a = 0;
    for (size_t i = 0, n = c.size(); i < n; ++i) {
        const Vec2& p = c[i];
        const Vec2& q = c[(i + 1) % n];
        a += p.x * q.y - q.x * p.y;
    }
    return a / 2;
}

// Counts the edges crossed by a ray to the right of p. Comparing both ends with the same strict
// test counts a shared corner once and skips horizontal edges, which would divide by zero.
bool insidePolygon(const Contour& c, Vec2 p) {
    bool in = false;
    for (size_t i = 0, j = c.size() - 1; i < c.size(); j = i++) {
        const Vec2& a = c[i];
        const Vec2& b = c[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
}

double pointSegmentDistance(Vec2 p, Vec2 a, Vec2 b) {
    double dx = b.x - a.x, dy = b.y - a.y;
    double len2 = dx * dx + dy * dy;
    // A segment of zero length gives t = 0, the distance to a. This happens for closed lines,
    // whose two ends coincide.
    double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// Douglas-Peucker on an open polyline; keeps both ends.
void simplifyRange(const std::vector<Vec2>& pts, size_t first, size_t last, double tol,
                   std::vector<char>& keep) {
    if (last <= first + 1) return;
    double best = -1;
    size_t at = first;
    for (size_t i = first + 1; i < last; ++i) {
        double d = pointSegmentDistance(pts[i], pts[first], pts[last]);
        if (d > best) {
            best = d;
            at = i;
        }
    }
    // The farthest point is kept and both sides are treated again. If even that point lies within
    // tol, everything between first and last is dropped.
    if (best > tol) {
        keep[at] = 1;
        simplifyRange(pts, first, at, tol, keep);
        simplifyRange(pts, at, last, tol, keep);
    }
}

std::vector<Vec2> simplifyOpen(const std::vector<Vec2>& pts, double tol) {
    if (pts.size() <= 2) return pts;
    std::vector<char> keep(pts.size(), 0);
    keep.front() = keep.back() = 1;
    simplifyRange(pts, 0, pts.size() - 1, tol, keep);
    std::vector<Vec2> out;
    for (size_t i = 0; i < pts.size(); ++i)
        if (keep[i]) out.push_back(pts[i]);
    return out;
}

// Simplifies a closed ring (first point not repeated): split at the first point and the
// point farthest from it, simplify both halves.
std::vector<Vec2> simplifyRing(const Contour& ring, double tol) {
    size_t n = ring.size();
    if (n <= 3) return ring;
    size_t far = 0;
    double best = -1;
    for (size_t i = 1; i < n; ++i) {
        double d = std::hypot(ring[i].x - ring[0].x, ring[i].y - ring[0].y);
        if (d > best) {
            best = d;
            far = i;
        }
    }
    // With six points and far = 3, a holds points 0 1 2 3 and b holds 3 4 5 0. Both split points
    // are ends of open lines and therefore survive any tolerance.
    std::vector<Vec2> a(ring.begin(), ring.begin() + static_cast<long>(far) + 1);
    std::vector<Vec2> b(ring.begin() + static_cast<long>(far), ring.end());
    b.push_back(ring[0]);
    a = simplifyOpen(a, tol);
    b = simplifyOpen(b, tol);
    std::vector<Vec2> out(a.begin(), a.end());
    // The first point of b is the last of a, and the last of b is the first of a, so both are
    // skipped to keep the ring free of repeats.
    out.insert(out.end(), b.begin() + 1, b.end() - 1);
    return out;
}

std::uint8_t toGrid(double v) {
    // The clamp comes before the narrowing: without it 256 would wrap to 0 and throw a point
    // across the cell.
    return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

// A ring on the grid: rounded, without repeated neighbours; empty when fewer than 3 points remain.
std::vector<GridPoint> gridRing(const Contour& ring) {
    std::vector<GridPoint> out;
    for (const Vec2& p : ring) {
        GridPoint g{toGrid(p.x), toGrid(p.y)};
        // Close points can round to the same cell; only the first of such a run is kept.
        if (out.empty() || !(out.back() == g)) out.push_back(g);
    }
    while (out.size() > 1 && out.front() == out.back()) out.pop_back();
    if (out.size() < 3) out.clear();
    return out;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// KolFont contours

std::vector<KolContour> kolContours(const GlyphShape& shape) {
    // Contours in grid units.
    std::vector<Contour> rings;
    for (const Contour& c : shape.contours) {
        Contour g;
        for (const Vec2& p : c) g.push_back({p.x * 255.0, p.y * 255.0});
        if (g.size() >= 3) rings.push_back(std::move(g));
    }
    std::vector<double> area(rings.size());
    double largest = 0;
    int outerSign = 1;
    // The largest contour decides which winding means outer, so fonts of either winding direction
    // work.
    for (size_t i = 0; i < rings.size(); ++i) {
        area[i] = signedArea(rings[i]);
        if (std::abs(area[i]) > largest) {
            largest = std::abs(area[i]);
            outerSign = area[i] < 0 ? -1 : 1;
        }
    }
    // Outer contours run in the direction of the largest one; holes in the other. Each hole
    // joins the smallest outer contour around it.
    std::vector<int> parent(rings.size(), -1);
    for (size_t h = 0; h < rings.size(); ++h) {
        if ((area[h] < 0 ? -1 : 1) == outerSign) continue;
        double bestArea = 0;
        for (size_t o = 0; o < rings.size(); ++o) {
            if (o == h || (area[o] < 0 ? -1 : 1) != outerSign) continue;
            // One point of the hole is enough for the test as long as contours do not cross each
            // other.
            if (!insidePolygon(rings[o], rings[h][0])) continue;
            // In a shape like 回 the innermost hole lies inside both outer contours; the smaller
            // area wins, so it joins the inner box.
            if (parent[h] < 0 || std::abs(area[o]) < bestArea) {
                parent[h] = static_cast<int>(o);
                bestArea = std::abs(area[o]);
            }
        }
    }
    std::vector<KolContour> out;
    for (size_t o = 0; o < rings.size(); ++o) {
        // A hole with no outer contour around it keeps parent -1 and is written as a contour of
        // its own.
        if (parent[o] >= 0) continue; // a hole, written with its outer contour
        std::vector<size_t> members{o};
        for (size_t h = 0; h < rings.size(); ++h)
            if (parent[h] == static_cast<int>(o)) members.push_back(h);
        // The tolerance starts at 0.35 grid units and grows by half (0.525, 0.79, ...) until the
        // whole contour, holes included, fits into 512 points. Each try starts again from the full
        // rings, so errors do not add up.
        for (double tol = 0.35;; tol *= 1.5) {
            KolContour kc;
            std::vector<GridPoint> outer;
            for (size_t m = 0; m < members.size(); ++m) {
                std::vector<GridPoint> ring = gridRing(simplifyRing(rings[members[m]], tol));
                // A hole that collapses on the grid is left out. If the outer ring collapses, the
                // loop stops and nothing is written for this contour.
                if (ring.empty()) continue;
                if (m == 0)
                    outer = ring;
                else if (outer.empty())
                    break;
                kc.points.insert(kc.points.end(), ring.begin(), ring.end());
                // The rings are chained through the first outer point O: outer ring back to O,
                // hole from H back to H, then O again. A square with a square hole gives 5 + 5 + 1
                // = 11 points, and the connecting segment O-H is walked once each way.
                kc.points.push_back(ring.front());
                if (m > 0) {
                    kc.points.push_back(outer.front());
                    kc.mode = 1;
                }
            }
            if (outer.empty()) break;
            if (kc.points.size() <= 512) {
                out.push_back(std::move(kc));
                break;
            }
        }
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Rasterizing

std::vector<std::uint8_t> rasterize(const GlyphShape& shape, int size) {
    std::vector<std::uint8_t> bitmap(static_cast<size_t>(size) * size, 0);
    struct Edge {
        double x0, y0, x1, y1;
        int dir;
    };
    std::vector<Edge> edges;
    for (const Contour& c : shape.contours) {
        for (size_t i = 0, n = c.size(); i < n; ++i) {
            // Pixel space: x right, y down.
            Vec2 a{c[i].x * size, (1.0 - c[i].y) * size};
            Vec2 b{c[(i + 1) % n].x * size, (1.0 - c[(i + 1) % n].y) * size};
            // Horizontal edges cross no row centre and would divide by zero in the interpolation
            // below.
            if (a.y == b.y) continue;
            if (a.y < b.y)
                edges.push_back({a.x, a.y, b.x, b.y, 1});
            else
                edges.push_back({b.x, b.y, a.x, a.y, -1});
        }
    }
    std::vector<std::pair<double, int>> crossings;
    for (int row = 0; row < size; ++row) {
        double y = row + 0.5;
        crossings.clear();
        for (const Edge& e : edges) {
            // The half-open range counts a corner shared by two edges once, so the winding number
            // returns to 0 at the end of the row.
            if (y < e.y0 || y >= e.y1) continue;
            double x = e.x0 + (y - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0);
            crossings.push_back({x, e.dir});
        }
        std::sort(crossings.begin(), crossings.end());
        int winding = 0;
        for (size_t k = 0; k + 1 < crossings.size(); ++k) {
            winding += crossings[k].second;
            if (winding == 0) continue;
            // Pixel centres i + 0.5 within [x_k, x_k+1).
            int from = static_cast<int>(std::ceil(crossings[k].first - 0.5));
            // Crossings at 2.3 and 5.5 fill pixels 2 to 4. Pixel 5 has its centre exactly on 5.5
            // and belongs to the next span, so neighbouring spans never overlap.
            int to = static_cast<int>(std::ceil(crossings[k + 1].first - 0.5)) - 1;
            from = std::max(from, 0);
            to = std::min(to, size - 1);
            for (int i = from; i <= to; ++i) bitmap[static_cast<size_t>(row) * size + i] = 1;
        }
    }
    return bitmap;
}

// ---------------------------------------------------------------------------------------------
// Thinning (Zhang-Suen, visiting only the pixels next to the background)

namespace {

// A bitmap with a one-pixel empty frame, so that every ink pixel has eight neighbours.
struct Padded {
    // Must stay declared before px, whose size is computed from it.
    int w = 0; // size + 2
    std::vector<std::uint8_t> px;
    std::array<int, 8> nb{}; // offsets N, NE, E, SE, S, SW, W, NW

    explicit Padded(int size) : w(size + 2), px(static_cast<size_t>(w) * w, 0) {
        nb = {-w, -w + 1, 1, w + 1, w, w - 1, -1, -w - 1};
    }
    int at(int x, int y) const { return (y + 1) * w + (x + 1); }
    // Counts by adding, so px may hold only 0 and 1, and p must not lie in the frame, where the
    // offsets leave the array.
    int neighbours(int p) const {
        int n = 0;
        for (int o : nb) n += px[p + o];
        return n;
    }
};

bool zsDeletable(const Padded& img, int p, int pass) {
    const std::uint8_t* s = img.px.data();
    int v[8];
    for (int k = 0; k < 8; ++k) v[k] = s[p + img.nb[k]];
    int b = v[0] + v[1] + v[2] + v[3] + v[4] + v[5] + v[6] + v[7];
    // One neighbour means the end of a line, which must stay or strokes would shrink away; seven
    // or eight mean the pixel is still inside the ink.
    if (b < 2 || b > 6) return false;
    int a = 0;
    // Counts the changes from background to ink around the pixel. Exactly one means that the
    // neighbours form a single run, so removing the pixel does not cut a line.
    for (int k = 0; k < 8; ++k) a += (v[k] == 0 && v[(k + 1) & 7] == 1);
    if (a != 1) return false;
    // v[0] N, v[2] E, v[4] S, v[6] W
    if (pass == 0) return v[0] * v[2] * v[4] == 0 && v[2] * v[4] * v[6] == 0;
    // Pass 0 peels pixels open to the east or south, or to both north and west; this pass does the
    // opposite sides. Taking turns keeps the line near the middle of the stroke.
    return v[0] * v[2] * v[6] == 0 && v[0] * v[4] * v[6] == 0;
}

void zhangSuen(Padded& img) {
    std::vector<int> cand, next, marked;
    // listed[p] is 1 exactly while p is in cand, which keeps a pixel from entering the list twice.
    std::vector<std::uint8_t> listed(img.px.size(), 0);
    for (int p = 0; p < static_cast<int>(img.px.size()); ++p) {
        if (img.px[p] && img.neighbours(p) < 8) {
            cand.push_back(p);
            listed[p] = 1;
        }
    }
    bool changed = true;
    while (changed) {
        changed = false;
        for (int pass = 0; pass < 2; ++pass) {
            marked.clear();
            // Pixels are only marked here and erased together afterwards. Erasing at once would
            // let each removal expose the next pixel and eat a stroke along the scan direction.
            for (int p : cand)
                if (img.px[p] && zsDeletable(img, p, pass)) marked.push_back(p);
            if (marked.empty()) continue;
            changed = true;
            for (int p : marked) img.px[p] = 0;
            next.clear();
            for (int p : cand) {
                listed[p] = 0;
                if (img.px[p]) {
                    next.push_back(p);
                    listed[p] = 1;
                }
            }
            // Erasing a pixel exposes its neighbours, and only these can become new border pixels,
            // so the full bitmap is never scanned again.
            for (int p : marked) {
                for (int o : img.nb) {
                    int q = p + o;
                    if (img.px[q] && !listed[q]) {
                        next.push_back(q);
                        listed[q] = 1;
                    }
                }
            }
            cand.swap(next);
        }
    }
}

// Adjacency of the eight neighbour positions among themselves (Chebyshev distance 1).
const std::array<std::array<bool, 8>, 8>& ringAdjacency() {
    // Built once on first use. The offsets follow the order of Padded::nb, N first and then
    // clockwise, and both must change together.
    static const auto table = [] {
        const int dx[8] = {0, 1, 1, 1, 0, -1, -1, -1};
        const int dy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
        std::array<std::array<bool, 8>, 8> t{};
        for (int i = 0; i < 8; ++i)
            for (int j = 0; j < 8; ++j)
                t[i][j] = i != j && std::abs(dx[i] - dx[j]) <= 1 && std::abs(dy[i] - dy[j]) <= 1;
        return t;
    }();
    return table;
}

// Number of 8-connected groups among the ink neighbours of p.
int neighbourGroups(const Padded& img, int p) {
    const auto& adj = ringAdjacency();
    int v[8];
    for (int k = 0; k < 8; ++k) v[k] = img.px[p + img.nb[k]];
    int group[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    int groups = 0;
    for (int k = 0; k < 8; ++k) {
        if (!v[k] || group[k] >= 0) continue;
        // Eight places suffice, since each position gets its group before it is pushed and so
        // enters once at most.
        int stack[8], top = 0;
        stack[top++] = k;
        group[k] = groups;
        while (top > 0) {
            int i = stack[--top];
            for (int j = 0; j < 8; ++j) {
                if (v[j] && group[j] < 0 && adj[i][j]) {
                    group[j] = groups;
                    stack[top++] = j;
                }
            }
        }
        ++groups;
    }
    return groups;
}

// Removes the corner pixels of 4-connected staircases and the redundant pixels of small
// clusters, which the thinning leaves and which would make tiny loops in the tracing.
void removeStaircases(Padded& img) {
    for (int p = 0; p < static_cast<int>(img.px.size()); ++p) {
        if (!img.px[p]) continue;
        const std::uint8_t* s = img.px.data();
        bool n = s[p + img.nb[0]], e = s[p + img.nb[2]], so = s[p + img.nb[4]], w = s[p + img.nb[6]];
        // Only a pixel with two ink neighbours at a right angle can be the corner of a staircase.
        if (!((n && e) || (e && so) || (so && w) || (w && n))) continue;
        if (img.neighbours(p) < 2) continue;
        // One group means the neighbours stay connected without p. The bitmap changes at once and
        // later pixels see it: a 2 x 2 block first loses its top left pixel, then the bottom
        // right, and the remaining two still touch diagonally.
        if (neighbourGroups(img, p) == 1) img.px[p] = 0;
    }
}

} // namespace

void thin(std::vector<std::uint8_t>& bitmap, int size) {
    // Any non-zero byte counts as ink and is stored as 1, as the neighbour sums need. The bitmap
    // must hold size * size bytes.
    Padded img(size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            img.px[img.at(x, y)] = bitmap[static_cast<size_t>(y) * size + x] ? 1 : 0;
    zhangSuen(img);
    removeStaircases(img);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) bitmap[static_cast<size_t>(y) * size + x] = img.px[img.at(x, y)];
}

// ---------------------------------------------------------------------------------------------
// Tracing the skeleton into polylines

namespace {

struct Path {
    std::vector<int> pixels; // padded indices
    bool spur = false;       // from an end point to a junction
    int startCluster = -1;   // junction cluster at either end, or -1
    int endCluster = -1;
};

// Junction pixels (three or more neighbours) that touch each other form one junction; its
// centre stands for all of them, so that the strokes meeting there end in one point.
struct Junctions {
    std::vector<int> clusterOf; // per pixel, -1 when not a junction pixel
    std::vector<Vec2> centre;   // pixel coordinates
};

struct Traced {
    std::vector<Path> paths;
    Junctions junctions;
};

Traced tracePaths(const Padded& img) {
    Traced traced;
    std::vector<Path>& paths = traced.paths;
    const int count = static_cast<int>(img.px.size());
    // Background pixels keep degree 0, so a degree of 3 or more also proves that a pixel is ink.
    std::vector<std::uint8_t> degree(img.px.size(), 0);
    for (int p = 0; p < count; ++p)
        if (img.px[p]) degree[p] = static_cast<std::uint8_t>(img.neighbours(p));
    Junctions& junctions = traced.junctions;
    junctions.clusterOf.assign(img.px.size(), -1);
    for (int p = 0; p < count; ++p) {
        if (degree[p] < 3 || junctions.clusterOf[p] >= 0) continue;
        int id = static_cast<int>(junctions.centre.size());
        std::vector<int> stack{p};
        junctions.clusterOf[p] = id;
        double sx = 0, sy = 0;
        int n = 0;
        while (!stack.empty()) {
            int q = stack.back();
            stack.pop_back();
            // The subtraction removes the one-pixel frame and gives plain bitmap coordinates.
            sx += q % img.w - 1;
            sy += q / img.w - 1;
            ++n;
            for (int o : img.nb) {
                int r = q + o;
                if (degree[r] >= 3 && junctions.clusterOf[r] < 0) {
                    junctions.clusterOf[r] = id;
                    stack.push_back(r);
                }
            }
        }
        junctions.centre.push_back({sx / n, sy / n});
    }
    std::vector<std::uint8_t> visited(img.px.size(), 0);
    // Nodes are single pixels (0), line ends (1) and junction pixels (3 or more). Pixels of degree
    // 2 lie inside a path.
    auto isNode = [&](int p) { return degree[p] != 2; };

    for (int n = 0; n < count; ++n) {
        if (!img.px[n] || !isNode(n)) continue;
        if (degree[n] == 0) {
            paths.push_back({{n}, false});
            continue;
        }
        for (int o : img.nb) {
            int q = n + o;
            if (!img.px[q]) continue;
            if (isNode(q)) {
                bool sameJunction =
                    junctions.clusterOf[n] >= 0 && junctions.clusterOf[n] == junctions.clusterOf[q];
                // Two touching nodes see each other, so q > n writes the link once. Pixels of the
                // same junction get no link, as one centre stands for them all.
                if (q > n && !sameJunction) paths.push_back({{n, q}, false});
                continue;
            }
            if (visited[q]) continue;
            Path path;
            path.pixels = {n, q};
            visited[q] = 1;
            int prev = n, cur = q;
            while (true) {
                int nextPixel = -1;
                for (int o2 : img.nb) {
                    int r = cur + o2;
                    // Nodes may be entered again, because several paths end there, but line pixels
                    // only once. Excluding prev stops the walk from turning straight back to its
                    // starting node.
                    if (img.px[r] && r != prev && (isNode(r) || !visited[r])) {
                        nextPixel = r;
                        break;
                    }
                }
                if (nextPixel < 0) break;
                path.pixels.push_back(nextPixel);
                if (isNode(nextPixel)) break;
                visited[nextPixel] = 1;
                prev = cur;
                cur = nextPixel;
            }
            paths.push_back(std::move(path));
        }
    }
    // Runs before the node-free loops are added, which therefore keep cluster -1 and are never
    // taken for spurs.
    for (Path& path : paths) {
        int a = path.pixels.front(), b = path.pixels.back();
        path.startCluster = junctions.clusterOf[a];
        path.endCluster = junctions.clusterOf[b];
        if (!isNode(a) || !isNode(b) || path.pixels.size() < 2) continue;
        path.spur = (degree[a] == 1 && degree[b] >= 3) || (degree[b] == 1 && degree[a] >= 3);
    }
    // Closed loops without any node.
    for (int p = 0; p < count; ++p) {
        if (!img.px[p] || isNode(p) || visited[p]) continue;
        Path path;
        path.pixels.push_back(p);
        visited[p] = 1;
        int prev = -1, cur = p;
        while (true) {
            int nextPixel = -1;
            for (int o : img.nb) {
                int r = cur + o;
                if (img.px[r] && r != prev && !visited[r]) {
                    nextPixel = r;
                    break;
                }
            }
            if (nextPixel < 0) break;
            path.pixels.push_back(nextPixel);
            visited[nextPixel] = 1;
            prev = cur;
            cur = nextPixel;
        }
        // Repeating the first pixel closes the loop.
        path.pixels.push_back(p);
        paths.push_back(std::move(path));
    }
    return traced;
}

} // namespace

std::vector<std::vector<GridPoint>> centreLineStrokes(const GlyphShape& shape, int resolution) {
    const int size = resolution;
    std::vector<std::uint8_t> ink = rasterize(shape, size);
    Padded img(size);
    long inkCount = 0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            img.px[img.at(x, y)] = ink[static_cast<size_t>(y) * size + x];
            inkCount += ink[static_cast<size_t>(y) * size + x];
        }
    std::vector<std::vector<GridPoint>> strokes;
    if (inkCount == 0) return strokes;
    // The unthinned ink is kept for the search for dots at the end.
    Padded original = img;
    zhangSuen(img);
    removeStaircases(img);

    // Stroke width from ink area and skeleton length; spurs shorter than most of it are the
    // forks that thinning leaves at square stroke ends and corners.
    long skeleton = 0;
    for (std::uint8_t v : img.px) skeleton += v;
    // A bar of 4000 ink pixels with a skeleton of 200 gives a width of 20 and a spur limit of 14
    // pixels, the junction pixel included.
    double strokeWidth = skeleton > 0 ? double(inkCount) / double(skeleton) : 1.0;
    size_t spurLength = static_cast<size_t>(std::max(2.0, 0.7 * strokeWidth));
    Traced traced;
    // Erasing a spur can turn its junction into a plain line pixel and merge the two other arms,
    // so the paths must be traced anew before the next decision.
    for (int round = 0; round < 3; ++round) {
        traced = tracePaths(img);
        const std::vector<Path>& paths = traced.paths;
        bool pruned = false;
        for (const Path& path : paths) {
            if (!path.spur || path.pixels.size() > spurLength) continue;
            // Keep the junction end.
            const std::vector<int>& px = path.pixels;
            bool junctionAtEnd = img.neighbours(px.back()) >= 3;
            for (size_t i = 0; i < px.size(); ++i) {
                bool junction = junctionAtEnd ? i == px.size() - 1 : i == 0;
                if (!junction) img.px[px[i]] = 0;
            }
            pruned = true;
        }
        if (!pruned) break;
        removeStaircases(img);
    }
    // The last round may have erased pixels after its tracing, so the paths and junction centres
    // are taken from the final bitmap.
    traced = tracePaths(img);

    const double scale = 255.0 / size;
    auto toVec = [&](int p) {
        int x = p % img.w - 1, y = p / img.w - 1;
        // Uses the pixel centre and flips y. At 256 pixels row 0 comes to about 254.5 and row 255
        // to about 0.5, which round to 255 and 0.
        return Vec2{(x + 0.5) * scale, 255.0 - (y + 0.5) * scale};
    };
    auto centreOf = [&](int cluster) {
        Vec2 c = traced.junctions.centre[static_cast<size_t>(cluster)];
        return Vec2{(c.x + 0.5) * scale, 255.0 - (c.y + 0.5) * scale};
    };
    for (const Path& path : traced.paths) {
        std::vector<Vec2> pts;
        for (int p : path.pixels) pts.push_back(toVec(p));
        // Moving the ends to the shared centre lets all strokes of a junction meet in one grid
        // point.
        if (path.startCluster >= 0) pts.front() = centreOf(path.startCluster);
        if (path.endCluster >= 0) pts.back() = centreOf(path.endCluster);
        // Just under one pixel, converted to grid units, which smooths pixel steps without losing
        // real bends.
        pts = simplifyOpen(pts, 0.9 * scale);
        std::vector<GridPoint> stroke;
        for (const Vec2& v : pts) {
            GridPoint g{toGrid(v.x), toGrid(v.y)};
            if (stroke.empty() || !(stroke.back() == g)) stroke.push_back(g);
        }
        // A stroke that shrank to one point gets it twice, so each stroke has at least two points.
        if (stroke.size() == 1) stroke.push_back(stroke.front());
        strokes.push_back(std::move(stroke));
    }

    // Dots: an ink blob whose skeleton shrank to almost nothing is drawn as a small ring.
    std::vector<int> label(original.px.size(), -1);
    std::vector<int> stack;
    for (int p = 0; p < static_cast<int>(original.px.size()); ++p) {
        if (!original.px[p] || label[p] >= 0) continue;
        long area = 0;
        double sx = 0, sy = 0;
        int minX = size, maxX = -1, minY = size, maxY = -1;
        stack.assign(1, p);
        label[p] = p;
        while (!stack.empty()) {
            int q = stack.back();
            stack.pop_back();
            ++area;
            int x = q % original.w - 1, y = q / original.w - 1;
            sx += x;
            sy += y;
            // Only skeleton pixels widen the box; maxX stays -1 when the blob has none left.
            if (img.px[q]) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
            for (int o : original.nb) {
                int r = q + o;
                if (original.px[r] && label[r] < 0) {
                    label[r] = p;
                    stack.push_back(r);
                }
            }
        }
        int extent = maxX < 0 ? 0 : std::max(maxX - minX, maxY - minY) + 1;
        // A skeleton longer than 3 pixels is already drawn as strokes, and a blob below 4 pixels
        // is too small for a ring.
        if (extent > 3 || area < 4) continue;
        double cx = (sx / area + 0.5) * scale, cy = 255.0 - (sy / area + 0.5) * scale;
        // Half the radius of a circle with the same area: 314 pixels give 10, so the ring gets
        // about 5 pixels. The ring comes in addition to any stroke traced for the blob.
        double r = std::max(1.0, 0.5 * std::sqrt(area / std::numbers::pi) * scale);
        std::vector<GridPoint> ring;
        for (int k = 0; k <= 8; ++k) {
            double a = k * 2 * std::numbers::pi / 8;
            GridPoint g{toGrid(cx + r * std::cos(a)), toGrid(cy + r * std::sin(a))};
            if (ring.empty() || !(ring.back() == g)) ring.push_back(g);
        }
        strokes.push_back(std::move(ring));
    }
    return strokes;
}

} // namespace solvane::fontgen
