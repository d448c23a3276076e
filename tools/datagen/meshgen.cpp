/*
 * Builds the records of one rectangular map mesh: lines, building outlines, points and texts.
 * generateMesh() makes a MeshBuilder, whose run() works through the layers from the lattice cells
 * to the park names, and whatever they draw goes through Emit, which cuts it at the mesh border or
 * drops it, numbers it and counts it. A cell starts as a lattice quad, is inset by its street
 * widths, cut by corridors and the outline, and then filled according to its cover. Random choices
 * are seeded from lattice indices rather than from the mesh, so a cell lying across a border comes
 * out alike on both sides.
 */
#include "tools/datagen/meshgen.h"

#include "tools/datagen/geography.h"
#include "tools/datagen/names.h"
#include "tools/datagen/rng.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>

namespace solvane::datagen {
namespace {

// Degrees times kRad gives radians; radians divided by kRad gives degrees.
constexpr double kRad = 3.14159265358979 / 180.0;

// ---- Output with mesh clipping ----

class Emit {
public:
    // The rectangle is copied, but the content and the statistics are held by reference and must
    // outlive this object.
    Emit(const Rect& r, MeshContent& c, MeshStats& s) : r_(r), c_(c), s_(s) {}
    const Rect& rect() const { return r_; }

    // A line feature, cut at the mesh border; element 0 numbers it automatically.
    void line(int code, const Line& pts, int element = 0) {
        // A single point has no direction or length, so it makes no line.
        if (pts.size() < 2) return;
        // The bounds test is a cheap way out before clipping. Layers hand over whole boundaries,
        // lakes and outline chains, many of which can lie far from this mesh.
        Rect b = boundsOf(pts);
        if (!b.overlaps(r_)) return;
        for (Line& piece : clipPolyline(pts, r_)) {
            // Keep records short enough for any reader's buffer.
            for (size_t start = 0; start + 1 < piece.size(); start += 799) {
                // Chunks hold up to 800 points but advance by 799, so neighbouring chunks share a
                // point and the drawn line has no gap. A piece of 1000 points becomes points 0 to
                // 799 and 799 to 999; one of exactly 800 stays a single chunk.
                size_t end = std::min(piece.size(), start + 800);
                // A given element number is repeated on all pieces and chunks of the line, which
                // keeps a contour level recognisable after cutting. With 0, every chunk takes a
                // fresh number of its own.
                c_.lin.addLine({element ? element : nextLine_++, code, 0, 0}, piece.data() + start,
                               static_cast<int>(end - start));
                ++s_.lines;
            }
        }
    }
    // The first point is repeated before cutting, so the closing side is drawn too. Where the ring
    // crosses the mesh border it ends up as open pieces, which is why buildings, which have to
    // stay closed, use building() instead.
    void closedLine(int code, const std::vector<P>& ring) {
        if (ring.size() < 3) return;
        Line l(ring.begin(), ring.end());
        l.push_back(ring.front());
        line(code, l);
    }
    // A building outline, kept whole in the mesh that holds its centroid.
    void building(int code, const std::vector<P>& ring) {
        if (ring.size() < 3) return;
        // The half-open test gives a centroid lying exactly on a shared border to one of the two
        // meshes, so the building is neither doubled nor lost. The outline itself may reach beyond
        // the mesh.
        if (!r_.containsHalfOpen(centroid(ring))) return;
        // closedCcw() settles both the direction and the closing point, so callers may pass an
        // open ring in either direction.
        Line closed = closedCcw(ring);
        c_.srf.addLine({nextArea_++, code, 0, 0}, closed);
        ++s_.buildings;
    }
    void point(int code, P p, double angle = 0) {
        // Points follow the same half-open ownership rule as buildings. Callers can therefore
        // offer points well outside the mesh and leave the selection to this test.
        if (!r_.containsHalfOpen(p)) return;
        PointRecord rec;
        rec.first = nextPoint_++;
        rec.second = code;
        rec.x = p.x;
        rec.y = p.y;
        rec.angle = static_cast<float>(angle);
        c_.pnt.addPoint(rec);
        ++s_.points;
    }
    // Text centred on a point. kind 1: two-byte text; 0: single-byte.
    void text(int code, P centre, const std::string& s, double h, double w, double sp, double angleDeg = 0,
              bool vertical = false, int kind = 1) {
        // The anchor decides for the whole text: the mesh holding the centre gets it uncut, even
        // if the letters run over the border.
        if (s.empty()) return;
        if (!r_.containsHalfOpen(centre)) return;
        // The character count sets the length of the text and so its origin. Halving the byte
        // count is right when all characters take two bytes, so text with plain digits has to be
        // passed with kind 0, as the contour and spot heights do.
        int n = static_cast<int>(kind == 1 ? s.size() / 2 : s.size());
        TextRecord t;
        t.first = nextText_++;
        t.second = code;
        t.textKind = static_cast<std::int16_t>(kind);
        t.direction = vertical ? 1 : 0;
        t.angle = static_cast<float>(angleDeg);
        t.height = static_cast<float>(h);
        t.width = static_cast<float>(w);
        t.spacing = static_cast<float>(sp);
        t.text = s;
        double a = angleDeg * kRad;
        // u points along the text and v is u turned left by a quarter, so the offsets below also
        // hold for rotated text.
        P u{std::cos(a), std::sin(a)}, v{-std::sin(a), std::cos(a)};
        P o;
        // The record stores a corner, not the centre. Vertical text starts at its upper left
        // corner and runs down, with the character height counting along the column.
        if (vertical) {
            double total = n * h + (n - 1) * sp;
            o = centre - u * (w / 2) + v * (total / 2);
        } else {
            // Horizontal text starts at its lower left corner. Three characters of width 5 with
            // spacing 0.6 take 3 * 5 + 2 * 0.6 = 16.2, so at height 5 the origin lies 8.1 back
            // along u and 2.5 below the centre.
            double total = n * w + (n - 1) * sp;
            o = centre - u * (total / 2) - v * (h / 2);
        }
        t.x = o.x;
        t.y = o.y;
        c_.tfg.addText(t);
        ++s_.texts;
    }

private:
    Rect r_;
    MeshContent& c_;
    MeshStats& s_;
    // Separate counters for the four record types, starting again at 1 for each mesh. They must
    // not start at 0, because line() takes element 0 as a request for an automatic number.
    int nextLine_ = 1, nextArea_ = 1, nextPoint_ = 1, nextText_ = 1;
};

// Text along a direction reads from left to right.
double readableAngle(P dir) {
    // The result lies between -90 and 90 degrees, so letters do not stand on their heads: a
    // direction of 135 becomes -45, and -120 becomes 60. Opposite directions along the same line
    // therefore give the same slant.
    double a = std::atan2(dir.y, dir.x) / kRad;
    if (a > 90) a -= 180;
    if (a < -90) a += 180;
    return a;
}

std::string sj(const char* s) {
    return toCp932(s);
}

// Parts of a corridor's centre line near a rectangle: index ranges [first, last].
std::vector<std::pair<size_t, size_t>> runsNear(const Corridor& c, const Rect& r) {
    std::vector<std::pair<size_t, size_t>> out;
    // The bounds of the whole corridor are tested first, which saves walking through all its
    // vertices.
    if (!c.bounds.overlaps(r)) return out;
    size_t n = c.centre.size();
    size_t k = 0;
    while (k < n) {
        while (k < n && !r.contains(c.centre[k])) ++k;
        if (k >= n) break;
        // The run begins one vertex before the first one inside, so the segment that enters the
        // rectangle is included. Without it the line would start short of the border.
        size_t a = k > 0 ? k - 1 : 0;
        while (k < n && r.contains(c.centre[k])) ++k;
        // k is now the first vertex outside again, or the end of the line. With vertices 5 to 8 of
        // 20 inside, the run is [4, 9]; the last index is inclusive.
        size_t b = std::min(k, n - 1);
        out.emplace_back(a, b);
    }
    return out;
}

// Offset of a run of the centre line by a distance that may vary with the arc.
template <class F> Line offsetRun(const Corridor& c, size_t a, size_t b, F dist) {
    Line out;
    for (size_t k = a; k <= b; ++k) {
        // The tangent runs from the previous to the next vertex of the whole centre line, not of
        // the run, and is one-sided at the ends of the corridor. A vertex thus gets the same
        // offset in whichever run or mesh it appears, and side lines meet at mesh borders.
        // Positive distances lie to the left.
        P t = normalized(c.centre[std::min(k + 1, c.centre.size() - 1)] - c.centre[k > 0 ? k - 1 : 0]);
        out.push_back(c.centre[k] + perpLeft(t) * dist(c.arcs[k]));
    }
    return out;
}

// An oriented frame over a convex polygon: its longest edge gives the u axis.
struct Frame {
    // u and v are perpendicular unit vectors, and u0 to v1 are the extents of the polygon along
    // them, measured from origin.
    P origin, u, v;
    double u0, u1, v0, v1;
    // Maps fractions of the bounding box to a point: (0, 0) and (1, 1) are opposite corners and
    // (0.5, 0.5) is the middle. A corner of the box may lie outside the polygon, which is why
    // rectIn() clips its result.
    P at(double fu, double fv) const {
        return origin + u * (u0 + (u1 - u0) * fu) + v * (v0 + (v1 - v0) * fv);
    }
};

// The ring must have at least one point and should be counter-clockwise. Then v points into the
// polygon and the longest edge lies at fv = 0, so the facility layouts below can count their depth
// from that edge.
Frame frameOf(const std::vector<P>& ring) {
    Frame f;
    size_t best = 0;
    // Starting below zero lets the first edge win even if its length is 0. Between edges of equal
    // length the first one is kept.
    double bl = -1;
    for (size_t k = 0; k < ring.size(); ++k) {
        double l = distance(ring[k], ring[(k + 1) % ring.size()]);
        if (l > bl) {
            bl = l;
            best = k;
        }
    }
    f.u = normalized(ring[(best + 1) % ring.size()] - ring[best]);
    f.v = perpLeft(f.u);
    f.origin = ring[0];
    // The extents start inverted so that the first point sets all four. As the origin is a ring
    // point itself, u0 and v0 end at or below 0 and u1 and v1 at or above 0.
    f.u0 = f.v0 = 1e18;
    f.u1 = f.v1 = -1e18;
    for (const P& p : ring) {
        double a = dot(p - f.origin, f.u), b = dot(p - f.origin, f.v);
        f.u0 = std::min(f.u0, a);
        f.u1 = std::max(f.u1, a);
        f.v0 = std::min(f.v0, b);
        f.v1 = std::max(f.v1, b);
    }
    return f;
}

// One tag per vertex, as edge k starts at vertex k. The helpers that only need the shape use tag 0
// throughout.
Poly toPoly(const std::vector<P>& ring, int tag = 0) {
    return Poly{ring, std::vector<int>(ring.size(), tag)};
}

// The part of a frame rectangle (fractions of the frame) inside the convex polygon.
std::vector<P> rectIn(const std::vector<P>& ring, const Frame& f, double fu0, double fu1, double fv0,
                      double fv1) {
    Poly r = toPoly({f.at(fu0, fv0), f.at(fu1, fv0), f.at(fu1, fv1), f.at(fu0, fv1)});
    // Normally the frame rectangle is already counter-clockwise; swapped fractions would reverse
    // it. Turning only the vertices is enough because all tags are equal here.
    if (signedArea(r.v) < 0) std::reverse(r.v.begin(), r.v.end());
    for (size_t k = 0; k < ring.size() && !r.v.empty(); ++k) {
        P a = ring[k], b = ring[(k + 1) % ring.size()];
        // For a counter-clockwise ring the left normal of an edge points inwards, so clipping
        // against every edge in turn leaves the overlap with the convex ring. The result can have
        // more than four corners, or be empty when the rectangle misses the polygon.
        P n = perpLeft(normalized(b - a));
        r = clipHalfPlane(r, n, dot(n, a), 0);
    }
    return r.v;
}

// Cuts a block in two across its longer extent and repeats on both halves until the parts are near
// the target area; the finished lots are appended to out.
void splitLots(const std::vector<P>& ring, double target, Rng& rng, int depth,
               std::vector<std::vector<P>>& out) {
    double a = signedArea(ring);
    // The limit is 1.5 times the target because a cut roughly halves the area. With a target of
    // 200, a block of 1000 goes to about 500 and then 250, which is below 300 and stays. The depth
    // limit ends the recursion in any case, at no more than 4096 lots.
    if (a <= target * 1.5 || depth >= 12) {
        out.push_back(ring);
        return;
    }
    Frame f = frameOf(ring);
    P axis = (f.u1 - f.u0) >= (f.v1 - f.v0) ? f.u : f.v;
    double lo = 1e18, hi = -1e18;
    for (const P& p : ring) {
        lo = std::min(lo, dot(p, axis));
        hi = std::max(hi, dot(p, axis));
    }
    // The cut falls between 36% and 64% of the extent, so lots differ in size without becoming
    // slivers.
    double c = lo + (hi - lo) * (0.5 + rng.uniform(-0.14, 0.14));
    Poly pr = toPoly(ring);
    // Negating both the normal and the constant turns "at least c" into "at most c". Both halves
    // end on the same line, so they cover the block without gap or overlap.
    Poly l = clipHalfPlane(pr, axis, c, 0), r = clipHalfPlane(pr, axis * -1.0, -c, 0);
    // If a cut leaves one side without area, the lot is kept whole rather than lost.
    if (l.v.size() < 3 || r.v.size() < 3) {
        out.push_back(ring);
        return;
    }
    // Both calls draw from the same generator, so changing their order would change the lots and
    // everything drawn after them in the cell.
    splitLots(l.v, target, rng, depth + 1, out);
    splitLots(r.v, target, rng, depth + 1, out);
}

// A building footprint in a lot: set back from the lot lines, sometimes with a notch.
std::vector<P> footprint(const std::vector<P>& lot, double setback, double coverage, Rng& rng) {
    Poly p = insetConvex(toPoly(lot), std::vector<double>(lot.size(), setback));
    // An empty result tells the caller to leave the lot unbuilt. It is returned when the setback
    // uses up the lot or leaves less than 16 square metres.
    if (p.v.size() < 3 || signedArea(p.v) < 16) return {};
    if (coverage < 0.99) {
        // A garden or a yard on one side of the lot.
        Frame f = frameOf(p.v);
        // The depth counted from the longest edge is cut by default; the length along that edge is
        // cut when it is more than 1.6 times the depth.
        bool alongU = (f.u1 - f.u0) > (f.v1 - f.v0) * 1.6;
        P axis = alongU ? f.u : f.v;
        double lo = alongU ? f.u0 : f.v0, hi = alongU ? f.u1 : f.v1;
        double keep = rng.uniform(coverage, 1.0);
        // lo and hi are measured from the frame's origin, while clipHalfPlane() compares plain dot
        // products. base converts from one to the other.
        double base = dot(f.origin, axis);
        // Either the low or the high end is kept. With an extent from 0 to 20 and keep = 0.7, the
        // building takes 0 to 14 or 6 to 20. If what is left is too small, the uncut shape stays.
        Poly cut = rng.chance(0.5) ? clipHalfPlane(p, axis * -1.0, -(base + lo + (hi - lo) * keep), 0)
                                   : clipHalfPlane(p, axis, base + hi - (hi - lo) * keep, 0);
        if (cut.v.size() >= 3 && signedArea(cut.v) >= 16) p = cut;
    }
    if (p.v.size() == 4 && rng.chance(0.2)) {
        int k = rng.range(0, 3);
        P v = p.v[k], a = p.v[(k + 3) % 4], b = p.v[(k + 1) % 4];
        double fa = rng.uniform(0.25, 0.45), fb = rng.uniform(0.25, 0.45);
        P pa = v + (a - v) * fa, pb = v + (b - v) * fb;
        // The fourth corner of the parallelogram over v, pa and pb. On a 10 by 10 square with v =
        // (0, 0), fa = 0.3 and fb = 0.4, pa is (0, 3), pb is (4, 0) and inner is (4, 3).
        P inner = pa + (pb - v);
        std::vector<P> out;
        for (int q = 0; q < 4; ++q) {
            // pa lies towards the previous corner and pb towards the next, so this order keeps the
            // ring from crossing itself. The six-point result is no longer convex and must not go
            // to insetConvex() or rectIn(), which rely on that.
            if (q == k) {
                out.push_back(pa);
                out.push_back(inner);
                out.push_back(pb);
            } else {
                out.push_back(p.v[q]);
            }
        }
        return out;
    }
    return p.v;
}

// Returns an open counter-clockwise ring of n points, turned about c by rotDeg degrees. The first
// point is not repeated.
std::vector<P> ellipse(P c, double rx, double ry, double rotDeg, int n) {
    std::vector<P> out;
    double r = rotDeg * kRad;
    for (int k = 0; k < n; ++k) {
        double a = 2 * 3.14159265358979 * k / n;
        P e{std::cos(a) * rx, std::sin(a) * ry};
        out.push_back(c + P{e.x * std::cos(r) - e.y * std::sin(r), e.x * std::sin(r) + e.y * std::cos(r)});
    }
    return out;
}

// pick() chooses by remainder of the array length, so adding or removing an entry in these tables
// renames features all over the generated map.
const char* const kShrines[] = {"八幡神社", "稲荷神社", "天祖神社", "氷川神社", "白山神社",
                                "熊野神社", "諏訪神社", "日枝神社", "天神社",   "香取神社",
                                "御嶽神社", "須賀神社", "浅間神社", "春日神社"};
const char* const kTemples[] = {"正覚寺", "長命寺", "法泉寺", "光明寺", "善福寺", "西光寺",
                                "安養寺", "妙法寺", "宝泉寺", "常楽寺", "龍光寺", "円福寺",
                                "延命寺", "東福寺", "大円寺", "蓮華寺"};
const char* const kBuildingSuffix[] = {"ビル", "会館", "センター", "ハイツ", "マンション", "荘", "コーポ"};

// The array is taken by reference so that its length is known at compile time; a plain pointer
// would not match.
template <size_t N> const char* pick(const char* const (&a)[N], std::uint64_t h) {
    return a[h % N];
}

// ---- The mesh ----

struct CellInfo {
    // The lattice indices also seed the cell's random choices, together with a different constant
    // for each purpose.
    int i = 0, j = 0;
    Cover cover = Cover::Outside;
    // road, hw and neigh share one side order: 0 towards lower j, 1 towards higher i, 2 towards
    // higher j, 3 towards lower i. It has to agree with the corner order of the quad in cells()
    // and with edge tags 0 to 3.
    EdgeRoad road[4];
    double hw[4] = {0, 0, 0, 0};
    Cover neigh[4];
    int chome = -1;
};

// Edge tags: 0..3 the sides of the lattice cell; 10 + k corridor k; 9 the outline.
constexpr int kTagOutline = 9;
// Must stay above all other tags, because code tests for tag >= kTagCorridor and then subtracts
// it: tag 12 is corridor 2.
constexpr int kTagCorridor = 10;

// Holds the inputs for one mesh and draws its layers; meant for a single run(). The geography,
// shared features and density are kept by reference and must outlive the builder.
class MeshBuilder {
public:
    MeshBuilder(const Geography& g, const SharedFeatures& sh, const Rect& r, const Density& d, MeshContent& c,
                MeshStats& s)
        : g_(g), sh_(sh), d_(d), e_(r, c, s), r_(r) {}

    void run() {
        // Has to come first: both clipOutline(), reached through cells(), and outline() read the
        // segment list it fills. The order of the other calls sets the order and the automatic
        // numbers of the records.
        collectOutline();
        cells();
        crossings();
        corridors();
        outline();
        boundaries();
        water();
        contours();
        spotHeights();
        annotations();
        parks();
    }

private:
    const Geography& g_;
    const SharedFeatures& sh_;
    const Density& d_;
    Emit e_;
    Rect r_;
    // Indices of the outline segments near this mesh, in ascending order. outline() relies on that
    // order to join neighbours, and clipOutline() skips its work when the list is empty.
    std::vector<size_t> outlineSegs_;

    std::uint64_t seed() const { return g_.seed(); }

    void collectOutline() {
        const auto& o = g_.outline();
        // The margin of 300 catches segments beyond the border that still cut cells reaching into
        // this mesh.
        Rect near = r_.expanded(300);
        for (size_t k = 0; k < o.size(); ++k) {
            P a = o[k], b = o[(k + 1) % o.size()];
            if (boundsOf({a, b}).overlaps(near)) outlineSegs_.push_back(k);
        }
    }

    // ---- Cells ----

    void cells() {
        // g_.vertex() decides where a lattice point really lies, so the index range is taken
        // generously and the bounds of each actual quad decide whether it matters.
        const double reach = 1100;
        int ia = static_cast<int>(std::floor((r_.x0 - reach) / kLatticeDx)),
            ib = static_cast<int>(std::ceil((r_.x1 + reach) / kLatticeDx));
        int ja = static_cast<int>(std::floor((r_.y0 - reach) / kLatticeDy)),
            jb = static_cast<int>(std::ceil((r_.y1 + reach) / kLatticeDy));
        // Cells ia to ib need vertices ia to ib + 1, one more than there are cells. Keeping them
        // in a table avoids asking for a shared vertex up to four times.
        int w = ib - ia + 2;
        std::vector<P> vtx(static_cast<size_t>(w) * (jb - ja + 2));
        for (int j = ja; j <= jb + 1; ++j)
            for (int i = ia; i <= ib + 1; ++i)
                vtx[static_cast<size_t>(j - ja) * w + (i - ia)] = g_.vertex(i, j);
        auto V = [&](int i, int j) { return vtx[static_cast<size_t>(j - ja) * w + (i - ia)]; };
        Rect near = r_.expanded(2);
        for (int j = ja; j <= jb; ++j)
            for (int i = ia; i <= ib; ++i) {
                // Counter-clockwise on a regular lattice, starting with the edge at lower j. This
                // order defines sides 0 to 3.
                std::vector<P> quad{V(i, j), V(i + 1, j), V(i + 1, j + 1), V(i, j + 1)};
                if (!boundsOf(quad).overlaps(near)) continue;
                Cover cover = g_.cellCover(i, j);
                if (cover == Cover::Outside || cover == Cover::Water) continue;
                // A quad that is turned over or has no area is dropped, because the inset and the
                // clipping need counter-clockwise polygons.
                if (signedArea(quad) <= 0) continue;
                cell(i, j, cover, quad);
            }
    }

    void cell(int i, int j, Cover cover, const std::vector<P>& quad) {
        CellInfo ci;
        ci.i = i;
        ci.j = j;
        ci.cover = cover;
        ci.chome = g_.cellChome(i, j);
        // A lattice edge is named by its lower end and its direction, so the two cells beside it
        // ask for the same key and agree on the road. Side 1 of cell (4, 7) is the vertical edge
        // at (5, 7), which is also side 3 of cell (5, 7).
        const int ei[4] = {i, i + 1, i, i}, ej[4] = {j, j, j + 1, j};
        const bool eh[4] = {true, false, true, false};
        const int ni[4] = {i, i + 1, i, i - 1}, nj[4] = {j - 1, j, j + 1, j};
        std::vector<double> inset(4);
        for (int s = 0; s < 4; ++s) {
            ci.road[s] = g_.edgeRoad(ei[s], ej[s], eh[s]);
            ci.hw[s] = g_.edgeHalfWidth(ei[s], ej[s], eh[s]);
            ci.neigh[s] = g_.cellCover(ni[s], nj[s]);
            // Each cell gives up half the street width on its own side; together with the
            // neighbour's inset this leaves the full width free.
            inset[s] = ci.hw[s];
        }
        Poly p{quad, {0, 1, 2, 3}};
        p = insetConvex(p, inset);
        if (p.v.empty()) return;
        // Corners are cut before the corridors and the outline are applied, so just the meeting
        // points of two streets are chamfered and the corners made by later cuts stay sharp.
        if (cover == Cover::Urban || cover == Cover::Suburban || cover == Cover::Park) {
            p = chamferCorners(p, cover == Cover::Urban ? 2.0 : 1.5,
                               [&](int t) { return t >= 0 && t < 4 && ci.road[t] != EdgeRoad::None; });
        }
        std::vector<Poly> pieces{p};
        // One polygon can become several here, or none. If none is left, the loops below do not
        // run.
        clipCorridors(pieces);
        clipOutline(pieces);
        // All pieces of the cell share this generator, so an extra draw in one drawing method
        // shifts the results of whatever follows in the same cell.
        Rng rng(hashInts(seed(), i, j, 7));
        // The largest piece carries a facility; the others are ordinary.
        size_t largest = 0;
        for (size_t k = 0; k < pieces.size(); ++k)
            if (signedArea(pieces[k].v) > signedArea(pieces[largest].v)) largest = k;
        for (size_t k = 0; k < pieces.size(); ++k) {
            const Poly& piece = pieces[k];
            // Small remnants are skipped altogether, road edges included, and use up no random
            // draws.
            if (signedArea(piece.v) < 25) continue;
            roadEdges(piece, ci);
            switch (cover) {
            case Cover::Urban:
            case Cover::Suburban:
                builtUp(piece, ci, rng, k == largest);
                break;
            case Cover::Park:
                parkCell(piece, ci, rng);
                break;
            case Cover::Field:
                fieldCell(piece, ci, rng);
                break;
            case Cover::Forest:
                forestCell(piece, ci, rng);
                break;
            default:
                break;
            }
        }
    }

    void clipCorridors(std::vector<Poly>& pieces) {
        // The margin finds corridors whose centre line passes outside the cell while their width
        // still reaches into it.
        Rect b = boundsOf(pieces[0].v).expanded(60);
        std::vector<SegmentRef> segs = g_.segmentsNear(b);
        size_t k = 0;
        // Segments are handled in groups with the same corridor number, which needs segmentsNear()
        // to return them grouped. Each group works on the pieces left by the one before.
        while (k < segs.size()) {
            int ci = segs[k].corridor;
            size_t end = k;
            while (end < segs.size() && segs[end].corridor == ci) ++end;
            const Corridor& c = g_.corridors()[ci];
            std::vector<Poly> next;
            for (Poly& piece : pieces) {
                P cen = centroid(piece.v);
                double radius = 0;
                // Radius of a circle around the centroid that encloses the whole piece, used below
                // to skip pieces the corridor cannot touch.
                for (const P& q : piece.v) radius = std::max(radius, distance(q, cen));
                double best = 1e18, bestArc = 0;
                P bestQ, bestT;
                for (size_t s = k; s < end; ++s) {
                    P a = c.centre[segs[s].index], bb = c.centre[segs[s].index + 1];
                    P ab = bb - a;
                    double l2 = dot(ab, ab);
                    // Position of the nearest point on the segment, held between its ends. A
                    // segment of length 0 would divide by zero, so its start is used.
                    double t = l2 > 0 ? std::clamp(dot(cen - a, ab) / l2, 0.0, 1.0) : 0.0;
                    P q = a + ab * t;
                    double d = distance(cen, q);
                    if (d < best) {
                        best = d;
                        bestQ = q;
                        bestT = normalized(ab);
                        bestArc = c.arcs[segs[s].index] + t * std::sqrt(l2);
                    }
                }
                // The width is taken at the nearest point, as it can change along the corridor,
                // for example at stations. Rivers with a half width of 50 or more get 45 extra on
                // each side, which leaves room for the lines that river() draws 28 outside the
                // water: at 60 the blocks stop at 105 and those lines run at 88.
                double hw = c.halfWidthAt(bestArc);
                if (c.kind == CorridorKind::River)
                    hw += hw >= 50 ? 45 : 6;
                else if (c.kind == CorridorKind::Canal)
                    hw += 6;
                // When the nearest point is an end of the corridor, the straight strip below would
                // reach on past that end. A piece whose centroid is farther from the end than the
                // half width is therefore kept whole.
                bool atEnd = bestArc < 0.5 || bestArc > c.arcs.back() - 0.5;
                if (best > radius + hw || (atEnd && best > hw)) {
                    next.push_back(std::move(piece));
                    continue;
                }
                P n = perpLeft(bestT);
                double c0 = dot(n, bestQ);
                // The strip between c0 - hw and c0 + hw is removed, leaving a part on either side.
                // The bend of the corridor is replaced by its tangent at the nearest point. The
                // new edges carry the corridor's tag, from which edgeCode() later finds the road
                // line to draw.
                Poly l = clipHalfPlane(piece, n, c0 + hw, kTagCorridor + ci);
                Poly r = clipHalfPlane(piece, n * -1.0, -(c0 - hw), kTagCorridor + ci);
                if (l.v.size() >= 3 && signedArea(l.v) > 20) next.push_back(std::move(l));
                if (r.v.size() >= 3 && signedArea(r.v) > 20) next.push_back(std::move(r));
            }
            pieces.swap(next);
            // With nothing left there is no need to look at the remaining corridors.
            if (pieces.empty()) return;
            k = end;
        }
    }

    void clipOutline(std::vector<Poly>& pieces) {
        if (outlineSegs_.empty()) return;
        const auto& o = g_.outline();
        std::vector<Poly> next;
        for (Poly& piece : pieces) {
            P cen = centroid(piece.v);
            double radius = 0;
            for (const P& q : piece.v) radius = std::max(radius, distance(q, cen));
            double best = 1e18;
            size_t bk = 0;
            P bq;
            for (size_t k : outlineSegs_) {
                P a = o[k], b = o[(k + 1) % o.size()];
                P ab = b - a;
                double l2 = dot(ab, ab);
                double t = l2 > 0 ? std::clamp(dot(cen - a, ab) / l2, 0.0, 1.0) : 0.0;
                double d = distance(cen, a + ab * t);
                if (d < best) {
                    best = d;
                    bk = k;
                    bq = a + ab * t;
                }
            }
            // Blocks stay 15 back from outline segments of kind 1 and reach right up to the
            // others.
            double margin = g_.outlineKinds()[bk] == 1 ? 15 : 0;
            // Same circle test as for corridors: no point of the piece comes within the margin of
            // the outline, so it needs no cut.
            if (best > radius + margin) {
                next.push_back(std::move(piece));
                continue;
            }
            P a = o[bk], b = o[(bk + 1) % o.size()];
            P n = perpLeft(normalized(b - a));
            // The side to keep is found by testing a point 3 away from the outline instead of
            // relying on the direction in which the outline runs.
            if (!g_.insideOutline(bq + n * 3)) n = n * -1.0;
            Poly kept = clipHalfPlane(piece, n, dot(n, bq) + margin, kTagOutline);
            if (kept.v.size() >= 3 && signedArea(kept.v) > 20) next.push_back(std::move(kept));
        }
        pieces.swap(next);
    }

    // Gives the line code for a block edge, where 0 means that nothing is drawn. Edges along the
    // outline end at 0 as well, since outline() draws that line itself.
    int edgeCode(int tag, const CellInfo& ci) const {
        if (tag >= 0 && tag < 4) {
            switch (ci.road[tag]) {
            case EdgeRoad::Collector:
            case EdgeRoad::Local:
                return 2103;
            case EdgeRoad::Alley:
                return 2106;
            case EdgeRoad::None:
                return 0;
            }
        }
        if (tag >= kTagCorridor) {
            const Corridor& c = g_.corridors()[tag - kTagCorridor];
            if (c.kind == CorridorKind::MainRoad) return 2101;
            // A main road gets its edge line beside any cover, while rivers, canals and railways
            // get a street edge only in built-up cells and parks.
            bool built = ci.cover == Cover::Urban || ci.cover == Cover::Suburban || ci.cover == Cover::Park;
            return built ? 2103 : 0; // a street along the river or the railway
        }
        return 0;
    }

    // The road edges of a block: runs of edges drawn with the same code.
    void roadEdges(const Poly& piece, const CellInfo& ci) {
        size_t n = piece.v.size();
        std::vector<int> codes(n);
        for (size_t k = 0; k < n; ++k) codes[k] = edgeCode(piece.tag[k], ci);
        // Looks for an edge whose code differs from the one before it, so that a run passing index
        // 0 is not split. For codes A, A, B, A the start is 2, and edges 3, 0 and 1 become one
        // line.
        size_t start = 0;
        while (start < n && codes[start] == codes[(start + n - 1) % n]) ++start;
        // All edges have the same code, so there is no place to start a run and the ring is drawn
        // closed.
        if (start == n) {
            if (codes[0]) e_.closedLine(codes[0], piece.v);
            return;
        }
        size_t k = start;
        do {
            int code = codes[k];
            Line run{piece.v[k]};
            size_t m = k;
            // Testing the first edge is enough: main roads have a code that no other edge returns,
            // so a run does not mix them with other streets.
            bool mainRoad = piece.tag[k] >= kTagCorridor &&
                            g_.corridors()[piece.tag[k] - kTagCorridor].kind == CorridorKind::MainRoad;
            while (true) {
                run.push_back(piece.v[(m + 1) % n]);
                m = (m + 1) % n;
                // The test for start ends the last run after one full turn; comparing codes alone
                // would let a run continue into the first one.
                if (m == start || codes[m] != code) break;
            }
            if (code) {
                e_.line(code, run);
                // The ring is counter-clockwise, so a negative offset moves the line to the right,
                // out of the block and 3.5 onto the road.
                if (mainRoad && ci.cover == Cover::Urban && lineLength(run) > 12)
                    e_.line(2215, offsetLine(run, -3.5));
            }
            k = m;
        } while (k != start);
    }

    // ---- Built-up blocks ----

    void builtUp(const Poly& piece, const CellInfo& ci, Rng& rng, bool facilityPiece) {
        const std::vector<P>& ring = piece.v;
        P cen = centroid(ring);
        double area = signedArea(ring);
        double commerce = g_.commerce(cen);
        // A cell without a chome leaves the town name empty, and facility names are then formed
        // without that prefix.
        const Chome* ch = ci.chome >= 0 ? &g_.chomes()[ci.chome] : nullptr;
        const std::string town = ch ? g_.towns()[ch->town].name : std::string();
        // A municipal office, a landmark or a facility takes the whole block.
        if (facilityPiece) {
            // Fixed features come before any random choice. They are tried on the largest piece
            // alone, so a block cut by a corridor does not get them twice. If landmark() does not
            // know the kind, the block goes on as an ordinary one.
            for (const Municipality& m : g_.municipalities())
                if (pointInPolygon(ring, m.seed)) {
                    office(ring, m);
                    return;
                }
            for (const Landmark& l : g_.landmarks())
                if (pointInPolygon(ring, l.pos) && landmark(ring, l, rng)) return;
        }
        // One value per cell, taken from a hash and not from rng. It selects a facility at the low
        // end below and a small public office above 0.90 further down; the facility shares add up
        // to less than 0.16, so the two uses do not overlap.
        double r = unitFromHash(hashInts(seed(), ci.i, ci.j, 99));
        bool urban = ci.cover == Cover::Urban;
        if (facilityPiece && area > 2200 && commerce < 0.6) {
            double t = urban ? 0 : 0.002;
            // t grows with every test, so each facility owns a slice of the range. In an urban
            // cell r below 0.022 is a school, up to 0.034 a shrine, up to 0.045 a temple. Where a
            // condition before the && fails, t is not raised and the following slices move down.
            if (r < (t += 0.022)) return school(ring, town, rng, ci);
            if (r < (t += 0.012)) return shrine(ring, rng);
            if (r < (t += 0.011)) return temple(ring, rng);
            if (r < (t += urban ? 0.013 : 0.03)) return smallPark(ring, town + ordinal(ci), rng);
            if (r < (t += 0.012)) return parking(ring);
            if (urban && r < (t += 0.005)) return hospital(ring, town, rng);
            if (!urban && r < (t += 0.04)) return estate(ring, town, rng);
            bool lowland = g_.elevation(cen) < 4 && cen.x > -14000;
            if (lowland && r < (t += 0.025)) return factory(ring, town, rng);
        }
        // The reclaimed land along the bay: warehouses, yards and works.
        double port = g_.portness(cen);
        if (port > 0.5 && commerce < 0.5 && area > 1500) {
            // Uses a hash of its own, independent of r: 35% warehouse, 12% factory, 11% yard and
            // 8% parking. The remaining third goes on to ordinary building lots.
            double q = unitFromHash(hashInts(seed(), ci.i, ci.j, 96));
            if (q < 0.35) return warehouse(ring, rng);
            if (q < 0.47) return factory(ring, town, rng);
            if (q < 0.58) return yard(ring);
            if (q < 0.66) return parking(ring);
        }
        // Suburban blocks are partly still fields.
        if (!urban && rng.chance(0.35)) {
            fieldCell(piece, ci, rng);
            return;
        }
        double cm = std::min(1.0, commerce * 1.15);
        // Squaring keeps lots close to residential size until commerce is strong. At commerce 0.5,
        // cm is 0.575 and its square 0.33, a third of the way to the commercial size; from about
        // 0.87 on the full size applies.
        double target = d_.lotResidential + (d_.lotCommercial - d_.lotResidential) * cm * cm;
        if (port > 0.5) target *= 3;
        if (!urban) target *= 1.6;
        std::vector<std::vector<P>> lots;
        splitLots(ring, target, rng, 0, lots);
        double empty = urban ? d_.emptyLot : d_.emptyLot * 2.2;
        std::vector<std::pair<double, std::vector<P>>> built;
        for (const auto& lot : lots) {
            if (rng.chance(empty)) continue;
            double setback = commerce > 0.4 ? rng.uniform(0.2, 0.7) : rng.uniform(0.6, 1.6);
            double coverage = commerce > 0.4 ? 1.0 : (urban ? 0.62 : 0.5);
            std::vector<P> fp = footprint(lot, setback, coverage, rng);
            if (fp.empty()) continue;
            double a = std::fabs(signedArea(fp));
            // Chance of code 3002 instead of 3001. An urban building of 400 square metres at
            // commerce 0.2 gets 0.1 + 0.15 + 0.3 = 0.55.
            double solid = (urban ? 0.1 : 0.05) + 0.75 * commerce + (a > 350 ? 0.3 : 0);
            int code = rng.chance(solid) ? 3002 : 3001;
            e_.building(code, fp);
            built.emplace_back(a, fp);
            // A few names on the larger buildings.
            if (code == 3002 && a > 700 && rng.chance(0.06)) {
                std::string name =
                    makeShortName(rng) + sj(commerce > 0.3 ? "ビル" : pick(kBuildingSuffix, rng.next()));
                e_.text(commerce > 0.3 ? 8136 : 8137, centroid(fp), name, 4.5, 4.5, 0.4);
            }
        }
        // Everything below refers to the largest building, so at least one is needed.
        if (built.empty()) return;
        // Public offices inside ordinary blocks.
        std::sort(built.begin(), built.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        P c = centroid(built.front().second);
        if (facilityPiece) {
            if (r > 0.90 && r < 0.915) {
                e_.point(3510, c);
                e_.text(8131, c + P{0, -9}, town + sj("郵便局"), 4.5, 4.5, 0.3);
            } else if (r > 0.93 && r < 0.935) {
                e_.point(3536, c);
                e_.text(8131, c + P{0, -9}, town + sj("消防出張所"), 4.5, 4.5, 0.3);
            } else if (r > 0.95 && r < 0.953) {
                e_.point(3525, c);
                e_.text(8131, c + P{0, -9}, town + sj("図書館"), 4.5, 4.5, 0.3);
            } else if (r > 0.96 && r < 0.985) {
                e_.point(3522, c);
            } else if (r > 0.985 && r < 0.99) {
                e_.point(3524, c);
            } else if (r > 0.99 && r < 0.993) {
                e_.point(3556, c);
            }
        }
        // A police box at some junctions of the main streets.
        if (ci.i % 7 == 0 && ci.j % 6 == 0 && unitFromHash(hashInts(seed(), ci.i, ci.j, 98)) < 0.35)
            e_.point(3532, ring[0] + normalized(c - ring[0]) * 5);
    }

    void office(const std::vector<P>& ring, const Municipality& m) {
        Frame f = frameOf(ring);
        e_.building(3002, rectIn(ring, f, 0.12, 0.88, 0.2, 0.75));
        e_.building(3002, rectIn(ring, f, 0.15, 0.45, 0.8, 0.95));
        // Wards and cities share one symbol and one ending; all other kinds use the second pair.
        bool ward = m.kind == MuniKind::Ward || m.kind == MuniKind::City;
        P c = f.at(0.5, 0.47);
        e_.point(ward ? 3538 : 3539, c);
        e_.text(8131, f.at(0.5, 0.1), m.name + sj(ward ? "役所" : "役場"), 6, 6, 0.6);
        e_.closedLine(6102, rectIn(ring, f, 0.02, 0.98, 0.02, 0.98));
    }

    // Returns false when the kind has no drawing, so that the caller can treat the block in
    // another way. Nothing has been emitted in that case.
    bool landmark(const std::vector<P>& ring, const Landmark& l, Rng& rng) {
        Frame f = frameOf(ring);
        switch (l.kind) {
        case 0:
        case 6:
            e_.building(3002, rectIn(ring, f, 0.08, 0.92, 0.1, 0.9));
            if (l.kind == 6) e_.point(3503, f.at(0.5, 0.5));
            e_.text(l.kind == 6 ? 8131 : 8136, f.at(0.5, 0.5), l.name, 7, 7, 0.8);
            return true;
        case 1: {
            std::vector<P> base = rectIn(ring, f, 0.35, 0.65, 0.3, 0.7);
            e_.closedLine(4241, base);
            e_.point(4221, centroid(base));
            e_.text(8142, f.at(0.5, 0.1), l.name, 7, 7, 0.8);
            return true;
        }
        case 2:
            temple(ring, rng, &l.name);
            return true;
        case 3:
            shrine(ring, rng, &l.name);
            return true;
        case 4:
            // Four blocks side by side, 0.17 of the width each with gaps of 0.06, every second one
            // shifted back by 0.1.
            for (int k = 0; k < 4; ++k)
                e_.building(3002, rectIn(ring, f, 0.08 + 0.23 * k, 0.25 + 0.23 * k, 0.15 + 0.1 * (k % 2),
                                         0.55 + 0.1 * (k % 2)));
            e_.building(3002, rectIn(ring, f, 0.1, 0.9, 0.7, 0.9));
            e_.point(3517, f.at(0.5, 0.62));
            e_.text(8132, f.at(0.5, 0.05), l.name, 7, 7, 0.8);
            return true;
        case 5: {
            // The radii are fractions of the frame's extents and the rotation follows its u axis,
            // so the oval lies along the longest edge of the block.
            std::vector<P> bowl = ellipse(f.at(0.5, 0.5), (f.u1 - f.u0) * 0.38, (f.v1 - f.v0) * 0.36,
                                          std::atan2(f.u.y, f.u.x) / kRad, 24);
            e_.building(3002, bowl);
            e_.text(8138, f.at(0.5, 0.5), l.name, 7, 7, 0.8);
            return true;
        }
        default:
            return false;
        }
    }

    void trees(const std::vector<P>& ring, double spacing, int code, std::uint64_t h, double margin = 3) {
        Rect b = boundsOf(ring);
        Poly in = insetConvex(toPoly(ring), std::vector<double>(ring.size(), margin));
        if (in.v.empty()) return;
        // The grid is snapped to multiples of the spacing in map coordinates, not to the block.
        // With spacing 10 and a left bound of 123 it starts at 120, so areas with the same spacing
        // share one grid.
        double x0 = std::floor(b.x0 / spacing) * spacing, y0 = std::floor(b.y0 / spacing) * spacing;
        for (double y = y0; y <= b.y1; y += spacing)
            for (double x = x0; x <= b.x1; x += spacing) {
                // The shift of a symbol comes from its grid position and h, at most 0.35 of the
                // spacing each way. Neighbouring symbols therefore keep at least 0.3 of the
                // spacing apart along a grid row or column before they are tested against the
                // inset area.
                std::uint64_t k = hashInts(h, static_cast<std::int64_t>(x), static_cast<std::int64_t>(y));
                P p{x + (unitFromHash(k) - 0.5) * spacing * 0.7,
                    y + (unitFromHash(mix64(k)) - 0.5) * spacing * 0.7};
                if (pointInPolygon(in.v, p)) e_.point(code, p);
            }
    }

    // Facilities of the same town are told apart by a number: 第二, 第三, ...
    std::string ordinal(const CellInfo& ci) const {
        // A hash and not rng, so the name costs no draw and a cell gets the same answer each time.
        // A quarter of the cells get no number; the values 1 to 3 give numbers two to four.
        int n = static_cast<int>(hashInts(seed(), ci.i, ci.j, 97) % 4);
        return n == 0 ? std::string() : sj("第") + kanjiNumber(n + 1);
    }

    void school(const std::vector<P>& ring, const std::string& town, Rng& rng, const CellInfo& ci) {
        Frame f = frameOf(ring);
        // The ground takes the half beside the longest edge, the buildings stand behind it.
        std::vector<P> ground = rectIn(ring, f, 0.05, 0.95, 0.05, 0.55);
        e_.closedLine(6201, ground);
        e_.point(6212, centroid(ground));
        std::vector<P> main = rectIn(ring, f, 0.08, 0.9, 0.62, 0.77);
        e_.building(3002, main);
        e_.building(3002, rectIn(ring, f, 0.08, 0.35, 0.82, 0.96));
        e_.closedLine(3402, rectIn(ring, f, 0.6, 0.85, 0.84, 0.95));
        e_.closedLine(6102, rectIn(ring, f, 0.01, 0.99, 0.01, 0.99));
        // Depends on the lattice position alone. The remainder test also works for negative sums,
        // since a multiple of 3 leaves 0 either way.
        bool junior = (ci.i + ci.j) % 3 == 0;
        e_.point(3515, centroid(main));
        e_.text(8132, centroid(ground), town + ordinal(ci) + sj(junior ? "中学校" : "小学校"), 5, 5, 0.6);
        (void)rng;
    }

    void shrine(const std::vector<P>& ring, Rng& rng, const std::string* name = nullptr) {
        Frame f = frameOf(ring);
        // The trees are spread over the whole ground, and the halls are placed without regard to
        // them.
        trees(ring, 10, 6321, rng.next(), 2);
        std::vector<P> hall = rectIn(ring, f, 0.42, 0.6, 0.55, 0.72);
        e_.building(3001, hall);
        e_.building(3001, rectIn(ring, f, 0.65, 0.78, 0.6, 0.7));
        e_.point(4232, f.at(0.5, 0.12));
        e_.point(3528, centroid(hall));
        // A name is drawn only if none was given, so a landmark shrine uses one random draw fewer.
        std::string n = name ? *name : sj(pick(kShrines, rng.next()));
        // Shrine names are written vertically beside the hall.
        e_.text(8134, f.at(0.3, 0.5), n, 5, 5, 0.6, 0, true);
    }

    void temple(const std::vector<P>& ring, Rng& rng, const std::string* name = nullptr) {
        Frame f = frameOf(ring);
        std::vector<P> hall = rectIn(ring, f, 0.3, 0.65, 0.5, 0.8);
        e_.building(3002, hall);
        e_.building(3001, rectIn(ring, f, 0.72, 0.93, 0.55, 0.75));
        std::vector<P> graves = rectIn(ring, f, 0.06, 0.94, 0.06, 0.4);
        e_.closedLine(6201, graves);
        Frame gf = frameOf(graves);
        // Five steps along the plot by three across it give 15 symbols, placed in the frame of the
        // plot itself and not of the whole block.
        for (double u = 0.1; u < 0.95; u += 0.18)
            for (double v = 0.2; v < 0.9; v += 0.3) e_.point(4201, gf.at(u, v));
        e_.point(6205, centroid(graves));
        e_.point(3529, centroid(hall));
        e_.text(8134, f.at(0.47, 0.9), name ? *name : sj(pick(kTemples, rng.next())), 5, 5, 0.6);
    }

    void smallPark(const std::vector<P>& ring, const std::string& town, Rng& rng) {
        Poly in = insetConvex(toPoly(ring), std::vector<double>(ring.size(), 1.5));
        if (in.v.empty()) return;
        e_.closedLine(6110, in.v);
        // Trees along the fence, an open ground in the middle.
        for (size_t k = 0; k < in.v.size(); ++k) {
            P a = in.v[k], b = in.v[(k + 1) % in.v.size()];
            double l = distance(a, b);
            P n = perpLeft(normalized(b - a));
            // Symbols start 6 from a corner, stand 9 apart and stop 4 before the next corner, all
            // 4 inside the fence. An edge of 30 gets three, at 6, 15 and 24; one of 10 or less
            // gets none.
            for (double s = 6; s < l - 4; s += 9) e_.point(6321, a + (b - a) * (s / l) + n * 4);
        }
        P c = centroid(in.v);
        e_.point(6221, c);
        e_.text(8162, c + P{0, -8}, town + sj(rng.chance(0.7) ? "公園" : "児童遊園"), 4.5, 4.5, 0.4);
    }

    void parking(const std::vector<P>& ring) {
        Poly in = insetConvex(toPoly(ring), std::vector<double>(ring.size(), 1.0));
        if (in.v.empty()) return;
        e_.closedLine(6102, in.v);
        e_.point(6214, centroid(in.v));
    }

    void hospital(const std::vector<P>& ring, const std::string& town, Rng& rng) {
        Frame f = frameOf(ring);
        std::vector<P> main = rectIn(ring, f, 0.1, 0.9, 0.15, 0.65);
        e_.building(3002, main);
        e_.building(3002, rectIn(ring, f, 0.15, 0.5, 0.72, 0.95));
        e_.point(3521, centroid(main));
        e_.text(8133, f.at(0.5, 0.05),
                rng.chance(0.5) ? town + sj("病院") : makeShortName(rng) + sj("中央病院"), 5, 5, 0.5);
    }

    void estate(const std::vector<P>& ring, const std::string& town, Rng& rng) {
        Frame f = frameOf(ring);
        double depth = f.v1 - f.v0;
        // One row for each full 26 of depth, but at least one. A depth of 100 gives 3 rows, the
        // first from 0.083 to 0.193 of the depth, as the buildings are 11 deep.
        int rows = std::max(1, static_cast<int>(depth / 26));
        for (int k = 0; k < rows; ++k) {
            double v0 = (k + 0.25) / rows, v1 = v0 + 11.0 / depth;
            e_.building(3002, rectIn(ring, f, 0.1, 0.9, v0, std::min(0.97, v1)));
        }
        e_.text(8137, f.at(0.5, 0.08),
                rng.chance(0.5) ? town + sj("団地") : sj("都営") + town + sj("アパート"), 5, 5, 0.5);
    }

    void warehouse(const std::vector<P>& ring, Rng& rng) {
        Frame f = frameOf(ring);
        // The halls share 0.92 of the width with a gap of 0.06 before each one: three of them span
        // 0.06 to 0.31, 0.37 to 0.61 and 0.67 to 0.92. The depth is drawn separately for each
        // hall.
        int n = rng.range(1, 3);
        for (int k = 0; k < n; ++k)
            e_.building(
                3002, rectIn(ring, f, 0.06 + k * 0.92 / n, (k + 1) * 0.92 / n, 0.12, rng.uniform(0.6, 0.9)));
        e_.point(3549, f.at(0.5, 0.95));
        e_.closedLine(6102, rectIn(ring, f, 0.01, 0.99, 0.01, 0.99));
        if (rng.chance(0.3)) e_.text(8135, f.at(0.5, 0.5), makeShortName(rng) + sj("倉庫"), 5, 5, 0.5);
    }

    void yard(const std::vector<P>& ring) {
        Poly in = insetConvex(toPoly(ring), std::vector<double>(ring.size(), 1.0));
        if (in.v.empty()) return;
        e_.closedLine(6101, in.v);
        e_.point(6216, centroid(in.v));
    }

    void factory(const std::vector<P>& ring, const std::string& town, Rng& rng) {
        Frame f = frameOf(ring);
        e_.building(3002, rectIn(ring, f, 0.05, 0.6, 0.1, 0.9));
        e_.building(3001, rectIn(ring, f, 0.65, 0.95, 0.1, 0.45));
        e_.building(3001, rectIn(ring, f, 0.68, 0.92, 0.55, 0.85));
        e_.point(4220, f.at(0.8, 0.5));
        e_.point(3545, f.at(0.3, 0.5));
        e_.closedLine(6101, rectIn(ring, f, 0.01, 0.99, 0.01, 0.99));
        e_.text(8135, f.at(0.33, 0.5), makeShortName(rng) + sj("工業") + town + sj("工場"), 4.5, 4.5, 0.4);
    }

    // ---- Parks, fields, forest ----

    void parkCell(const Poly& piece, const CellInfo& ci, Rng& rng) {
        int pk = g_.cellPark(ci.i, ci.j);
        // A park cell that belongs to no listed park is handled as kind 0, which takes the default
        // branch.
        int kind = pk >= 0 ? g_.parks()[pk].kind : 0;
        const std::vector<P>& ring = piece.v;
        switch (kind) {
        case 2: // cemetery
            trees(ring, 30, 6321, rng.next(), 4);
            {
                Frame f = frameOf(ring);
                // Eight columns by six rows of symbols, placed by fractions of the frame, so their
                // distances grow with the cell.
                for (double u = 0.1; u < 0.95; u += 0.12)
                    for (double v = 0.1; v < 0.95; v += 0.16) e_.point(4201, f.at(u, v));
                e_.point(6205, centroid(ring));
            }
            break;
        case 3: // palace grounds: dense woods
            trees(ring, d_.treeSpacing * 0.8, rng.chance(0.3) ? 6323 : 6321, rng.next(), 2);
            break;
        case 4:
            trees(ring, d_.treeSpacing * 0.7, rng.chance(0.5) ? 6323 : 6321, rng.next(), 2);
            break;
        case 5: // airfield
            trees(ring, 80, 6336, rng.next(), 5);
            break;
        default:
            trees(ring, d_.treeSpacing, 6321, rng.next(), 3);
            if (rng.chance(0.35)) {
                Frame f = frameOf(ring);
                // The three control points are in a braced list, which is evaluated from left to
                // right, so the random draws come in a fixed order.
                Line path = splineThrough({f.at(0.0, rng.uniform(0.2, 0.8)), f.at(0.5, rng.uniform(0.3, 0.7)),
                                           f.at(1.0, rng.uniform(0.2, 0.8))},
                                          4);
                // Keep the path inside the cell.
                Line inside;
                for (const P& p : path)
                    if (pointInPolygon(ring, p)) inside.push_back(p);
                // A handful of leftover points would make a stub rather than a path.
                if (inside.size() > 3) e_.line(2110, inside);
            }
            break;
        }
        // A fence or hedge where the grounds meet a street.
        for (size_t k = 0; k < ring.size(); ++k) {
            // Only lattice sides with a street get a fence. Edges cut by a corridor or the outline
            // have other tags and are passed over.
            int t = piece.tag[k];
            if (t >= 0 && t < 4 && ci.road[t] != EdgeRoad::None) {
                P a = ring[k], b = ring[(k + 1) % ring.size()];
                P n = perpLeft(normalized(b - a));
                e_.line(kind == 2 ? 6101 : 6110, {a + n * 1.5, b + n * 1.5});
            }
        }
    }

    void fieldCell(const Poly& piece, const CellInfo& ci, Rng& rng) {
        const std::vector<P>& ring = piece.v;
        P c = centroid(ring);
        double h = g_.elevation(c);
        // The indices are divided by 3, so neighbouring cells share this value and the same crop
        // covers a patch of fields. Division rounds towards zero, which makes the patch around
        // index 0 five cells wide.
        std::uint64_t region = hashInts(seed(), ci.i / 3, ci.j / 3, 31);
        double r = unitFromHash(region);
        int crop = 6313;
        bool wet = h < 90 && g_.valleyDistance(c) < 500;
        // In wet ground 60% of the patches take the first crop. The rest, like dry ground, follow
        // the other shares: above 0.93 one of two crops chosen by longitude, above 0.88 another,
        // and otherwise the default.
        if (wet && r < 0.6)
            crop = 6311;
        else if (r > 0.93)
            crop = c.x < -30000 ? 6318 : 6317;
        else if (r > 0.88)
            crop = 6319;
        trees(ring, 30, crop, rng.next(), 4);
        // Field boundaries where no street runs.
        size_t n = ring.size();
        for (size_t k = 0; k < n; ++k) {
            int t = piece.tag[k];
            // A side without a street is drawn only when there is a field on the other side. Where
            // a forest follows, forestCell() draws the border with its own code.
            if (t >= 0 && t < 4 && ci.road[t] == EdgeRoad::None && ci.neigh[t] != Cover::Field) continue;
            if (t >= 0 && t < 4 && ci.road[t] == EdgeRoad::None) e_.line(6302, {ring[k], ring[(k + 1) % n]});
        }
        // A farmhouse now and then, near a road.
        if (rng.chance(0.14)) {
            Frame f = frameOf(ring);
            e_.building(3001, rectIn(ring, f, 0.08, 0.3, 0.06, 0.25));
            e_.building(3001, rectIn(ring, f, 0.34, 0.46, 0.06, 0.18));
            e_.closedLine(6110, rectIn(ring, f, 0.04, 0.5, 0.03, 0.3));
        }
    }

    void forestCell(const Poly& piece, const CellInfo& ci, Rng& rng) {
        const std::vector<P>& ring = piece.v;
        P c = centroid(ring);
        double h = g_.elevation(c);
        // The noise varies over distances of about 800, so the type of wood changes in patches
        // larger than the cells' own random values would give.
        double plantation = valueNoise(seed() + 77, c.x / 800, c.y / 800);
        int code = (h > 350 && plantation > -0.2) || plantation > 0.35 ? 6323 : 6321;
        // This comes last and replaces the choice above, but only on low ground with strongly
        // negative noise.
        if (h < 150 && plantation < -0.6) code = 6331;
        trees(ring, d_.forestSpacing, code, rng.next(), 2);
        size_t n = ring.size();
        for (size_t k = 0; k < n; ++k) {
            int t = piece.tag[k];
            // The border is drawn towards open or built-up land where no street separates the two.
            // Towards another forest cell nothing is drawn, so the woods look continuous.
            if (t >= 0 && t < 4 && ci.neigh[t] != Cover::Forest && ci.neigh[t] != Cover::Water &&
                ci.neigh[t] != Cover::Outside && ci.road[t] == EdgeRoad::None)
                e_.line(6301, {ring[k], ring[(k + 1) % n]});
        }
        // Houses along the valley roads.
        if (g_.valleyDistance(c) < 400 && h < 700) {
            for (size_t k = 0; k < n; ++k) {
                int t = piece.tag[k];
                if (t < kTagCorridor || g_.corridors()[t - kTagCorridor].kind != CorridorKind::MainRoad)
                    continue;
                P a = ring[k], b = ring[(k + 1) % n];
                double l = distance(a, b);
                P u = normalized(b - a), v = perpLeft(u);
                // Steps of at least 14 are longer than the widest house at 12, so houses on one
                // edge do not overlap, and stopping 12 before the end keeps them from passing the
                // corner. The left normal puts them 3 to 8 inside the cell.
                for (double s = rng.uniform(3, 12); s < l - 12; s += rng.uniform(14, 34)) {
                    if (!rng.chance(0.55)) continue;
                    double w = rng.uniform(7, 12), d = rng.uniform(6, 10), off = rng.uniform(3, 8);
                    P o = a + u * s + v * off;
                    e_.building(3001, {o, o + u * w, o + u * w + v * d, o + v * d});
                }
            }
        }
    }

    // Bridges where a street crosses a river or canal, level crossings where it crosses a railway.
    void crossings() {
        const double reach = 1100;
        int ia = static_cast<int>(std::floor((r_.x0 - reach) / kLatticeDx)),
            ib = static_cast<int>(std::ceil((r_.x1 + reach) / kLatticeDx));
        int ja = static_cast<int>(std::floor((r_.y0 - reach) / kLatticeDy)),
            jb = static_cast<int>(std::ceil((r_.y1 + reach) / kLatticeDy));
        Rect near = r_.expanded(5);
        for (int j = ja; j <= jb; ++j)
            for (int i = ia; i <= ib; ++i)
                for (bool horizontal : {true, false}) {
                    // A street edge is reached once, through its lower end and its direction, so a
                    // crossing is not drawn twice from the two cells beside it.
                    P a = g_.vertex(i, j), b = horizontal ? g_.vertex(i + 1, j) : g_.vertex(i, j + 1);
                    Rect eb = boundsOf({a, b});
                    if (!eb.overlaps(near)) continue;
                    EdgeRoad road = g_.edgeRoad(i, j, horizontal);
                    if (road == EdgeRoad::None || road == EdgeRoad::Alley) continue;
                    std::vector<SegmentRef> segs = g_.segmentsNear(eb.expanded(5));
                    if (segs.empty()) continue;
                    double hwRoad = g_.edgeHalfWidth(i, j, horizontal);
                    // Segments of one corridor follow each other, so comparing with the last
                    // number is enough to handle each corridor once per street.
                    int last = -1;
                    for (const SegmentRef& s : segs) {
                        if (s.corridor == last) continue;
                        last = s.corridor;
                        const Corridor& c = g_.corridors()[s.corridor];
                        // Main roads meet streets at a junction and need no structure; of the
                        // railways only railKind 0 gets crossings.
                        if (c.kind == CorridorKind::MainRoad ||
                            (c.kind == CorridorKind::Rail && c.railKind != 0))
                            continue;
                        crossing(c, s.corridor, segs, a, b, hwRoad);
                    }
                }
    }

    void crossing(const Corridor& c, int ci, const std::vector<SegmentRef>& segs, P a, P b, double hwRoad) {
        // Where along the street the corridor's cut lies.
        const int steps = 48;
        // Samples 49 points along the street and keeps the first and last that lie inside the
        // corridor; -1 means none so far. A street that dips into a winding river twice is treated
        // as one crossing.
        int first = -1, lastIn = -1;
        for (int k = 0; k <= steps; ++k) {
            P p = lerp(a, b, static_cast<double>(k) / steps);
            double best = 1e18, arc = 0;
            for (const SegmentRef& s : segs) {
                if (s.corridor != ci) continue;
                P q0 = c.centre[s.index], q1 = c.centre[s.index + 1];
                P qd = q1 - q0;
                double l2 = dot(qd, qd);
                double t = l2 > 0 ? std::clamp(dot(p - q0, qd) / l2, 0.0, 1.0) : 0.0;
                double d = distance(p, q0 + qd * t);
                if (d < best) {
                    best = d;
                    arc = c.arcs[s.index] + t * std::sqrt(l2);
                }
            }
            if (c.kind == CorridorKind::Rail && c.stationBump(arc) > 0)
                return; // no crossing through a station
            // The extra 6 beside water matches the strip that clipCorridors() removes for canals
            // and narrower rivers, so the bridge reaches the blocks.
            double hw = c.halfWidthAt(arc) + (c.kind == CorridorKind::Rail ? 0 : 6);
            if (best < hw) {
                if (first < 0) first = k;
                lastIn = k;
            }
        }
        if (first < 0 || first == 0 || lastIn == steps) return; // the street ends in it rather than crossing
        P u = normalized(b - a), n = perpLeft(u);
        // The structure extends one sample beyond the corridor on both sides, which stays in range
        // after the test above. On a street of 240 a sample is 5, so hits from 20 to 25 give a
        // bridge from 95 to 130.
        P p0 = lerp(a, b, static_cast<double>(first - 1) / steps),
          p1 = lerp(a, b, static_cast<double>(lastIn + 1) / steps);
        int code = c.kind == CorridorKind::Rail ? 2428 : 2203;
        e_.line(code, {p0 + n * hwRoad, p1 + n * hwRoad});
        e_.line(code, {p0 - n * hwRoad, p1 - n * hwRoad});
        (void)u;
    }

    // ---- Corridors ----

    void corridors() {
        // The margin brings in centre lines just outside the mesh whose side lines or symbols
        // still fall into it. Emit cuts away the excess.
        Rect near = r_.expanded(60);
        for (size_t ci = 0; ci < g_.corridors().size(); ++ci) {
            const Corridor& c = g_.corridors()[ci];
            for (auto [a, b] : runsNear(c, near)) {
                switch (c.kind) {
                case CorridorKind::River:
                case CorridorKind::Canal:
                    river(c, a, b);
                    break;
                case CorridorKind::Rail:
                    rail(c, a, b);
                    break;
                case CorridorKind::MainRoad:
                    road(c, a, b);
                    break;
                }
            }
        }
    }

    void river(const Corridor& c, size_t a, size_t b) {
        e_.line(5102, offsetRun(c, a, b, [&](double s) { return c.halfWidthAt(s); }));
        e_.line(5102, offsetRun(c, a, b, [&](double s) { return -c.halfWidthAt(s); }));
        if (c.kind == CorridorKind::Canal) {
            // Quay walls a little inside the water line.
            e_.line(5232, offsetRun(c, a, b, [&](double s) { return c.halfWidthAt(s) - 2; }));
            e_.line(5232, offsetRun(c, a, b, [&](double s) { return -c.halfWidthAt(s) + 2; }));
        }
        // Decided once per run from the width at its start, so the outer lines do not begin and
        // end with small changes in width.
        if (c.kind == CorridorKind::River && c.halfWidthAt(c.arcs[a]) >= 50) {
            e_.line(5231, offsetRun(c, a, b, [&](double s) { return c.halfWidthAt(s) + 28; }));
            e_.line(5231, offsetRun(c, a, b, [&](double s) { return -c.halfWidthAt(s) - 28; }));
        }
        // Flow arrows and names at fixed positions along the whole river.
        double s0 = c.arcs[a], s1 = c.arcs[b];
        // Positions are 350, 1050, 1750 and so on, counted from the start of the corridor and not
        // of the run, so neighbouring meshes agree on them. The floor gives the last one at or
        // before s0: a run starting at 1000 begins with 350, and Emit drops what lies outside.
        for (double s = std::floor((s0 - 350) / 700) * 700 + 350; s < s1; s += 700) {
            P t;
            P p = pointAt(c.centre, s, &t);
            if (c.kind == CorridorKind::River) e_.point(5101, p, std::atan2(t.y, t.x) / kRad);
        }
        for (double s = std::floor((s0 - 500) / 1400) * 1400 + 500; s < s1; s += 1400) {
            P t;
            P p = pointAt(c.centre, s, &t);
            double size = c.halfWidthAt(s) > 40 ? 22 : 11;
            // A direction steeper than about 58 degrees gets its name in vertical writing;
            // otherwise the text follows the river.
            if (std::fabs(t.y) > 0.85)
                e_.text(8151, p, c.name, size, size, size * 0.5, 0, true);
            else
                e_.text(8151, p, c.name, size, size, size * 0.5, readableAngle(t));
        }
    }

    void rail(const Corridor& c, size_t a, size_t b) {
        int code = c.railKind == 2 ? 2306 : c.railKind == 1 ? 2305 : (c.jr ? 2301 : 2303);
        // Distance of a track from the centre line: 2 on the open line, and up to 2.6 more where
        // stationBump() reaches 1, which opens a space for the platform.
        auto track = [&](double s) { return 2.0 + 2.6 * c.stationBump(s); };
        if (c.railKind == 0) {
            e_.line(code, offsetRun(c, a, b, track));
            e_.line(code, offsetRun(c, a, b, [&](double s) { return -track(s); }));
        } else {
            // b is inclusive, so the end iterator needs one more.
            e_.line(code, Line(c.centre.begin() + a, c.centre.begin() + b + 1));
        }
        double s0 = c.arcs[a], s1 = c.arcs[b];
        for (const Station& st : c.stations) {
            // Platforms reach 85 to either side of the station, so stations a little beyond the
            // run must be included as well.
            if (st.arc < s0 - 150 || st.arc > s1 + 150) continue;
            double half = c.railKind == 1 ? 15 : 85;
            double w = c.railKind == 0 ? 3.2 : 2.0;
            Line left, right;
            // The small allowance keeps rounding from losing the last point. A half length of 85
            // gives 35 points, one every 5.
            for (double s = st.arc - half; s <= st.arc + half + 0.01; s += 5) {
                P t;
                P p = pointAt(c.centre, s, &t);
                P n = perpLeft(t);
                // For railKind 0 the platform lies between the two tracks, 3.2 to either side of
                // the centre line, while the tracks spread to 4.6 at a full bump.
                double off = c.railKind == 0 ? w : track(s) + 1.2;
                left.push_back(p + n * off);
                right.push_back(p - n * (c.railKind == 0 ? w : -track(s) + 1.2 + w));
            }
            Line ring = left;
            // The right side is added backwards so that the outline runs round the platform
            // instead of crossing itself.
            ring.insert(ring.end(), right.rbegin(), right.rend());
            ring.push_back(ring.front());
            e_.line(2421, ring);
            P t;
            P p = pointAt(c.centre, st.arc, &t);
            P n = perpLeft(t);
            // A station that is not labelled keeps its platform but gets no building, name or
            // symbol.
            if (!st.labelled) continue;
            if (c.railKind == 0) {
                // The building is 48 long and 14 deep. With its middle 13 inside the widened
                // strip, its outer wall stays 6 from the strip's edge.
                P bc = p + n * (c.halfWidth + c.stationExtra - 13);
                P u = t * 24.0, v = n * 7.0;
                e_.building(3002, {bc - u - v, bc + u - v, bc + u + v, bc - u + v});
            }
            P label = p - n * (c.railKind == 0 ? 20 : 9);
            e_.text(8124, label, st.name + sj(c.railKind == 1 ? "停留場" : "駅"), 7, 7, 0.8);
            if (c.railKind == 1) e_.point(2419, p);
        }
        for (double s = std::floor((s0 - 700) / 2200) * 2200 + 700; s < s1; s += 2200) {
            P t;
            P p = pointAt(c.centre, s, &t);
            // The line's name is left out within a station, where it would collide with the
            // platform and the station's name.
            if (c.stationBump(s) > 0) continue;
            e_.text(8123, p + perpLeft(t) * 15, c.name, 8, 8, 2, readableAngle(t));
        }
        overWater(c, a, b, 2401, [&](double s) { return track(s) + 3; });
    }

    void road(const Corridor& c, size_t a, size_t b) {
        if (c.halfWidth >= 12) e_.line(2213, Line(c.centre.begin() + a, c.centre.begin() + b + 1));
        double s0 = c.arcs[a], s1 = c.arcs[b];
        for (double s = std::floor((s0 - 900) / 1800) * 1800 + 900; s < s1; s += 1800) {
            P t;
            P p = pointAt(c.centre, s, &t);
            if (g_.nearestWater(p, 1) >= 0) continue;
            // Roads with a half width of 12 or more have a line along the middle, so the name
            // moves half way towards the left edge to stay clear of it.
            P at = c.halfWidth >= 12 ? p + perpLeft(t) * (c.halfWidth * 0.5) : p;
            e_.text(8121, at, c.name, 7, 7, 2, readableAngle(t));
        }
        // Bench marks along the main roads.
        for (double s = std::floor((s0 - 1000) / 2000) * 2000 + 1000; s < s1; s += 2000) {
            P t;
            P p = pointAt(c.centre, s, &t);
            if (g_.nearestWater(p, 1) < 0) e_.point(7302, p + perpLeft(t) * (c.halfWidth - 1.5));
        }
        overWater(c, a, b, 2203, [&](double) { return c.halfWidth; });
    }

    // Bridge lines where a road or railway crosses water.
    template <class F> void overWater(const Corridor& c, size_t a, size_t b, int code, F halfWidth) {
        size_t k = a;
        while (k <= b) {
            while (k <= b && g_.nearestWater(c.centre[k], 1) < 0) ++k;
            if (k > b) break;
            size_t start = k;
            while (k <= b && g_.nearestWater(c.centre[k], 1) >= 0) ++k;
            // start is the first vertex over water and k the first dry one after it. The bridge is
            // extended by two vertices on both sides: water at 10 to 14 gives vertices 8 to 16.
            // The test on start prevents the unsigned index from wrapping below 0.
            size_t s = start > 1 ? start - 2 : 0, e = std::min(k + 1, c.centre.size() - 1);
            if (e <= s) continue;
            e_.line(code, offsetRun(c, s, e, [&](double arc) { return halfWidth(arc); }));
            e_.line(code, offsetRun(c, s, e, [&](double arc) { return -halfWidth(arc); }));
            int name = c.kind == CorridorKind::MainRoad ? 8125 : 0;
            // Only main roads name their bridges, and only if more than six vertices lie over
            // water, which leaves small crossings unnamed. halfWidth(0) is fine here, because the
            // width passed in by road() does not depend on the arc.
            if (name && k - start > 6) {
                P t;
                P p = pointAt(c.centre, c.arcs[(start + k) / 2], &t);
                e_.text(name, p + perpLeft(t) * (halfWidth(0) + 8), c.name + sj("橋"), 5, 5, 0.5,
                        readableAngle(t));
            }
        }
    }

    // ---- Outline, boundaries, water ----

    void outline() {
        const auto& o = g_.outline();
        const auto& kinds = g_.outlineKinds();
        if (outlineSegs_.empty()) return;
        // Consecutive segments near the mesh with the same kind form one line.
        size_t k = 0;
        while (k < outlineSegs_.size()) {
            size_t s = outlineSegs_[k];
            int kind = kinds[s];
            Line l{o[s]};
            size_t m = k;
            // A chain continues while the stored indices follow each other and the kind stays the
            // same. Indices 3, 4, 5 and 9 of one kind give a line through vertices 3 to 6 and
            // another from 9 to 10.
            while (m < outlineSegs_.size() && outlineSegs_[m] == s + (m - k) &&
                   kinds[outlineSegs_[m]] == kind) {
                l.push_back(o[(outlineSegs_[m] + 1) % o.size()]);
                ++m;
            }
            if (m == k) {
                l.push_back(o[(s + 1) % o.size()]);
                m = k + 1;
            }
            e_.line(kind == 1 ? 5202 : 1101, l);
            k = m;
        }
    }

    void boundaries() {
        for (const BoundaryLine& b : sh_.boundaries)
            if (b.bounds.overlaps(r_)) e_.line(b.code, b.points);
    }

    void water() {
        for (size_t k = 0; k < g_.lakes().size(); ++k) {
            const Line& lake = g_.lakes()[k];
            e_.closedLine(5103, lake);
            e_.text(8152, centroid(lake), sj("奥多摩湖"), 20, 20, 10);
        }
        // Offered for every mesh; the centre test in Emit::text() leaves it to the one that
        // contains this position.
        e_.text(8152, planeOf(35.585, 139.835), sj("東京湾"), 60, 60, 40);
    }

    // ---- Terrain ----

    void contours() {
        const double step = 10;
        // The mesh sides should be multiples of the step, so that the last grid row and column
        // fall on the border and contours meet those of the next mesh.
        const int nx = static_cast<int>(std::lround((r_.x1 - r_.x0) / step)),
                  ny = static_cast<int>(std::lround((r_.y1 - r_.y0) / step));
        // A quick look first: flat lowland meshes have no contours.
        double lo = 1e9, hi = -1e9;
        for (int b = 0; b <= 6; ++b)
            for (int a = 0; a <= 8; ++a) {
                double h = g_.elevation({r_.x0 + a * 250, r_.y0 + b * 250});
                lo = std::min(lo, h);
                hi = std::max(hi, h);
            }
        // The lowest contour is at 5. Stopping at 4 leaves some room for ground that rises between
        // the coarse samples, which are 250 apart.
        if (hi < 4.0) return;
        std::vector<double> h(static_cast<size_t>(nx + 1) * (ny + 1));
        lo = 1e9;
        hi = -1e9;
        for (int b = 0; b <= ny; ++b)
            for (int a = 0; a <= nx; ++a) {
                P p{r_.x0 + a * step, r_.y0 + b * step};
                double v = g_.elevation(p);
                h[static_cast<size_t>(b) * (nx + 1) + a] = v;
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
        auto H = [&](int a, int b) { return h[static_cast<size_t>(b) * (nx + 1) + a]; };
        // Crossing points are identified by their grid edge: horizontal edges first, then vertical ones.
        const int nh = nx * (ny + 1);
        auto hEdge = [&](int a, int b) { return b * nx + a; };
        auto vEdge = [&](int a, int b) { return nh + a * ny + b; };
        const int ne = nh + (nx + 1) * ny;
        // For each edge, the one or two crossing points next to it along the contour, with -1 for
        // a free place. pos holds valid coordinates only for the ids touched at the current level.
        std::vector<std::array<int, 2>> link(ne);
        std::vector<P> pos(ne);
        std::vector<int> touched;
        const double interval = 5;
        // The first level is the next multiple of 5 at or above the lowest height, but at least 5:
        // a minimum of 12.3 starts at 15, and one of -2 at 5.
        for (double level = std::ceil(std::max(lo, 4.9) / interval) * interval; level <= hi;
             level += interval) {
            touched.clear();
            auto cross = [&](int id, P p0, double v0, P p1, double v1) {
                // An edge lies between two cells and is offered by both. Links that are still free
                // mean it is new at this level, so the point is computed and listed once; this
                // needs cross() to run before connect(). The division is sound because the two
                // heights lie on different sides of the level.
                if (link[id][0] == -1 && link[id][1] == -1) {
                    double t = (level - v0) / (v1 - v0);
                    pos[id] = lerp(p0, p1, t);
                    touched.push_back(id);
                }
            };
            // Enters each point in the first free place of the other. Two places are enough,
            // because an edge belongs to at most two cells and each links it once.
            auto connect = [&](int x, int y) {
                for (int id : {x, y})
                    for (int& s : link[id])
                        if (s == -1) {
                            s = id == x ? y : x;
                            break;
                        }
            };
            for (int t = 0; t < ne; ++t) link[t] = {-1, -1};
            for (int b = 0; b < ny; ++b)
                for (int a = 0; a < nx; ++a) {
                    double v00 = H(a, b), v10 = H(a + 1, b), v11 = H(a + 1, b + 1), v01 = H(a, b + 1);
                    // One bit per corner at or above the level, counter-clockwise from the lower
                    // left: 1, 2, 4, 8. With all corners on one side no contour passes. A corner
                    // exactly at the level counts as above, here and in the four edge tests, so
                    // they agree.
                    int c = (v00 >= level) | (v10 >= level) << 1 | (v11 >= level) << 2 | (v01 >= level) << 3;
                    if (c == 0 || c == 15) continue;
                    P p00{r_.x0 + a * step, r_.y0 + b * step}, p10{p00.x + step, p00.y},
                        p11{p00.x + step, p00.y + step}, p01{p00.x, p00.y + step};
                    int eb = hEdge(a, b), et = hEdge(a, b + 1), el = vEdge(a, b), er = vEdge(a + 1, b);
                    bool xb = (v00 >= level) != (v10 >= level), xt = (v01 >= level) != (v11 >= level),
                         xl = (v00 >= level) != (v01 >= level), xr = (v10 >= level) != (v11 >= level);
                    if (xb) cross(eb, p00, v00, p10, v10);
                    if (xt) cross(et, p01, v01, p11, v11);
                    if (xl) cross(el, p00, v00, p01, v01);
                    if (xr) cross(er, p10, v10, p11, v11);
                    // Two opposite corners are high and all four edges are crossed, so the pairing
                    // is ambiguous. The mean height decides: in case 5 with a high centre the high
                    // corners join, and the lines cut off the low corners at lower right and upper
                    // left.
                    if (c == 5 || c == 10) {
                        bool centreUp = (v00 + v10 + v11 + v01) / 4 >= level;
                        if ((c == 5) == centreUp) {
                            connect(eb, er);
                            connect(et, el);
                        } else {
                            connect(eb, el);
                            connect(et, er);
                        }
                        continue;
                    }
                    std::vector<int> ids;
                    if (xb) ids.push_back(eb);
                    if (xr) ids.push_back(er);
                    if (xt) ids.push_back(et);
                    if (xl) ids.push_back(el);
                    if (ids.size() == 2) connect(ids[0], ids[1]);
                }
            // Walk the chains: open ones from their ends first, then closed rings.
            std::vector<char> seen(ne, 0);
            auto walk = [&](int startId) {
                Line l;
                int prev = -1, cur = startId;
                while (cur >= 0 && !seen[cur]) {
                    seen[cur] = 1;
                    l.push_back(pos[cur]);
                    // Goes on to the neighbour it did not come from. At an open end the other link
                    // is -1, which ends the walk.
                    int next = link[cur][0] != prev ? link[cur][0] : link[cur][1];
                    if (next == prev) next = -1;
                    prev = cur;
                    cur = next;
                }
                // Stopping at the start again means the contour is a ring, so its first point is
                // repeated to close it.
                if (cur >= 0 && cur == startId) l.push_back(pos[cur]);
                return l;
            };
            std::vector<Line> lines;
            // Open contours must be walked first and from an end. Starting in the middle of one
            // would follow a single direction and split the line in two.
            std::sort(touched.begin(), touched.end());
            for (int id : touched)
                if (!seen[id] && (link[id][0] == -1 || link[id][1] == -1)) lines.push_back(walk(id));
            for (int id : touched)
                if (!seen[id]) lines.push_back(walk(id));
            // Every fifth contour. Levels are whole multiples of 5, which a double holds exactly,
            // so comparing with 0 is reliable.
            bool index = std::fmod(level, 25.0) == 0;
            // Derived from the height, so all lines of a level share it: 35 becomes 3500.
            int element = static_cast<int>(std::lround(level * 100));
            for (Line& l : lines) {
                if (l.size() < 2) continue;
                Line s = simplify(l, 0.4);
                e_.line(index ? 7102 : 7101, s, element);
                // Heights are written only on the heavier lines and only where they are long
                // enough, at the middle of the line.
                if (index && lineLength(s) > 400) {
                    P t;
                    P p = pointAt(s, lineLength(s) / 2, &t);
                    char buf[16];
                    std::snprintf(buf, sizeof buf, "%d", static_cast<int>(level));
                    e_.text(8171, p, buf, 4, 3, 0.3, readableAngle(t), false, 0);
                }
            }
        }
    }

    void spotHeights() {
        // Spot heights at some junctions of the main streets and scattered over the hills.
        int ia = static_cast<int>(std::floor((r_.x0 - 1000) / kLatticeDx)),
            ib = static_cast<int>(std::ceil((r_.x1 + 1000) / kLatticeDx));
        int ja = static_cast<int>(std::floor((r_.y0 - 1000) / kLatticeDy)),
            jb = static_cast<int>(std::ceil((r_.y1 + 1000) / kLatticeDy));
        // Starts at the last multiple of 6 at or below ja, and likewise of 7 for i, so all meshes
        // pick the same junctions. Adding 6 before the second remainder handles negative indices:
        // -4 gives -6.
        for (int j = ja - (ja % 6 + 6) % 6; j <= jb; j += 6)
            for (int i = ia - (ia % 7 + 7) % 7; i <= ib; i += 7) {
                std::uint64_t hsh = hashInts(seed(), i, j, 55);
                if (unitFromHash(hsh) > 0.45) continue;
                P p = g_.vertex(i, j);
                if (!r_.containsHalfOpen(p) || !g_.insideOutline(p) || g_.nearestWater(p, 1) >= 0) continue;
                Cover c = g_.cellCover(i, j);
                if (c == Cover::Water || c == Cover::Outside) continue;
                double h = g_.elevation(p);
                // Further values are mixed from the same hash, so the symbol, and the extra mark
                // below, are decided without a generator and do not depend on the mesh.
                e_.point(unitFromHash(mix64(hsh)) < 0.3 ? 7201 : 7202, p);
                char buf[16];
                std::snprintf(buf, sizeof buf, "%.1f", h);
                e_.text(8171, p + P{0, -5}, buf, 3.5, 2.6, 0.2, 0, false, 0);
                if (unitFromHash(mix64(mix64(hsh))) < 0.12) e_.point(7303, p + P{6, 4});
            }
        // All peaks are offered to every mesh. Symbol, name and height are tested one by one, so a
        // name that falls over the border is written by the neighbouring mesh.
        for (const Peak& pk : g_.peaks()) {
            e_.point(7301, pk.pos);
            e_.text(8171, pk.pos + P{0, 14}, pk.name, 9, 9, 1.5);
            char buf[16];
            std::snprintf(buf, sizeof buf, "%.1f", pk.height);
            e_.text(8171, pk.pos + P{0, -8}, buf, 4, 3, 0.3, 0, false, 0);
        }
        // An electronic control point now and then.
        std::uint64_t h =
            hashInts(seed(), static_cast<std::int64_t>(r_.x0), static_cast<std::int64_t>(r_.y0), 56);
        // About 8% of the meshes get one such point, seeded from the mesh's corner. It lies 300 to
        // 1700 across and 300 to 1200 up from that corner.
        if (unitFromHash(h) < 0.08) {
            P p{r_.x0 + 300 + unitFromHash(mix64(h)) * 1400, r_.y0 + 300 + unitFromHash(mix64(h + 1)) * 900};
            if (g_.insideOutline(p) && g_.nearestWater(p, 1) < 0) e_.point(7305, p);
        }
    }

    // ---- Names ----

    void annotations() {
        const auto& munis = g_.municipalities();
        for (size_t m = 0; m < munis.size(); ++m) {
            // The centres come from the shared features and are matched by index, so the loop ends
            // with the shorter list.
            if (m >= sh_.muniCentre.size()) break;
            P c = sh_.muniCentre[m];
            bool ward = munis[m].kind == MuniKind::Ward;
            e_.text(ward ? 8110 : 8111, c, munis[m].name, 30, 30, 15);
        }
        for (size_t t = 0; t < g_.towns().size() && t < sh_.townCentre.size(); ++t) {
            if (!sh_.townHasBlocks[t]) continue;
            e_.text(8112, sh_.townCentre[t], g_.towns()[t].name, 13, 13, 3);
        }
        for (const Chome& ch : g_.chomes()) {
            // A chome without cells has no place on the map, and one without a number has nothing
            // to write.
            if (ch.cells <= 0 || ch.number <= 0) continue;
            e_.text(8114, ch.centre + P{0, -16}, chomeSuffix(ch.number), 8, 8, 1);
        }
    }

    void parks() {
        for (const Park& pk : g_.parks()) {
            if (!pk.bounds.overlaps(r_)) continue;
            P c = centroid(pk.ring);
            e_.text(8162, c, pk.name, pk.kind == 5 ? 18 : 10, pk.kind == 5 ? 18 : 10, 2);
            if (pk.kind == 3) {
                // The moat around the palace grounds.
                for (double f : {0.86, 0.93}) {
                    std::vector<P> ring;
                    // The ring is shrunk towards its centroid, so the two lines run inside the
                    // grounds at 86% and 93% of the distance to the edge.
                    for (const P& p : pk.ring) ring.push_back(c + (p - c) * f);
                    e_.closedLine(5103, ring);
                }
                for (int k = 0; k < 5; ++k) {
                    // Five buildings 70 apart, centred on the grounds and set alternately 30 below
                    // and above the middle.
                    P b = c + P{(k - 2) * 70.0, (k % 2) * 60.0 - 30};
                    e_.building(3002, {b, b + P{40, 0}, b + P{40, 22}, b + P{0, 22}});
                }
            }
            if (pk.kind == 5) {
                // Runways and the terminal of the airfield.
                struct Rw {
                    // du and dv move the runway's middle away from the park's centroid; the angle
                    // is in degrees, counter-clockwise from the x axis.
                    double du, dv, length, angle;
                };
                const Rw runways[] = {{-350, 300, 3000, 158},
                                      {650, -200, 2500, 40},
                                      {-1000, -300, 3000, 158},
                                      {300, -700, 2500, 40}};
                for (const Rw& r : runways) {
                    double a = r.angle * kRad;
                    P u{std::cos(a), std::sin(a)}, v = perpLeft(u);
                    P m = c + P{r.du, r.dv};
                    // Half the length and half the width as vectors, so the four corners are sums
                    // and differences of them. The strip is 60 wide, and its centre line stops
                    // 1.5% of the length before either end.
                    P h = u * (r.length / 2), w = v * 30.0;
                    e_.closedLine(6201, {m - h - w, m + h - w, m + h + w, m - h + w});
                    e_.line(2110, {m - h * 0.97, m + h * 0.97});
                }
                for (int k = 0; k < 3; ++k) {
                    P b = c + P{300.0 + k * 120, 500.0 - k * 80};
                    e_.building(3002, {b, b + P{90, 0}, b + P{90, 40}, b + P{0, 40}});
                }
            }
        }
    }
};

} // namespace

// Adds to out and stats without clearing them first. Each call uses a new builder, so the
// automatic record numbers start again at 1.
void generateMesh(const Geography& g, const SharedFeatures& shared, const Rect& mesh, const Density& density,
                  MeshContent& out, MeshStats& stats) {
    MeshBuilder b(g, shared, mesh, density, out, stats);
    b.run();
}

} // namespace solvane::datagen
