// solvane-tool mkdata: writes the sample data tree.

#include "tools/cli/cli.h"
#include "tools/datagen/datagen.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace solvane::cli {
namespace {

// The build folder that holds this program: the nearest folder above it with a CMakeCache.txt;
// empty when there is none.
std::filesystem::path buildFolder() {
    // The error code overloads are used so that a missing link or an unreadable folder gives an
    // empty answer instead of an exception.
    std::error_code ec;
    // On Linux this link names the running executable, so the search does not depend on the
    // current directory.
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    // Climbs from the program's own folder and stops short of the root. For /a/build/tools/prog it
    // tries /a/build/tools, /a/build and then /a, and the first one with the file wins.
    for (std::filesystem::path d = exe.parent_path(); !d.empty() && d != d.root_path(); d = d.parent_path())
        if (std::filesystem::exists(d / "CMakeCache.txt", ec)) return d;
    return {};
}

// The font cache: --font-cache, then SOLVANE_FONT_CACHE, then fontcache in the build folder
// (beside this program without one).
std::string defaultFontCache() {
    // A variable that is set but empty counts as not set.
    if (const char* env = std::getenv("SOLVANE_FONT_CACHE"); env && *env) return env;
    if (const std::filesystem::path build = buildFolder(); !build.empty())
        return (build / "fontcache").string();
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    // With no program path to go by, the fallback is relative to the current directory.
    if (ec) return "build/fontcache";
    return (exe.parent_path() / "fontcache").string();
}

// The forecast viewer built beside this program, or empty.
std::string defaultForecastViewer() {
    const std::filesystem::path build = buildFolder();
    if (build.empty()) return {};
    const std::filesystem::path viewer = build / "viewer/app/solvane-forecast";
    std::error_code ec;
    // A build folder without the viewer gives an empty string, the same answer as no build folder
    // at all.
    return std::filesystem::exists(viewer, ec) ? viewer.string() : std::string();
}

// Adds up the bytes of the regular files below the directory. An error while opening or advancing
// ends the walk, and the sum so far is returned.
long long treeSize(const std::string& dir) {
    long long total = 0;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file(ec)) total += static_cast<long long>(it->file_size(ec));
    return total;
}

int runMkdata(const CliArgs& args) {
    const std::vector<std::string> valueOptions{"--preset", "--seed",    "--font-cache",
                                                "--ttf",    "--threads", "--viewer"};
    std::vector<std::string> pos = positional(args, valueOptions);
    if (pos.size() != 1)
        return fail("usage: solvane-tool mkdata DIR [--preset tiny|small|standard|full] [--seed N]", 2);
    DataGenOptions o;
    std::string v;
    // Without the option the preset keeps the default that DataGenOptions gives it; the other
    // options here work the same way.
    if (optionValue(args, "--preset", v) && !parseDataPreset(v, o.preset))
        return fail("unknown preset \"" + v + "\"", 2);
    if (optionValue(args, "--seed", v)) {
        char* end = nullptr;
        o.seed = std::strtoull(v.c_str(), &end, 10);
        // The parse must reach the end of the text: "12x" stops at the x and is refused. An empty
        // text needs its own test, because there the end is reached at once.
        if (v.empty() || *end) return fail("the seed must be a number", 2);
    }
    // The option wins, and the default is worked out only when the option is absent.
    o.fontCacheDir = optionValue(args, "--font-cache", v) ? v : defaultFontCache();
    if (optionValue(args, "--ttf", v)) {
        // The font is checked up front, so a bad path is reported before any of the tree is
        // generated.
        const std::string problem = checkInputFile(v);
        if (!problem.empty()) return fail(problem);
        o.ttfPath = v;
    }
    if (optionValue(args, "--threads", v)) {
        long threads = 0;
        if (!parseWhole(v, threads, 1, 256)) return fail("--threads takes a count of 1..256", 2);
        o.threads = static_cast<int>(threads);
    }
    if (hasFlag(args, "--no-fonts")) o.withFonts = false;
    // The default is empty unless the viewer exists, whereas a path given by --viewer is passed on
    // without a check here.
    o.forecastViewer = optionValue(args, "--viewer", v) ? v : defaultForecastViewer();

    auto t0 = std::chrono::steady_clock::now();
    DataGenReport r;
    int rc = generateDataTree(pos[0], o, r);
    if (rc != 0) return fail(r.error);
    // Taken before the tree is measured below, so the time printed is that of the generation
    // alone.
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("%s: preset %s, seed %llu: 629 meshes, %d with content\n", pos[0].c_str(),
                dataPresetName(o.preset), static_cast<unsigned long long>(o.seed), r.meshesWithContent);
    std::printf("  %lld buildings, %lld line, %lld point and %lld text records\n", r.buildings, r.lineRecords,
                r.pointRecords, r.textRecords);
    std::printf("  fonts %s; %.1f MB in %.1f s\n",
                !o.withFonts       ? "left out"
                : r.fontsFromCache ? "from the cache"
                                   : "generated",
                treeSize(pos[0]) / 1e6, secs);
    // A missing viewer is reported but is not an error; the tree is complete without the link.
    if (o.forecastViewer.empty())
        std::printf("  no forecast viewer found: the tree has no %s\n", kForecastViewerLink);
    else
        std::printf("  %s -> %s\n", kForecastViewerLink, o.forecastViewer.c_str());
    return 0;
}

const CliRegistration reg{
    "mkdata",
    "mkdata DIR [--preset tiny|small|standard|full] [--seed N] [--font-cache DIR] [--ttf FILE] "
    "[--threads N] [--no-fonts] [--viewer FILE]",
    runMkdata};

} // namespace
} // namespace solvane::cli
