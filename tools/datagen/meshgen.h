#pragma once
// The content of one map mesh: the four DM layers, built from the shared geography.

#include "engine/layerfile/layer_file.h"
#include "tools/datagen/boundaries.h"
#include "tools/datagen/geom.h"

#include <string>
#include <vector>

namespace solvane::datagen {

class Geography;

struct Density {
    double lotResidential = 200; // target lot area in m2 in residential blocks
    double lotCommercial = 2200; // ... in the office and shopping centres
    double emptyLot = 0.07;      // share of lots left without a building
    double treeSpacing = 22;     // trees in parks, m
    double forestSpacing = 45;   // tree symbols in forests, m
};

struct MeshStats {
    long long buildings = 0;
    long long lines = 0;
    long long points = 0;
    long long texts = 0;
};

struct MeshContent {
    LayerBuffer lin{kGeometryLine};
    LayerBuffer srf{kGeometryLine};
    LayerBuffer pnt{kGeometryPoint};
    LayerBuffer tfg{kGeometryText};
};

// Everything a mesh needs that is computed once for the whole area.
struct SharedFeatures {
    std::vector<BoundaryLine> boundaries;
    std::vector<P> muniCentre; // where each municipality's name is written
    std::vector<P> townCentre; // where each town's name is written
    std::vector<char> townHasBlocks;
};

void generateMesh(const Geography& g, const SharedFeatures& shared, const Rect& mesh, const Density& density,
                  MeshContent& out, MeshStats& stats);

} // namespace solvane::datagen
