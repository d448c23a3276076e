// solvane-tool study: the saved shadow study of a data tree as JSON, and back.

#include "core/config/syspath.h"
#include "platform/files.h"
#include "shadow/regulation/regulation_settings.h"
#include "shadow/study/shadow_study.h"
#include "shadow/study/study_json.h"
#include "tools/cli/shadow_cli.h"

#include <nlohmann/json.hpp>

#include <cstdio>

namespace solvane::cli {
namespace {

// Shown by the command list and appended to the argument errors below, so the two texts can't
// drift apart.
constexpr const char* kUsage = "study --data DIR (--export FILE.json | --import FILE.json)";

// Both directions share the argument checks, the change into the data tree and the loading of what
// it already holds; only then do export and import part. Bad arguments leave with code 2 before
// any file is read.
int runStudy(const CliArgs& args) {
    std::string problem = checkArguments(args, {"--data", "--export", "--import"}, {});
    std::string dir, exportPath, importPath;
    const bool exporting = optionValue(args, "--export", exportPath);
    const bool importing = optionValue(args, "--import", importPath);
    if (problem.empty() && !optionValue(args, "--data", dir)) problem = "--data DIR is required";
    // Equal flags mean that neither option or both were given, so one comparison catches the two
    // cases.
    if (problem.empty() && exporting == importing)
        problem = "give either --export FILE.json or --import FILE.json";
    if (!problem.empty()) return fail(problem + "\nusage: solvane-tool " + kUsage, 2);

    std::string text;
    // The import file is read before enterDataTree changes the working directory, so a relative
    // path counts from the caller's directory.
    if (importing) {
        std::string error;
        const auto read = readInputFile(importPath, error);
        if (!read) return fail(error);
        text = *read;
    }
    // Made absolute for the same reason: the file is written after the directory change.
    exportPath = absolutePath(exportPath);
    problem = enterDataTree(dir);
    if (!problem.empty()) return fail(problem);
    loadTreeStudy();
    // The regulation diagram settings travel with the study as its member "regulation".
    std::string note;
    loadRegulationSettings(lookupSystemPath("USRMAP"), note);
    if (!note.empty())
        std::fprintf(stderr, "solvane-tool: the regulation settings were refused (%s)\n", note.c_str());

    if (exporting) {
        nlohmann::json j = nlohmann::json::parse(exportStudyJson());
        j["regulation"] = regulationSettingsToJson(regulationSettings());
        // The result is kept so that the study is released on success and on failure alike.
        const int rc = writeFileAtomically(exportPath, j.dump(2) + "\n");
        releaseShadowStudy();
        if (rc < 0) return fail("cannot write \"" + exportPath + "\"");
        return 0;
    }
    std::string error;
    // A refused study ends the run before either save is reached.
    if (importStudyJson(text, importPath, error) < 0) {
        releaseShadowStudy();
        return fail(error);
    }
    // Parsing without exceptions yields a discarded value for bad text, which fails is_object. The
    // contains test has to come before j["regulation"], because operator[] on a const object must
    // not be given a missing key.
    const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    const bool withRegulation = j.is_object() && j.contains("regulation");
    if (withRegulation && regulationSettingsFromJson(j["regulation"], regulationSettings(), error) < 0) {
        releaseShadowStudy();
        return fail(importPath + ": regulation: " + error);
    }
    const int rc = saveShadowStudy();
    if (rc < 0) return fail("cannot write the study files in the USRMAP folder of \"" + dir + "\"");
    if (withRegulation && saveRegulationSettings() < 0)
        return fail("cannot write \"" + std::string(kRegulationFileName) + "\" in the USRMAP folder of \"" +
                    dir + "\"");
    return 0;
}

const CliRegistration reg{"study", kUsage, runStudy};

} // namespace
} // namespace solvane::cli
