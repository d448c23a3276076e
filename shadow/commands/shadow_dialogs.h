#pragma once
// The dialogs of the shadow menu and their behaviour:
//   134 planned height of the site        120 heights of the picked buildings
//   124 height differences of a cliff     121 date and solar time
//   122 measurement plane or hour         123 hour and plane together
// Every handler writes what it accepts straight into the shadow study; input it does not
// accept closes the dialog as cancelled, without a message.

#include "platform/dialog.h"
#include "platform/ui.h"

namespace solvane {

// Dialog ids and control ids.
inline constexpr int kDlgPlannedHeight = 134;
inline constexpr int kCtlPlannedHeightOk = 1511;
inline constexpr int kCtlPlannedHeight = 1512;

inline constexpr int kDlgBuildingHeights = 120;
inline constexpr int kCtlBuildingHeightsOk = 1300;
inline constexpr int kCtlBuildingLabelFirst = 1301;  // 1301..1310
inline constexpr int kCtlBuildingHeightFirst = 1321; // 1321..1330

inline constexpr int kDlgCliffHeights = 124;
inline constexpr int kCtlCliffStart = 1381;
inline constexpr int kCtlCliffEnd = 1382;
inline constexpr int kCtlCliffOk = 1383;

inline constexpr int kDlgShadowDate = 121;
inline constexpr int kCtlShadowDateOk = 1341;
inline constexpr int kCtlShadowMonth = 1342;
inline constexpr int kCtlShadowDay = 1343;
inline constexpr int kCtlStandardTime = 1344;
inline constexpr int kCtlTrueSolarTime = 1345;

inline constexpr int kDlgDiagramCondition = 122;
inline constexpr int kCtlDiagramList = 1350;
inline constexpr int kCtlDiagramOk = 1351;
inline constexpr int kCtlDiagramLabel = 1361;

inline constexpr int kDlgTimeHeight = 123;
inline constexpr int kCtlTimeList = 1371;
inline constexpr int kCtlHeightList = 1372;
inline constexpr int kCtlTimeHeightOk = 1373;

// Building kinds of dialog 120.
inline constexpr int kMainBuildings = 1;
inline constexpr int kSurroundingBuildings = 2;

const DialogTemplate& plannedHeightDialog();
const DialogTemplate& buildingHeightsDialog();
const DialogTemplate& cliffHeightsDialog();
const DialogTemplate& shadowDateDialog();
const DialogTemplate& diagramConditionDialog();
const DialogTemplate& timeHeightDialog();

// The number typed into an edit: blanks, an optional sign, digits with an optional decimal
// point and exponent, up to the first other character ("12.5m" reads 12.5); 0 when the text
// starts with no number, and also for values too large to hold, so that they are refused like
// an empty edit.
double dialogDecimal(const std::string& text);
// The integer typed into an edit, read the same way ("4.5" reads 4); 0 without one. Values
// beyond the int range come back clamped, so that range checks refuse them.
int dialogInteger(const std::string& text);

// 134: the edit starts empty; OK stores a height of at least 0.1 m with setPlannedHeight.
class PlannedHeightHandler : public DialogHandler {
public:
    void onOk(DialogContext& ctx) override;
};

// 120 for kind 1 (main) or 2 (surrounding) and count 1..10: rows 1..count show their label and
// "0", the other rows are disabled and empty. OK stores the heights in row order into the
// study's array of that kind and confirms only when every one is above 0.
class BuildingHeightsHandler : public DialogHandler {
public:
    BuildingHeightsHandler(int kind, int count);
    void onInit(DialogContext& ctx) override;
    void onOk(DialogContext& ctx) override;

private:
    int kind_;
    int count_;
};

// 124: both edits start empty; OK keeps two differences of at least 0 of which one is above 0
// with setCliffHeights.
class CliffHeightsHandler : public DialogHandler {
public:
    void onOk(DialogContext& ctx) override;
};

// 121: the radio buttons show the solar-time mode and change it the moment one is clicked;
// OK stores a valid date (29 February in any year) with setShadowDate, whose message goes to
// ui's command text pane.
class ShadowDateHandler : public DialogHandler {
public:
    explicit ShadowDateHandler(Ui& ui) : ui_(ui) {}
    void onInit(DialogContext& ctx) override;
    void onCommand(DialogContext& ctx, int controlId) override;
    void onOk(DialogContext& ctx) override;

private:
    Ui& ui_;
};

// 122 for kind 1 (the 14 plane heights, "%d (m)") or 2 (the 9 hours, "%d (時)"); OK with a
// selection calls chooseDiagram. A list that cannot be filled shows "リストボックスが作れません"
// and cancels.
class DiagramConditionHandler : public DialogHandler {
public:
    explicit DiagramConditionHandler(int kind) : kind_(kind) {}
    void onInit(DialogContext& ctx) override;
    void onOk(DialogContext& ctx) override;

private:
    int kind_;
};

// 123: the hours and the plane heights; OK with a selection in both calls
// chooseTimeHeightDiagram.
class TimeHeightHandler : public DialogHandler {
public:
    void onInit(DialogContext& ctx) override;
    void onOk(DialogContext& ctx) override;
};

} // namespace solvane
