/*
 * Keeps the one set of regulation settings in memory, reads and writes it as JSON, and turns it
 * together with a shadow study into a computed diagram. loadRegulationSettings fills the shared
 * Store with the folder, the settings and the reason of a refusal; saveRegulationSettings writes
 * back to that same folder, so a load should come first. computeRegulation takes its buildings,
 * sun window and site through the same three helpers that regulationInputs uses, so the text kept
 * in a result describes the data the result was computed from.
 */
#include "shadow/regulation/regulation_settings.h"

#include "core/config/syspath.h"
#include "core/startup/engine.h"
#include "platform/files.h"
#include "platform/module_state.h"
#include "shadow/study/shadow_study.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace solvane {
namespace {

using nlohmann::json;

// Until a load has set dir, a save goes to regulation.json in the working directory.
struct Store {
    RegulationSettings settings;
    std::string dir = ".";
    std::string note;
};
// A function-local static is built at its first use, so it can be reached whatever the order in
// which static objects are initialised. Load and reset assign into this object and do not replace
// it, so a reference from regulationSettings() stays valid, though its contents change; references
// to elements of its vectors do not survive.
Store& store() {
    static Store s;
    return s;
}
const StateReset kStateReset{"shadow/regulation", [] { store() = Store{}; }};

// No year is kept with the date, so 29 February is accepted. The month is tested first because it
// indexes the table.
bool validDate(int month, int day) {
    static const int days[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month >= 1 && month <= 12 && day >= 1 && day <= days[month - 1];
}

// out is already overwritten when the test for a finite value fails, so the callers pass a scratch
// value and not live settings.
bool number(const json& j, double& out) {
    if (!j.is_number()) return false;
    out = j.get<double>();
    return std::isfinite(out);
}

bool point(const json& j, PlanePoint& p) {
    return j.is_array() && j.size() == 2 && number(j[0], p.x) && number(j[1], p.y);
}

} // namespace

// All members are read into a local object that is moved to out only after the last check, which
// is what keeps out untouched on failure. An absent member takes the default of
// RegulationSettings, not the value out held before.
int regulationSettingsFromJson(const json& j, RegulationSettings& out, std::string& error) {
    if (!j.is_object()) {
        error = "the settings are not an object";
        return -1;
    }
    RegulationSettings s;
    auto fail = [&](const std::string& what) {
        error = what;
        return -1;
    };
    if (j.contains("date")) {
        const json& d = j["date"];
        // The integer test goes by the JSON type, so 12.0 is refused although its value is whole.
        if (!d.is_object() || !d.contains("month") || !d.contains("day") || !d["month"].is_number_integer() ||
            !d["day"].is_number_integer())
            return fail("date: month and day must be whole numbers");
        s.month = d["month"].get<int>();
        s.day = d["day"].get<int>();
        if (!validDate(s.month, s.day)) return fail("date: no such day");
    }
    if (j.contains("window")) {
        const json& w = j["window"];
        // The size is tested before the elements are read, and the range only after both are known
        // to be numbers. A window over midnight, such as 22 to 6, is refused because the start
        // must lie before the end.
        if (!w.is_array() || w.size() != 2 || !number(w[0], s.startHour) || !number(w[1], s.endHour) ||
            !(s.startHour >= 0 && s.startHour < s.endHour && s.endHour <= 24))
            return fail("window: two hours, start before end, within 0-24");
    }
    if (j.contains("solarTime")) {
        const json& t = j["solarTime"];
        // This compares with a JSON string, so the boolean true is refused.
        if (t == "true")
            s.trueSolar = true;
        else if (t == "standard")
            s.trueSolar = false;
        else
            return fail("solarTime: \"true\" or \"standard\"");
    }
    if (j.contains("plane")) {
        if (!number(j["plane"], s.planeHeight) || s.planeHeight < 0 || s.planeHeight > 100)
            return fail("plane: a height of 0-100 m");
        // Rounds to the tenth that the dialog shows: 4.04 becomes 40.4, then 40, then 4.0. The
        // conditions dialog rounds in the same way, so both routes give the same value.
        s.planeHeight = std::round(s.planeHeight * 10) / 10;
    }
    if (j.contains("hours")) {
        const json& h = j["hours"];
        if (!h.is_array() || h.empty() || h.size() > static_cast<size_t>(kMaxEqualTimeLevels))
            return fail("hours: 1 to 12 numbers");
        // The default settings already hold six hours, which must go before the given ones are
        // added. edgeWidths and points start empty and need no such step.
        s.hours.clear();
        for (const json& v : h) {
            double x = 0;
            // The bound here is a whole day, whatever the window; the conditions dialog is
            // stricter and stops at the window's length.
            if (!number(v, x) || !(x > 0 && x <= 24)) return fail("hours: each above 0 and at most 24");
            s.hours.push_back(x);
        }
    }
    if (j.contains("limits")) {
        const json& l = j["limits"];
        if (!l.is_array() || l.size() != 2 || !number(l[0], s.limit5m) || !number(l[1], s.limit10m) ||
            !(s.limit5m > 0 && s.limit10m > 0 && s.limit5m <= 24 && s.limit10m <= 24))
            return fail("limits: two hours above 0");
    }
    if (j.contains("combined")) {
        if (!j["combined"].is_boolean()) return fail("combined: true or false");
        s.combined = j["combined"].get<bool>();
    }
    if (j.contains("edgeWidths")) {
        const json& e = j["edgeWidths"];
        if (!e.is_array() || e.size() > static_cast<size_t>(kMaxEdgeWidths))
            return fail("edgeWidths: at most 256 widths");
        for (const json& v : e) {
            double x = 0;
            if (!number(v, x) || x < 0 || x > 1000) return fail("edgeWidths: each 0-1000 m");
            s.edgeWidths.push_back(x);
        }
    }
    if (j.contains("points")) {
        const json& p = j["points"];
        if (!p.is_array() || p.size() > static_cast<size_t>(kMaxRegulationPoints))
            return fail("points: at most 50 points");
        for (const json& v : p) {
            PlanePoint q;
            if (!point(v, q)) return fail("points: each [x, y]");
            s.points.push_back(q);
        }
    }
    out = std::move(s);
    return 0;
}

// Every setting is written, also those at their defaults. regulationInputs builds on this object,
// so a new setting that affects a result has to be added here, or a change of it would not show in
// that text.
json regulationSettingsToJson(const RegulationSettings& s) {
    json j;
    j["date"] = {{"month", s.month}, {"day", s.day}};
    j["window"] = {s.startHour, s.endHour};
    j["solarTime"] = s.trueSolar ? "true" : "standard";
    j["plane"] = s.planeHeight;
    j["hours"] = s.hours;
    j["limits"] = {s.limit5m, s.limit10m};
    j["combined"] = s.combined;
    j["edgeWidths"] = s.edgeWidths;
    json pts = json::array();
    for (const PlanePoint& p : s.points) pts.push_back({p.x, p.y});
    j["points"] = pts;
    return j;
}

RegulationSettings& regulationSettings() {
    return store().settings;
}

const std::string& regulationLoadNote() {
    return store().note;
}

int loadRegulationSettings(const std::string& dir, std::string& note) {
    Store& st = store();
    // The folder is remembered before the file is looked for, so a missing or refused file still
    // leaves a place to save to. The next save then replaces a refused file with the settings in
    // memory.
    st.dir = dir.empty() ? "." : dir;
    st.settings = RegulationSettings{};
    note.clear();
    const std::string path = joinPath(st.dir, kRegulationFileName);
    if (!fileExists(path)) return 0;
    const auto text = readWholeFile(path);
    std::string error;
    // Starting at -1 lets the unreadable and the malformed case set only the error text.
    int rc = -1;
    if (!text) {
        error = "cannot be read";
    } else {
        // The last argument turns exceptions off; malformed text comes back as a discarded value
        // instead.
        const json j = json::parse(*text, nullptr, false);
        if (j.is_discarded())
            error = "not valid JSON";
        else
            rc = regulationSettingsFromJson(j, st.settings, error);
    }
    if (rc < 0) {
        st.settings = RegulationSettings{};
        note = path + ": " + error;
    }
    st.note = note;
    return rc;
}

int saveRegulationSettings() {
    const Store& st = store();
    return writeFileAtomically(joinPath(st.dir, kRegulationFileName),
                               regulationSettingsToJson(st.settings).dump(2) + "\n");
}

void registerRegulationSettingsStep() {
    addStartupAction(kStepShadowStudy, [] {
        std::string note;
        loadRegulationSettings(lookupSystemPath("USRMAP"), note);
        return 0; // a refused file only means the defaults
    });
    // The note is read when the reporter runs, not when it is registered, so registering before
    // the load has run is fine.
    addInfoReporter([](std::vector<std::string>& lines) {
        if (!store().note.empty()) lines.push_back("regulation settings refused: " + store().note);
    });
}

// ---- From the study -----------------------------------------------------------------------------

std::vector<RegulationBuilding> regulationBuildings(const ShadowStudy& study, bool combined) {
    std::vector<RegulationBuilding> out;
    const ShadowSettings& s = study.settings;
    auto add = [&](const ShadowFigure& f, double height) {
        RegulationBuilding b;
        // The count is clamped to the array's size, so a study with a bad count cannot make the
        // copy run past the points; a negative count gives an empty footprint.
        b.footprint.assign(f.points, f.points + std::clamp<int>(f.count(), 0, kShadowMaxPoints));
        b.height = height;
        out.push_back(std::move(b));
    };
    for (int i = 0; i < std::clamp<int>(s.mainCount, 0, kShadowMaxBuildings); ++i)
        add(study.main[i], s.mainHeights[i]);
    if (combined)
        for (int i = 0; i < std::clamp<int>(s.surroundingCount, 0, kShadowMaxBuildings); ++i)
            add(study.surrounding[i], s.surroundingHeights[i]);
    return out;
}

SunWindow regulationWindow(const ShadowStudy& study, const RegulationSettings& r) {
    SunWindow w;
    w.month = r.month;
    w.day = r.day;
    w.startHour = r.startHour;
    w.endHour = r.endHour;
    w.trueSolar = r.trueSolar;
    w.latitude = study.settings.latitude;
    w.longitude = study.settings.longitude;
    // Exactly 0, 0 counts as no location. The site comes before the first main building, and if
    // figureLocation does not succeed the window keeps 0, 0.
    if (w.latitude == 0.0 && w.longitude == 0.0) {
        // A study without a location takes it from its site or first building, as the study does.
        const ShadowFigure* f = study.settings.siteSet > 0     ? &study.site
                                : study.settings.mainCount > 0 ? &study.main[0]
                                                               : nullptr;
        double lat = 0, lon = 0;
        if (f && figureLocation(f->points, f->count(), lat, lon) == 0) w.latitude = lat, w.longitude = lon;
    }
    return w;
}

std::vector<PlanePoint> regulationSite(const ShadowStudy& study) {
    if (study.settings.siteSet <= 0) return {};
    const ShadowFigure& f = study.site;
    return std::vector<PlanePoint>(f.points, f.points + std::clamp<int>(f.count(), 0, kShadowMaxPoints));
}

// The format always leaves two decimals, so stripping zeros stops at the point at the latest and
// cannot eat into the whole part: "10.00" becomes "10." and then "10", while "2.50" becomes "2.5".
std::string hoursText(double hours) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", hours);
    std::string s = buf;
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

} // namespace solvane

namespace solvane {

// Object keys are kept sorted by the JSON library, so equal data gives equal text. The location is
// the resolved one, so a location taken from the site or a building enters too. All settings go
// in, whatever the kind: new points change the text of an equal-time diagram as well.
std::string regulationInputs(const ShadowStudy& study, const RegulationSettings& settings,
                             RegulationDiagram kind) {
    nlohmann::json j = regulationSettingsToJson(settings);
    j["kind"] = static_cast<int>(kind);
    const SunWindow w = regulationWindow(study, settings);
    j["location"] = {w.latitude, w.longitude};
    nlohmann::json b = nlohmann::json::array();
    for (const RegulationBuilding& r : regulationBuildings(study, settings.combined)) {
        nlohmann::json pts = nlohmann::json::array();
        for (const PlanePoint& p : r.footprint) pts.push_back({p.x, p.y});
        b.push_back({{"h", r.height}, {"p", pts}});
    }
    j["buildings"] = b;
    nlohmann::json site = nlohmann::json::array();
    for (const PlanePoint& p : regulationSite(study)) site.push_back({p.x, p.y});
    j["site"] = site;
    return j.dump();
}

int computeRegulation(const ShadowStudy& study, const RegulationSettings& settings, RegulationDiagram kind,
                      RegulationResult& out, std::string& message) {
    // kind, settings and inputs are filled before the checks, so after a -1 out holds these but no
    // finished result.
    out = RegulationResult{};
    out.kind = kind;
    out.settings = settings;
    out.inputs = regulationInputs(study, settings, kind);
    const std::vector<RegulationBuilding> buildings = regulationBuildings(study, settings.combined);
    if (buildings.empty()) {
        message = "主影響建物が設定されていません";
        return -1;
    }
    const std::vector<PlanePoint> site = regulationSite(study);
    // The outline is taken as a closed ring whose last point repeats the first, so a triangle has
    // four points. Only the verdict insists on a site; an equal-time diagram without one just has
    // no lines.
    if (kind == RegulationDiagram::Verdict && site.size() < 4) {
        message = "敷地形状が設定されていません";
        return -1;
    }
    if (kind == RegulationDiagram::Points && settings.points.empty()) {
        message = "日影時間を求める点がありません";
        return -1;
    }
    ShadowHours shadows(buildings, settings.planeHeight, regulationWindow(study, settings));
    if (kind == RegulationDiagram::Points) {
        for (const PlanePoint& p : settings.points) {
            PointShadow s;
            s.at = p;
            s.total = shadows.hoursAt(p, &s.intervals);
            out.points.push_back(std::move(s));
        }
        return 0;
    }
    if (site.size() >= 4) {
        out.line5m = siteOffsetLine(site, settings.edgeWidths, 5.0);
        out.line10m = siteOffsetLine(site, settings.edgeWidths, 10.0);
        out.hasLines = !out.line5m.empty() && !out.line10m.empty();
    }
    if (kind == RegulationDiagram::Verdict) {
        if (!out.hasLines) {
            message = "敷地形状から 5m / 10m ラインを作れません";
            return -1;
        }
        // The regions keep the order of the list, so regions[0] belongs to the 5 m limit and
        // regions[1] to the 10 m limit.
        out.regions = shadows.equalTimeRegions({settings.limit5m, settings.limit10m});
        out.verdict = shadows.verdict(out.line5m, out.line10m, settings.limit5m, settings.limit10m);
        out.hasVerdict = true;
    } else {
        out.regions = shadows.equalTimeRegions(settings.hours);
    }
    return 0;
}

std::string verdictText(const RegulationVerdict& v) {
    return std::string(v.ok() ? "適合" : "不適合") + "（5mライン超 " + hoursText(v.max5m) + "時間／規制 " +
           hoursText(v.limit5m) + "時間、10mライン超 " + hoursText(v.max10m) + "時間／規制 " +
           hoursText(v.limit10m) + "時間）";
}

} // namespace solvane
