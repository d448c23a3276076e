/*
 * Checks how a command runs inside its frame: registerCommand stores a handler under an id, and
 * runCommand looks it up, prepares the Ui, calls it and acts on the CommandEnd it returns. Routes,
 * the route listener and the metrics source and sink outlive a single test, so the fixture clears
 * them again afterwards. A scripted Ui records what happened to panes, menus and invalidations.
 */
#include "platform/test/scripted_ui.h"
#include "resources/command_ids.h"
#include "core/frame/command_frame.h"

#include <gtest/gtest.h>

#include <vector>

namespace solvane {
namespace {

class CommandFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        clearCommandRoutes();
        setClientMetricsSource([] { return ClientMetrics{640, 480, 0, 0}; });
        // The sink captures this fixture, so TearDown has to detach it before the object is
        // destroyed.
        setClientMetricsSink([this](const ClientMetrics& m) { metrics.push_back(m); });
    }
    void TearDown() override {
        clearCommandRoutes();
        setRouteListener(nullptr);
        setClientMetricsSource(nullptr);
        setClientMetricsSink(nullptr);
    }
    ScriptedUi ui;
    std::vector<ClientMetrics> metrics;
};

TEST_F(CommandFrameTest, HandlerRunsWithTextClearedAndCommandUiDisabled) {
    ui.setTopPane(0, "前の結果");
    bool uiEnabledDuringWork = true;
    std::string paneDuringWork;
    // Both values are captured inside the handler because the command UI is enabled again by the
    // time runCommand returns.
    registerCommand(kCmdRedraw, [&](Ui&) {
        uiEnabledDuringWork = ui.commandUiEnabled;
        paneDuringWork = ui.topPane[0];
        EXPECT_TRUE(commandRunning());
        return CommandEnd::Redraw;
    });
    EXPECT_EQ(runCommand(ui, kCmdRedraw), 0);
    EXPECT_FALSE(uiEnabledDuringWork);
    EXPECT_EQ(paneDuringWork, " ");
    EXPECT_TRUE(ui.commandUiEnabled);
    EXPECT_FALSE(commandRunning());
}

TEST_F(CommandFrameTest, EndOfCommandRedrawsRefreshesOrDoesNothing) {
    struct Case {
        CommandEnd end;
        int invalidations;
        size_t metricReads;
    };
    const Case cases[] = {
        {CommandEnd::Redraw, 1, 0},
        {CommandEnd::RefreshMetrics, 0, 1},
        {CommandEnd::Nothing, 0, 0},
    };
    for (const Case& c : cases) {
        ScriptedUi fresh;
        metrics.clear();
        // Registering the same id again replaces the previous row's handler. It refers to this
        // row's c, so it may only run within this pass.
        registerCommand(kCmdZoomIn, [&](Ui&) { return c.end; });
        ASSERT_EQ(runCommand(fresh, kCmdZoomIn), 0);
        EXPECT_EQ(fresh.invalidations, c.invalidations);
        ASSERT_EQ(metrics.size(), c.metricReads);
        if (!metrics.empty()) {
            EXPECT_EQ(metrics[0].width, 640);
        }
    }
}

TEST_F(CommandFrameTest, UnroutedAndNestedCommandsAreRefused) {
    EXPECT_EQ(runCommand(ui, kCmdZoomOut), -1);
    int nested = 0;
    registerCommand(kCmdZoomOut, [&](Ui& u) {
        // kCmdZoomIn has a route by the time this runs, so the -2 comes from the nesting and not
        // from a lacking route, which gives -1.
        nested = runCommand(u, kCmdZoomIn);
        return CommandEnd::Nothing;
    });
    bool inner = false;
    registerCommand(kCmdZoomIn, [&](Ui&) {
        inner = true;
        return CommandEnd::Nothing;
    });
    EXPECT_EQ(runCommand(ui, kCmdZoomOut), 0);
    EXPECT_EQ(nested, -2);
    EXPECT_FALSE(inner);
    EXPECT_EQ(registerCommand(0, [](Ui&) { return CommandEnd::Nothing; }), -1);
    EXPECT_EQ(registerCommand(kCmdRedraw, nullptr), -1);
}

TEST_F(CommandFrameTest, UnframedCommandLeavesTextsAndMenusAlone) {
    ui.setTopPane(0, "結果");
    bool uiEnabledDuringWork = false;
    registerCommand(
        kCmdRangeFullScreen,
        [&](Ui&) {
            uiEnabledDuringWork = ui.commandUiEnabled;
            return CommandEnd::Redraw;
        },
        kRouteUnframed);
    EXPECT_EQ(runCommand(ui, kCmdRangeFullScreen), 0);
    EXPECT_TRUE(uiEnabledDuringWork);
    EXPECT_EQ(ui.topPane[0], "結果");
    // The handler returned Redraw, yet for an unframed route that causes no invalidation.
    EXPECT_EQ(ui.invalidations, 0);
}

TEST_F(CommandFrameTest, RouteListenerHearsEveryChange) {
    std::vector<int> heard;
    setRouteListener([&](int id) { heard.push_back(id); });
    registerCommand(kCmdRotate, [](Ui&) { return CommandEnd::Nothing; });
    EXPECT_TRUE(isCommandRouted(kCmdRotate));
    unregisterCommand(kCmdRotate);
    unregisterCommand(kCmdRotate); // not routed any more: no news
    EXPECT_FALSE(isCommandRouted(kCmdRotate));
    // Registering and removing send the same id, so a listener has to ask isCommandRouted which of
    // the two happened.
    EXPECT_EQ(heard, (std::vector<int>{kCmdRotate, kCmdRotate}));
}

TEST_F(CommandFrameTest, PaintSuppressionCountsAndNeverGoesNegative) {
    suppressPaint();
    suppressPaint();
    EXPECT_EQ(paintSuppression(), 2);
    resumePaint();
    resumePaint();
    // One resume more than there were suppressions: the count goes 2, 1, 0 and stays there. The
    // fixture does not reset it, so the test must end at 0.
    resumePaint();
    EXPECT_EQ(paintSuppression(), 0);
}

} // namespace
} // namespace solvane
