#include "shadow/diagram/diagram.h"

#include "engine/primitives/primitives.h"
#include "engine/view/redraw.h"
#include "engine/view/view_transform.h"
#include "core/geometry/plane_geometry.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

namespace solvane {

const char* studyOutlineKindName(StudyOutlineKind kind) {
    switch (kind) {
    case StudyOutlineKind::Shadow:
        return "shadow";
    case StudyOutlineKind::CliffShadow:
        return "cliffShadow";
    case StudyOutlineKind::SiteH:
        return "siteH";
    case StudyOutlineKind::Site2H:
        return "site2H";
    case StudyOutlineKind::MainH:
        return "mainH";
    }
    return "";
}

const char* studyOutlineSetName(StudyOutlineSet set) {
    switch (set) {
    case StudyOutlineSet::Main:
        return "main";
    case StudyOutlineSet::Surrounding:
        return "surrounding";
    case StudyOutlineSet::None:
        break;
    }
    return nullptr;
}

namespace {

// The sun of one diagram hour, reduced to what the shadows need.
struct DiagramSun {
    bool up = false;
    double direction = 0.0; // degrees
    double tanAltitude = 0.0;
};

DiagramSun sunAtHour(const ShadowStudy& study, const SunDate& date, int hour) {
    const ShadowSettings& s = study.settings;
    const double phi = s.latitude * kPi / 180.0;
    const double h =
        diagramHourAngle(hour, study.solarTimeMode, s.longitude, date.equationOfTime) * kPi / 180.0;
    const SunPosition p = sunAltitudeAzimuth(phi, date.declination, h);
    DiagramSun sun;
    sun.tanAltitude = std::tan(p.altitude);
    sun.up = p.altitude > 0.0;
    sun.direction = shadowDirection(p.azimuth);
    return sun;
}

// Working buffers of one diagram: the building turned counterclockwise, its facings, and an
// outline with room for its loop removal.
struct ShadowBuffers {
    PlanePoint figure[kShadowMaxPoints];
    std::int16_t facing[kShadowMaxPoints];
    PlanePoint outline[prismOutlineCapacity(kShadowMaxPoints) + 1];
};

struct BuildingRef {
    const ShadowFigure* figure;
    double height;
    StudyOutlineSet set;
    int index;
};

template <typename Each> void forEachBuilding(const ShadowStudy& study, Each&& each) {
    const ShadowSettings& s = study.settings;
    for (int i = 0; i < std::min<int>(s.mainCount, kShadowMaxBuildings); ++i)
        each(BuildingRef{&study.main[i], s.mainHeights[i], StudyOutlineSet::Main, i});
    for (int i = 0; i < std::min<int>(s.surroundingCount, kShadowMaxBuildings); ++i)
        each(BuildingRef{&study.surrounding[i], s.surroundingHeights[i], StudyOutlineSet::Surrounding, i});
}

// Shadow of one building on the plane planeHeight. With facingReady the buffers hold the
// building's counterclockwise copy and its facing for this sun already.
void buildingShadow(const BuildingRef& b, const DiagramSun& sun, double planeHeight, bool facingReady,
                    ShadowBuffers& w, StudyOutline o, const StudyOutlineVisitor& visit) {
    const int n = b.figure->count();
    if (n < 2 || !sun.up) return;
    const double length = shadowLength(b.height, planeHeight, sun.tanAltitude);
    if (length < 0) return;
    if (!facingReady) {
        counterclockwiseCopy(n, b.figure->points, w.figure);
        edgeFacing(n, w.figure, sun.direction, w.facing);
    }
    int m = prismShadowOutline(n, w.figure, sun.direction, w.facing, length, w.outline);
    m = removeOutlineLoops(m, w.outline);
    o.kind = StudyOutlineKind::Shadow;
    o.set = b.set;
    o.index = b.index;
    o.points = w.outline;
    o.count = m;
    visit(o);
}

void cliffShadows(const ShadowStudy& study, const DiagramSun& sun, double planeHeight, StudyOutline o,
                  const StudyOutlineVisitor& visit) {
    if (!sun.up) return;
    const ShadowSettings& s = study.settings;
    PlanePoint out[5];
    for (int i = 0; i < std::min<int>(s.cliffCount, kShadowMaxCliffs); ++i) {
        const CliffWall& c = study.cliffs[i];
        const int m =
            cliffShadow(c.points[0], c.points[1], s.cliffHeights[i].startDiff, s.cliffHeights[i].endDiff,
                        planeHeight, sun.direction, sun.tanAltitude, out);
        if (m <= 0) continue;
        o.kind = StudyOutlineKind::CliffShadow;
        o.set = StudyOutlineSet::None;
        o.index = i;
        o.colour = kCliffShadowColour;
        o.points = out;
        o.count = m;
        visit(o);
    }
}

} // namespace

void forEachDiagramOutline(const ShadowStudy& study, const StudyOutlineVisitor& visit) {
    const ShadowSettings& s = study.settings;
    if (s.month < 1 || s.day < 1 || s.diagramKind < 1) return;
    SunDate date;
    if (sunForDate(s.month, s.day, date) < 0) return;
    auto w = std::make_unique<ShadowBuffers>();
    StudyOutline o;
    switch (s.diagramKind) {
    case 1: {
        const double plane = s.diagramValue1;
        for (int k = 0; k < kDiagramHourCount; ++k) {
            const int hour = kDiagramHours[k];
            const DiagramSun sun = sunAtHour(study, date, hour);
            o.hour = hour;
            o.plane = s.diagramValue1;
            o.colour = kDiagramHourColours[k];
            forEachBuilding(
                study, [&](const BuildingRef& b) { buildingShadow(b, sun, plane, false, *w, o, visit); });
            cliffShadows(study, sun, plane, o, visit);
        }
        break;
    }
    case 2: {
        const DiagramSun sun = sunAtHour(study, date, s.diagramValue1);
        o.hour = s.diagramValue1;
        o.colour = kPlaneShadowColour;
        forEachBuilding(study, [&](const BuildingRef& b) {
            if (!(b.height >= 0.0) || b.figure->count() < 2) return;
            counterclockwiseCopy(b.figure->count(), b.figure->points, w->figure);
            edgeFacing(b.figure->count(), w->figure, sun.direction, w->facing);
            for (int j = 0; j < kMeasurementHeightCount; ++j) {
                o.plane = kMeasurementHeights[j];
                buildingShadow(b, sun, kMeasurementHeights[j], true, *w, o, visit);
            }
        });
        for (int j = 0; j < kMeasurementHeightCount; ++j) {
            o.plane = kMeasurementHeights[j];
            cliffShadows(study, sun, kMeasurementHeights[j], o, visit);
        }
        break;
    }
    case 3: {
        const DiagramSun sun = sunAtHour(study, date, s.diagramValue1);
        const double plane = s.diagramValue2;
        o.hour = s.diagramValue1;
        o.plane = s.diagramValue2;
        o.colour = kPlaneShadowColour;
        forEachBuilding(study,
                        [&](const BuildingRef& b) { buildingShadow(b, sun, plane, false, *w, o, visit); });
        cliffShadows(study, sun, plane, o, visit);
        break;
    }
    default:
        break;
    }
}

int forEachStudyOutline(const ShadowStudy& study, const StudyOutlineVisitor& visit) {
    const ShadowSettings& s = study.settings;
    int rc = 0;
    // Main-building edge lines, at each building's own height.
    if (s.mainEdgeMode > 0 && study.mainEdgesBuilt && study.largestMainPointCount > 3) {
        const int capacity = kEdgeLinePointsPerPoint * study.largestMainPointCount;
        std::unique_ptr<PlanePoint[]> buf(new (std::nothrow) PlanePoint[capacity]);
        if (!buf) {
            rc = -1;
        } else {
            for (int i = 0; i < std::min<int>(s.mainCount, kShadowMaxBuildings); ++i) {
                const OffsetEdgeList& list = study.mainEdges[i];
                if (!list.edges || list.count < 1) continue;
                const int m = offsetOutline(list.count, list.edges.get(), buf.get(), capacity);
                if (m <= 0) continue;
                StudyOutline o;
                o.kind = StudyOutlineKind::MainH;
                o.set = StudyOutlineSet::Main;
                o.index = i;
                o.colour = kEdgeHColour;
                o.points = buf.get();
                o.count = m;
                visit(o);
            }
        }
    }
    // Site edge lines at H and 2H.
    if (s.plannedHeight >= kMinPlannedHeight && s.siteSet > 0 && s.siteEdgeMode > 0 &&
        study.siteEdgeCount > 0) {
        const int capacity = kEdgeLinePointsPerPoint * study.site.count();
        std::unique_ptr<PlanePoint[]> buf(new (std::nothrow) PlanePoint[capacity]);
        if (!buf) {
            rc = -1;
        } else {
            auto line = [&](const OffsetEdge* edges, StudyOutlineKind kind, int colour) {
                const int m = offsetOutline(study.siteEdgeCount, edges, buf.get(), capacity);
                if (m <= 0) return;
                StudyOutline o;
                o.kind = kind;
                o.colour = colour;
                o.points = buf.get();
                o.count = m;
                visit(o);
            };
            if (s.siteEdgeMode == 1 || s.siteEdgeMode == 3)
                line(study.siteH, StudyOutlineKind::SiteH, kEdgeHColour);
            if (s.siteEdgeMode == 2 || s.siteEdgeMode == 3)
                line(study.site2H, StudyOutlineKind::Site2H, kEdge2HColour);
        }
    }
    if (study.diagramShown >= 1 && (s.siteSet >= 1 || s.mainCount >= 1 || s.surroundingCount >= 1))
        forEachDiagramOutline(study, visit);
    return rc;
}

// ---- Drawing ----------------------------------------------------------------------------------

namespace {

bool meetsView(const PlanePoint* points, int count) {
    if (count < 1) return false;
    const PlaneBox b = boundingBox(count, points);
    return boxMeetsView(b.xmin, b.ymin, b.xmax, b.ymax) != 0;
}

void drawHatched(const ShadowFigure& f, int colour, int fillKind, double hatchAngle) {
    if (!meetsView(f.points, f.count())) return;
    setOutlineMode(0);
    setFillKind(fillKind);
    setFillColor(colour);
    setOutlineColor(colour);
    setOutlineOn();
    setOutlineWidth(1);
    setHatchAngle(hatchAngle);
    drawArea(f.count(), f.points);
}

void drawSurrounding(const ShadowFigure& f) {
    drawHatched(f, kSurroundingColour, kFillHatch, 0.0);
}
void drawMain(const ShadowFigure& f) {
    drawHatched(f, kMainColour, kFillHatch, 90.0);
}

void drawOutline(const StudyOutline& o) {
    if (!meetsView(o.points, o.count)) return;
    switch (o.kind) {
    case StudyOutlineKind::Shadow:
    case StudyOutlineKind::CliffShadow:
        setOutlineMode(0);
        setFillKind(kFillNone);
        setFillColor(o.colour);
        setOutlineColor(o.colour);
        setOutlineOn();
        setOutlineWidth(1);
        drawArea(o.count, o.points);
        break;
    case StudyOutlineKind::SiteH:
    case StudyOutlineKind::Site2H:
    case StudyOutlineKind::MainH:
        setLinePattern(0);
        setLineWidth(kEdgeLineWidth);
        setLineColor(o.colour);
        drawPolyline(o.count, o.points);
        setLineWidth(1);
        break;
    }
}

void (*g_overlay)() = nullptr;

void redrawHook(const RedrawContext&) {
    drawShadowStudy();
    if (g_overlay) g_overlay();
}

} // namespace

void drawShadowStudy() {
    const ShadowStudy& study = shadowStudy();
    const ShadowSettings& s = study.settings;
    if (s.targetSet > 0) drawHatched(study.target, kTargetColour, kFillCrossHatch, 0.0);
    for (int i = 0; i < std::min<int>(s.surroundingCount, kShadowMaxBuildings); ++i)
        drawSurrounding(study.surrounding[i]);
    for (int i = 0; i < std::min<int>(s.mainCount, kShadowMaxBuildings); ++i) drawMain(study.main[i]);
    if (s.cliffCount > 0) {
        setLinePattern(0);
        setLineWidth(1);
        setLineColor(kCliffColour);
        for (int i = 0; i < std::min<int>(s.cliffCount, kShadowMaxCliffs); ++i)
            if (meetsView(study.cliffs[i].points, 2)) drawPolyline(2, study.cliffs[i].points);
    }
    if (s.siteSet > 0 && meetsView(study.site.points, study.site.count())) {
        setLinePattern(0);
        setLineWidth(kSiteLineWidth);
        setLineColor(kSiteColour);
        drawPolyline(study.site.count(), study.site.points);
        setLineWidth(1);
    }
    forEachStudyOutline(study, drawOutline);
}

void drawBuildingNow(int kind, int i) {
    const ShadowStudy& study = shadowStudy();
    if (i < 0 || i >= kShadowMaxBuildings) return;
    if (kind == 1)
        drawMain(study.main[i]);
    else if (kind == 2)
        drawSurrounding(study.surrounding[i]);
}

void setShadowOverlay(void (*draw)()) {
    g_overlay = draw;
}

void registerShadowRedrawStep() {
    registerRedrawStep(RedrawStep::ShadowStudy, redrawHook);
}

} // namespace solvane
