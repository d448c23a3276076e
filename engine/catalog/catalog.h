#pragma once
// The mesh catalog: the header "areadef", the hierarchical mesh records "meshdef", the
// optional flat catalog "mosaic"/"zmosaic", the selection of meshes that meet the view and
// the whole-area view. Every operation opens the catalog files anew; only the header values
// read at start-up and the selection state are kept.

#include "platform/types.h"

#include <cstdint>
#include <string>
#include <vector>

namespace solvane {

inline constexpr int kMeshCapacity = 629; // the system's required number of meshes
inline constexpr int kMeshLevels = 6;
inline constexpr double kMeshTolerance = 0.5; // metres a mesh must reach into the window

struct CatalogHeader {
    double westX = 0.0;
    double northY = 0.0;
    double width = 0.0;
    double height = 0.0;
    double meshWidth[kMeshLevels + 1] = {};  // index 1..6
    double meshHeight[kMeshLevels + 1] = {}; // index 1..6
    std::int32_t meshCount = 0;
};

struct MeshRect {
    double minX = 0.0;
    double minY = 0.0;
    double maxX = 0.0;
    double maxY = 0.0;
};

// The selection bound to the view.
struct CatalogSelection {
    int valid = 0; // 0 until the first paint
    int level = 0; // 0 before the first paint, then 1
    double originX = 0.0, originY = 0.0, viewWidth = 0.0, viewHeight = 0.0, angle = 0.0;
    int rotated = 0;
    int meshCount = 0;
    std::uint16_t meshList[kMeshCapacity] = {};
};

// --- start-up and shutdown steps --------------------------------------------------------
// Each returns 0 or the start-up step code given.

// Remembers the map root, sets the highest selection level to 1 and clears the selection.
void initCatalog(const std::string& mapRoot);
// Reads "areadef" from the map root: 0 or -2.
int catalogReadHeader();
// The header's mesh count: below 1 gives -21, other than 629 gives -99, else 0.
int catalogCheckMeshCount();
// Clears the selection state (mesh list capacity 629): 0 (the list is a fixed array: never -3).
int catalogAllocate();
// Derives the whole-map extent from the header: 0.
int catalogDeriveExtent();
// Binds the selection to the view (the redraw asks it for validity and refreshes it): 0.
int catalogBind();
// Frees the selection (shutdown).
void releaseCatalog();

// --- accessors ---------------------------------------------------------------------------
const std::string& catalogMapRoot();
const CatalogHeader& catalogHeader();
// minimum x, minimum y, maximum x, maximum y of the whole map.
MeshRect wholeMapExtent();
const CatalogSelection& catalogSelection();
int selectionMeshCount();
const std::uint16_t* selectionMeshList();
int highestSelectionLevel();
void setHighestSelectionLevel(int level);
// Number of records of the flat catalog ("mosaic"), 0 when it is not in force.
int flatCatalogCount();

// --- operations --------------------------------------------------------------------------

// Fills list with the indices of the meshes of `level` that meet window (minimum x, minimum y,
// maximum x, maximum y) by more than half a metre. list must hold kMeshCapacity entries.
// 0, -1 header unreadable, -2 no memory, -3 level or count below 1 or "meshdef" unreadable,
// -4 "zmosaic" unreadable.
int selectMeshes(const MeshRect& window, int level, int& count, std::uint16_t* list);
// The mesh's directory: map root / relative path; map root + "/" when the catalog cannot be read.
std::string meshDirectory(int index);
// The directories of count meshes of a list, reading the catalog once (the drawing loops).
void meshDirectories(const std::uint16_t* list, int count, std::vector<std::string>& out);
// The mesh rectangle: 0, or negative when the catalog cannot be read or the index is out of range.
int meshBounds(int index, MeshRect& rect);
// Mesh number (index + 1) of the first mesh of the current list that contains p (edges
// included), 0 when none; directory receives its directory.
int findMeshAt(const PlanePoint& p, std::string* directory = nullptr);
// Copies the view into the selection and, when level > 0, selects the meshes that meet the
// view's bounding box at min(level, highest selection level).
void refreshSelection(int level);
// The whole map fitted to the drawing area, unrotated; all meshes listed.
void showWholeMap();
// Centres the view on (x, y) at scale denominator s and selects its meshes.
void showAt(double x, double y, double s);
// Once the device is measured: the surface and its viewport, the whole map, then the requested
// centre and scale (when centred; the next redraw applies the standard layer display of the new
// scale), then the rotation by angle degrees about the view centre. The command line's pictures
// and the drawing tests start from this view.
void showRequestedView(bool centred, double east, double north, double scale, double angle);

} // namespace solvane
