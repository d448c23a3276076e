#pragma once
// Drawing of the shadow study on the map: the target, surrounding and main buildings, the
// cliffs and walls, the site, the edge lines and, while one is shown, the shadow diagram
// (time-change, height-change or time/height-specified). Nothing is cached: every drawing
// recomputes the outlines from the study.
//
// The outlines of the edge lines and of the diagram can also be walked without drawing
// (forEachStudyOutline), for exports.

#include "platform/types.h"
#include "shadow/study/shadow_study.h"

#include <functional>
#include <string>

namespace solvane {

// Styles (colour numbers of the colour table).
inline constexpr int kTargetColour = 6;
inline constexpr int kSurroundingColour = 8;
inline constexpr int kMainColour = 25;
inline constexpr int kCliffColour = 3;
inline constexpr int kSiteColour = 12;
inline constexpr int kSiteLineWidth = 2;
inline constexpr int kEdgeLineWidth = 3;
inline constexpr int kEdgeHColour = 0;
inline constexpr int kEdge2HColour = 1;
inline constexpr int kPlaneShadowColour = 1; // height-change and time/height diagrams
inline constexpr int kCliffShadowColour = 3;
// Edge-line buffers hold this many points per point of the figure.
inline constexpr int kEdgeLinePointsPerPoint = 26;

enum class StudyOutlineKind { Shadow, CliffShadow, SiteH, Site2H, MainH };
enum class StudyOutlineSet { None, Main, Surrounding };

// One outline as it is drawn.
struct StudyOutline {
    StudyOutlineKind kind = StudyOutlineKind::Shadow;
    StudyOutlineSet set = StudyOutlineSet::None;
    int index = 0;  // building or cliff index (0-based); 0 for the site lines
    int hour = -1;  // shadows: the hour of the sun; -1 for edge lines
    int plane = -1; // shadows: the measurement plane height (m); -1 for edge lines
    int colour = 0;
    const PlanePoint* points = nullptr;
    int count = 0;
};
using StudyOutlineVisitor = std::function<void(const StudyOutline&)>;

const char* studyOutlineKindName(StudyOutlineKind kind); // "shadow", "cliffShadow", "siteH", ...
const char* studyOutlineSetName(StudyOutlineSet set);    // "main", "surrounding", or nullptr

// Walks the edge lines (main buildings, then site H and 2H) and, when the study shows a diagram,
// the diagram's outlines, in drawing order. Returns 0, or -1 when an edge-line buffer could not
// be allocated (those lines are left out).
int forEachStudyOutline(const ShadowStudy& study, const StudyOutlineVisitor& visit);
// The diagram's outlines alone (what drawShadowStudy draws last).
void forEachDiagramOutline(const ShadowStudy& study, const StudyOutlineVisitor& visit);

// Draws the whole study of shadowStudy() with the primitives on the current drawing surface.
void drawShadowStudy();
// Draws main (kind 1) or surrounding (kind 2) building i hatched in its style.
void drawBuildingNow(int kind, int i);
// Another drawing of the shadow menu that the shadow-study slot runs right after the study, and
// its key that the key slot runs after the diagram's key (nullptr: none).
void setShadowOverlay(void (*draw)(), void (*key)() = nullptr);
// The key of the shown diagram, over the map at the view's top-left corner on a white box: the
// title with the kind, the plane height and the hour ("時刻変化日影図　測定面４ｍ　３月２１日"),
// and for the time-change diagram one line per hour in its colour ("８時"). Nothing when no
// diagram is drawn.
void drawDiagramKey();
// The title line of the key (UTF-8), "" when no diagram is drawn.
std::string diagramTitle(const ShadowStudy& study);
// Whether drawShadowStudy draws a diagram for the study.
bool diagramDrawn(const ShadowStudy& study);
// The point of a shadow outline farthest from its building: where the time-change diagram
// writes the hour.
PlanePoint shadowFarEnd(const ShadowStudy& study, const StudyOutline& outline);
// Puts drawShadowStudy into the shadow-study slot of the map redraw, and the key into its own.
void registerShadowRedrawStep();

} // namespace solvane
