#pragma once
// Administrative boundaries along the street lattice: municipal borders and town-block
// borders as polylines, shared by the meshes and the whole-area map.

#include "tools/datagen/geom.h"

#include <vector>

namespace solvane::datagen {

class Geography;

struct BoundaryLine {
    int code = 0; // 1103, 1104 or 1106
    bool municipal = false;
    Line points;
    Rect bounds;
};

std::vector<BoundaryLine> buildBoundaries(const Geography& g);

} // namespace solvane::datagen
