#include "tools/datagen/boundaries.h"

#include "tools/datagen/geography.h"

#include <algorithm>
#include <array>

namespace solvane::datagen {
namespace {

// The pieces of a line inside the outline: a border between two blocks at the edge of the land
// ends where the land ends (the lattice vertices there may lie just beyond it).
std::vector<Line> insideOutline(const Line& line, const Geography& g) {
    std::vector<Line> pieces;
    if (line.empty()) return pieces;
    // The crossing on a -> b, a inside and b outside (or the reverse), by bisection.
    auto crossing = [&](P in, P out) {
        double lo = 0.0, hi = 1.0;
        for (int k = 0; k < 40; ++k) {
            const double mid = (lo + hi) / 2;
            (g.insideOutline(lerp(in, out, mid)) ? lo : hi) = mid;
        }
        return lerp(in, out, lo);
    };
    Line current;
    bool wasIn = g.insideOutline(line[0]);
    if (wasIn) current.push_back(line[0]);
    for (size_t i = 1; i < line.size(); ++i) {
        const bool in = g.insideOutline(line[i]);
        if (in && !wasIn) current.push_back(crossing(line[i], line[i - 1]));
        if (!in && wasIn) {
            current.push_back(crossing(line[i - 1], line[i]));
            if (current.size() >= 2) pieces.push_back(std::move(current));
            current.clear();
        }
        if (in) current.push_back(line[i]);
        wasIn = in;
    }
    if (current.size() >= 2) pieces.push_back(std::move(current));
    return pieces;
}

} // namespace

std::vector<BoundaryLine> buildBoundaries(const Geography& g) {
    const int i0 = g.latticeI0(), j0 = g.latticeJ0(), ni = g.latticeNi(), nj = g.latticeNj();
    const int vw = ni + 1;
    auto vid = [&](int i, int j) { return (j - j0) * vw + (i - i0); };
    struct Edge {
        int a, b;   // vertex ids
        int ca, cb; // the town blocks on both sides (ca < cb)
        bool used = false;
    };
    std::vector<Edge> edges;
    std::vector<std::array<int, 4>> inc(static_cast<size_t>(vw) * (nj + 1), {-1, -1, -1, -1});
    auto add = [&](int i1, int j1, int i2, int j2, int c1, int c2) {
        if (c1 < 0 || c2 < 0 || c1 == c2) return;
        Edge e{vid(i1, j1), vid(i2, j2), std::min(c1, c2), std::max(c1, c2)};
        int id = static_cast<int>(edges.size());
        edges.push_back(e);
        for (int v : {e.a, e.b})
            for (int& slot : inc[v])
                if (slot < 0) {
                    slot = id;
                    break;
                }
    };
    for (int j = j0; j < j0 + nj; ++j)
        for (int i = i0; i < i0 + ni; ++i) {
            int c = g.cellChome(i, j);
            if (c < 0) continue;
            if (i + 1 < i0 + ni) add(i + 1, j, i + 1, j + 1, c, g.cellChome(i + 1, j));
            if (j + 1 < j0 + nj) add(i, j + 1, i + 1, j + 1, c, g.cellChome(i, j + 1));
        }
    auto vertexPos = [&](int v) { return g.vertex(i0 + v % vw, j0 + v / vw); };
    auto rural = [&](P p) { return g.urbanity(p) < 0.3; };
    std::vector<BoundaryLine> out;
    const auto& chomes = g.chomes();
    const auto& munis = g.municipalities();
    for (size_t e0 = 0; e0 < edges.size(); ++e0) {
        if (edges[e0].used) continue;
        edges[e0].used = true;
        const int ca = edges[e0].ca, cb = edges[e0].cb;
        // Extend from both ends through vertices where the same boundary simply continues.
        std::vector<int> verts{edges[e0].a, edges[e0].b};
        for (int dir = 0; dir < 2; ++dir) {
            while (true) {
                int v = dir == 0 ? verts.back() : verts.front();
                int count = 0, next = -1;
                for (int id : inc[v])
                    if (id >= 0) {
                        ++count;
                        if (!edges[id].used && edges[id].ca == ca && edges[id].cb == cb) next = id;
                    }
                if (count != 2 || next < 0) break;
                edges[next].used = true;
                int w = edges[next].a == v ? edges[next].b : edges[next].a;
                if (dir == 0)
                    verts.push_back(w);
                else
                    verts.insert(verts.begin(), w);
            }
        }
        BoundaryLine bl;
        int ma = chomes[ca].muni, mb = chomes[cb].muni;
        if (ma != mb) {
            bl.municipal = true;
            bool small = munis[ma].kind == MuniKind::Town || munis[ma].kind == MuniKind::Village ||
                         munis[mb].kind == MuniKind::Town || munis[mb].kind == MuniKind::Village;
            bl.code = small ? 1104 : 1103;
        } else {
            bl.code = 1106;
        }
        for (int v : verts) bl.points.push_back(vertexPos(v));
        // A ward or municipal border, and any border in the countryside, follows streets, rivers
        // and ridges rather than the steps of the lattice. The one polyline serves both sides.
        // Across the lattice, a border that runs at a slant climbs it in steps of a whole cell:
        // a municipal border first takes the line through the steps, then rounds its corners.
        if (bl.municipal)
            bl.points = chaikin(simplify(bl.points, kLatticeDx * 1.2), 3);
        else if (rural(bl.points[bl.points.size() / 2]))
            bl.points = simplify(chaikin(bl.points, 3), 1.0);
        for (Line& piece : insideOutline(bl.points, g)) {
            BoundaryLine part = bl;
            part.points = std::move(piece);
            part.bounds = boundsOf(part.points);
            out.push_back(std::move(part));
        }
    }
    return out;
}

} // namespace solvane::datagen
