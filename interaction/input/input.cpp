// The input mailbox, the waits and the rubber-band trackers.

#include "interaction/input/input.h"

#include "engine/catalog/catalog.h"
#include "platform/module_state.h"

#include "core/frame/command_frame.h"
#include "engine/surface/surface.h"
#include "engine/view/view_transform.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace solvane {
namespace {

// Returned by pumpOne to the trackers that follow the map: the view moved (g.lastMove).
constexpr int kInputViewMoved = 30;

constexpr const char* kHintPolyline = "右クリックで確定（右クリックの位置が最後の頂点）、Escで取消";
constexpr const char* kHintPolylinePan =
    "右クリックで確定（右クリックの位置が最後の頂点）、Shift+クリックで移動、Escで取消";
constexpr const char* kHintFigure = "左クリックで指定、右クリックまたはEscで取消";
constexpr const char* kHintWait = "Escで取消";
constexpr const char* kHintDrag = "クリックまたはEscで終了";

// The state shared by the loops, the gestures and the held figures. It lives in the single object
// g, and assigning a fresh InputModule brings back the defaults below.
struct InputModule {
    InputEvent mailbox;
    bool runningDistance = false;
    ViewMove lastMove;
    // Not owned: the HeldFigure constructor adds itself and the destructor takes itself out, so a
    // pointer here stays valid as long as it is listed.
    std::vector<HeldFigure*> held; // the live figures, outermost first
    DevicePoint panAnchor{};
    bool panAnchored = false;
    double wheelIn = 2.0, wheelOut = 0.5;
    void (*viewChanged)() = nullptr;
    std::string hint = " ";
    CursorKind cursor = CursorKind::Arrow;      // the cursor set last through this module
    CursorKind rubberSaved = CursorKind::Arrow; // beginRubberMode / endRubberMode
};

InputModule g;

void showCursor(Ui& ui, CursorKind cursor) {
    g.cursor = cursor;
    ui.setCursor(cursor);
}

// Shows how the running loop ends for its lifetime; an enclosing loop's hint comes back after.
class HintScope {
public:
    // The hint in force is copied before show overwrites it, so nested scopes unwind to the outer
    // hint in reverse order.
    HintScope(Ui& ui, const char* hint) : ui_(ui), saved_(g.hint) { show(hint); }
    ~HintScope() { show(saved_); }
    HintScope(const HintScope&) = delete;
    HintScope& operator=(const HintScope&) = delete;

private:
    void show(const std::string& hint) {
        g.hint = hint;
        ui_.setInputHint(hint);
    }
    Ui& ui_;
    std::string saved_;
};

} // namespace

// Works on the private lists of HeldFigure as its friend. It stands outside the unnamed namespace
// because the friend declaration in the header refers to solvane::HeldFigureRegistry.
class HeldFigureRegistry {
public:
    static void move(const ViewMove& move) {
        std::vector<DevicePoint*> moved;
        // Compares addresses, not coordinates: two different points may have the same position and
        // both must move, while one point held by two figures must not move twice.
        auto once = [&](DevicePoint* p) {
            if (std::find(moved.begin(), moved.end(), p) != moved.end()) return;
            moved.push_back(p);
            *p = move.apply(*p);
        };
        for (HeldFigure* f : g.held) {
            for (DevicePoint* p : f->points_) once(p);
            // The elements are looked up through the vector at the time of the move, so its owner
            // may add or remove points between gestures.
            for (std::vector<DevicePoint>* list : f->lists_)
                for (DevicePoint& p : *list) once(&p);
        }
    }
    static void redraw(Ui& ui) {
        // A redraw callback may change the raster operation, but the running tracker still relies
        // on the inverting one to erase its figure.
        const RasterOp before = drawingSurface().rasterOp;
        bool drawn = false;
        for (HeldFigure* f : g.held)
            if (f->redraw_) f->redraw_(), drawn = true;
        if (!drawn) return;
        setRasterOp(before);
        ui.flushView();
    }
};

namespace {

// One round of the message pump: the mailbox code of the event dispatched (0 when it was no
// mouse event of the view), kInputClosed (closing or Esc), or kInputViewMoved after a gesture
// moved the map; the held figures are on the redrawn map then, the loop's own figure is not.
int pumpOne(Ui& ui, InputEvent& event) {
    // Emptied before the pump, so an event that posts nothing is seen as kMouseNone and not as the
    // previous click once more.
    g.mailbox.code = kMouseNone;
    if (!ui.pumpEvent()) return kInputClosed;
    event = g.mailbox;
    if (event.code == kInputEscape) return kInputClosed;
    if (isViewGesture(event.code)) {
        ViewMove move;
        // Remembering a pan anchor or refusing a zoom changes nothing on the map, so the loops see
        // it as no event.
        if (!applyViewGesture(event.x, event.y, event.code, move)) return kMouseNone;
        g.lastMove = move;
        // The held points must move before the redraw below, because the figures' callbacks draw
        // from them.
        HeldFigureRegistry::move(move);
        // With the screen bound the map is redrawn at once, so that figures can be put on top of
        // it; otherwise the window is just marked for a later redraw.
        if (drawingSurface().screenDrawing) {
            immediateRedraw(ui, true);
            HeldFigureRegistry::redraw(ui);
        } else {
            ui.invalidateView();
        }
        return kInputViewMoved;
    }
    return event.code;
}

bool isButton(int code) {
    return code == kMouseLeft || code == kMouseRight || code == kMouseLeftModified;
}
bool isCancelClick(int code) {
    return code == kMouseRight || code == kMouseLeftModified;
}

// Rubber bands are one-pixel solid lines, whatever pen the map's last drawing left (a fill
// without outline leaves none at all).
void rubberPen() {
    resetPenAndBrush();
    setInvertMode();
}

// The inverting raster mode and the cross cursor for the lifetime of a tracker.
class RubberScope {
public:
    explicit RubberScope(Ui& ui) : ui_(ui), saved_(g.cursor) {
        rubberPen();
        showCursor(ui_, CursorKind::Cross);
    }
    // Ends in copy mode whatever raster mode was set before the tracker began; the cursor, in
    // contrast, goes back to the saved one.
    ~RubberScope() {
        showCursor(ui_, saved_);
        setCopyMode();
    }
    RubberScope(const RubberScope&) = delete;
    RubberScope& operator=(const RubberScope&) = delete;

private:
    Ui& ui_;
    CursorKind saved_;
};

void segment(DevicePoint a, DevicePoint b) {
    deviceSegmentAtOrigin(a.x, a.y, b.x, b.y);
}

// A polyline of device points at the drawing origin.
void polylineAtOrigin(const DevicePoint* points, int count) {
    if (count < 2) return;
    const DevicePoint o = drawingOrigin();
    DevicePoint shifted[kCirclePointCapacity];
    // Drawn in pieces through a small buffer: the callers' lists may be long.
    int i = 0;
    while (i < count - 1) {
        int take = 0;
        for (int k = i; k < count && take < kCirclePointCapacity; ++k, ++take)
            shifted[take] = {points[k].x + o.x, points[k].y + o.y};
        devicePolyline(shifted, take);
        // The last point of a piece is the first of the next, so the pieces join. With a capacity
        // of 33, a list of 70 points is drawn as 0 to 32, 32 to 64 and 64 to 69. The loop
        // condition leaves at least two points for a piece, so i advances each time.
        i += take - 1;
    }
}

void rectangle(DevicePoint a, DevicePoint b) {
    const DevicePoint pts[5] = {a, {b.x, a.y}, b, {a.x, b.y}, a};
    polylineAtOrigin(pts, 5);
}

void circle(DevicePoint centre, int radius) {
    DevicePoint pts[kCirclePointCapacity];
    int n = circlePoints(centre, radius, pts);
    // circlePoints returns the distinct points; one more takes in the repeated first point that
    // closes the circle.
    polylineAtOrigin(pts, n + 1);
}

int radiusBetween(DevicePoint centre, DevicePoint p) {
    // The larger of the two axis distances, not the straight one: from (10, 10) to (13, 17) the
    // radius is 7.
    return std::max(std::abs(p.x - centre.x), std::abs(p.y - centre.y));
}

void showRunningDistance(Ui& ui, double metres) {
    char text[64];
    std::snprintf(text, sizeof text, "移動距離：%.2f (m)", metres);
    setCommandText(ui, text);
}

double worldLength(int count, const PlanePoint* points) {
    double sum = 0.0;
    for (int i = 1; i < count; ++i)
        sum += std::hypot(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y);
    return sum;
}

// The polyline input of both trackers.
int polylineInput(Ui& ui, int max, DevicePoint* points, PlanePoint* world, bool withPan) {
    if (max < 1 || !points) return -1;
    RubberScope scope(ui);
    HintScope hint(ui, withPan ? kHintPolylinePan : kHintPolyline);
    // The first n entries of points are the fixed vertices; n never goes down while the loop runs.
    int n = 0;
    bool rubber = false; // a rubber segment from points[n - 1] to last is on the screen
    DevicePoint last{};

    auto end = [&](int result) {
        if (g.runningDistance) setCommandText(ui, " ");
        ui.flushView();
        return result;
    };
    // Drawing the same lines again in the inverting mode erases them. The flag rubber is set only
    // once a vertex exists, so points[n - 1] is valid here.
    auto removeDrawn = [&] {
        if (rubber) segment(points[n - 1], last);
        polylineAtOrigin(points, n);
    };

    for (;;) {
        InputEvent e;
        const int code = pumpOne(ui, e);
        const DevicePoint p{e.x, e.y};
        if (code == kInputClosed) {
            if (!withPan) removeDrawn();
            return end(-1);
        }
        // Only device positions are adjusted: the entries of world belong to the ground and stay
        // as they are when the map moves.
        if (code == kInputViewMoved) {
            // The redraw removed every line: the fixed ones come back where the map put them.
            for (int i = 0; i < n; ++i) points[i] = g.lastMove.apply(points[i]);
            last = g.lastMove.apply(last);
            polylineAtOrigin(points, n);
            if (rubber) segment(points[n - 1], last);
            ui.flushView();
            continue;
        }
        if (code == kMouseMove) {
            if (n < 1) continue;
            if (rubber) segment(points[n - 1], last);
            last = p;
            segment(points[n - 1], last);
            rubber = true;
            ui.flushView();
            continue;
        }
        if (code == kMouseLeftModified) {
            if (!withPan) {
                removeDrawn();
                return end(-1);
            }
            // The map follows the click: it becomes the centre and the points move with it.
            const ViewTransform& t = viewTransform();
            // The shift that brings the clicked position to the middle of the view. In a view of
            // 800 by 600 a click at (500, 200) gives dx = -100 and dy = 100, so a vertex at that
            // position lands on (400, 300).
            const int dx = t.deviceWidth / 2 - p.x, dy = t.deviceHeight / 2 - p.y;
            panToDevicePoint(ui, p.x, p.y);
            for (int i = 0; i < n; ++i) points[i] = {points[i].x + dx, points[i].y + dy};
            setInvertMode();
            rubber = false; // the redraw removed it
            continue;
        }
        if (code != kMouseLeft && code != kMouseRight) continue;

        if (n < max) {
            points[n] = p;
            // Converted at the click, because a later pan or zoom changes which ground point this
            // device position stands for.
            if (world) world[n] = deviceToWorld(p.x, p.y);
            // The new segment must end up drawn exactly once. A rubber segment that already ends
            // at the click simply stays; one that ends elsewhere is erased and the right one
            // drawn; without a rubber segment the line is drawn afresh. Drawing it once too often
            // would erase it.
            if (n >= 1) {
                // The rubber segment becomes the fixed one.
                if (rubber && !(last == p)) segment(points[n - 1], last);
                if (!rubber || !(last == p)) segment(points[n - 1], p);
            }
            ++n;
        }
        // The next rubber segment starts at the new vertex and appears with the next pointer move.
        rubber = false;
        // The vertex of a right click has been stored above, so a right click as the very first
        // one returns 1 with that single point.
        if (code == kMouseRight || n >= max) return end(n);
        // World points taken at the clicks are preferred when the caller supplied an array;
        // otherwise the device points are converted under the present view.
        if (g.runningDistance && n >= 2)
            showRunningDistance(ui, world ? worldLength(n, world) : deviceWorldLength(n, points));
        ui.flushView();
    }
}

} // namespace

// ---- Mailbox --------------------------------------------------------------------------------

void postInputEvent(int x, int y, int code) {
    // There is one slot, so a newer event replaces an older one; pumpOne copies it right after the
    // event has been dispatched.
    g.mailbox = InputEvent{x, y, code};
}
InputEvent lastInputEvent() {
    return g.mailbox;
}
void resetInput() {
    // Replaces the whole state: the wheel factors, the view hook, the hint, the cursors and the
    // list of held figures are reset along with the mailbox.
    g = InputModule{};
}

// ---- View gestures ---------------------------------------------------------------------------

HeldFigure::HeldFigure(std::function<void()> redraw) : redraw_(std::move(redraw)) {
    // Appending in order of construction puts an enclosing command's figure before those of the
    // commands or loops inside it.
    g.held.push_back(this);
}

HeldFigure::~HeldFigure() {
    // Harmless when a reset has already emptied the list: remove then finds nothing and an empty
    // range is erased.
    g.held.erase(std::remove(g.held.begin(), g.held.end(), this), g.held.end());
}

HeldFigure& HeldFigure::hold(DevicePoint& point) {
    points_.push_back(&point);
    return *this;
}

HeldFigure& HeldFigure::hold(std::vector<DevicePoint>& points) {
    lists_.push_back(&points);
    return *this;
}

// Scales about centre, rounds to the nearest pixel, then shifts. With scale 2 and centre (100,
// 100), the point (110, 95) becomes (120, 90); a pan leaves scale at 1 and adds just the shift.
DevicePoint ViewMove::apply(DevicePoint p) const {
    return {static_cast<int>(std::lround(centre.x + (p.x - centre.x) * scale)) + shift.x,
            static_cast<int>(std::lround(centre.y + (p.y - centre.y) * scale)) + shift.y};
}

int ViewMove::applyLength(int pixels) const {
    // Centre and shift do not affect a length. Halves round away from zero: 15 pixels at scale 0.5
    // become 8.
    return static_cast<int>(std::lround(pixels * scale));
}

bool applyViewGesture(int x, int y, int code, ViewMove& move) {
    // Reset first, so a caller that gets false holds a move that leaves points where they are.
    move = ViewMove{};
    const ViewTransform& t = viewTransform();
    if (t.viewWidth <= 0.0 || t.viewHeight <= 0.0 || t.deviceWidth <= 0 || t.deviceHeight <= 0) return false;
    if (code == kGesturePanStart) {
        g.panAnchor = {x, y};
        g.panAnchored = true;
        return false;
    }
    if (code == kGesturePan) {
        // A drag without a known start takes this position as its anchor and moves nothing yet.
        if (!g.panAnchored) {
            g.panAnchor = {x, y};
            g.panAnchored = true;
            return false;
        }
        const int dx = x - g.panAnchor.x, dy = y - g.panAnchor.y;
        if (dx == 0 && dy == 0) return false;
        // The world point under the anchor moves under the pointer.
        const PlanePoint a = deviceToWorld(g.panAnchor.x, g.panAnchor.y);
        const PlanePoint b = deviceToWorld(x, y);
        const PlanePoint c = viewCentre();
        // Moving the centre by a - b brings the anchored ground point under the pointer. With a.x
        // = 10, b.x = 30 and a centre x of 100, the new centre x is 80.
        centreOn(c.x + a.x - b.x, c.y + a.y - b.y);
        // The anchor follows the pointer, so the next pan event covers just the way since this one
        // and no distance is counted twice.
        g.panAnchor = {x, y};
        move.shift = {dx, dy};
    } else if (code == kGestureWheelIn || code == kGestureWheelOut) {
        const double factor = code == kGestureWheelIn ? g.wheelIn : g.wheelOut;
        const double before = scaleDenominator();
        // Taken before the zoom: the same pixel shows another ground point afterwards, and the
        // difference of the two tells how far the centre must go back.
        const PlanePoint under = deviceToWorld(x, y);
        zoomBy(static_cast<float>(factor));
        const double scale = updateScale();
        // The redraw's limits: a zoom beyond them is no zoom at all.
        if (scale < kMinScaleDenominator || scale > kMaxScaleDenominator) {
            // The inverse factor takes the zoom back before the centre has been touched, and false
            // keeps the callers from moving their points.
            zoomBy(static_cast<float>(1.0 / factor));
            updateScale();
            return false;
        }
        const PlanePoint moved = deviceToWorld(x, y);
        const PlanePoint c = viewCentre();
        centreOn(c.x + under.x - moved.x, c.y + under.y - moved.y);
        // Pixel distances grow as the denominator shrinks: from 1/10000 to 1/5000 the scale is 2,
        // and a point 30 pixels from the pointer ends up 60 pixels away.
        move.scale = before > 0.0 ? before / scale : factor;
        move.centre = {x, y};
        setScaleChanged(true);
    } else {
        return false;
    }
    // Reached only when the view really changed. The selection is refreshed before the hook runs.
    refreshSelection(1);
    if (g.viewChanged) g.viewChanged();
    return true;
}

void setWheelZoomFactors(double in, double out) {
    // A factor of zero or below leaves the present one in force; a refused zoom divides by it, so
    // it must not be zero.
    if (in > 0.0) g.wheelIn = in;
    if (out > 0.0) g.wheelOut = out;
}

void setGestureViewChangedHook(void (*hook)()) {
    // Null switches the hook off.
    g.viewChanged = hook;
}

bool handleIdleGesture(Ui& ui, int x, int y, int code) {
    ViewMove move;
    if (!applyViewGesture(x, y, code, move)) return false;
    ui.invalidateView();
    return true;
}

// ---- Waits ----------------------------------------------------------------------------------

int waitClick(Ui& ui, DevicePoint& point) {
    HintScope hint(ui, kHintWait);
    for (;;) {
        InputEvent e;
        const int code = pumpOne(ui, e);
        // Pointer moves and gestures simply continue the loop, as pumpOne has already moved the
        // held figures. The caller's point is written only when a button ends the wait.
        if (code == kInputClosed) return kInputClosed;
        if (isButton(code)) {
            point = {e.x, e.y};
            return code;
        }
    }
}

int waitClickOrMove(Ui& ui, DevicePoint start, int tolerance, DevicePoint& point) {
    HintScope hint(ui, kHintDrag);
    for (;;) {
        InputEvent e;
        const int code = pumpOne(ui, e);
        if (code == kInputClosed) return kInputClosed;
        if (isButton(code)) {
            point = {e.x, e.y};
            return code;
        }
        if (code == kInputViewMoved) {
            // Without this a map movement would count as pointer movement and could end the wait
            // on its own.
            start = g.lastMove.apply(start);
            continue;
        }
        // The tolerance itself is still inside: with start (100, 100) and tolerance 3, a move to
        // (103, 103) keeps waiting and one to (104, 100) returns 0.
        if (code == kMouseMove &&
            (std::abs(e.x - start.x) > tolerance || std::abs(e.y - start.y) > tolerance)) {
            point = {e.x, e.y};
            return 0;
        }
    }
}

// ---- Trackers -------------------------------------------------------------------------------

int trackLine(Ui& ui, DevicePoint start, DevicePoint& end) {
    RubberScope scope(ui);
    HintScope hint(ui, kHintFigure);
    bool shown = false;
    DevicePoint last{};
    for (;;) {
        InputEvent e;
        const int code = pumpOne(ui, e);
        const DevicePoint p{e.x, e.y};
        if (code == kInputViewMoved) {
            start = g.lastMove.apply(start);
            last = g.lastMove.apply(last);
            // The redrawn map no longer has the rubber line, so it is drawn once at the moved
            // ends, with no erasing before it.
            if (shown) segment(start, last);
            ui.flushView();
        } else if (code == kMouseMove) {
            if (shown) segment(start, last);
            last = p;
            segment(start, last);
            shown = true;
            ui.flushView();
        } else if (code == kMouseLeft) {
            // Leaves the accepted line on the screen exactly once: a rubber line that already ends
            // at the click is kept, one that ends elsewhere is replaced.
            if (shown && !(last == p)) segment(start, last);
            if (!shown || !(last == p)) segment(start, p);
            end = p;
            ui.flushView();
            return 0;
        } else if (code == kInputClosed || isCancelClick(code)) {
            if (shown) segment(start, last);
            ui.flushView();
            return -1;
        }
    }
}

// The loop of the two-click trackers: the first left click anchors the figure, moves redraw it
// inverted from the anchor to the pointer, the second left click ends; a cancel click or a closed
// window ends with -1. figure(anchor, pointer, atAnchor) draws the figure (drawn again, erases it).
template <typename Figure>
int trackTwoClicks(Ui& ui, Figure figure, DevicePoint& anchorOut, DevicePoint& endOut) {
    RubberScope scope(ui);
    HintScope hint(ui, kHintFigure);
    bool anchored = false;
    // Kept together with anchor and last as the arguments of the latest drawing, because figure
    // erases only if it is called with exactly the same values again.
    bool atAnchor = true;
    DevicePoint anchor{}, last{};
    for (;;) {
        InputEvent e;
        const int code = pumpOne(ui, e);
        const DevicePoint p{e.x, e.y};
        if (code == kInputViewMoved) {
            if (!anchored) continue;
            anchor = g.lastMove.apply(anchor);
            last = g.lastMove.apply(last);
            figure(anchor, last, atAnchor);
            ui.flushView();
            continue;
        }
        if (code == kInputClosed || isCancelClick(code)) {
            if (anchored) figure(anchor, last, atAnchor);
            ui.flushView();
            return -1;
        }
        if (code == kMouseMove) {
            if (!anchored) continue;
            figure(anchor, last, atAnchor);
            last = p;
            atAnchor = false;
            figure(anchor, last, atAnchor);
            ui.flushView();
        } else if (code == kMouseLeft) {
            if (!anchored) {
                anchored = true;
                anchor = last = p;
                atAnchor = true;
                figure(anchor, last, atAnchor);
                ui.flushView();
                continue;
            }
            // Erases the figure as it was last drawn, while endOut takes the click itself, which
            // may lie elsewhere than the last pointer move.
            figure(anchor, last, atAnchor);
            ui.flushView();
            // The results are written only on success, so a cancelled tracker leaves the caller's
            // variables alone.
            anchorOut = anchor;
            endOut = p;
            return 0;
        }
    }
}

int trackRectangle(Ui& ui, DevicePoint& lower, DevicePoint& upper) {
    DevicePoint anchor{}, end{};
    const int rc = trackTwoClicks(
        ui, [](DevicePoint a, DevicePoint p, bool) { rectangle(a, p); }, anchor, end);
    if (rc < 0) return rc;
    lower = {std::min(anchor.x, end.x), std::min(anchor.y, end.y)};
    upper = {std::max(anchor.x, end.x), std::max(anchor.y, end.y)};
    return 0;
}

int circlePointCount(int radius) {
    if (radius <= 9) return 8;
    if (radius <= 49) return 16;
    return 32;
}

int circlePoints(DevicePoint centre, int radius, DevicePoint out[kCirclePointCapacity]) {
    const int n = circlePointCount(radius);
    for (int i = 0; i < n; ++i) {
        const double a = (i * 360.0 / n) * kViewDegreeToRadian;
        // The cast cuts off the fraction. With centre (100, 100) and radius 10 there are 16 points
        // in steps of 22.5 degrees, and point 1 is (109, 103).
        out[i] = {static_cast<int>(centre.x + radius * std::cos(a)),
                  static_cast<int>(centre.y + radius * std::sin(a))};
    }
    // For 32 points this is index 32, the last place in the array.
    out[n] = out[0];
    return n;
}

int trackCircle(Ui& ui, DevicePoint& centre, int& radius) {
    DevicePoint end{};
    // A circle of radius 1 at the anchoring click, then through the pointer.
    const int rc = trackTwoClicks(
        ui,
        [](DevicePoint c, DevicePoint p, bool atAnchor) { circle(c, atAnchor ? 1 : radiusBetween(c, p)); },
        centre, end);
    if (rc < 0) return rc;
    // Measured from the final click, so two clicks on the same spot give radius 0 although a
    // circle of radius 1 was shown.
    radius = radiusBetween(centre, end);
    return 0;
}

int trackPolyline(Ui& ui, int max, DevicePoint* points) {
    return polylineInput(ui, max, points, nullptr, false);
}

int trackPolylineWithPan(Ui& ui, int max, DevicePoint* points, PlanePoint* worldPoints) {
    return polylineInput(ui, max, points, worldPoints, true);
}

void setRunningDistance(int on) {
    g.runningDistance = on == 1;
}
bool runningDistance() {
    return g.runningDistance;
}

double deviceWorldLength(int count, const DevicePoint* points) {
    // The points are converted under the present view, so they must be positions in that view;
    // fewer than two points give 0.
    double sum = 0.0;
    for (int i = 1; i < count; ++i) {
        const PlanePoint a = deviceToWorld(points[i - 1].x, points[i - 1].y);
        const PlanePoint b = deviceToWorld(points[i].x, points[i].y);
        sum += std::hypot(b.x - a.x, b.y - a.y);
    }
    return sum;
}

void beginRubberMode(Ui& ui) {
    // There is one slot for the saved cursor, so begin and end must alternate: a second begin
    // would save the cross itself and lose the cursor before it.
    g.rubberSaved = g.cursor;
    rubberPen();
    showCursor(ui, CursorKind::Cross);
}

void endRubberMode(Ui& ui) {
    showCursor(ui, g.rubberSaved);
    setCopyMode();
}

CursorKind inputCursor() {
    return g.cursor;
}

void movePointerTo(Ui& ui, int x, int y) {
    const DevicePoint o = drawingOrigin();
    ui.movePointer(o.x + x, o.y + y);
}

int cutAtRepeatedPoint(int count, const DevicePoint* points) {
    // A null list also returns its count unchanged. For (1, 1), (2, 2), (2, 2), (3, 3) the result
    // is 2, the index of the first repeat.
    if (count <= 1 || !points) return count;
    for (int i = 1; i < count; ++i)
        if (points[i] == points[i - 1]) return i;
    return count;
}

namespace {
// Back to the state before start-up (tests run it around every case).
const StateReset kStateReset{"interaction/input", [] { g = InputModule{}; }};
} // namespace

} // namespace solvane
