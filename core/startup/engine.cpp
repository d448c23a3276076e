/*
 * Runs engine start-up and shutdown as two fixed tables of numbered steps, and collects text lines
 * from registered reporters. A step does its built-in work, then calls the functions registered
 * for it; a step with neither is marked Waiting and passed over. Registration, runs and reports
 * meet in the single EngineState, so a function must be registered before initEngine or
 * releaseEngine reaches its step. Registrations survive a run until they are replaced or
 * clearEngineSteps drops them.
 */
#include "core/startup/engine.h"

#include "platform/module_state.h"

#include "core/config/options.h"
#include "core/config/syspath.h"
#include "core/config/tables.h"
#include "platform/files.h"

#include <array>

namespace solvane {
namespace {

// ---- Built-in work of the start-up steps owned by the configuration ----

int stepSystemPaths() {
    return readSystemPaths("syspath.def");
}

int stepOptions() {
    // The order matters: the reset must come before the reading, or it would undo it, and the copy
    // comes last so that it sees what was read. The result of readOptions is not used, so this
    // step always reports success.
    resetOptions();
    readOptions("opt.dat");
    copyOptionsToEngineSettings();
    return 0;
}

int stepClearFeatureIndex() {
    clearFeatureIndex();
    return 0;
}

int stepFeatureTables() {
    return readFeatureTables(definitionDirectory());
}

int stepColoursPatterns() {
    // A table that cannot be read stays empty; start-up goes on.
    readColourTable(joinPath(definitionDirectory(), "color23.tab"));
    readPatternTable(joinPath(definitionDirectory(), "pattern.tab"));
    return 0;
}

void releaseNamedEntries() {
    releaseSystemPathEntries();
}

// failureCode is what initEngine returns when the step fails, unless it is kStepNeverFails, which
// lets the run go on, or kStepOwnCode, which passes the step's own negative result through. A null
// builtIn means that all of the work comes from registered functions.
struct StartupRow {
    int number;
    const char* action;
    int failureCode;
    int (*builtIn)();
};

// The start-up sequence. Each step runs only when every step before it succeeded.
constexpr std::array<StartupRow, kStartupStepCount> kStartupRows{{
    {kStepSystemPaths, "read syspath.def", -1, stepSystemPaths},
    {kStepOptions, "read opt.dat and copy the working settings", kStepNeverFails, stepOptions},
    {kStepClearFeatureIndex, "clear visibility and style index", kStepNeverFails, stepClearFeatureIndex},
    {kStepFeatureTables, "read hcname.tab and defcode.tab", -20, stepFeatureTables},
    {kStepResetModes, "reset catalog level, layer modes and printing flag", kStepNeverFails, nullptr},
    {kStepCatalogHeader, "read the catalog header areadef", -2, nullptr},
    {kStepMeshCountPositive, "check mesh count above 0", -21, nullptr},
    {kStepMeshCountExact, "check mesh count 629", -99, nullptr},
    {kStepMeshList, "allocate the mesh list and clear the catalog state", -3, nullptr},
    {kStepWholeMapExtent, "derive the whole-map extent", kStepNeverFails, nullptr},
    {kStepColoursPatterns, "read color23.tab and pattern.tab", kStepNeverFails, stepColoursPatterns},
    {kStepUserSymbolIndex, "load the user-symbol index", kStepNeverFails, nullptr},
    {kStepBindCatalog, "bind the catalog selection to the view", kStepNeverFails, nullptr},
    {kStepCoordinateConstants, "select the coordinate-system constants", kStepNeverFails, nullptr},
    {kStepStrokeFonts, "open the stroke fonts", kStepNeverFails, nullptr},
    {kStepOffscreenOff, "switch off off-screen drawing", kStepNeverFails, nullptr},
    {kStepMarkers, "load the DM markers", kStepNeverFails, nullptr},
    {kStepSearchTables, "load the search tables", -11, nullptr},
    {kStepUserMap, "initialise the user map", -12, nullptr},
    {kStepCategories, "read the category definitions", -13, nullptr},
    {kStepShadowStudy, "initialise the shadow study", -14, nullptr},
    {kStepSpecialRegions, "initialise the special regions", -15, nullptr},
    {kStepLegend, "load the legend settings", kStepNeverFails, nullptr},
    {kStepClippingBuffers, "allocate the clipping and white-out buffers", kStepOwnCode, nullptr},
}};

struct ReleaseRow {
    int number;
    const char* action;
    void (*builtIn)();
};

// The shutdown sequence, in its fixed order.
constexpr std::array<ReleaseRow, kReleaseStepCount> kReleaseRows{{
    {kReleaseClippingBuffers, "free the clipping and white-out buffers", nullptr},
    {kReleaseSurface, "release the drawing surface", nullptr},
    {kReleaseSpecialRegions, "release the special regions", nullptr},
    {kReleaseShadowStudy, "release the shadow study", nullptr},
    {kReleaseCategories, "release the category list", nullptr},
    {kReleaseUserMap, "release the user map", nullptr},
    {kReleaseSearchTables, "release the search tables", nullptr},
    {kReleaseMarkers, "release the DM markers", nullptr},
    {kReleaseSystemPathEntries, "free the named path entries", releaseNamedEntries},
    {kReleaseColourTable, "free the colour table", releaseColourTable},
    {kReleasePatternTable, "free the pattern table", releasePatternTable},
    {kReleaseUserSymbols, "release the user symbols", nullptr},
    {kReleaseMeshList, "free the mesh list", nullptr},
    {kReleaseFonts, "close the font files", nullptr},
}};

// The step number of a row is its position: the registration arrays are indexed by number - 1.
constexpr bool rowsNumberedInOrder() {
    for (size_t i = 0; i < kStartupRows.size(); ++i)
        if (kStartupRows[i].number != static_cast<int>(i) + 1) return false;
    for (size_t i = 0; i < kReleaseRows.size(); ++i)
        if (kReleaseRows[i].number != static_cast<int>(i) + 1) return false;
    return true;
}
// Checked at compile time, so a row inserted or moved without renumbering stops the build;
// otherwise setStartupStep(4, ...) would fill slot 3 while initEngine ran it with another row's
// action and failure code.
static_assert(rowsNumberedInOrder());

// The step arrays run parallel to the two tables. A start-up step can hold several functions, a
// release step just one.
struct EngineState {
    std::array<std::vector<StartupFunction>, kStartupStepCount> startup;
    std::array<ReleaseFunction, kReleaseStepCount> release;
    std::array<StepStatus, kStartupStepCount> startupStatus{};
    std::array<int, kStartupStepCount> startupResult{};
    std::array<StepStatus, kReleaseStepCount> releaseStatus{};
    std::vector<InfoReporter> reporters;
};

EngineState& state() {
    // Built on the first call, so static initialisers in other files can register steps whatever
    // order they run in.
    static EngineState s;
    return s;
}

} // namespace

int initEngine() {
    EngineState& s = state();
    s.startupStatus.fill(StepStatus::NotRun);
    s.startupResult.fill(0);
    for (size_t i = 0; i < kStartupRows.size(); ++i) {
        const StartupRow& row = kStartupRows[i];
        const std::vector<StartupFunction>& fns = s.startup[i];
        // Waiting does not stop the run, so later steps may execute although this one did nothing.
        if (!row.builtIn && fns.empty()) {
            s.startupStatus[i] = StepStatus::Waiting;
            continue;
        }
        int result = row.builtIn ? row.builtIn() : 0;
        // The built-in work goes first and a negative result ends the chain. If it gives 0 and the
        // functions would give 5, -7 and 0, the third is not called and result is -7; an empty
        // function counts as 0.
        for (size_t f = 0; result >= 0 && f < fns.size(); ++f) result = fns[f] ? fns[f]() : 0;
        s.startupResult[i] = result;
        if (result >= 0) {
            s.startupStatus[i] = StepStatus::Done;
            continue;
        }
        if (row.failureCode == kStepNeverFails) {
            s.startupStatus[i] = StepStatus::Ignored;
            continue;
        }
        s.startupStatus[i] = StepStatus::Failed;
        // Later steps keep the status NotRun, and nothing done so far is undone here. A failure of
        // -1 in the feature tables comes back as -20, while the clipping buffers pass their own
        // code on; startupResult holds the raw value in both cases.
        return row.failureCode == kStepOwnCode ? result : row.failureCode;
    }
    return 0;
}

int releaseEngine() {
    EngineState& s = state();
    // Every row is visited whatever start-up achieved, so a release function must cope with a step
    // that was not run.
    for (size_t i = 0; i < kReleaseRows.size(); ++i) {
        const ReleaseRow& row = kReleaseRows[i];
        const ReleaseFunction& fn = s.release[i];
        if (!row.builtIn && !fn) {
            s.releaseStatus[i] = StepStatus::Waiting;
            continue;
        }
        if (row.builtIn) row.builtIn();
        if (fn) fn();
        s.releaseStatus[i] = StepStatus::Done;
    }
    return 0;
}

int setStartupStep(int number, StartupFunction fn) {
    if (number < 1 || number > kStartupStepCount) return -1;
    std::vector<StartupFunction>& fns = state().startup[static_cast<size_t>(number - 1)];
    // Replaces all functions of the step; an empty fn just removes them, and the built-in work is
    // not affected.
    fns.clear();
    if (fn) fns.push_back(std::move(fn));
    return 0;
}

int addStartupAction(int number, StartupFunction fn) {
    if (number < 1 || number > kStartupStepCount) return -1;
    // Appended functions run in the order of registration. An empty one is dropped but the call
    // still returns 0.
    if (fn) state().startup[static_cast<size_t>(number - 1)].push_back(std::move(fn));
    return 0;
}

int setReleaseStep(int number, ReleaseFunction fn) {
    if (number < 1 || number > kReleaseStepCount) return -1;
    state().release[static_cast<size_t>(number - 1)] = std::move(fn);
    return 0;
}

void clearEngineSteps() {
    EngineState& s = state();
    // Info reporters are left alone; clearInfoReporters drops those.
    for (auto& fns : s.startup) fns.clear();
    for (auto& fn : s.release) fn = nullptr;
    s.startupStatus.fill(StepStatus::NotRun);
    s.startupResult.fill(0);
    s.releaseStatus.fill(StepStatus::NotRun);
}

std::vector<StepReport> startupReport() {
    const EngineState& s = state();
    std::vector<StepReport> out;
    for (size_t i = 0; i < kStartupRows.size(); ++i) {
        const StartupRow& row = kStartupRows[i];
        StepReport r;
        r.number = row.number;
        r.action = row.action;
        r.failureCode = row.failureCode;
        r.builtIn = row.builtIn != nullptr;
        r.registered = static_cast<int>(s.startup[i].size());
        r.status = s.startupStatus[i];
        r.result = s.startupResult[i];
        out.push_back(std::move(r));
    }
    return out;
}

std::vector<StepReport> releaseReport() {
    const EngineState& s = state();
    std::vector<StepReport> out;
    for (size_t i = 0; i < kReleaseRows.size(); ++i) {
        const ReleaseRow& row = kReleaseRows[i];
        StepReport r;
        r.number = row.number;
        r.action = row.action;
        r.builtIn = row.builtIn != nullptr;
        r.registered = s.release[i] ? 1 : 0;
        r.status = s.releaseStatus[i];
        out.push_back(std::move(r));
    }
    return out;
}

const char* stepStatusName(StepStatus status) {
    // With no default label, compilers can warn when a new status lacks a name; the return after
    // the switch serves only values outside the enumeration.
    switch (status) {
    case StepStatus::NotRun:
        return "not run";
    case StepStatus::Done:
        return "done";
    case StepStatus::Failed:
        return "failed";
    case StepStatus::Ignored:
        return "failed (ignored)";
    case StepStatus::Waiting:
        return "waiting";
    }
    return "?";
}

void addInfoReporter(InfoReporter fn) {
    // Empty functions are kept out here because collectInfoLines calls each reporter unchecked.
    if (fn) state().reporters.push_back(std::move(fn));
}

void clearInfoReporters() {
    state().reporters.clear();
}

std::vector<std::string> collectInfoLines() {
    std::vector<std::string> lines;
    // The reporters append to one shared list, so the lines appear in the order of registration.
    for (const InfoReporter& fn : state().reporters) fn(lines);
    return lines;
}

namespace {
// Back to the state before start-up (tests run it around every case).
const StateReset kStateReset{"core/startup", [] { state() = EngineState{}; }};
} // namespace

} // namespace solvane
