#pragma once
// Start-up and shutdown of the engine: one ordered table of steps. Steps that belong to other modules
// are filled in by those modules (or the program's wiring) through setStartupStep / addStartupAction;
// a step without a function is skipped and reported as waiting.

#include <functional>
#include <string>
#include <vector>

namespace solvane {

// Failure code of a step row: kStepNeverFails ignores the step's result; kStepOwnCode returns the
// step's own negative result (the clipping buffers: -1, -2, -3); any other negative value is what
// initEngine returns when the step's function returns a negative value.
inline constexpr int kStepNeverFails = 0;
inline constexpr int kStepOwnCode = 1;

inline constexpr int kStartupStepCount = 24;
inline constexpr int kReleaseStepCount = 14;

// Step numbers of the start-up table.
enum StartupStepNumber {
    kStepSystemPaths = 1,
    kStepOptions = 2,
    kStepClearFeatureIndex = 3,
    kStepFeatureTables = 4,
    kStepResetModes = 5,
    kStepCatalogHeader = 6,
    kStepMeshCountPositive = 7,
    kStepMeshCountExact = 8,
    kStepMeshList = 9,
    kStepWholeMapExtent = 10,
    kStepColoursPatterns = 11,
    kStepUserSymbolIndex = 12,
    kStepBindCatalog = 13,
    kStepCoordinateConstants = 14,
    kStepStrokeFonts = 15,
    kStepOffscreenOff = 16,
    kStepMarkers = 17,
    kStepSearchTables = 18,
    kStepUserMap = 19,
    kStepCategories = 20,
    kStepShadowStudy = 21,
    kStepSpecialRegions = 22,
    kStepLegend = 23,
    kStepClippingBuffers = 24,
};

// Step numbers of the shutdown table, in the order releaseEngine runs them.
enum ReleaseStepNumber {
    kReleaseClippingBuffers = 1,
    kReleaseSurface = 2,
    kReleaseSpecialRegions = 3,
    kReleaseShadowStudy = 4,
    kReleaseCategories = 5,
    kReleaseUserMap = 6,
    kReleaseSearchTables = 7,
    kReleaseMarkers = 8,
    kReleaseSystemPathEntries = 9,
    kReleaseColourTable = 10,
    kReleasePatternTable = 11,
    kReleaseUserSymbols = 12,
    kReleaseMeshList = 13,
    kReleaseFonts = 14,
};

using StartupFunction = std::function<int()>;
using ReleaseFunction = std::function<void()>;

// Runs the start-up steps in order; returns 0 or the failure code of the first failing step.
int initEngine();
// Runs the shutdown steps in their fixed order; returns 0.
int releaseEngine();

// A read-only run (drawing and reporting from the command line) leaves the data tree as it was:
// steps that would write a file (the compiled legend, the shadow study and special region saved
// at shutdown) keep their results in memory instead. Off by default; the window's run writes.
void setEngineReadOnly(bool readOnly);
bool engineReadOnly();

// Sets the function of a start-up step, replacing any set before (an empty function clears it).
// Steps 1-5 and 11 have built-in work; a function set for them runs after it. Returns -1 for an
// unknown step number.
int setStartupStep(int number, StartupFunction fn);
// Adds one more function to a step (for steps whose work belongs to several modules, e.g. step 5).
int addStartupAction(int number, StartupFunction fn);
// Sets the release function of a shutdown step (built-in work of steps 9-11 runs before it).
int setReleaseStep(int number, ReleaseFunction fn);
// Removes every registered function (tests).
void clearEngineSteps();

enum class StepStatus { NotRun, Done, Failed, Ignored, Waiting };

struct StepReport {
    int number = 0;
    std::string action;  // what the step does
    int failureCode = 0; // as tabled (kStepNeverFails, kStepOwnCode or the code)
    bool builtIn = false;
    int registered = 0; // number of registered functions
    StepStatus status = StepStatus::NotRun;
    int result = 0; // the step's own result of the last run
};

// The start-up table with the outcome of the last initEngine (NotRun before the first).
std::vector<StepReport> startupReport();
// The shutdown table with the outcome of the last releaseEngine.
std::vector<StepReport> releaseReport();
const char* stepStatusName(StepStatus status);

// Lines that modules add to the report of "solvane-tool info": each function appends its lines
// ("label: value") describing what it loaded.
using InfoReporter = std::function<void(std::vector<std::string>& lines)>;
void addInfoReporter(InfoReporter fn);
void clearInfoReporters();
std::vector<std::string> collectInfoLines();

} // namespace solvane
