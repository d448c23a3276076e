/*
 * Checks that registration connects the output module to the program's two dispatch tables,
 * command routes and redraw steps. Both tables are global, so the test clears each one before
 * filling it and again afterwards, which keeps its entries from reaching other tests.
 */
#include "output/commands/output_commands.h"

#include "engine/view/redraw.h"
#include "output/range/conversion_range.h"
#include "platform/test/scripted_ui.h"
#include "resources/command_ids.h"
#include "core/frame/command_frame.h"

#include <gtest/gtest.h>

namespace solvane {
namespace {

TEST(OutputCommands, EveryConversionCommandIsRoutedAndTheFullScreenRunsBare) {
    clearCommandRoutes();
    registerOutputCommands();
    for (int id :
         {kCmdExportClipboard, kCmdRangeFullScreen, kCmdRangeMouseRect, kCmdExportEps, kCmdExportFixedEps,
          kCmdRangeAspect, kCmdRangeAspectChange, kCmdExportEmf, kCmdRangeCoordinates})
        EXPECT_TRUE(isCommandRouted(id)) << id;
    // 30502 outside the frame: the menus are never disabled around it.
    struct CountingUi : ScriptedUi {
        // Counts only the calls that disable the menus. A command run inside the usual frame would
        // raise it, so zero after the full-screen command shows it went round the frame.
        int disables = 0;
        void enableCommandUi(bool enabled) override { disables += enabled ? 0 : 1; }
    } ui;
    ASSERT_EQ(runCommand(ui, kCmdRangeFullScreen), 0);
    EXPECT_EQ(ui.disables, 0);
    EXPECT_EQ(conversionRange().mode, kRangeFullScreen);
    clearCommandRoutes();

    clearRedrawSteps();
    registerOutputSteps();
    EXPECT_EQ(redrawStep(RedrawStep::RangeFrame), &drawRangeFrame);
    clearRedrawSteps();
}

} // namespace
} // namespace solvane
