#pragma once
// The settings of the regulation shadow diagrams, kept beside the shadow study: the date, the time
// window and clock, the measurement plane, the hours of the equal-time lines, the limit pair, the
// combined switch, the relaxation width of each site edge and the chosen points. They live in
// "regulation.json" of the user-map folder, rewritten whole (temporary file, then rename) after
// every change; the same object travels as "regulation" in the study JSON of the command line.
//
// Also here: what the computation takes from the study (the buildings, the sun window, the site).

#include "shadow/regulation/regulation.h"

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <vector>

namespace solvane {

struct ShadowStudy;

inline constexpr const char* kRegulationFileName = "regulation.json";
inline constexpr double kRegulationPlanePresets[] = {1.5, 4.0, 6.5};
inline constexpr double kDefaultEqualTimeHours[] = {1, 2, 2.5, 3, 4, 5};
struct LimitPair {
    double beyond5m;
    double beyond10m;
};
// The usual limit pairs; the last three apply in Hokkaido.
inline constexpr LimitPair kLimitPairs[] = {{3, 2}, {4, 2.5}, {5, 3}};
inline constexpr LimitPair kHokkaidoLimitPairs[] = {{2, 1.5}, {3, 2}, {4, 3}};
inline constexpr int kMaxEqualTimeLevels = 12;
inline constexpr int kMaxRegulationPoints = 50;
inline constexpr int kMaxEdgeWidths = 256;

struct RegulationSettings {
    int month = 12;
    int day = 22;
    double startHour = 8.0;
    double endHour = 16.0;
    bool trueSolar = true;
    double planeHeight = 4.0; // metres, one decimal
    std::vector<double> hours{std::begin(kDefaultEqualTimeHours), std::end(kDefaultEqualTimeHours)};
    double limit5m = 3.0;
    double limit10m = 2.0;
    bool combined = false;          // the surrounding buildings shade too
    std::vector<double> edgeWidths; // road or water width facing site edge k, metres (0: none)
    std::vector<PlanePoint> points; // the points of the point shadows
    friend bool operator==(const RegulationSettings&, const RegulationSettings&) = default;
};

// The settings from JSON; every member is optional (defaults). 0, or -1 with error naming the
// member at fault, settings then unchanged.
int regulationSettingsFromJson(const nlohmann::json& j, RegulationSettings& settings, std::string& error);
nlohmann::json regulationSettingsToJson(const RegulationSettings& settings);

// The program's settings (defaults until loaded).
RegulationSettings& regulationSettings();
// Reads "regulation.json" of dir. A missing file gives the defaults (0); a damaged one is refused
// (-1): the defaults are used and note says why. The folder is remembered for saving.
int loadRegulationSettings(const std::string& dir, std::string& note);
// Writes the program's settings to the remembered folder. 0 or -1.
int saveRegulationSettings();
// Registers the load with the start-up step of the shadow study.
void registerRegulationSettingsStep();
// Why the file was refused at start-up, else empty.
const std::string& regulationLoadNote();

// What the computation takes from the study: the main buildings with their heights (and the
// surrounding ones when combined), the sun window with the study's location (the site's or first
// building's when the study has none), and the site outline.
std::vector<RegulationBuilding> regulationBuildings(const ShadowStudy& study, bool combined);
SunWindow regulationWindow(const ShadowStudy& study, const RegulationSettings& settings);
std::vector<PlanePoint> regulationSite(const ShadowStudy& study);

// The hours as text: "2.5" for 2.5, "3" for 3.0, two decimals at most.
std::string hoursText(double hours);

} // namespace solvane

namespace solvane {

enum class RegulationDiagram { None = 0, EqualTime = 1, Verdict = 2, Points = 3 };

struct PointShadow {
    PlanePoint at;
    double total = 0.0;
    std::vector<ShadowInterval> intervals;
};

// One computed regulation diagram of the study.
struct RegulationResult {
    RegulationDiagram kind = RegulationDiagram::None;
    RegulationSettings settings;          // what it was computed with
    std::vector<EqualTimeRegion> regions; // equal-time diagram: every hour; verdict: the two limits
    bool hasLines = false;                // a site is set: the 5 m and 10 m lines
    Region line5m, line10m;
    bool hasVerdict = false;
    RegulationVerdict verdict;
    std::vector<PointShadow> points;
    std::string inputs; // the study and settings it was computed from (to tell when it is stale)
};

// The study's figures, heights and the settings as one text: equal texts give equal results.
std::string regulationInputs(const ShadowStudy& study, const RegulationSettings& settings,
                             RegulationDiagram kind);

// Computes a diagram: the equal-time regions of settings.hours (EqualTime) or of the two limits
// (Verdict) with the lines when a site is set, the verdict (Verdict; needs a site), or the point
// shadows of settings.points (Points). 0, or -1 with a message (Japanese) when the study lacks
// what the diagram needs.
int computeRegulation(const ShadowStudy& study, const RegulationSettings& settings, RegulationDiagram kind,
                      RegulationResult& out, std::string& message);

// "適合" or "不適合" with the hours found beyond each line and the limits.
std::string verdictText(const RegulationVerdict& verdict);

} // namespace solvane
