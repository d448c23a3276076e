// The shadow menu's command handlers and their routes.

#include "shadow/commands/shadow_commands.h"

#include "platform/module_state.h"

#include "interaction/input/input.h"
#include "resources/command_ids.h"
#include "shadow/commands/shadow_dialogs.h"
#include "shadow/commands/shadow_picks.h"
#include "shadow/diagram/diagram.h"
#include "shadow/forecast/forecast.h"
#include "shadow/study/shadow_study.h"

#include <utility>

namespace solvane {
namespace {

// Empty until setMainWindowMinimiser is called. Calling an empty std::function throws, so it is
// tested before use.
std::function<void()> g_minimise;

// The two ends of a cliff or wall: a left click, then a rubber line to a second left click that
// stays on the screen. False when either is cancelled.
bool cliffLine(Ui& ui, DevicePoint& start, DevicePoint& end) {
    ScreenDrawing screen(ui);
    setPrompt(ui, kCliffStartPrompt);
    HeldFigure held;
    held.hold(start);
    // Any result other than the left button cancels, and the second click is then not asked for.
    bool given = waitClick(ui, start) == kMouseLeft;
    if (given) {
        setPrompt(ui, kCliffEndPrompt);
        // trackLine reports a finished line with 0; other results count as a cancel.
        given = trackLine(ui, start, end) == 0;
    }
    // Reached on success and on cancel alike, so no click prompt is left behind.
    setPrompt(ui, " ");
    return given;
}

} // namespace

CommandEnd shadowSiteCommand(Ui& ui) {
    // A negative result means that no site was picked, so there is nothing to drop or redraw.
    if (pickSite(ui) < 0) return CommandEnd::Nothing;
    PlannedHeightHandler handler;
    // On OK the handler has already stored the planned height, so confirmSite runs with it in
    // place. A height that is too low also comes back as a cancel and drops the site.
    if (ui.runDialog(plannedHeightDialog(), handler) == kDialogOk)
        confirmSite();
    else
        dropSite();
    return CommandEnd::Redraw;
}

// Picks first, then asks for one height per picked building. The handler writes the heights into
// the study before runDialog returns, and confirmMainBuildings follows. On cancel the picked
// buildings are dropped again, so none stay without heights.
CommandEnd shadowMainBuildingsCommand(Ui& ui) {
    const int count = pickMainBuildings(ui);
    if (count <= 0) return CommandEnd::Nothing;
    BuildingHeightsHandler handler(kMainBuildings, count);
    if (ui.runDialog(buildingHeightsDialog(), handler) == kDialogOk) {
        confirmMainBuildings();
    } else {
        dropMainBuildings();
        setCommandText(ui, kMainNotSet);
    }
    return CommandEnd::Redraw;
}

CommandEnd shadowSurroundingBuildingsCommand(Ui& ui) {
    const int count = pickSurroundingBuildings(ui);
    if (count <= 0) return CommandEnd::Nothing;
    BuildingHeightsHandler handler(kSurroundingBuildings, count);
    // Unlike the main buildings, these need no confirming call here: the heights stored by the
    // handler complete them, and just a cancel has work to do.
    if (ui.runDialog(buildingHeightsDialog(), handler) != kDialogOk) {
        dropSurroundingBuildings();
        setCommandText(ui, kSurroundingNotSet);
    }
    return CommandEnd::Redraw;
}

CommandEnd shadowTargetBuildingCommand(Ui& ui) {
    pickTargetBuilding(ui);
    return CommandEnd::Redraw;
}

CommandEnd shadowFlatTerrainCommand(Ui& ui) {
    // Read before the terrain is reset, as afterwards it would describe the new state. The map is
    // redrawn only if there were cliffs to remove.
    const bool hadCliffs = shadowSettings().terrainKind > 0;
    setFlatTerrain();
    setCommandText(ui, kTerrainCleared);
    return hadCliffs ? CommandEnd::Redraw : CommandEnd::Nothing;
}

CommandEnd shadowCliffWallCommand(Ui& ui) {
    DevicePoint start{}, end{};
    // A cancelled line skips the dialog and shows no message. Otherwise the handler stores the two
    // height differences first, and addCliffWall then adds the wall with its end points. The
    // redraw follows in every case, since the rubber line may still be on the screen.
    if (cliffLine(ui, start, end)) {
        CliffHeightsHandler handler;
        if (ui.runDialog(cliffHeightsDialog(), handler) == kDialogOk)
            addCliffWall(start, end); // a sixth one is not kept
        else
            setCommandText(ui, kCliffNotSet);
    }
    return CommandEnd::Redraw;
}

CommandEnd shadowDateCommand(Ui& ui) {
    ShadowDateHandler handler(ui);
    // The result is not needed: the handler stores an accepted date itself, and a refused one
    // leaves the date as it was.
    ui.runDialog(shadowDateDialog(), handler);
    return CommandEnd::RefreshMetrics;
}

// The modes add up: 1 is the H line, 2 the 2H line, 3 both and 0 none.
CommandEnd shadowSiteEdgeCommand(Ui&, int mode) {
    setSiteEdgeMode(static_cast<std::int16_t>(mode));
    return CommandEnd::Redraw;
}

CommandEnd shadowMainEdgeCommand(Ui&, int mode) {
    setMainEdgeMode(static_cast<std::int16_t>(mode));
    return CommandEnd::Redraw;
}

namespace {

// After the conditions were set: a diagram that cannot be drawn says what it still lacks.
CommandEnd showDiagram(Ui& ui) {
    // Switched on before the check and left on when the check fails; the message then explains why
    // no diagram appears.
    setDiagramShown(1);
    const ShadowStudy& study = shadowStudy();
    if (!diagramDrawn(study)) {
        const ShadowSettings& s = study.settings;
        // The missing site or buildings are reported first. With two surrounding buildings and no
        // date, for example, the first test fails and the date message appears.
        setCommandText(ui, s.siteSet < 1 && s.mainCount < 1 && s.surroundingCount < 1
                               ? "日影図を描く敷地または影響建物が指定されていません"
                               : "日影日付が設定されていません（影響日影図 → 日影日付）");
    }
    return CommandEnd::Redraw;
}

} // namespace

// On OK the handler has already chosen the diagram, so showDiagram just switches it on. A cancel
// does not touch the shown switch, so a diagram already on the map stays.
CommandEnd shadowDiagramCommand(Ui& ui, int kind) {
    DiagramConditionHandler handler(kind);
    if (ui.runDialog(diagramConditionDialog(), handler) == kDialogOk) return showDiagram(ui);
    setCommandText(ui, kDiagramNotSet);
    return CommandEnd::RefreshMetrics;
}

CommandEnd shadowTimeHeightCommand(Ui& ui) {
    TimeHeightHandler handler;
    if (ui.runDialog(timeHeightDialog(), handler) == kDialogOk) return showDiagram(ui);
    setCommandText(ui, kDiagramNotSet);
    return CommandEnd::RefreshMetrics;
}

CommandEnd shadowClearDiagramCommand(Ui&) {
    setDiagramShown(0);
    return CommandEnd::Redraw;
}

CommandEnd shadowClearSettingsCommand(Ui&) {
    clearShadowStudy();
    return CommandEnd::Redraw;
}

CommandEnd shadowForecastCommand(Ui& ui) {
    // Without its file, or without the program to read it, there is no forecast to show.
    if (runForecast() < 0 || ui.startProgram(kForecastProgramName, {}) != 0) {
        setCommandText(ui, kForecastRefused);
        return CommandEnd::Nothing;
    }
    // Runs after a successful start only, so a refused forecast leaves the main window in place.
    // The map itself is unchanged, hence the result Nothing.
    if (g_minimise) g_minimise();
    return CommandEnd::Nothing;
}

// Replaces an earlier function; passing an empty one turns minimising off.
void setMainWindowMinimiser(std::function<void()> minimise) {
    g_minimise = std::move(minimise);
}

void registerShadowCommands() {
    registerCommand(kCmdShadowSite, shadowSiteCommand);
    registerCommand(kCmdShadowMainBuildings, shadowMainBuildingsCommand);
    registerCommand(kCmdShadowSurroundingBuildings, shadowSurroundingBuildingsCommand);
    registerCommand(kCmdShadowTargetBuilding, shadowTargetBuildingCommand);
    registerCommand(kCmdShadowFlatTerrain, shadowFlatTerrainCommand);
    registerCommand(kCmdShadowCliffWall, shadowCliffWallCommand);
    registerCommand(kCmdShadowDate, shadowDateCommand);
    const std::pair<int, int> siteEdges[] = {{kCmdShadowSiteEdgeH2H, 3},
                                             {kCmdShadowSiteEdge2H, 2},
                                             {kCmdShadowSiteEdgeH, 1},
                                             {kCmdShadowSiteEdgeNone, 0}};
    // The mode is copied into the lambda because the handler outlives the local array.
    for (const auto& [id, mode] : siteEdges)
        registerCommand(id, [mode = mode](Ui& ui) { return shadowSiteEdgeCommand(ui, mode); });
    // Handlers that take a mode or kind are wrapped in lambdas that fix it, as a route passes just
    // the Ui.
    registerCommand(kCmdShadowMainEdgeH, [](Ui& ui) { return shadowMainEdgeCommand(ui, 1); });
    registerCommand(kCmdShadowMainEdgeNone, [](Ui& ui) { return shadowMainEdgeCommand(ui, 0); });
    registerCommand(kCmdShadowTimeDiagram, [](Ui& ui) { return shadowDiagramCommand(ui, 1); });
    registerCommand(kCmdShadowHeightDiagram, [](Ui& ui) { return shadowDiagramCommand(ui, 2); });
    registerCommand(kCmdShadowTimeHeightDiagram, shadowTimeHeightCommand);
    registerCommand(kCmdShadowClearDiagram, shadowClearDiagramCommand);
    registerCommand(kCmdShadowClearSettings, shadowClearSettingsCommand);
    registerCommand(kCmdShadowForecast, shadowForecastCommand);
}

namespace {
// Back to the state before start-up (tests run it around every case).
const StateReset kStateReset{"shadow/commands", [] { g_minimise = nullptr; }};
} // namespace

} // namespace solvane
