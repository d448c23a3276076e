// solvane-tool shadow --diagram equaltime|points: the regulation diagrams of a study, as GeoJSON
// (x east, y north, EPSG:30169) or as a picture, with the verdict on standard output.

#include "core/config/syspath.h"
#include "core/startup/engine.h"
#include "platform/files.h"
#include "shadow/diagram/diagram.h"
#include "shadow/regulation/regulation_settings.h"
#include "shadow/regulation_view/regulation_view.h"
#include "shadow/study/shadow_study.h"
#include "shell/wiring/modules.h"
#include "tools/cli/shadow_cli.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>

namespace solvane::cli {
namespace {

using nlohmann::json;

// Shown only when the arguments are refused here. This command has no registration of its own,
// since runShadow passes its arguments on.
constexpr const char* kUsage =
    "shadow (--study FILE.json | --data DIR) --diagram equaltime|points [--plane M] [--hours 1,2,2.5,3,4,5] "
    "[--limits A,B] [--window 8-16] [--with-surrounding] [--points \"X,Y;X,Y\"] [--size WxH] "
    "-o FILE.geojson|FILE.png|FILE.pdf|FILE.svg";

// What to compute and where to write it; the numbers that steer the computation go into
// RegulationSettings instead. size stays as text because drawStudyPicture checks it, and
// withLimits records that a verdict was asked for.
struct Request {
    std::string study, data, output, size;
    RegulationDiagram kind = RegulationDiagram::EqualTime;
    bool picture = false;
    bool withLimits = false;
};

// "a,b,c" as numbers.
bool numberList(const std::string& text, char separator, std::vector<double>& out) {
    // Emptied first, because parse reuses one list for several options.
    out.clear();
    size_t start = 0;
    while (start <= text.size()) {
        // find gives npos after the last separator, and min turns that into the end of the text.
        // For "1,2.5" the first piece ends at 1 and start becomes 2; the second ends at 5 and
        // start becomes 6, past the end, which stops the loop.
        const size_t end = std::min(text.find(separator, start), text.size());
        double v = 0;
        if (!parseNumber(text.substr(start, end - start), v)) return false;
        out.push_back(v);
        start = end + 1;
    }
    return !out.empty();
}

// The options over the settings of the study. Empty, or what is wrong.
std::string parse(const CliArgs& args, Request& r, RegulationSettings& s) {
    // Writes to s only for options that are present, so each setting without an option keeps the
    // value it came in with. That is what allows a second run over the settings of the study.
    std::string problem = checkArguments(args,
                                         {"--study", "--data", "--diagram", "--plane", "--hours", "--limits",
                                          "--window", "--points", "--size", "-o"},
                                         {"--with-surrounding"});
    if (!problem.empty()) return problem;
    const bool fromFile = optionValue(args, "--study", r.study);
    const bool fromTree = optionValue(args, "--data", r.data);
    if (fromFile == fromTree) return "give either --study FILE.json or --data DIR";
    std::string v;
    optionValue(args, "--diagram", v);
    // runShadow passes on only equaltime and points, so anything but points is equaltime.
    r.kind = v == "points" ? RegulationDiagram::Points : RegulationDiagram::EqualTime;
    std::vector<double> list;
    if (optionValue(args, "--plane", v)) {
        double plane = 0;
        if (!parseNumber(v, plane) || plane < 0 || plane > 100)
            return "--plane takes a height in metres (0..100)";
        // Kept to a tenth of a metre: 2.46 becomes 24.6, rounds to 25 and is stored as 2.5.
        s.planeHeight = std::round(plane * 10) / 10;
    }
    if (optionValue(args, "--hours", v)) {
        if (!numberList(v, ',', list) || list.size() > static_cast<size_t>(kMaxEqualTimeLevels))
            return "--hours takes up to 12 hours, e.g. 1,2,2.5,3,4,5";
        // The negated test also refuses NaN, for which both comparisons are false.
        for (double h : list)
            if (!(h > 0 && h <= 24)) return "--hours: each hour above 0 and at most 24";
        s.hours = list;
    }
    if (optionValue(args, "--limits", v)) {
        // Exactly two numbers, the first for the 5 m line and the second for the 10 m line. Giving
        // them also asks for the verdict, through withLimits.
        if (!numberList(v, ',', list) || list.size() != 2 ||
            !(list[0] > 0 && list[1] > 0 && list[0] <= 24 && list[1] <= 24))
            return "--limits takes A,B: the hours allowed beyond the 5 m and the 10 m line";
        s.limit5m = list[0];
        s.limit10m = list[1];
        r.withLimits = true;
    }
    if (optionValue(args, "--window", v)) {
        // The minus sign is the separator here, so "8-16" splits into 8 and 16 and a negative hour
        // cannot be written. The start must lie strictly before the end.
        if (!numberList(v, '-', list) || list.size() != 2 ||
            !(list[0] >= 0 && list[0] < list[1] && list[1] <= 24))
            return "--window takes START-END in hours, e.g. 8-16";
        s.startHour = list[0];
        s.endHour = list[1];
    }
    if (hasFlag(args, "--with-surrounding")) s.combined = true;
    if (optionValue(args, "--points", v)) {
        // Points on the command line replace those of the study instead of being added to them.
        s.points.clear();
        size_t start = 0;
        while (start <= v.size()) {
            // Split twice, at the semicolons here and at the comma in numberList: "10,20;30,40"
            // gives the points (10, 20) and (30, 40).
            const size_t end = std::min(v.find(';', start), v.size());
            if (!numberList(v.substr(start, end - start), ',', list) || list.size() != 2 ||
                std::fabs(list[0]) > kMaxPlaneCoordinate || std::fabs(list[1]) > kMaxPlaneCoordinate)
                return "--points takes \"X,Y;X,Y;...\" (x east, y north)";
            // X is east here, unlike the --centre option of the render command, where X is north.
            s.points.push_back({list[0], list[1]});
            start = end + 1;
        }
        if (s.points.size() > static_cast<size_t>(kMaxRegulationPoints)) return "--points: at most 50 points";
    }
    if (r.kind == RegulationDiagram::Points && s.points.empty())
        return "--diagram points needs --points \"X,Y;...\"";
    optionValue(args, "--size", r.size);
    if (!optionValue(args, "-o", r.output) || r.output.empty()) return "-o FILE is required";
    if (endsWithNoCase(r.output, ".geojson") || endsWithNoCase(r.output, ".json"))
        r.picture = false;
    else if (endsWithNoCase(r.output, ".png") || endsWithNoCase(r.output, ".pdf") ||
             endsWithNoCase(r.output, ".svg"))
        r.picture = true;
    else
        return "the output file must end in .geojson, .png, .pdf or .svg";
    return {};
}

// Nests the coordinates as GeoJSON asks: polygons, then rings, then points. A single polygon is
// written as Polygon; several, or none at all, become a MultiPolygon, so an empty region still
// yields a geometry with an empty coordinate list.
json regionGeometry(const Region& region) {
    json polys = json::array();
    for (const RegionPolygon& p : region) {
        json rings = json::array();
        for (const auto& ring : p.rings) {
            json coords = json::array();
            for (const PlanePoint& q : ring) coords.push_back({q.x, q.y});
            rings.push_back(coords);
        }
        polys.push_back(rings);
    }
    if (polys.size() == 1) return {{"type", "Polygon"}, {"coordinates", polys[0]}};
    return {{"type", "MultiPolygon"}, {"coordinates", polys}};
}

// Works on the result passed in and not on the global study, and takes the plane, date and window
// from the settings stored with that result, so the file describes what was actually computed.
std::string geoJson(const RegulationResult& r) {
    json features = json::array();
    const RegulationSettings& s = r.settings;
    // The colour comes from the region's position in the list and not from its hours, so the order
    // of the regions matters.
    for (size_t k = 0; k < r.regions.size(); ++k)
        features.push_back({{"type", "Feature"},
                            {"geometry", regionGeometry(r.regions[k].region)},
                            {"properties",
                             {{"kind", "equalTime"},
                              {"hours", r.regions[k].hours},
                              {"plane", s.planeHeight},
                              {"colour", equalTimeColour(static_cast<int>(k))}}}});
    // The two lines are held as regions and therefore written as polygons, told apart from the
    // equal-time areas by their kind.
    if (r.hasLines) {
        features.push_back({{"type", "Feature"},
                            {"geometry", regionGeometry(r.line5m)},
                            {"properties", {{"kind", "line5m"}}}});
        features.push_back({{"type", "Feature"},
                            {"geometry", regionGeometry(r.line10m)},
                            {"properties", {{"kind", "line10m"}}}});
    }
    for (const PointShadow& p : r.points) {
        json intervals = json::array();
        // A braced pair of numbers becomes a JSON array. Only pairs that start with a string are
        // turned into objects by the library, which is how the members around this are built.
        for (const ShadowInterval& i : p.intervals) intervals.push_back({i.start, i.end});
        features.push_back(
            {{"type", "Feature"},
             {"geometry", {{"type", "Point"}, {"coordinates", {p.at.x, p.at.y}}}},
             {"properties", {{"kind", "pointShadow"}, {"intervals", intervals}, {"total", p.total}}}});
    }
    // The solar time, window and date stand beside the features because they hold for all of them.
    json root = {{"type", "FeatureCollection"},
                 {"crs", {{"type", "name"}, {"properties", {{"name", "EPSG:30169"}}}}},
                 {"solarTime", s.trueSolar ? "true" : "standard"},
                 {"window", {s.startHour, s.endHour}},
                 {"date", {{"month", s.month}, {"day", s.day}}},
                 {"features", features}};
    return root.dump(1) + "\n";
}

// The "regulation" member of the study file (defaults without one).
std::string settingsOfStudyFile(const std::string& path, RegulationSettings& s) {
    std::string error;
    const auto text = readInputFile(path, error);
    if (!text) return error;
    // With false as the third argument the parser reports bad text as a discarded value instead of
    // throwing.
    const json j = json::parse(*text, nullptr, false);
    // Text that is not a JSON object is not reported here; s stays as it is, and the caller runs
    // loadStudyFile on the same path afterwards.
    if (j.is_discarded() || !j.is_object() || !j.contains("regulation")) return {};
    if (regulationSettingsFromJson(j["regulation"], s, error) < 0) return path + ": regulation: " + error;
    return {};
}

// Prints the verdict, then writes the GeoJSON or draws the picture. The verdict line goes out
// first, so it appears even if the file cannot be written. withMap is passed on to the drawing and
// has no effect on GeoJSON.
int finish(const Request& r, const RegulationResult& result, bool withMap) {
    if (r.withLimits && result.hasVerdict) {
        const RegulationVerdict& v = result.verdict;
        std::printf("regulation plane=%s limits=%s,%s beyond5m=%s beyond10m=%s max5m=%s max10m=%s\n",
                    hoursText(result.settings.planeHeight).c_str(), hoursText(v.limit5m).c_str(),
                    hoursText(v.limit10m).c_str(), v.exceeded5m ? "exceeded" : "ok",
                    v.exceeded10m ? "exceeded" : "ok", hoursText(v.max5m).c_str(),
                    hoursText(v.max10m).c_str());
    }
    if (!r.picture) {
        RegulationResult out = result;
        if (r.withLimits && result.kind == RegulationDiagram::EqualTime) out.hasVerdict = false;
        if (writeFileAtomically(r.output, geoJson(out)) < 0) return fail("cannot write \"" + r.output + "\"");
        return 0;
    }
    // Must come before the drawing, because the window of the picture is widened to hold the
    // result that is shown. It is hidden again whether or not the drawing succeeded.
    setShownRegulation(result);
    const int rc = drawStudyPicture(r.output, r.size, withMap);
    hideRegulationDiagram();
    return rc;
}

// Computes what was asked: the diagram, and with --limits the verdict too (its equal-time lines
// are those of the hours list).
int compute(const Request& r, const RegulationSettings& s, RegulationResult& out) {
    // Returns 0, or the exit code of a failure already reported.
    std::string message;
    if (computeRegulation(shadowStudy(), s, r.kind, out, message) < 0) return fail(message);
    if (r.withLimits && r.kind == RegulationDiagram::EqualTime) {
        // The verdict is a computation of its own. Only its verdict is copied into out, so the
        // regions for the hours the user listed are kept. With the points diagram no such second
        // run is made.
        RegulationResult verdict;
        if (computeRegulation(shadowStudy(), s, RegulationDiagram::Verdict, verdict, message) < 0)
            return fail(message);
        out.verdict = verdict.verdict;
        out.hasVerdict = true;
    }
    return 0;
}

} // namespace

int runRegulationShadow(const CliArgs& args) {
    Request r;
    RegulationSettings s;
    // The settings come from the study first, then the options change them: parse twice.
    std::string problem = parse(args, r, s);
    if (!problem.empty()) return fail(problem + "\nusage: solvane-tool " + kUsage, 2);
    // Kept aside in absolute form, because each later parse writes the text as typed back into
    // r.output. It is resolved before the data tree is entered, so it refers to the caller's
    // directory.
    const std::string output = absolutePath(r.output);
    r.output = output;

    if (!r.study.empty()) {
        // The first parse has already written the options into s, so it is reset to the defaults
        // before the study's own settings are read.
        s = RegulationSettings{};
        problem = settingsOfStudyFile(r.study, s);
        if (!problem.empty()) return fail(problem);
        // The result is not looked at, since the same arguments passed the first time. This run is
        // for its effect on s: the options now override the study's settings.
        parse(args, r, s);
        r.output = output;
        const std::string refused = loadStudyFile(r.study);
        if (!refused.empty()) return fail(refused);
        RegulationResult result;
        int rc = compute(r, s, result);
        if (rc == 0) rc = finish(r, result, false);
        releaseShadowStudy();
        return rc;
    }

    const std::string entered = enterDataTree(r.data);
    if (!entered.empty()) return fail(entered);
    // Brings s up to date from the data tree and then lays the options over it. Both routes below
    // call it once the study is loaded, directly or by the engine's start. Refused settings are
    // only noted on standard error, which keeps them out of the verdict line on standard output,
    // and the run goes on.
    auto fromTree = [&]() {
        std::string note;
        loadRegulationSettings(lookupSystemPath("USRMAP"), note);
        if (!note.empty())
            std::fprintf(stderr, "solvane-tool: the regulation settings were refused (%s)\n", note.c_str());
        s = regulationSettings();
        parse(args, r, s);
        r.output = output;
    };
    // GeoJSON needs no map, so the study is loaded without starting the engine.
    if (!r.picture) {
        loadTreeStudy();
        fromTree();
        RegulationResult result;
        int rc = compute(r, s, result);
        if (rc == 0) rc = finish(r, result, false);
        releaseShadowStudy();
        return rc;
    }
    registerAllModules();
    registerShadowRedrawStep();
    // One registration more than the plain diagrams need. With a map drawPicture leaves all the
    // drawing to renderView, so the regulation result has to be hooked in before the engine
    // starts.
    registerRegulationDrawing();
    const int started = initEngine();
    if (started != 0) {
        // Study and engine are both released after a failed start too, as at the normal end.
        releaseShadowStudy();
        releaseEngine();
        return fail("start-up failed with code " + std::to_string(started));
    }
    fromTree();
    RegulationResult result;
    int rc = compute(r, s, result);
    // A failed computation skips the output but not the releases below.
    if (rc == 0) rc = finish(r, result, true);
    // Nothing of this run is the user's: the study is dropped, not saved, at the exit.
    releaseShadowStudy();
    releaseEngine();
    return rc;
}

} // namespace solvane::cli
