// The special-region commands, the display settings sheet and the wiring into start-up,
// shutdown and the redraw.

#include "engine/primitives/primitives.h"
#include "engine/surface/surface.h"
#include "engine/view/redraw.h"
#include "engine/view/view_transform.h"
#include "interaction/input/input.h"
#include "mapoptions/regions/region_internal.h"
#include "mapoptions/regions/special_region.h"
#include "resources/command_ids.h"
#include "core/startup/engine.h"
#include "usermap/style/user_style.h"

#include <algorithm>
#include <string>

namespace solvane {
namespace {

// Turns mouse input and dialog choices into calls on the region and tells the command frame what
// to refresh afterwards. A command checks that the buffers exist, prompts, collects clicks in
// device pixels, converts them to world points and passes them to an edit function; the returned
// CommandEnd triggers the redraw that shows the result. The settings sheet instead applies its
// radio buttons while it is open. The registration functions at the end connect all this to
// start-up, release, redraw and the command table, and nothing here is reachable before they run.
const char* const kNoRegionText = "固有地域の輪郭線が設定されていません";
const char* const kNewRegionText = "固有地域の輪郭線を新規に設定します。";
const char* const kNoAreaText = "入力された輪郭線は面を囲んでいません";
const char* const kFullOutlineText = "固有地域の輪郭線にはこれ以上点を追加できません";
const char* const kOutlinePrompt = "固有地域の外郭輪郭線の形状を入力して下さい。(ボタン 左:入力 右:最終入力)";
const char* const kMovePickPrompt =
    "移動したい頂点をマウス左ボタンでクリックしてください（右ボタン：キャンセル）";
const char* const kMoveTargetPrompt =
    "移動先の地点をマウス左ボタンでクリックしてください（右ボタン：キャンセル）";
const char* const kJoinPrompt =
    "同一化したい頂点を含む矩形をマウス左ボタンで指定してください（右ボタン：キャンセル）";
const char* const kDeletePrompt =
    "削除したい頂点をマウス左ボタンでクリックしてください（右ボタン：キャンセル）";
const char* const kInsertPickPrompt =
    "挿入を行う直前点をマウス左ボタンでクリックしてください（右ボタン：キャンセル）";
const char* const kInsertPrompt = "挿入点列をマウス左ボタンで入力してください（右：終了）";
const char* const kSheetCaption = "固有地域表示設定";

// Adapts drawSpecialRegion, which takes no argument, to the signature of a redraw step.
void drawRegionStep(const RedrawContext&) {
    drawSpecialRegion();
}

// Prompt, then clicks until one hits a vertex (its index) or the input is cancelled (-1).
int pickVertex(Ui& ui, const char* prompt) {
    setPrompt(ui, prompt);
    for (;;) {
        DevicePoint click;
        const int code = waitClick(ui, click);
        if (code == kMouseLeft) {
            // A click that hits no vertex is ignored and the wait goes on. While there is no
            // outline every click misses, so only a cancel ends the loop.
            const int i = findRegionVertex(deviceToWorld(click.x, click.y));
            if (i >= 0) {
                setPrompt(ui, " ");
                return i;
            }
        } else if (code == kMouseRight || code == kInputClosed) {
            setPrompt(ui, " ");
            return -1;
        }
    }
}

// A polyline input of at most max points, cut before its first repeated point and converted to
// world points into the input buffer. The number of points, or -1 when cancelled.
int polylineInput(Ui& ui, const char* prompt, int max) {
    DevicePoint* device = regionDeviceInput();
    PlanePoint* world = regionWorldInput();
    setPrompt(ui, prompt);
    // The smaller limit protects the input buffers, which hold kRegionInputCapacity points, even
    // when the caller has more room in its outline.
    int n = trackPolyline(ui, std::min(max, kRegionInputCapacity), device);
    setPrompt(ui, " ");
    if (n < 0) return -1;
    // setRegionOutline adds the closing point itself, so an input that returns to its start must
    // not bring one along. The count can shrink here, which is why callers test the returned
    // number and not the number of clicks.
    n = cutAtRepeatedPoint(n, device);
    for (int i = 0; i < n; ++i) world[i] = deviceToWorld(device[i].x, device[i].y);
    return n;
}

void markVertex(Ui& ui, int i) {
    // The position is read at each call, so the mark follows the vertex if it has moved since the
    // last one.
    const PlanePoint p = regionPoints()[i];
    const DevicePoint d = worldToSurface(p.x, p.y);
    const int h = kRegionMarkHalfSize;
    selectPrimitiveColour(kRegionPickedVertexColour);
    setPenWidth(1);
    deviceSegment(d.x - h, d.y - h, d.x + h, d.y + h);
    deviceSegment(d.x - h, d.y + h, d.x + h, d.y - h);
    ui.flushView();
}

} // namespace

// ---- Dialog 133 and the colour page ------------------------------------------------------------

const DialogTemplate kRegionDisplayPage{
    kDlgRegionDisplay,
    "固有地域表示方法",
    200,
    130,
    {
        {-1, ControlKind::GroupBox, "固有地域表示", 8, 6, 184, 34, 0},
        {kCtlRegionCutOutOn, ControlKind::Radio, "切り取り表示する", 18, 20, 80, 10, 0},
        {kCtlRegionCutOutOff, ControlKind::Radio, "切り取り表示しない", 102, 20, 84, 10, 0},
        {-1, ControlKind::GroupBox, "輪郭表示", 8, 46, 184, 34, 0},
        {kCtlRegionOutlineOff, ControlKind::Radio, "輪郭表示しない", 18, 60, 80, 10, 0},
        {kCtlRegionOutlineOn, ControlKind::Radio, "輪郭表示する", 102, 60, 84, 10, 0},
        {-1, ControlKind::GroupBox, "輪郭線号", 8, 86, 184, 34, 0},
        {kCtlRegionWidthThin, ControlKind::Radio, "細線", 18, 100, 50, 10, 0},
        {kCtlRegionWidthMedium, ControlKind::Radio, "中太", 72, 100, 50, 10, 0},
        {kCtlRegionWidthThick, ControlKind::Radio, "太線", 126, 100, 50, 10, 0},
    },
};

namespace {

void enableOutlineButtons(DialogContext& ctx, bool enabled) {
    // Relies on the ids 1503 to 1507 being consecutive: both outline buttons, then the three
    // widths. A control id inserted between them would be switched along with the rest.
    for (int id = kCtlRegionOutlineOff; id <= kCtlRegionWidthThick; ++id) ctx.setEnabled(id, enabled);
}

void enableWidthButtons(DialogContext& ctx, bool enabled) {
    for (int id = kCtlRegionWidthThin; id <= kCtlRegionWidthThick; ++id) ctx.setEnabled(id, enabled);
}

} // namespace

void RegionDisplayHandler::onInit(DialogContext& ctx) {
    const SpecialRegion& r = specialRegion();
    // Mode 0 means the cut-out is on, so the comparison is the reverse of the one for the outline
    // on the next line.
    ctx.setChecked(r.cutOutMode == 0 ? kCtlRegionCutOutOn : kCtlRegionCutOutOff, true);
    ctx.setChecked(r.outlineShown == 1 ? kCtlRegionOutlineOn : kCtlRegionOutlineOff, true);
    // Width 2 selects 1505 + 2 - 1 = 1506, the medium button. The clamp keeps the id within the
    // three width buttons.
    ctx.setChecked(kCtlRegionWidthThin + std::clamp(r.outlineWidth, 1, 3) - 1, true);
    // drawSpecialRegion draws the ring outline only together with the cut-out, so with the cut-out
    // off these buttons would have no visible effect.
    if (r.cutOutMode == 1) enableOutlineButtons(ctx, false);
}

void RegionDisplayHandler::onCommand(DialogContext& ctx, int id) {
    switch (id) {
    case kCtlRegionCutOutOn:
    case kCtlRegionCutOutOff:
        // Takes effect in the region at once, not when the sheet is confirmed, so leaving the
        // sheet by Cancel does not undo it. The same holds for the cases below.
        setRegionCutOutMode(id == kCtlRegionCutOutOn ? 0 : 1);
        enableOutlineButtons(ctx, id == kCtlRegionCutOutOn);
        break;
    case kCtlRegionOutlineOff:
    case kCtlRegionOutlineOn:
        setRegionOutlineShown(id == kCtlRegionOutlineOn ? 1 : 0);
        enableWidthButtons(ctx, id == kCtlRegionOutlineOn);
        break;
    case kCtlRegionWidthThin:
    case kCtlRegionWidthMedium:
    case kCtlRegionWidthThick:
        // The reverse of the mapping in onInit: 1507 - 1505 + 1 gives width 3.
        setRegionOutlineWidth(id - kCtlRegionWidthThin + 1);
        break;
    default:
        break;
    }
}

// ---- Commands -----------------------------------------------------------------------------------

CommandEnd runRegionDisplaySettings(Ui& ui) {
    if (specialRegion().regionSet != 1) {
        setCommandText(ui, kNoRegionText);
        return CommandEnd::Nothing;
    }
    // The colour page works on the style working set: its colour row is the outline colour's
    // (the first row when the colour table does not hold it).
    RegionDisplayHandler display;
    // Has to be set before the sheet runs, as the colour page starts from this working set.
    styleWorkingSet().colourIndex = colourIndexOf(specialRegion().outlineColour);
    // The page list holds the address of display, which therefore has to live until the sheet has
    // closed.
    const std::vector<PropertyPage> pages{{&kRegionDisplayPage, &display},
                                          {stylePageTemplate(kPageColour), stylePageHandler(kPageColour)}};
    // The colour is the one setting taken over on OK alone. After a cancel the outline keeps its
    // colour, while choices made with the radio buttons remain.
    if (ui.runPropertySheet(kSheetCaption, pages) != kDialogOk) return CommandEnd::RefreshMetrics;
    setRegionOutlineColour(colourCodeOfIndex(styleWorkingSet().colourIndex));
    return CommandEnd::Redraw;
}

CommandEnd runRegionNewOutline(Ui& ui) {
    // This one check covers both input buffers and the outline, since they are allocated and freed
    // together.
    if (!regionDeviceInput()) return CommandEnd::Nothing;
    ScreenDrawing screen(ui);
    if (specialRegion().regionSet == 1) setCommandText(ui, kNewRegionText);
    const int n = polylineInput(ui, kOutlinePrompt, kRegionInputCapacity);
    if (n < 0) return CommandEnd::Nothing; // the tracker removed its lines
    if (n < 3) return CommandEnd::Redraw;  // nothing changes; the lines of the input go
    // Only -2 needs a message: the buffers were checked above and n lies between 3 and the input
    // capacity, so -1 does not arise here. A refused outline leaves the old region in place.
    if (setRegionOutline(n, regionWorldInput()) == -2) setCommandText(ui, kNoAreaText);
    return CommandEnd::Redraw;
}

CommandEnd runRegionVertexMove(Ui& ui) {
    if (!regionPoints()) return CommandEnd::Nothing;
    ScreenDrawing screen(ui);
    const int i = pickVertex(ui, kMovePickPrompt);
    if (i < 0) return CommandEnd::Redraw;
    if (screen.bound()) markVertex(ui, i);
    // The same mark is handed over as a callback. It captures i, ui and screen by reference, so
    // held is declared after them and is destroyed before them.
    HeldFigure held([&] {
        if (screen.bound()) markVertex(ui, i);
    });
    setPrompt(ui, kMoveTargetPrompt);
    for (;;) {
        DevicePoint click;
        const int code = waitClick(ui, click);
        if (code == kMouseLeft) {
            // i is still valid because nothing edits the outline between the pick and this click.
            // For vertex 0 the closing point is moved as well.
            moveRegionVertex(i, deviceToWorld(click.x, click.y));
            break;
        }
        // A cancel leaves the vertex where it was; the redraw on return then clears the mark.
        if (code == kMouseRight || code == kInputClosed) break;
    }
    setPrompt(ui, " ");
    return CommandEnd::Redraw;
}

CommandEnd runRegionVertexJoin(Ui& ui) {
    if (!regionPoints()) return CommandEnd::Nothing;
    ScreenDrawing screen(ui);
    setPrompt(ui, kJoinPrompt);
    DevicePoint lower, upper;
    const int result = trackRectangle(ui, lower, upper);
    setPrompt(ui, " ");
    // Any result but 0 skips the merge. The corners stay in device pixels, because
    // mergeRegionVertices converts the vertices to pixels and compares them there.
    if (result == 0) mergeRegionVertices(lower, upper);
    return CommandEnd::Redraw;
}

CommandEnd runRegionVertexDelete(Ui& ui) {
    if (!regionPoints()) return CommandEnd::Nothing;
    ScreenDrawing screen(ui);
    const int i = pickVertex(ui, kDeletePrompt);
    // A cancelled pick returns -1 and deletes nothing, but the command still ends with a redraw.
    if (i >= 0) deleteRegionVertex(i);
    return CommandEnd::Redraw;
}

CommandEnd runRegionInsertPoints(Ui& ui) {
    if (!regionDeviceInput()) return CommandEnd::Nothing;
    ScreenDrawing screen(ui);
    const int i = pickVertex(ui, kInsertPickPrompt);
    if (i < 0) return CommandEnd::Redraw;
    // The closing point is part of pointCount, so an outline of 4999 points has room for 2 more
    // and one of 5001 for none. Limiting the input to this room keeps insertRegionPoints from
    // refusing points the user has already entered.
    const int room = kRegionPointCapacity - specialRegion().pointCount;
    if (room < 1) {
        setCommandText(ui, kFullOutlineText);
        return CommandEnd::Redraw;
    }
    const int n = polylineInput(ui, kInsertPrompt, room);
    if (n > 0) insertRegionPoints(i, n, regionWorldInput());
    return CommandEnd::Redraw;
}

CommandEnd runRegionEditOutline(Ui&, bool shown) {
    // Changes a display flag only. The outline does not count as edited and the file is not
    // rewritten for it.
    setRegionEditOutlineShown(shown ? 1 : 0);
    return CommandEnd::Redraw;
}

// ---- Wiring -------------------------------------------------------------------------------------

void registerRegionSteps() {
    // loadSpecialRegion returns a failure only when a buffer cannot be allocated; a missing or
    // damaged file still gives 0 and does not stop start-up.
    setStartupStep(kStepSpecialRegions, loadSpecialRegion);
    setReleaseStep(kReleaseSpecialRegions, releaseSpecialRegion);
    registerRedrawStep(RedrawStep::SpecialRegions, drawRegionStep);
    addInfoReporter([](std::vector<std::string>& lines) {
        // Between release and the next load there are no buffers, and the report then leaves the
        // region out instead of saying that none is set.
        if (!regionPoints()) return;
        const SpecialRegion& r = specialRegion();
        lines.push_back(r.regionSet == 1 ? "special region: " + std::to_string(r.pointCount) + " points"
                                         : std::string("special region: none"));
    });
}

void registerRegionCommands() {
    registerCommand(kCmdRegionDisplay, runRegionDisplaySettings);
    registerCommand(kCmdRegionNewOutline, runRegionNewOutline);
    registerCommand(kCmdRegionVertexMove, runRegionVertexMove);
    registerCommand(kCmdRegionVertexJoin, runRegionVertexJoin);
    registerCommand(kCmdRegionVertexDelete, runRegionVertexDelete);
    registerCommand(kCmdRegionInsertPoints, runRegionInsertPoints);
    // Showing and hiding share one function with an extra argument, so each is wrapped to fit the
    // form of a command that takes only the Ui.
    registerCommand(kCmdRegionShowOutline, [](Ui& ui) { return runRegionEditOutline(ui, true); });
    registerCommand(kCmdRegionHideOutline, [](Ui& ui) { return runRegionEditOutline(ui, false); });
}

} // namespace solvane
