/*
 * Prints the tool's name and version on standard output, and refuses any argument through fail
 * with code 2.
 */
#include "tools/cli/cli.h"

#include <cstdio>

namespace solvane::cli {
namespace {
int runVersion(const CliArgs& args) {
    if (!args.empty()) return fail("unexpected argument \"" + args[0] + "\"\nusage: solvane-tool version", 2);
    std::printf("solvane-tool 0.1\n");
    return 0;
}
const CliRegistration reg{"version", "version", runVersion};
} // namespace
} // namespace solvane::cli
