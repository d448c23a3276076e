// solvane-tool: the command line for scripting, batch studies and the tests.

#include "tools/cli/cli.h"

#include <cstdio>
#include <map>

namespace solvane::cli {
namespace {

struct Entry {
    const char* usage;
    CliRun run;
};

// A function-local static is built on first use, so CliRegistration objects in other source files
// can register during static initialisation, whatever order they run in.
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
    // A second registration under the same name replaces the first. The usage pointer is stored,
    // not the text, so it must outlive the registry.
    registry()[name] = Entry{usage, run};
}

} // namespace solvane::cli

int main(int argc, char** argv) {
    using namespace solvane::cli;
    if (argc < 2 || std::string(argv[1]) == "--help" || std::string(argv[1]) == "help") {
        // Asked-for help goes to standard output with code 0; a missing command is an error.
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
