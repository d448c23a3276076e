// The six dialogs of the shadow menu: templates and behaviour.

#include "shadow/commands/shadow_dialogs.h"

#include "shadow/study/shadow_study.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace solvane {
namespace {

// Title of the message box shown when a list cannot be filled.
constexpr const char* kCaption = "Solvane";

// Days per month; February takes the 29th in every year.
constexpr int kMonthDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// The closing true is atTopLeft, which the building heights dialog sets as well; the other
// templates here leave it at its default.
const DialogTemplate kPlannedHeightDialog{
    kDlgPlannedHeight,
    "敷地での計画高さ入力",
    180,
    64,
    {
        {-1, ControlKind::Label, "敷地での計画高さ　（ｍ）", 10, 14, 96, 8, 0},
        {kCtlPlannedHeight, ControlKind::Edit, "", 110, 12, 60, 12, 0},
        {kCtlPlannedHeightOk, ControlKind::DefaultButton, "OK", 30, 40, 50, 14, 0},
        {kDialogCancel, ControlKind::Button, "キャンセル", 100, 40, 50, 14, 0},
    },
    kCtlPlannedHeightOk,
    kDialogCancel,
    true,
};

// Built in a loop because the rows differ only in id and position. The row ids must stay
// consecutive, since BuildingHeightsHandler finds a row by adding its index to the first id. There
// is room for ten rows: row 9 starts at 8 + 9 * 16 = 152 and its field ends at 164, above the
// buttons at 174, while an eleventh field would end at 180.
DialogTemplate makeBuildingHeightsDialog() {
    DialogTemplate t;
    t.id = kDlgBuildingHeights;
    t.atTopLeft = true;
    t.caption = "建物高さ入力";
    t.width = 180;
    t.height = 196;
    for (int row = 0; row < kShadowMaxBuildings; ++row) {
        const int y = 8 + row * 16;
        t.controls.push_back({kCtlBuildingLabelFirst + row, ControlKind::Label, "", 10, y + 2, 90, 8, 0});
        t.controls.push_back({kCtlBuildingHeightFirst + row, ControlKind::Edit, "", 106, y, 60, 12, 0});
        t.controls.push_back({-1, ControlKind::Label, "ｍ", 169, y + 2, 9, 8, 0}); // the unit of the field
    }
    t.controls.push_back({kCtlBuildingHeightsOk, ControlKind::DefaultButton, "OK", 30, 174, 50, 14, 0});
    t.controls.push_back({kDialogCancel, ControlKind::Button, "キャンセル", 100, 174, 50, 14, 0});
    t.okId = kCtlBuildingHeightsOk;
    t.cancelId = kDialogCancel;
    return t;
}
// Filled during static initialisation, so static initialisers in other source files must not
// depend on it.
const DialogTemplate kBuildingHeightsDialog = makeBuildingHeightsDialog();

const DialogTemplate kCliffHeightsDialog{
    kDlgCliffHeights,
    "崖・塀の日影条件設定",
    180,
    82,
    {
        {-1, ControlKind::Label, "始端の高低差　（ｍ）", 10, 14, 90, 8, 0},
        {kCtlCliffStart, ControlKind::Edit, "", 106, 12, 60, 12, 0},
        {-1, ControlKind::Label, "終端の高低差　（ｍ）", 10, 34, 90, 8, 0},
        {kCtlCliffEnd, ControlKind::Edit, "", 106, 32, 60, 12, 0},
        {kCtlCliffOk, ControlKind::DefaultButton, "OK", 30, 60, 50, 14, 0},
        {kDialogCancel, ControlKind::Button, "キャンセル", 100, 60, 50, 14, 0},
    },
    kCtlCliffOk,
    kDialogCancel,
};

// The date fields start empty and onInit sets just the radios, so month and day are typed anew
// each time.
const DialogTemplate kShadowDateDialog{
    kDlgShadowDate,
    "日影日付入力",
    180,
    100,
    {
        {-1, ControlKind::Label, "日影日付", 10, 14, 36, 8, 0},
        {kCtlShadowMonth, ControlKind::Edit, "", 50, 12, 24, 12, 0},
        {-1, ControlKind::Label, "月", 78, 14, 10, 8, 0},
        {kCtlShadowDay, ControlKind::Edit, "", 94, 12, 24, 12, 0},
        {-1, ControlKind::Label, "日", 122, 14, 10, 8, 0},
        {-1, ControlKind::GroupBox, "太陽時", 10, 34, 160, 32, 0},
        {kCtlStandardTime, ControlKind::Radio, "標準時", 20, 48, 60, 10, 0},
        {kCtlTrueSolarTime, ControlKind::Radio, "真太陽時", 90, 48, 70, 10, 0},
        {kCtlShadowDateOk, ControlKind::DefaultButton, "OK", 30, 78, 50, 14, 0},
        {kDialogCancel, ControlKind::Button, "キャンセル", 100, 78, 50, 14, 0},
    },
    kCtlShadowDateOk,
    kDialogCancel,
};

// Serves both kinds of diagram, so the label is empty here and onInit writes the text that fits
// the list.
const DialogTemplate kDiagramConditionDialog{
    kDlgDiagramCondition,
    "日影図条件設定",
    150,
    150,
    {
        {kCtlDiagramLabel, ControlKind::Label, "", 10, 8, 80, 8, 0},
        {kCtlDiagramList, ControlKind::ListBox, "", 10, 20, 130, 100, 0},
        {kCtlDiagramOk, ControlKind::DefaultButton, "OK", 15, 128, 50, 14, 0},
        {kDialogCancel, ControlKind::Button, "キャンセル", 85, 128, 50, 14, 0},
    },
    kCtlDiagramOk,
    kDialogCancel,
};

const DialogTemplate kTimeHeightDialog{
    kDlgTimeHeight,
    "時刻・高度指定日影図",
    190,
    150,
    {
        {-1, ControlKind::Label, "時刻の選択", 10, 8, 80, 8, 0},
        {kCtlTimeList, ControlKind::ListBox, "", 10, 20, 80, 100, 0},
        {-1, ControlKind::Label, "高さの選択", 100, 8, 80, 8, 0},
        {kCtlHeightList, ControlKind::ListBox, "", 100, 20, 80, 100, 0},
        {kCtlTimeHeightOk, ControlKind::DefaultButton, "OK", 35, 128, 50, 14, 0},
        {kDialogCancel, ControlKind::Button, "キャンセル", 105, 128, 50, 14, 0},
    },
    kCtlTimeHeightOk,
    kDialogCancel,
};

// The longest prefix of text (after blanks) that reads as a decimal number, or "" when there is
// none. integerOnly stops before a decimal point.
std::string numberPrefix(const std::string& text, bool integerOnly) {
    // For example, "  12.5m" gives "12.5", ".5" stays ".5", and "-" or "abc" gives an empty
    // string. With integerOnly, "12.5" gives "12".
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    const size_t start = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    // Moves i past a run of digits and returns its length, so a caller can tell whether there were
    // any.
    const auto digits = [&] {
        const size_t from = i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
        return i - from;
    };
    size_t count = digits();
    if (!integerOnly && i < text.size() && text[i] == '.') {
        ++i;
        count += digits();
    }
    // Digits on both sides of the point are counted together: "5." and ".5" are numbers, but a
    // lone "." is not.
    if (count == 0) return std::string();
    // The end moves past an exponent only when digits follow it, so "3e+" gives "3" and "3e2"
    // stays whole.
    size_t end = i;
    if (!integerOnly && i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        if (digits() > 0) end = i;
    }
    return text.substr(start, end - start);
}

// Fills a list with the values of a table as "%d<unit>"; false (after the message box and the
// cancel) when an entry is refused.
bool fillList(DialogContext& ctx, int listId, const int* values, int count, const char* unit) {
    std::vector<std::string> items;
    // Items keep the order of the table, so a list selection can be used directly as a table
    // index.
    for (int i = 0; i < count; ++i) items.push_back(std::to_string(values[i]) + unit);
    return fillListOrCancel(ctx, listId, items, kCaption, kMbOk);
}

} // namespace

const DialogTemplate& plannedHeightDialog() {
    return kPlannedHeightDialog;
}
const DialogTemplate& buildingHeightsDialog() {
    return kBuildingHeightsDialog;
}
const DialogTemplate& cliffHeightsDialog() {
    return kCliffHeightsDialog;
}
const DialogTemplate& shadowDateDialog() {
    return kShadowDateDialog;
}
const DialogTemplate& diagramConditionDialog() {
    return kDiagramConditionDialog;
}
const DialogTemplate& timeHeightDialog() {
    return kTimeHeightDialog;
}

// Empty or unreadable text counts as 0, which the handlers then judge like a typed 0. A value too
// large for a double, such as "1e999", becomes infinite in strtod and is also turned into 0.
double dialogDecimal(const std::string& text) {
    const std::string number = numberPrefix(text, false);
    if (number.empty()) return 0.0;
    const double v = std::strtod(number.c_str(), nullptr);
    return std::isfinite(v) ? v : 0.0;
}

// Reads whole digits only, so "3.7" gives 3. strtoll stops at the limits of long long on overflow
// and the tests below narrow that to int, so "99999999999" gives INT_MAX instead of a wrapped
// value.
int dialogInteger(const std::string& text) {
    const std::string number = numberPrefix(text, true);
    if (number.empty()) return 0;
    const long long v = std::strtoll(number.c_str(), nullptr, 10);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

// ---- 134 --------------------------------------------------------------------------------------

void PlannedHeightHandler::onOk(DialogContext& ctx) {
    const double height = dialogDecimal(ctx.text(kCtlPlannedHeight));
    // Written as a negation so that a NaN would be refused too. A refused height closes the dialog
    // as a cancel instead of asking again, and shadowSiteCommand then drops the site.
    if (!(height >= kMinPlannedHeight)) {
        ctx.end(kDialogCancel);
        return;
    }
    setPlannedHeight(height);
    ctx.end(kDialogOk);
}

// ---- 120 --------------------------------------------------------------------------------------

BuildingHeightsHandler::BuildingHeightsHandler(int kind, int count)
    : kind_(kind), count_(count < 0 ? 0 : (count > kShadowMaxBuildings ? kShadowMaxBuildings : count)) {}

// Rows below count_ get a numbered label and a 0; the rest are greyed out. The constructor has
// limited count_ to the number of rows, so the ids stay within the template.
void BuildingHeightsHandler::onInit(DialogContext& ctx) {
    for (int row = 0; row < kShadowMaxBuildings; ++row) {
        const int label = kCtlBuildingLabelFirst + row;
        const int edit = kCtlBuildingHeightFirst + row;
        if (row < count_) {
            // A blank after the one-digit numbers keeps the texts aligned.
            const std::string number = std::to_string(row + 1);
            ctx.setText(label, "影響建物" + number + (row + 1 < 10 ? " " : "") + "の高さ(m)");
            ctx.setText(edit, "0");
        } else {
            ctx.setEnabled(label, false);
            ctx.setEnabled(edit, false);
        }
    }
}

void BuildingHeightsHandler::onOk(DialogContext& ctx) {
    // Any kind other than main selects the surrounding array, but the check further down refuses
    // an unknown kind before anything is written.
    double* heights = kind_ == kMainBuildings ? mainHeightsArray() : surroundingHeightsArray();
    // Values are collected first and copied once all of them have passed. With 10, 0 and 8, the
    // second row ends the dialog before the 10 reaches the study.
    double values[kShadowMaxBuildings] = {};
    for (int row = 0; row < count_; ++row) {
        values[row] = dialogDecimal(ctx.text(kCtlBuildingHeightFirst + row));
        // A row left at its initial 0 is refused, so every enabled row needs a height.
        if (!(values[row] > 0.0)) {
            ctx.end(kDialogCancel);
            return;
        }
    }
    // With no rows the loop above checks nothing, so an empty count has to be refused here.
    if (count_ == 0 || (kind_ != kMainBuildings && kind_ != kSurroundingBuildings)) {
        ctx.end(kDialogCancel);
        return;
    }
    for (int row = 0; row < count_; ++row) heights[row] = values[row];
    ctx.end(kDialogOk);
}

// ---- 124 --------------------------------------------------------------------------------------

void CliffHeightsHandler::onOk(DialogContext& ctx) {
    const double start = dialogDecimal(ctx.text(kCtlCliffStart));
    const double end = dialogDecimal(ctx.text(kCtlCliffEnd));
    // One end may be level but not both: 0 and 3 pass, while 0 and 0 or -1 and 3 cancel. An empty
    // field counts as 0.
    if (start < 0.0 || end < 0.0 || (start <= 0.0 && end <= 0.0)) {
        ctx.end(kDialogCancel);
        return;
    }
    setCliffHeights(start, end);
    ctx.end(kDialogOk);
}

// ---- 121 --------------------------------------------------------------------------------------

void ShadowDateHandler::onInit(DialogContext& ctx) {
    // A mode other than 1 is shown as standard time, so one of the two radios is checked in any
    // case.
    const bool trueSolar = solarTimeMode() == 1;
    ctx.setChecked(kCtlStandardTime, !trueSolar);
    ctx.setChecked(kCtlTrueSolarTime, trueSolar);
}

// A click stores the mode at once, not on OK, so it stays even when the date is then cancelled or
// refused.
void ShadowDateHandler::onCommand(DialogContext&, int controlId) {
    if (controlId == kCtlStandardTime) setSolarTimeMode(0);
    if (controlId == kCtlTrueSolarTime) setSolarTimeMode(1);
}

void ShadowDateHandler::onOk(DialogContext& ctx) {
    const int month = dialogInteger(ctx.text(kCtlShadowMonth));
    const int day = dialogInteger(ctx.text(kCtlShadowDay));
    // The month is tested before it is used as an index, which keeps month - 1 within 0 to 11.
    // 2/29 passes in any year, while 2/30 and 4/31 cancel.
    if (month < 1 || month > 12 || day < 1 || day > kMonthDays[month - 1]) {
        ctx.end(kDialogCancel);
        return;
    }
    // The range check above ensures that both casts keep their values.
    setShadowDate(static_cast<std::int16_t>(month), static_cast<std::int16_t>(day), &ui_);
    ctx.end(kDialogOk);
}

// ---- 122 --------------------------------------------------------------------------------------

void DiagramConditionHandler::onInit(DialogContext& ctx) {
    const int* values = nullptr;
    const int count = diagramTable(kind_, &values);
    // Kind 1 lets the user choose a height and lists metres; any other kind lists hours.
    ctx.setText(kCtlDiagramLabel, kind_ == 1 ? "高度の選択" : "時刻の選択");
    // A refused fill has already cancelled the dialog, and as nothing follows, the result is not
    // needed.
    fillList(ctx, kCtlDiagramList, values, count, kind_ == 1 ? " (m)" : " (時)");
}

void DiagramConditionHandler::onOk(DialogContext& ctx) {
    const int selected = ctx.listSelection(kCtlDiagramList);
    // A negative selection means that no row is chosen; testing it first keeps it from reaching
    // chooseDiagram.
    if (selected < 0 || chooseDiagram(kind_, selected) < 0) {
        ctx.end(kDialogCancel);
        return;
    }
    ctx.end(kDialogOk);
}

// ---- 123 --------------------------------------------------------------------------------------

void TimeHeightHandler::onInit(DialogContext& ctx) {
    // The heights are filled only if the hours were accepted; otherwise a second failure could
    // bring another message box for a dialog already cancelled.
    if (fillList(ctx, kCtlTimeList, kDiagramHours, kDiagramHourCount, " (時)"))
        fillList(ctx, kCtlHeightList, kMeasurementHeights, kMeasurementHeightCount, " (m)");
}

void TimeHeightHandler::onOk(DialogContext& ctx) {
    const int hour = ctx.listSelection(kCtlTimeList);
    const int height = ctx.listSelection(kCtlHeightList);
    // Both lists need a selection before the pair is passed on; a missing one or a negative result
    // closes the dialog as a cancel.
    if (hour < 0 || height < 0 || chooseTimeHeightDiagram(hour, height) < 0) {
        ctx.end(kDialogCancel);
        return;
    }
    ctx.end(kDialogOk);
}

} // namespace solvane
