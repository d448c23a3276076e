#pragma once
// Point symbols drawn as small vector figures at a world point, rotated by the marker angle,
// in the current marker colour and pen width.
//
// MarkerFont (DM map symbols), in the definition directory:
//   "dmstidx.bin"  one int32 per glyph; only its size is used: N = size / 4
//   "dmhcode.bin"  N uint16 DM codes; entry i is the code whose glyph is glyph i
//   "dmstrok.bin"  the N glyphs in order: u16 stroke count; per stroke u16 n, n points of
//                  (f32 x, f32 y) in metres for scale 1, relative to the anchor, y north
// Marker numbers are 1-based: marker m is glyph m - 1. The whole set is held in memory.
//
// UserSymbolSet ("Usymbol.idx" / "Usymbol.bin" in the definition directory):
//   idx: 44-byte records: u16 number, 2 unused, i32 offset into bin (negative = no shape),
//        36 bytes name (CP932, NUL-terminated)
//   bin at an offset: u16 unused, u16 polyline count P, f32 design size, f32 unused; then P
//        polylines: u16 unused, u16 fill flag (1 = filled polygon), u16 n, n points (f32 x, f32 y)
// The index is held in memory; shapes are read from the open bin file on every draw.

#include "platform/types.h"

#include <cstdint>
#include <string>
#include <vector>

namespace solvane {

inline constexpr int kUserSymbolRecordSize = 44;
inline constexpr int kUserSymbolNameSize = 36;

struct UserSymbolEntry {
    std::int16_t number = 0;
    std::int32_t offset = -1;
    std::string name; // CP932
};

// --- MarkerFont --------------------------------------------------------------------------
// 0, or -1 when a file is missing or unreadable (the markers are then unavailable, N = 0).
int loadMarkers(const std::string& definitionDirectory);
// Writes each DM code's marker number into extra2 of its feature style row, or of the symbol
// row that row names; codes without a row are skipped. A code listed twice gets the higher
// number. Uses the feature style table loaded at start-up. Returns 0 (-1 when no markers).
int assignMarkerNumbers();
void releaseMarkers();
bool markersAvailable();
int markerGlyphCount();
// The DM code of each glyph, in glyph order (from "dmhcode.bin").
const std::vector<std::uint16_t>& markerCodes();

// --- UserSymbolSet -------------------------------------------------------------------------
// 0; -1 index missing, -2 index empty, -3 no memory, -4 shape file missing.
int loadUserSymbols(const std::string& definitionDirectory);
void releaseUserSymbols();
bool userSymbolsAvailable();
// The index records in file order (number, offset, name), for the symbol choice list.
const std::vector<UserSymbolEntry>& listUserSymbols();

// --- marker attributes ---------------------------------------------------------------------
void setMarkerColor(int colourCode);
void setMarkerPenWidth(int width);   // only values > 0 are taken
void setMarkerAngle(double degrees); // counter-clockwise
void setMarkerScale(double factor);  // MarkerFont scale factor
void setSymbolSize(double size);     // user symbol size, world units; negative is stored as 0
void setSymbolSize2(double size);    // a second size value, stored the same way, not used

struct MarkerAttributes {
    int colour = 0;
    int penWidth = 1;
    double angle = 0.0;
    double scale = 1.0;
    double symbolSize = 7.5;
    double symbolSize2 = 7.5;
};
const MarkerAttributes& markerAttributes();
// Back to the start-up defaults above.
void resetMarkerAttributes();

// Keeps the current marker attributes: whatever is set while the scope lives is undone when it
// goes.
class MarkerAttributeScope {
public:
    MarkerAttributeScope() : saved_(markerAttributes()) {}
    ~MarkerAttributeScope();
    MarkerAttributeScope(const MarkerAttributeScope&) = delete;
    MarkerAttributeScope& operator=(const MarkerAttributeScope&) = delete;

private:
    MarkerAttributes saved_;
};

// --- drawing -------------------------------------------------------------------------------
// Draws MarkerFont glyph markerNumber - 1 at the world point. -1 when the markers are
// unavailable, else 0 (a number outside 1..N draws nothing).
int drawMarker(double x, double y, int markerNumber);
// Draws the first user symbol whose number equals symbolNumber (as 16-bit values), scaled
// by symbol size / design size. -1 when unavailable, -2 when unknown or without shape, else 0.
int drawUserSymbol(double x, double y, int symbolNumber);

// --- shapes, for writers that do not draw (the exports) -------------------------------------
// The strokes of marker markerNumber as stored: metres for scale 1, relative to the anchor,
// y north, unrotated. false when the markers are unavailable or the number lies outside 1..N.
bool markerStrokes(int markerNumber, std::vector<std::vector<PlanePoint>>& strokes);
// The polylines of the first user symbol with that number, in design units relative to the
// anchor, and its design size. false when drawUserSymbol would return -1 or -2.
struct UserSymbolPolyline {
    bool filled = false; // fill flag 1: a filled polygon
    std::vector<PlanePoint> points;
};
bool userSymbolShape(int symbolNumber, double& designSize, std::vector<UserSymbolPolyline>& polylines);

// Registers the start-up steps (user-symbol index; DM markers and their numbers) and the shutdown
// steps that release both sets (shell/startup/engine.h). Files come from the definition directory.
void registerMarkerSteps();

} // namespace solvane
