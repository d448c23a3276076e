/*
 * Drives the layer-visibility commands by their ids, with scripted dialogs in place of a user, and
 * checks what they leave behind. The fixture generates feature tables from the layer groups; a
 * test then typically redraws at a chosen scale so that the standard rule is applied, runs
 * commands, and reads back visibility, emphasis, colours, status texts and the count of repaints.
 * Tables, layer state, command routes and redraw services outlive a test object, so the fixture
 * sets them up before a test and resets them after it.
 */
#include "mapoptions/layers/layers.h"

#include "core/config/tables.h"
#include "engine/view/redraw.h"
#include "engine/view/view_transform.h"
#include "platform/files.h"
#include "platform/test/scripted_ui.h"
#include "platform/text.h"
#include "resources/command_ids.h"
#include "resources/layer_dialogs.h"
#include "tests/fixtures/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace solvane {
namespace {

// Scale limits and default display of the codes the tests look at; every other code of the
// groups is shown at all scales.
struct StyleRow {
    // limit is the largest scale denominator at which the standard rule shows the code, with 0 for
    // no limit; shown 0 keeps it hidden even at 1/100.
    int code, limit, shown;
};
// 3002 has no limit, so a test that finds it hidden is seeing the selection or the buildings
// switch, not the scale.
const StyleRow kSpecialRows[] = {{1101, 2500, 1}, {2101, 0, 0}, {3001, 5000, 1}, {3002, 0, 1}};

class LayersTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetTables();
        std::string names, styles;
        for (int g = 1; g <= kLayerGroupCount; ++g) {
            // The groups are read here before initLayers() has run, so they must not depend on it;
            // they are numbered from 1.
            const LayerGroup* group = layerGroup(g);
            for (int k = 0; k < group->count; ++k) {
                const int code = group->codes[k];
                int limit = 0, shown = 1;
                for (const StyleRow& r : kSpecialRows)
                    if (r.code == code) limit = r.limit, shown = r.shown;
                names += std::to_string(code) + " " +
                         (code == 1101 ? testing::sjis("都県界") : "f" + std::to_string(code)) + "\n";
                // code, limit, kind, pattern, shown, width, screen, mono, print, symbol
                styles += std::to_string(code) + " " + std::to_string(limit) + " 2 0 " +
                          std::to_string(shown) + " 1 " + std::to_string(10 + g) + " 0 " +
                          std::to_string(30 + g) + " 0\n";
            }
        }
        dir.writeBytes("hcname.tab", names);
        dir.writeBytes("defcode.tab", styles);
        ASSERT_EQ(readFeatureTables(dir.path()), 0);
        ASSERT_EQ(featureStyleCount(), 195);

        resetView();
        clearRedrawSteps();
        RedrawServices s;
        s.selectionValid = [] { return 1; };
        setRedrawServices(s);
        ASSERT_EQ(initLayers(), 0);
        setLayerStatePath(dir.file("laystat.bin"));
        setDeviceViewportSize(800, 600);
        setViewPhysicalWidth(0.2);
        clearCommandRoutes();
        registerLayerCommands();
    }
    void TearDown() override {
        clearCommandRoutes();
        resetLayers();
        resetTables();
        setRedrawServices(RedrawServices{});
    }

    // A view at scale denominator s, redrawn with the standard rule pending.
    void redrawAtScale(double s) {
        // The viewport is 0.2 m wide at 800 x 600 pixels, so a window s * 0.2 wide has denominator
        // s, and 0.15 keeps the 4:3 shape: 4000 gives 800 x 600 metres.
        setWindow(0.0, 0.0, s * 0.2, s * 0.15);
        setStandardRulePending();
        redrawMap();
    }
    void run(int id) { ASSERT_EQ(runCommand(ui, id), 0); }

    testing::TempDir dir;
    ScriptedUi ui;
};

TEST_F(LayersTest, StandardRuleFollowsTheScaleLimits) {
    struct Case {
        double scale;
        int code, visible;
    };
    // The limit is inclusive: 1101 with limit 2500 is shown at 1/2500 and hidden at 1/2501. 3002
    // with limit 0 is shown even at 1/300000, and 2101 stays hidden at 1/100 because its default
    // display is off.
    const Case cases[] = {Case{2500, 1101, 1}, Case{2501, 1101, 0}, Case{100, 1101, 1}, Case{300000, 3002, 1},
                          Case{100, 2101, 0}};
    for (Case c : cases) {
        redrawAtScale(c.scale);
        EXPECT_EQ(layerVisibility(c.code), c.visible) << c.scale << " " << c.code;
    }
    EXPECT_FALSE(scaleChanged());
    // The rule asked for another scale gives the same answers and changes nothing.
    redrawAtScale(2501);
    // The view stays at 1/2501 while other scales are asked for, so 1101 answers 1 for 1/2500 here
    // and is still hidden in the view below.
    for (Case c : cases) EXPECT_EQ(visibilityAtScale(c.code, c.scale), c.visible) << c.scale << " " << c.code;
    EXPECT_EQ(layerVisibility(1101), 0);
}

TEST_F(LayersTest, SelectionSurvivesZoomingUntilTheStandardDisplay) {
    redrawAtScale(4000);
    ASSERT_EQ(layerVisibility(1101), 0);
    // Dialog 109: group 1 with only its first item, group 4 unchecked.
    ui.scriptDialog([](ScriptedDialog& d) {
        EXPECT_TRUE(d.isChecked(kCtlSelectionFirstCheck + 0));
        EXPECT_TRUE(d.isEnabled(kCtlSelectionFirstDetail + 0));
        // This click opens the item dialog while the selection dialog is still running. Scripts
        // are used in the order the dialogs open, so the script of the nested dialog is queued
        // second.
        d.click(kCtlSelectionFirstDetail + 0);
        d.click(kCtlSelectionFirstCheck + 3);
        EXPECT_FALSE(d.isEnabled(kCtlSelectionFirstDetail + 3));
        d.pressOk();
    });
    ui.scriptDialog([](ScriptedDialog& d) {
        EXPECT_EQ(d.text(kCtlItemGroupBox), "行政界");
        EXPECT_EQ(d.text(kCtlItemFirstCheck), "都県界");
        EXPECT_EQ(d.text(kCtlItemFirstLabel), "標準 : 1/2500 以上表示");
        EXPECT_EQ(d.text(kCtlItemFirstLabel + 1), "標準 : 全縮尺表示");
        EXPECT_TRUE(d.isVisible(kCtlItemFirstCheck + 10));
        EXPECT_FALSE(d.isVisible(kCtlItemFirstCheck + 11)); // group 1 has 11 codes
        EXPECT_FALSE(d.isChecked(kCtlItemFirstCheck));      // 1101 hidden at 1/4000
        d.click(kCtlItemClearAll);
        d.click(kCtlItemFirstCheck);
        d.pressOk();
    });
    run(kCmdSelectedLayers);
    EXPECT_EQ(ui.dialogsOpened, (std::vector<int>{kDlgLayerSelection, kDlgLayerItems}));
    EXPECT_EQ(layerVisibility(1101), 1);
    EXPECT_EQ(layerVisibility(1103), 0);
    for (int k = 0; k < layerGroup(4)->count; ++k) EXPECT_EQ(layerVisibility(layerGroup(4)->codes[k]), 0);
    EXPECT_EQ(layerVisibility(2103), 1);
    EXPECT_TRUE(layerState().selectedMode);

    // redrawAtScale() asks for the standard rule again, yet the selection has to win: 1101 stays
    // shown far beyond its limit and 3002 stays hidden without having one.
    redrawAtScale(8000);
    EXPECT_EQ(layerVisibility(1101), 1);
    EXPECT_EQ(layerVisibility(3002), 0);
    // A selection holds at every scale the read-ahead asks for.
    EXPECT_EQ(visibilityAtScale(1101, 100000), 1);
    EXPECT_EQ(visibilityAtScale(3002, 100), 0);

    // The command leaves a scale change pending, and the redraw that follows applies the rule: at
    // 1/8000 the code 1101 is past its limit of 2500 and disappears, while 3002 comes back.
    run(kCmdStandardLayers);
    EXPECT_TRUE(scaleChanged());
    redrawAtScale(8000);
    EXPECT_EQ(layerVisibility(1101), 0);
    EXPECT_EQ(layerVisibility(3002), 1);
}

TEST_F(LayersTest, CancelledSelectionChangesNothing) {
    redrawAtScale(4000);
    ui.scriptDialog([](ScriptedDialog& d) {
        d.click(kCtlSelectionFirstCheck + 1);
        d.pressCancel();
    });
    run(kCmdSelectedLayers);
    EXPECT_EQ(layerVisibility(2103), 1);
    EXPECT_FALSE(layerState().selectedMode);
    EXPECT_EQ(ui.invalidations, 1); // repainted without recomputing
}

TEST_F(LayersTest, BuildingsSwitchTogglesAndSurvivesZoomingUntilTheStandardDisplay) {
    redrawAtScale(4000);
    ASSERT_EQ(layerVisibility(3001), 1);
    run(kCmdBuildingsSwitch);
    EXPECT_EQ(layerVisibility(3001), 0);
    EXPECT_EQ(layerVisibility(3002), 0);
    // 1/1000 is within the limits of both 3001 and 1101, so only the switch can explain why the
    // building stays hidden.
    redrawAtScale(1000);
    EXPECT_EQ(layerVisibility(3001), 0);
    EXPECT_EQ(layerVisibility(1101), 1); // the rest follows the scale
    run(kCmdBuildingsSwitch);
    EXPECT_EQ(layerVisibility(3001), 1);
    EXPECT_EQ(layerVisibility(3002), 1);
    redrawAtScale(10000);
    EXPECT_EQ(layerVisibility(3001), 1); // beyond its limit, but switched on
    run(kCmdStandardLayers);
    redrawAtScale(10000);
    EXPECT_EQ(layerVisibility(3001), 0);
}

TEST_F(LayersTest, EmphasisSetsTheStyleFlagsAndThePressedButton) {
    redrawAtScale(4000); // 1101 hidden: not among group 1's current items
    ui.scriptDialog([](ScriptedDialog& d) {
        EXPECT_EQ(d.listCount(kCtlEmphasisColour), 6);
        EXPECT_EQ(d.text(kCtlEmphasisColour), "赤");
        EXPECT_EQ(d.text(kCtlEmphasisWidth), "細線");
        EXPECT_FALSE(d.isEnabled(kCtlEmphasisFirstDetail));
        d.click(kCtlEmphasisFirstRadio + 0);
        EXPECT_TRUE(d.isEnabled(kCtlEmphasisFirstDetail));
        EXPECT_FALSE(d.isEnabled(kCtlEmphasisFirstDetail + 1));
        // List positions count from 0. Position 2 of the widths comes back as width number 3, but
        // position 2 of the colours as colour 1, so a colour's position is not its number.
        d.select(kCtlEmphasisColour, 2);
        d.select(kCtlEmphasisWidth, 2);
        d.pressOk();
    });
    run(kCmdLayerEmphasis);
    ASSERT_TRUE(emphasisOn());
    const EmphasisSettings& e = emphasisSettings();
    EXPECT_EQ(e.colour, 1);
    EXPECT_EQ(e.widthNumber, 3);
    EXPECT_EQ(e.group, 1);
    // Group 1 has 11 codes; 1101 is hidden at 1/4000 and left out, which leaves 10 with 1103 as
    // the first.
    EXPECT_EQ(e.count, 10);
    EXPECT_EQ(e.codes[0], 1103);
    EXPECT_EQ(featureStyleRow(styleIndexOf(1101))->emphasised, 0);
    EXPECT_EQ(featureStyleRow(styleIndexOf(1103))->emphasised, 1);
    EXPECT_EQ(featureStyleRow(styleIndexOf(2101))->emphasised, 0);
    EXPECT_EQ(ui.topPane[0], "レイヤが強調表示されました");
    EXPECT_TRUE(ui.commandChecked[kCmdLayerEmphasis]);

    // No dialog is scripted for this run: while emphasis is on, the same command just turns it
    // off.
    run(kCmdLayerEmphasis); // off again
    EXPECT_FALSE(emphasisOn());
    EXPECT_EQ(featureStyleRow(styleIndexOf(1103))->emphasised, 0);
    EXPECT_EQ(ui.topPane[0], "強調表示が解除されました");
    EXPECT_FALSE(ui.commandChecked[kCmdLayerEmphasis]);
    EXPECT_EQ(ui.invalidations, 2);
}

TEST_F(LayersTest, EmphasisDetailDialogAndOkWithoutAGroup) {
    // The detail dialog picks the items; a cancelled detail dialog drops the group.
    ui.scriptDialog([](ScriptedDialog& d) {
        // The clicks on the detail buttons open three item dialogs, answered by the scripts queued
        // below in the same order: OK for group 12, cancel for group 4, then a single item for
        // group 12. The checks after the second click therefore see the effect of the cancel.
        d.click(kCtlEmphasisFirstRadio + 11);
        d.click(kCtlEmphasisFirstDetail + 11);
        d.click(kCtlEmphasisFirstRadio + 3);
        d.click(kCtlEmphasisFirstDetail + 3);
        EXPECT_FALSE(d.isChecked(kCtlEmphasisFirstRadio + 3));
        EXPECT_FALSE(d.isEnabled(kCtlEmphasisFirstDetail + 3));
        d.click(kCtlEmphasisFirstRadio + 11);
        d.click(kCtlEmphasisFirstDetail + 11);
        d.pressOk();
    });
    ui.scriptDialog([](ScriptedDialog& d) { d.pressOk(); }); // group 12, unchanged items
    ui.scriptDialog([](ScriptedDialog& d) { d.pressCancel(); });
    ui.scriptDialog([](ScriptedDialog& d) {
        EXPECT_EQ(d.text(kCtlItemGroupBox), "基準点");
        d.click(kCtlItemClearAll);
        d.click(kCtlItemFirstCheck + 8);
        d.pressOk();
    });
    run(kCmdLayerEmphasis);
    ASSERT_TRUE(emphasisOn());
    EXPECT_EQ(emphasisSettings().group, 12);
    ASSERT_EQ(emphasisSettings().count, 1);
    EXPECT_EQ(emphasisSettings().codes[0], 8199);

    run(kCmdLayerEmphasis);
    // OK is pressed with no group chosen, which must count as a cancel and leave emphasis off.
    ui.scriptDialog([](ScriptedDialog& d) { d.pressOk(); });
    run(kCmdLayerEmphasis);
    EXPECT_FALSE(emphasisOn());
    EXPECT_EQ(ui.invalidations, 2); // the dialog ended as cancelled: no repaint
}

TEST_F(LayersTest, SavedSelectionIsRecalledFromTheFile) {
    redrawAtScale(4000);
    run(kCmdSaveLayers);
    EXPECT_EQ(ui.topPane[0], "表示レイヤが保存されました");
    const auto bytes = readWholeFile(layerStatePath());
    ASSERT_TRUE(bytes);
    // The file holds 10000 entries of two bytes, low byte first, indexed by feature code: 1103 is
    // at bytes 2206 and 2207.
    ASSERT_EQ(bytes->size(), 20000u);
    EXPECT_EQ(static_cast<unsigned char>((*bytes)[2 * 1103]), 1);
    EXPECT_EQ((*bytes)[2 * 1103 + 1], 0);

    // At 1/100 the rule shows 1101, so finding it hidden after the load proves that the state
    // saved at 1/4000 was used.
    redrawAtScale(100);
    ASSERT_EQ(layerVisibility(1101), 1);
    run(kCmdLoadLayers);
    EXPECT_EQ(ui.topPane[0], "保存されていたレイヤが呼び出されました");
    EXPECT_EQ(layerVisibility(1101), 0);
    EXPECT_TRUE(layerState().selectedMode);
    EXPECT_EQ(ui.invalidations, 1);

    // A short file and a missing one change nothing and show nothing.
    dir.writeBytes("laystat.bin", std::string(19998, '\0'));
    // Drops the selected mode left by the successful load, so the checks below see only what a
    // refused file does. 19998 bytes is one entry short of the full size.
    resetLayers();
    run(kCmdLoadLayers);
    EXPECT_EQ(ui.topPane[0], " ");
    EXPECT_FALSE(layerState().selectedMode);
    // The folder does not exist, so the save fails as well as the load.
    setLayerStatePath(dir.file("missing/laystat.bin"));
    run(kCmdLoadLayers);
    run(kCmdSaveLayers);
    EXPECT_EQ(ui.topPane[0], " ");
    EXPECT_EQ(layerVisibility(1103), 1);
}

TEST_F(LayersTest, ColourModesAndPrintColours) {
    FeatureStyle* row = featureStyleRow(styleIndexOf(2103));
    run(kCmdMonochromeMode);
    EXPECT_TRUE(monochromeMode());
    EXPECT_EQ(row->workColour, 0);
    run(kCmdColourMode);
    // 2103 is in group 2, and the generated table gives screen colour 10 + 2 and print colour 30 +
    // 2.
    EXPECT_EQ(row->workColour, 12);

    // Static, so that the lambda can write it without a capture; -1 would show that the step never
    // ran.
    static int seen = -1;
    registerRedrawStep(RedrawStep::BaseMap,
                       [](const RedrawContext&) { seen = featureStyleRow(styleIndexOf(2103))->workColour; });
    setWindow(0.0, 0.0, 800.0, 600.0);
    // Print colours are in force only during the redraw: the step sees 32, and afterwards the row
    // is back at its screen colour 12.
    setPrinting(true);
    redrawMap();
    setPrinting(false);
    EXPECT_EQ(seen, 32);
    EXPECT_EQ(row->workColour, 12);
}

} // namespace
} // namespace solvane
