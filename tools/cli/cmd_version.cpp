#include "tools/cli/cli.h"

#include <cstdio>

namespace solvane::cli {
namespace {
int runVersion(const CliArgs&) {
    std::printf("solvane-tool 0.1\n");
    return 0;
}
const CliRegistration reg{"version", "version", runVersion};
} // namespace
} // namespace solvane::cli
