#pragma once
// The commands of the menu "影響日影図": they build the shadow study step by step (site,
// buildings, terrain, date, edge lines), choose and erase its diagrams and start the
// distribution forecast. Each runs inside the command frame; its result tells the frame
// whether to redraw the map, only refresh the client metrics, or do nothing.

#include "platform/ui.h"
#include "core/frame/command_frame.h"

#include <functional>

namespace solvane {

// The companion program that shows the distribution forecast, started by its bare file name.
inline constexpr const char* kForecastProgramName = "Varivaro.exe";

// Messages in the command text pane.
inline constexpr const char* kMainNotSet = "主影響建物は設定されませんでした";
inline constexpr const char* kSurroundingNotSet = "周辺影響建物は設定されませんでした";
inline constexpr const char* kTerrainCleared = "地形条件がクリアされました";
inline constexpr const char* kCliffNotSet = "崖・塀は設定されませんでした";
inline constexpr const char* kDiagramNotSet = "日影の模擬条件は設定されませんでした";
inline constexpr const char* kForecastRefused = "日影分布予想図を実行できません";
inline constexpr const char* kCliffStartPrompt =
    "崖・塀の始端をマウス左ボタンでクリックして下さい（右ボタンでキャンセル）";
inline constexpr const char* kCliffEndPrompt =
    "崖・塀の終端をマウス左ボタンでクリックして下さい（右ボタンでキャンセル）";

CommandEnd shadowSiteCommand(Ui& ui);                 // 30801
CommandEnd shadowMainBuildingsCommand(Ui& ui);        // 30802
CommandEnd shadowSurroundingBuildingsCommand(Ui& ui); // 30803
CommandEnd shadowTargetBuildingCommand(Ui& ui);       // 30804
CommandEnd shadowFlatTerrainCommand(Ui& ui);          // 30805
CommandEnd shadowCliffWallCommand(Ui& ui);            // 30806
CommandEnd shadowDateCommand(Ui& ui);                 // 30807
// 30808..30811: site edge lines H and 2H, 2H, H, none; 30812, 30813: main-building lines H, none.
CommandEnd shadowSiteEdgeCommand(Ui& ui, int mode);
CommandEnd shadowMainEdgeCommand(Ui& ui, int mode);
CommandEnd shadowDiagramCommand(Ui& ui, int kind); // 30814 (kind 1), 30815 (kind 2)
CommandEnd shadowTimeHeightCommand(Ui& ui);        // 30816
CommandEnd shadowClearDiagramCommand(Ui& ui);      // 30817
CommandEnd shadowClearSettingsCommand(Ui& ui);     // 30818
// 30819: writes the forecast file and starts the companion program; when no target is set, the
// file cannot be written or the program cannot be started, "日影分布予想図を実行できません".
// After a start the main window is minimised.
CommandEnd shadowForecastCommand(Ui& ui);

// How the main window is minimised once the companion program runs (the window sets it; without
// one nothing is minimised).
void setMainWindowMinimiser(std::function<void()> minimise);

// Routes 30801..30819 to the handlers above.
void registerShadowCommands();

} // namespace solvane
