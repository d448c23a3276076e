// solvane-tool gis: the map, the user map, the category maps and the shadow study out to GIS and
// CAD files (GeoPackage, GeoJSON, Shapefile, DXF), and GIS layers into the user or a category map.

#include "core/startup/engine.h"
#include "exchange/gis/gis_exchange.h"
#include "shadow/regulation/regulation_settings.h"
#include "shell/wiring/modules.h"
#include "tools/cli/cli.h"
#include "tools/cli/shadow_cli.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace solvane::cli {
namespace {

// Moves map data between a data tree and GIS or CAD files, with one function for each of the three
// subcommands and a dispatcher that strips the subcommand's name. Export and import follow the
// same path: turn the arguments into a request, resolve file names, start the engine in the tree,
// make one exchange call, release the engine and print a tally per layer. Bad arguments are
// refused with code 2 before the engine starts. Listing layers works on the file alone and starts
// no engine.
constexpr const char* kUsage =
    "gis export [--data DIR] [--box XMIN,YMIN,XMAX,YMAX] [--layers dm,user,category,shadow,regulation] "
    "[--crs EPSG:N] "
    "-o FILE.gpkg|.geojson|.shp|.dxf\n"
    "               | gis import [--data DIR] FILE [--layer NAME] --into user|category:N [--src-crs EPSG:N] "
    "[--text-field F] [--key-field F] [--buildings]\n"
    "               | gis layers FILE          (box: x east, y north, metres of zone IX)";

// Keeps empty pieces and returns at least one: "1,,2" gives "1", "" and "2", and an empty text
// gives a single empty piece. Callers therefore see a doubled or trailing separator as an empty
// value.
std::vector<std::string> split(const std::string& text, char sep) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(sep, start);
        out.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return out;
        start = at + 1;
    }
}

// Starts the engine in the data tree; empty, or why it failed.
std::string startEngine(const std::string& dir) {
    // This moves the whole process into the tree, so callers must make their relative file names
    // absolute first.
    if (::chdir(dir.c_str()) != 0)
        return "cannot enter data directory \"" + dir + "\": " + std::strerror(errno);
    registerAllModules();
    const int started = initEngine();
    if (started != 0) {
        // A failed start is released here; callers release the engine themselves only after an
        // empty return.
        releaseEngine();
        return "start-up failed with code " + std::to_string(started);
    }
    return {};
}

// A percentage on standard error when it is a terminal, each tenth otherwise.
GisProgress progressPrinter(const char* what) {
    const bool tty = ::isatty(2) != 0;
    // The lambda is mutable because it keeps the last percentage between calls. Off a terminal, a
    // line is printed when the tens digit group changes: with a total of 200, done = 38 is 19% and
    // done = 40 is 20%, so 1 becomes 2 and a line appears. The call with done equal to total
    // prints in either mode.
    return [what, tty, last = -1](int done, int total) mutable {
        // An empty job counts as complete, which also avoids dividing by zero.
        const int percent = total > 0 ? done * 100 / total : 100;
        if (tty) {
            std::fprintf(stderr, "\r%s %3d%% (%d/%d)%s", what, percent, done, total,
                         done == total ? "\n" : "");
        } else if (percent / 10 != last / 10 || done == total) {
            std::fprintf(stderr, "%s %d%% (%d/%d)\n", what, percent, done, total);
        }
        last = percent;
        return true;
    };
}

void printTally(const GisResult& result, const char* verb) {
    for (const GisLayerTally& t : result.layers) std::printf("%s: %ld\n", t.layer.c_str(), t.count);
    std::printf("%s %ld features\n", verb, result.total());
}

int runExport(const CliArgs& args) {
    const std::string bad = checkArguments(args, {"--data", "--box", "--layers", "--crs", "-o"}, {});
    if (!bad.empty()) return fail(bad + "\nusage: solvane-tool " + kUsage, 2);
    GisExportRequest r;
    std::string v, data = ".";
    optionValue(args, "--data", data);
    if (optionValue(args, "--box", v)) {
        const auto parts = split(v, ',');
        double n[4];
        if (parts.size() != 4) return fail("--box takes XMIN,YMIN,XMAX,YMAX (x east, y north)", 2);
        for (int i = 0; i < 4; ++i)
            if (!parseNumber(parts[static_cast<size_t>(i)], n[i]))
                return fail("--box takes XMIN,YMIN,XMAX,YMAX (x east, y north)", 2);
        // Written as negated comparisons so that a NaN is refused too, along with a box of no
        // width or height.
        if (!(n[2] > n[0]) || !(n[3] > n[1])) return fail("--box needs XMIN < XMAX and YMIN < YMAX", 2);
        // A box turns off the whole-map export, and with it the progress display further down.
        r.whole = false;
        r.box = {n[0], n[1], n[2], n[3]};
    }
    bool regulation = false; // not by default: it needs the study's buildings
    if (optionValue(args, "--layers", v)) {
        // A given list replaces the default selection instead of adding to it: "--layers
        // dm,shadow" leaves user and category off. An empty piece, as in "dm,", matches no name
        // and is refused.
        r.dm = r.user = r.category = r.shadow = false;
        for (const std::string& l : split(v, ',')) {
            if (l == "dm")
                r.dm = true;
            else if (l == "user")
                r.user = true;
            else if (l == "category")
                r.category = true;
            else if (l == "shadow")
                r.shadow = true;
            else if (l == "regulation")
                regulation = true;
            else
                return fail("--layers takes dm, user, category, shadow and regulation, separated by commas",
                            2);
        }
    }
    if (optionValue(args, "--crs", v) && !parseEpsg(v, r.epsg)) return fail("--crs takes EPSG:N", 2);
    if (!optionValue(args, "-o", r.path) || r.path.empty()) return fail("-o FILE is required", 2);
    // The format comes from the file name. KML is a format the lookup can return, but this command
    // does not write it.
    if (!gisFormatOf(r.path, r.format) || r.format == GisFormat::Kml)
        return fail("the output file must end in .gpkg, .geojson, .shp or .dxf", 2);
    if (!knownEpsg(r.epsg))
        return fail("EPSG:" + std::to_string(r.epsg) + " is not a usable reference system");
    // Must come before startEngine, which changes the current directory; afterwards a relative
    // name would land in the data tree.
    r.path = absolutePath(r.path);

    const std::string refused = startEngine(data);
    if (!refused.empty()) return fail(refused);
    // Declared outside the branch because the request stores pointers to these elements. The
    // vector has to outlive exportGis and must not grow once the pointers are taken.
    std::vector<RegulationResult> diagrams;
    if (regulation) {
        std::string message;
        if (regulationDiagramsForExport(diagrams, message) != 0) {
            releaseEngine();
            return fail("regulation diagram: " + message);
        }
        for (const RegulationResult& d : diagrams) r.regulation.push_back(&d);
    }
    if (r.whole) r.progress = progressPrinter("exporting");
    GisResult result;
    // The clock covers the export call alone, not the engine start or the regulation diagrams.
    const auto start = std::chrono::steady_clock::now();
    const int rc = exportGis(r, result);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Released before the code is tested, so both outcomes share it; the message and tally are
    // held in the local result.
    releaseEngine();
    if (rc != 0) return fail(result.message);
    printTally(result, "wrote");
    std::printf("export time: %.3f s\n", seconds);
    return 0;
}

int runImport(const CliArgs& args) {
    const std::vector<std::string> valueOptions = {"--data",    "--layer",      "--into",
                                                   "--src-crs", "--text-field", "--key-field"};
    // The file is the one argument that is neither an option nor an option's value.
    const auto files = positional(args, valueOptions);
    if (files.size() != 1)
        return fail(std::string("give one FILE to import\nusage: solvane-tool ") + kUsage, 2);
    // Holds the arguments without the file name, for the option check below. "--into user a.gpkg
    // --buildings" becomes "--into user --buildings".
    CliArgs options;
    bool fileSeen = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const bool isValueOption =
            std::find(valueOptions.begin(), valueOptions.end(), args[i]) != valueOptions.end();
        // Drops the first free-standing match and no other. An option's value that equals the file
        // name is not mistaken for it, because the step below copies an option together with its
        // value and skips past both.
        if (!fileSeen && !isValueOption && args[i] == files[0] && args[i].rfind("-", 0) != 0) {
            fileSeen = true;
            continue;
        }
        options.push_back(args[i]);
        if (isValueOption && i + 1 < args.size()) options.push_back(args[++i]);
    }
    const std::string bad = checkArguments(options, valueOptions, {"--buildings"});
    if (!bad.empty()) return fail(bad + "\nusage: solvane-tool " + kUsage, 2);
    GisImportRequest r;
    // Made absolute while the caller's directory is still the current one.
    r.path = absolutePath(files[0]);
    std::string v, data = ".";
    optionValue(args, "--data", data);
    optionValue(args, "--layer", r.layer);
    if (!optionValue(args, "--into", v)) return fail("--into user|category:N is required", 2);
    if (v == "user") {
        r.target = GisTarget::User;
    } else if (v.rfind("category:", 0) == 0) {
        long n = 0;
        // Nine is the length of "category:", so "category:12" leaves "12". The range check also
        // ensures that the number fits the int it is cast to.
        if (!parseWhole(v.substr(9), n) || n < 1 || n > 10000)
            return fail("--into category:N takes N of 1..10000", 2);
        r.target = GisTarget::Category;
        r.categoryNumber = static_cast<int>(n);
    } else {
        return fail("--into takes user or category:N", 2);
    }
    if (optionValue(args, "--src-crs", v) && !parseEpsg(v, r.srcEpsg))
        return fail("--src-crs takes EPSG:N", 2);
    optionValue(args, "--text-field", r.textField);
    optionValue(args, "--key-field", r.keyField);
    r.buildings = hasFlag(args, "--buildings");

    const std::string refused = startEngine(data);
    if (!refused.empty()) return fail(refused);
    GisResult result;
    const int rc = importGis(r, result);
    releaseEngine();
    if (rc != 0) return fail(result.message);
    printTally(result, "took");
    return 0;
}

int runLayers(const CliArgs& args) {
    const auto files = positional(args, {});
    // The second test requires the file to be the entire argument list, so an option beside it is
    // refused as well.
    if (files.size() != 1 || files.size() != args.size())
        return fail("usage: solvane-tool gis layers FILE", 2);
    std::vector<GisLayerInfo> layers;
    std::string message;
    if (listGisLayers(files[0], layers, message) != 0) return fail(message);
    for (const GisLayerInfo& l : layers) {
        std::printf("%s: %ld features%s\n", l.name.c_str(), l.featureCount,
                    l.hasReferenceSystem ? "" : " (no reference system)");
        for (const std::string& f : l.fields) std::printf("  %s\n", f.c_str());
    }
    return 0;
}

int runGis(const CliArgs& args) {
    if (args.empty()) return fail(std::string("usage: solvane-tool ") + kUsage, 2);
    // Stepping past the first argument is valid because the empty list was turned away above.
    const CliArgs rest(args.begin() + 1, args.end());
    if (args[0] == "export") return runExport(rest);
    if (args[0] == "import") return runImport(rest);
    if (args[0] == "layers") return runLayers(rest);
    return fail(std::string("usage: solvane-tool ") + kUsage, 2);
}

const CliRegistration reg{"gis", kUsage, runGis};

} // namespace
} // namespace solvane::cli
