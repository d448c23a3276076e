/*
 * Computes the edge lines and shadow outlines of the shadow study and draws them on the map, with
 * a key in the corner of the view. forEachStudyOutline walks the outlines and hands them one at a
 * time to a visitor; drawShadowStudy draws the picked figures first and then passes drawOutline as
 * that visitor. The points of an outline lie in a buffer that the next one may overwrite, so a
 * visitor has to use or copy them before it returns. registerShadowRedrawStep ties both drawings
 * to the redraw, where the optional overlays follow them.
 */
#include "shadow/diagram/diagram.h"

#include "core/geometry/plane_geometry.h"
#include "engine/font/stroke_font.h"
#include "engine/primitives/primitives.h"
#include "engine/surface/surface.h"
#include "engine/view/redraw.h"
#include "engine/view/view_transform.h"
#include "platform/text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <new>
#include <string>

namespace solvane {

// A kind without a case gives an empty string, whereas studyOutlineSetName answers with null.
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

// None has no name and gives null, so a caller must test the result before using it as text.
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
    // True only with the sun strictly above the horizon. The shadow functions test it before they
    // use tanAltitude, which is not positive when the sun is at or just below the horizon.
    bool up = false;
    double direction = 0.0; // degrees
    double tanAltitude = 0.0;
};

// Latitude and hour angle are turned from degrees into radians here, 36 degrees becoming about
// 0.628, while the declination is passed on as sunForDate gave it. The hour angle depends on the
// solar-time mode, so the same hour can give another sun when the mode changes.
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

// Points into the study without owning anything, so it is good only while the study stays in
// place. The index counts within its own set, not across both.
struct BuildingRef {
    const ShadowFigure* figure;
    double height;
    StudyOutlineSet set;
    int index;
};

// Visits the main buildings before the surrounding ones. The counts are capped at
// kShadowMaxBuildings, so a larger stored count does not lead past that many entries.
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
    // A negative length means no shadow on this plane; a length of exactly 0 still goes on to an
    // outline.
    if (length < 0) return;
    // Prepared buffers fit one building under one sun only. Passing facingReady after either has
    // changed would cast the shadow of the earlier figure.
    if (!facingReady) {
        counterclockwiseCopy(n, b.figure->points, w.figure);
        edgeFacing(n, w.figure, sun.direction, w.facing);
    }
    int m = prismShadowOutline(n, w.figure, sun.direction, w.facing, length, w.outline);
    // Works within the same buffer and returns a new count, which is the one the visitor must get.
    m = removeOutlineLoops(m, w.outline);
    // The outline came in by value with hour, plane and colour already set by the caller; what is
    // filled in here does not flow back to it.
    o.kind = StudyOutlineKind::Shadow;
    o.set = b.set;
    o.index = b.index;
    o.points = w.outline;
    o.count = m;
    visit(o);
}

// Takes the same preset outline as buildingShadow but replaces its colour, so cliff shadows look
// alike at every hour. The points live in a local array and are gone once the function returns.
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
        // A cliff without a shadow is passed over and the following ones are still tried.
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

// The diagram kind decides what varies. Kind 1 keeps one plane and runs through the hours, kind 2
// keeps one hour and runs through the planes, and kind 3 fixes both. Accordingly diagramValue1 is
// a plane height in kind 1 but an hour in kinds 2 and 3.
void forEachDiagramOutline(const ShadowStudy& study, const StudyOutlineVisitor& visit) {
    const ShadowSettings& s = study.settings;
    if (s.month < 1 || s.day < 1 || s.diagramKind < 1) return;
    SunDate date;
    // A date that sunForDate refuses gives no outlines at all.
    if (sunForDate(s.month, s.day, date) < 0) return;
    auto w = std::make_unique<ShadowBuffers>();
    StudyOutline o;
    switch (s.diagramKind) {
    case 1: {
        const double plane = s.diagramValue1;
        // The sun is worked out once per hour and shared by all buildings and cliffs; the outlines
        // of one hour are finished before the next hour begins.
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
            // Written as a negation so that a height that is not a number is skipped along with
            // negative ones. The point count is tested here too, because the preparation below
            // runs before buildingShadow makes its own test.
            if (!(b.height >= 0.0) || b.figure->count() < 2) return;
            // The turned copy and the facings depend on the building and the sun but not on the
            // plane, so one preparation serves all the measurement heights, and buildingShadow is
            // told to reuse it.
            counterclockwiseCopy(b.figure->count(), b.figure->points, w->figure);
            edgeFacing(b.figure->count(), w->figure, sun.direction, w->facing);
            for (int j = 0; j < kMeasurementHeightCount; ++j) {
                o.plane = kMeasurementHeights[j];
                buildingShadow(b, sun, kMeasurementHeights[j], true, *w, o, visit);
            }
        });
        // Cliffs need no preparation shared between planes, so they follow in a loop of their own
        // after all the buildings.
        for (int j = 0; j < kMeasurementHeightCount; ++j) {
            o.plane = kMeasurementHeights[j];
            cliffShadows(study, sun, kMeasurementHeights[j], o, visit);
        }
        break;
    }
    case 3: {
        const DiagramSun sun = sunAtHour(study, date, s.diagramValue1);
        // Only kind 3 uses the second value, as the height of its plane.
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

// Visits the main buildings' edge lines, then the site's, then the diagram. If the buffer for one
// group of edge lines cannot be had, that group is left out and the result is -1, but the later
// groups are still visited.
int forEachStudyOutline(const ShadowStudy& study, const StudyOutlineVisitor& visit) {
    const ShadowSettings& s = study.settings;
    int rc = 0;
    // Main-building edge lines, at each building's own height.
    if (s.mainEdgeMode > 0 && study.mainEdgesBuilt && study.largestMainPointCount > 3) {
        // Sized for the largest main building, so the single buffer can take each building's line
        // in turn. largestMainPointCount must therefore not fall behind the figures whose edges
        // were built.
        const int capacity = kEdgeLinePointsPerPoint * study.largestMainPointCount;
        std::unique_ptr<PlanePoint[]> buf(new (std::nothrow) PlanePoint[capacity]);
        if (!buf) {
            rc = -1;
        } else {
            for (int i = 0; i < std::min<int>(s.mainCount, kShadowMaxBuildings); ++i) {
                const OffsetEdgeList& list = study.mainEdges[i];
                // A building without built edges is skipped and does not end the walk.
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
            // H and 2H are written into the same buffer, which works because each line is visited
            // before the next one is computed.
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
            // Mode 1 gives the H line, mode 2 the 2H line, and mode 3 both, with H first.
            if (s.siteEdgeMode == 1 || s.siteEdgeMode == 3)
                line(study.siteH, StudyOutlineKind::SiteH, kEdgeHColour);
            if (s.siteEdgeMode == 2 || s.siteEdgeMode == 3)
                line(study.site2H, StudyOutlineKind::Site2H, kEdge2HColour);
        }
    }
    // Cliffs alone do not bring up a diagram; a site or a building has to be set as well.
    // diagramDrawn repeats this condition.
    if (study.diagramShown >= 1 && (s.siteSet >= 1 || s.mainCount >= 1 || s.surroundingCount >= 1))
        forEachDiagramOutline(study, visit);
    return rc;
}

// ---- Drawing ----------------------------------------------------------------------------------

namespace {

// Compares only the bounding box, so a figure can pass although none of its lines crosses the
// view. An empty figure is turned away before a box is asked for.
bool meetsView(const PlanePoint* points, int count) {
    if (count < 1) return false;
    const PlaneBox b = boundingBox(count, points);
    return boxMeetsView(b.xmin, b.ymin, b.xmax, b.ymax) != 0;
}

// Sets each drawing attribute it relies on, because these are shared state that earlier drawing
// may have changed.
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

// Surrounding and main buildings differ in colour and in hatch angle, 0 against 90 degrees.
void drawSurrounding(const ShadowFigure& f) {
    drawHatched(f, kSurroundingColour, kFillHatch, 0.0);
}
void drawMain(const ShadowFigure& f) {
    drawHatched(f, kMainColour, kFillHatch, 90.0);
}

void (*g_keyOverlay)() = nullptr;

// The overlay runs after the key and so lies on top of it; null means there is none.
void keyHook(const RedrawContext&) {
    drawDiagramKey();
    if (g_keyOverlay) g_keyOverlay();
}

// The unit of the key and the hour labels: a fortieth of the view's height, so that they keep
// their size on the screen and on paper alike.
double keyUnit() {
    // In a view 200 high the unit is 5, which makes the key's text 0.6 * 5 = 3 high.
    return viewTransform().viewHeight / 40.0;
}

// Digits and the point in full width, for the stroke font.
std::string fullWidthDigits(const std::string& ascii) {
    // Characters other than digits and the point pass through unchanged, so "12.5" becomes "１２．５"
    // but a minus sign would stay half width.
    static const char* const digits[] = {"０", "１", "２", "３", "４", "５", "６", "７", "８", "９"};
    std::string out;
    for (char c : ascii) {
        if (c >= '0' && c <= '9')
            out += digits[c - '0'];
        else if (c == '.')
            out += "．";
        else
            out += c;
    }
    return out;
}

// Whole heights lose their decimals and others keep one: 4.0 gives "４ｍ" and 1.5 gives "１．５ｍ".
std::string planeText(double metres) {
    char text[32];
    if (metres == std::floor(metres))
        std::snprintf(text, sizeof text, "%.0f", metres);
    else
        std::snprintf(text, sizeof text, "%.1f", metres);
    return fullWidthDigits(text) + "ｍ";
}

std::string hourText(int hour) {
    return fullWidthDigits(std::to_string(hour)) + "時";
}

// The stored angle counts only while the view is marked as rotated. keyText uses it to keep its
// lines level on the screen.
double viewAngleDegrees() {
    const ViewTransform& t = viewTransform();
    return t.rotated ? t.angle : 0.0;
}

// A line of the stroke font in a colour, the origin at the lower left of its first character.
void keyText(PlanePoint at, double height, int colour, const std::string& utf8) {
    // Without the stroke font, or with text that has no CP932 form, nothing is drawn and no error
    // is reported.
    if (!kolFontAvailable()) return;
    const auto text = utf8ToCp932(utf8);
    if (!text || text->empty()) return;
    // A style of its own: the font's current attributes stay as they are.
    TextAttributes style = kolTextAttributes();
    style.fillKind = kFillSolid;
    style.fillColour = colour;
    style.outlineColour = colour;
    style.outlinePenWidth = 1;
    style.height = height;
    style.width = height * 0.9;
    style.spacing = 0.0;
    style.direction = 0;
    style.alignment = 1;
    style.slant = false;
    style.angle = viewAngleDegrees();
    // Half the byte count is the number of characters only because full-width characters take two
    // bytes each in CP932: "１２時" has 6 bytes and 3 characters. Text with half-width characters
    // would be counted too short, which is why the labels go through fullWidthDigits.
    drawKolText(style, at.x, at.y, static_cast<int>(text->size() / 2), *text);
}

// The distance is in map units only if unit has length 1.
PlanePoint along(PlanePoint p, PlanePoint unit, double d) {
    return {p.x + unit.x * d, p.y + unit.y * d};
}

void drawOutline(const StudyOutline& o) {
    // An outline outside the view loses its hour label too, as the label is drawn further down.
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
        // The time-change diagram names each building's hour at the far end of its shadow.
        if (o.kind == StudyOutlineKind::Shadow && o.hour >= 0 && shadowStudy().settings.diagramKind == 1) {
            // Looks the building up in the live study, so this visitor suits only a walk over
            // shadowStudy() itself.
            const PlanePoint far = shadowFarEnd(shadowStudy(), o);
            keyText(far, 0.45 * keyUnit(), o.colour, hourText(o.hour));
        }
        break;
    case StudyOutlineKind::SiteH:
    case StudyOutlineKind::Site2H:
    case StudyOutlineKind::MainH:
        setLinePattern(0);
        setLineWidth(kEdgeLineWidth);
        setLineColor(o.colour);
        drawPolyline(o.count, o.points);
        // Puts the shared line width back to 1, so that later lines do not come out as thick as
        // the edge lines.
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

// Repeats the tests on the settings made by forEachStudyOutline and forEachDiagramOutline without
// computing a shadow. A new diagram kind or condition there has to be added here as well, or title
// and drawing would disagree.
bool diagramDrawn(const ShadowStudy& study) {
    const ShadowSettings& s = study.settings;
    return study.diagramShown >= 1 && (s.siteSet >= 1 || s.mainCount >= 1 || s.surroundingCount >= 1) &&
           s.month >= 1 && s.day >= 1 && s.diagramKind >= 1 && s.diagramKind <= 3;
}

// An empty title stands for no diagram; both drawDiagramKey and the fixed-place query rely on
// that.
std::string diagramTitle(const ShadowStudy& study) {
    if (!diagramDrawn(study)) return {};
    const ShadowSettings& s = study.settings;
    const std::string date =
        fullWidthDigits(std::to_string(s.month)) + "月" + fullWidthDigits(std::to_string(s.day)) + "日";
    switch (s.diagramKind) {
    case 1:
        return "時刻変化日影図　測定面" + planeText(s.diagramValue1) + "　" + date;
    case 2:
        return "高低変化日影図　" + hourText(s.diagramValue1) + "　" + date;
    // Reached only by kind 3, since diagramDrawn has already turned other values away.
    default:
        return "時刻・高度指定日影図　" + hourText(s.diagramValue1) + "　測定面" +
               planeText(s.diagramValue2) + "　" + date;
    }
}

// Takes the mean of the building's corner points as its centre and picks the outline point
// farthest from it. With the centre at (1, 1), the point (5, 4) at distance 5 wins over (0, 0) at
// about 1.41.
PlanePoint shadowFarEnd(const ShadowStudy& study, const StudyOutline& o) {
    const ShadowFigure* f = nullptr;
    if (o.set == StudyOutlineSet::Main && o.index >= 0 && o.index < kShadowMaxBuildings)
        f = &study.main[o.index];
    if (o.set == StudyOutlineSet::Surrounding && o.index >= 0 && o.index < kShadowMaxBuildings)
        f = &study.surrounding[o.index];
    PlanePoint c{};
    const int n = f ? f->count() : 0;
    for (int i = 0; i < n; ++i) c = {c.x + f->points[i].x / n, c.y + f->points[i].y / n};
    // When no building can be found, the distances are measured from the first outline point.
    if (n == 0 && o.count > 0) c = o.points[0];
    PlanePoint far = o.count > 0 ? o.points[0] : c;
    // Starting below 0 lets the first point count even at distance 0; of equally far points the
    // first one is kept.
    double best = -1.0;
    for (int i = 0; i < o.count; ++i) {
        const double d = std::hypot(o.points[i].x - c.x, o.points[i].y - c.y);
        if (d > best) best = d, far = o.points[i];
    }
    return far;
}

// All positions are steps along the view's own axes, so the key stays upright in its corner when
// the view is rotated. The kind 1 diagram adds a row for each hour; the others show only the
// title.
void drawDiagramKey() {
    const ShadowStudy& study = shadowStudy();
    const std::string title = diagramTitle(study);
    if (title.empty()) return;
    const double u = keyUnit();
    // Also stops on a unit that is not a number, which a plain test for 0 or less would let
    // through.
    if (!(u > 0.0)) return;
    ViewAxes axes;
    if (!viewAxes(axes)) return;
    const PlanePoint right = axes.right, down = axes.down;
    const PlanePoint up{-down.x, -down.y};
    const bool hours = study.settings.diagramKind == 1;
    const double textHeight = 0.6 * u;
    // The title's length decides the width: characters of 0.9 times the text height.
    const double titleWidth =
        static_cast<double>(utf8ToCp932(title).value_or("").size() / 2) * textHeight * 0.9;
    // Leaves 0.4 units on either side of the title, and is at least 6 units wide so that the hour
    // rows have room.
    const double boxWidth = std::max(titleWidth + 0.8 * u, 6.0 * u);
    // A title alone takes 1.4 units. With hours the box is the hour count plus 1.8 units high, and
    // the last row's text line lies at the count plus 1, leaving 0.8 units below it.
    const double boxHeight = (hours ? 1.4 + kDiagramHourCount : 1.0) * u + 0.4 * u;
    const PlanePoint origin = along(along(axes.upperLeft, right, 0.5 * u), down, 0.5 * u);
    const PlanePoint box[4] = {origin, along(origin, right, boxWidth),
                               along(along(origin, right, boxWidth), down, boxHeight),
                               along(origin, down, boxHeight)};
    // The white ground must come first, or it would cover the title and the rows.
    drawWhiteGround(4, box, true);
    keyText(along(along(origin, right, 0.4 * u), down, 0.95 * u), textHeight, 0, title);
    if (!hours) return;
    for (int k = 0; k < kDiagramHourCount; ++k) {
        // The first hour's text line is 2 units below the top of the box, clear of the title at
        // 0.95, and the others follow one unit apart.
        const PlanePoint row = along(origin, down, (2.0 + k) * u);
        // The colour sample runs from 0.4 to 2.4 units across, raised 0.25 above the text line to
        // sit beside the middle of the digits; the label starts at 2.8.
        const PlanePoint a = along(along(row, right, 0.4 * u), up, 0.25 * u);
        const PlanePoint b = along(a, right, 2.0 * u);
        setLinePattern(0);
        setLineWidth(3);
        setLineColor(kDiagramHourColours[k]);
        drawLineSegment(a.x, a.y, b.x, b.y);
        setLineWidth(1);
        keyText(along(row, right, 2.8 * u), textHeight, kDiagramHourColours[k], hourText(kDiagramHours[k]));
    }
}

// The order decides what lies on top: target, surrounding buildings, main buildings, cliffs and
// site, with the edge lines and shadows last.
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
    // The site line is drawn only once siteSet is above 0, so a figure just picked but not yet
    // confirmed does not show.
    if (s.siteSet > 0 && meetsView(study.site.points, study.site.count())) {
        setLinePattern(0);
        setLineWidth(kSiteLineWidth);
        setLineColor(kSiteColour);
        drawPolyline(study.site.count(), study.site.points);
        setLineWidth(1);
    }
    // The result is not used: when memory for edge lines runs out, they are simply missing from
    // this drawing.
    forEachStudyOutline(study, drawOutline);
}

// Draws one building outside a full redraw, as pickBuildings does after each pick. The index is
// checked against the capacity and not against the current count, so the caller has to name a
// building that is set.
void drawBuildingNow(int kind, int i) {
    const ShadowStudy& study = shadowStudy();
    if (i < 0 || i >= kShadowMaxBuildings) return;
    if (kind == 1)
        drawMain(study.main[i]);
    else if (kind == 2)
        drawSurrounding(study.surrounding[i]);
}

// Replaces both overlays together, so passing null for one switches that one off.
void setShadowOverlay(void (*draw)(), void (*key)()) {
    g_overlay = draw;
    g_keyOverlay = key;
}

// The study and its key are separate redraw steps, each with its own overlay.
void registerShadowRedrawStep() {
    registerRedrawStep(RedrawStep::ShadowStudy, redrawHook);
    registerRedrawStep(RedrawStep::DiagramKey, keyHook);
    // The key sits in a corner of the view, not on the map.
    addFixedPlaceQuery([] { return !diagramTitle(shadowStudy()).empty(); });
}

} // namespace solvane
