// solvane-tool shadow: one shadow diagram of a study, as GeoJSON outlines or as a picture drawn
// over the DM map of the data tree.

#include "core/startup/engine.h"
#include "engine/catalog/catalog.h"
#include "engine/surface/surface.h"
#include "engine/view/redraw.h"
#include "engine/view/render_target.h"
#include "engine/view/view_transform.h"
#include "platform/files.h"
#include "platform/qt/qt_device.h"
#include "shadow/diagram/diagram.h"
#include "shadow/regulation_view/regulation_view.h"
#include "shadow/study/shadow_study.h"
#include "shell/wiring/modules.h"
#include "tools/cli/shadow_cli.h"
#include "tools/cli/view_cli.h"

#include <QGuiApplication>
#include <QImage>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace solvane::cli {
namespace {

// Holds two usage lines. The caller's "solvane-tool " prefix reaches only the first, so the second
// carries its own. The equaltime and points forms are listed because runShadow is the entry for
// them too.
constexpr const char* kUsage =
    "shadow (--study FILE.json | --data DIR) --diagram time|height|timeheight "
    "[--plane M] [--hour H] [--size WxH] -o FILE.geojson|FILE.png|FILE.pdf|FILE.svg\n"
    "  solvane-tool shadow (--study FILE.json | --data DIR) --diagram equaltime|points [--plane M] "
    "[--hours 1,2,2.5,3,4,5] [--limits A,B] [--window 8-16] [--with-surrounding] [--points \"X,Y;X,Y\"] "
    "[--size WxH] -o FILE.geojson|FILE.png|FILE.pdf|FILE.svg";

enum class Output { GeoJson, Png, Pdf, Svg };

// The options of a time, height or timeheight diagram. drawStudyPicture fills one as well, but
// sets only the output, format and size and leaves kind at 0, because its caller has already
// decided what is drawn.
struct Request {
    std::string study, data, output;
    // 1 is time, 2 is height and 3 is timeheight; 0 means that none was chosen.
    int kind = 0;
    int plane = 0;
    int hour = 12;
    int width = 1600, height = 1200;
    double dpi = 96.0;
    Output format = Output::GeoJson;
};

// Returns an empty string, or the reason for the refusal. The ranges checked here are what make
// the narrowing casts in chooseDiagramOf lossless.
std::string parse(const CliArgs& args, Request& r) {
    std::string problem =
        checkArguments(args, {"--study", "--data", "--diagram", "--plane", "--hour", "--size", "-o"}, {});
    if (!problem.empty()) return problem;
    const bool fromFile = optionValue(args, "--study", r.study);
    const bool fromTree = optionValue(args, "--data", r.data);
    // Equal flags mean that both sources or neither were named; exactly one is needed.
    if (fromFile == fromTree) return "give either --study FILE.json or --data DIR";
    std::string v;
    if (!optionValue(args, "--diagram", v)) return "--diagram time|height|timeheight is required";
    if (v == "time")
        r.kind = 1;
    else if (v == "height")
        r.kind = 2;
    else if (v == "timeheight")
        r.kind = 3;
    else
        return "--diagram takes time, height or timeheight";
    long n = 0;
    if (optionValue(args, "--plane", v)) {
        if (!parseWhole(v, n) || n < 0 || n > 1000)
            return "--plane takes a plane height in whole metres (0..1000)";
        r.plane = static_cast<int>(n);
    }
    if (optionValue(args, "--hour", v)) {
        if (!parseWhole(v, n) || n < 0 || n > 24) return "--hour takes a whole hour (0..24)";
        r.hour = static_cast<int>(n);
    }
    if (optionValue(args, "--size", v)) {
        const size_t x = v.find('x');
        long w = 0, h = 0;
        // Both halves must be whole numbers, so "1600x" or "1600x1200x2" is left to parseWhole to
        // refuse, and the range is tested on the long values before they are narrowed to int.
        if (x == std::string::npos || !parseWhole(v.substr(0, x), w) || !parseWhole(v.substr(x + 1), h) ||
            w < 16 || h < 16 || w > 20000 || h > 20000)
            return "--size takes WxH, each 16..20000";
        r.width = static_cast<int>(w);
        r.height = static_cast<int>(h);
    }
    if (!optionValue(args, "-o", r.output) || r.output.empty()) return "-o FILE is required";
    if (endsWithNoCase(r.output, ".geojson") || endsWithNoCase(r.output, ".json"))
        r.format = Output::GeoJson;
    else if (endsWithNoCase(r.output, ".png"))
        r.format = Output::Png;
    else if (endsWithNoCase(r.output, ".pdf"))
        r.format = Output::Pdf;
    else if (endsWithNoCase(r.output, ".svg"))
        r.format = Output::Svg;
    else
        return "the output file must end in .geojson, .png, .pdf or .svg";
    return {};
}

// The meaning of setDiagram's second argument depends on the kind. For time it is the plane and
// the hour is not used: "--diagram time --plane 4" calls setDiagram(1, 4, 0). For the others it is
// the hour, followed by the plane: "--diagram timeheight --hour 9 --plane 4" calls setDiagram(3,
// 9, 4).
void chooseDiagramOf(const Request& r) {
    if (r.kind == 1)
        setDiagram(1, static_cast<std::int16_t>(r.plane), 0);
    else
        setDiagram(static_cast<std::int16_t>(r.kind), static_cast<std::int16_t>(r.hour),
                   static_cast<std::int16_t>(r.plane));
    setDiagramShown(1);
}

// ---- GeoJSON ----------------------------------------------------------------------------------

std::string geoJson() {
    using nlohmann::json;
    // Reads the global study, so the study must be loaded and the diagram chosen before this is
    // called.
    json features = json::array();
    forEachStudyOutline(shadowStudy(), [&](const StudyOutline& o) {
        json coords = json::array();
        for (int i = 0; i < o.count; ++i) coords.push_back({o.points[i].x, o.points[i].y});
        // Shadows and cliff shadows are written as areas; each other kind of outline becomes a
        // line.
        const bool area = o.kind == StudyOutlineKind::Shadow || o.kind == StudyOutlineKind::CliffShadow;
        // GeoJSON wants a Polygon's coordinates as a list of rings, so the single ring is wrapped
        // in one more array, while a LineString takes the points directly.
        json geometry = {{"type", area ? "Polygon" : "LineString"},
                         {"coordinates", area ? json::array({coords}) : coords}};
        // A set without a name comes back as a null pointer and is written as JSON null. In the
        // same way a negative hour or plane below means that the outline has none.
        const char* set = studyOutlineSetName(o.set);
        json properties = {{"kind", studyOutlineKindName(o.kind)},
                           {"set", set ? json(set) : json(nullptr)},
                           {"index", o.index},
                           {"hour", o.hour >= 0 ? json(o.hour) : json(nullptr)},
                           {"plane", o.plane >= 0 ? json(o.plane) : json(nullptr)},
                           {"colour", o.colour}};
        features.push_back({{"type", "Feature"}, {"geometry", geometry}, {"properties", properties}});
    });
    json root = {{"type", "FeatureCollection"},
                 {"crs", {{"type", "name"}, {"properties", {{"name", "EPSG:30169"}}}}},
                 {"features", features}};
    return root.dump(1) + "\n";
}

// ---- Pictures ---------------------------------------------------------------------------------

// Colours for a picture without a data tree: the colour numbers the study draws with.
const SurfaceColour kStudyColours[] = {
    {0, {0, 0, 0}},     {1, {230, 0, 0}},    {2, {0, 0, 230}},     {3, {0, 150, 0}},    {4, {200, 0, 200}},
    {5, {0, 170, 190}}, {6, {190, 110, 0}},  {8, {120, 120, 120}}, {12, {150, 0, 150}}, {16, {0, 90, 200}},
    {25, {90, 60, 30}}, {30, {240, 130, 0}}, {42, {200, 0, 100}},  {66, {110, 110, 0}},
};

// Grows the box to hold n points. With n at 0 the box is left alone, so callers need not test for
// empty outlines.
void include(double& x0, double& y0, double& x1, double& y1, const PlanePoint* p, int n) {
    for (int i = 0; i < n; ++i) {
        x0 = std::min(x0, p[i].x);
        y0 = std::min(y0, p[i].y);
        x1 = std::max(x1, p[i].x);
        y1 = std::max(y1, p[i].y);
    }
}

// The world window that shows the whole study with a margin, in the picture's proportions.
// False when the study holds nothing to show.
bool studyWindow(const Request& r, double& x0, double& y0, double& x1, double& y1) {
    const ShadowStudy& st = shadowStudy();
    const ShadowSettings& s = st.settings;
    // The box starts inside out, so the first point included sets all four sides. If nothing is
    // included, x0 stays above x1, which is how the empty study is recognised below.
    x0 = y0 = 1e300;
    x1 = y1 = -1e300;
    if (s.siteSet > 0) include(x0, y0, x1, y1, st.site.points, st.site.count());
    if (s.targetSet > 0) include(x0, y0, x1, y1, st.target.points, st.target.count());
    // The stored count is capped at the limit for buildings, so a larger count in the settings
    // does not lead the loop past that limit. The surrounding buildings and the cliffs are treated
    // alike.
    for (int i = 0; i < std::min<int>(s.mainCount, kShadowMaxBuildings); ++i)
        include(x0, y0, x1, y1, st.main[i].points, st.main[i].count());
    for (int i = 0; i < std::min<int>(s.surroundingCount, kShadowMaxBuildings); ++i)
        include(x0, y0, x1, y1, st.surrounding[i].points, st.surrounding[i].count());
    for (int i = 0; i < std::min<int>(s.cliffCount, kShadowMaxCliffs); ++i)
        include(x0, y0, x1, y1, st.cliffs[i].points, 2);
    // The outlines of the chosen diagram reach beyond the buildings that cast them, so the diagram
    // has to be chosen before the window is worked out.
    forEachStudyOutline(st, [&](const StudyOutline& o) { include(x0, y0, x1, y1, o.points, o.count); });
    double rx0, ry0, rx1, ry1;
    // A regulation result counts only while it is shown, which the regulation command arranges
    // before it calls drawStudyPicture. The four numbers are read only if regulationExtent reports
    // success.
    if (const RegulationResult* reg = shownRegulation(); reg && regulationExtent(*reg, rx0, ry0, rx1, ry1)) {
        const PlanePoint corners[2] = {{rx0, ry0}, {rx1, ry1}};
        include(x0, y0, x1, y1, corners, 2);
    }
    if (x0 > x1) return false;
    const double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    // Ten percent is added in all, five on each side, and no side is shorter than 50, so a tiny
    // study still gets some ground around it.
    double w = std::max(50.0, (x1 - x0) * 1.1), h = std::max(50.0, (y1 - y0) * 1.1);
    const double aspect = static_cast<double>(r.width) / r.height;
    // Only the side that is too short is stretched, so nothing included is cut off. For a
    // 1600x1200 picture (aspect 1.333) and a study of 200 by 100, the margins give 220 by 110; the
    // ratio 2 is too wide, so the height becomes 165.
    if (w / h < aspect)
        w = h * aspect;
    else
        h = w / aspect;
    x0 = cx - w / 2;
    x1 = cx + w / 2;
    y0 = cy - h / 2;
    y1 = cy + h / 2;
    return true;
}

// May return null, which drawPicture checks. The default branch serves PNG; GeoJSON requests are
// written as text by runShadow and do not come here.
std::unique_ptr<QtDevice> makeDevice(const Request& r) {
    switch (r.format) {
    case Output::Pdf:
        return makePdfDevice(r.output, r.width, r.height, r.dpi);
    case Output::Svg:
        return makeSvgDevice(r.output, r.width, r.height, r.dpi);
    default:
        return std::make_unique<QtImageDevice>(r.width, r.height, r.width / r.dpi * 25.4,
                                               r.height / r.dpi * 25.4);
    }
}

// With withMap the caller must have started the engine and must release it afterwards. Without it
// the surface is set up and released in here. In both cases the study is loaded beforehand and
// released by the caller.
int drawPicture(const Request& r, bool withMap) {
    auto app = ensureGuiApplication();

    double x0, y0, x1, y1;
    // Tested before the device is made, so a study with nothing to show ends the command before an
    // output device exists.
    if (!studyWindow(r, x0, y0, x1, y1)) return fail("the study holds nothing to draw");
    std::unique_ptr<QtDevice> device = makeDevice(r);
    if (!device) return fail("cannot create \"" + r.output + "\"");
    setAreaSize(r.width, r.height);
    setDrawingOrigin(0, 0);
    measureDevice(*device);
    // With a map the surface is set up from the running engine; without one there is no data tree
    // to supply colours, so the study's colour numbers are given their own table.
    if (withMap)
        initSurface();
    else
        initSurfaceWithColours(kStudyColours);
    setDeviceViewport();
    // The width is passed in metres, while makeDevice works in millimetres: 1600 pixels at 96 dpi
    // are 0.4233 m.
    setViewPhysicalWidth(r.width / r.dpi * 0.0254);
    if (withMap) showWholeMap();
    // Set after showWholeMap, so that the window around the study is the one that remains.
    setWindow(x0, y0, x1, y1);
    RenderTargetSpec spec;
    spec.device = device.get();
    spec.width = r.width;
    spec.height = r.height;
    if (withMap) {
        // The selection is refreshed here, once the final window is in place, so the render target
        // is told not to do it again.
        refreshSelection(1);
        spec.refreshSelection = false;
        renderView(spec);
    } else {
        // The study alone: no map modules are connected, so not the ordered redraw.
        bindPaintDevice(device.get());
        setDeviceViewport();
        // Later calls paint over earlier ones: white ground first, then the study, then the
        // regulation diagram, and its key on top.
        fillWhite();
        drawShadowStudy();
        drawRegulationDiagram();
        drawRegulationKey();
        // Unbound before the device is finished and destroyed, so the drawing code is not left
        // bound to a device that is gone.
        unbindPaintDevice();
    }
    device->finish();
    int rc = 0;
    if (r.format == Output::Png && !device->image()->save(QString::fromStdString(r.output), "PNG"))
        rc = fail("cannot write \"" + r.output + "\"");
    device.reset();
    // With a map the caller's releaseEngine does the clearing up instead.
    if (!withMap) releaseSurface();
    return rc;
}

} // namespace

// The way in for the regulation command, which has already shown its result and checked the file
// ending; an ending other than .pdf or .svg is drawn as PNG. An empty size keeps 1600x1200. The
// return value is the command's exit code, 2 for a bad size.
int drawStudyPicture(const std::string& output, const std::string& size, bool withMap) {
    Request r;
    r.output = output;
    if (endsWithNoCase(output, ".pdf"))
        r.format = Output::Pdf;
    else if (endsWithNoCase(output, ".svg"))
        r.format = Output::Svg;
    else
        r.format = Output::Png;
    if (!size.empty()) {
        const size_t x = size.find('x');
        long w = 0, h = 0;
        if (x == std::string::npos || !parseWhole(size.substr(0, x), w) ||
            !parseWhole(size.substr(x + 1), h) || w < 16 || h < 16 || w > 20000 || h > 20000)
            return fail("--size takes WxH, each 16..20000", 2);
        r.width = static_cast<int>(w);
        r.height = static_cast<int>(h);
    }
    return drawPicture(r, withMap);
}

namespace {

// Takes one of three routes: a study file, which needs no engine; a data tree written as GeoJSON,
// which loads only the study; or a data tree drawn as a picture, which starts the whole engine for
// the map. In each the diagram is chosen after the study is loaded, so the command line has the
// last word.
int runShadow(const CliArgs& args) {
    std::string diagram;
    // Looked up before parse runs, because parse accepts only the options of the plain diagrams
    // and would refuse --hours, --limits and the other regulation options.
    if (optionValue(args, "--diagram", diagram) && (diagram == "equaltime" || diagram == "points"))
        return runRegulationShadow(args);
    Request r;
    const std::string problem = parse(args, r);
    if (!problem.empty()) return fail(problem + "\nusage: solvane-tool " + kUsage, 2);
    // Made absolute before the data tree is entered, so a relative path still refers to the
    // caller's directory.
    r.output = absolutePath(r.output);

    if (!r.study.empty()) {
        const std::string refused = loadStudyFile(r.study);
        if (!refused.empty()) return fail(refused);
        chooseDiagramOf(r);
        int rc = 0;
        if (r.format == Output::GeoJson) {
            // A negative result means the file was not written. The failure is only noted in rc,
            // so the study is released on this path too.
            if (writeFileAtomically(r.output, geoJson()) < 0) rc = fail("cannot write \"" + r.output + "\"");
        } else {
            rc = drawPicture(r, false);
        }
        releaseShadowStudy();
        return rc;
    }

    const std::string entered = enterDataTree(r.data);
    if (!entered.empty()) return fail(entered);
    if (r.format == Output::GeoJson) {
        loadTreeStudy();
        chooseDiagramOf(r);
        const int rc =
            writeFileAtomically(r.output, geoJson()) < 0 ? fail("cannot write \"" + r.output + "\"") : 0;
        releaseShadowStudy();
        return rc;
    }
    // Over the map: the engine starts on the tree (which loads the saved study).
    registerAllModules();
    // With a map drawPicture calls only renderView and does not draw the study itself, so the
    // study reaches the picture through this redraw step.
    registerShadowRedrawStep();
    setEngineReadOnly(true); // a drawing leaves the tree as it was
    const int started = initEngine();
    if (started != 0) {
        releaseShadowStudy();
        releaseEngine();
        return fail("start-up failed with code " + std::to_string(started));
    }
    chooseDiagramOf(r);
    const int rc = drawPicture(r, true);
    // The diagram chosen here is not the user's: the study is dropped, not saved, at the exit.
    releaseShadowStudy();
    releaseEngine();
    return rc;
}

// Registers one name for both families of diagrams; the regulation ones are reached through
// runShadow.
const CliRegistration reg{"shadow", kUsage, runShadow};

} // namespace
} // namespace solvane::cli
