#pragma once
// World-coordinate drawing primitives with a current-attribute state: callers set colour, width,
// line pattern or fill style, then pass world points (metres). Points go through the view
// transform to device pixels, the drawing origin of the surface is added, and the result is drawn
// on the current drawing surface.
//
// Colours are colour numbers of the colour table: 0 selects black, a negative number leaves the
// surface's current colour unchanged. Widths are pen widths in device pixels.
// Every drawing operation returns 0.

#include "platform/types.h"

#include <vector>

namespace solvane {

// Polylines are drawn in pieces of at most this many points (pieces share their end points);
// a polygon with more points is not filled.
inline constexpr int kPrimitivePieceSize = 1024;

// Fill kinds of drawArea.
enum AreaFillKind { kFillNone = 0, kFillSolid = 1, kFillHatch = 2, kFillCrossHatch = 3, kFillPattern = 9 };
// Arrow modes of drawArrowLine.
enum ArrowMode { kArrowNone = 0, kArrowAtEnd = 1, kArrowAtBothEnds = 2 };

struct LineAttributes {
    int pattern = 0; // 0 solid; 1 dash-dot; 2, 3 dash-dot-dot; 9 dotted; other dash-dot-dot
    int width = 1;
    int colour = 0;
};

struct AreaAttributes {
    int fillKind = kFillNone;
    int fillColour = 0;
    int outlineColour = 0;
    int outlineWidth = 1;
    bool outlineOn = true;
    int patternNumber = 0;
    double hatchAngle = 0.0;
    int outlineMode = 0; // 0 plain polyline, > 0 ring-aware outline
};

struct ArrowAttributes {
    int mode = kArrowAtEnd;
    double length = 0.0;    // world units
    double halfAngle = 0.0; // degrees
    int colour = 0;
    int width = 1;
    int pattern = 0;
};

struct PrimitiveState {
    LineAttributes line;
    AreaAttributes area;
    ArrowAttributes arrow;
};

const PrimitiveState& primitiveState();
// Back to the defaults (start-up, tests).
void resetPrimitiveAttributes();

// Keeps the current line, area and arrow attributes: whatever is set while the scope lives is
// undone when it goes.
class PrimitiveAttributeScope {
public:
    PrimitiveAttributeScope() : saved_(primitiveState()) {}
    ~PrimitiveAttributeScope();
    PrimitiveAttributeScope(const PrimitiveAttributeScope&) = delete;
    PrimitiveAttributeScope& operator=(const PrimitiveAttributeScope&) = delete;

private:
    PrimitiveState saved_;
};

// World point to device pixel on the surface: view transform plus the drawing origin.
DevicePoint worldToSurface(double x, double y);
// worldToSurface of count points at once.
void worldToSurfaceMany(const PlanePoint* points, int count, DevicePoint* out);
// The colour selection of every primitive: code 0 black, a negative code leaves the current
// colour, any other code is looked up in the colour table by the drawing surface.
void selectPrimitiveColour(int code);

// ---- Lines -----------------------------------------------------------------------------------
int setLinePattern(int kind); // negative is stored as 0
int setLineWidth(int width);  // 0 or less is stored as 1
int setLineColor(int colour);
int drawLineSegment(double x0, double y0, double x1, double y1);
// xy: count consecutive horizontal/vertical pairs.
int drawPolyline(int count, const double* xy);
int drawPolyline(int count, const PlanePoint* points);
int drawPolylineXY(int count, const double* xs, const double* ys);

// ---- Areas -----------------------------------------------------------------------------------
int setFillKind(int kind); // negative is stored as 0
int setFillColor(int colour);
int setOutlineColor(int colour);
int setOutlineWidth(int width); // 0 or less is stored as 1
int setOutlineOn();
int setOutlineOff();
int setFillPattern(int number); // negative is stored as 0
int setHatchAngle(double degrees);
int setOutlineMode(int mode); // negative is stored as 0
// Fills (by the fill kind) and outlines one polygon. The fill is skipped beyond
// kPrimitivePieceSize points; the outline is drawn when the outline flag is on or the fill
// kind is 0, and is not closed automatically.
int drawArea(int count, const double* xs, const double* ys);
int drawArea(int count, const PlanePoint* points);

// ---- Arrow lines -----------------------------------------------------------------------------
int setArrowStyle(int mode, double length, double halfAngleDegrees, int colour, int width, int pattern);
int drawArrowLine(int count, const double* xy);
int drawArrowLine(int count, const PlanePoint* points);

// ---- Device marks (view pixels, relative to the drawing origin) ------------------------------
// A "+" reaching 3 pixels to each side; mode 0 or less draws with the inverting mark pen so a
// second call removes it, otherwise in the colour.
int drawCrossMark(int x, int y, int colour, int mode);
// The closed outline of the square (x-1, y-1)..(x+1, y+1) with pen width 2.
int drawSquareMark(int x, int y, int colour);
// A white ground under texts and marks drawn over the map: the polygon of the world points,
// filled white whatever the colour table holds, with an outline in grey when outlined. Pen and
// brush are renewed afterwards. -1 for fewer than 3 points or without a device.
int drawWhiteGround(int count, const PlanePoint* corners, bool outlined);

// ---- Helpers shared with other drawers --------------------------------------------------------

// Start indexes of the pieces a polyline of count points is drawn in: piece i covers
// [start_i, min(start_i + kPrimitivePieceSize, count) - 1]. Empty for fewer than 2 points.
std::vector<int> polylinePieceStarts(int count);

// The segments of a ring-aware outline: for each point i > 0, whether the step from point i-1
// to point i is drawn (true) or only moved over (false). Two points coincide when their squared
// distance is below 1e-7.
std::vector<bool> ringOutlineSteps(int count, const double* xs, const double* ys);

} // namespace solvane
