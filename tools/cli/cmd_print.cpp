// solvane-tool print: one printed page of a data tree as a PDF file, drawn as the window's print
// command draws it: the view set up on a screen as the first paint sets it up, then the printed
// range fixed by the print style and the page drawn with its decorations (legend, scale bar,
// scale text, north mark) and frame.

#include "core/startup/engine.h"
#include "engine/catalog/catalog.h"
#include "engine/surface/surface.h"
#include "engine/view/view_transform.h"
#include "output/legend/legend.h"
#include "output/print/print.h"
#include "platform/qt/qt_device.h"
#include "shell/wiring/modules.h"
#include "tools/cli/cli.h"
#include "tools/cli/shadow_cli.h"
#include "tools/cli/view_cli.h"

#include <QGuiApplication>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace solvane::cli {
namespace {

// Turns the arguments into a request, starts the engine, rebuilds the view a screen would have and
// draws one page of it to a PDF device. The view is set up for a screen and not for the paper,
// because the printed scale and range follow from what the window would show. Print style, legend
// position and view are shared state, so the order matters: reset, parse, start, place the legend,
// create the device, set the view, print. The device is closed before the engine is released.
constexpr const char* kUsage =
    "print [--data DIR] (--whole | --centre X,Y --scale S) [--angle A] [--screen WxH] "
    "[--paper A4|A3|WxH] [--landscape] [--style M,N,S,B,L] [--legend-at X,Y] [--dpi D] -o FILE.pdf";

// Plane coordinates follow the survey order, X to the north and Y to the east, the reverse of the
// usual x and y. The scale stays 0 when --whole is given without --scale.
struct PrintRequest {
    std::string data = ".";
    bool whole = false;
    bool centred = false;
    double north = 0.0; // X, as the user types it first
    double east = 0.0;  // Y
    double scale = 0.0;
    double angle = 0.0;
    int screenWidth = 1920; // the screen whose first paint fixes the scale, at 96 dpi
    int screenHeight = 1080;
    double paperWidth = 210.0; // millimetres
    double paperHeight = 297.0;
    bool legendPlaced = false;
    LegendPosition legendAt;
    double dpi = 300.0;
    std::string output;
};

// A whole number through the command line's one parser.
bool parseInt(const std::string& text, int& out) {
    long v = 0;
    if (!parseWhole(text, v)) return false;
    out = static_cast<int>(v);
    return true;
}

bool splitPair(const std::string& text, char separator, std::string& a, std::string& b) {
    // Cuts at the first separator, so "1,2,3" gives "1" and "2,3". Either half may be empty;
    // judging the halves is left to the caller's number parser.
    const size_t at = text.find(separator);
    if (at == std::string::npos) return false;
    a = text.substr(0, at);
    b = text.substr(at + 1);
    return true;
}

bool endsWithPdf(std::string s) {
    // The character is taken as unsigned because tolower is undefined for negative values, which
    // the bytes of a UTF-8 name can be where char is signed.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    // More than four characters are required, so a bare ".pdf" is refused.
    return s.size() > 4 && s.compare(s.size() - 4, 4, ".pdf") == 0;
}

// Returns an empty string or the reason the arguments are refused.
std::string parseRequest(const CliArgs& args, PrintRequest& r) {
    static const std::vector<std::string> valueOptions = {"--data",   "--centre", "--scale", "--angle",
                                                          "--screen", "--paper",  "--style", "--legend-at",
                                                          "--dpi",    "-o"};
    static const std::vector<std::string> flags = {"--whole", "--landscape"};
    for (const std::string& a : positional(args, valueOptions)) {
        if (std::find(flags.begin(), flags.end(), a) == flags.end())
            return "unexpected argument \"" + a + "\"";
    }
    // Steps over the value of each option, so that a negative value is not read as an unknown
    // option: in "--centre -35000,-7000" the second word is skipped.
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool takesValue = std::find(valueOptions.begin(), valueOptions.end(), a) != valueOptions.end();
        if (a.size() > 1 && a[0] == '-' && !takesValue &&
            std::find(flags.begin(), flags.end(), a) == flags.end())
            return "unknown option \"" + a + "\"";
        if (takesValue) {
            if (i + 1 >= args.size()) return "option " + a + " needs a value";
            ++i;
        }
    }
    std::string v, a, b;
    optionValue(args, "--data", r.data);
    r.whole = hasFlag(args, "--whole");
    if (optionValue(args, "--centre", v)) {
        if (!splitPair(v, ',', a, b) || !parseNumber(a, r.north, -kMaxPlaneCoordinate, kMaxPlaneCoordinate) ||
            !parseNumber(b, r.east, -kMaxPlaneCoordinate, kMaxPlaneCoordinate))
            return "--centre takes X,Y (plane coordinates, X north first)";
        r.centred = true;
    }
    // Equal flags mean both or neither, and both cases are refused.
    if (r.whole == r.centred) return "give either --whole or --centre X,Y with --scale S";
    if (optionValue(args, "--scale", v)) {
        // The negated comparison refuses a NaN as well as a value below 50.
        if (!parseNumber(v, r.scale) || !(r.scale >= 50.0) || r.scale > 300000.0)
            return "--scale takes a scale denominator of 50..300000";
    } else if (r.centred) {
        // A centre has no scale of its own to fall back on; --whole may come without one.
        return "--centre needs --scale S";
    }
    if (optionValue(args, "--angle", v) && !parseNumber(v, r.angle, -kMaxAngle, kMaxAngle))
        return "--angle takes degrees (-360..360)";
    if (optionValue(args, "--screen", v)) {
        if (!splitPair(v, 'x', a, b) || !parseInt(a, r.screenWidth) || !parseInt(b, r.screenHeight) ||
            r.screenWidth < 100 || r.screenHeight < 100 || r.screenWidth > 20000 || r.screenHeight > 20000)
            return "--screen takes WxH pixels, each 100..20000";
    }
    if (optionValue(args, "--paper", v)) {
        if (v == "A4" || v == "a4") {
            r.paperWidth = 210.0;
            r.paperHeight = 297.0;
        } else if (v == "A3" || v == "a3") {
            r.paperWidth = 297.0;
            r.paperHeight = 420.0;
        } else if (!splitPair(v, 'x', a, b) || !parseNumber(a, r.paperWidth) ||
                   !parseNumber(b, r.paperHeight) || !(r.paperWidth >= 10.0) || !(r.paperHeight >= 10.0) ||
                   r.paperWidth > 2000.0 || r.paperHeight > 2000.0) {
            return "--paper takes A4, A3 or WxH millimetres, each 10..2000";
        }
    }
    // Comes after the paper size is settled, so it acts on named and free sizes alike: A4 becomes
    // 297 by 210.
    if (hasFlag(args, "--landscape")) std::swap(r.paperWidth, r.paperHeight);
    if (optionValue(args, "--style", v)) {
        int values[5];
        size_t at = 0;
        for (int i = 0; i < 5; ++i) {
            // The first four values end at a comma and the fifth runs to the end of the text. For
            // "1,2,1,2,1" the pieces start at 0, 2, 4, 6 and 8. A missing comma means too few
            // values.
            const size_t comma = i < 4 ? v.find(',', at) : v.size();
            if (comma == std::string::npos || !parseInt(v.substr(at, comma - at), values[i]))
                return "--style takes five values of 1 or 2: method,north mark,scale text,scale bar,legend";
            at = comma + 1;
        }
        // The style goes straight into the shared print state and not into the request, so parsing
        // has a side effect here. The setter makes the final decision on the values.
        if (setPrintStyle(PrintStyle{values[0], values[1], values[2], values[3], values[4]}) < 0)
            return "--style takes five values of 1 or 2: method,north mark,scale text,scale bar,legend";
    }
    if (optionValue(args, "--legend-at", v)) {
        if (!splitPair(v, ',', a, b) || !parseNumber(a, r.legendAt.x) || !parseNumber(b, r.legendAt.y) ||
            r.legendAt.x < 0.0 || r.legendAt.y < 0.0)
            return "--legend-at takes X,Y millimetres of 0 or more";
        r.legendPlaced = true;
    }
    if (optionValue(args, "--dpi", v) && (!parseNumber(v, r.dpi) || !(r.dpi >= 25.0) || r.dpi > 1200.0))
        return "--dpi takes a resolution of 25..1200";
    if (!optionValue(args, "-o", r.output) || r.output.empty()) return "-o FILE.pdf is required";
    if (!endsWithPdf(r.output)) return "the output file must end in .pdf";
    return {};
}

// The screen view as the window's first paint sets it, then the requested centre, scale and
// rotation.
void setUpScreenView(const PrintRequest& r) {
    setAreaSize(r.screenWidth, r.screenHeight);
    setDrawingOrigin(0, 0);
    setDeviceResolution(r.screenWidth, r.screenHeight);
    // Pixels become millimetres at 96 to the inch: 1920 pixels give 508 mm and 1080 give 285.75
    // mm.
    setDeviceSizeMm(r.screenWidth / 96.0 * 25.4, r.screenHeight / 96.0 * 25.4);
    // East is passed before north, the reverse of the order the user types.
    showRequestedView(r.centred, r.east, r.north, r.scale, r.angle);
    updateScale();
}

int runPrint(const CliArgs& args) {
    PrintRequest r;
    // Must come before the parsing, which may set the print style; a reset afterwards would
    // discard it.
    resetPrinting();
    std::string problem = parseRequest(args, r);
    if (!problem.empty()) return fail(problem + "\nusage: solvane-tool " + kUsage, 2);
    // Resolved while the caller's directory still applies, before the engine is started on the
    // data tree.
    r.output = absolutePath(r.output);
    // Held until the function returns. It is declared before the device, so it is also destroyed
    // after it.
    auto app = ensureGuiApplication();
    // A non-zero result is handed on as the command's own exit status.
    if (const int failed = startEngineIn(r.data)) return failed;
    if (r.legendPlaced) setLegendPosition(r.legendAt);

    PrintPageMetrics page;
    page.widthMm = r.paperWidth;
    page.heightMm = r.paperHeight;
    // Converts millimetres to dots and rounds to the nearest: 210 mm at 300 dpi is 2480.3 and
    // becomes 2480, and 297 mm is 3507.9 and becomes 3508.
    page.widthPixels = static_cast<int>(r.paperWidth / 25.4 * r.dpi + 0.5);
    page.heightPixels = static_cast<int>(r.paperHeight / 25.4 * r.dpi + 0.5);
    std::unique_ptr<QtDevice> device = makePdfDevice(r.output, page.widthPixels, page.heightPixels, r.dpi);
    // Both a missing device and one that could not begin painting end here, and the engine,
    // already running, has to be released.
    if (!device || !device->isActive()) {
        releaseEngine();
        return fail("cannot create \"" + r.output + "\"");
    }
    setUpScreenView(r);
    beginPrintJob();
    const int drawn = printPage(*device, page);
    endPrintJob();
    device->finish();
    // The device is finished and destroyed while the engine is still up, whether or not the page
    // was drawn.
    device.reset();
    int result = 0;
    // The failure is kept in a variable instead of being returned at once, so that the release
    // below runs for both outcomes.
    if (drawn < 0)
        result = fail("the view has no scale to print at");
    else
        std::printf("scale=1:%.0f paper=%.0fx%.0fmm legend_frames=%d\n", printScale(), r.paperWidth,
                    r.paperHeight, legendState().frameCount);
    releaseEngine();
    return result;
}

const CliRegistration reg{"print", kUsage, runPrint};

} // namespace
} // namespace solvane::cli
