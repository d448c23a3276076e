/*
 * Checks the start and release of the engine as numbered steps. initEngine runs built-in work and
 * registered functions in step order, stops at the first failure that counts and returns that
 * step's code; startupReport tells how far it got. releaseEngine frees things in its own fixed
 * order. The configuration is read relative to the current directory, so the fixture moves into a
 * temporary one and resets steps, paths, tables and options before and after a test.
 */
#include "core/config/options.h"
#include "core/config/syspath.h"
#include "core/config/tables.h"
#include "core/startup/engine.h"
#include "tests/fixtures/temp_dir.h"

#include <gtest/gtest.h>

#include <climits>
#include <unistd.h>
#include <vector>

namespace solvane {
namespace {

// Runs each test in its own current directory, with no registered steps.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        char buf[PATH_MAX];
        ASSERT_NE(::getcwd(buf, sizeof buf), nullptr);
        previous_ = buf;
        ASSERT_EQ(::chdir(dir.path().c_str()), 0);
        clearEngineSteps();
        resetSystemPaths();
        resetTables();
        resetOptions();
    }
    void TearDown() override {
        clearEngineSteps();
        resetSystemPaths();
        resetTables();
        resetOptions();
        // Go back while dir still exists, so that the next test starts from the original
        // directory.
        EXPECT_EQ(::chdir(previous_.c_str()), 0);
    }

    // A configuration that the built-in steps accept.
    void writeTree() {
        // The two lines differ in the blanks around the equals sign on purpose of coverage: both
        // forms must be read.
        dir.write("syspath.def", "DEFPATH = def\nKNJPATH=fonts\n");
        dir.write("opt.dat", "[一般]\n<線号>\n太線 5\n");
        dir.write("def/hcname.tab", "1101 道路縁\n");
        dir.write("def/defcode.tab", "1101 0 2 0 1 1 5 1 1 0\n");
        dir.write("def/color23.tab", "1 0 0 0\n2 255 255 255\n");
        dir.write("def/pattern.tab", "p 0x01 0 0 0 0 0 0 0\n");
    }

    // Steps count from 1 and the report from 0, so number must be at least 1; 0 would wrap to a
    // huge index.
    StepStatus statusOf(int number) { return startupReport()[static_cast<size_t>(number - 1)].status; }

    testing::TempDir dir;

private:
    std::string previous_;
};

TEST_F(EngineTest, PathFileMissingOrEmptyFailsWithMinus1) {
    EXPECT_EQ(initEngine(), -1);
    EXPECT_EQ(statusOf(kStepSystemPaths), StepStatus::Failed);
    EXPECT_EQ(statusOf(kStepOptions), StepStatus::NotRun);
    dir.write("syspath.def", "");
    EXPECT_EQ(initEngine(), -1);
}

TEST_F(EngineTest, MissingFeatureTablesFailWithMinus20) {
    dir.write("syspath.def", "DEFPATH=def\n");
    // opt.dat is not there either, but that does not stop the start: the code is the one for the
    // feature tables.
    EXPECT_EQ(initEngine(), -20);
    EXPECT_EQ(statusOf(kStepFeatureTables), StepStatus::Failed);
}

TEST_F(EngineTest, BuiltInStepsLoadTheConfigurationAndOthersWait) {
    writeTree();
    ASSERT_EQ(initEngine(), 0);
    EXPECT_EQ(definitionDirectory(), "def");
    EXPECT_EQ(lookupSystemPath("knjpath"), "fonts");
    EXPECT_EQ(engineSettings().lineWidths[2], 5);
    EXPECT_EQ(styleIndexOf(1101), 1);
    EXPECT_EQ(visibilityOf(1101), 1);
    EXPECT_EQ(colourCount(), 2);
    EXPECT_EQ(patternCount(), 1);
    for (int n : {1, 2, 3, 4, 11}) EXPECT_EQ(statusOf(n), StepStatus::Done) << n;
    // A step with neither built-in work nor a registered function is reported as Waiting and does
    // not make the start fail.
    for (int n : {5, 6, 12, 18, 24}) EXPECT_EQ(statusOf(n), StepStatus::Waiting) << n;
}

TEST_F(EngineTest, MissingColourAndPatternTablesAreIgnored) {
    writeTree();
    // One table is missing and the other is malformed; both end with a count of 0 and a successful
    // start.
    std::remove(dir.file("def/color23.tab").c_str());
    dir.write("def/pattern.tab", "bad line\n");
    EXPECT_EQ(initEngine(), 0);
    EXPECT_EQ(colourCount(), 0);
    EXPECT_EQ(patternCount(), 0);
}

// What a registered step returns, and what initEngine makes of it; expected 0 means that the
// failure is ignored.
struct CodeCase {
    int step;
    int stepResult;
    int expected;
};

TEST_F(EngineTest, RegisteredStepsReturnTheirTabledCodes) {
    writeTree();
    // Most rows replace the step's own result by a fixed code, as -7 becomes -99, while the
    // clipping buffers pass theirs on. The same code can therefore come from different steps: -2
    // is given by the catalog header and by the clipping buffers, and only the report tells them
    // apart.
    const CodeCase cases[] = {
        {kStepCatalogHeader, -1, -2},
        {kStepMeshCountPositive, -1, -21},
        {kStepMeshCountExact, -7, -99},
        {kStepMeshList, -1, -3},
        {kStepSearchTables, -1, -11},
        {kStepUserMap, -3, -12},
        {kStepCategories, -1, -13},
        {kStepShadowStudy, -1, -14},
        {kStepSpecialRegions, -1, -15},
        {kStepClippingBuffers, -1, -1},
        {kStepClippingBuffers, -2, -2},
        {kStepClippingBuffers, -3, -3},
        // Steps whose failure is ignored.
        {kStepResetModes, -1, 0},
        {kStepUserSymbolIndex, -1, 0},
        {kStepStrokeFonts, -1, 0},
        {kStepLegend, -5, 0},
    };
    for (const CodeCase& c : cases) {
        clearEngineSteps();
        setStartupStep(c.step, [r = c.stepResult] { return r; });
        EXPECT_EQ(initEngine(), c.expected) << "step " << c.step << " returning " << c.stepResult;
        // A return of 0 alone would not show that the step ran and failed; Ignored does.
        EXPECT_EQ(statusOf(c.step), c.expected == 0 ? StepStatus::Ignored : StepStatus::Failed);
    }
}

TEST_F(EngineTest, StepsRunInOrderAndStopAtTheFirstFailure) {
    writeTree();
    std::vector<int> ran;
    for (int n = kStepResetModes; n <= kStartupStepCount; ++n)
        if (n != kStepColoursPatterns)
            setStartupStep(n, [&ran, n] { return ran.push_back(n), n == 19 ? -1 : 0; });
    // An added action runs directly after the step's own function, so 500 stands between 5 and 6.
    addStartupAction(kStepResetModes, [&ran] { return ran.push_back(500), 0; });
    EXPECT_EQ(initEngine(), -12);
    EXPECT_EQ(ran, (std::vector<int>{5, 500, 6, 7, 8, 9, 10, 12, 13, 14, 15, 16, 17, 18, 19}));
    EXPECT_EQ(statusOf(20), StepStatus::NotRun);
    // A step's own function runs after its built-in work, which it can rely on.
    clearEngineSteps();
    // Starts at -1 to tell a function that never ran from one that saw an empty table.
    int rowsSeen = -1;
    setStartupStep(kStepFeatureTables, [&rowsSeen] { return rowsSeen = featureStyleCount(), 0; });
    EXPECT_EQ(initEngine(), 0);
    EXPECT_EQ(rowsSeen, 1);
}

TEST_F(EngineTest, RegistrationRejectsUnknownSteps) {
    EXPECT_EQ(setStartupStep(0, [] { return 0; }), -1);
    EXPECT_EQ(setStartupStep(25, [] { return 0; }), -1);
    EXPECT_EQ(addStartupAction(-3, [] { return 0; }), -1);
    // Release steps have a shorter range than startup steps: they end at 14, so 15 is refused.
    EXPECT_EQ(setReleaseStep(15, [] {}), -1);
}

TEST_F(EngineTest, ReleaseRunsInItsFixedOrder) {
    writeTree();
    ASSERT_EQ(initEngine(), 0);
    std::vector<int> order;
    // Registered from last to first, so the ascending result can only come from the step numbers.
    for (int n = kReleaseStepCount; n >= 1; --n) setReleaseStep(n, [&order, n] { order.push_back(n); });
    // The named entries are already freed when the colour table's release runs.
    int entriesAtColourRelease = -1;
    // Replaces the function registered in the loop, so it has to record its own number to keep the
    // list complete.
    setReleaseStep(kReleaseColourTable, [&] {
        order.push_back(kReleaseColourTable);
        entriesAtColourRelease = systemPaths().entryCount;
    });
    EXPECT_EQ(releaseEngine(), 0);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
    EXPECT_EQ(entriesAtColourRelease, 0);
    EXPECT_EQ(colourCount(), 0);
    EXPECT_EQ(patternCount(), 0);
    // After the release a named path falls back to the current directory, while the definition
    // directory keeps its value.
    EXPECT_EQ(lookupSystemPath("KNJPATH"), ".");
    EXPECT_EQ(definitionDirectory(), "def");
}

TEST_F(EngineTest, UnregisteredReleaseStepsAreReportedWaiting) {
    writeTree();
    ASSERT_EQ(initEngine(), 0);
    releaseEngine();
    const std::vector<StepReport> report = releaseReport();
    EXPECT_EQ(report[kReleaseSystemPathEntries - 1].status, StepStatus::Done);
    EXPECT_EQ(report[kReleaseSurface - 1].status, StepStatus::Waiting);
}

TEST_F(EngineTest, InfoReportersAddTheirLines) {
    addInfoReporter([](std::vector<std::string>& lines) { lines.push_back("meshes: 629"); });
    addInfoReporter([](std::vector<std::string>& lines) { lines.push_back("fonts: 2"); });
    EXPECT_EQ(collectInfoLines(), (std::vector<std::string>{"meshes: 629", "fonts: 2"}));
    // The fixture does not clear the reporters, so without this they would stay registered for
    // later tests.
    clearInfoReporters();
    EXPECT_TRUE(collectInfoLines().empty());
}

} // namespace
} // namespace solvane
