// solvane-tool info [--data DIR]: starts the engine on a data tree and prints what it loaded.

#include "core/config/options.h"
#include "core/config/syspath.h"
#include "core/config/tables.h"
#include "core/startup/engine.h"
#include "platform/text.h"
#include "shell/wiring/modules.h"
#include "tools/cli/cli.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace solvane::cli {
namespace {

// Starts the engine in the chosen directory and prints its paths, options, table sizes and
// start-up steps, passing the path texts through a CP932 to UTF-8 conversion for the terminal. The
// report is printed whether or not the start succeeded, so a failed start can be traced step by
// step. It reads the engine's shared tables and must therefore come after initEngine and before
// releaseEngine. The start code decides the exit status last.
std::string shown(const std::string& cp932) {
    return cp932ToUtf8Lossy(cp932);
}

void printLoaded() {
    const SystemPaths& p = systemPaths();
    std::printf("MAPPATH: %s\n", shown(p.mapRoot).c_str());
    std::printf("DEFPATH: %s\n", shown(p.definitionDirectory).c_str());
    std::printf("WORKPATH: %s\n", shown(p.workDirectory).c_str());
    std::printf("named entries: %d\n", p.entryCount);
    for (const SystemPathEntry& e : p.entries)
        std::printf("  %s = %s\n", shown(e.key).c_str(), shown(e.value).c_str());

    const Options& o = options();
    std::printf("line widths: %d %d %d\n", o.lineWidths[0], o.lineWidths[1], o.lineWidths[2]);
    std::printf("transition scale: %d\n", o.transitionScale);

    const int styles = featureStyleCount();
    // Styles are split at kSymbolRowBase: rows below it are feature rows, the rest symbol rows.
    // With a base of 100, 130 styles would print as 100 and 30, and 80 styles as 80 and 0.
    const int featureRows = styles < kSymbolRowBase ? styles : kSymbolRowBase;
    int visible = 0;
    // Zero and negative entries are not counted as shown.
    for (std::int16_t v : visibilityTable().entries)
        if (v > 0) ++visible;
    std::printf("feature names: %d\n", featureNameCount());
    std::printf("feature styles: %d (feature rows %d, symbol rows %d)\n", styles, featureRows,
                styles - featureRows);
    std::printf("codes shown by default: %d\n", visible);
    std::printf("colours: %d\n", colourCount());
    std::printf("patterns: %d\n", patternCount());
    for (const std::string& line : collectInfoLines()) std::printf("%s\n", line.c_str());
}

void printSteps() {
    std::printf("start-up steps:\n");
    for (const StepReport& r : startupReport()) {
        std::printf("  %2d %s: %s", r.number, r.action.c_str(), stepStatusName(r.status));
        // The result code is added just for steps that failed or whose failure was ignored.
        if (r.status == StepStatus::Failed || r.status == StepStatus::Ignored) std::printf(" (%d)", r.result);
        std::printf("\n");
    }
}

int runInfo(const CliArgs& args) {
    std::string dir = ".";
    optionValue(args, "--data", dir);
    if (!positional(args, {"--data"}).empty()) return fail("usage: solvane-tool info [--data DIR]", 2);
    if (::chdir(dir.c_str()) != 0)
        return fail("cannot enter data directory \"" + dir + "\": " + std::strerror(errno));
    registerAllModules();
    const int result = initEngine();
    printLoaded();
    printSteps();
    std::printf("initEngine: %d\n", result);
    // Empties the output buffer before the engine is torn down, so the report is already out
    // whatever the release does.
    std::fflush(stdout);
    releaseEngine();
    if (result != 0) return fail("start-up failed with code " + std::to_string(result));
    return 0;
}

const CliRegistration reg{"info", "info [--data DIR]", runInfo};

} // namespace
} // namespace solvane::cli
