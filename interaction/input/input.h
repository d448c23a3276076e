#pragma once
// Modal mouse input. A command that needs points on the map runs one of the loops below inside
// its handler: the loop asks the Ui to dispatch one event at a time and reads the one-slot
// mailbox that the view's mouse handlers fill (postInputEvent). Rubber bands are drawn on the
// screen device of the drawing surface in the inverting raster operation and flushed to the
// window at once, so drawing a figure a second time removes it.
//
// All positions are device positions in the view's client area (pixels, y downwards); convert
// them with deviceToWorld (engine/view/view_transform.h). The caller binds the screen drawing
// surface around the loops (ScreenDrawing below, or beginScreenDrawing/endScreenDrawing).
//
// When Ui::pumpEvent reports that the application is closing, or the user presses Esc, every
// loop ends at once with kInputClosed (the waits) or -1 (the trackers), as if the user had
// cancelled; nothing is kept. Each loop shows how it ends through Ui::setInputHint.
//
// The view gestures (middle-button drag, wheel) move the map during every wait and tracker. The
// trackers keep their own figures on the moving map. A command that holds device points or keeps
// a figure on the screen from one wait to the next declares them with a HeldFigure: after each
// move its points are moved with the map and its figure is drawn again on the redrawn map.

#include "platform/types.h"
#include "platform/ui.h"

#include <functional>
#include <vector>

namespace solvane {

// ---- Mailbox --------------------------------------------------------------------------------

struct InputEvent {
    int x = 0;
    int y = 0;
    int code = kMouseNone; // MouseCode of platform/ui.h
};

// Stores the event in the mailbox (the view calls it for every forwarded mouse event; give it
// to the Ui as its mouse sink).
void postInputEvent(int x, int y, int code);
InputEvent lastInputEvent();
// Empties the mailbox and switches the running distance off (start-up, tests).
void resetInput();

// ---- Waits ----------------------------------------------------------------------------------

inline constexpr int kInputClosed = -1;

// The next click: kMouseLeft, kMouseRight or kMouseLeftModified with its position, or
// kInputClosed when the application is closing.
int waitClick(Ui& ui, DevicePoint& point);
// A click (its code and position), or 0 with the pointer position as soon as the pointer is more
// than tolerance pixels away from start along x or along y; kInputClosed when closing.
int waitClickOrMove(Ui& ui, DevicePoint start, int tolerance, DevicePoint& point);

// ---- Trackers with rubber bands -------------------------------------------------------------

// Rubber line from start; a left click ends it (0, end = the click; the line stays on the
// screen), a right or modified click cancels (-1, the line is removed). The line follows the map;
// a caller that still needs start afterwards holds it (HeldFigure).
int trackLine(Ui& ui, DevicePoint start, DevicePoint& end);
// Two corners by two left clicks; 0 with lower = (min x, min y) and upper = (max x, max y);
// -1 when cancelled. Nothing stays on the screen.
int trackRectangle(Ui& ui, DevicePoint& lower, DevicePoint& upper);
// Centre by a left click, radius (the larger of |dx| and |dy|) by a second one; 0 or -1.
int trackCircle(Ui& ui, DevicePoint& centre, int& radius);

// Circles are drawn as closed polylines: the number of distinct points for a radius (8 up to 9,
// 16 from 10 to 49, 32 from 50 on).
int circlePointCount(int radius);
inline constexpr int kCirclePointCapacity = 33; // 32 points and the repeated first one
// Writes the circle's points (the first repeated at the end, so count + 1 of them) and returns
// the number of distinct points.
int circlePoints(DevicePoint centre, int radius, DevicePoint out[kCirclePointCapacity]);

// Polyline of up to max points: left clicks add points (the max-th ends the input), a right
// click adds its point and ends, a modified click cancels. Returns the number of points, or -1
// when cancelled (the drawn lines are removed) or when max < 1. The lines stay on the screen.
int trackPolyline(Ui& ui, int max, DevicePoint* points);
// As trackPolyline, with each point's world coordinates at the time of its click; a modified
// click does not cancel but re-centres the map on the clicked position (panToDevicePoint) and
// moves the stored device points with the map. Ends only by a right click or at max points;
// -1 only when max < 1 or the application is closing.
int trackPolylineWithPan(Ui& ui, int max, DevicePoint* points, PlanePoint* worldPoints);

// Running distance of the polyline trackers: when on (exactly 1), after every click that leaves
// two or more points and does not end the input, pane 0 shows "移動距離：%.2f (m)"; when the
// tracker ends the pane is set to " ".
void setRunningDistance(int on);
bool runningDistance();
// The world length of the device polyline (each point through deviceToWorld).
double deviceWorldLength(int count, const DevicePoint* points);

// For callers that draw their own rubber bands: the one-pixel solid pen, invert raster mode and
// the cross cursor, and back to the cursor before and the copy mode.
void beginRubberMode(Ui& ui);
void endRubberMode(Ui& ui);

// The cursor the input loops show now (the arrow outside them); redraws during a loop put it back.
CursorKind inputCursor();

// Puts the mouse pointer at a view position (drawing origin + point).
void movePointerTo(Ui& ui, int x, int y);

// The number of device points before the first one that equals its predecessor in both
// coordinates; lists of 0 or 1 point keep their count.
int cutAtRepeatedPoint(int count, const DevicePoint* points);

// ---- View gestures ---------------------------------------------------------------------------

// How device positions moved with a gesture: p' = centre + (p - centre) x scale + shift.
struct ViewMove {
    double scale = 1.0;
    DevicePoint centre{};
    DevicePoint shift{};
    DevicePoint apply(DevicePoint p) const;
    int applyLength(int pixels) const;
};

// Device points and a drawn figure that a command keeps between its waits, for the lifetime of
// the object. When a gesture moves the map, every held point (a point held by several figures
// moves once) is moved as the map moved, then every live figure's redraw runs, outermost first,
// with the raster operation in force restored afterwards. Points are held by address: they
// must outlive the object.
class HeldFigure {
public:
    explicit HeldFigure(std::function<void()> redraw = {});
    ~HeldFigure();
    HeldFigure(const HeldFigure&) = delete;
    HeldFigure& operator=(const HeldFigure&) = delete;

    HeldFigure& hold(DevicePoint& point);
    HeldFigure& hold(std::vector<DevicePoint>& points);

private:
    friend class HeldFigureRegistry;
    std::function<void()> redraw_;
    std::vector<DevicePoint*> points_;
    std::vector<std::vector<DevicePoint>*> lists_;
};

// Changes the view for a gesture event: kGesturePanStart only remembers the anchor,
// kGesturePan moves the map by the pointer's way from the anchor, the wheel zooms by one step
// about the pointer (the world point under it stays there). Reselects the meshes. True when the
// view changed, with how device positions moved.
bool applyViewGesture(int x, int y, int code, ViewMove& move);
// The zoom factors of one wheel notch (the navigation rates install theirs); defaults 2 and 0.5.
void setWheelZoomFactors(double in, double out);
// Called after every view change by a gesture (the export range follows the view).
void setGestureViewChangedHook(void (*hook)());
// A gesture outside any input: changes the view and asks for a redraw. True when it changed.
bool handleIdleGesture(Ui& ui, int x, int y, int code);

// ---- Screen drawing and immediate redraws ---------------------------------------------------

// Binds the screen drawing surface of ui and the device viewport for the lifetime of the
// object; releases it (and flushes the view) at the end. Does nothing when the surface is
// already bound to the screen by an outer caller.
class ScreenDrawing {
public:
    explicit ScreenDrawing(Ui& ui);
    ~ScreenDrawing();
    ScreenDrawing(const ScreenDrawing&) = delete;
    ScreenDrawing& operator=(const ScreenDrawing&) = delete;
    // False when the Ui has no screen device (nothing is drawn then).
    bool bound() const { return bound_; }

private:
    bool owner_ = false;
    bool bound_ = false;
};

// With the screen surface bound: optionally through an off-screen image, fills the drawing area
// white, runs redrawMap, copies the image to the screen and flushes the view. The raster
// operation, pen and brush in force before are restored.
void immediateRedraw(Ui& ui, bool throughOffscreen);
// Centres the view on the world point under (x, y), reselects the meshes and redraws at once
// through the off-screen image.
void panToDevicePoint(Ui& ui, int x, int y);

} // namespace solvane
