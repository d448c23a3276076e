#pragma once
// The base map: the DM layers of the meshes in view ("Sin1Lin", "Sin1Srf", "Sin1Tfg",
// "Sin1Pnt"), or beyond the whole-area transition scale the whole-area map of ward boundaries
// and ward names, plus the emphasis overlays. The layer files are read anew on every redraw.
//
// Feature styles, the style index and the visibility come from the definition tables
// (shell/config/tables.h); the layer settings own the visibility and the emphasis flags of the
// style rows and tell this module whether emphasis is on through setDmEmphasisSource.

#include "engine/catalog/catalog.h"
#include "engine/layerfile/layer_file.h"
#include "engine/view/redraw.h"
#include "platform/types.h"

#include <string>
#include <vector>

namespace solvane {

inline constexpr const char* kDmLineLayer = "Sin1Lin";
inline constexpr const char* kDmAreaLayer = "Sin1Srf";
inline constexpr const char* kDmPointLayer = "Sin1Pnt";
inline constexpr const char* kDmTextLayer = "Sin1Tfg";
inline constexpr const char* kWholeMapDirectory = "wholemap";
inline constexpr const char* kWardBoundaryLayer = "kutown";
inline constexpr const char* kWardNameLayer = "kuname";

// Fixed colour codes of the whole-area map.
inline constexpr int kWardBoundaryScreenColour = 22;
inline constexpr int kWardNameScreenColour = 21;
inline constexpr int kWholeAreaPrintColour = 1;
inline constexpr int kWholeAreaMonoColour = 0;

// The emphasis settings of the layer settings. Off by default.
struct DmEmphasisSettings {
    bool on = false;
    int colour = 2;      // colour code
    int widthNumber = 1; // line number 1..3: width from the line-number widths of the options
    int group = 0;       // layer group 1..12
};
using DmEmphasisSource = DmEmphasisSettings (*)();
// The layer settings register where the emphasis settings are read; nullptr: emphasis off.
void setDmEmphasisSource(DmEmphasisSource source);

// --- drawing -------------------------------------------------------------------------------

// The base map for the current view: whole-area map or DM layers (detailMode of the view),
// the ward names over the detail map, the emphasis overlays. Returns 0.
int drawDmMap();
// One layer of one mesh. 0, or negative when a file is missing or the layer is empty:
// lines -1 summary missing, -11 no records or largest point count below 2, -12 "afg" missing,
// -3 "lin" missing; areas -1, -11, -3 "afg", -4 "lin"; points and annotations -1, -12 "afg",
// -4 data file (0 for an empty layer).
int drawDmLineLayer(const std::string& meshDirectory);
int drawDmAreaLayer(const std::string& meshDirectory);
int drawDmPointLayer(const std::string& meshDirectory);
int drawDmTextLayer(const std::string& meshDirectory);
// The same loops for the emphasised codes only, in the emphasis style.
int drawEmphasisLines(const std::string& meshDirectory);
int drawEmphasisAreas(const std::string& meshDirectory);
int drawEmphasisPoints(const std::string& meshDirectory);
int drawEmphasisTexts(const std::string& meshDirectory);
// The whole-area map ("wholemap" under the map root). 0, or negative when its files are missing.
int drawWardBoundaries();
int drawWardNames();

// --- one record ----------------------------------------------------------------------------
// What the layer loops do for one record, for the other views of the same records (the display
// of deleted elements): the style row of a drawn code (visible, with a row; nullptr otherwise)
// and the record drawn in its row's style, or with colour and pen width overridden.

struct FeatureStyle;
struct DmStyleOverride {
    int colour = 0;
    int width = 1;
};
const FeatureStyle* dmDrawnRow(int code);
// Lines without their pattern when area is set or an override is given.
void drawDmLineRecord(const FeatureStyle& row, const LineRecordHeader& header, const PlanePoint* points,
                      bool area, const DmStyleOverride* override);
// Returns false when the code has no marker glyph (nothing drawn). The marker scale is the
// caller's (the point loops set the map-symbol factor around their records).
bool drawDmPointRecord(const FeatureStyle& row, const PointRecord& record, const DmStyleOverride* override);
void drawDmTextRecord(const FeatureStyle& row, const TextRecord& record, const DmStyleOverride* override);

// --- queries -------------------------------------------------------------------------------

// The first live, visible building of "Sin1Srf" of the mesh containing p whose figure contains
// p: 1 with its header and points; 0 when none (also outside every mesh or without the layer);
// -1 summary unreadable, -4 "afg" missing, -5 "lin" missing.
int buildingAt(const PlanePoint& p, LineRecordHeader& header, std::vector<PlanePoint>& points);

// Presence tests on the visibility table. anyLineVisible fills flags[1..11] (one per layer
// group; flags[0] unused, group 5 always 0) and returns whether any is set.
bool anyLineVisible(int flags[12]);
bool anyAreaVisible(); // code 3001 or 3002
bool anyTextVisible(); // codes 8110..8189 or 8197
bool anyPointVisible();

// --- wiring --------------------------------------------------------------------------------

// The base-map step of redrawMap.
void drawDmMapStep(const RedrawContext& context);
// Registers drawDmMapStep as the base map of the redraw. Returns 0.
int bindDmMap();
// Registers the map engine's start-up and shutdown work in the engine step table: step 5 (highest
// selection level 1, printing flag off), steps 6-10 (catalog header, mesh count checks, mesh list,
// whole-map extent), step 13 (bind the catalog and the base map to the view) and the release of
// the mesh list. Calling it again changes nothing. Returns 0.
int registerMapEngineSteps();

// Reading ahead, for the window's idle time on its drawing thread: the layers that a view draws,
// for the meshes that meet its box, go into the layer cache as far as it holds them beside the
// layers of the last drawing. A view at another scale than the current one draws the codes that
// the visibility source gives for its scale, the whole-area map beyond the transition scale and
// the ward names beyond the ward-name scale.
struct DmReadAheadView {
    MeshRect box;
    double scale = 0.0;
};
// The visibility of a code at a scale denominator (the layer settings' standard display rule);
// nullptr: the current visibility at every scale.
using DmVisibilityAtScale = int (*)(int code, double scale);
void setDmVisibilityAtScale(DmVisibilityAtScale source);
// The views in their order. Stops when the redraw's cancel flag is set. 0 done or stopped, 1 the
// cache is full, -1 the catalog could not be read.
int readAheadDmViews(const std::vector<DmReadAheadView>& views);
// The meshes around the current view at its scale: half a view and then a whole view beyond each
// side.
std::vector<DmReadAheadView> dmRingsAroundView();
int readAheadDmMeshes(); // readAheadDmViews(dmRingsAroundView())
// The views one wheel notch out and one notch in about the world point `under` (the zoom factors
// of zoomBy: out below 1, in above 1), coarser first; a notch beyond the zoom limits is left out.
std::vector<DmReadAheadView> dmWheelViews(const PlanePoint& under, double zoomIn, double zoomOut);

} // namespace solvane
