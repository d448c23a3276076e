// The picks on the DM layers and the changes of the deletion flags.

#include "engine/catalog/catalog.h"
#include "core/config/options.h"
#include "core/config/tables.h"
#include "core/geometry/plane_geometry.h"
#include "core/undo/undo.h"
#include "platform/module_state.h"
#include "engine/dm/dm_map.h"
#include "engine/view/view_transform.h"
#include "interaction/input/input.h"
#include "mapoptions/dmedit/dm_edit.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace solvane {
namespace {

// Finds the DM record under a click and changes its deletion flag. pickDmElement turns each click
// into a world point and calls findDmElement, which chooses the mesh and the search for the wanted
// kind. The search reads a layer record by record; at the first hit it stores the record in the
// one shared pick and stops. changePickedFlag later takes directory, layer and record from that
// pick, so it has to run before another search, which begins by clearing it.
struct DmEditModule {
    DmPick pick;
};

DmEditModule g;

// Codes with visibility 0 or below are not on the map, so the searches pass over them and they
// cannot be picked.
bool codeDrawn(int code) {
    return visibilityOf(code) > 0;
}

RecordFilter filterFor(bool deleted) {
    return deleted ? RecordFilter::Deleted : RecordFilter::Live;
}

// Fills the fields common to all kinds; figure, segment and position are added by the searches
// that have them. Readers number records from 1 and the pick from 0, so changePickedFlag adds the
// 1 again. Only the pointer to the layer name is kept, so the name must outlive the pick.
void takeRecord(DmElementKind kind, const std::string& dir, const char* layer, int recordNumber, int code,
                int firstValue) {
    g.pick.kind = kind;
    g.pick.meshDirectory = dir;
    g.pick.layer = layer;
    g.pick.record = recordNumber - 1;
    g.pick.code = code;
    g.pick.firstValue = firstValue;
}

bool findBuilding(const std::string& dir, PlanePoint p, bool deleted) {
    bool found = false;
    auto visit = [&](int number, std::int8_t, const LineRecordHeader& h, const PlanePoint* pts) {
        if (!codeDrawn(h.second) || h.pointCount < 3) return true;
        // Only the result 1 is a hit; with any other the search goes on to the next record.
        if (pointInPolygon(h.pointCount, pts, p) != 1) return true;
        takeRecord(DmElementKind::Building, dir, kDmAreaLayer, number, h.second, h.first);
        // The points are copied because the building measurement uses them after the reading of
        // the layer has ended.
        g.pick.figure.assign(pts, pts + h.pointCount);
        found = true;
        // false ends the reading, so of overlapping buildings the first in file order is taken.
        return false;
    };
    readLineLayer(dir, kDmAreaLayer, filterFor(deleted), visit);
    return found;
}

bool findLine(const std::string& dir, PlanePoint p, double tolerance, bool deleted) {
    bool found = false;
    auto visit = [&](int number, std::int8_t, const LineRecordHeader& h, const PlanePoint* pts) {
        if (!codeDrawn(h.second)) return true;
        NearestOnPolyline near;
        // A negative result means that there is no nearest point to compare. The negated form of
        // the test also turns away a distance that is not a number.
        if (nearestOnPolyline(p, h.pointCount, pts, near) < 0 || !(near.distance < tolerance)) return true;
        takeRecord(DmElementKind::Line, dir, kDmLineLayer, number, h.second, h.first);
        found = true;
        return false;
    };
    readLineLayer(dir, kDmLineLayer, filterFor(deleted), visit);
    return found;
}

// The nearest segment of the first live line or area element whose outline passes within the
// tolerance: the area layer first, then the line layer.
bool findEdge(const std::string& dir, PlanePoint p, double tolerance) {
    // The line layer is read only when the area layer gave no hit. An area outline within the
    // tolerance therefore wins even over a line that lies closer to the click.
    for (const char* layer : {kDmAreaLayer, kDmLineLayer}) {
        bool found = false;
        auto visit = [&](int number, std::int8_t, const LineRecordHeader& h, const PlanePoint* pts) {
            if (!codeDrawn(h.second) || h.pointCount < 2) return true;
            NearestOnPolyline near;
            if (nearestOnPolyline(p, h.pointCount, pts, near) < 0 || !(near.distance < tolerance))
                return true;
            takeRecord(DmElementKind::Edge, dir, layer, number, h.second, h.first);
            // Segment k joins points k - 1 and k, so a record of 5 points has segments 1 to 4. The
            // clamp keeps both indexes inside the array, and the test for at least 2 points above
            // keeps its lower limit from exceeding the upper one.
            const int k = std::clamp(near.segment, 1, h.pointCount - 1);
            g.pick.segment = k;
            g.pick.segmentStart = pts[k - 1];
            g.pick.segmentEnd = pts[k];
            found = true;
            return false;
        };
        readLineLayer(dir, layer, RecordFilter::Live, visit);
        if (found) return true;
    }
    return false;
}

bool findAnnotation(const std::string& dir, PlanePoint p, bool deleted) {
    bool found = false;
    // The size factor of the engine settings goes into the test so that the box scales with it.
    const double factor = engineSettings().annotationFactor;
    auto visit = [&](int number, std::int8_t, const TextRecord& r) {
        if (!codeDrawn(r.second) || !pointInView(r.x, r.y)) return true;
        if (!annotationContains(r, p, factor)) return true;
        takeRecord(DmElementKind::Annotation, dir, kDmTextLayer, number, r.second, r.first);
        found = true;
        return false;
    };
    readTextLayer(dir, kDmTextLayer, filterFor(deleted), visit);
    return found;
}

// Map symbols (in the view) and point data (anywhere in the mesh).
bool findSymbol(const std::string& dir, PlanePoint p, double tolerance, bool deleted, DmElementKind kind) {
    bool found = false;
    const bool viewTest = kind == DmElementKind::Symbol;
    auto visit = [&](int number, std::int8_t, const PointRecord& r) {
        if (!codeDrawn(r.second)) return true;
        if (viewTest && !pointInView(r.x, r.y)) return true;
        // The two offsets are tested separately, which makes the target a square: with a tolerance
        // of 1.5 m, offsets of 1.4 m and 1.4 m hit although the distance is about 1.98 m.
        if (!(std::fabs(p.x - r.x) < tolerance) || !(std::fabs(p.y - r.y) < tolerance)) return true;
        takeRecord(kind, dir, kDmPointLayer, number, r.second, r.first);
        g.pick.symbolPosition = {r.x, r.y};
        g.pick.showCoordinates = kind == DmElementKind::Point;
        found = true;
        return false;
    };
    readPointLayer(dir, kDmPointLayer, filterFor(deleted), visit);
    return found;
}

int changePickedFlag(bool restore) {
    const DmPick& pick = g.pick;
    // Also the case after a cancelled pick, since the pick is then in its empty state.
    if (pick.record < 0 || !pick.layer) return -1;
    const int number = pick.record + 1;
    const int rc = restore ? markRestoredUnchecked(pick.meshDirectory, pick.layer, number)
                           : markDeletedUnchecked(pick.meshDirectory, pick.layer, number);
    // Leaves before an undo step is recorded, so a change that failed cannot be undone by mistake.
    if (rc < 0) return -2;
    // The pick found a record in the other state, so the flag did change: undo flips it back.
    const std::string dir(pick.meshDirectory), layer(pick.layer);
    // The functions own copies of directory, layer and number, because the shared pick may hold
    // another element by the time an undo runs.
    const auto del = [dir, layer, number] { return markDeletedUnchecked(dir, layer, number); };
    const auto res = [dir, layer, number] { return markRestoredUnchecked(dir, layer, number); };
    // The first function reverses the change and the second repeats it: after a restore, undo
    // deletes and redo restores.
    recordUndoStep(restore ? UndoStep{del, res} : UndoStep{res, del});
    return 0;
}

const char* pickText(DmElementKind kind) {
    switch (kind) {
    case DmElementKind::Building:
        return "対象となる建物データをクリックしてください。（右ボタンで終了）";
    case DmElementKind::Annotation:
        return "対象となる注記をクリックしてください。（右ボタンで終了）";
    case DmElementKind::Line:
        return "対象となる線データをクリックしてください。（右ボタンで終了）";
    case DmElementKind::Symbol:
        return "対象となる地図記号をクリックしてください。（右ボタンで終了）";
    case DmElementKind::Edge:
        return "対象となる面・線データをクリックしてください。（右ボタンで終了）";
    case DmElementKind::Point:
        return "対象となる点データをクリックしてください。（右ボタンで終了）";
    case DmElementKind::None:
        break;
    }
    return "";
}

const char* verbText(DmPickVerb verb) {
    switch (verb) {
    case DmPickVerb::Delete:
        return "削除";
    case DmPickVerb::Restore:
        return "復活";
    case DmPickVerb::Measure:
        return "計測";
    case DmPickVerb::None:
        break;
    }
    return "";
}

} // namespace

const DmPick& dmPick() {
    return g.pick;
}

// Puts the default values into the same object, so references from dmPick() stay valid but then
// show an empty pick.
void resetDmPick() {
    g.pick = DmPick{};
}

double dmPickTolerance() {
    // At 0.5 m per pixel this is 1.5 m. The searches receive it in metres, so the reach on the
    // ground grows as the view zooms out.
    return kDmPickTolerancePixels * pixelSize().x;
}

bool annotationContains(const TextRecord& r, PlanePoint p, double sizeFactor) {
    // Counts up to the first zero byte, even when the string object is longer.
    const int bytes = static_cast<int>(std::strlen(r.text.c_str()));
    // In two-byte text, 10 bytes are 5 characters.
    const int n = r.textKind == 1 ? bytes / 2 : bytes;
    // Without a character there is no box, and the lengths below would come out wrong for a count
    // of 0.
    if (n < 1) return false;
    const double height = r.height * sizeFactor;
    const double width = r.width * sizeFactor;
    const double spacing = r.spacing * sizeFactor;
    const double a = r.angle * (kPi / 180.0);
    const double dx = p.x - r.x, dy = p.y - r.y;
    // Turns the offset into the text's own axes, u along the string and v upwards from it for
    // horizontal text. At an angle of 90 degrees, a point 3 m north of the anchor gets u = 3 and v
    // = 0.
    const double u = dx * std::cos(a) + dy * std::sin(a);
    const double v = -dx * std::sin(a) + dy * std::cos(a);
    if (r.direction > 0) {
        // There is one gap fewer than there are characters: 5 characters of height 2 with a
        // spacing of 0.5 give 4 x 0.5 + 5 x 2 = 12.
        const double length = (n - 1) * spacing + n * height;
        // Vertical text runs down from its anchor, so v goes from 0 to minus the length.
        return u >= 0.0 && u <= width && v <= 0.0 && v >= -length;
    }
    const double length = (n - 1) * spacing + n * width;
    return u >= 0.0 && u <= length && v >= 0.0 && v <= height;
}

int findDmElement(DmElementKind kind, PlanePoint p, bool deleted) {
    // Cleared before the early returns, so a search that finds nothing never leaves an older
    // element to be deleted or restored.
    resetDmPick();
    // Beyond the transition scale the DM layers are not drawn, so none of their elements can be hit.
    if (!detailMode()) return 0;
    std::string dir;
    // Only this one mesh is searched; an element stored in a neighbouring mesh is not found even
    // when it reaches under the click.
    if (findMeshAt(p, &dir) == 0) return 0;
    const double tolerance = dmPickTolerance();
    bool found = false;
    switch (kind) {
    case DmElementKind::Building:
        found = findBuilding(dir, p, deleted);
        break;
    case DmElementKind::Annotation:
        found = findAnnotation(dir, p, deleted);
        break;
    case DmElementKind::Line:
        found = findLine(dir, p, tolerance, deleted);
        break;
    case DmElementKind::Symbol:
        found = findSymbol(dir, p, tolerance, deleted, kind);
        break;
    case DmElementKind::Edge:
        found = findEdge(dir, p, tolerance);
        break;
    case DmElementKind::Point:
        // Passes false whatever the caller asked for, because point data is looked up among live
        // records only.
        found = findSymbol(dir, p, tolerance, false, kind);
        break;
    case DmElementKind::None:
        break;
    }
    if (!found) resetDmPick();
    return found ? 1 : 0;
}

std::string dmPickPrompt(DmElementKind kind, DmPickVerb verb) {
    return std::string(verbText(verb)) + pickText(kind);
}

int pickDmElement(Ui& ui, DmElementKind kind, DmPickVerb verb) {
    // Done before the first click, so that a pick cancelled at once leaves nothing selected.
    resetDmPick();
    setPrompt(ui, dmPickPrompt(kind, verb));
    // A restore looks among deleted records and the other verbs among live ones, which gives
    // changePickedFlag a record in the state it is about to change.
    const bool deleted = verb == DmPickVerb::Restore;
    // Ends only with a hit, a right click or the closed input. A miss or another click code goes
    // round again with the prompt still showing.
    for (;;) {
        DevicePoint click;
        const int code = waitClick(ui, click);
        if (code == kMouseLeft) {
            // Converted anew for each click with the view then in force, as the world point
            // depends on it.
            const PlanePoint p = deviceToWorld(click.x, click.y);
            if (findDmElement(kind, p, deleted) == 1) {
                setPrompt(ui, " ");
                return 0;
            }
        } else if (code == kMouseRight || code == kInputClosed) {
            setPrompt(ui, " ");
            return -1;
        }
    }
}

int deletePickedDmElement() {
    return changePickedFlag(false);
}

int restorePickedDmElement() {
    return changePickedFlag(true);
}

namespace {
// Back to the state before start-up (tests run it around every case).
const StateReset kStateReset{"mapoptions/dmedit", [] { g = DmEditModule{}; }};
} // namespace

} // namespace solvane
