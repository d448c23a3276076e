/*
 * Holds the program's single sun-shadow study and changes it through small operations on one
 * lazily created object. A pick stores figures, the heights follow, and a confirm or end step
 * derives the location and the offset edge lines from them, so the height has to be set before the
 * confirm step that uses it. Counts and set flags decide which stored figures are valid; dropping
 * something resets these and leaves the old points in place. Loading clears the study and hands it
 * to the file reader; releasing it invalidates the references and pointers given out earlier.
 */
#include "shadow/study/shadow_study.h"

#include "platform/module_state.h"

#include "shadow/study/study_internal.h"

#include "core/coords/coords.h"
#include "core/geometry/plane_geometry.h"
#include "engine/view/view_transform.h"
#include "platform/ui.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace solvane {
namespace {

// Owns the study. Null before first use and again after releaseShadowStudy, so code that must not
// create one asks study_detail::studyExists first.
std::unique_ptr<ShadowStudy> g_study;

// Creates the study with defaults on first access. This allocation throws when memory runs out,
// unlike ensureStudy, which start-up uses to report the failure as a code.
ShadowStudy& study() {
    if (!g_study) g_study.reset(new ShadowStudy());
    return *g_study;
}

void storeFigure(ShadowFigure& figure, const ShadowFigureHeader& header, const PlanePoint* points,
                 int count) {
    // The caller's count replaces the header's own pointCount, because ShadowFigure::count() reads
    // it from there. The callers check count against kShadowMaxPoints first; nothing is checked
    // here.
    figure.header = header;
    figure.header.pointCount = static_cast<std::int16_t>(count);
    std::copy(points, points + count, figure.points);
}

// Drops the edge lists and both values derived from them together, so mainEdgesBuilt cannot stay
// true over freed arrays.
void freeMainEdges(ShadowStudy& s) {
    for (auto& list : s.mainEdges) {
        list.edges.reset();
        list.count = 0;
    }
    s.mainEdgesBuilt = false;
    s.largestMainPointCount = 0;
}

} // namespace

const ShadowStudy& shadowStudy() {
    return study();
}
const ShadowSettings& shadowSettings() {
    return study().settings;
}

// ---- Derived values ---------------------------------------------------------------------------

int figureLocation(const PlanePoint* points, int count, double& latitude, double& longitude) {
    // A closed outline (0,0), (10,0), (10,6), (0,6), (0,0) has count 5; the box covers the first 4
    // points and the centre is (5,3). On failure the two outputs are left unwritten.
    if (count < 1) return -1;
    PlanePoint centre = points[0];
    if (count >= 3) {
        // The closing point repeats the first and is left out of the box.
        const PlaneBox box = boundingBox(count - 1, points);
        centre = PlanePoint{(box.xmin + box.xmax) / 2.0, (box.ymin + box.ymax) / 2.0};
    }
    double phi = 0.0, lambda = 0.0;
    int iterations = 0;
    // The conversion takes the plane y before x and returns radians, which are turned into degrees
    // below.
    if (planeToGeographic(kMapZone, centre.y, centre.x, phi, lambda, iterations) < 0) return -1;
    latitude = phi * 180.0 / kPi;
    longitude = lambda * 180.0 / kPi;
    return 0;
}

namespace {
// When the figure gives no location, the previous latitude and longitude stay as they were.
void locateFrom(const ShadowFigure& figure) {
    ShadowSettings& st = study().settings;
    double lat = 0.0, lon = 0.0;
    if (figureLocation(figure.points, figure.count(), lat, lon) == 0) {
        st.latitude = lat;
        st.longitude = lon;
    }
}
} // namespace

// The count is zeroed first, so each early return leaves the study without site edge lines.
void rebuildSiteEdges() {
    ShadowStudy& s = study();
    s.siteEdgeCount = 0;
    const ShadowSettings& st = s.settings;
    // The negated comparison also turns away a planned height that is not a number, which a plain
    // "less than" test would let through.
    if (st.siteSet <= 0 || !(st.plannedHeight >= kMinPlannedHeight) || s.site.count() < 2) return;
    // Edge lines lie outside a counterclockwise figure; a clockwise site is walked the other way.
    PlanePoint ccw[kShadowMaxPoints];
    counterclockwiseCopy(s.site.count(), s.site.points, ccw);
    // The same outline is offset at the planned height and at twice that: 10 m gives lines at 10
    // and 20. One count, taken from the second call, serves both lists.
    buildOffsetEdges(s.site.count(), ccw, st.plannedHeight, s.siteH);
    s.siteEdgeCount = buildOffsetEdges(s.site.count(), ccw, 2.0 * st.plannedHeight, s.site2H);
}

// Starts from freed lists, so it can be called again after heights or figures change. Returns 0,
// also when there are no main buildings, or -1 when an allocation fails.
int rebuildMainEdges() {
    ShadowStudy& s = study();
    freeMainEdges(s);
    const int count = s.settings.mainCount;
    int largest = 0;
    for (int i = 0; i < count; ++i) {
        const ShadowFigure& f = s.main[i];
        // Taken before the skip below, so figures too short for an edge still count towards the
        // largest size.
        largest = std::max(largest, f.count());
        if (f.count() < 2) continue;
        // An outline of n points, closing point included, has n - 1 edges: 5 points need room for
        // 4. The skip above keeps this size at 1 or more.
        OffsetEdge* edges = new (std::nothrow) OffsetEdge[f.count() - 1];
        if (!edges) {
            // Without memory the study keeps no main-building edge lines.
            freeMainEdges(s);
            return -1;
        }
        s.mainEdges[i].edges.reset(edges);
        PlanePoint ccw[kShadowMaxPoints];
        counterclockwiseCopy(f.count(), f.points, ccw);
        // The offset distance is the magnitude of the height, so an entry of -12 gives lines at
        // 12.
        s.mainEdges[i].count = buildOffsetEdges(f.count(), ccw, std::fabs(s.settings.mainHeights[i]), edges);
    }
    s.mainEdgesBuilt = count > 0;
    s.largestMainPointCount = largest;
    return 0;
}

// ---- Settings ---------------------------------------------------------------------------------

void clearShadowStudy() {
    ShadowStudy& s = study();
    // Figure points, pendingCliff and the folder are not touched. With flags and counts back at 0
    // the old figures no longer belong to the study.
    s.settings = ShadowSettings{};
    s.diagramShown = 0;
    s.siteEdgeCount = 0;
    freeMainEdges(s);
}

int setSiteFigure(const ShadowFigureHeader& header, const PlanePoint* points, int count) {
    ShadowStudy& s = study();
    // The old site is dropped before the count is checked, so a rejected figure leaves no site
    // set. The planned height goes too and must be given again before confirmSite.
    dropSite();
    if (count < 0 || count > kShadowMaxPoints) return -1;
    storeFigure(s.site, header, points, count);
    return 0;
}

void setPlannedHeight(double height) {
    study().settings.plannedHeight = height;
}

// Expects setSiteFigure and then setPlannedHeight to have run. siteSet has to be 1 before
// rebuildSiteEdges, which otherwise builds nothing.
void confirmSite() {
    ShadowStudy& s = study();
    s.settings.siteSet = 1;
    locateFrom(s.site);
    rebuildSiteEdges();
}

void dropSite() {
    ShadowStudy& s = study();
    s.settings.siteSet = 0;
    s.settings.plannedHeight = 0.0;
    s.siteEdgeCount = 0;
}

// Heights are matched to buildings by index, so they are cleared with the count; a leftover height
// would otherwise pass to the next building stored at that index.
void beginMainBuildings() {
    ShadowStudy& s = study();
    freeMainEdges(s);
    s.settings.mainCount = 0;
    std::fill(std::begin(s.settings.mainHeights), std::end(s.settings.mainHeights), 0.0);
}

int addMainBuilding(const ShadowFigureHeader& header, const PlanePoint* points, int count) {
    ShadowSettings& st = study().settings;
    if (st.mainCount >= kShadowMaxBuildings || count < 0 || count > kShadowMaxPoints) return -1;
    // The current count is the index of the free slot. It is raised only after the figure is
    // stored, so a rejected building changes nothing.
    storeFigure(study().main[st.mainCount], header, points, count);
    return ++st.mainCount;
}

void endMainBuildings() {
    ShadowStudy& s = study();
    // The site takes precedence as the source of the location; the first main building serves only
    // while no site is set.
    if (s.settings.mainCount > 0 && s.settings.siteSet <= 0) locateFrom(s.main[0]);
}

void confirmMainBuildings() {
    rebuildMainEdges();
}

void dropMainBuildings() {
    beginMainBuildings();
}

void beginSurroundingBuildings() {
    ShadowSettings& st = study().settings;
    st.surroundingCount = 0;
    std::fill(std::begin(st.surroundingHeights), std::end(st.surroundingHeights), 0.0);
}

int addSurroundingBuilding(const ShadowFigureHeader& header, const PlanePoint* points, int count) {
    ShadowSettings& st = study().settings;
    if (st.surroundingCount >= kShadowMaxBuildings || count < 0 || count > kShadowMaxPoints) return -1;
    storeFigure(study().surrounding[st.surroundingCount], header, points, count);
    return ++st.surroundingCount;
}

void endSurroundingBuildings() {
    ShadowStudy& s = study();
    // Last in the order of precedence: site, then main buildings, then surrounding ones.
    if (s.settings.surroundingCount > 0 && s.settings.siteSet <= 0 && s.settings.mainCount <= 0)
        locateFrom(s.surrounding[0]);
}

void dropSurroundingBuildings() {
    beginSurroundingBuildings();
}

// Gives direct write access to the settings. Edge lines already built do not follow a changed
// height until confirmMainBuildings runs.
double* mainHeightsArray() {
    return study().settings.mainHeights;
}
double* surroundingHeightsArray() {
    return study().settings.surroundingHeights;
}

int setTargetFigure(const ShadowFigureHeader& header, const PlanePoint* points, int count) {
    ShadowStudy& s = study();
    // Cleared before the check, so a rejected figure also removes the previous target.
    s.settings.targetSet = 0;
    if (count < 2 || count > kShadowMaxPoints) return -1;
    storeFigure(s.target, header, points, count);
    s.settings.targetSet = 1;
    return 0;
}

void clearTarget() {
    study().settings.targetSet = 0;
}

void setFlatTerrain() {
    ShadowSettings& st = study().settings;
    st.terrainKind = 0;
    st.cliffCount = 0;
    std::fill(std::begin(st.cliffHeights), std::end(st.cliffHeights), CliffHeights{});
}

void setCliffHeights(double startDiff, double endDiff) {
    // The pair stays pending after use, so several walls added in a row share it until it is set
    // again.
    study().pendingCliff = CliffHeights{startDiff, endDiff};
}

int addCliffWallAt(PlanePoint start, PlanePoint end) {
    ShadowStudy& s = study();
    ShadowSettings& st = s.settings;
    if (st.cliffCount >= kShadowMaxCliffs) return -1;
    CliffWall& c = s.cliffs[st.cliffCount];
    // Sequence numbers start at 1: the first wall, at index 0, gets number 1, code 0 and two
    // points.
    c.header = ShadowFigureHeader{st.cliffCount + 1, 0, 2, 0};
    c.points[0] = start;
    c.points[1] = end;
    st.cliffHeights[st.cliffCount] = s.pendingCliff;
    ++st.cliffCount;
    st.terrainKind = 1;
    return 0;
}

int addCliffWall(DevicePoint start, DevicePoint end) {
    // Tested here as well, so a full list returns before the view transform is used.
    if (study().settings.cliffCount >= kShadowMaxCliffs) return -1;
    return addCliffWallAt(deviceToWorld(start.x, start.y), deviceToWorld(end.x, end.y));
}

void setShadowDate(std::int16_t month, std::int16_t day, Ui* ui) {
    ShadowSettings& st = study().settings;
    st.month = month;
    st.day = day;
    if (ui) ui->setTopPane(0, "日影日付が設定されました");
}

int solarTimeMode() {
    return study().solarTimeMode;
}
void setSolarTimeMode(int mode) {
    // Any value other than 1 selects standard time.
    study().solarTimeMode = mode == 1 ? 1 : 0;
}
void setSiteEdgeMode(std::int16_t mode) {
    study().settings.siteEdgeMode = mode;
}
void setMainEdgeMode(std::int16_t mode) {
    study().settings.mainEdgeMode = mode;
}

// Hands out a pointer to a constant table, which the caller must not free. Other kinds set it to
// null and return 0.
int diagramTable(int kind, const int** values) {
    if (kind == 1) {
        *values = kMeasurementHeights;
        return kMeasurementHeightCount;
    }
    if (kind == 2) {
        *values = kDiagramHours;
        return kDiagramHourCount;
    }
    *values = nullptr;
    return 0;
}

int chooseDiagram(int kind, int index) {
    const int* values = nullptr;
    const int n = diagramTable(kind, &values);
    // An unknown kind has n = 0, so this test rejects it whatever the index. Kind 1 with index 11
    // stores 12 m; kind 2 with index 3 stores 11 o'clock.
    if (index < 0 || index >= n) return -1;
    ShadowSettings& st = study().settings;
    st.diagramKind = static_cast<std::int16_t>(kind);
    st.diagramValue1 = static_cast<std::int16_t>(values[index]);
    return 0;
}

int chooseTimeHeightDiagram(int hourIndex, int heightIndex) {
    if (hourIndex < 0 || hourIndex >= kDiagramHourCount || heightIndex < 0 ||
        heightIndex >= kMeasurementHeightCount)
        return -1;
    ShadowSettings& st = study().settings;
    // Both indices are checked before anything is stored. Indices 4 and 12 give 12 o'clock at a
    // height of 15 m.
    st.diagramKind = 3;
    st.diagramValue1 = static_cast<std::int16_t>(kDiagramHours[hourIndex]);
    st.diagramValue2 = static_cast<std::int16_t>(kMeasurementHeights[heightIndex]);
    return 0;
}

void setDiagramShown(int shown) {
    study().diagramShown = shown > 0 ? 1 : 0;
}

void setDiagram(std::int16_t kind, std::int16_t value1, std::int16_t value2) {
    ShadowSettings& st = study().settings;
    st.diagramKind = kind;
    st.diagramValue1 = value1;
    st.diagramValue2 = value2;
}

void setStudyLocation(double latitude, double longitude) {
    ShadowSettings& st = study().settings;
    st.latitude = latitude;
    st.longitude = longitude;
}

// ---- Start-up and exit ------------------------------------------------------------------------

namespace {
// Allocates without throwing, so loadShadowStudy can return kShadowLoadNoMemory.
ShadowStudy* ensureStudy() {
    if (!g_study) g_study.reset(new (std::nothrow) ShadowStudy());
    return g_study.get();
}
} // namespace

bool study_detail::studyExists() {
    return g_study != nullptr;
}

int loadShadowStudy(const std::string& userMapDirectory) {
    ShadowStudy* s = ensureStudy();
    if (!s) return kShadowLoadNoMemory;
    // Reset here because clearShadowStudy keeps the solar-time mode.
    s->solarTimeMode = 0;
    s->userMapDirectory = userMapDirectory.empty() ? std::string(".") : userMapDirectory;
    s->loadNote.clear();
    clearShadowStudy();
    return study_detail::loadStudyFiles(*s);
}

void releaseShadowStudy() {
    // The next access through study() creates a fresh study with defaults.
    g_study.reset();
}

namespace {
// Back to the state before start-up (tests run it around every case).
const StateReset kStateReset{"shadow/study", [] { releaseShadowStudy(); }};
} // namespace

} // namespace solvane
