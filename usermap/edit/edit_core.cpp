// Layer sets, styles, services, hit tests, picks and the arithmetic of the editing commands.

#include "engine/font/stroke_font.h"

#include "platform/module_state.h"
#include "engine/view/view_transform.h"
#include "interaction/input/input.h"
#include "platform/text.h"
#include "usermap/edit/edit_internal.h"
#include "usermap/store/record_codes.h"
#include "usermap/store/user_map.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace solvane {
namespace {

// Holds the editing module's shared state and the calculations behind its commands. One
// module-wide object keeps the style source, the services of other modules and the last pick, and
// it is reset as a whole. A pick runs from a click, turned into a world point, through a layer
// read that tests records in file order, to the shared pick that the commands then read. Hit tests
// and mark outlines build on the same text box, so its layout must agree with the stored marks.
// The ring, arrow, serial and text record helpers take their input as arguments and leave the pick
// alone.
struct EditModule {
    EditStyleSource styleSource;
    EditServices services;
    EditPick pick;
};

EditModule g;

// The format must take exactly one string and then three doubles, in that order, because nothing
// checks it against the arguments. Output beyond 511 bytes is cut off.
std::string printf1(const char* fmt, const std::string& s, double a, double b, double c) {
    char buf[512];
    std::snprintf(buf, sizeof buf, fmt, s.c_str(), a, b, c);
    return buf;
}

// Positive degrees turn counter-clockwise with y pointing up: (1, 0) about (0, 0) by 90 becomes
// (0, 1). Passing the negated angle undoes a turn, which is how the hit tests use it.
PlanePoint turned(PlanePoint p, PlanePoint origin, double degrees) {
    const double a = degrees * (kPi / 180.0);
    const double dx = p.x - origin.x, dy = p.y - origin.y;
    return {origin.x + dx * std::cos(a) - dy * std::sin(a), origin.y + dx * std::sin(a) + dy * std::cos(a)};
}

// Counts two bytes per character, so 6 bytes give 3 and an odd last byte is dropped. Half-width
// characters would be miscounted; the text must already be widened.
int characterCount(const TextRecord& r) {
    return static_cast<int>(std::strlen(r.text.c_str())) / 2;
}

// Compares bounding boxes only, so a slanted object can pass although none of its lines enter the
// view. An empty point list is out of view and is never handed to boundingBox.
bool boxInView(int n, const PlanePoint* pts) {
    if (n < 1) return false;
    const PlaneBox b = boundingBox(n, pts);
    return boxMeetsView(b.xmin, b.ymin, b.xmax, b.ymax) != 0;
}

// The pick prompt of a layer; a category's names its objects "カテゴリー..." (enclosing marks and
// buildings keep their one prompt).
std::string pickPrompt(EditObject kind, bool category) {
    const std::string tail = "をクリックしてください。（右ボタンでキャンセル）";
    const std::string word = category ? "カテゴリー" : "ユーザ";
    switch (kind) {
    case EditObject::Building:
        return "対象となるユーザ建物" + tail;
    case EditObject::Shape:
        return "対象となる" + word + "形状" + tail;
    case EditObject::Text:
        return "対象となる" + word + "注記・記号" + tail;
    case EditObject::Mark:
        return "対象となる囲み記号" + tail;
    case EditObject::Arrow:
        return "対象となる" + word + "矢線" + tail;
    case EditObject::Symbol:
        return "対象となる" + word + "シンボル" + tail;
    }
    return "";
}

} // namespace

// ---- Layer sets, styles, services ---------------------------------------------------------------

EditLayerSet userEditLayers() {
    EditLayerSet s;
    s.building = kUserBuildingLayer;
    s.shape = kUserShapeLayer;
    s.text = kUserTextLayer;
    s.mark = kUserMarkLayer;
    s.arrow = kUserArrowLayer;
    s.symbol = kUserSymbolLayer;
    s.rectanglePair = 1;
    return s;
}

// The reference points into set and is valid only as long as set lives. Symbol leaves the switch
// and shares the last return, so a value outside the enum also gets the symbol layer.
const std::string& editLayerName(const EditLayerSet& set, EditObject kind) {
    switch (kind) {
    case EditObject::Building:
        return set.building;
    case EditObject::Shape:
        return set.shape;
    case EditObject::Text:
        return set.text;
    case EditObject::Mark:
        return set.mark;
    case EditObject::Arrow:
        return set.arrow;
    case EditObject::Symbol:
        break;
    }
    return set.symbol;
}

std::string editDirectory(const EditLayerSet& set) {
    return set.directory.empty() ? userMapDirectory() : set.directory;
}

void setEditStyleSource(EditStyleSource source) {
    g.styleSource = std::move(source);
}

// Asks the source anew on every call, so a style change takes effect with the next object.
EditStyles currentEditStyles(const EditLayerSet& set) {
    return g.styleSource ? g.styleSource(set) : EditStyles{};
}

void setEditServices(EditServices services) {
    g.services = std::move(services);
}

const EditServices& editServices() {
    return g.services;
}

const EditPick& editPick() {
    return g.pick;
}

// This is the same object that editPick() shows read-only. The next successful search overwrites
// it, so copy whatever must outlast another pick.
EditPick& mutableEditPick() {
    return g.pick;
}

// ---- Hit tests ----------------------------------------------------------------------------------

PlaneBox textBox(const TextRecord& r) {
    const int n = characterCount(r);
    PlaneBox b;
    b.xmin = r.x;
    if (r.direction > 0) {
        b.xmax = r.x + r.width;
        b.ymax = r.y;
        b.ymin = r.y - ((n - 1) * r.spacing + n * r.height);
    } else {
        b.ymin = r.y;
        b.xmax = r.x + (n - 1) * r.spacing + n * r.width;
        b.ymax = r.y + r.height;
    }
    return b;
}

// Turns the point back by the text's angle instead of turning the box, so a plain comparison with
// the upright box is enough. Points on an edge count as inside. Empty text is rejected first
// because its box would have no meaningful extent.
bool textContains(const TextRecord& r, PlanePoint p) {
    if (characterCount(r) < 1) return false;
    const PlanePoint q = turned(p, {r.x, r.y}, -r.angle);
    const PlaneBox b = textBox(r);
    return q.x >= b.xmin && q.x <= b.xmax && q.y >= b.ymin && q.y <= b.ymax;
}

// The symbol is a square centred on its point, with the side length given by its size code. The
// point is turned back by the symbol's angle as in textContains.
bool symbolContains(const PointRecord& r, PlanePoint p) {
    const double half = symbolSizeMetres(r.first) / 2.0;
    const PlanePoint q = turned(p, {r.x, r.y}, -r.angle);
    return std::fabs(q.x - r.x) <= half && std::fabs(q.y - r.y) <= half;
}

std::vector<PlanePoint> markPointsForText(const TextRecord& r) {
    const PlaneBox b = textBox(r);
    std::vector<PlanePoint> pts{
        {b.xmin, b.ymin}, {b.xmax, b.ymin}, {b.xmax, b.ymax}, {b.xmin, b.ymax}, {b.xmin, b.ymin}};
    // The sixth point is the text's own origin: the top left corner for vertical text, the bottom
    // left for horizontal. The seventh is no position but carries direction in x and angle in y,
    // and markOutline reads the angle from there. Never move or scale it with the others.
    if (r.angle != 0.0f) {
        pts.push_back(r.direction > 0 ? PlanePoint{b.xmin, b.ymax} : PlanePoint{b.xmin, b.ymin});
        pts.push_back({static_cast<double>(r.direction), static_cast<double>(r.angle)});
    }
    return pts;
}

// A display service, when set, decides the outline alone. Otherwise the first five points are the
// closed box, and only a list of seven or more is turned, about points[5] by points[6].y degrees.
// Shorter lists than five come back unchanged.
std::vector<PlanePoint> markOutline(const LineRecordHeader& h, const std::vector<PlanePoint>& points) {
    if (g.services.markOutline) return g.services.markOutline(h, points);
    if (points.size() < 5) return points;
    std::vector<PlanePoint> out(points.begin(), points.begin() + 5);
    if (points.size() >= 7)
        for (PlanePoint& p : out) p = turned(p, points[5], points[6].y);
    return out;
}

// ---- Picks --------------------------------------------------------------------------------------

int findEditObject(const EditLayerSet& set, EditObject kind, PlanePoint p, bool deleted) {
    const std::string dir = editDirectory(set);
    const std::string& layer = editLayerName(set, kind);
    // A set may lack a kind, such as a category without buildings; that counts as no hit and no
    // layer is read.
    if (layer.empty()) return 0;
    // Marks are searched among the live records even when deleted ones are asked for.
    const RecordFilter filter =
        deleted && kind != EditObject::Mark ? RecordFilter::Deleted : RecordFilter::Live;
    // Written only on a hit, so a miss leaves the earlier pick in place. In the callbacks below,
    // returning true goes on to the next record and false stops at the hit.
    EditPick& pick = g.pick;
    bool found = false;
    if (kind == EditObject::Text) {
        readTextLayer(
            dir, layer, filter,
            [&](int number, std::int8_t, const TextRecord& r) {
                const PlaneBox b = textBox(r);
                // The view test needs the corners where the text is really drawn, so each is
                // turned about the text origin first.
                const PlanePoint corners[4] = {turned({b.xmin, b.ymin}, {r.x, r.y}, r.angle),
                                               turned({b.xmax, b.ymin}, {r.x, r.y}, r.angle),
                                               turned({b.xmax, b.ymax}, {r.x, r.y}, r.angle),
                                               turned({b.xmin, b.ymax}, {r.x, r.y}, r.angle)};
                if (!boxInView(4, corners) || !textContains(r, p)) return true;
                pick = EditPick{};
                pick.kind = kind;
                pick.record = number;
                pick.text = r;
                found = true;
                return false;
            },
            kUserLayerLimits);
    } else if (kind == EditObject::Symbol) {
        readPointLayer(
            dir, layer, filter,
            [&](int number, std::int8_t, const PointRecord& r) {
                const double half = symbolSizeMetres(r.first) / 2.0;
                const PlanePoint box[2] = {{r.x - half, r.y - half}, {r.x + half, r.y + half}};
                if (!boxInView(2, box) || !symbolContains(r, p)) return true;
                pick = EditPick{};
                pick.kind = kind;
                pick.record = number;
                pick.symbol = r;
                found = true;
                return false;
            },
            kUserLayerLimits);
    } else {
        // Converts the pixel tolerance to world units so that the reach looks the same at every
        // zoom: at 0.5 m per pixel, 3 pixels are 1.5 m. Only arrows use it; areas are hit by their
        // inside.
        const double tolerance = kEditPickPixels * pixelSize().x;
        readLineLayer(
            dir, layer, filter,
            [&](int number, std::int8_t, const LineRecordHeader& h, const PlanePoint* pts) {
                const int n = h.pointCount;
                if (n < 2) return true;
                bool hit = false;
                if (kind == EditObject::Mark) {
                    // The mark's points are its box and rotation, not its shape: test the drawn outline.
                    const std::vector<PlanePoint> outline =
                        markOutline(h, std::vector<PlanePoint>(pts, pts + n));
                    const int m = static_cast<int>(outline.size());
                    // A closed outline needs at least four points, three corners and the closure.
                    // The size test comes first so that shorter lists never reach the polygon
                    // test.
                    hit = m >= 4 && boxInView(m, outline.data()) && pointInPolygon(m, outline.data(), p) == 1;
                } else if (!boxInView(n, pts)) {
                    return true;
                } else if (kind == EditObject::Arrow) {
                    NearestOnPolyline near;
                    // near is read only after the search reports success with 0.
                    hit = nearestOnPolyline(p, n, pts, near) == 0 && near.distance < tolerance;
                } else {
                    hit = n >= 4 && pointInPolygon(n, pts, p) == 1;
                }
                if (!hit) return true;
                // Starting from a blank pick keeps data of an earlier text or symbol from
                // surviving beside the new record.
                pick = EditPick{};
                pick.kind = kind;
                pick.record = number;
                pick.header = h;
                // Copies the points, so the pick does not depend on the reader's buffer after the
                // callback ends.
                pick.points.assign(pts, pts + n);
                found = true;
                return false;
            },
            kUserLayerLimits);
    }
    return found ? 1 : 0;
}

int pickEditObject(Ui& ui, const EditLayerSet& set, EditObject kind, const std::string& label, bool deleted) {
    // Drops the earlier pick at once, so nothing stale can be taken for the result while the user
    // is still choosing.
    g.pick = EditPick{};
    setPrompt(ui, label + pickPrompt(kind, set.category));
    int result = -1;
    for (;;) {
        DevicePoint d;
        const int code = waitClick(ui, d);
        // Any code other than the left button ends the loop as a cancel. A left click that hits
        // nothing simply waits for the next one.
        if (code != kMouseLeft) break;
        const PlanePoint p = deviceToWorld(d.x, d.y);
        if (findEditObject(set, kind, p, deleted) == 1) {
            result = 0;
            break;
        }
    }
    setPrompt(ui, " ");
    if (result < 0) g.pick = EditPick{};
    return result;
}

// ---- Arithmetic ---------------------------------------------------------------------------------

bool normaliseRing(std::vector<PlanePoint>& ring) {
    // Works on a copy, so a false result leaves ring untouched. Clicks A, B, B, C, A become A, B,
    // C and then, closed again, A, B, C, A with 4 points. A, B, A shrinks to 3 points and is
    // refused. Only exactly equal coordinates count as duplicates.
    std::vector<PlanePoint> out;
    for (const PlanePoint& p : ring)
        if (out.empty() || !(out.back().x == p.x && out.back().y == p.y)) out.push_back(p);
    while (out.size() > 1 && out.back().x == out.front().x && out.back().y == out.front().y) out.pop_back();
    if (out.empty()) return false;
    out.push_back(out.front());
    if (out.size() < 4) return false;
    const int n = static_cast<int>(out.size());
    const PlaneBox box = boundingBox(n, out.data());
    const PlanePoint inside = interiorPoint(n, out.data(), box);
    // Orientation is judged around a point inside the ring, and -1 means clockwise. Reversing
    // keeps the ring closed because its first and last points are equal.
    if (orientationAround(n, out.data(), inside) == -1) reverseOrder(n, out.data());
    ring = std::move(out);
    return true;
}

// The ring must already be closed, as normaliseRing leaves it, for the perimeter to include the
// last side. An area of 100 square metres reads as 30.25 tsubo.
std::string areaReport(const std::string& what, const std::vector<PlanePoint>& ring) {
    const int n = static_cast<int>(ring.size());
    const double area = polygonArea(n, ring.data());
    return printf1("%sの面積：%.3f（平方ｍ），%.2f（坪）、周長：%.3f（ｍ）", what, area,
                   area * kTsuboPerSquareMetre, polylineLength(n, ring.data()));
}

std::vector<PlanePoint> mergeArrowPoints(const std::vector<PlanePoint>& a, const std::vector<PlanePoint>& b) {
    if (a.empty() || b.empty()) return {};
    auto dist = [](PlanePoint p, PlanePoint q) { return std::hypot(p.x - q.x, p.y - q.y); };
    // The index encodes the reversals: 2 and 3 turn a round, 1 and 3 turn b round. With a from
    // (0,0) to (10,0) and b from (0,1) to (0,9), the fronts are nearest at distance 1, so index 2
    // wins and the result runs (10,0), (0,0), (0,1), (0,9). On a tie the lowest index stays.
    const double d[4] = {dist(a.back(), b.front()), dist(a.back(), b.back()), dist(a.front(), b.front()),
                         dist(a.front(), b.back())};
    int best = 0;
    for (int k = 1; k < 4; ++k)
        if (d[k] < d[best]) best = k;
    std::vector<PlanePoint> first = a, second = b;
    if (best >= 2) std::reverse(first.begin(), first.end());
    if (best == 1 || best == 3) std::reverse(second.begin(), second.end());
    first.insert(first.end(), second.begin(), second.end());
    int n = static_cast<int>(first.size());
    // Thins in place and lowers n to the points kept; the resize then drops the leftovers.
    thinPolyline(kEditMergeSpacing, n, first.data());
    first.resize(n);
    return first;
}

std::vector<PlanePoint> replaceArrowSection(const std::vector<PlanePoint>& old, int s, int e,
                                            const std::vector<PlanePoint>& input) {
    // Both end vertices are replaced too. With six vertices, s = 2 and e = 4 keep 0 and 1, then
    // the input, then 5. With s = 4 and e = 2 the same vertices go, but the input was drawn
    // against the arrow's direction and is inserted backwards.
    const int lo = std::max(0, std::min(s, e));
    const int hi = std::min(static_cast<int>(old.size()) - 1, std::max(s, e));
    std::vector<PlanePoint> out(old.begin(), old.begin() + std::min<int>(lo, old.size()));
    if (s <= e)
        out.insert(out.end(), input.begin(), input.end());
    else
        out.insert(out.end(), input.rbegin(), input.rend());
    if (hi + 1 < static_cast<int>(old.size())) out.insert(out.end(), old.begin() + hi + 1, old.end());
    return out;
}

SerialRun::SerialRun(int a, int b, int c) : next_(a), end_(b), step_(c) {}

// The end number itself still belongs to the run: 1 to 10 by 4 gives 1, 5, 9 and stops at 13. Test
// this before each number(), since a value past the end may no longer fit an int.
bool SerialRun::done() const {
    return step_ == 0 || (step_ > 0 ? next_ > end_ : next_ < end_);
}

// The cut takes bytes from the end, so the suffix suffers first. A 20-byte prefix, a two-digit
// number of 4 bytes and a 20-byte suffix make 44 bytes, and the last 4 are lost.
std::string serialText(int number, const std::string& prefix, const std::string& suffix) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d", number);
    return cutCp932(prefix + toFullWidth(buf) + suffix, kEditTextBytes);
}

TextRecord newTextRecord(const EditStyles& s, PlanePoint p, const std::string& cp932, bool fullWidthSymbol) {
    TextRecord r;
    r.first = fullWidthSymbol ? 0 : italicCode(s.textItalic, s.textBaseAngle, s.textIncludedAngle);
    r.second = s.textColour;
    r.x = p.x;
    r.y = p.y;
    r.textKind = 1;
    r.direction = static_cast<std::int16_t>(s.textDirection);
    r.angle = static_cast<float>(s.textAngle);
    r.lineNumber = static_cast<std::int16_t>(s.textLineNumber);
    // One millimetre at 1/2500 is 2.5 m on the ground, so a height of 4 mm is stored as 10. Width
    // and spacing use the same factor.
    r.height = static_cast<float>(s.textHeightMm * 2.5);
    r.width = static_cast<float>((fullWidthSymbol ? s.textHeightMm : s.textWidthMm) * 2.5);
    r.spacing = fullWidthSymbol ? 0.0f : static_cast<float>(s.textSpacingMm * 2.5);
    r.text = cutCp932(cp932, kEditTextBytes);
    return r;
}

namespace {
// Back to the state before start-up (tests run it around every case).
const StateReset kStateReset{"usermap/edit", [] { g = EditModule{}; }};
} // namespace

} // namespace solvane
