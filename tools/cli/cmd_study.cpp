// solvane-tool study: the saved shadow study of a data tree as JSON, and back.

#include "platform/files.h"
#include "shadow/study/shadow_study.h"
#include "shadow/study/study_json.h"
#include "tools/cli/shadow_cli.h"

#include <cstdio>

namespace solvane::cli {
namespace {

constexpr const char* kUsage = "study --data DIR (--export FILE.json | --import FILE.json)";

int runStudy(const CliArgs& args) {
    std::string problem = checkArguments(args, {"--data", "--export", "--import"}, {});
    std::string dir, exportPath, importPath;
    const bool exporting = optionValue(args, "--export", exportPath);
    const bool importing = optionValue(args, "--import", importPath);
    if (problem.empty() && !optionValue(args, "--data", dir)) problem = "--data DIR is required";
    if (problem.empty() && exporting == importing)
        problem = "give either --export FILE.json or --import FILE.json";
    if (!problem.empty()) return fail(problem + "\nusage: solvane-tool " + kUsage, 2);

    std::string text;
    if (importing) {
        std::string error;
        const auto read = readInputFile(importPath, error);
        if (!read) return fail(error);
        text = *read;
    }
    exportPath = absolutePath(exportPath);
    problem = enterDataTree(dir);
    if (!problem.empty()) return fail(problem);
    loadTreeStudy();

    if (exporting) {
        const int rc = writeFileAtomically(exportPath, exportStudyJson());
        releaseShadowStudy();
        if (rc < 0) return fail("cannot write \"" + exportPath + "\"");
        return 0;
    }
    std::string error;
    if (importStudyJson(text, importPath, error) < 0) {
        releaseShadowStudy();
        return fail(error);
    }
    const int rc = saveShadowStudy();
    if (rc < 0) return fail("cannot write the study files in the USRMAP folder of \"" + dir + "\"");
    return 0;
}

const CliRegistration reg{"study", kUsage, runStudy};

} // namespace
} // namespace solvane::cli
