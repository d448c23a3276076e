// The conversion range, its aspect pairs, the pending range frame and the range commands.

#include "output/range/conversion_range.h"

#include "platform/module_state.h"

#include "engine/primitives/primitives.h"
#include "engine/surface/surface.h"
#include "engine/view/view_transform.h"
#include "interaction/input/input.h"
#include "interaction/navigation/navigation.h"
#include "resources/command_ids.h"
#include "resources/output_dialogs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace solvane {
namespace {

// Holds one rectangular map range, set from the whole view, a rectangle on the screen or typed
// coordinates, and converts points between world coordinates and the range's own frame. That frame
// starts at the range's lower-left corner and is turned by the view's angle at the time of
// setting. The setters fill a new record and store it in g only after their checks, so a refused
// range leaves the old one in place. The commands get a rectangle from mouse or dialog and pass it
// to a setter. Only typed coordinates leave an outline pending, which drawRangeFrame draws once.
constexpr AspectPair kInitialPairs[kAspectPairCount] = {{400.0, 300.0}, {20.0, 15.0}, {20.0, 15.0}};

struct RangeModule {
    ConversionRange range;
    // Filled from the initial pairs, so assigning a fresh RangeModule also brings these back.
    AspectPair pairs[kAspectPairCount] = {kInitialPairs[0], kInitialPairs[1], kInitialPairs[2]};
    // While true, drawRangeFrame leaves a pending outline undrawn but does not drop it.
    bool frameHeld = false;
};

RangeModule g;

double viewAngle() {
    const ViewTransform& t = viewTransform();
    // The stored angle counts only while the view is marked as rotated.
    return t.rotated ? t.angle : 0.0;
}

// A world vector turned by -angle degrees (into axes turned by angle).
PlanePoint intoAxes(double dx, double dy, double angle) {
    // An unturned range passes the values through exactly, without rounding from sine and cosine.
    // With an angle of 90 the vector (0, 5) becomes (5, 0).
    if (angle == 0.0) return {dx, dy};
    const double c = std::cos(angle * kViewDegreeToRadian), s = std::sin(angle * kViewDegreeToRadian);
    return {dx * c + dy * s, dy * c - dx * s};
}

// Sets size, area and box together, as they must agree. The area counts in millions of square
// units: 2000 by 1500 gives 3.
void setExtent(ConversionRange& r, double width, double height) {
    r.width = width;
    r.height = height;
    r.area = width * height * 1e-6;
    r.box = PlaneBox{0.0, 0.0, width, height};
}

// Borders included, with a micrometre for the rounding of the rotation, so that the corners
// taken from the view lie in the range they span.
constexpr double kBorderTolerance = 1e-6;

bool inBox(const PlaneBox& b, PlanePoint p) {
    return p.x >= b.xmin - kBorderTolerance && p.x <= b.xmax + kBorderTolerance &&
           p.y >= b.ymin - kBorderTolerance && p.y <= b.ymax + kBorderTolerance;
}

std::string format(const char* pattern, double value) {
    char text[64];
    // The pattern must take exactly one double. A result longer than 63 characters is cut.
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

// A number that fills the field; false for an empty or malformed text.
bool readNumber(const DialogContext& ctx, int id, double& value) {
    return parseDecimal(ctx.text(id), value);
}

// The outline of a device rectangle one pixel outside it, so that copies of the rectangle's
// pixels do not take it along. Drawn with the current raster operation and pen.
void outlineOutside(const DeviceRect& r) {
    const DevicePoint o = drawingOrigin();
    // Left and top move out by one, while right and bottom already lie just past the last pixel. A
    // rectangle from 100 to 200 is outlined at 99 and 200 around the pixels 100 to 199.
    const DevicePoint pts[5] = {{o.x + r.left - 1, o.y + r.top - 1},
                                {o.x + r.right, o.y + r.top - 1},
                                {o.x + r.right, o.y + r.bottom},
                                {o.x + r.left - 1, o.y + r.bottom},
                                {o.x + r.left - 1, o.y + r.top - 1}};
    devicePolyline(pts, 5);
}

// Used in rubber mode, where drawing the same rectangle a second time removes it. Each drawing
// therefore needs a matching one with the same corners.
void rubberRectangle(const DeviceRect& r) {
    const DevicePoint o = drawingOrigin();
    const DevicePoint pts[5] = {{o.x + r.left, o.y + r.top},
                                {o.x + r.right, o.y + r.top},
                                {o.x + r.right, o.y + r.bottom},
                                {o.x + r.left, o.y + r.bottom},
                                {o.x + r.left, o.y + r.top}};
    devicePolyline(pts, 5);
}

// Shows the chosen rectangle on the screen until the next repaint.
void showChosenRectangle(Ui& ui, const DeviceRect& r) {
    setInvertMode();
    outlineOutside(r);
    // Without the return to copy mode, later drawing would still invert the pixels below it.
    setCopyMode();
    ui.flushView();
}

int truncated(double v) {
    // The 0.1 keeps a product just under a whole number from losing a pixel: 299.9999 gives 300,
    // while 225.5 still gives 225.
    return static_cast<int>(v + 0.1);
}

class AspectPairHandler : public DialogHandler {
public:
    explicit AspectPairHandler(int index) : index_(index) {}
    void onInit(DialogContext& ctx) override {
        const AspectPair p = aspectPair(index_);
        // Shown with two decimals, and onOk reads the text back, so an unedited 1.333 is stored as
        // 1.33.
        ctx.setText(kCtlAspectWidth, format("%.2f", p.width));
        ctx.setText(kCtlAspectHeight, format("%.2f", p.height));
    }
    void onOk(DialogContext& ctx) override {
        AspectPair p;
        // The tests run from left to right, so the pair is stored only when both numbers were
        // read. On failure only the local p has changed.
        if (!readNumber(ctx, kCtlAspectWidth, p.width) || !readNumber(ctx, kCtlAspectHeight, p.height) ||
            setAspectPair(index_, p) < 0) {
            ctx.messageBox("縦横指定が不正です", kAspectRatioDialog.caption, kMbOk | kMbIconWarning);
            ctx.end(kDialogCancel);
            return;
        }
        ctx.end(kDialogOk);
    }

private:
    // Expected to be a valid pair index; runAspectPairDialog checks it before making the handler.
    int index_;
};

class RangeCoordinatesHandler : public DialogHandler {
public:
    void onInit(DialogContext& ctx) override {
        const ViewTransform& t = viewTransform();
        // For information only: onOk does not read this field, and the range takes its angle from
        // the view.
        ctx.setText(kCtlRangeRotation, t.rotated ? format("%.1f", t.angle) : std::string());
        // The fields start empty, and an empty field fails in readNumber, so all four have to be
        // filled in.
        for (int id : {kCtlRangeCornerX, kCtlRangeCornerY, kCtlRangeLength, kCtlRangeHeight})
            ctx.setText(id, "");
    }
    void onOk(DialogContext& ctx) override {
        PlanePoint corner;
        double length = 0.0, height = 0.0;
        // The range is set only after all four numbers were read. A malformed number and a range
        // outside the view end in the same message.
        if (!readNumber(ctx, kCtlRangeCornerX, corner.x) || !readNumber(ctx, kCtlRangeCornerY, corner.y) ||
            !readNumber(ctx, kCtlRangeLength, length) || !readNumber(ctx, kCtlRangeHeight, height) ||
            setRangeFromCoordinates(corner, length, height) < 0) {
            ctx.messageBox("指定した座標範囲が図面外になっています", kRangeCoordinatesDialog.caption,
                           kMbOk | kMbIconWarning);
            ctx.end(kDialogCancel);
            return;
        }
        ctx.end(kDialogOk);
    }
};

} // namespace

const ConversionRange& conversionRange() {
    return g.range;
}

void clearConversionRange() {
    // Resets the aspect pairs and the hold flag along with the range.
    g = RangeModule{};
}

void setRangeFullScreen() {
    const ViewTransform& t = viewTransform();
    // Starts from a default record, so nothing of an earlier range survives, its device rectangle
    // included.
    ConversionRange r;
    r.mode = kRangeFullScreen;
    r.origin = {t.originX, t.originY};
    r.angle = viewAngle();
    setExtent(r, t.viewWidth, t.viewHeight);
    g.range = r;
}

int setRangeFromDevice(const DeviceRect& rect, int mode) {
    if (mode != kRangeMouseRectangle && mode != kRangeAspectRectangle) return -1;
    // Device y grows downwards, so a proper rectangle has its top above its bottom in number too:
    // top < bottom.
    if (rect.right <= rect.left || rect.bottom <= rect.top) return -1;
    ConversionRange r;
    r.mode = mode;
    r.device = rect;
    r.angle = viewAngle();
    // The lower-left corner on the screen, hence left with bottom.
    r.origin = deviceToWorld(rect.left, rect.bottom);
    const PlanePoint right = deviceToWorld(rect.right, rect.bottom);
    const PlanePoint top = deviceToWorld(rect.left, rect.top);
    // The side is measured along the range's own axes, because on a turned view it has both a
    // world x and a world y part. At 90 degrees a right corner 5 units north of the origin gives
    // width 5.
    const double width = intoAxes(right.x - r.origin.x, right.y - r.origin.y, r.angle).x;
    const double height = intoAxes(top.x - r.origin.x, top.y - r.origin.y, r.angle).y;
    if (!(width > 0.0) || !(height > 0.0)) return -1;
    setExtent(r, width, height);
    g.range = r;
    return 0;
}

int setRangeFromCoordinates(PlanePoint corner, double length, double height) {
    const ViewTransform& t = viewTransform();
    // A NaN length or height fails the first two tests, and an infinite one fails the comparison
    // with the view below.
    if (!(length > 0.0) || !(height > 0.0) || !std::isfinite(corner.x) || !std::isfinite(corner.y)) return -1;
    const double angle = viewAngle();
    // The corner is given in world coordinates, the two sizes along the view's axes, so the corner
    // is turned into those axes before comparing.
    const PlanePoint v = intoAxes(corner.x - t.originX, corner.y - t.originY, angle);
    // The whole range must lie in the view, borders included: in a view 100 wide, a corner at 80
    // allows a length of 20 but not 21.
    if (v.x < 0.0 || v.x + length > t.viewWidth || v.y < 0.0 || v.y + height > t.viewHeight) return -1;
    ConversionRange r;
    r.mode = kRangeCoordinates;
    r.origin = corner;
    r.angle = angle;
    setExtent(r, length, height);
    // Must be stored before the next step, since fromRangeFrame works from g.range.
    g.range = r;
    const PlanePoint far = fromRangeFrame({length, height});
    const DevicePoint a = worldToDevice(corner.x, corner.y), b = worldToDevice(far.x, far.y);
    // The far corner is the upper one and has the smaller device y, so the two points are sorted
    // into left, top, right and bottom.
    g.range.device = {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    // Asks the next screen redraw for the outline; runRangeCoordinates returns Redraw for this.
    g.range.framePending = true;
    return 0;
}

bool toRangeFrame(PlanePoint world, PlanePoint& frame) {
    // The frame point is written even when the result is false.
    frame = intoAxes(world.x - g.range.origin.x, world.y - g.range.origin.y, g.range.angle);
    return inBox(g.range.box, frame);
}

bool toRangeFrame(int n, const PlanePoint* world, PlanePoint* frame) {
    bool any = false;
    // The |= does not stop at the first hit, so all n points are converted. The result tells only
    // about points: a line that crosses the range with both ends outside gives false, as does n =
    // 0.
    for (int i = 0; i < n; ++i) any |= toRangeFrame(world[i], frame[i]);
    return any;
}

PlanePoint fromRangeFrame(PlanePoint frame) {
    // The inverse of the turn in intoAxes: at 90 degrees the frame point (5, 0) lies 5 units north
    // of the origin.
    const double a = g.range.angle;
    if (a == 0.0) return {g.range.origin.x + frame.x, g.range.origin.y + frame.y};
    const double c = std::cos(a * kViewDegreeToRadian), s = std::sin(a * kViewDegreeToRadian);
    return {g.range.origin.x + frame.x * c - frame.y * s, g.range.origin.y + frame.x * s + frame.y * c};
}

void rangeOutline(PlanePoint out[5]) {
    // Runs from the lower-left corner along the bottom edge and round; the fifth point repeats the
    // first so that a polyline closes.
    out[0] = fromRangeFrame({0.0, 0.0});
    out[1] = fromRangeFrame({g.range.width, 0.0});
    out[2] = fromRangeFrame({g.range.width, g.range.height});
    out[3] = fromRangeFrame({0.0, g.range.height});
    out[4] = out[0];
}

AspectPair aspectPair(int index) {
    // An index out of range gives a default pair instead of a stored one.
    if (index < 0 || index >= kAspectPairCount) return {};
    return g.pairs[index];
}

int setAspectPair(int index, AspectPair pair) {
    if (index < 0 || index >= kAspectPairCount) return -1;
    // The comparisons refuse zero, negative values and NaN, isfinite refuses infinity; both sizes
    // are later used as divisors.
    if (!(pair.width > 0.0) || !(pair.height > 0.0) || !std::isfinite(pair.width) ||
        !std::isfinite(pair.height))
        return -1;
    g.pairs[index] = pair;
    return 0;
}

// ---- Placement tool ---------------------------------------------------------------------------

DeviceRect initialAspectRectangle(AspectPair ratio) {
    if (!(ratio.width > 0.0) || !(ratio.height > 0.0)) return {100, 100, 100, 100};
    // The largest rectangle of this ratio within 400 by 300 pixels. For 20:15 the factor is 20 and
    // the result 400 by 300; for 16:9 it is 25 and the result 400 by 225, that is {100, 100, 500,
    // 325}.
    const double d = std::min(400.0 / ratio.width, 300.0 / ratio.height);
    return {100, 100, 100 + truncated(d * ratio.width), 100 + truncated(d * ratio.height)};
}

int trackAspectRectangle(Ui& ui, AspectPair ratio, DeviceRect& rect) {
    if (!(ratio.width > 0.0) || !(ratio.height > 0.0)) return -1;
    // Rubber mode has to be ended on each way out below; cancel does it for the aborted ones.
    beginRubberMode(ui);
    auto cancel = [&](const DeviceRect& shown) {
        // Removes the rectangle by drawing it again, so cancel may be called only while it is on
        // the screen.
        rubberRectangle(shown);
        ui.flushView();
        endRubberMode(ui);
        setPrompt(ui, " ");
        return -1;
    };

    // The rectangle's corners follow the map when a gesture moves it; the shown rectangle is
    // always the one between them.
    DevicePoint upperLeft{rect.left, rect.top}, lowerRight{rect.right, rect.bottom}, last{};
    DeviceRect r = rect;
    auto redraw = [&] {
        r = {upperLeft.x, upperLeft.y, lowerRight.x, lowerRight.y};
        rubberRectangle(r);
    };
    HeldFigure held(redraw);
    // The last pointer position is held as well, so that the next move is measured against a point
    // that went along with the map.
    held.hold(upperLeft).hold(lowerRight).hold(last);

    // The whole rectangle follows the pointer with its upper-left corner.
    setPrompt(ui, "範囲の左上隅を指定して下さい（右ボタンでキャンセル）");
    rubberRectangle(r);
    ui.flushView();
    // Puts the pointer on the corner first, or the rectangle would jump to wherever the pointer
    // happened to be.
    movePointerTo(ui, r.left, r.top);
    last = upperLeft;
    for (;;) {
        DevicePoint p;
        const int code = waitClickOrMove(ui, last, 0, p);
        if (code == kInputClosed || code == kMouseRight) return cancel(r);
        // Takes the old rectangle away before its corners change.
        rubberRectangle(r);
        // Needs the old upperLeft, so it comes before that is replaced. With corners (100,100) and
        // (500,400), a pointer at (120,90) gives a lower right of (520,390).
        lowerRight = {p.x + lowerRight.x - upperLeft.x, p.y + lowerRight.y - upperLeft.y};
        upperLeft = p;
        r = {upperLeft.x, upperLeft.y, lowerRight.x, lowerRight.y};
        rubberRectangle(r);
        ui.flushView();
        last = p;
        // Leaves the rectangle on the screen, where the second stage takes it over.
        if (code != 0) break; // a left click, with or without a modifier key
    }

    // The right edge follows the pointer; the bottom keeps the ratio; the pointer stays on the corner.
    auto withRight = [&](int x) {
        DeviceRect n = r;
        // At least one pixel wide, so the rectangle cannot turn over to the left. The height
        // follows from the width: 200 at 400:300 gives 150.
        n.right = std::max(x, r.left + 1);
        n.bottom = r.top + truncated((n.right - r.left) * ratio.height / ratio.width);
        return n;
    };
    setPrompt(ui, "範囲の右下隅を指定して下さい（右ボタンでキャンセル）");
    movePointerTo(ui, r.right, r.bottom);
    last = lowerRight;
    for (;;) {
        DevicePoint p;
        const int code = waitClickOrMove(ui, last, 0, p);
        if (code == kInputClosed || code == kMouseRight) return cancel(r);
        rubberRectangle(r);
        r = withRight(p.x);
        lowerRight = {r.right, r.bottom};
        // Ends after the rectangle was removed and before it is drawn again, so nothing of it
        // stays on the screen; the caller shows the choice itself.
        if (code != 0) break;
        rubberRectangle(r);
        ui.flushView();
        // The pointer's y does not count, so the pointer is brought back to the corner that the
        // ratio gives.
        movePointerTo(ui, r.right, r.bottom);
        last = lowerRight;
    }
    ui.flushView();
    endRubberMode(ui);
    setPrompt(ui, " ");
    rect = r;
    // A very narrow rectangle can have no height: 1 pixel at 400:300 gives 0.75 + 0.1, cut to 0,
    // and counts as a failure.
    return r.bottom > r.top ? 0 : -1;
}

int runAspectPairDialog(Ui& ui, int index) {
    if (index < 0 || index >= kAspectPairCount) return kDialogCancel;
    AspectPairHandler handler(index);
    return ui.runDialog(kAspectRatioDialog, handler);
}

// ---- Redraw -----------------------------------------------------------------------------------

void drawRangeFrame(const RedrawContext& context) {
    // Returning here leaves framePending set, so an outline skipped by a printout or a hold
    // appears in a later screen redraw.
    if (!g.range.framePending || context.printing || g.frameHeld) return;
    {
        PrimitiveAttributeScope keep;
        setLineColor(0);
        setLinePattern(0);
        setLineWidth(1);
        PlanePoint outline[5];
        rangeOutline(outline);
        drawPolyline(5, outline);
    }
    // Cleared after one drawing, so the following repaint shows the map without the outline.
    g.range.framePending = false;
}

void holdRangeFrame(bool hold) {
    g.frameHeld = hold;
}

void registerRangeSteps() {
    registerRedrawStep(RedrawStep::RangeFrame, drawRangeFrame);
    // Makes the whole view the range that a reset falls back to.
    setConversionRangeReset(setRangeFullScreen);
}

// ---- Commands ---------------------------------------------------------------------------------

CommandEnd runRangeFullScreen(Ui& ui) {
    setCommandText(ui, " ");
    setRangeFullScreen();
    return CommandEnd::Nothing;
}

CommandEnd runRangeMouseRect(Ui& ui) {
    setPrompt(ui, "指定範囲の左上隅と右下隅を指定して下さい（右ボタンでキャンセル）");
    ScreenDrawing screen(ui);
    setDeviceViewport();
    DevicePoint lower, upper;
    const int result = trackRectangle(ui, lower, upper);
    setPrompt(ui, " ");
    // trackRectangle's lower holds the smaller device coordinates, so it supplies left and top,
    // the upper-left corner on the screen.
    const DeviceRect rect{lower.x, lower.y, upper.x, upper.y};
    // The result is tested first, so the points of a cancelled selection do not reach the setter.
    if (result < 0 || setRangeFromDevice(rect, kRangeMouseRectangle) < 0) return CommandEnd::Nothing;
    showChosenRectangle(ui, rect);
    // Asks for no redraw, as a repaint would wipe out the outline just shown.
    return CommandEnd::Nothing;
}

CommandEnd runRangeAspect(Ui& ui) {
    // Pair 0 is the one that runRangeAspectChange edits.
    const AspectPair ratio = aspectPair(0);
    ScreenDrawing screen(ui);
    setDeviceViewport();
    // Goes in as the starting rectangle and comes back as the chosen one.
    DeviceRect rect = initialAspectRectangle(ratio);
    if (trackAspectRectangle(ui, ratio, rect) < 0 || setRangeFromDevice(rect, kRangeAspectRectangle) < 0)
        return CommandEnd::Nothing;
    showChosenRectangle(ui, rect);
    return CommandEnd::Nothing;
}

CommandEnd runRangeAspectChange(Ui& ui) {
    runAspectPairDialog(ui, 0);
    return CommandEnd::Redraw;
}

CommandEnd runRangeCoordinates(Ui& ui) {
    RangeCoordinatesHandler handler;
    if (ui.runDialog(kRangeCoordinatesDialog, handler) != kDialogOk) return CommandEnd::RefreshMetrics;
    // The redraw is what draws the outline that setRangeFromCoordinates left pending.
    return CommandEnd::Redraw;
}

void registerRangeCommands() {
    registerCommand(kCmdRangeFullScreen, runRangeFullScreen, kRouteUnframed);
    registerCommand(kCmdRangeMouseRect, runRangeMouseRect);
    registerCommand(kCmdRangeAspect, runRangeAspect);
    registerCommand(kCmdRangeAspectChange, runRangeAspectChange);
    registerCommand(kCmdRangeCoordinates, runRangeCoordinates);
}

namespace {
// Back to the state before start-up (tests run it around every case).
const StateReset kStateReset{"output/range", [] { g = RangeModule{}; }};
} // namespace

} // namespace solvane
