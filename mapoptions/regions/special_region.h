#pragma once
// The special region: one user-drawn closed outline in world coordinates, possibly several rings
// (an outer ring and holes joined by connecting segments). With the cut-out display on, the
// redraw paints everything in the view outside the region; the outline can be drawn on top, and
// while editing its vertices are marked.
//
// The outline lives in "proper.lin" in the user-map folder: a 12-byte line record header (only
// its 16-bit point count at offset 8 is maintained; the other bytes are written back as read)
// followed by that many points of two little-endian doubles (east, north). It is read at
// start-up and written back at shutdown when it was edited during the run.

#include "engine/layerfile/layer_file.h"
#include "platform/dialog.h"
#include "platform/types.h"
#include "platform/ui.h"
#include "core/frame/command_frame.h"

#include <string>
#include <vector>

namespace solvane {

inline constexpr int kRegionPointCapacity = 5001; // outline points, the closing point included
inline constexpr int kRegionInputCapacity = 5000; // points of one polyline input
// The cut-out polygon: the view's five corners, the outline and the first corner again.
inline constexpr int kRegionFillCapacity = kRegionPointCapacity + 6;
inline constexpr int kRegionMarkHalfSize = 5;         // pixels
inline constexpr int kRegionPickTolerancePixels = 3;  // a vertex pick lies within this in x and y
inline constexpr double kRegionMergeTolerance = 0.01; // metres, thinning after a vertex merge
inline constexpr double kRegionRingTolerance = 0.002; // metres, a ring closes this near its start
inline constexpr int kRegionRingLimit = 11;           // rings told apart; the last takes the rest
inline constexpr int kRegionFillColour = 7;
inline constexpr int kRegionEditLineColour = 5;
inline constexpr int kRegionVertexMarkColour = 2;
inline constexpr int kRegionFirstVertexColour = 4;
inline constexpr int kRegionPickedVertexColour = 1;
inline constexpr const char* kRegionFileBase = "proper";
inline constexpr const char* kRegionFileExtension = "lin";

// Display settings and bookkeeping of the region (the points are read through regionPoints()).
struct SpecialRegion {
    LineRecordHeader header;
    int pointCount = 0; // with the closing point
    int regionSet = 0;  // 1 once a region was loaded or drawn
    int changeCount = 0;
    int cutOutMode = 1;   // 0 cut-out display on, 1 off
    int outlineShown = 0; // 1 the outline is drawn
    int outlineWidth = 1; // 1..3, pen width in pixels
    int outlineColour = 0;
    int editOutlineShown = 0;
};

const SpecialRegion& specialRegion();
// The outline (specialRegion().pointCount points); nullptr while the buffers are not allocated.
const PlanePoint* regionPoints();

// ---- Lifecycle ---------------------------------------------------------------------------------

// Start-up: allocates the buffers (-1 the outline buffer, -2 the input and fill buffers; what
// was allocated is freed again), sets the settings to their initial values and reads
// "proper.lin" from the user-map folder (the overload: from dir). A missing, short or corrupt
// file leaves no region and is not an error. 0 on success.
int loadSpecialRegion();
int loadSpecialRegionFrom(const std::string& dir);

// Reads a region file into the outline. 0 read; 1 there is no file; -1 shorter than the header;
// -2 a point count below 0 or above 5001; -3 fewer points than the count; -4 a point that is
// not a finite number. On every result but 0 the region stays as it was.
int readSpecialRegionFile(const std::string& path);

// Shutdown: writes the file when a region is set and was edited (0 written, 1 nothing to write,
// -1 it cannot be written, not reported). The overload writes into dir.
int saveSpecialRegion();
int saveSpecialRegionTo(const std::string& dir);
// Writes the region when edited (saveSpecialRegion), then frees it (freeSpecialRegion).
void releaseSpecialRegion();
// Frees the buffers and forgets the region and its settings, without writing anything.
void freeSpecialRegion();

// Start-up step 22 (failure code -15), release step 3 and the redraw step. Calling it again
// changes nothing.
void registerRegionSteps();

// ---- Display -----------------------------------------------------------------------------------

// The redraw step: the cut-out fill, the outline ring by ring and the editing outline.
void drawSpecialRegion();
// The rings of the outline as index ranges [first, last] (see the ring walk in region.cpp).
struct RegionRing {
    int first = 0;
    int last = 0;
};
std::vector<RegionRing> regionRings(int count, const PlanePoint* points);

void setRegionCutOutMode(int mode);
void setRegionOutlineShown(int shown);
void setRegionOutlineWidth(int width); // 1..3; other values are ignored
void setRegionOutlineColour(int colour);
void setRegionEditOutlineShown(int shown);

// ---- Editing -----------------------------------------------------------------------------------

// A new outline of n world points (3..5000): closed, turned counter-clockwise, counted as an
// edit. 0; -1 fewer than 3 or more than 5000 points or no buffers; -2 the points enclose no
// area (the region is left as it was).
int setRegionOutline(int n, const PlanePoint* points);
// The point the new-outline search takes as inside the closed outline of n points: the centre
// of its box, else the first inside point along the eight directions from the centre on ever
// finer steps. false when none is found.
bool regionInteriorPoint(int n, const PlanePoint* points, PlanePoint& inside);

// The first vertex (in order, the closing point excluded) within kRegionPickTolerancePixels
// pixels of the world point p along x and along y; -1 none.
int findRegionVertex(PlanePoint p);
// Vertex i to p; vertex 0 moves the closing point with it. 0, -1 no such vertex.
int moveRegionVertex(int i, PlanePoint p);
// Every vertex after the first whose device position lies in the rectangle (borders included)
// gets the first one's coordinates, then the outline is thinned by 0.01 m. Returns the number
// of vertices found; an edit only with two or more.
int mergeRegionVertices(DevicePoint lower, DevicePoint upper);
// Removes vertex i and closes the outline on the new first point. 0, -1 no such vertex.
int deleteRegionVertex(int i);
// Inserts n world points after vertex i. 0; -1 no such vertex or n < 1; -2 the outline would
// exceed kRegionPointCapacity points (nothing changes).
int insertRegionPoints(int i, int n, const PlanePoint* points);

// ---- Dialogs and commands ----------------------------------------------------------------------

// Dialog 133, the page of the display settings. The sheet adds the colour page of the object
// styles (usermap/style) behind it.
inline constexpr int kDlgRegionDisplay = 133;
extern const DialogTemplate kRegionDisplayPage;

enum RegionControlId {
    kCtlRegionCutOutOn = 1501,
    kCtlRegionCutOutOff = 1502,
    kCtlRegionOutlineOff = 1503,
    kCtlRegionOutlineOn = 1504,
    kCtlRegionWidthThin = 1505,
    kCtlRegionWidthMedium = 1506,
    kCtlRegionWidthThick = 1507,
};

// Dialog 133: the buttons change the settings at once, whatever the outcome of the sheet.
class RegionDisplayHandler : public DialogHandler {
public:
    void onInit(DialogContext& ctx) override;
    void onCommand(DialogContext& ctx, int id) override;
};

// 30921: the property sheet "固有地域表示設定".
CommandEnd runRegionDisplaySettings(Ui& ui);
// 30922: a new outline from a polyline input.
CommandEnd runRegionNewOutline(Ui& ui);
// 30923, 30924, 30925, 30926: the vertex edits; every one ends with a redraw.
CommandEnd runRegionVertexMove(Ui& ui);
CommandEnd runRegionVertexJoin(Ui& ui);
CommandEnd runRegionVertexDelete(Ui& ui);
CommandEnd runRegionInsertPoints(Ui& ui);
// 30927, 30928: the editing outline on or off.
CommandEnd runRegionEditOutline(Ui& ui, bool shown);

// Routes 30921..30928.
void registerRegionCommands();

} // namespace solvane
