#pragma once
// Clipping and white-out: circles, rectangles and polygons held in world coordinates for the rest
// of the run. A clip shape keeps its inside and paints everything else in the view white; a
// white-out shape paints its inside white and outlines it. The shapes are drawn by the redraw
// after the map content, in the order of their creation, so several of them combine: two clips
// leave their common part, a white-out after a clip blanks part of what the clip kept.
//
// The shape list, the polygon point store and the work buffers of the input and the drawing are
// allocated at start-up (allocateClippingBuffers) and freed at shutdown. Without them no shape
// is stored and nothing is drawn.

#include "platform/types.h"
#include "platform/ui.h"
#include "core/frame/command_frame.h"

#include <cstdint>

namespace solvane {

inline constexpr int kClipShapeCapacity = 20;   // shapes in the list
inline constexpr int kClipPointCapacity = 1280; // world points of all polygons together
inline constexpr int kClipInputCapacity = 128;  // device points of one polygon input
// Drawing work buffer: the clip polygon of a polygon of n input points has n + 7 points, that of
// a circle 71.
inline constexpr int kClipDrawCapacity = kClipInputCapacity + 7;

inline constexpr int kClipCircleSegments = 64;
inline constexpr double kClipSegmentDegrees = 5.625;
inline constexpr double kClipDegreeToRadian = 0.017453292519943278;
inline constexpr int kClipFillColour = 7;    // colour number of the white paint
inline constexpr int kClipOutlineColour = 0; // colour number of the outlines
inline constexpr int kClipOutlineWidth = 1;

enum ClipShapeKind { kClipCircle = 1, kClipRectangle = 2, kClipPolygon = 3 };
enum ClipShapeMode { kClipKeepInside = 0, kClipWhiteOut = 1 };

// One entry of the shape list.
//   circle:    a, b centre; c radius (world metres); d unused
//   rectangle: (a, b) first corner, (c, d) second corner
//   polygon:   a index of its first point in the point store, b number of stored points
//              (the input points and the first one again)
struct ClipShape {
    std::int16_t kind = 0;
    std::int16_t mode = 0;
    double a = 0.0, b = 0.0, c = 0.0, d = 0.0;
};

// The device input of one shape, as the trackers return it (client-area pixels).
struct ClipShapeInput {
    DevicePoint centre{};             // circle
    int radius = 0;                   // circle, pixels
    DevicePoint corner1{}, corner2{}; // rectangle: upper-left and lower-right on the screen
    int pointCount = 0;               // polygon
    const DevicePoint* points = nullptr;
};

// ---- Buffers (start-up and shutdown) -----------------------------------------------------------

// Allocates the six buffers in three pairs: shape list and point store (-1 when one of them
// fails), the device and world input buffers (-2), the two coordinate arrays of the drawing
// (-3). On failure everything allocated before is freed. 0 on success; a second call frees the
// old buffers first (the list starts empty).
int allocateClippingBuffers();
// Frees the buffers and empties the list.
void freeClippingBuffers();
bool clippingBuffersAllocated();

// ---- The shape list ----------------------------------------------------------------------------

// Converts the input to world coordinates with the current view and appends the shape.
// 0; -1 kind not 1..3, mode not 0..1 or a polygon of fewer than 3 or more than 128 points;
// -2 the list holds 20 shapes; -3 the point store cannot take the polygon; -4 no buffers.
int addClipShape(int kind, int mode, const ClipShapeInput& input);
// Empties the list and the point store. 0, or -1 when the list was already empty.
int resetClipShapes();

int clipShapeCount();
// Entry i (0-based); nullptr outside the list.
const ClipShape* clipShape(int i);
// The stored points of a polygon entry (b of them); nullptr for other entries.
const PlanePoint* clipShapePoints(int i);
// Points in use in the point store.
int clipPointsUsed();

// ---- Drawing -----------------------------------------------------------------------------------

// Draws entry i on the current drawing surface.
void drawClipShape(int i);
// Draws every entry in list order (the redraw's clipping and white-out step).
void drawClipShapes();

// ---- Commands ----------------------------------------------------------------------------------

// 31401..31406: input of one shape with its tracker, stored and drawn at once on the screen.
CommandEnd runClipShapeCommand(Ui& ui, int kind, int mode);
// 31407: empties the list; a repaint only when something was removed.
CommandEnd runClipReset(Ui& ui);

// Start-up step 24, shutdown step 1 and the redraw step. Calling it again changes nothing.
void registerClippingSteps();
// Routes 31401..31407.
void registerClippingCommands();

} // namespace solvane
