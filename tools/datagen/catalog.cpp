/*
 * Chooses which grid cells become meshes, numbers and names them, and writes the two binary
 * catalog files that describe them. selectMeshes drives the choice, and its result is the input of
 * both file writers. Rows count from the north while coordinates grow northwards, so each
 * conversion subtracts the row from kGridRows.
 */
#include "tools/datagen/catalog.h"

#include "platform/binio.h"
#include "tools/datagen/datagen.h"
#include "tools/datagen/geography.h"

#include <algorithm>
#include <cstdio>

namespace solvane::datagen {

// Scores each cell by how many of 36 evenly spaced sample points lie inside the outline, then
// keeps the best kDataMeshCount. Cells with no point inside are dropped, so fewer may come back.
std::vector<MeshCell> chooseMeshCells(const Geography& g) {
    struct Cand {
        int row, col;
        int cover;
    };
    std::vector<Cand> cands;
    for (int row = 0; row < kGridRows; ++row)
        for (int col = 0; col < kGridCols; ++col) {
            double x0 = kGridWest + col * kDataMeshWidth;
            double y1 = kGridSouth + (kGridRows - row) * kDataMeshHeight;
            int in = 0;
            for (int a = 0; a < 6; ++a)
                for (int b = 0; b < 6; ++b)
                    if (g.insideOutline(
                            {x0 + (a + 0.5) * kDataMeshWidth / 6, y1 - (b + 0.5) * kDataMeshHeight / 6}))
                        ++in;
            if (in > 0) cands.push_back({row, col, in});
        }
    // The meshes that cover most of the area; reading order among equals.
    std::stable_sort(cands.begin(), cands.end(),
                     [](const Cand& a, const Cand& b) { return a.cover > b.cover; });
    if (cands.size() > static_cast<size_t>(kDataMeshCount)) cands.resize(kDataMeshCount);
    // Back to reading order, since selectMeshes numbers the meshes by their position here.
    std::sort(cands.begin(), cands.end(),
              [](const Cand& a, const Cand& b) { return a.row != b.row ? a.row < b.row : a.col < b.col; });
    std::vector<MeshCell> out;
    for (const Cand& c : cands) out.push_back({c.row, c.col});
    return out;
}

Rect meshCellRect(const MeshCell& c) {
    Rect r;
    r.x0 = kGridWest + c.col * kDataMeshWidth;
    r.x1 = r.x0 + kDataMeshWidth;
    r.y1 = kGridSouth + (kGridRows - c.row) * kDataMeshHeight;
    r.y0 = r.y1 - kDataMeshHeight;
    return r;
}

std::vector<MeshDef> selectMeshes(const Geography& g) {
    std::vector<MeshDef> out;
    for (const MeshCell& c : chooseMeshCells(g)) {
        MeshDef m;
        m.number = static_cast<int>(out.size()) + 1;
        m.row = c.row;
        m.col = c.col;
        m.rect = meshCellRect(c);
        // Named after the municipality that holds most of it.
        std::vector<int> votes(g.municipalities().size(), 0);
        // A vote over 25 points, at 200 to 1800 from the west edge and 150 to 1350 from the south
        // edge. On a tie the municipality with the lower index wins.
        for (int a = 0; a < 5; ++a)
            for (int b = 0; b < 5; ++b) {
                int mu = g.municipalityAt({m.rect.x0 + (a + 0.5) * 400, m.rect.y0 + (b + 0.5) * 300});
                if (mu >= 0) ++votes[mu];
            }
        int best = static_cast<int>(std::max_element(votes.begin(), votes.end()) - votes.begin());
        char buf[32];
        // Row 2, column 6 gives " 03-07", which is the whole name when no point fell in a
        // municipality.
        std::snprintf(buf, sizeof buf, " %02d-%02d", c.row + 1, c.col + 1);
        m.name = (votes[best] > 0 ? g.municipalities()[best].name : std::string()) + buf;
        out.push_back(m);
    }
    return out;
}

// The header is the north-west corner, width and height of the box around the meshes, then 16 zero
// bytes: 48 in all.
std::string areadefFile(const std::vector<MeshDef>& meshes) {
    double x0 = 1e18, y0 = 1e18, x1 = -1e18, y1 = -1e18;
    for (const MeshDef& m : meshes) {
        x0 = std::min(x0, m.rect.x0);
        y0 = std::min(y0, m.rect.y0);
        x1 = std::max(x1, m.rect.x1);
        y1 = std::max(y1, m.rect.y1);
    }
    ByteWriter w;
    w.f64(x0);
    w.f64(y1);
    w.f64(x1 - x0);
    w.f64(y1 - y0);
    w.zeros(16);
    for (int level = 1; level <= 6; ++level) {
        // Each level halves the mesh size: level 3 has a factor of 1/4.
        double f = 1.0 / (1 << (level - 1));
        w.f64(kDataMeshWidth * f);
        w.f64(kDataMeshHeight * f);
        w.zeros(8);
    }
    // Levels end at 48 + 6 * 24 = 192; the mesh count lives at 188 inside the last gap.
    std::string bytes = w.data();
    bytes.resize(200, '\0');
    std::int32_t n = static_cast<std::int32_t>(meshes.size());
    // Low byte first: 629 is 0x275, stored as 75 02 00 00.
    for (int i = 0; i < 4; ++i) bytes[188 + i] = static_cast<char>((n >> (8 * i)) & 0xFF);
    return bytes;
}

std::string meshdefFile(const std::vector<MeshDef>& meshes) {
    ByteWriter w;
    for (const MeshDef& m : meshes) {
        w.i16(1);
        w.i16(static_cast<std::int16_t>(m.number));
        w.zeros(10); // numbers of levels 2..6
        w.zeros(2);
        w.f64(m.rect.x0);
        w.f64(m.rect.y0);
        // Cut to 63 bytes so the 64-byte field keeps a closing zero.
        w.fixedString(m.name.substr(0, 63), 64);
    }
    return w.data();
}

} // namespace solvane::datagen
