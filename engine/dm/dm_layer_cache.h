#pragma once
// The DM layers of the meshes drawn lately, kept decoded in memory so that a redraw does not read
// and decode the files again: each layer's summary, every record with its deletion flag (and,
// for lines, its bounding box; the whole-area names), least recently used layers dropped beyond
// a byte limit. Any
// write through the layer file writers (DM element edits, new records) empties the cache.

#include "core/geometry/plane_geometry.h"
#include "engine/layerfile/layer_file.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace solvane {

struct CachedLineRecord {
    LineRecordHeader header;
    std::int8_t flag = 0;
    PlaneBox box{};
    std::uint32_t first = 0; // index of its first point in the layer's points
};

// One layer as its reader delivered it: the summary's result and content, then every record the
// data reader gave (all flags) and the reader's result.
struct CachedLayer {
    int summaryResult = 0;
    LayerSummary summary{};
    int readResult = 0;
    std::vector<CachedLineRecord> lines;
    std::vector<PlanePoint> points;
    std::vector<std::pair<std::int8_t, PointRecord>> pointRecords;
    std::vector<std::pair<std::int8_t, TextRecord>> textRecords;
    std::vector<NameRecord> names;
    std::size_t bytes = 0;
};

enum class CachedLayerKind { Lines, Points, Texts, WholeAreaLines, Names };

// The layer, read now if it is not kept (or the files were written since). The pointer stays
// valid until the next call.
std::shared_ptr<const CachedLayer> cachedDmLayer(const std::string& dir, const char* layer,
                                                 CachedLayerKind kind);

// Reading ahead (the window's idle time): a drawing pass starts with markDmLayerCachePass; the
// layers it uses are then never pushed out by layers read ahead. readAheadDmLayer keeps the
// layer unless that would push out a layer of the pass (then it is dropped and false returned).
void markDmLayerCachePass();
bool readAheadDmLayer(const std::string& dir, const char* layer, CachedLayerKind kind);

inline constexpr std::size_t kDefaultDmLayerCacheLimit = std::size_t{128} << 20;

// Byte limit of the kept layers (default kDefaultDmLayerCacheLimit); 0 keeps nothing.
void setDmLayerCacheLimit(std::size_t bytes);
std::size_t dmLayerCacheBytes();
void clearDmLayerCache();

} // namespace solvane
