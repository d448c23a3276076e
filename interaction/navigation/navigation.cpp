// The navigation commands and their state: the rates and the transition scale.

#include "interaction/navigation/navigation.h"

#include "platform/module_state.h"

#include "core/config/options.h"
#include "engine/catalog/catalog.h"
#include "engine/surface/surface.h"
#include "engine/view/view_transform.h"
#include "resources/command_ids.h"
#include "resources/nav_dialogs.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <utility>

namespace solvane {
namespace {

// State shared by the commands and the dialogs: the rates that zooming and scrolling read, and the
// callback run after the view has changed.
struct NavigationModule {
    NavigationRates rates;
    // Null until setConversionRangeReset is called; resetConversionRange then does nothing.
    void (*rangeReset)() = nullptr;
};

NavigationModule g;

void clearPrompt(Ui& ui) {
    setPrompt(ui, " ");
}

// The view as it is after a change: meshes reselected at level 1.
void reselect() {
    refreshSelection(1);
}

// Scroll vector of a command in the view's own axes, in units of the view's width and height.
bool scrollDirection(int commandId, int& sx, int& sy) {
    // Up is +1 here, in the sense of world y, although device rows count downwards.
    switch (commandId) {
    case kCmdScrollUpLeft:
        sx = -1, sy = 1;
        return true;
    case kCmdScrollUp:
        sx = 0, sy = 1;
        return true;
    case kCmdScrollUpRight:
        sx = 1, sy = 1;
        return true;
    case kCmdScrollLeft:
        sx = -1, sy = 0;
        return true;
    case kCmdScrollRight:
        sx = 1, sy = 0;
        return true;
    case kCmdScrollDownLeft:
        sx = -1, sy = -1;
        return true;
    case kCmdScrollDown:
        sx = 0, sy = -1;
        return true;
    case kCmdScrollDownRight:
        sx = 1, sy = -1;
        return true;
    default:
        // sx and sy are left as they were, and runScroll then leaves the view alone.
        return false;
    }
}

// A vector along the view's axes turned into world coordinates.
PlanePoint viewToWorldVector(double dx, double dy) {
    const ViewTransform& t = viewTransform();
    // Without rotation the view's axes are the world's axes, so the vector passes through
    // unchanged.
    if (!t.rotated) return {dx, dy};
    // Counterclockwise rotation by the view angle: at 90 degrees the vector (1, 0) becomes (0, 1).
    const double c = std::cos(t.angle * kViewDegreeToRadian), s = std::sin(t.angle * kViewDegreeToRadian);
    return {dx * c - dy * s, dx * s + dy * c};
}

// Draws a segment between device points at the drawing origin with the current pen.
void line(DevicePoint a, DevicePoint b) {
    deviceSegmentAtOrigin(a.x, a.y, b.x, b.y);
}

// Removes lines drawn with the current pen by drawing them again in the marker mode.
void removeLines(Ui& ui, std::initializer_list<std::pair<DevicePoint, DevicePoint>> lines) {
    // The pen must still be the one the lines were drawn with, which is why runRotate resets it
    // before its first line. Copy mode is restored afterwards so that later drawing overwrites
    // again.
    setMarkMode();
    for (const auto& [a, b] : lines) line(a, b);
    setCopyMode();
    ui.flushView();
}

// The pattern must consume exactly one double. Text beyond 63 characters is cut off, not overrun.
std::string format(const char* pattern, double value) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

// ---- Dialogs --------------------------------------------------------------------------------

class ScaleDenominatorHandler : public DialogHandler {
public:
    void onInit(DialogContext& ctx) override {
        ctx.setText(kCtlScaleEdit, format("%.0f", scaleDenominator()));
    }
    void onOk(DialogContext& ctx) override {
        double s = 0.0;
        // The parse comes first, so s is compared only when it holds a converted number. Both
        // limits are themselves accepted.
        if (!parseDecimal(ctx.text(kCtlScaleEdit), s) || s < kMinScaleDenominator ||
            s > kMaxScaleDenominator) {
            ctx.messageBox("縮尺母数の設定が不適切です", "縮尺母数設定", kMbOk | kMbIconWarning);
            // A bad entry closes the dialog as cancelled, so runScaleDenominator skips the redraw
            // and the view keeps its scale.
            ctx.end(kDialogCancel);
            return;
        }
        // The present centre is passed back in, so only the scale changes.
        const PlanePoint c = viewCentre();
        showAt(c.x, c.y, s);
        ctx.end(kDialogOk);
    }
};

// Edits the rates as percentages while the module keeps them as factors: a stored 1.5 is shown as
// 150.00, and an entered 150 is stored as 1.5.
class NavigationRatesHandler : public DialogHandler {
public:
    void onInit(DialogContext& ctx) override {
        const NavigationRates r = getRates();
        ctx.setText(kCtlZoomInRate, format("%.2f", r.zoomIn * 100.0));
        ctx.setText(kCtlZoomOutRate, format("%.2f", r.zoomOut * 100.0));
        ctx.setText(kCtlScrollRate, format("%.2f", r.scroll * 100.0));
    }
    void onOk(DialogContext& ctx) override {
        const std::string in = ctx.text(kCtlZoomInRate), out = ctx.text(kCtlZoomOutRate),
                          scroll = ctx.text(kCtlScrollRate);
        // Compares the raw texts, so all three fields must read exactly 999; 999.00 does not
        // match. Returning without ending the dialog keeps it open with nothing stored.
        if (in == "999" && out == "999" && scroll == "999") {
            ctx.messageBox("999倍に拡大しても、地図に書いていないものは見えてきません。",
                           "地図の表示率の設定", kMbOk | kMbIconInformation);
            return;
        }
        NavigationRates r;
        bool ok =
            parseDecimal(in, r.zoomIn) && parseDecimal(out, r.zoomOut) && parseDecimal(scroll, r.scroll);
        // The scaling also runs after a failed parse. That does no harm, because r is local and ok
        // is tested before r is used.
        r.zoomIn *= 0.01;
        r.zoomOut *= 0.01;
        r.scroll *= 0.01;
        // setRates is reached only when all three fields parsed, and it stores nothing if one is
        // out of range. The dialog then stays open for another try, unlike the scale dialog.
        if (!ok || setRates(r) < 0) {
            ctx.messageBox("マップレートの設定が不適切です", "地図の表示率の設定", kMbOk | kMbIconWarning);
            return;
        }
        ctx.end(kDialogOk);
    }
};

class TransitionScaleHandler : public DialogHandler {
public:
    void onInit(DialogContext& ctx) override {
        ctx.setText(kCtlTransitionEdit, format("%.0f", transitionScale()));
    }
    void onOk(DialogContext& ctx) override {
        double s = 0.0;
        // Beyond the view's smallest scale a transition scale changes nothing the view can show,
        // and the stored whole number could not hold it.
        if (parseDecimal(ctx.text(kCtlTransitionEdit), s) && s >= kMinTransitionScale &&
            s <= kMaxScaleDenominator) {
            setTransitionScale(s);
        } else {
            ctx.messageBox("縮尺の設定が不適切です", "全域詳細図表示縮尺設定", kMbOk | kMbIconWarning);
            // Zero is below 1, so setTransitionScale falls back to the scale from the options. A
            // rejected entry therefore replaces the current value instead of keeping it, and the
            // dialog still closes with OK.
            setTransitionScale(0.0);
        }
        ctx.end(kDialogOk);
    }
};

// Drag-scroll and drag-zoom share their loop; step moves the view for one movement.
template <typename Step> CommandEnd dragLoop(Ui& ui, Step step) {
    ScreenDrawing screen(ui);
    DevicePoint last;
    HeldFigure held;
    held.hold(last);
    // Leaving here is harmless to the drawing state: the off-screen flag and the rubber mode are
    // changed only after a left click has started the drag.
    if (waitClick(ui, last) != kMouseLeft) return CommandEnd::Nothing;
    // Saved because the loop forces off-screen drawing; the caller's setting is put back once the
    // drag ends.
    const int flag = offscreenFlag();
    setOffscreen(1);
    beginRubberMode(ui);
    movePointerTo(ui, last.x, last.y);
    for (;;) {
        DevicePoint p;
        const int code = waitClickOrMove(ui, last, kDragTolerance, p);
        if (code != 0) break; // a click ends the drag; so does closing the window
        // The order matters: the step changes the view, the meshes are selected for that new view,
        // and only then is the map drawn.
        step(last, p);
        reselect();
        immediateRedraw(ui, true);
        // Each movement is measured from the previous pointer position, not from the first click.
        last = p;
    }
    endRubberMode(ui);
    setOffscreen(flag);
    // Run once after the whole drag, not for each movement.
    resetConversionRange();
    return CommandEnd::Nothing;
}

} // namespace

// ---- State ----------------------------------------------------------------------------------

NavigationRates getRates() {
    return g.rates;
}

// All limits are inclusive. A NaN fails every comparison and so is rejected too.
bool ratesValid(const NavigationRates& r) {
    return r.zoomIn >= kZoomInRateMin && r.zoomIn <= kZoomInRateMax && r.zoomOut >= kZoomOutRateMin &&
           r.zoomOut <= kZoomOutRateMax && r.scroll >= kScrollRateMin && r.scroll <= kScrollRateMax;
}

// Stores all three rates or none: on -1 both the module and the wheel keep their old values. The
// wheel factors are set together with the rates so that the wheel and the zoom commands use the
// same steps.
int setRates(const NavigationRates& rates) {
    if (!ratesValid(rates)) return -1;
    g.rates = rates;
    setWheelZoomFactors(rates.zoomIn, rates.zoomOut);
    return 0;
}

double transitionScale() {
    return wholeAreaTransitionScale();
}

void setTransitionScale(double scale) {
    // Anything below 1 means no scale of its own and selects the value from the options.
    setWholeAreaTransitionScale(scale < 1.0 ? static_cast<double>(optionTransitionScale()) : scale);
    refreshDetailMode();
}

void resetNavigation() {
    g.rates = NavigationRates{};
    setWheelZoomFactors(g.rates.zoomIn, g.rates.zoomOut);
}

// Sets an axis-parallel window of the same size about the same centre. With centre (100, 50) and a
// view of 40 by 20 it spans 80 to 120 in x and 40 to 60 in y.
void unrotateView() {
    const ViewTransform& t = viewTransform();
    const PlanePoint c = viewCentre();
    // Copied out before setWindow, since t refers to the live transform and not to a snapshot.
    const double w = t.viewWidth, h = t.viewHeight;
    setWindow(c.x - w / 2.0, c.y - h / 2.0, c.x + w / 2.0, c.y + h / 2.0);
    refreshSelection(0);
}

// Passing null removes the callback.
void setConversionRangeReset(void (*reset)()) {
    g.rangeReset = reset;
}
void resetConversionRange() {
    if (g.rangeReset) g.rangeReset();
}

// Accepts one number with blanks or tabs around it, in any form strtod reads, exponents included.
// value is written only on success, so callers keep their initial value after a failure.
bool parseDecimal(const std::string& text, double& value) {
    const char* begin = text.c_str();
    while (*begin == ' ' || *begin == '\t') ++begin;
    if (*begin == '\0') return false;
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so an older ERANGE
    // would otherwise reject a good number.
    errno = 0;
    const double v = std::strtod(begin, &end);
    // Catches text with no number at its start, values out of range, and the words inf and nan,
    // which strtod itself accepts.
    if (end == begin || errno == ERANGE || !std::isfinite(v)) return false;
    while (*end == ' ' || *end == '\t') ++end;
    // Anything left after the number fails the whole text, so "12 m" is not taken as 12.
    if (*end != '\0') return false;
    value = v;
    return true;
}

// ---- Commands -------------------------------------------------------------------------------

namespace {

// Shared by both zoom commands. The zoom must precede the reselection, which works on the
// resulting view; the drawing itself is left to the returned Redraw.
CommandEnd zoomByRate(Ui& ui, double factor) {
    clearPrompt(ui);
    zoomBy(static_cast<float>(factor));
    reselect();
    setScaleChanged(true);
    resetConversionRange();
    return CommandEnd::Redraw;
}

} // namespace

CommandEnd runZoomIn(Ui& ui) {
    return zoomByRate(ui, g.rates.zoomIn);
}
CommandEnd runZoomOut(Ui& ui) {
    return zoomByRate(ui, g.rates.zoomOut);
}

CommandEnd runZoomRectangle(Ui& ui) {
    setScaleChanged(true);
    ScreenDrawing screen(ui);
    setPrompt(ui, "拡大したい矩形の左上隅と右下隅を指定して下さい（右ボタンでキャンセル）");
    DevicePoint lower, upper;
    if (trackRectangle(ui, lower, upper) < 0) {
        clearPrompt(ui);
        return CommandEnd::Nothing;
    }
    clearPrompt(ui);
    const int w = upper.x - lower.x, h = upper.y - lower.y;
    // A rectangle without width or height would divide by zero below, so the view is left as it
    // is.
    if (w > 0 && h > 0) {
        // Dividing by 2.0 keeps the half pixel of an odd-sized rectangle. The conversion uses the
        // view the user clicked in, so it must come before centreOn.
        const PlanePoint c = deviceToWorld((lower.x + upper.x) / 2.0, (lower.y + upper.y) / 2.0);
        const PixelSize px = pixelSize();
        const ViewTransform& t = viewTransform();
        const double fx = t.viewWidth / (w * px.x), fy = t.viewHeight / (h * px.y);
        // The smaller ratio keeps the whole rectangle visible. In a view of 1000 by 800, a
        // rectangle covering 200 by 400 gives 5 and 2, so the zoom is 2.
        const float factor = static_cast<float>(std::min(fx, fy));
        centreOn(c.x, c.y);
        zoomBy(factor);
        reselect();
        // The map is drawn here at once, which is why the command returns Nothing and not Redraw.
        immediateRedraw(ui, false);
    }
    resetConversionRange();
    return CommandEnd::Nothing;
}

CommandEnd runScroll(Ui& ui, int commandId) {
    int sx = 0, sy = 0;
    if (!scrollDirection(commandId, sx, sy)) return CommandEnd::Nothing;
    const ViewTransform& t = viewTransform();
    const double r = g.rates.scroll;
    // The rate is a share of the view size: with a width of 400 and a rate of 0.5, scrolling right
    // moves the centre by 200 along the view's own horizontal axis, whatever the rotation.
    const PlanePoint v = viewToWorldVector(sx * t.viewWidth * r, sy * t.viewHeight * r);
    const PlanePoint c = viewCentre();
    centreOn(c.x + v.x, c.y + v.y);
    reselect();
    {
        ScreenDrawing screen(ui);
        immediateRedraw(ui, true);
    }
    resetConversionRange();
    return CommandEnd::Nothing;
}

CommandEnd runCentreOn(Ui& ui) {
    ScreenDrawing screen(ui);
    setPrompt(ui, "移動中心をクリックして下さい（右ボタンでキャンセル）");
    DevicePoint p;
    const int code = waitClick(ui, p);
    clearPrompt(ui);
    if (code != kMouseLeft) return CommandEnd::Nothing;
    // Converted while the view is still the one that was clicked in.
    const PlanePoint w = deviceToWorld(p.x, p.y);
    centreOn(w.x, w.y);
    reselect();
    resetConversionRange();
    return CommandEnd::Redraw;
}

CommandEnd runRotate(Ui& ui) {
    ScreenDrawing screen(ui);
    // Black lines: the marker mode removes them again.
    resetPenAndBrush();
    setPrompt(ui, "回転中心をクリックして下さい（右ボタンでキャンセル）");
    DevicePoint p0, p1, p2;
    // Guards the callback below, because p1 has no usable position until the second click has been
    // taken.
    bool sourceShown = false; // the line to p1 is on the screen
    HeldFigure held([&] {
        if (!sourceShown) return;
        // The pen and the mode are set afresh because the callback cannot count on those runRotate
        // left behind.
        resetPenAndBrush();
        setCopyMode();
        line(p0, p1);
    });
    held.hold(p0).hold(p1).hold(p2);
    if (waitClick(ui, p0) != kMouseLeft) {
        clearPrompt(ui);
        return CommandEnd::RefreshMetrics;
    }
    setPrompt(ui, "回転元の方向をクリックして下さい（右ボタンでキャンセル）");
    if (trackLine(ui, p0, p1) < 0) {
        clearPrompt(ui);
        return CommandEnd::RefreshMetrics;
    }
    // Drawn with the pen so that the source direction stays visible while the target direction is
    // chosen.
    line(p0, p1);
    sourceShown = true;
    setPrompt(ui, "回転先の方向をクリックして下さい（右ボタンでキャンセル）");
    if (trackLine(ui, p0, p2) < 0) {
        clearPrompt(ui);
        removeLines(ui, {{p0, p1}});
        return CommandEnd::RefreshMetrics;
    }
    line(p0, p2);
    ui.flushView();
    // A point equal to the centre gives no direction, and two equal direction points would give no
    // rotation.
    if (p1 == p2 || p1 == p0 || p2 == p0) {
        setPrompt(ui, "指定点が一致しています");
        removeLines(ui, {{p0, p1}, {p0, p2}});
        return CommandEnd::RefreshMetrics;
    }
    clearPrompt(ui);
    const PlanePoint w0 = deviceToWorld(p0.x, p0.y), w1 = deviceToWorld(p1.x, p1.y),
                     w2 = deviceToWorld(p2.x, p2.y);
    // Source direction minus target direction, in degrees: from 90 to 0 gives 90. The difference
    // is not reduced to one turn and can lie anywhere between -360 and 360.
    const double a =
        (std::atan2(w1.y - w0.y, w1.x - w0.x) - std::atan2(w2.y - w0.y, w2.x - w0.x)) * kDegreesPerRadian;
    rotateAbout(w0.x, w0.y, a);
    reselect();
    // The redraw starts from a white surface, so the two direction lines disappear without
    // removeLines.
    immediateRedraw(ui, false);
    return CommandEnd::Nothing;
}

CommandEnd runRotateReset(Ui& ui) {
    unrotateView();
    setPrompt(ui, "地図の回転を戻しました");
    resetConversionRange();
    return CommandEnd::Redraw;
}

CommandEnd runWholeMap(Ui& ui) {
    clearPrompt(ui);
    showWholeMap();
    setScaleChanged(true);
    resetConversionRange();
    return CommandEnd::Redraw;
}

CommandEnd runRedraw(Ui&) {
    return CommandEnd::Redraw;
}

CommandEnd runScaleDenominator(Ui& ui) {
    ScaleDenominatorHandler handler;
    // The handler has already applied the new scale when it ends with OK; only the follow-up work
    // remains here.
    if (ui.runDialog(kScaleDenominatorDialog, handler) != kDialogOk) return CommandEnd::RefreshMetrics;
    setScaleChanged(true);
    resetConversionRange();
    return CommandEnd::Redraw;
}

CommandEnd runNavigationRates(Ui& ui) {
    NavigationRatesHandler handler;
    // The result is not needed: the handler stores valid rates itself, and new rates do not change
    // the map on display.
    ui.runDialog(kNavigationRatesDialog, handler);
    return CommandEnd::RefreshMetrics;
}

CommandEnd runTransitionScale(Ui& ui) {
    TransitionScaleHandler handler;
    ui.runDialog(kTransitionScaleDialog, handler);
    return CommandEnd::Redraw;
}

CommandEnd runDragScroll(Ui& ui) {
    // Captured by reference and carried through the drag, so the movements add up here instead of
    // being read back from the view. It outlives the lambda's use because dragLoop returns first.
    PlanePoint centre = viewCentre();
    return dragLoop(ui, [&centre](DevicePoint last, DevicePoint p) {
        // The map follows the pointer; on a rotated view the movement is turned into the world.
        const PixelSize px = pixelSize();
        // The centre moves against the pointer so that the map moves with it: 10 pixels to the
        // right at 2 units per pixel shift the centre by -20. The y term keeps its sign because
        // device y grows downwards.
        const PlanePoint v = viewToWorldVector(-(p.x - last.x) * px.x, (p.y - last.y) * px.y);
        centre.x += v.x;
        centre.y += v.y;
        centreOn(centre.x, centre.y);
    });
}

CommandEnd runDragZoom(Ui& ui) {
    // Only movement to the right zooms in; movement to the left or straight up or down zooms out.
    // The distance does not matter, as each step applies one fixed factor.
    return dragLoop(
        ui, [](DevicePoint last, DevicePoint p) { zoomBy(p.x > last.x ? kDragZoomIn : kDragZoomOut); });
}

CommandEnd runCentreCoordinates(Ui& ui) {
    const PlanePoint c = viewCentre();
    char text[128];
    // The label names north X and east Y, the reverse of the plane coordinates, so y is printed
    // first.
    std::snprintf(text, sizeof text, "地図中心: (X:北方向,Y:東方向)=(%.3f,%.3f）", c.y, c.x);
    setCommandText(ui, text);
    return CommandEnd::Nothing;
}

CommandEnd runPointMap(Ui& ui) {
    ScreenDrawing screen(ui);
    setPrompt(ui, "地点をマウス左ボタンで指示して下さい。(右:キャンセル)");
    DevicePoint p;
    const int code = waitClick(ui, p);
    clearPrompt(ui);
    if (code != kMouseLeft) return CommandEnd::Nothing;
    resetPenAndBrush();
    setCopyMode();
    line({p.x - kCrossHalfSize, p.y}, {p.x + kCrossHalfSize, p.y});
    line({p.x, p.y - kCrossHalfSize}, {p.x, p.y + kCrossHalfSize});
    ui.flushView();
    // The click must be converted before unrotateView, because the same pixel stands for another
    // place once the rotation is gone.
    const PlanePoint w = deviceToWorld(p.x, p.y);
    unrotateView();
    showAt(w.x, w.y, kPointMapScale);
    setScaleChanged(true);
    resetConversionRange();
    return CommandEnd::Redraw;
}

void registerNavigationCommands() {
    // The wheel zooms in the steps of the zoom commands; the export range follows every gesture.
    setWheelZoomFactors(g.rates.zoomIn, g.rates.zoomOut);
    // Gestures change the view without passing through the commands here, so they need their own
    // route to the reset.
    setGestureViewChangedHook(resetConversionRange);
    registerCommand(kCmdZoomIn, runZoomIn);
    registerCommand(kCmdZoomOut, runZoomOut);
    registerCommand(kCmdZoomRect, runZoomRectangle);
    // The eight directions share runScroll. Each lambda holds its id by value, since it is called
    // long after the loop variable is gone.
    for (int id : {kCmdScrollUpLeft, kCmdScrollUp, kCmdScrollUpRight, kCmdScrollLeft, kCmdScrollRight,
                   kCmdScrollDownLeft, kCmdScrollDown, kCmdScrollDownRight})
        registerCommand(id, [id](Ui& ui) { return runScroll(ui, id); });
    registerCommand(kCmdCentreOn, runCentreOn);
    registerCommand(kCmdRotate, runRotate);
    registerCommand(kCmdRotateReset, runRotateReset);
    registerCommand(kCmdWholeMap, runWholeMap);
    registerCommand(kCmdRedraw, runRedraw);
    registerCommand(kCmdScaleDenominator, runScaleDenominator);
    registerCommand(kCmdNavigationRates, runNavigationRates);
    registerCommand(kCmdTransitionScale, runTransitionScale);
    registerCommand(kCmdDragScroll, runDragScroll);
    registerCommand(kCmdDragZoom, runDragZoom);
    registerCommand(kCmdCentreCoordinates, runCentreCoordinates);
    registerCommand(kCmdPointMap, runPointMap);
}

namespace {
// Back to the state before start-up (tests run it around every case).
const StateReset kStateReset{"interaction/navigation", [] { g = NavigationModule{}; }};
} // namespace

} // namespace solvane
