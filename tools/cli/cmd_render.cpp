// solvane-tool render: draws one view of a data tree into a PNG, PDF or SVG file, set up as the
// window's first paint sets it up, and optionally times repeated redraws.

#include "core/startup/engine.h"
#include "engine/catalog/catalog.h"
#include "engine/surface/surface.h"
#include "engine/view/redraw.h"
#include "engine/view/render_target.h"
#include "engine/view/view_transform.h"
#include "platform/qt/qt_device.h"
#include "shell/wiring/modules.h"
#include "tools/cli/cli.h"
#include "tools/cli/shadow_cli.h"
#include "tools/cli/view_cli.h"

#include <QGuiApplication>
#include <QImage>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace solvane::cli {
namespace {

// Begins with the command name because runRender puts "solvane-tool " in front of it when it
// refuses the arguments. The same text goes to the registration at the end.
constexpr const char* kUsage =
    "render [--data DIR] (--whole | --centre X,Y --scale S) [--angle A] [--size WxH] "
    "[--dpi D] [--repeat N] -o FILE";
constexpr int kMaxPixels = 20000; // per side

enum class Format { Png, Pdf, Svg };

// What one command line asks for. The initial values are the defaults, since parseRequest writes
// only the members whose options are given. After a successful parse exactly one of whole and
// centred is true, and format follows from the ending of output.
struct RenderRequest {
    std::string data = ".";
    bool whole = false;
    bool centred = false;
    double north = 0.0; // X, as the user types it first
    double east = 0.0;  // Y
    double scale = 0.0;
    double angle = 0.0;
    int width = 1920;
    int height = 1080;
    double dpi = 96.0;
    int repeat = 1;
    std::string output;
    Format format = Format::Png;
};

// A whole number through the command line's one parser.
bool parseInt(const std::string& text, int& out) {
    // out is written only on success, so a refused text leaves the default in place.
    long v = 0;
    if (!parseWhole(text, v)) return false;
    out = static_cast<int>(v);
    return true;
}

// Splits at the first separator only, without trimming: "1920x1080" gives "1920" and "1080", while
// "1,2,3" gives "1" and "2,3" and leaves it to the number parser to judge the rest. Without a
// separator a and b stay as they were.
bool splitPair(const std::string& text, char separator, std::string& a, std::string& b) {
    size_t at = text.find(separator);
    if (at == std::string::npos) return false;
    a = text.substr(0, at);
    b = text.substr(at + 1);
    return true;
}

// Lowercases its own copy of s, so "MAP.PNG" matches ".png". The suffix is compared as it stands
// and must therefore be passed in lower case.
bool endsWith(std::string s, const char* suffix) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    size_t n = std::strlen(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

// Returns an empty string or the reason the arguments are refused.
std::string parseRequest(const CliArgs& args, RenderRequest& r) {
    // This list decides which words are skipped as values, both for positional and in the loop
    // below. A new option that takes a value has to be added here, or it is refused as unknown.
    static const std::vector<std::string> valueOptions = {"--data", "--centre", "--scale",  "--angle",
                                                          "--size", "--dpi",    "--repeat", "-o"};
    // The loop is a short way to take the first stray argument, if there is one; its body returns
    // at once.
    for (const std::string& a : positional(args, valueOptions)) return "unexpected argument \"" + a + "\"";
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a.size() > 1 && a[0] == '-' && a != "--whole" &&
            std::find(valueOptions.begin(), valueOptions.end(), a) == valueOptions.end())
            return "unknown option \"" + a + "\"";
        // The word after a value option is stepped over, so a value with a leading minus, as in
        // "--angle -30", is not mistaken for an unknown option.
        if (std::find(valueOptions.begin(), valueOptions.end(), a) != valueOptions.end()) {
            if (i + 1 >= args.size()) return "option " + a + " needs a value";
            ++i;
        }
    }
    std::string v;
    optionValue(args, "--data", r.data);
    r.whole = hasFlag(args, "--whole");
    if (optionValue(args, "--centre", v)) {
        std::string x, y;
        // The first number is north and the second east, so "--centre 100,200" gives north 100 and
        // east 200.
        if (!splitPair(v, ',', x, y) || !parseNumber(x, r.north, -kMaxPlaneCoordinate, kMaxPlaneCoordinate) ||
            !parseNumber(y, r.east, -kMaxPlaneCoordinate, kMaxPlaneCoordinate))
            return "--centre takes X,Y (plane coordinates, X north first)";
        r.centred = true;
    }
    // The two are equal when both or neither were given, and either case is refused.
    if (r.whole == r.centred) return "give either --whole or --centre X,Y with --scale S";
    if (optionValue(args, "--scale", v)) {
        if (!parseNumber(v, r.scale, kMinScale, kMaxScale))
            return "--scale takes a scale denominator of 1..100000000";
    } else if (r.centred) {
        return "--centre needs --scale S";
    }
    if (optionValue(args, "--angle", v) && !parseNumber(v, r.angle, -kMaxAngle, kMaxAngle))
        return "--angle takes degrees (-360..360)";
    if (optionValue(args, "--size", v)) {
        std::string w, h;
        if (!splitPair(v, 'x', w, h) || !parseInt(w, r.width) || !parseInt(h, r.height) || r.width < 1 ||
            r.height < 1 || r.width > kMaxPixels || r.height > kMaxPixels)
            return "--size takes WxH, each 1.." + std::to_string(kMaxPixels);
    }
    // Written as !(dpi >= 1.0) rather than dpi < 1.0 because every comparison with NaN is false,
    // so this form refuses NaN as well.
    if (optionValue(args, "--dpi", v) && (!parseNumber(v, r.dpi) || !(r.dpi >= 1.0) || r.dpi > 10000.0))
        return "--dpi takes a resolution of 1..10000";
    if (optionValue(args, "--repeat", v) && (!parseInt(v, r.repeat) || r.repeat < 1 || r.repeat > 100000))
        return "--repeat takes a count of 1..100000";
    if (!optionValue(args, "-o", r.output) || r.output.empty()) return "-o FILE is required";
    if (endsWith(r.output, ".png"))
        r.format = Format::Png;
    else if (endsWith(r.output, ".pdf"))
        r.format = Format::Pdf;
    else if (endsWith(r.output, ".svg"))
        r.format = Format::Svg;
    else
        return "the output file must end in .png, .pdf or .svg";
    return {};
}

// The result can be null, which runRender checks. The PDF and SVG devices receive the output path
// here, whereas the image device knows nothing of the file and is saved by runRender.
std::unique_ptr<QtDevice> makeDevice(const RenderRequest& r) {
    switch (r.format) {
    case Format::Pdf:
        return makePdfDevice(r.output, r.width, r.height, r.dpi);
    case Format::Svg:
        return makeSvgDevice(r.output, r.width, r.height, r.dpi);
    case Format::Png:
    default: {
        // Pixels over dots per inch times 25.4 gives millimetres: 1920 pixels at 96 dpi are 508
        // mm, and 1080 are 285.75 mm.
        auto image = std::make_unique<QtImageDevice>(r.width, r.height, r.width / r.dpi * 25.4,
                                                     r.height / r.dpi * 25.4);
        // QImage holds its resolution in whole dots per metre. 96 dpi is 3779.5 per metre, which
        // the added half rounds to 3780.
        const int dotsPerMetre = static_cast<int>(r.dpi / 0.0254 + 0.5);
        image->mutableImage().setDotsPerMeterX(dotsPerMetre);
        image->mutableImage().setDotsPerMeterY(dotsPerMetre);
        return image;
    }
    }
}

// The view as the window's first paint sets it: device metrics and surface, whole map, then the
// requested centre and scale, then the rotation about the view centre.
void setUpView(const RenderRequest& r, Device& device) {
    setAreaSize(r.width, r.height);
    setDrawingOrigin(0, 0);
    measureDevice(device);
    // East goes before north here, the reverse of the order in which the user types them.
    showRequestedView(r.centred, r.east, r.north, r.scale, r.angle);
}

int runRender(const CliArgs& args) {
    RenderRequest r;
    std::string problem = parseRequest(args, r);
    if (!problem.empty()) return fail(problem + "\nusage: solvane-tool " + kUsage, 2);
    // Resolved before the engine starts in the data tree, so that a relative -o refers to the
    // directory the command was called from.
    r.output = absolutePath(r.output);
    // Declared before the device, so that it is destroyed after it.
    auto app = ensureGuiApplication();
    if (const int failed = startEngineIn(r.data)) return failed;

    std::unique_ptr<QtDevice> device = makeDevice(r);
    if (!device) {
        releaseEngine();
        return fail("cannot create \"" + r.output + "\"");
    }
    setUpView(r, *device);

    std::vector<double> times;
    times.reserve(static_cast<size_t>(r.repeat));
    {
        // The target keeps a pointer to the device, so this block ends its life before the device
        // is finished and dropped.
        RenderTargetSpec spec;
        spec.device = device.get();
        spec.width = r.width;
        spec.height = r.height;
        spec.refreshSelection = false; // the view was just set up
        RenderTarget target(spec);
        for (int i = 0; i < r.repeat; ++i) {
            auto t0 = std::chrono::steady_clock::now();
            target.draw();
            device->image(); // the image device draws what it collected when its image is looked at
            auto t1 = std::chrono::steady_clock::now();
            // Stored after the second clock reading, so the bookkeeping is not part of the
            // measured time.
            times.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        }
    }
    device->finish();

    int result = 0;
    // Only the PNG has to be saved here, and only after finish. The format is named explicitly, so
    // it does not depend on how Qt reads the file ending.
    if (r.format == Format::Png && !device->image()->save(QString::fromStdString(r.output), "PNG"))
        result = fail("cannot write \"" + r.output + "\"");
    device.reset();
    // An explicit "--repeat 1" prints the line too. The count is at least 1 after parsing, so
    // front, back and the median have a sample to read.
    if (r.repeat > 1 || hasFlag(args, "--repeat")) {
        std::vector<double> sorted = times;
        std::sort(sorted.begin(), sorted.end());
        const size_t n = sorted.size();
        // With an even count the two middle samples are averaged: 3, 5, 8 and 20 ms give (5 + 8) /
        // 2 = 6.5.
        const double median = n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2.0;
        std::printf("redraw_ms min=%.2f median=%.2f max=%.2f\n", sorted.front(), median, sorted.back());
    }
    releaseEngine();
    return result;
}

const CliRegistration reg{"render", kUsage, runRender};

} // namespace
} // namespace solvane::cli
