// solvane-tool export: the PostScript drawing (.eps), the fixed format (.xps) or the enhanced
// metafile (.emf) of a view of a data tree, or of a range inside it, as the conversion commands
// write them.

#include "core/startup/engine.h"
#include "engine/catalog/catalog.h"
#include "engine/surface/surface.h"
#include "engine/view/view_transform.h"
#include "output/commands/output_commands.h"
#include "output/emf/emf_export.h"
#include "output/eps/eps_export.h"
#include "output/range/conversion_range.h"
#include "platform/emf/emf_device.h"
#include "shell/wiring/modules.h"
#include "tools/cli/cli.h"
#include "tools/cli/shadow_cli.h"
#include "tools/cli/view_cli.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace solvane::cli {
namespace {

constexpr const char* kUsage =
    "export [--data DIR] (--whole | --centre X,Y --scale S) [--angle A] [--size WxH] [--dpi D] "
    "[--range X,Y,LENGTH,HEIGHT] [--width MM | --height MM | --eps-scale S] -o FILE.eps|.xps|.emf";
constexpr int kMaxPixels = 20000;

enum class Format { Eps, Xps, Emf };

// The command line in parsed form. The initial values are the defaults for options that are not
// given; X values go into the north fields and Y values into the east ones.
struct Request {
    std::string data = ".";
    bool whole = false;
    bool centred = false;
    double north = 0.0, east = 0.0, scale = 0.0, angle = 0.0;
    int width = 1920, height = 1080;
    double dpi = 96.0;
    bool ranged = false;
    double rangeNorth = 0.0, rangeEast = 0.0, rangeLength = 0.0, rangeHeight = 0.0;
    int sizeWay = -1; // an EpsSizeWay, or -1: the display scale
    double sizeValue = 0.0;
    std::string output;
    Format format = Format::Eps;
};

// Splits the text at commas and demands exactly count numbers. An empty piece is no number, so
// "1,,2" and "1,2," fail. After a failure out may hold the numbers read so far.
bool numbers(const std::string& text, std::vector<double>& out, size_t count) {
    out.clear();
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        double v = 0.0;
        if (!parseNumber(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start),
                         v))
            return false;
        out.push_back(v);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return out.size() == count;
}

// Returns an empty text on success, else the message for the user. After a message r may be partly
// filled and must not be used.
std::string parse(const CliArgs& args, Request& r) {
    const std::vector<std::string> valueOptions = {"--data",   "--centre",    "--scale", "--angle",
                                                   "--size",   "--dpi",       "--range", "--width",
                                                   "--height", "--eps-scale", "-o"};
    const std::string bad = checkArguments(args, valueOptions, {"--whole"});
    if (!bad.empty()) return bad;
    std::string v;
    std::vector<double> n;
    // The result can be ignored: without the option r.data keeps ".".
    optionValue(args, "--data", r.data);
    r.whole = hasFlag(args, "--whole");
    if (optionValue(args, "--centre", v)) {
        if (!numbers(v, n, 2) || std::fabs(n[0]) > kMaxPlaneCoordinate ||
            std::fabs(n[1]) > kMaxPlaneCoordinate)
            return "--centre takes X,Y (plane coordinates, X north first)";
        r.north = n[0], r.east = n[1], r.centred = true;
    }
    // Equal flags mean that both were given or neither was.
    if (r.whole == r.centred) return "give either --whole or --centre X,Y with --scale S";
    if (optionValue(args, "--scale", v) && !parseNumber(v, r.scale, kMinScale, kMaxScale))
        return "--scale takes a scale denominator of 1..100000000";
    // The scale is still 0 when --scale is missing, as a parsed one is at least 1.
    if (r.centred && !(r.scale > 0.0)) return "--centre needs --scale S";
    if (optionValue(args, "--angle", v) && !parseNumber(v, r.angle, -kMaxAngle, kMaxAngle))
        return "--angle takes degrees (-360..360)";
    if (optionValue(args, "--size", v)) {
        const size_t x = v.find('x');
        double w = 0.0, h = 0.0;
        // Both sides are read as decimals. The range is tested before the casts, so the casts to
        // int cannot overflow; comparing with the cast value then refuses fractions such as
        // 1920.5.
        if (x == std::string::npos || !parseNumber(v.substr(0, x), w) || !parseNumber(v.substr(x + 1), h) ||
            w < 1 || h < 1 || w > kMaxPixels || h > kMaxPixels || w != static_cast<int>(w) ||
            h != static_cast<int>(h))
            return "--size takes WxH, each 1.." + std::to_string(kMaxPixels);
        r.width = static_cast<int>(w), r.height = static_cast<int>(h);
    }
    if (optionValue(args, "--dpi", v) && (!parseNumber(v, r.dpi) || !(r.dpi >= 1.0) || r.dpi > 10000.0))
        return "--dpi takes a resolution of 1..10000";
    if (optionValue(args, "--range", v)) {
        // The extent may be twice the largest coordinate, the distance from one end of the axis to
        // the other.
        if (!numbers(v, n, 4) || !(n[2] > 0.0) || !(n[3] > 0.0) || std::fabs(n[0]) > kMaxPlaneCoordinate ||
            std::fabs(n[1]) > kMaxPlaneCoordinate || n[2] > 2 * kMaxPlaneCoordinate ||
            n[3] > 2 * kMaxPlaneCoordinate)
            return "--range takes X,Y,LENGTH,HEIGHT: the lower-left corner (X north first) and the extent";
        r.rangeNorth = n[0], r.rangeEast = n[1], r.rangeLength = n[2], r.rangeHeight = n[3], r.ranged = true;
    }
    // The position in this array becomes r.sizeWay, which is passed on as an EpsSizeWay, so the
    // order must follow that type.
    const char* ways[] = {"--width", "--height", "--eps-scale"};
    for (int i = 0; i < 3; ++i) {
        if (!optionValue(args, ways[i], v)) continue;
        // sizeWay is no longer -1 once an earlier pass has found an option, so a second one of the
        // three is refused.
        if (r.sizeWay >= 0) return "give one of --width, --height and --eps-scale";
        if (!parseNumber(v, r.sizeValue) || !(r.sizeValue > 0.0))
            return std::string(ways[i]) + " takes a value above 0";
        r.sizeWay = i;
    }
    if (!optionValue(args, "-o", r.output) || r.output.empty()) return "-o FILE is required";
    if (endsWithNoCase(r.output, ".eps"))
        r.format = Format::Eps;
    else if (endsWithNoCase(r.output, ".xps"))
        r.format = Format::Xps;
    else if (endsWithNoCase(r.output, ".emf"))
        r.format = Format::Emf;
    else
        return "the output file must end in .eps, .xps or .emf";
    // This has to wait until the ending has settled the format.
    if (r.sizeWay >= 0 && r.format != Format::Eps) return "the drawing size options are for .eps only";
    return {};
}

// The view as the window's first paint sets it, then the requested centre, scale and rotation.
void setUpView(const Request& r) {
    // The device needs its size in millimetres: pixels divided by dots per inch, times 25.4. The
    // default 1920 x 1080 at 96 gives 508 x 285.75 mm.
    EmfDevice screen(r.width, r.height, r.width / r.dpi * 25.4, r.height / r.dpi * 25.4);
    setAreaSize(r.width, r.height);
    setDrawingOrigin(0, 0);
    measureDevice(screen);
    // East goes before north here, the reverse of the order on the command line.
    showRequestedView(r.centred, r.east, r.north, r.scale, r.angle);
    updateScale();
}

// Needs a started engine. Sets the view first, then the range inside it, then writes the file in
// the requested format; returns the exit code.
int exportRequest(const Request& r) {
    setUpView(r);
    if (r.ranged) {
        // The corner is passed with east first. A range that does not lie within the view is an
        // error and is not cut to fit.
        if (setRangeFromCoordinates({r.rangeEast, r.rangeNorth}, r.rangeLength, r.rangeHeight) < 0)
            return fail("the range does not lie within the view");
    } else {
        setRangeFullScreen();
    }
    const ConversionRange& range = conversionRange();
    // The metafile needs neither a drawing size nor the decision about buildings, so it is
    // finished before both.
    if (r.format == Format::Emf) {
        const int rc = exportMetafile(r.output);
        // -1 is told apart from the other failures because it concerns the range and not the file.
        if (rc == -1) return fail("the range is too large or too small for a metafile");
        if (rc < 0) return fail("cannot write \"" + r.output + "\"");
        return 0;
    }
    EpsDrawingSize size;
    if (r.format == Format::Xps) {
        // The fixed format takes its size from the range alone. The drawing uses the size option
        // given, or else the scale of the view.
        size = fixedEpsDrawingSize(range.width, range.height);
    } else if (epsDrawingSize(r.sizeWay >= 0 ? r.sizeWay : kEpsSizeByScale,
                              r.sizeWay >= 0 ? r.sizeValue : scaleDenominator(), range.width, range.height,
                              size) < 0) {
        return fail("the range has no extent");
    }
    // A range of exactly the limit keeps its buildings. Above it the export goes on without them,
    // and the note on standard error does not change the exit code.
    const bool buildings = range.area <= kRangeAreaLimitKm2;
    if (!buildings)
        std::fprintf(stderr,
                     "solvane-tool: the range exceeds %.0f square kilometres: buildings are left out\n",
                     kRangeAreaLimitKm2);
    const int rc = exportPostScript(nullptr, r.format == Format::Eps ? EpsFormat::Drawing : EpsFormat::Fixed,
                                    size, buildings, r.output);
    // Tested before the general failure so that this case gets its own message.
    if (rc == kEpsWholeAreaMode) return fail("the view shows the whole-area map, which is not converted");
    if (rc < 0) return fail("cannot write \"" + r.output + "\"");
    return 0;
}

int runExport(const CliArgs& args) {
    Request r;
    const std::string problem = parse(args, r);
    if (!problem.empty()) return fail(problem + "\nusage: solvane-tool " + kUsage, 2);
    // Resolved before the engine starts in the data directory, so that a relative name counts from
    // the directory the user called from.
    r.output = absolutePath(r.output);
    // A result other than 0 is already the exit code.
    if (const int failed = startEngineIn(r.data)) return failed;
    // The code is kept so that the paint device is unbound and the engine released after failed
    // exports too.
    const int rc = exportRequest(r);
    unbindPaintDevice();
    releaseEngine();
    return rc;
}

// Constructing this object at program start registers the command; the usage text is the one
// printed after a wrong command line.
const CliRegistration reg{"export", kUsage, runExport};

} // namespace
} // namespace solvane::cli
