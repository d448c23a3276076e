/*
 * Helpers that check a command's arguments, move the process into a data tree and load a study
 * there or from a JSON file. Functions that return a string use the empty string for success and
 * the error text otherwise. enterDataTree has to run before loadTreeStudy, which looks up a path
 * the tree's syspath.def provides.
 */
#include "tools/cli/shadow_cli.h"

#include "core/config/syspath.h"
#include "core/coords/coords.h"
#include "platform/files.h"
#include "shadow/study/shadow_study.h"
#include "shadow/study/study_json.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace solvane::cli {

// Splits at the first dash, so "12-25" gives 12 and 25. month and day are written only on success.
bool parseMonthDay(const std::string& text, int& month, int& day) {
    const size_t dash = text.find('-');
    long m = 0, d = 0;
    if (dash == std::string::npos || !parseWhole(text.substr(0, dash), m) ||
        !parseWhole(text.substr(dash + 1), d))
        return false;
    static const int kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is checked first because it indexes kDays: "2-30" compares 30 with kDays[1] = 29
    // and is refused.
    if (m < 1 || m > 12 || d < 1 || d > kDays[m - 1]) return false;
    month = static_cast<int>(m);
    day = static_cast<int>(d);
    return true;
}

std::string absolutePath(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    std::vector<char> buf(4096);
    // When the working directory can't be read, the path is returned as it came, still relative.
    if (!::getcwd(buf.data(), buf.size())) return path;
    return std::string(buf.data()) + "/" + path;
}

// Only text is lowered, so suffix must be passed in lower case.
bool endsWithNoCase(const std::string& text, const char* suffix) {
    std::string s = text;
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    const size_t n = std::strlen(suffix);
    // The length test keeps s.size() - n from wrapping below zero.
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

std::string checkArguments(const CliArgs& args, const std::vector<std::string>& valueOptions,
                           const std::vector<std::string>& flags) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (std::find(valueOptions.begin(), valueOptions.end(), a) != valueOptions.end()) {
            if (i + 1 >= args.size()) return "option " + a + " needs a value";
            // The value is skipped unseen, so a negative number such as "--lat -35" isn't taken
            // for an option.
            ++i;
            continue;
        }
        if (std::find(flags.begin(), flags.end(), a) != flags.end()) continue;
        if (a.size() > 1 && a[0] == '-') return "unknown option \"" + a + "\"";
        return "unexpected argument \"" + a + "\"";
    }
    return {};
}

std::string enterDataTree(const std::string& dir) {
    // This moves the whole process: relative paths used later count from the tree.
    if (::chdir(dir.c_str()) != 0)
        return "cannot enter data directory \"" + dir + "\": " + std::strerror(errno);
    if (readSystemPaths("syspath.def") < 0) return "\"" + dir + "\" holds no readable syspath.def";
    return {};
}

std::string loadStudyFile(const std::string& path) {
    std::string error;
    const auto text = readInputFile(path, error);
    if (!text) return error;
    selectCoordinateVariant(0);
    if (importStudyJson(*text, path, error) < 0) return error;
    return {};
}

void loadTreeStudy() {
    selectCoordinateVariant(0);
    loadShadowStudy(lookupSystemPath("USRMAP"));
    const std::string& note = shadowStudy().loadNote;
    if (!note.empty()) std::fprintf(stderr, "solvane-tool: the saved study was refused (%s)\n", note.c_str());
}

} // namespace solvane::cli
