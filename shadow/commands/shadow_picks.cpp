// Click loops that pick the site and the buildings of the shadow study.

#include "shadow/commands/shadow_picks.h"

#include "shadow/commands/shadow_dialogs.h"

#include "engine/dm/dm_map.h"
#include "engine/view/view_transform.h"
#include "interaction/input/input.h"
#include "shadow/diagram/diagram.h"
#include "shadow/study/shadow_study.h"
#include "core/frame/command_frame.h"
#include "usermap/store/user_map.h"

namespace solvane {
namespace {

// Carries the four header values over by position, so the order of ShadowFigureHeader's members
// matters here.
ShadowFigureHeader figureHeader(const LineRecordHeader& h) {
    return ShadowFigureHeader{h.first, h.second, h.pointCount, h.reserved};
}

// What one click of a pick loop gave.
enum class Click { Point, Done, Closed };

// Waits for a left click (modified clicks are ignored) and gives its world point.
Click nextClick(Ui& ui, PlanePoint& world) {
    // Codes that match none of the three tests below go round again, so a caller sees only a point
    // or an end.
    for (;;) {
        DevicePoint d{};
        const int code = waitClick(ui, d);
        // Kept apart from the right click because pickBuildings throws its picks away on Closed
        // but keeps them on Done.
        if (code == kInputClosed) return Click::Closed;
        if (code == kMouseRight) return Click::Done;
        if (code == kMouseLeft) {
            // Converts with the view transform in force, so a caller must have its ScreenDrawing
            // in place before the first click.
            world = deviceToWorld(d.x, d.y);
            return Click::Point;
        }
    }
}

// A figure the study can hold; otherwise the refusal is shown and the pick goes on.
bool fitsStudy(Ui& ui, const std::vector<PlanePoint>& points) {
    // The limit itself still fits; only a larger count is refused.
    if (static_cast<int>(points.size()) <= kShadowMaxPoints) return true;
    setCommandText(ui, kFigureTooLarge);
    return false;
}

// Lets one click loop serve both kinds of building. The loop reads a negative result of add as a
// refusal and any other as the new number of buildings in the set.
struct BuildingSet {
    int kind;
    const char* prompt;
    void (*begin)();
    int (*add)(const ShadowFigureHeader&, const PlanePoint*, int);
    void (*end)();
};

const BuildingSet kMainSet{kMainBuildings, kMainPrompt, beginMainBuildings, addMainBuilding,
                           endMainBuildings};
const BuildingSet kSurroundingSet{kSurroundingBuildings, kSurroundingPrompt, beginSurroundingBuildings,
                                  addSurroundingBuilding, endSurroundingBuildings};

int setCount(int kind) {
    const ShadowSettings& s = shadowSettings();
    return kind == kMainBuildings ? s.mainCount : s.surroundingCount;
}

int pickBuildings(Ui& ui, const BuildingSet& set) {
    // Has to be read before begin, which resets the set.
    const bool wereSet = setCount(set.kind) > 0;
    set.begin();
    ScreenDrawing screen(ui);
    if (wereSet) {
        // The hatching of the old set goes with a redraw of the map.
        if (screen.bound())
            immediateRedraw(ui, true);
        else
            requestRedraw(ui);
    }
    setPrompt(ui, set.prompt);
    int count = 0;
    for (;;) {
        PlanePoint p{};
        const Click click = nextClick(ui, p);
        if (click == Click::Closed) {
            // Starting the set afresh drops what this pick stored, and the count of 0 makes the
            // function return -1 without calling end.
            set.begin();
            count = 0;
            break;
        }
        if (click == Click::Done) break;
        LineRecordHeader header;
        std::vector<PlanePoint> points;
        // The size test runs only after a hit, so a click on empty ground shows no message.
        if (findShadowBuildingAt(p, header, points) != 1 || !fitsStudy(ui, points)) continue;
        const int n = set.add(figureHeader(header), points.data(), static_cast<int>(points.size()));
        // A refused figure leaves count at the last accepted number, and the loop waits for
        // another click.
        if (n < 0) continue;
        count = n;
        if (count >= kShadowMaxBuildings) break;
        if (screen.bound()) {
            // The newest building sits at the end of its set: after the third one count is 3 and
            // index 2 is drawn.
            drawBuildingNow(set.kind, count - 1);
            ui.flushView();
        }
    }
    setPrompt(ui, " ");
    // end is called only for a set with at least one building.
    if (count <= 0) return -1;
    set.end();
    return count;
}

} // namespace

// The points are cleared before the second search and again on failure, so a search that missed
// leaves none behind. The header is not reset, so it has no meaning after a 0.
int findShadowBuildingAt(PlanePoint p, LineRecordHeader& header, std::vector<PlanePoint>& points) {
    points.clear();
    if (buildingAt(p, header, points) == 1) return 1;
    points.clear();
    if (findUserBuildingAt(p, header, points) == 1) return 1;
    points.clear();
    return 0;
}

// The old site is dropped before the first click, so a cancelled pick leaves the study without a
// site rather than with the former one.
int pickSite(Ui& ui) {
    dropSite();
    ScreenDrawing screen(ui); // the view transform of the screen for the clicks
    setPrompt(ui, kSitePrompt);
    int result = -1;
    for (;;) {
        PlanePoint p{};
        // A right click and a closing application can share this exit, since nothing has been
        // stored before a hit.
        if (nextClick(ui, p) != Click::Point) break;
        LineRecordHeader header;
        std::vector<PlanePoint> points;
        // This search reports a miss with a negative value, unlike the building search, where only
        // 1 is a hit.
        if (findUserShapeAt(p, header, points) < 0 || !fitsStudy(ui, points)) continue;
        if (setSiteFigure(figureHeader(header), points.data(), static_cast<int>(points.size())) < 0) continue;
        result = 0;
        break;
    }
    setPrompt(ui, " ");
    return result;
}

int pickMainBuildings(Ui& ui) {
    return pickBuildings(ui, kMainSet);
}

int pickSurroundingBuildings(Ui& ui) {
    return pickBuildings(ui, kSurroundingSet);
}

// Works like pickSite but searches buildings, and leaves the loop only once setTargetFigure has
// accepted a figure or the user has ended the pick.
int pickTargetBuilding(Ui& ui) {
    clearTarget();
    ScreenDrawing screen(ui);
    setPrompt(ui, kTargetPrompt);
    int result = -1;
    for (;;) {
        PlanePoint p{};
        if (nextClick(ui, p) != Click::Point) break;
        LineRecordHeader header;
        std::vector<PlanePoint> points;
        if (findShadowBuildingAt(p, header, points) != 1 || !fitsStudy(ui, points)) continue;
        if (setTargetFigure(figureHeader(header), points.data(), static_cast<int>(points.size())) < 0)
            continue;
        result = 0;
        break;
    }
    setPrompt(ui, " ");
    return result;
}

} // namespace solvane
