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

std::vector<MeshDef> selectMeshes(const Geography& g);
std::string areadefFile(const std::vector<MeshDef>& meshes);
std::string meshdefFile(const std::vector<MeshDef>& meshes);

} // namespace solvane::datagen
