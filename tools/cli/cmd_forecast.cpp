// solvane-tool forecast: the shadow-distribution forecast of a study, written as "Vurazi.bin".

#include "core/config/syspath.h"
#include "platform/files.h"
#include "shadow/forecast/forecast.h"
#include "shadow/study/shadow_study.h"
#include "tools/cli/shadow_cli.h"

#include <cstdio>
#include <memory>

namespace solvane::cli {
namespace {

// Takes the study from one of two sources, a JSON study file or a data tree, runs the forecast on
// it and reports the outcome on standard output. The loaders hand back no study object but leave
// it in shared state, so the order is fixed: check the arguments, load, run, release. The result
// lives in its own object and can still be printed once the study is gone.
constexpr const char* kUsage = "forecast (--study FILE.json | --data DIR) [-o FILE]";

int runForecastCommand(const CliArgs& args) {
    std::string problem = checkArguments(args, {"--study", "--data", "-o"}, {});
    std::string studyPath, dir, output;
    const bool fromFile = optionValue(args, "--study", studyPath);
    const bool fromTree = optionValue(args, "--data", dir);
    const bool toFile = optionValue(args, "-o", output);
    // Equal flags mean both sources or neither, so one test covers the two bad cases.
    if (problem.empty() && fromFile == fromTree) problem = "give either --study FILE.json or --data DIR";
    if (problem.empty() && toFile && output.empty()) problem = "-o needs a file name";
    if (!problem.empty()) return fail(problem + "\nusage: solvane-tool " + kUsage, 2);

    if (fromFile) {
        problem = loadStudyFile(studyPath);
        if (!problem.empty()) return fail(problem);
        // Without a tree the file goes beside the current directory unless -o names it.
        if (!toFile) output = kForecastFileName;
    } else {
        // A relative -o name is resolved before the tree is entered, so that it still refers to
        // the caller's directory.
        if (toFile) output = absolutePath(output);
        problem = enterDataTree(dir);
        if (!problem.empty()) return fail(problem);
        loadTreeStudy();
        if (!toFile) output = joinPath(workDirectory(), kForecastFileName);
    }

    auto result = std::make_unique<ForecastResult>();
    const int rc = runForecastTo(output, result.get());
    // Released before the code is looked at, so the failure returns below need no clean-up of
    // their own.
    releaseShadowStudy();
    if (rc == kForecastNoTarget) return fail("日影分布予想図を実行できません");
    if (rc == kForecastNoMemory) return fail("not enough memory for the forecast");
    for (int k : {0, kForecastDays - 1}) {
        int month = 0, day = 0;
        forecastDate(k, month, day);
        std::printf("day %d (%d-%d): sunrise=%.4f sunset=%.4f\n", k, month, day, result->sunrise[k],
                    result->sunset[k]);
    }
    std::printf("intervals=%d\n", result->intervalCount());
    // Tested after the printing, so the figures still appear when the file could not be written.
    if (rc < 0) return fail("cannot write \"" + output + "\"");
    std::printf("written: %s\n", output.c_str());
    return 0;
}

const CliRegistration reg{"forecast", kUsage, runForecastCommand};

} // namespace
} // namespace solvane::cli
