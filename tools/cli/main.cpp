// solvane-tool: the command line for scripting, batch studies and the tests.

#include "tools/cli/cli.h"

#include "platform/files.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sys/stat.h>

namespace solvane::cli {
namespace {

struct Entry {
    const char* usage;
    CliRun run;
};

std::map<std::string, Entry>& registry() {
    static std::map<std::string, Entry> r;
    return r;
}

void printUsage(std::FILE* out) {
    std::fprintf(out, "usage: solvane-tool COMMAND [ARGS]\ncommands:\n");
    for (const auto& [name, e] : registry()) std::fprintf(out, "  solvane-tool %s\n", e.usage);
}

} // namespace

CliRegistration::CliRegistration(const char* name, const char* usage, CliRun run) {
    registry()[name] = Entry{usage, run};
}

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
    errno = 0;
    const double v = std::strtod(text.c_str(), &end);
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
    if (st.st_size > kMaxInputFileBytes)
        return "\"" + path + "\" is larger than " + std::to_string(kMaxInputFileBytes >> 20) + " MiB";
    return {};
}

std::optional<std::string> readInputFile(const std::string& path, std::string& error) {
    error = checkInputFile(path);
    if (!error.empty()) return std::nullopt;
    std::string why;
    auto content = readBoundedFile(path, kMaxInputFileBytes, &why);
    if (!content) error = "cannot read \"" + path + "\": " + why;
    return content;
}

int fail(const std::string& message, int code) {
    std::fprintf(stderr, "solvane-tool: %s\n", message.c_str());
    return code;
}

} // namespace solvane::cli

int main(int argc, char** argv) {
    using namespace solvane::cli;
    if (argc < 2 || std::string(argv[1]) == "--help" || std::string(argv[1]) == "help") {
        printUsage(argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    auto it = registry().find(argv[1]);
    if (it == registry().end()) {
        std::fprintf(stderr, "solvane-tool: unknown command \"%s\"\n", argv[1]);
        printUsage(stderr);
        return 2;
    }
    CliArgs args(argv + 2, argv + argc);
    return it->second.run(args);
}
