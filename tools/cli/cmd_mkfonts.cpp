// solvane-tool mkfonts: writes the stroke fonts generated from the installed Japanese TrueType
// font (and, on request, the DM markers and user symbols) into a directory.

#include "tools/cli/cli.h"
#include "tools/fontgen/fontgen.h"

#include <chrono>
#include <cstdio>

namespace solvane::cli {
namespace {

// Picks a TrueType font, generates the stroke fonts from it and, with --symbols, adds the markers
// and user symbols to the same directory. A font named by --ttf is checked and used; otherwise the
// installed fonts are searched, and finding none ends the command. Each stage returns on failure,
// so files written by an earlier stage stay in place.
int runMkfonts(const CliArgs& args) {
    std::vector<std::string> pos = positional(args, {"--ttf"});
    if (pos.size() != 1) return fail("usage: mkfonts OUTDIR [--ttf FILE] [--symbols]", 2);
    const std::string& out = pos[0];
    std::string ttf;
    optionValue(args, "--ttf", ttf);
    if (!ttf.empty()) {
        const std::string problem = checkInputFile(ttf);
        if (!problem.empty()) return fail(problem);
    }
    if (ttf.empty()) ttf = findJapaneseTtf();
    if (ttf.empty())
        return fail("no Japanese TrueType font found (install fonts-ipaexfont-gothic or set SOLVANE_TTF)");
    auto start = std::chrono::steady_clock::now();
    // The one output directory serves for both directory arguments. A return of -1 means the font
    // could not be read; other non-zero codes are reported as a write failure.
    int rc = generateStrokeFonts(out, out, ttf);
    if (rc == -1) return fail("cannot read the font " + ttf);
    if (rc != 0) return fail("cannot write the fonts into " + out);
    if (hasFlag(args, "--symbols")) {
        // User symbols are not attempted when the markers fail.
        if (generateMarkers(out, defaultMarkerRequests()) != 0 || generateUserSymbols(out) != 0)
            return fail("cannot write the markers into " + out);
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("fonts written to %s from %s in %.1f s\n", out.c_str(), ttf.c_str(), seconds);
    return 0;
}

const CliRegistration reg{"mkfonts", "mkfonts OUTDIR [--ttf FILE] [--symbols]", runMkfonts};

} // namespace
} // namespace solvane::cli
