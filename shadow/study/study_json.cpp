/*
 * Translates between JSON text and the current shadow study. Import runs in two stages: parse()
 * checks the whole document and gathers it in a Description, then apply() clears the study and
 * replays the description through the study's setter calls. A refusal in the first stage is thrown
 * as JsonRefusal and turned into error text, so it cannot leave a half-changed study. Export goes
 * the other way, reading the study record directly and writing the member names that parse()
 * reads.
 */
#include "shadow/study/study_json.h"

#include "shadow/study/shadow_study.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace solvane {
namespace {

using nlohmann::json;

// Raised inside the parser only; importStudyJson turns it into its error text.
struct JsonRefusal {
    // Path of the offending value inside the document, such as "main[2].points"; the source name
    // is put in front of it later.
    std::string where;
    std::string what;
};

// Because it never returns, callers can use a pointer or value straight after the check that would
// have refused it.
[[noreturn]] void refuse(const std::string& where, const std::string& what) {
    throw JsonRefusal{where, what};
}

// Extends a path by one member: "main[2]" and "points" give "main[2].points", while an empty path
// gives the bare name.
std::string member(const std::string& where, const char* name) {
    return where.empty() ? std::string(name) : where + "." + name;
}

// Gives a pointer into the parsed document, valid while that document lives, or nullptr when the
// member is absent. A member that is present with the value null is still found, so "site": null
// is refused as a non-object instead of counting as left out.
const json* find(const json& object, const char* name) {
    auto it = object.find(name);
    return it == object.end() ? nullptr : &*it;
}

// Accepts whole and fractional JSON numbers alike, so 10 and 10.0 both pass as a height.
double number(const json& v, const std::string& where) {
    if (!v.is_number()) refuse(where, "a number is needed");
    const double d = v.get<double>();
    if (!std::isfinite(d)) refuse(where, "a finite number is needed");
    return d;
}

// Tests the JSON type, not the value: 12 passes, but 12.0 is stored as a floating-point number and
// is refused. Both bounds are inclusive, and callers rely on them when they narrow the result with
// a cast.
long integer(const json& v, const std::string& where, long lo, long hi) {
    if (!v.is_number_integer()) refuse(where, "a whole number is needed");
    const long n = v.get<long>();
    if (n < lo || n > hi)
        refuse(where, std::to_string(n) + " outside " + std::to_string(lo) + ".." + std::to_string(hi));
    return n;
}

// Hands back its argument so that the check can wrap a value inside another call.
const json& object(const json& v, const std::string& where) {
    if (!v.is_object()) refuse(where, "an object is needed");
    return v;
}

// A bad coordinate is reported by its own index: a string as the y of the fourth site point is
// named "site.points[3][1]".
PlanePoint point(const json& v, const std::string& where) {
    if (!v.is_array() || v.size() != 2) refuse(where, "a point [x, y] is needed");
    return PlanePoint{number(v[0], where + "[0]"), number(v[1], where + "[1]")};
}

// One parsed ring with its header values. The height is filled in by buildings(); for the site and
// the target it stays 0 and is not used.
struct Figure {
    ShadowFigureHeader header;
    std::vector<PlanePoint> points;
    double height = 0.0;
};

// Reads the part that the site, the target and the buildings share. The caller must already have
// checked that owner is an object.
Figure ring(const json& owner, const std::string& where) {
    Figure f;
    const json* pts = find(owner, "points");
    const std::string at = member(where, "points");
    if (!pts) refuse(where, "\"points\" is missing");
    if (!pts->is_array()) refuse(at, "an array of points is needed");
    // The size limits come before the loop, so an oversized array is refused without copying its
    // points.
    if (pts->size() > static_cast<size_t>(kShadowMaxPoints))
        refuse(at,
               std::to_string(pts->size()) + " points (at most " + std::to_string(kShadowMaxPoints) + ")");
    // The closing point counts too, so the smallest ring is a triangle: three corners plus the
    // repeated first one.
    if (pts->size() < 4) refuse(at, std::to_string(pts->size()) + " points (a ring needs at least 4)");
    for (size_t i = 0; i < pts->size(); ++i)
        f.points.push_back(point((*pts)[i], at + "[" + std::to_string(i) + "]"));
    if (!(f.points.front() == f.points.back()))
        refuse(at, "the ring is not closed (the last point must repeat the first)");
    constexpr long kMax = std::numeric_limits<std::int32_t>::max(),
                   kMin = std::numeric_limits<std::int32_t>::min();
    // Both header values are optional; without them the header keeps its initial values. The int32
    // limits make the narrowing casts lossless.
    if (const json* e = find(owner, "element"))
        f.header.first = static_cast<std::int32_t>(integer(*e, member(where, "element"), kMin, kMax));
    if (const json* c = find(owner, "code"))
        f.header.second = static_cast<std::int32_t>(integer(*c, member(where, "code"), kMin, kMax));
    return f;
}

// A missing member and an empty array both give an empty vector, for which apply() skips the whole
// building sequence.
std::vector<Figure> buildings(const json& root, const char* name) {
    std::vector<Figure> out;
    const json* set = find(root, name);
    if (!set) return out;
    if (!set->is_array()) refuse(name, "an array of buildings is needed");
    if (set->size() > static_cast<size_t>(kShadowMaxBuildings))
        refuse(name, std::to_string(set->size()) + " buildings (at most " +
                         std::to_string(kShadowMaxBuildings) + ")");
    for (size_t i = 0; i < set->size(); ++i) {
        const std::string where = std::string(name) + "[" + std::to_string(i) + "]";
        Figure f = ring(object((*set)[i], where), where);
        const json* h = find((*set)[i], "height");
        if (!h) refuse(where, "\"height\" is missing");
        f.height = number(*h, member(where, "height"));
        out.push_back(std::move(f));
    }
    return out;
}

struct Cliff {
    PlanePoint start, end;
    double startDiff = 0.0, endDiff = 0.0;
};

// The initial values here are what an omitted member means, since apply() passes most of them on
// without asking whether they were given. Where absence must stay distinguishable, the field is a
// std::optional.
struct Description {
    int month = 0, day = 0;
    int solarTime = 0;
    std::optional<Figure> site;
    double plannedHeight = 0.0;
    std::vector<Figure> main, surrounding;
    std::optional<Figure> target;
    std::vector<Cliff> cliffs;
    int siteEdgeMode = 2, mainEdgeMode = 0;
    std::optional<std::pair<double, double>> location;
    int diagramKind = 0, value1 = 0, value2 = 0;
};

Description parse(const json& root) {
    Description d;
    object(root, "the file");
    if (const json* date = find(root, "date")) {
        object(*date, "date");
        const json* m = find(*date, "month");
        const json* dd = find(*date, "day");
        if (!m || !dd) refuse("date", "\"month\" and \"day\" are needed");
        d.month = static_cast<int>(integer(*m, "date.month", 1, 12));
        // The description has no year, so 29 February is accepted. The month must be checked first
        // because it indexes this table: month 2 with day 30 is refused as "30 outside 1..29".
        static const int kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        d.day = static_cast<int>(integer(*dd, "date.day", 1, kDays[d.month - 1]));
    }
    if (const json* st = find(root, "solarTime")) {
        // A JSON value that is not a string compares unequal to both words, so the boolean true
        // ends in the refusal as well.
        if (*st == "standard")
            d.solarTime = 0;
        else if (*st == "true")
            d.solarTime = 1;
        else
            refuse("solarTime", "\"standard\" or \"true\" is needed");
    }
    if (const json* site = find(root, "site")) {
        d.site = ring(object(*site, "site"), "site");
        if (const json* h = find(*site, "plannedHeight")) d.plannedHeight = number(*h, "site.plannedHeight");
    }
    d.main = buildings(root, "main");
    d.surrounding = buildings(root, "surrounding");
    if (const json* t = find(root, "target")) d.target = ring(object(*t, "target"), "target");
    if (const json* cliffs = find(root, "cliffs")) {
        if (!cliffs->is_array()) refuse("cliffs", "an array of cliffs/walls is needed");
        if (cliffs->size() > static_cast<size_t>(kShadowMaxCliffs))
            refuse("cliffs", std::to_string(cliffs->size()) + " cliffs/walls (at most " +
                                 std::to_string(kShadowMaxCliffs) + ")");
        for (size_t i = 0; i < cliffs->size(); ++i) {
            const std::string where = "cliffs[" + std::to_string(i) + "]";
            const json& c = object((*cliffs)[i], where);
            Cliff cl;
            // All four names are checked before any is read, because operator[] on a const json
            // object has undefined behaviour for a missing key.
            for (const char* name : {"start", "end", "startDiff", "endDiff"})
                if (!find(c, name)) refuse(where, std::string("\"") + name + "\" is missing");
            cl.start = point(c["start"], member(where, "start"));
            cl.end = point(c["end"], member(where, "end"));
            cl.startDiff = number(c["startDiff"], member(where, "startDiff"));
            cl.endDiff = number(c["endDiff"], member(where, "endDiff"));
            d.cliffs.push_back(cl);
        }
    }
    if (const json* m = find(root, "siteEdgeMode"))
        d.siteEdgeMode = static_cast<int>(integer(*m, "siteEdgeMode", 0, 3));
    if (const json* m = find(root, "mainEdgeMode"))
        d.mainEdgeMode = static_cast<int>(integer(*m, "mainEdgeMode", 0, 1));
    if (const json* loc = find(root, "location")) {
        object(*loc, "location");
        const json* lat = find(*loc, "lat");
        const json* lon = find(*loc, "lon");
        if (!lat || !lon) refuse("location", "\"lat\" and \"lon\" are needed");
        const double la = number(*lat, "location.lat"), lo = number(*lon, "location.lon");
        if (la < -90 || la > 90) refuse("location.lat", "outside -90..90");
        // The range admits both -180..180 and 0..360 notation; the value is passed on as written,
        // with no conversion between them.
        if (lo < -180 || lo > 360) refuse("location.lon", "outside -180..360");
        d.location = std::make_pair(la, lo);
    }
    if (const json* dg = find(root, "diagram")) {
        object(*dg, "diagram");
        const json* k = find(*dg, "kind");
        if (!k) refuse("diagram", "\"kind\" is missing");
        d.diagramKind = static_cast<int>(integer(*k, "diagram.kind", 0, 3));
        // Limited to the 16-bit range because apply() casts both values to std::int16_t.
        if (const json* v = find(*dg, "value1"))
            d.value1 = static_cast<int>(integer(*v, "diagram.value1", -32768, 32767));
        if (const json* v = find(*dg, "value2"))
            d.value2 = static_cast<int>(integer(*v, "diagram.value2", -32768, 32767));
    }
    return d;
}

int count(const Figure& f) {
    return static_cast<int>(f.points.size());
}

// Expects a Description from parse(), whose range checks make the narrowing casts here lossless.
// Clearing comes first, since it would otherwise wipe what the later calls set.
void apply(const Description& d) {
    clearShadowStudy();
    setSolarTimeMode(d.solarTime);
    setShadowDate(static_cast<std::int16_t>(d.month), static_cast<std::int16_t>(d.day));
    setSiteEdgeMode(static_cast<std::int16_t>(d.siteEdgeMode));
    setMainEdgeMode(static_cast<std::int16_t>(d.mainEdgeMode));
    if (d.site) {
        setSiteFigure(d.site->header, d.site->points.data(), count(*d.site));
        setPlannedHeight(d.plannedHeight);
        confirmSite();
    }
    if (!d.main.empty()) {
        beginMainBuildings();
        for (const Figure& f : d.main) addMainBuilding(f.header, f.points.data(), count(f));
        endMainBuildings();
        // Heights are matched to buildings by index, so they must follow the order of the add
        // calls above. They are in place before the confirmation; parse() has already limited the
        // count to kShadowMaxBuildings.
        for (size_t i = 0; i < d.main.size(); ++i) mainHeightsArray()[i] = d.main[i].height;
        confirmMainBuildings();
    }
    if (!d.surrounding.empty()) {
        beginSurroundingBuildings();
        for (const Figure& f : d.surrounding) addSurroundingBuilding(f.header, f.points.data(), count(f));
        endSurroundingBuildings();
        for (size_t i = 0; i < d.surrounding.size(); ++i)
            surroundingHeightsArray()[i] = d.surrounding[i].height;
    }
    if (d.target) setTargetFigure(d.target->header, d.target->points.data(), count(*d.target));
    for (const Cliff& c : d.cliffs) {
        // The heights are set anew for each cliff, directly before the wall they belong to is
        // added.
        setCliffHeights(c.startDiff, c.endDiff);
        addCliffWallAt(c.start, c.end);
    }
    if (d.location) setStudyLocation(d.location->first, d.location->second);
    setDiagram(static_cast<std::int16_t>(d.diagramKind), static_cast<std::int16_t>(d.value1),
               static_cast<std::int16_t>(d.value2));
}

json points(const PlanePoint* p, int n) {
    json a = json::array();
    for (int i = 0; i < n; ++i) a.push_back({p[i].x, p[i].y});
    return a;
}

// The counterpart of ring(): it writes the points and both header values, even when the latter are
// zero.
json figure(const ShadowFigure& f) {
    json o;
    o["points"] = points(f.points, f.count());
    o["element"] = f.header.first;
    o["code"] = f.header.second;
    return o;
}

} // namespace

int importStudyJson(const std::string& text, const std::string& source, std::string& error) {
    json root;
    try {
        root = json::parse(text);
    } catch (const json::parse_error& e) {
        error = source + ": not valid JSON at byte " + std::to_string(e.byte);
        return -1;
    } catch (const json::exception& e) {
        // Reached for errors other than syntax, for example a number such as 1e999 that does not
        // fit a double.
        error = source + ": not valid JSON (" + e.what() + ")";
        return -1;
    }
    try {
        // parse() has returned completely before apply() starts, which is what keeps the study
        // unchanged on a refusal.
        apply(parse(root));
    } catch (const JsonRefusal& r) {
        error = source + ": " + r.where + ": " + r.what;
        return -1;
    } catch (const json::exception& e) {
        error = source + ": " + e.what();
        return -1;
    }
    return 0;
}

std::string exportStudyJson() {
    const ShadowStudy& st = shadowStudy();
    const ShadowSettings& s = st.settings;
    json root = json::object();
    if (s.month > 0 || s.day > 0) root["date"] = {{"month", s.month}, {"day", s.day}};
    root["solarTime"] = st.solarTimeMode == 1 ? "true" : "standard";
    if (s.siteSet > 0) {
        json site = figure(st.site);
        site["plannedHeight"] = s.plannedHeight;
        root["site"] = site;
    }
    // Expects figs and heights to be parallel arrays with at least n entries each.
    auto set = [](const ShadowFigure* figs, const double* heights, int n) {
        json a = json::array();
        for (int i = 0; i < n; ++i) {
            json b = figure(figs[i]);
            b["height"] = heights[i];
            a.push_back(b);
        }
        return a;
    };
    // The cap keeps the loop inside the limit even if the stored counter is larger; the
    // surrounding buildings and cliffs are capped in the same way.
    if (s.mainCount > 0)
        root["main"] = set(st.main, s.mainHeights, std::min<int>(s.mainCount, kShadowMaxBuildings));
    if (s.surroundingCount > 0)
        root["surrounding"] =
            set(st.surrounding, s.surroundingHeights, std::min<int>(s.surroundingCount, kShadowMaxBuildings));
    if (s.targetSet > 0) root["target"] = figure(st.target);
    if (s.cliffCount > 0) {
        json a = json::array();
        for (int i = 0; i < std::min<int>(s.cliffCount, kShadowMaxCliffs); ++i) {
            const CliffWall& c = st.cliffs[i];
            a.push_back({{"start", {c.points[0].x, c.points[0].y}},
                         {"end", {c.points[1].x, c.points[1].y}},
                         {"startDiff", s.cliffHeights[i].startDiff},
                         {"endDiff", s.cliffHeights[i].endDiff}});
        }
        root["cliffs"] = a;
    }
    root["siteEdgeMode"] = s.siteEdgeMode;
    root["mainEdgeMode"] = s.mainEdgeMode;
    // Written unconditionally, so importing this text again takes the explicit location and not
    // the location rule.
    root["location"] = {{"lat", s.latitude}, {"lon", s.longitude}};
    // Kind 0 is the import default, so it can be omitted; its two values are then not written and
    // come back as 0.
    if (s.diagramKind != 0)
        root["diagram"] = {{"kind", s.diagramKind}, {"value1", s.diagramValue1}, {"value2", s.diagramValue2}};
    // nlohmann::json sorts object keys, so members appear alphabetically and not in the order they
    // were set above.
    return root.dump(2) + "\n";
}

} // namespace solvane
