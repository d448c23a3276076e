#pragma once
// The conversion range: the part of the map that the exports write (the whole view, a mouse
// rectangle, an aspect-ratio rectangle or a rectangle given by coordinates), the three stored
// aspect pairs, the pending range frame of the redraw and the range commands.
//
// The range has its own axes: turned by the view's rotation when the view is rotated, so the
// range frame of a world point p is (dx cos a + dy sin a, dy cos a - dx sin a) with
// (dx, dy) = p - origin. Its box runs from (0, 0) to (width, height) in that frame.
//
// One module-level record; the operations below are its only writers.

#include "engine/view/redraw.h"
#include "core/geometry/plane_geometry.h"
#include "platform/types.h"
#include "platform/ui.h"
#include "core/frame/command_frame.h"

namespace solvane {

enum RangeMode : int {
    kRangeFullScreen = 0,
    kRangeMouseRectangle = 1,
    kRangeAspectRectangle = 2,
    kRangeCoordinates = 3,
};

struct ConversionRange {
    int mode = kRangeFullScreen;
    PlanePoint origin;  // world point of the lower-left corner
    double width = 0.0; // metres along the range's own axes
    double height = 0.0;
    double angle = 0.0;        // degrees: the view's rotation when it is rotated, else 0
    double area = 0.0;         // width x height x 1e-6 (square kilometres)
    PlaneBox box;              // (0, 0) .. (width, height) in the range frame
    DeviceRect device{};       // view pixels (modes 1..3): left, top, right, bottom
    bool framePending = false; // mode 3: the next redraw outlines the range once
};

// Stored (width, height) pairs edited by dialog 126: pair 0 the aspect ratio of the aspect-ratio
// range, pairs 1 and 2 the real-length rectangle sizes (metres) of the user and category maps.
struct AspectPair {
    double width = 0.0;
    double height = 0.0;
};
inline constexpr int kAspectPairCount = 3;

// The range's limit for the building areas of the EPS export.
inline constexpr double kRangeAreaLimitKm2 = 12.0;

const ConversionRange& conversionRange();
// Back to the start-up state: full screen with no extent, pairs [400, 300], [20, 15], [20, 15].
void clearConversionRange();

// Full screen: the view's lower-left corner, world extent and rotation; mode 0.
void setRangeFullScreen();
// A range from a rectangle of view pixels (right and bottom are the lower-right corner) in
// mode 1 or 2: origin at (left, bottom), extent to (right, bottom) and (left, top) taken in the
// range frame. -1 (nothing changed) for a rectangle without width or height or another mode.
int setRangeFromDevice(const DeviceRect& rect, int mode);
// Mode 3: lower-left corner (world), length and height along the view's axes. 0, or -1
// (nothing changed) when the rectangle does not lie within the view or has no extent.
int setRangeFromCoordinates(PlanePoint corner, double length, double height);

// The range frame of a world point; true when it lies in the range box (borders included).
bool toRangeFrame(PlanePoint world, PlanePoint& frame);
// The same for n points (out may be in); true when at least one of them lies in the box.
bool toRangeFrame(int n, const PlanePoint* world, PlanePoint* frame);
// The world point of a range-frame point.
PlanePoint fromRangeFrame(PlanePoint frame);
// The range's four corners in world coordinates and the first again (a closed outline).
void rangeOutline(PlanePoint out[5]);

AspectPair aspectPair(int index); // {0, 0} outside 0..2
// Stores a pair whose values are both above 0: 0, else -1.
int setAspectPair(int index, AspectPair pair);

// ---- Interactive parts, shared with the user and category maps ----------------------------

// The placement tool's first rectangle: upper-left (100, 100), size round(d rx) x round(d ry)
// with d = min(400 / rx, 300 / ry), rounding by adding 0.1 and truncating.
DeviceRect initialAspectRectangle(AspectPair ratio);
// Moves `rect` with the pointer until a left click fixes its upper-left corner, then follows
// the pointer horizontally with the right edge (the bottom keeping the ratio) until a second left
// click. Drawn with the inverting pen; right clicks cancel (blank prompt). 0 with the rectangle,
// or -1. The caller binds the screen drawing surface (ScreenDrawing).
int trackAspectRectangle(Ui& ui, AspectPair ratio, DeviceRect& rect);
// Dialog 126 on pair `index`: kDialogOk when both values were above 0 and are stored.
int runAspectPairDialog(Ui& ui, int index);

// ---- Redraw --------------------------------------------------------------------------------

// The range-frame step: with a pending frame and not printing, the closed outline of the range
// in colour 0, solid; then the frame is no longer pending.
void drawRangeFrame(const RedrawContext& context);
// While held off (the metafile export), the step draws nothing and keeps the frame pending.
void holdRangeFrame(bool hold);
// Registers drawRangeFrame in the range-frame slot of the redraw and setRangeFullScreen as the
// navigation's range reset.
void registerRangeSteps();

// ---- Commands -------------------------------------------------------------------------------

CommandEnd runRangeFullScreen(Ui& ui);   // 30502 (routed unframed)
CommandEnd runRangeMouseRect(Ui& ui);    // 30503
CommandEnd runRangeAspect(Ui& ui);       // 30506
CommandEnd runRangeAspectChange(Ui& ui); // 30507, dialog 126 on pair 0
CommandEnd runRangeCoordinates(Ui& ui);  // 30509, dialog 138
void registerRangeCommands();

} // namespace solvane
