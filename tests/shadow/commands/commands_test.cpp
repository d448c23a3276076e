/*
 * Drives the shadow study's commands as a user would: clicks and dialog answers are queued first,
 * then the command runs and consumes them. The results are read from the shared study, the prompts
 * and message pane of the scripted interface, and the recorded drawing calls. The returned
 * CommandEnd is checked as well, since it separates commands that call for a redraw from those
 * that do not. Prompts, panes and opened dialogs accumulate within a test, so later counts include
 * earlier commands. The last group adds a work directory and follows the forecast command to its
 * file and the started program.
 */
#include "shadow/commands/shadow_commands.h"
#include "shadow/commands/shadow_dialogs.h"
#include "shadow/commands/shadow_picks.h"
#include "shadow/forecast/forecast.h"

#include "resources/command_ids.h"
#include "tests/shadow/commands/shadow_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace solvane {
namespace {

using namespace testing_support;
namespace fs = std::filesystem;

using ShadowCommands = ShadowFixture;

// The main-building count each redraw of the shadow step saw.
std::vector<int> g_redrawMainCounts;
// The results go into a global that outlives a single test, so a test using this step clears it
// first.
void recordRedraw(const RedrawContext&) {
    g_redrawMainCounts.push_back(shadowSettings().mainCount);
}

// Queues one answer for the heights dialog. The list is captured by value because the dialog runs
// long after this call returns, and height i goes to the control numbered i above the first, so
// those ids must be consecutive.
void typeHeights(ScriptedUi& ui, std::vector<std::string> heights) {
    ui.scriptDialog([heights](ScriptedDialog& d) {
        for (size_t i = 0; i < heights.size(); ++i)
            d.type(kCtlBuildingHeightFirst + static_cast<int>(i), heights[i]);
        d.pressOk();
    });
}

TEST_F(ShadowCommands, EveryMenuCommandIsRouted) {
    // The loop takes each id between the two ends, both included, so a number in the range without
    // a handler fails here and is printed.
    for (int id = kCmdShadowSite; id <= kCmdShadowForecast; ++id) EXPECT_TRUE(isCommandRouted(id)) << id;
}

TEST_F(ShadowCommands, SiteIsTheClickedUserShapeWithItsPlannedHeight) {
    // Three clicks in a row pick nothing: empty ground, a building of the DM map, and the right
    // shape with a modifier held. Only the fourth ends the pick.
    clickAt(50, 50);   // nothing there
    clickAt(150, 150); // a DM building is no site
    clickAt(600, 400, kMouseLeftModified);
    clickAt(600, 400);
    ui.scriptDialog([](ScriptedDialog& d) {
        d.type(kCtlPlannedHeight, "15");
        d.pressOk();
    });
    EXPECT_EQ(shadowSiteCommand(ui), CommandEnd::Redraw);
    EXPECT_EQ(ui.dialogsOpened, std::vector<int>{kDlgPlannedHeight});
    EXPECT_EQ(ui.prompts.front(), kSitePrompt);
    EXPECT_EQ(ui.lastPrompt(), " ");
    // The same reference is read again after each later command and shows the state that command
    // left.
    const ShadowStudy& s = shadowStudy();
    EXPECT_EQ(s.settings.siteSet, 1);
    EXPECT_DOUBLE_EQ(s.settings.plannedHeight, 15.0);
    EXPECT_EQ(pointsOf(s.site), siteShape());
    EXPECT_EQ(s.site.header.first, 1);
    EXPECT_EQ(s.site.header.second, 5);
    EXPECT_GT(s.siteEdgeCount, 0);
    double lat = 0.0, lon = 0.0;
    // The expected location is worked out from the stored figure, so this checks that the command
    // used that figure rather than checking particular coordinates.
    ASSERT_EQ(figureLocation(s.site.points, s.site.count(), lat, lon), 0);
    EXPECT_DOUBLE_EQ(s.settings.latitude, lat);
    EXPECT_DOUBLE_EQ(s.settings.longitude, lon);

    // A refused height drops the site; a cancelled pick leaves none and asks nothing.
    clickAt(600, 400);
    ui.scriptDialog([](ScriptedDialog& d) {
        d.type(kCtlPlannedHeight, "0.05");
        d.pressOk();
    });
    EXPECT_EQ(shadowSiteCommand(ui), CommandEnd::Redraw);
    EXPECT_EQ(s.settings.siteSet, 0);
    EXPECT_DOUBLE_EQ(s.settings.plannedHeight, 0.0);

    // Puts a confirmed site back, because the refused height above has dropped it and the cancel
    // below needs something to remove.
    setPlannedHeight(15.0);
    confirmSite();
    clickAt(600, 400, kMouseRight);
    EXPECT_EQ(shadowSiteCommand(ui), CommandEnd::Nothing);
    EXPECT_EQ(s.settings.siteSet, 0);
    EXPECT_DOUBLE_EQ(s.settings.plannedHeight, 0.0);
    // The accepted and the refused height account for both dialogs; the cancelled pick opened
    // none.
    EXPECT_EQ(ui.dialogsOpened.size(), 2u);
    EXPECT_DOUBLE_EQ(s.settings.latitude, lat); // the location stays
}

TEST_F(ShadowCommands, AFigureBeyondTheStudysCapacityIsRefusedAndThePickGoesOn) {
    // Both clicks belong to one command: the first only leaves the message in the pane, the second
    // still finds the site and leads to the height dialog.
    clickAt(150, 450); // the 301-point shape
    clickAt(600, 400);
    ui.scriptDialog([](ScriptedDialog& d) {
        d.type(kCtlPlannedHeight, "10");
        d.pressOk();
    });
    EXPECT_EQ(shadowSiteCommand(ui), CommandEnd::Redraw);
    EXPECT_EQ(ui.topPane[0], kFigureTooLarge);
    EXPECT_EQ(pointsOf(shadowStudy().site), siteShape());
}

TEST_F(ShadowCommands, MainBuildingsComeFromTheDmMapAndTheUserMap) {
    // The recorder stands in the shadow step, so it tells both whether a redraw happened and what
    // the building count was at that moment.
    registerRedrawStep(RedrawStep::ShadowStudy, recordRedraw);
    g_redrawMainCounts.clear();
    clickAt(150, 150);                     // DM building 1
    clickAt(350, 150);                     // deleted DM building: nothing
    clickAt(250, 250);                     // nothing
    clickAt(350, 350, kMouseLeftModified); // ignored
    clickAt(350, 350);                     // user building
    clickAt(10, 10, kMouseRight);
    // Dialog answers are used in the order they are queued: this one serves the first command, the
    // empty one after it the second command further down.
    typeHeights(ui, {"20", "30.5"});
    ui.scriptDialog([](ScriptedDialog&) {}); // the second pick's heights dialog is left unconfirmed
    EXPECT_EQ(shadowMainBuildingsCommand(ui), CommandEnd::Redraw);
    // One dialog takes the heights of both buildings after the right click has ended the pick.
    EXPECT_EQ(ui.dialogsOpened, std::vector<int>{kDlgBuildingHeights});
    EXPECT_EQ(ui.prompts.front(), kMainPrompt);
    EXPECT_EQ(ui.lastPrompt(), " ");
    const ShadowStudy& s = shadowStudy();
    ASSERT_EQ(s.settings.mainCount, 2);
    EXPECT_EQ(pointsOf(s.main[0]), square(100, 100, 200, 200));
    EXPECT_EQ(s.main[0].header.first, 1);
    EXPECT_EQ(s.main[0].header.second, 3001);
    EXPECT_EQ(pointsOf(s.main[1]), square(300, 300, 400, 400));
    EXPECT_EQ(s.main[1].header.second, kBuildingOrdinary);
    EXPECT_DOUBLE_EQ(s.settings.mainHeights[0], 20.0);
    EXPECT_DOUBLE_EQ(s.settings.mainHeights[1], 30.5);
    EXPECT_TRUE(s.mainEdgesBuilt);
    // No site: the location comes from the first building.
    double lat = 0.0, lon = 0.0;
    // The square has five points because the first is repeated to close it.
    ASSERT_EQ(figureLocation(s.main[0].points, 5, lat, lon), 0);
    EXPECT_DOUBLE_EQ(s.settings.latitude, lat);
    // Each building was drawn hatched as it was picked; nothing redrew the empty set before.
    std::vector<std::vector<DevicePoint>> hatched;
    for (const RecordedCall& c : screen.drawCalls())
        if (c.kind == RecordedCall::Polygon && c.brush.style == BrushStyle::Hatch)
            hatched.push_back(c.points);
    // Screen y is 600 minus plane y, so the square from 100 to 200 lies between 500 and 400 on the
    // screen, and the one from 300 to 400 between 300 and 200.
    const std::vector<std::vector<DevicePoint>> outlines = {
        {{100, 500}, {200, 500}, {200, 400}, {100, 400}, {100, 500}},
        {{300, 300}, {400, 300}, {400, 200}, {300, 200}, {300, 300}}};
    EXPECT_EQ(hatched, outlines);
    EXPECT_TRUE(g_redrawMainCounts.empty());

    // Picking again redraws first, with the old set already gone; cancelled heights drop the set.
    clickAt(150, 150);
    clickAt(10, 10, kMouseRight);
    EXPECT_EQ(shadowMainBuildingsCommand(ui), CommandEnd::Redraw);
    // A single redraw that saw a count of 0 proves the order: the old set is cleared first, then
    // the picture is redrawn. The other way round the old buildings would stay visible during the
    // new pick.
    EXPECT_EQ(g_redrawMainCounts, std::vector<int>{0});
    EXPECT_EQ(s.settings.mainCount, 0);
    EXPECT_FALSE(s.mainEdgesBuilt);
    EXPECT_DOUBLE_EQ(s.settings.mainHeights[0], 0.0);
    EXPECT_EQ(ui.topPane[0], kMainNotSet);
    EXPECT_DOUBLE_EQ(s.settings.latitude, lat); // the location stays

    // None picked: no dialog, nothing more.
    clickAt(10, 10, kMouseRight);
    EXPECT_EQ(shadowMainBuildingsCommand(ui), CommandEnd::Nothing);
    // Still two dialogs after three commands, as the last pick ended empty.
    EXPECT_EQ(ui.dialogsOpened.size(), 2u);
}

TEST_F(ShadowCommands, TheTenthBuildingEndsThePickWithoutARightClick) {
    // The same building is clicked each time, so repeated picks of one figure are counted
    // separately and not merged. No right click is queued.
    for (int i = 0; i < 11; ++i) clickAt(150, 150);
    typeHeights(ui, {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"});
    EXPECT_EQ(shadowSurroundingBuildingsCommand(ui), CommandEnd::Redraw);
    EXPECT_EQ(shadowSettings().surroundingCount, 10);
    // The tenth is left to the redraw that follows.
    int hatched = 0;
    for (const RecordedCall& c : screen.drawCalls())
        hatched += c.kind == RecordedCall::Polygon && c.brush.style == BrushStyle::Hatch;
    // One polygon per accepted building except the last, so 10 picks give 9.
    EXPECT_EQ(hatched, 9);
    EXPECT_DOUBLE_EQ(shadowSettings().surroundingHeights[9], 10.0);
    // An event is still waiting, so the pick stopped at its limit instead of reading on and
    // discarding.
    EXPECT_TRUE(ui.pumpEvent()); // the eleventh click was never read
}

TEST_F(ShadowCommands, CancelledSurroundingHeightsDropTheSetButKeepItsLocation) {
    clickAt(350, 350);
    clickAt(10, 10, kMouseRight);
    ui.scriptDialog([](ScriptedDialog& d) { d.pressCancel(); });
    EXPECT_EQ(shadowSurroundingBuildingsCommand(ui), CommandEnd::Redraw);
    EXPECT_EQ(shadowSettings().surroundingCount, 0);
    EXPECT_EQ(ui.topPane[0], kSurroundingNotSet);
    double lat = 0.0, lon = 0.0;
    // The count is back at 0, so the expected location is computed from the known outline of the
    // clicked building.
    const std::vector<PlanePoint> home = square(300, 300, 400, 400);
    ASSERT_EQ(figureLocation(home.data(), 5, lat, lon), 0);
    EXPECT_DOUBLE_EQ(shadowSettings().latitude, lat);
    EXPECT_DOUBLE_EQ(shadowSettings().longitude, lon);
}

TEST_F(ShadowCommands, ClosingTheWindowDuringAPickKeepsNothing) {
    // No right click follows these two, so the pick is still open when the input ends. Both
    // buildings already accepted must be given up, and the prompt must be blanked on this way out
    // too.
    clickAt(150, 150);
    clickAt(350, 350);
    EXPECT_EQ(pickMainBuildings(ui), -1); // the queue runs dry: the application is closing
    EXPECT_EQ(shadowSettings().mainCount, 0);
    EXPECT_EQ(ui.lastPrompt(), " ");
}

TEST_F(ShadowCommands, TargetIsTheFirstBuildingHitAndACancelDropsIt) {
    // The miss is passed over and the next click ends the pick at once; no right click is needed
    // for a single target.
    clickAt(250, 250);
    clickAt(150, 150);
    EXPECT_EQ(shadowTargetBuildingCommand(ui), CommandEnd::Redraw);
    EXPECT_EQ(shadowSettings().targetSet, 1);
    EXPECT_EQ(pointsOf(shadowStudy().target), square(100, 100, 200, 200));
    EXPECT_EQ(ui.prompts.front(), kTargetPrompt);

    // The right click lies on a building and still cancels. Unlike a cancelled site pick, this one
    // asks for a redraw.
    clickAt(150, 150, kMouseRight);
    EXPECT_EQ(shadowTargetBuildingCommand(ui), CommandEnd::Redraw);
    EXPECT_EQ(shadowSettings().targetSet, 0);
}

TEST_F(ShadowCommands, FlatTerrainRedrawsOnlyWhenCliffsWereSet) {
    ASSERT_EQ(addCliffWallAt({0, 0}, {10, 10}), 0);
    EXPECT_EQ(shadowFlatTerrainCommand(ui), CommandEnd::Redraw);
    EXPECT_EQ(shadowSettings().cliffCount, 0);
    EXPECT_EQ(shadowSettings().terrainKind, 0);
    EXPECT_EQ(ui.topPane[0], kTerrainCleared);
    // Emptied so that the message found after the second call can only come from that call.
    ui.topPane[0].clear();
    EXPECT_EQ(shadowFlatTerrainCommand(ui), CommandEnd::Nothing);
    EXPECT_EQ(ui.topPane[0], kTerrainCleared);
}

TEST_F(ShadowCommands, CliffWallTakesTwoClicksAndItsHeights) {
    // With screen y at 600 minus plane y, this click shows at (100, 100) and the second one at
    // (300, 100), the ends of the inverted segment looked for below.
    clickAt(100, 500);
    move(200, 150);
    clickAt(300, 500);
    ui.scriptDialog([](ScriptedDialog& d) {
        d.type(kCtlCliffStart, "2");
        d.type(kCtlCliffEnd, "0.5");
        d.pressOk();
    });
    EXPECT_EQ(shadowCliffWallCommand(ui), CommandEnd::Redraw);
    // Counted from the end, since the last three prompts are the start, the end and the blank that
    // clears the line.
    EXPECT_EQ(ui.prompts[ui.prompts.size() - 3], kCliffStartPrompt);
    EXPECT_EQ(ui.prompts[ui.prompts.size() - 2], kCliffEndPrompt);
    EXPECT_EQ(ui.lastPrompt(), " ");
    const ShadowStudy& s = shadowStudy();
    ASSERT_EQ(s.settings.cliffCount, 1);
    EXPECT_EQ(s.settings.terrainKind, 1);
    EXPECT_EQ(s.cliffs[0].points[0], (PlanePoint{100, 500}));
    EXPECT_EQ(s.cliffs[0].points[1], (PlanePoint{300, 500}));
    EXPECT_DOUBLE_EQ(s.settings.cliffHeights[0].startDiff, 2.0);
    EXPECT_DOUBLE_EQ(s.settings.cliffHeights[0].endDiff, 0.5);
    // The entered line stays on the screen until the redraw.
    EXPECT_EQ(invertedSegments().count(seg(100, 100, 300, 100)), 1u);

    // Refused heights: the message; a cancelled input: no dialog, no message, still a redraw.
    clickAt(100, 500);
    clickAt(300, 500);
    // OK is pressed with both fields untouched, which counts as refused heights.
    ui.scriptDialog([](ScriptedDialog& d) { d.pressOk(); });
    EXPECT_EQ(shadowCliffWallCommand(ui), CommandEnd::Redraw);
    EXPECT_EQ(ui.topPane[0], kCliffNotSet);
    ui.topPane[0].clear();
    clickAt(100, 500);
    clickAt(300, 500, kMouseRight);
    EXPECT_EQ(shadowCliffWallCommand(ui), CommandEnd::Redraw);
    // The cancelled input adds no dialog to the accepted and the refused one, and the cliff
    // entered first survives both failures.
    EXPECT_EQ(ui.dialogsOpened.size(), 2u);
    EXPECT_EQ(ui.topPane[0], "");
    EXPECT_EQ(s.settings.cliffCount, 1);
}

TEST_F(ShadowCommands, ASixthCliffIsSilentlyNotKept) {
    // Fills the array to its limit directly, without clicks or dialogs, so that the command meets
    // a full study.
    for (int i = 0; i < kShadowMaxCliffs; ++i) ASSERT_EQ(addCliffWallAt({0, 0}, {10.0 * i, 10}), 0);
    clickAt(100, 500);
    clickAt(300, 500);
    ui.scriptDialog([](ScriptedDialog& d) {
        // A start height is typed because untouched heights would bring up the refusal message,
        // and the pane has to stay empty here.
        d.type(kCtlCliffStart, "2");
        d.pressOk();
    });
    EXPECT_EQ(shadowCliffWallCommand(ui), CommandEnd::Redraw);
    EXPECT_EQ(shadowSettings().cliffCount, kShadowMaxCliffs);
    EXPECT_EQ(shadowSettings().terrainKind, 1);
    // Neither the return value nor the pane tells the user; only the unchanged count shows that
    // the wall was not added.
    EXPECT_EQ(ui.topPane[0], "");
}

TEST_F(ShadowCommands, DateCommandOnlyMarks) {
    // Cancel and OK end alike, so the caller cannot tell from the result whether the date has
    // changed.
    ui.scriptDialog([](ScriptedDialog& d) { d.pressCancel(); });
    EXPECT_EQ(shadowDateCommand(ui), CommandEnd::RefreshMetrics);
    ui.scriptDialog([](ScriptedDialog& d) {
        d.type(kCtlShadowMonth, "12");
        d.type(kCtlShadowDay, "22");
        d.pressOk();
    });
    EXPECT_EQ(shadowDateCommand(ui), CommandEnd::RefreshMetrics);
    EXPECT_EQ(shadowSettings().month, 12);
    EXPECT_EQ(shadowSettings().day, 22);
}

TEST_F(ShadowCommands, DiagramCommandsShowTheChosenDiagramOrKeepThePreviousOne) {
    ui.scriptDialog([](ScriptedDialog& d) {
        d.select(kCtlDiagramList, 3);
        d.pressOk();
    });
    EXPECT_EQ(shadowDiagramCommand(ui, 2), CommandEnd::Redraw);
    EXPECT_EQ(shadowStudy().diagramShown, 1);
    EXPECT_EQ(shadowSettings().diagramKind, 2);
    // The value stored for list entry 3 is 11, not the index itself.
    EXPECT_EQ(shadowSettings().diagramValue1, 11);

    const int cancelled[] = {kCmdShadowTimeDiagram, kCmdShadowTimeHeightDiagram};
    // Both cancelled commands ask for another kind than the 2 already shown. Finding 2 afterwards
    // means the kind is not overwritten before the dialog is confirmed.
    for (int id : cancelled) {
        ui.topPane[0].clear();
        ui.scriptDialog([](ScriptedDialog& d) { d.pressCancel(); });
        const CommandEnd end =
            id == kCmdShadowTimeDiagram ? shadowDiagramCommand(ui, 1) : shadowTimeHeightCommand(ui);
        EXPECT_EQ(end, CommandEnd::RefreshMetrics) << id;
        EXPECT_EQ(ui.topPane[0], kDiagramNotSet) << id;
        EXPECT_EQ(shadowSettings().diagramKind, 2) << id;
        EXPECT_EQ(shadowStudy().diagramShown, 1) << id;
    }

    EXPECT_EQ(shadowClearDiagramCommand(ui), CommandEnd::Redraw);
    EXPECT_EQ(shadowStudy().diagramShown, 0);
    // Clearing only hides the diagram; the chosen kind is remembered.
    EXPECT_EQ(shadowSettings().diagramKind, 2);
}

TEST_F(ShadowCommands, ADiagramThatCannotBeDrawnSaysWhatItLacks) {
    const auto choose = [&] {
        // The dash is a marker: if it is still there afterwards, the command wrote nothing to the
        // pane, not even an empty text.
        ui.topPane[0] = "-";
        ui.scriptDialog([](ScriptedDialog& d) {
            d.select(kCtlDiagramList, 3);
            d.pressOk();
        });
        // The command ends in a redraw even when something is missing, so the pane is the only
        // sign of it.
        EXPECT_EQ(shadowDiagramCommand(ui, 1), CommandEnd::Redraw);
        return ui.topPane[0];
    };
    // Site and date are both missing here and only the site is named. Each step below supplies one
    // item, which fixes the order of the checks.
    EXPECT_EQ(choose(), "日影図を描く敷地または影響建物が指定されていません");
    const PlanePoint site[] = {{0, 0}, {20, 0}, {20, 20}, {0, 20}, {0, 0}};
    ASSERT_EQ(setSiteFigure(ShadowFigureHeader{}, site, 5), 0);
    confirmSite();
    EXPECT_EQ(choose(), "日影日付が設定されていません（影響日影図 → 日影日付）");
    setShadowDate(12, 22);
    EXPECT_EQ(choose(), "-") << "a diagram that is drawn needs no word";
}

TEST_F(ShadowCommands, EdgeModesAndClearingThroughTheRoutes) {
    struct Case {
        int id, siteMode, mainMode;
    };
    // The cases build on each other, so their order matters. Each row lists both modes: the second
    // sets the main mode to 1 and expects the site mode still at the 3 left by the first.
    const Case cases[] = {{kCmdShadowSiteEdgeH2H, 3, 0},  {kCmdShadowMainEdgeH, 3, 1},
                          {kCmdShadowSiteEdge2H, 2, 1},   {kCmdShadowSiteEdgeH, 1, 1},
                          {kCmdShadowSiteEdgeNone, 0, 1}, {kCmdShadowMainEdgeNone, 0, 0}};
    for (const Case& c : cases) {
        const int before = ui.invalidations;
        ASSERT_EQ(runCommand(ui, c.id), 0);
        EXPECT_EQ(shadowSettings().siteEdgeMode, c.siteMode) << c.id;
        EXPECT_EQ(shadowSettings().mainEdgeMode, c.mainMode) << c.id;
        EXPECT_EQ(ui.invalidations, before + 1) << c.id;
    }
    setShadowDate(3, 1);
    setDiagramShown(1);
    ASSERT_EQ(runCommand(ui, kCmdShadowClearSettings), 0);
    EXPECT_EQ(shadowSettings().month, 0);
    // The last case left this mode at 0, so the 2 is a default that clearing restores and not a
    // leftover.
    EXPECT_EQ(shadowSettings().siteEdgeMode, 2);
    EXPECT_EQ(shadowStudy().diagramShown, 0);
}

// Gives the forecast command a real directory to write to and counts how often the main window is
// minimised. The work path is set by writing a definition file and reading it back through
// readSystemPaths, so a test can redirect the output by writing another one.
class ShadowForecastCommand : public ShadowFixture {
protected:
    void SetUp() override {
        // The base must be set up first, as the paths below are built on its root.
        ShadowFixture::SetUp();
        work = joinPath(root, "work");
        fs::create_directories(work);
        put(joinPath(root, "syspath.def"), "WORKPATH=" + work + "\n");
        ASSERT_EQ(readSystemPaths(joinPath(root, "syspath.def")), 0);
        setMainWindowMinimiser([this] { ++minimised; });
        setStudyLocation(35.68, 139.76);
    }
    // Adds a target and one main building beyond its upper edge, with the height written straight
    // into the array instead of through a dialog. A failed ASSERT leaves only this helper and not
    // the calling test.
    void setTarget() {
        const std::vector<PlanePoint> t = square(100, 100, 200, 200);
        ASSERT_EQ(setTargetFigure({}, t.data(), 5), 0);
        const std::vector<PlanePoint> b = square(100, 220, 150, 260);
        ASSERT_EQ(addMainBuilding({}, b.data(), 5), 1);
        mainHeightsArray()[0] = 30.0;
    }
    std::string forecastFile() const { return joinPath(work, kForecastFileName); }
    std::string work;
    int minimised = 0;
};

TEST_F(ShadowForecastCommand, WritesTheFileStartsTheProgramAndMinimisesTheWindow) {
    setTarget();
    EXPECT_EQ(shadowForecastCommand(ui), CommandEnd::Nothing);
    ASSERT_TRUE(fs::exists(forecastFile()));
    // The size is a fixed part plus one building record, matching the single main building added
    // by setTarget.
    EXPECT_EQ(fs::file_size(forecastFile()), static_cast<uintmax_t>(2936 + kForecastBuildingBytes));
    ASSERT_EQ(ui.startedPrograms.size(), 1u);
    EXPECT_EQ(ui.startedPrograms[0].first, "Varivaro.exe");
    EXPECT_TRUE(ui.startedPrograms[0].second.empty());
    EXPECT_EQ(minimised, 1);
    EXPECT_EQ(ui.topPane[0], "");
}

TEST_F(ShadowForecastCommand, RefusesWithoutTargetFileOrProgram) {
    // No target: nothing written, nothing started.
    EXPECT_EQ(shadowForecastCommand(ui), CommandEnd::Nothing);
    EXPECT_EQ(ui.topPane[0], kForecastRefused);
    EXPECT_FALSE(fs::exists(forecastFile()));
    EXPECT_TRUE(ui.startedPrograms.empty());

    // The program does not start: the window stays and says so.
    setTarget();
    ui.topPane[0].clear();
    // The fake interface still records the attempt when it reports failure, hence one started
    // program below.
    ui.startProgramResult = -1;
    EXPECT_EQ(shadowForecastCommand(ui), CommandEnd::Nothing);
    EXPECT_EQ(ui.topPane[0], kForecastRefused);
    EXPECT_EQ(ui.startedPrograms.size(), 1u);

    // The file cannot be written: the program is not started on a stale file.
    ui.topPane[0].clear();
    ui.startProgramResult = 0;
    // This directory was never created, so opening the forecast file in it fails.
    put(joinPath(root, "syspath.def"), "WORKPATH=" + joinPath(root, "missing") + "\n");
    ASSERT_EQ(readSystemPaths(joinPath(root, "syspath.def")), 0);
    EXPECT_EQ(shadowForecastCommand(ui), CommandEnd::Nothing);
    EXPECT_EQ(ui.topPane[0], kForecastRefused);
    // Still the one attempt from the step before: the write comes first, and its failure stops the
    // command.
    EXPECT_EQ(ui.startedPrograms.size(), 1u);
    // Covers all three refusals at once, since the counter is never reset.
    EXPECT_EQ(minimised, 0);
}

} // namespace
} // namespace solvane
