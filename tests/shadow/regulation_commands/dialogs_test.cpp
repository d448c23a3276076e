// The dialogs of the regulation diagrams, driven as a user would.

#include "platform/files.h"
#include "platform/test/scripted_ui.h"
#include "shadow/regulation_commands/regulation_commands.h"

#include "tests/fixtures/temp_dir.h"

#include <gtest/gtest.h>

namespace solvane {
namespace {

// The outcome copied out of the ScriptedUi, which lives only as long as runConditions().
struct DialogRun {
    int result = 0;
    std::vector<std::string> messages;
};

// Runs one conditions dialog under a script. The script is handed over before runDialog(), which
// plays it while the dialog is open. The handler works on the caller's s, so a test reads there
// what OK has stored. The kind goes to the handler and also picks the dialog, so the two match.
DialogRun runConditions(RegulationDiagram kind, RegulationSettings& s, const DialogScript& script) {
    ScriptedUi ui;
    ui.scriptDialog(script);
    RegulationConditionsHandler handler(kind, s);
    DialogRun r;
    r.result =
        ui.runDialog(kind == RegulationDiagram::Verdict ? verdictDialog() : equalTimeDialog(), handler);
    for (const auto& m : ui.messages) r.messages.push_back(m.text);
    return r;
}

TEST(RegulationDialogs, EqualTimeShowsTheSettingsAndStoresWhatIsTyped) {
    RegulationSettings s;
    const DialogRun r = runConditions(RegulationDiagram::EqualTime, s, [](ScriptedDialog& d) {
        EXPECT_EQ(d.text(kCtlRegMonth), "12");
        EXPECT_EQ(d.text(kCtlRegDay), "22");
        EXPECT_EQ(d.text(kCtlRegPlane), "4.0");
        EXPECT_EQ(d.text(kCtlRegHours), "1,2,2.5,3,4,5");
        EXPECT_TRUE(d.isChecked(kCtlRegTrueSolar));
        // The preset has to change the edit at once, while the dialog is open; OK then stores what
        // the edit holds.
        d.select(kCtlRegPlanePreset, 2); // the 6.5 m preset fills the edit
        EXPECT_EQ(d.text(kCtlRegPlane), "6.5");
        d.type(kCtlRegHours, "1, 3,4.5");
        // Standard time and true solar time exclude each other, so this click alone makes
        // trueSolar false.
        d.click(kCtlRegStandard);
        d.click(kCtlRegCombined);
        d.pressOk();
    });
    EXPECT_EQ(r.result, kDialogOk);
    EXPECT_DOUBLE_EQ(s.planeHeight, 6.5);
    EXPECT_EQ(s.hours, (std::vector<double>{1, 3, 4.5}));
    EXPECT_FALSE(s.trueSolar);
    EXPECT_TRUE(s.combined);
}

// Each case spoils a single field of otherwise default settings. Trailing characters as in "31x"
// and an empty item as in "1,,2" are refused, not skipped.
TEST(RegulationDialogs, BadEntriesAreNamedAndChangeNothing) {
    struct Case {
        int control;
        const char* text;
    } cases[] = {{kCtlRegMonth, "13"}, {kCtlRegDay, "31x"},    {kCtlRegStart, "17"}, {kCtlRegPlane, "-2"},
                 {kCtlRegPlane, ""},   {kCtlRegHours, "1,,2"}, {kCtlRegHours, "9"},  {kCtlRegHours, "abc"}};
    for (const Case& c : cases) {
        RegulationSettings s;
        const DialogRun r = runConditions(RegulationDiagram::EqualTime, s, [&](ScriptedDialog& d) {
            d.type(c.control, c.text);
            d.pressOk();
            // A refused OK leaves the dialog open for correction, so the script has to cancel it
            // to end the run.
            EXPECT_FALSE(d.ended()) << c.text;
            d.pressCancel();
        });
        EXPECT_EQ(r.result, kDialogCancel) << c.text;
        // One message for the refused OK and none for the cancel.
        ASSERT_EQ(r.messages.size(), 1u) << c.text;
        EXPECT_EQ(s, RegulationSettings{}) << c.text;
    }
}

TEST(RegulationDialogs, VerdictLimitPairsAndTheHokkaidoWindow) {
    RegulationSettings s;
    const DialogRun r = runConditions(RegulationDiagram::Verdict, s, [](ScriptedDialog& d) {
        EXPECT_EQ(d.listCount(kCtlRegLimits), 6);
        EXPECT_EQ(d.listSelection(kCtlRegLimits), 0);
        // Choosing this pair also rewrites the window edits to 9 and 15 at once, so the user sees
        // the changed hours before pressing OK.
        d.select(kCtlRegLimits, 4); // Hokkaido (3, 2)
        EXPECT_EQ(d.text(kCtlRegStart), "9");
        EXPECT_EQ(d.text(kCtlRegEnd), "15");
        d.pressOk();
    });
    EXPECT_EQ(r.result, kDialogOk);
    EXPECT_DOUBLE_EQ(s.limit5m, 3);
    EXPECT_DOUBLE_EQ(s.limit10m, 2);
    EXPECT_DOUBLE_EQ(s.startHour, 9);
    EXPECT_DOUBLE_EQ(s.endHour, 15);
}

TEST(RegulationDialogs, EdgeWidthAndTheEdgePick) {
    double width = 0;
    ScriptedUi ui;
    ui.scriptDialog([](ScriptedDialog& d) {
        d.type(kCtlRegWidth, "-3");
        d.pressOk();
        // The negative width is refused with the dialog still open, and the second entry is typed
        // into that same dialog.
        EXPECT_FALSE(d.ended());
        d.type(kCtlRegWidth, "16");
        d.pressOk();
    });
    EdgeWidthHandler handler(1, width);
    EXPECT_EQ(ui.runDialog(edgeWidthDialog(), handler), kDialogOk);
    EXPECT_DOUBLE_EQ(width, 16);

    // A closed ring, in which edge k runs from point k to point k + 1. The first pick lies 0.5 m
    // from the south side, edge 0; the second 0.4 m from the east side, edge 1. The third is 5 m
    // from the nearest side, beyond the tolerance of 1.0, and gives -1.
    const std::vector<PlanePoint> site{{0, 0}, {20, 0}, {20, 10}, {0, 10}, {0, 0}};
    EXPECT_EQ(nearestSiteEdge(site, {10, -0.5}, 1.0), 0);
    EXPECT_EQ(nearestSiteEdge(site, {20.4, 5}, 1.0), 1);
    EXPECT_EQ(nearestSiteEdge(site, {10, 5}, 1.0), -1);
}

} // namespace
} // namespace solvane

namespace solvane {
namespace {

// A damaged settings file is told once, at the first regulation command, with the defaults in use.
TEST(RegulationCommands, ARefusedSettingsFileIsToldOnce) {
    testing::TempDir dir;
    ASSERT_EQ(writeFileAtomically(dir.path() + "/" + kRegulationFileName, "{\"plane\": \"high\"}"), 0);
    std::string note;
    // The refused load has to come first: it leaves the note that the next regulation command
    // tells.
    ASSERT_EQ(loadRegulationSettings(dir.path(), note), -1);
    ScriptedUi ui;
    EXPECT_EQ(regulationPointsCommand(ui), CommandEnd::Nothing); // no click: nothing picked
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].text.find(kSettingsRefused), std::string::npos);
    // The message names the offending key besides the general refusal text.
    EXPECT_NE(ui.messages[0].text.find("plane"), std::string::npos);
    // The second command must stay silent, so the count remains 1.
    regulationPointsCommand(ui);
    EXPECT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(regulationSettings(), RegulationSettings{});
}

} // namespace
} // namespace solvane

namespace solvane {
namespace {

TEST(RegulationCommands, PointShadowTextGivesTotalsAndIntervals) {
    RegulationResult r;
    r.points.push_back({{0, 0}, 2.5, {{10.25, 11.25}, {12.0, 13.5}}});
    r.points.push_back({{0, 9}, 0.0, {}});
    EXPECT_EQ(pointShadowText(r), "指定点日影　1: 2.5時間（10:15-11:15、12:00-13:30）　2: 0時間");
    // 15.9999 hours are 959.994 minutes. Rounding to whole minutes before splitting off the hour
    // gives 960, thus 16:00 and not 15:60.
    EXPECT_EQ(clockText(15.9999), "16:00");
}

} // namespace
} // namespace solvane
