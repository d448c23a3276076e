/*
 * Takes the user through the regulation diagrams: condition dialogs, clicks on the plan, saving,
 * display and result texts. The commands that draw a diagram first collect input, then store it in
 * regulationSettings(), save it and call show(); the order matters because showRegulationDiagram
 * is handed only the kind of diagram, not the settings. The dialog handlers check the fields on OK
 * and end the dialog only when all are valid, so a command that gets kDialogOk can use the values
 * as they are. registerRegulationCommands ties the commands to their ids.
 */
#include "shadow/regulation_commands/regulation_commands.h"

#include "engine/view/view_transform.h"
#include "interaction/input/input.h"
#include "platform/module_state.h"
#include "resources/command_ids.h"
#include "shadow/regulation_view/regulation_view.h"
#include "shadow/study/shadow_study.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace solvane {
namespace {

constexpr int kCancelId = 2;
constexpr int kHokkaidoStart = 9, kHokkaidoEnd = 15;

// The controls both condition dialogs share, placed from y on.
void conditionControls(DialogTemplate& t) {
    // Controls with id -1 are fixed texts and frames that no handler addresses. The plane row ends
    // at y 95 and the check box starts at 136; makeConditionsDialog puts the controls of its own
    // kind into that gap, so moving either row means checking both dialogs.
    auto add = [&](int id, ControlKind kind, const char* text, int x, int y, int w, int h) {
        t.controls.push_back({id, kind, text, x, y, w, h, 0});
    };
    add(-1, ControlKind::Label, "日付", 10, 12, 40, 8);
    add(kCtlRegMonth, ControlKind::Edit, "", 60, 10, 30, 12);
    add(-1, ControlKind::Label, "月", 94, 12, 12, 8);
    add(kCtlRegDay, ControlKind::Edit, "", 110, 10, 30, 12);
    add(-1, ControlKind::Label, "日", 144, 12, 12, 8);
    add(-1, ControlKind::Label, "時間帯", 10, 32, 40, 8);
    add(kCtlRegStart, ControlKind::Edit, "", 60, 30, 30, 12);
    add(-1, ControlKind::Label, "時から", 94, 32, 26, 8);
    add(kCtlRegEnd, ControlKind::Edit, "", 122, 30, 30, 12);
    add(-1, ControlKind::Label, "時まで", 156, 32, 30, 8);
    add(-1, ControlKind::GroupBox, "太陽時", 10, 48, 200, 26);
    add(kCtlRegTrueSolar, ControlKind::Radio, "真太陽時", 20, 59, 70, 10);
    add(kCtlRegStandard, ControlKind::Radio, "標準時", 100, 59, 70, 10);
    add(-1, ControlKind::Label, "測定面の高さ（ｍ）", 10, 84, 80, 8);
    add(kCtlRegPlane, ControlKind::Edit, "", 96, 82, 40, 12);
    add(kCtlRegPlanePreset, ControlKind::ComboBox, "", 142, 82, 68, 13);
    add(kCtlRegCombined, ControlKind::CheckBox, "周辺影響建物も含める（複合日影）", 10, 136, 200, 10);
}

DialogTemplate makeConditionsDialog(bool verdict) {
    DialogTemplate t;
    t.id = verdict ? kDlgVerdict : kDlgEqualTime;
    t.caption = verdict ? "日影規制の判定条件" : "等時間日影図の条件";
    t.width = 220;
    t.height = 176;
    conditionControls(t);
    if (verdict) {
        t.controls.push_back({-1, ControlKind::Label, "規制時間（5m超／10m超）", 10, 108, 96, 8, 0});
        t.controls.push_back({kCtlRegLimits, ControlKind::ComboBox, "", 110, 106, 100, 13, 0});
    } else {
        t.controls.push_back({-1, ControlKind::Label, "日影時間（時間、カンマ区切り）", 10, 100, 200, 8, 0});
        t.controls.push_back({kCtlRegHours, ControlKind::Edit, "", 10, 112, 200, 12, 0});
    }
    t.controls.push_back({kCtlRegOk, ControlKind::DefaultButton, "OK", 40, 154, 50, 14, 0});
    t.controls.push_back({kCancelId, ControlKind::Button, "キャンセル", 130, 154, 50, 14, 0});
    t.okId = kCtlRegOk;
    t.cancelId = kCancelId;
    t.atTopLeft = true;
    return t;
}

const DialogTemplate kEqualTimeDialog = makeConditionsDialog(false);
const DialogTemplate kVerdictDialog = makeConditionsDialog(true);

const DialogTemplate kEdgeWidthDialog{
    kDlgEdgeWidth,
    "道路・水面等の幅員",
    200,
    70,
    {
        {kCtlRegEdgeLabel, ControlKind::Label, "", 10, 10, 180, 8, 0},
        {-1, ControlKind::Label, "幅員（ｍ、0で解除）", 10, 28, 90, 8, 0},
        {kCtlRegWidth, ControlKind::Edit, "", 110, 26, 60, 12, 0},
        {kCtlRegOk, ControlKind::DefaultButton, "OK", 30, 48, 50, 14, 0},
        {kCancelId, ControlKind::Button, "キャンセル", 110, 48, 50, 14, 0},
    },
    kCtlRegOk,
    kCancelId,
    true,
};

// The whole text (blanks around allowed) as a finite number.
bool readNumber(const std::string& text, double& out) {
    const char* s = text.c_str();
    char* end = nullptr;
    errno = 0;
    out = std::strtod(s, &end);
    // No digits read leaves end at the start, which also catches an empty field. errno catches
    // values out of range such as 1e999, and the finite test catches the words "inf" and "nan"
    // that strtod accepts.
    if (end == s || errno != 0 || !std::isfinite(out)) return false;
    while (*end == ' ') ++end;
    return *end == '\0';
}

bool readWhole(const std::string& text, int& out) {
    double v = 0;
    // "12.0" passes as 12, since the value counts and not the spelling. The bound of a million
    // keeps the cast to int within range.
    if (!readNumber(text, v) || v != std::floor(v) || std::fabs(v) > 1e6) return false;
    out = static_cast<int>(v);
    return true;
}

std::string numberText(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

std::string limitText(const LimitChoice& c) {
    return std::string(c.hokkaido ? "北海道 " : "") + hoursText(c.pair.beyond5m) + "時間／" +
           hoursText(c.pair.beyond10m) + "時間";
}

bool validDate(int month, int day) {
    static const int days[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month >= 1 && month <= 12 && day >= 1 && day <= days[month - 1];
}

// Only tells the reason. The dialog stays open because the callers then return without reaching
// ctx.end, so the user can correct the field.
int refuse(DialogContext& ctx, const char* text) {
    ctx.messageBox(text, kRegulationCaption, kMbOk | kMbIconWarning);
    return -1;
}

// Saves the settings; a failure is told in the command text pane.
void save(Ui& ui) {
    if (saveRegulationSettings() < 0) setCommandText(ui, kSettingsNotSaved);
}

// The refusal of the settings file last told to the user.
std::string g_toldRefusal;
const StateReset kStateReset{"shadow/regulation_commands", [] { g_toldRefusal.clear(); }};

// A settings file refused at start-up is told once, at the first regulation command.
void tellRefusedSettings(Ui& ui) {
    // The text itself is remembered, not a flag, so the same refusal is told once while a
    // different one would be told again.
    const std::string& note = regulationLoadNote();
    if (note.empty() || note == g_toldRefusal) return;
    g_toldRefusal = note;
    ui.messageBox(std::string(kSettingsRefused) + "\n" + note, kRegulationCaption, kMbOk | kMbIconWarning);
}

// Shows a diagram; refused, the reason goes to the command text pane.
bool show(Ui& ui, RegulationDiagram kind) {
    // The diagram is computed from the stored settings, so callers must have written theirs to
    // regulationSettings() first.
    std::string message;
    if (showRegulationDiagram(kind, message) < 0) {
        setCommandText(ui, message);
        return false;
    }
    return true;
}

} // namespace

// The position in this list is the position in the combo box: onInit adds the entries in this
// order, and onCommand and onOk use the selected index to look the pair up again. The usual pairs
// take 0 to 2 and the Hokkaido pairs 3 to 5.
const std::vector<LimitChoice>& limitChoices() {
    static const std::vector<LimitChoice> choices = [] {
        std::vector<LimitChoice> c;
        for (const LimitPair& p : kLimitPairs) c.push_back({p, false});
        for (const LimitPair& p : kHokkaidoLimitPairs) c.push_back({p, true});
        return c;
    }();
    return choices;
}

const DialogTemplate& equalTimeDialog() {
    return kEqualTimeDialog;
}
const DialogTemplate& verdictDialog() {
    return kVerdictDialog;
}
const DialogTemplate& edgeWidthDialog() {
    return kEdgeWidthDialog;
}

void RegulationConditionsHandler::onInit(DialogContext& ctx) {
    const RegulationSettings& s = settings_;
    ctx.setText(kCtlRegMonth, std::to_string(s.month));
    ctx.setText(kCtlRegDay, std::to_string(s.day));
    ctx.setText(kCtlRegStart, hoursText(s.startHour));
    ctx.setText(kCtlRegEnd, hoursText(s.endHour));
    ctx.setChecked(kCtlRegTrueSolar, s.trueSolar);
    ctx.setChecked(kCtlRegStandard, !s.trueSolar);
    ctx.setText(kCtlRegPlane, numberText(s.planeHeight));
    ctx.listClear(kCtlRegPlanePreset);
    for (double p : kRegulationPlanePresets) ctx.listAdd(kCtlRegPlanePreset, numberText(p) + " m");
    // With no preset matching, the box stays unselected and the height in the edit field stands
    // alone. The loop's bound of 3 is the number of presets and must follow the table, here and in
    // onCommand.
    ctx.setListSelection(kCtlRegPlanePreset, -1);
    for (int k = 0; k < 3; ++k)
        if (std::fabs(kRegulationPlanePresets[k] - s.planeHeight) < 1e-9)
            ctx.setListSelection(kCtlRegPlanePreset, k);
    ctx.setChecked(kCtlRegCombined, s.combined);
    if (kind_ == RegulationDiagram::Verdict) {
        ctx.listClear(kCtlRegLimits);
        int selected = 0;
        const auto& choices = limitChoices();
        for (size_t k = 0; k < choices.size(); ++k) {
            ctx.listAdd(kCtlRegLimits, limitText(choices[k]));
            // The pair 3 and 2 hours is in both groups, so the limits alone cannot tell which was
            // chosen. With a window of 9 to 15 both entry 0 and entry 4 match, and the later one,
            // Hokkaido, wins; with 8 to 16 only entry 0 does.
            const bool window =
                !choices[k].hokkaido || (s.startHour == kHokkaidoStart && s.endHour == kHokkaidoEnd);
            if (choices[k].pair.beyond5m == s.limit5m && choices[k].pair.beyond10m == s.limit10m && window)
                selected = static_cast<int>(k);
        }
        ctx.setListSelection(kCtlRegLimits, selected);
    } else {
        std::string hours;
        for (double h : s.hours) hours += (hours.empty() ? "" : ",") + hoursText(h);
        ctx.setText(kCtlRegHours, hours);
    }
}

void RegulationConditionsHandler::onCommand(DialogContext& ctx, int controlId) {
    if (controlId == kCtlRegPlanePreset) {
        const int k = ctx.listSelection(kCtlRegPlanePreset);
        // Only the edit field is filled in; onOk reads the height from there and never from the
        // preset box, so the user can still change the number after picking a preset.
        if (k >= 0 && k < 3) ctx.setText(kCtlRegPlane, numberText(kRegulationPlanePresets[k]));
    } else if (controlId == kCtlRegLimits) {
        // The Hokkaido pairs go with the window 9-15, the others with 8-16.
        const int k = ctx.listSelection(kCtlRegLimits);
        const auto& choices = limitChoices();
        if (k >= 0 && k < static_cast<int>(choices.size())) {
            // The hours are put into the edit fields and can be changed before OK, since onOk
            // checks the window by itself and does not compare it with the chosen pair.
            ctx.setText(kCtlRegStart, std::to_string(choices[k].hokkaido ? kHokkaidoStart : 8));
            ctx.setText(kCtlRegEnd, std::to_string(choices[k].hokkaido ? kHokkaidoEnd : 16));
        }
    }
}

void RegulationConditionsHandler::onOk(DialogContext& ctx) {
    // The fields are read into a copy that replaces settings_ only after the last check, so a
    // refused OK cannot leave half of the new values behind.
    RegulationSettings s = settings_;
    if (!readWhole(ctx.text(kCtlRegMonth), s.month) || !readWhole(ctx.text(kCtlRegDay), s.day) ||
        !validDate(s.month, s.day)) {
        refuse(ctx, "日付が正しくありません");
        return;
    }
    if (!readNumber(ctx.text(kCtlRegStart), s.startHour) || !readNumber(ctx.text(kCtlRegEnd), s.endHour) ||
        !(s.startHour >= 0 && s.startHour < s.endHour && s.endHour <= 24)) {
        refuse(ctx, "時間帯が正しくありません（0〜24時、開始＜終了）");
        return;
    }
    s.trueSolar = !ctx.isChecked(kCtlRegStandard);
    double plane = 0;
    if (!readNumber(ctx.text(kCtlRegPlane), plane) || plane < 0 || plane > 100) {
        refuse(ctx, "測定面の高さが正しくありません（0〜100m）");
        return;
    }
    // Rounded after the range check, to the one decimal that numberText shows. It also lets a
    // typed 6.5 match its preset when the dialog is next opened.
    s.planeHeight = std::round(plane * 10) / 10;
    s.combined = ctx.isChecked(kCtlRegCombined);
    if (kind_ == RegulationDiagram::Verdict) {
        const int k = ctx.listSelection(kCtlRegLimits);
        const auto& choices = limitChoices();
        if (k < 0 || k >= static_cast<int>(choices.size())) {
            refuse(ctx, "規制時間を選んでください");
            return;
        }
        s.limit5m = choices[k].pair.beyond5m;
        s.limit10m = choices[k].pair.beyond10m;
    } else {
        std::vector<double> hours;
        const std::string text = ctx.text(kCtlRegHours);
        size_t start = 0;
        bool ok = true;
        // Splits at the commas: "1,2.5" gives the pieces 0 to 1 and 2 to 5, after which start is 6
        // and the loop ends. The test is <= so that an empty text and the empty piece after a
        // trailing comma are still read, and refused, rather than skipped.
        while (ok && start <= text.size()) {
            const size_t end = std::min(text.find(',', start), text.size());
            double h = 0;
            // An hour level can be no longer than the window, so 9 is refused for 8 to 16. The
            // window fields must therefore be read into s before this point.
            ok = readNumber(text.substr(start, end - start), h) && h > 0 && h <= s.endHour - s.startHour;
            if (ok) hours.push_back(h);
            start = end + 1;
        }
        if (!ok || hours.empty() || hours.size() > static_cast<size_t>(kMaxEqualTimeLevels)) {
            refuse(ctx, "日影時間が正しくありません（時間帯の長さまでの数をカンマで区切って12個まで）");
            return;
        }
        s.hours = hours;
    }
    settings_ = s;
    ctx.end(kDialogOk);
}

void EdgeWidthHandler::onInit(DialogContext& ctx) {
    ctx.setText(kCtlRegEdgeLabel, "敷地の辺 " + std::to_string(edge_ + 1) + " に接する道路・水面等");
    // No width is shown as an empty field, and onOk reads an empty field back as 0, so opening the
    // dialog and pressing OK leaves such an edge without a width.
    ctx.setText(kCtlRegWidth, width_ > 0 ? numberText(width_) : "");
}

void EdgeWidthHandler::onOk(DialogContext& ctx) {
    const std::string text = ctx.text(kCtlRegWidth);
    double w = 0;
    // Only a truly empty field means 0; one that holds just blanks fails in readNumber and is
    // refused.
    if (!text.empty() && (!readNumber(text, w) || w < 0 || w > 1000)) {
        refuse(ctx, "幅員が正しくありません（0〜1000m）");
        return;
    }
    width_ = w;
    ctx.end(kDialogOk);
}

std::string clockText(double hours) {
    // Rounding to whole minutes comes before the split into hours and minutes, so the minutes
    // never read 60: 11.995 hours is 719.7 minutes, becomes 720 and reads 12:00.
    const int minutes = static_cast<int>(std::lround(hours * 60.0));
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d:%02d", minutes / 60, minutes % 60);
    return buf;
}

std::string pointShadowText(const RegulationResult& r) {
    std::string text = "指定点日影";
    for (size_t k = 0; k < r.points.size(); ++k) {
        const PointShadow& p = r.points[k];
        text += "　" + std::to_string(k + 1) + ": " + hoursText(p.total) + "時間";
        // A point that is never in shadow gets its total but no empty brackets.
        if (p.intervals.empty()) continue;
        text += "（";
        for (size_t i = 0; i < p.intervals.size(); ++i)
            text += (i ? "、" : "") + clockText(p.intervals[i].start) + "-" + clockText(p.intervals[i].end);
        text += "）";
    }
    return text;
}

// Returns the index k of the edge from point k to k + 1, the same numbering as edgeWidths, or -1
// when no edge is within the tolerance. The ring is taken as closed by its repeated first point,
// so no edge is added from the last point back to the first.
int nearestSiteEdge(const std::vector<PlanePoint>& site, PlanePoint p, double tolerance) {
    int best = -1;
    double bestDistance = tolerance;
    for (size_t k = 0; k + 1 < site.size(); ++k) {
        const PlanePoint a = site[k], b = site[k + 1];
        const double ex = b.x - a.x, ey = b.y - a.y, ll = ex * ex + ey * ey;
        // An edge of no length, from a doubled point, would divide by zero below. It is skipped
        // but keeps its index, so the numbers of the later edges do not shift.
        if (!(ll > 0)) continue;
        // The position of the foot of the perpendicular along the edge, 0 at a and 1 at b.
        // Clamping makes a click beyond an end measure to that corner: for an edge from (0, 0) to
        // (10, 0) and p at (13, 4), t goes from 1.3 to 1 and the distance is 5.
        const double t = std::clamp(((p.x - a.x) * ex + (p.y - a.y) * ey) / ll, 0.0, 1.0);
        const double d = std::hypot(a.x + t * ex - p.x, a.y + t * ey - p.y);
        // With <= a distance equal to the tolerance still counts, and of two edges equally near,
        // as at a shared corner, the later one is taken.
        if (d <= bestDistance) {
            bestDistance = d;
            best = static_cast<int>(k);
        }
    }
    return best;
}

namespace {

CommandEnd conditionsCommand(Ui& ui, RegulationDiagram kind) {
    tellRefusedSettings(ui);
    // The dialog works on a copy, so cancelling leaves the program's settings and the file as they
    // were.
    RegulationSettings s = regulationSettings();
    RegulationConditionsHandler handler(kind, s);
    if (ui.runDialog(kind == RegulationDiagram::Verdict ? verdictDialog() : equalTimeDialog(), handler) !=
        kDialogOk) {
        setCommandText(ui, kRegulationNotSet);
        return CommandEnd::RefreshMetrics;
    }
    regulationSettings() = s;
    // Saved before the diagram is computed, so the conditions are kept even when the diagram is
    // refused, for example because no building is set.
    save(ui);
    if (!show(ui, kind)) return CommandEnd::Redraw;
    if (kind == RegulationDiagram::Verdict) {
        const RegulationResult* r = shownRegulation();
        if (r && r->hasVerdict) {
            const std::string text = "日影規制 " + verdictText(r->verdict);
            setPrompt(ui, text);
            // The diagram of the verdict is drawn before the message stops the window.
            requestRedraw(ui);
            ui.messageBox(text, kRegulationCaption,
                          kMbOk | (r->verdict.ok() ? kMbIconInformation : kMbIconWarning));
        }
    }
    return CommandEnd::Redraw;
}

// Metres on the ground of a few pixels, for picking.
double pickTolerance() {
    const PlanePoint a = deviceToWorld(0, 0), b = deviceToWorld(10, 0);
    // Ten device units are measured through the view transform, so the tolerance follows the
    // current scale; taking both components keeps it right in a turned view.
    return std::hypot(b.x - a.x, b.y - a.y);
}

} // namespace

CommandEnd regulationEqualTimeCommand(Ui& ui) {
    return conditionsCommand(ui, RegulationDiagram::EqualTime);
}

CommandEnd regulationVerdictCommand(Ui& ui) {
    return conditionsCommand(ui, RegulationDiagram::Verdict);
}

CommandEnd regulationPointsCommand(Ui& ui) {
    tellRefusedSettings(ui);
    RegulationSettings& s = regulationSettings();
    std::vector<PlanePoint> points;
    setPrompt(ui, kPointPrompt);
    for (;;) {
        DevicePoint d{};
        const int code = waitClick(ui, d);
        // Closing the input ends the picking just as a right click does, and points picked so far
        // are still used. At kMaxRegulationPoints the loop ends by itself, which keeps the saved
        // list within what regulationSettingsFromJson accepts.
        if (code == kInputClosed || code == kMouseRight) break;
        if (code != kMouseLeft) continue;
        points.push_back(deviceToWorld(d.x, d.y));
        if (static_cast<int>(points.size()) >= kMaxRegulationPoints) break;
    }
    setPrompt(ui, " ");
    // Leaving without a click keeps the earlier points. Otherwise the new ones replace the whole
    // list and are not added to it.
    if (points.empty()) return CommandEnd::Nothing;
    s.points = points;
    save(ui);
    if (!show(ui, RegulationDiagram::Points)) return CommandEnd::Redraw;
    if (const RegulationResult* r = shownRegulation()) {
        setCommandText(ui, pointShadowText(*r));
    }
    return CommandEnd::Redraw;
}

CommandEnd regulationEdgeWidthsCommand(Ui& ui) {
    tellRefusedSettings(ui);
    const std::vector<PlanePoint> site = regulationSite(shadowStudy());
    if (site.size() < 4) {
        setCommandText(ui, "敷地形状が設定されていません");
        return CommandEnd::Nothing;
    }
    RegulationSettings& s = regulationSettings();
    bool changed = false;
    setPrompt(ui, kEdgePrompt);
    for (;;) {
        DevicePoint d{};
        const int code = waitClick(ui, d);
        if (code == kInputClosed || code == kMouseRight) break;
        if (code != kMouseLeft) continue;
        // The tolerance is worked out anew for each click, so it fits the scale of the view at
        // that moment.
        const int edge = nearestSiteEdge(site, deviceToWorld(d.x, d.y), pickTolerance());
        if (edge < 0) {
            setCommandText(ui, kNoSiteEdge);
            continue;
        }
        // The list may be shorter than the site has edges, so it is filled with 0 up to the picked
        // edge before it is indexed: picking edge 3 with one width stored gives four entries.
        if (static_cast<int>(s.edgeWidths.size()) <= edge) s.edgeWidths.resize(edge + 1, 0.0);
        double width = s.edgeWidths[edge];
        EdgeWidthHandler handler(edge, width);
        if (ui.runDialog(edgeWidthDialog(), handler) == kDialogOk) {
            s.edgeWidths[edge] = width;
            changed = true;
            setCommandText(ui, "敷地の辺 " + std::to_string(edge + 1) + "：幅員 " + hoursText(width) + "m");
        }
        setPrompt(ui, kEdgePrompt);
    }
    setPrompt(ui, " ");
    // The list is trimmed and saved once, after the picking ends, and only if a dialog was
    // confirmed. Trailing zeros can go because siteOffsetLine counts missing widths as 0: 6, 0, 4,
    // 0 becomes 6, 0, 4, where the inner zero must stay to hold its edge's place.
    if (!changed) return CommandEnd::Nothing;
    while (!s.edgeWidths.empty() && s.edgeWidths.back() == 0.0) s.edgeWidths.pop_back();
    save(ui);
    return CommandEnd::Redraw;
}

CommandEnd regulationEraseCommand(Ui&) {
    hideRegulationDiagram();
    return CommandEnd::Redraw;
}

void registerRegulationCommands() {
    registerCommand(kCmdRegulationEqualTime, regulationEqualTimeCommand);
    registerCommand(kCmdRegulationVerdict, regulationVerdictCommand);
    registerCommand(kCmdRegulationPoints, regulationPointsCommand);
    registerCommand(kCmdRegulationEdgeWidths, regulationEdgeWidthsCommand);
    registerCommand(kCmdRegulationErase, regulationEraseCommand);
}

} // namespace solvane
