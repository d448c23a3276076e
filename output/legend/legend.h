#pragma once
// The user legend of printouts: "hanrei.dat" (a text description of frames holding rectangles,
// polygons, polylines, user symbols and texts, positioned in millimetres on the paper) is checked
// at start-up and compiled into "hanrei.bin"; a printed page draws the compiled legend at the
// legend position. Also the simple-legend switch, which draws the user map after all other map
// content.
//
// "hanrei.bin": (int16 type, record) pairs ending with the type 9 alone, little-endian; record
// layouts in kLegend*RecordSize order below (see legend.cpp for the fields).
//
// One module-level record; the operations below are its only writers.

#include "platform/types.h"
#include "platform/ui.h"
#include "core/frame/command_frame.h"

#include <string>

namespace solvane {

inline constexpr const char* kLegendSourceFile = "hanrei.dat";
inline constexpr const char* kLegendBinaryFile = "hanrei.bin";
inline constexpr int kLegendLineLength = 127; // bytes of one "hanrei.dat" line

// Section types of "hanrei.bin".
enum LegendSection : int {
    kLegendFrame = 1,
    kLegendRect = 2,
    kLegendPolygon = 3,
    kLegendPolyline = 4,
    kLegendSymbol = 5,
    kLegendKol = 6,
    kLegendKanji = 7,
    kLegendText = 8,
    kLegendEnd = 9,
};

inline constexpr int kLegendFrameRecordSize = 40;
inline constexpr int kLegendRectRecordSize = 40;
inline constexpr int kLegendFigureRecordSize = 2080; // polygon and polyline
inline constexpr int kLegendSymbolRecordSize = 32;
inline constexpr int kLegendTextRecordSize = 136; // kol, kanji and text
inline constexpr int kLegendFigurePoints = 128;   // points of a figure record
inline constexpr int kLegendKolTextBytes = 84;    // text field, terminating NUL included
inline constexpr int kLegendKanjiTextBytes = 88;

// Failure codes of compileLegend.
inline constexpr int kLegendNoSection = -1;
inline constexpr int kLegendInvalid = -2;

// The legend position: millimetres from the lower-left corner of the printed area to the first
// frame's origin.
struct LegendPosition {
    double x = 0.0;
    double y = 0.0;
};

struct LegendState {
    int frameCount = 0; // frames of the last compile; the legend is drawn only when above 0
    LegendPosition position;
    bool simpleLegendOrder = false; // the user map is drawn after all other map content
};

const LegendState& legendState();
// Back to the start-up state (no legend, position 0, 0, simple-legend order off).
void resetLegend();

// Where "hanrei.dat" and "hanrei.bin" are read and written (the current directory by default).
void setLegendDirectory(const std::string& directory);
std::string legendSourcePath();
std::string legendBinaryPath();

// "hanrei.dat" -> "hanrei.bin". Without a readable and writable source nothing happens (0, no
// legend). kLegendNoSection when the source has no section head (no binary file written);
// kLegendInvalid on any error in the source ("hanrei.bin" removed, no legend). The legend
// position returns to 0, 0. A read-only engine run keeps the compiled bytes in memory and writes
// or removes nothing.
int compileLegend();

// Draws the compiled legend for a printed area whose lower-left corner is `corner`, at the print
// scale denominator `scale`: one millimetre on paper is scale / 1000 metres on the ground. The
// legend follows the paper: its x axis runs along the printed area's bottom edge (the view's
// rotation). Nothing without a compiled frame, a readable "hanrei.bin" (the compiled bytes in a
// read-only run) or a first frame record.
// 0, or -1 when nothing was drawn.
int drawLegend(PlanePoint corner, double scale);

// Stores a position whose values are both 0 or more: 0, else -1 (nothing changes).
int setLegendPosition(LegendPosition position);

// The simple-legend order (the redraw asks for it through its services).
void setSimpleLegendOrder(bool on);
bool simpleLegendOrder();

// Start-up step 23: the simple-legend order off and bound to the redraw services, then
// compileLegend (its failure only leaves the legend out). Always 0.
int startLegend();
// Puts startLegend into start-up step 23.
void registerLegendSteps();

// ---- Commands -------------------------------------------------------------------------------

CommandEnd runLegendPosition(Ui& ui); // 31206, dialog 137
CommandEnd runSimpleLegend(Ui& ui);   // 31205, toggles the switch and the pressed button
void registerLegendCommands();

} // namespace solvane
