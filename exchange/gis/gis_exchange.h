#pragma once
// Exchange with GIS and CAD files through GDAL/OGR, with PROJ (through OGR's coordinate
// transformation) for the reference systems.
//
// The map's own reference system is Tokyo datum plane rectangular zone IX (EPSG:30169), written
// x = east, y = north: every reference system here uses the GIS axis order (longitude first for
// geographic ones).
//
// Export writes the live records of a box (or of the whole map) as one layer per kind:
//   dm_lines, dm_areas (polygons; an area record that is not closed goes to dm_areas_open),
//   dm_points, dm_texts                       code, name, element (+ the text's values)
//   user_buildings, user_shapes, user_arrows, user_marks, user_texts, user_symbols
//   category<N>_shapes, ..._arrows, ..._marks, ..._texts, ..._symbols   style values; the
//                      key-carrying kind adds key, key_number and the attribute fields of its key
//   shadow             the study's edge lines and shown diagram (kind, set, index, hour, plane, colour)
//   regulation         regulation diagrams: multipolygons with holes, kind "equalTime" (hours,
//                      plane, colour), "line5m" and "line10m"; regulation_points: kind
//                      "pointShadow", intervals (JSON list of [start, end] hours), total, plane
// A GeoPackage holds one table per layer; a GeoJSON file is one FeatureCollection with a "layer"
// property on each feature; a Shapefile export writes one file set per layer beside the name
// given ("out.shp" -> "out_dm_lines.shp", ...); a DXF puts each layer on a CAD layer of its name.
// Files are written into a temporary folder beside the target and moved into place at the end,
// so a failed or cancelled export leaves any earlier file of that name as it was.
//
// Import reads the layers of a GeoPackage, GeoJSON, Shapefile, DXF or KML file, reprojects them
// into the map's plane and appends them to the user map or a category map through the store's
// appends: polygons become shapes (or user buildings), lines the open polylines of the arrow
// layer, points symbols (or annotations when they hold text in the chosen field). New objects take
// the import styles, or the style fields an export wrote when they are valid. Everything is
// converted and checked before the first append; a file that cannot be taken whole registers
// nothing.
//
// Messages are UTF-8 Japanese texts for the user.

#include "platform/types.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace solvane {

struct RegulationResult;

inline constexpr int kMapEpsg = 30169; // Tokyo / Japan Plane Rectangular CS IX

enum class GisFormat { GeoPackage, GeoJson, Shapefile, Dxf, Kml };

// The format of a file name by its extension (.gpkg, .geojson or .json, .shp, .dxf, .kml);
// false when it is none of them.
bool gisFormatOf(std::string_view path, GisFormat& out);
// "EPSG:N" (case-insensitive) or a bare number; false for anything else.
bool parseEpsg(std::string_view text, int& code);
// True when PROJ knows the code as a reference system OGR can transform to and from.
bool knownEpsg(int code);

// x east, y north, metres of zone IX.
struct GisBox {
    double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;
};

// Features written or taken, per layer, in the order the layers were handled.
struct GisLayerTally {
    std::string layer;
    long count = 0;
};

// Results of both directions: 0 or one of these.
inline constexpr int kGisBadRequest = -1; // format, reference system, field or target not usable
inline constexpr int kGisFileError = -2;  // the file cannot be opened, created or moved into place
inline constexpr int kGisWriteError = -3; // OGR refused a layer, field or feature
inline constexpr int kGisCancelled = -4;  // the progress callback asked to stop
inline constexpr int kGisRefused = -5;    // import: the file cannot be taken whole (nothing registered)
inline constexpr int kGisStoreError = -6; // import: an append failed (what was appended is removed)

struct GisResult {
    int code = 0;
    std::string message; // UTF-8; empty on success
    std::vector<GisLayerTally> layers;
    long total() const;
};

// done of total steps; returning false cancels.
using GisProgress = std::function<bool(int done, int total)>;

// ---- Export ----

struct GisExportRequest {
    std::string path;
    GisFormat format = GisFormat::GeoPackage; // not Kml
    bool whole = true;                        // the whole map, else box
    GisBox box;
    bool dm = true, user = true, category = true, shadow = true;
    std::vector<const RegulationResult*> regulation; // the diagrams to write (the caller keeps them)
    int epsg = kMapEpsg;
    GisProgress progress;
};

// The regulation diagrams of the current study and settings for an export: the equal-time one
// (with the 5 m and 10 m lines when a site is set) and the point shadows when points are chosen.
// 0, or -1 with the message of the computation.
int regulationDiagramsForExport(std::vector<RegulationResult>& out, std::string& message);

// Needs the tables, the catalog, the user-map store and the category list of a started engine
// (the shadow study when shadow is set). The user map and the categories come from the store's
// directory; all categories are exported, shown or not.
int exportGis(const GisExportRequest& request, GisResult& result);

// ---- Import ----

enum class GisTarget { User, Category };

struct GisImportRequest {
    std::string path;
    std::string layer; // empty: every layer of the file
    GisTarget target = GisTarget::User;
    int categoryNumber = 0; // a defined category when target is Category
    int srcEpsg = 0;        // used for layers without a reference system (0: refuse them)
    std::string textField;  // points become annotations with this field's text
    std::string keyField;   // category import: this field's value is the key of keyed objects
    bool buildings = false; // user import: polygons become user buildings instead of shapes
    GisProgress progress;
};

// The names of the layers of a file and the fields of each (UTF-8), for the import dialog.
struct GisLayerInfo {
    std::string name;
    long featureCount = 0;
    bool hasReferenceSystem = false;
    std::vector<std::string> fields;
};
int listGisLayers(const std::string& path, std::vector<GisLayerInfo>& out, std::string& message);

// Needs the catalog (the map extent every point must lie in), the user-map store, the category
// list and the import styles of a started engine.
int importGis(const GisImportRequest& request, GisResult& result);

// A one-line-per-layer summary for the user, e.g. "dm_lines: 1234 件".
std::string gisSummary(const GisResult& result, bool exported);

} // namespace solvane
