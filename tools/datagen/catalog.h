#pragma once
// The mesh catalog of the sample tree: 629 level-1 meshes chosen from a 42 x 27 grid.

#include "tools/datagen/geom.h"

#include <string>
#include <vector>

namespace solvane::datagen {

class Geography;

struct MeshDef {
    int number = 0; // 1..629, the folder "z<number>"
    int row = 0;    // grid row from the north
    int col = 0;    // grid column from the west
    Rect rect;
    std::string name; // CP932 display name
};

inline constexpr double kGridWest = -77000, kGridSouth = -56000;
inline constexpr int kGridCols = 42, kGridRows = 27;

// The grid cells that become the meshes: the kDataMeshCount cells that hold most of the area
// inside the outline, as (row, col) in reading order.
struct MeshCell {
    int row = 0, col = 0;
};
std::vector<MeshCell> chooseMeshCells(const Geography& g);
Rect meshCellRect(const MeshCell& c);

std::vector<MeshDef> selectMeshes(const Geography& g);

// The outline (with its edge kinds, see Geography::outlineKinds) cut to the union of the mesh
// rectangles: the largest piece, in the outline's orientation. False when nothing is left.
bool fitOutlineToMeshes(const std::vector<P>& outline, const std::vector<int>& kinds,
                        const std::vector<Rect>& meshes, std::vector<P>& fitted,
                        std::vector<int>& fittedKinds);
std::string areadefFile(const std::vector<MeshDef>& meshes);
std::string meshdefFile(const std::vector<MeshDef>& meshes);

} // namespace solvane::datagen
