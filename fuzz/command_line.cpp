// The command line's number parser and argument checks: the input is the argument list, one
// argument per line.
#include "fuzz/fuzz_support.h"
#include "tools/cli/cli.h"

using namespace solvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const cli::CliArgs args = fuzz::splitLines(data, size);
    double d = 0.0;
    long l = 0;
    for (const std::string& a : args) {
        cli::parseNumber(a, d, -cli::kMaxPlaneCoordinate, cli::kMaxPlaneCoordinate);
        cli::parseWhole(a, l, 1, 100000);
    }
    std::string v;
    cli::optionValue(args, "--centre", v);
    cli::hasFlag(args, "--whole");
    cli::positional(args, {"--data", "--scale", "-o"});
    return 0;
}
