#pragma once
// The PostScript export of the map inside the conversion range: "Zade.eps" (a drawing at a
// chosen scale: lines, annotations and map symbols as stroked paths) and "Zade.xps" (the fixed
// format at 1/100: lines and areas as paths, annotations and point symbols as parameter records
// of comment lines). No colours, widths or fills: paths, dash settings and comments that
// identify every feature.
//
// Drawing coordinates: a world point is taken into the range frame (output/range) and scaled
// by k = 2.834645669291339 x 1000 / scale denominator (points per metre of the ground at that
// scale), truncated towards zero. The range's lower-left corner is the origin.
//
// The record writers below write into the export that is running; the user and category maps
// add their objects through the objects hook, called after the DM layers.

#include "output/range/conversion_range.h"
#include "platform/types.h"
#include "platform/ui.h"
#include "core/frame/command_frame.h"

#include <string>

namespace solvane {

inline constexpr double kPostScriptPointsPerMm = 2.834645669291339;
inline constexpr double kFixedEpsScale = 100.0;
inline constexpr const char* kEpsFileName = "Zade.eps";
inline constexpr const char* kFixedEpsFileName = "Zade.xps";
inline constexpr int kEpsMaxTextChars = 256;

enum class EpsFormat {
    Drawing, // "Zade.eps"
    Fixed,   // "Zade.xps"
};

// The drawing's size and scale.
struct EpsDrawingSize {
    double widthMm = 0.0;
    double heightMm = 0.0;
    double scale = 0.0; // denominator
};

// The three ways of dialog 125, from the range's extent W x H in metres.
enum EpsSizeWay : int { kEpsSizeByWidth = 0, kEpsSizeByHeight = 1, kEpsSizeByScale = 2 };
// 0, or -1 (out unchanged) when the value is not above 0 or the extent is empty.
int epsDrawingSize(int way, double value, double rangeWidth, double rangeHeight, EpsDrawingSize& out);
// The fixed format: scale 100, the size from the extent.
EpsDrawingSize fixedEpsDrawingSize(double rangeWidth, double rangeHeight);

struct EpsExportState {
    bool running = false;
    EpsFormat format = EpsFormat::Drawing;
    EpsDrawingSize size;
    double pointsPerMetre = 0.0; // k
};
const EpsExportState& epsExportState();

// Export results.
inline constexpr int kEpsWholeAreaMode = -1; // the whole-area map is shown: nothing to convert
inline constexpr int kEpsCannotWrite = -2;   // the file cannot be opened or written
inline constexpr int kEpsBadSize = -3;       // scale or size not above 0

// Writes the export of the current conversion range to path (the view is set to a range that
// is not the full screen for the time of the export). withBuildings writes the DM areas when
// the buildings are visible. ui (may be null) gets the prompt of the whole-area mode and the wait
// cursor. 0 or a code above.
int exportPostScript(Ui* ui, EpsFormat format, const EpsDrawingSize& size, bool withBuildings,
                     const std::string& path);
// The file of a format in the work directory.
std::string postScriptPath(EpsFormat format);

// ---- Coordinates ----------------------------------------------------------------------------

struct DrawingPoint {
    long x = 0;
    long y = 0;
    friend bool operator==(const DrawingPoint&, const DrawingPoint&) = default;
};
// A range-frame point (metres) in drawing points of the running export (k as above).
DrawingPoint toDrawingCoordinates(PlanePoint frame);

// ---- Record writers (during an export; each returns 0, or -1 when no export runs) ----------

// The polyline's pieces inside the range, one line record each, when at least one of its
// points lies in the range. lineType > 0 writes its dash pattern around the path.
int writeLineRecord(int featureCode, int id, int lineType, int n, const PlanePoint* world);

// An annotation: world anchor and angle; the text as stored (CP932).
struct EpsText {
    int featureCode = 0;
    PlanePoint anchor;
    std::string text;
    bool twoByte = true;   // false: single-byte text, written in full width
    bool vertical = false; // direction 1 and alignment 7; else direction 0 and alignment 1
    double angle = 0.0;    // degrees counter-clockwise (world)
    double height = 0.0;   // metres
    double width = 0.0;
    double spacing = 0.0;
    bool slant = false;
    double baseAngle = 0.0;
    double includedAngle = 90.0;
};
// Its strokes in the stroke font (drawing format); nothing when the font is unavailable or the
// character count lies outside 1..256.
int writeKanjiRecord(const EpsText& text);
// Its parameters (fixed format); nothing for an empty text.
int writeTextParameterRecord(const EpsText& text);
// A DM map symbol: the marker's strokes (drawing format), nothing without markers.
int writeMarkerRecord(int featureCode, int id, int markerNumber, PlanePoint anchor, double angle);
// Its parameters (fixed format).
int writePointParameterRecord(int featureCode, int id, int markerNumber, PlanePoint anchor, double angle);
// A user symbol: each of its polylines as a line record of type 0, scaled by size / design size,
// turned by angle degrees about the anchor. Nothing when the symbol is unknown.
int writeSymbolRecords(int featureCode, int id, int symbolNumber, PlanePoint anchor, double size,
                       double angle);

// The user and category objects of an export, called once after the DM layers.
using EpsObjectsWriter = void (*)(EpsFormat format);
void setEpsObjectsWriter(EpsObjectsWriter writer);
// The shadow diagrams of an export, called once after the user and category objects.
void setEpsShadowWriter(EpsObjectsWriter writer);

// ---- Commands -------------------------------------------------------------------------------

CommandEnd runPostScriptExport(Ui& ui);      // 30504, dialog 125
CommandEnd runFixedPostScriptExport(Ui& ui); // 30505
// The same into a file of the user's choice; both report the file written and its size.
CommandEnd runPostScriptExportTo(Ui& ui, const std::string& path);
CommandEnd runFixedPostScriptExportTo(Ui& ui, const std::string& path);
void registerPostScriptCommands();

} // namespace solvane
