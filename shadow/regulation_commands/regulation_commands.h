#pragma once
// The commands of the regulation shadow diagrams in the shadow menu ("規制日影図"): the
// equal-time diagram and the verdict, each with its dialog of conditions, the point shadows
// picked on the map, the road and water widths of the site edges picked on the map, and the
// erase command. Every accepted dialog is saved at once to the settings file.

#include "core/frame/command_frame.h"
#include "platform/dialog.h"
#include "platform/ui.h"
#include "shadow/regulation/regulation_settings.h"

namespace solvane {

// Dialogs and their controls.
inline constexpr int kDlgEqualTime = 141;
inline constexpr int kDlgVerdict = 142;
inline constexpr int kDlgEdgeWidth = 143;
inline constexpr int kCtlRegOk = 1601;
inline constexpr int kCtlRegMonth = 1602;
inline constexpr int kCtlRegDay = 1603;
inline constexpr int kCtlRegStart = 1604;
inline constexpr int kCtlRegEnd = 1605;
inline constexpr int kCtlRegTrueSolar = 1606;
inline constexpr int kCtlRegStandard = 1607;
inline constexpr int kCtlRegPlane = 1608;
inline constexpr int kCtlRegPlanePreset = 1609;
inline constexpr int kCtlRegHours = 1610;
inline constexpr int kCtlRegCombined = 1611;
inline constexpr int kCtlRegLimits = 1612;
inline constexpr int kCtlRegWidth = 1613;
inline constexpr int kCtlRegEdgeLabel = 1614;

// Texts.
inline constexpr const char* kRegulationCaption = "日影規制";
inline constexpr const char* kPointPrompt = "日影時間を求める点をクリックしてください。（右ボタンで終了）";
inline constexpr const char* kEdgePrompt =
    "道路・水路・線路等に接する敷地の辺をクリックしてください。（右ボタンで終了）";
inline constexpr const char* kNoSiteEdge = "敷地の辺が見つかりません";
inline constexpr const char* kRegulationNotSet = "日影規制の条件は設定されませんでした";
inline constexpr const char* kSettingsNotSaved = "日影規制の設定を保存できませんでした";
inline constexpr const char* kSettingsRefused =
    "日影規制の設定ファイルが壊れているため、既定の設定を使います。";

// The limit pairs offered in the verdict dialog, in list order; the Hokkaido ones also set the
// window to 9-15.
struct LimitChoice {
    LimitPair pair;
    bool hokkaido;
};
const std::vector<LimitChoice>& limitChoices();

const DialogTemplate& equalTimeDialog();
const DialogTemplate& verdictDialog();
const DialogTemplate& edgeWidthDialog();

// 141 and 142: the conditions. Both show the date, the window and clock, the plane (with its
// presets), the combined switch; 141 also the hours, 142 the limit pair. OK refuses input it
// cannot take with a message box naming it, and otherwise writes it into settings.
class RegulationConditionsHandler : public DialogHandler {
public:
    RegulationConditionsHandler(RegulationDiagram kind, RegulationSettings& settings)
        : kind_(kind), settings_(settings) {}
    void onInit(DialogContext& ctx) override;
    void onCommand(DialogContext& ctx, int controlId) override;
    void onOk(DialogContext& ctx) override;

private:
    RegulationDiagram kind_;
    RegulationSettings& settings_;
};

// 143: the width of the road or water along one site edge (0 clears it).
class EdgeWidthHandler : public DialogHandler {
public:
    EdgeWidthHandler(int edge, double& width) : edge_(edge), width_(width) {}
    void onInit(DialogContext& ctx) override;
    void onOk(DialogContext& ctx) override;

private:
    int edge_;
    double& width_;
};

// "9:05" for 9.0833 hours.
std::string clockText(double hours);
// The command text of the point shadows: "指定点日影　1: 2.5時間（10:15-12:45）　2: 0時間".
std::string pointShadowText(const RegulationResult& r);

// The edge of the site (point k to k + 1) nearest to p within tolerance metres, or -1.
int nearestSiteEdge(const std::vector<PlanePoint>& site, PlanePoint p, double tolerance);

CommandEnd regulationEqualTimeCommand(Ui& ui);
CommandEnd regulationVerdictCommand(Ui& ui);
CommandEnd regulationPointsCommand(Ui& ui);
CommandEnd regulationEdgeWidthsCommand(Ui& ui);
CommandEnd regulationEraseCommand(Ui& ui);

void registerRegulationCommands();

} // namespace solvane
