#pragma once
// Printing: the print style (how the printed range and scale are found and which decorations
// are printed), the printed range of a page, the print decorations drawn in their redraw slot
// (legend, scale bar, scale text, north mark) and the one-page print job that draws a page on
// a printer device through the ordered redraw.
//
// The printed area's corners are given as lower-left L0, lower-right L1, upper-right U1 and
// upper-left U0 (world coordinates, the order of viewCorners()). The frame around the printed
// area is drawn by the redraw itself after the decorations.
//
// One module-level record; the operations below are its only writers.

#include "engine/view/redraw.h"
#include "platform/device.h"
#include "platform/types.h"
#include "platform/ui.h"
#include "core/frame/command_frame.h"

#include <array>
#include <string>

namespace solvane {

// Values of the print style items: 1 and 2.
inline constexpr int kOutputRangePriority = 1; // 印刷範囲優先出力: the whole view is printed
inline constexpr int kOutputScalePriority = 2; // 縮尺優先出力: printed at the current scale
inline constexpr int kPrintItemOn = 1;         // 印刷する
inline constexpr int kPrintItemOff = 2;        // 印刷しない

struct PrintStyle {
    int outputMethod = kOutputScalePriority; // 出力方法
    int northMark = kPrintItemOn;            // 北マーク
    int scaleText = kPrintItemOn;            // 縮尺
    int scaleBar = kPrintItemOff;            // スケールバー
    int legend = kPrintItemOn;               // 凡例
};

using PrintCorners = std::array<PlanePoint, 4>; // L0, L1, U1, U0

const PrintStyle& printStyle();
// Stores a style whose items are all 1 or 2: 0, else -1 (nothing changes).
int setPrintStyle(const PrintStyle& style);
// Back to the start-up state: the default style, no print scale, no job.
void resetPrinting();

// The scale denominator of the current printout (0 before the first range was fixed).
double printScale();

// Sets the view to the printed range of a page of w x h millimetres and the print scale, by the
// output method: scale priority keeps the current scale and the view centre; range priority
// takes the whole current view and the scale at which it just fits. The view's rotation is
// kept. Returns the print scale, or -1 (nothing changed) for a page without extent or a view
// whose scale is unknown.
double fixPrintRange(double pageWidthMm, double pageHeightMm);

// ---- Decorations ------------------------------------------------------------------------------

// The scale bar table: bar length in metres, label, number of inner ticks.
struct ScaleBarRow {
    double length;
    const char* label;
    int ticks;
};
inline constexpr int kScaleBarRows = 12;
const ScaleBarRow& scaleBarRow(int index); // 0..11, clamped
// The row of the bar for allowance a: the first row longer than a (the last one from 50000 up).
int scaleBarRowFor(double allowance);

// The base size of the scale text and the scale bar before their option factor.
double decorationBase(const PrintCorners& corners);

// The scale text "縮尺　１：２５００" (CP932) for a print scale.
std::string scaleTextFor(double scale);

void drawScaleText(const PrintCorners& corners, double scale);
// Returns 0, or -1 when the bar allowance is below 10 metres (nothing drawn).
int drawScaleBar(const PrintCorners& corners);
void drawNorthMark(const PrintCorners& corners);
// Legend, scale bar, scale text and north mark, each when the print style switches it on.
void drawPrintDecorations(const PrintCorners& corners);

// The redraw step of the print decorations slot: the decorations on the view's corners.
void printDecorationsStep(const RedrawContext& context);
// Registers the decorations step.
void registerPrintSteps();

// ---- Print job ----------------------------------------------------------------------------------

// The page of a printer: its drawing area in device pixels and in millimetres.
struct PrintPageMetrics {
    int widthPixels = 0;
    int heightPixels = 0;
    double widthMm = 0.0;
    double heightMm = 0.0;
};

// A job keeps the view as it was at its start; each page is drawn from that view (a preview may
// draw its page several times), and the end brings the view and the drawing area back.
void beginPrintJob();
// Draws one page on device: fixes the printed range, binds the device with the page as the
// drawing area, refreshes the mesh selection, fills white and runs the redraw with the printing
// flag set; afterwards the job's view, drawing area and selection are back. 0, or -1 (nothing
// drawn) when the page or the view has no extent.
int printPage(Device& device, const PrintPageMetrics& page);
void endPrintJob();
bool printJobActive();

// ---- Commands -----------------------------------------------------------------------------------

CommandEnd runPrintStyle(Ui& ui); // 30401, dialog 106
void registerPrintStyleCommand();

} // namespace solvane
