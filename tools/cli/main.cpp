// solvane-tool: the command line for scripting, batch studies and the tests.

#include "tools/cli/cli.h"

#include <algorithm>
#include <cstdio>
#include <map>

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
