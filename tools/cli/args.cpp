// The argument helpers of solvane-tool (cli.h): options, positional arguments, numbers and
// the files named on the command line.

#include "platform/files.h"
#include "tools/cli/cli.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace solvane::cli {

// The first occurrence wins. The argument after it is taken as it is, even with a leading dash, so
// "--angle -5" works. If the name comes last there is no value: the result is false and value
// keeps its content, which lets callers preset a default.
bool optionValue(const CliArgs& args, const std::string& name, std::string& value) {
    for (size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == name) {
            value = args[i + 1];
            return true;
        }
    return false;
}

bool hasFlag(const CliArgs& args, const std::string& name) {
    return std::find(args.begin(), args.end(), name) != args.end();
}

std::vector<std::string> positional(const CliArgs& args, const std::vector<std::string>& valueOptions) {
    std::vector<std::string> out;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // A dash before a digit or a point starts a negative number, so "-35.5" stays positional,
        // and so does a lone "-".
        if (a.size() > 1 && a[0] == '-' && !(a[1] >= '0' && a[1] <= '9') && a[1] != '.') {
            if (std::find(valueOptions.begin(), valueOptions.end(), a) != valueOptions.end()) ++i;
            continue;
        }
        out.push_back(a);
    }
    return out;
}

bool parseNumber(const std::string& text, double& out, double min, double max) {
    if (text.empty()) return false;
    char* end = nullptr;
    // strtod sets errno on overflow but never clears it, so an older error would be taken for this
    // one.
    errno = 0;
    const double v = std::strtod(text.c_str(), &end);
    // Text left over, as in "12x", is refused, and so are "inf" and "nan". out is written only on
    // success.
    if (errno != 0 || !end || *end != '\0' || !std::isfinite(v) || v < min || v > max) return false;
    out = v;
    return true;
}

bool parseWhole(const std::string& text, long& out, long min, long max) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || !end || *end != '\0' || v < min || v > max) return false;
    out = v;
    return true;
}

std::string checkInputFile(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return "cannot read \"" + path + "\": " + std::strerror(errno);
    if (!S_ISREG(st.st_mode)) return "\"" + path + "\" is not a regular file";
    // A file of exactly the limit is still accepted.
    if (st.st_size > kMaxInputFileBytes)
        return "\"" + path + "\" is larger than " + std::to_string(kMaxInputFileBytes >> 20) + " MiB";
    return {};
}

std::optional<std::string> readInputFile(const std::string& path, std::string& error) {
    error = checkInputFile(path);
    if (!error.empty()) return std::nullopt;
    std::string why;
    // The limit is applied again while reading, because the file may have grown since it was
    // checked.
    auto content = readBoundedFile(path, kMaxInputFileBytes, &why);
    if (!content) error = "cannot read \"" + path + "\": " + why;
    return content;
}

// Returns the code so that a command can report and leave in one statement.
int fail(const std::string& message, int code) {
    std::fprintf(stderr, "solvane-tool: %s\n", message.c_str());
    return code;
}

} // namespace solvane::cli
