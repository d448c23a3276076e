/*
 * Draws the objects of the user map and of the shown category maps: each layer file is streamed
 * through a callback that tests the record against the view, sets the drawing attributes and calls
 * a primitive. The redraw steps come in through two hooks to drawUserObjects, which takes the maps
 * from shownUserMapLayers and runs one drawer per layer kind; drawDeletedObjects runs the same
 * drawers with the Deleted filter. One module state holds the user-data switch, the category
 * callbacks and the layers known to be absent. Without the callbacks only the user map is drawn.
 * Outlines and arrowheads are plain geometry without state.
 */
#include "usermap/display/user_display.h"

#include "platform/module_state.h"

#include "core/config/tables.h"
#include "core/startup/engine.h"
#include "engine/font/stroke_font.h"
#include "engine/layerfile/layer_file.h"
#include "engine/marker/markers.h"
#include "engine/primitives/primitives.h"
#include "engine/view/redraw.h"
#include "engine/view/view_transform.h"
#include "platform/files.h"
#include "platform/ui.h"
#include "usermap/store/record_codes.h"
#include "usermap/store/user_map.h"
#include "usermap/style/user_style.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace solvane {

namespace {

// The layers of the store's directory that have no readable summary. Most user and category
// layers never exist, and every pass would try to open each of them again; what is known here
// holds until the program changes a file (a store write, an undo, an import).
struct AbsentLayers {
    // The directory and both counters are the stamp under which names is valid; absentLayers
    // compares all three before the list is used.
    std::string dir;
    std::uint64_t fileChanges = 0;
    std::uint64_t layerWrites = 0;
    std::vector<std::string> names;
};

// All changeable state of the display sits in this one struct, so the state reset at the end can
// restore it by assigning a fresh object. A new state variable belongs here, or the reset will
// miss it.
struct DisplayModule {
    bool userDataShown = true;
    CategoryDisplaySource source;
    AbsentLayers absent;
};

// A function-local static is built on first use, so the state is ready even for code that runs
// during static initialisation.
DisplayModule& module() {
    static DisplayModule m;
    return m;
}

using MapLayers = UserMapLayers;

// The values follow the field order of UserMapLayers. All names are strings, so a swapped pair
// would still compile and send one drawer to another kind's layer.
MapLayers userLayers() {
    return {false,          kUserShapeLayer,  kUserArrowLayer,   kUserMarkLayer,
            kUserTextLayer, kUserSymbolLayer, kUserBuildingLayer};
}

// The building name stays empty, and drawBuildings takes that as the sign to do nothing.
MapLayers categoryLayers(int n) {
    return {true,
            categoryLayerName(n, CategoryLayerKind::Shape),
            categoryLayerName(n, CategoryLayerKind::Arrow),
            categoryLayerName(n, CategoryLayerKind::Mark),
            categoryLayerName(n, CategoryLayerKind::Text),
            categoryLayerName(n, CategoryLayerKind::Symbol),
            {}};
}

// The callback is tested first because calling an empty std::function throws.
std::vector<int> shownCategories() {
    const auto& f = module().source.shownCategories;
    return f ? f() : std::vector<int>{};
}

bool keysShown() {
    const auto& f = module().source.keysShown;
    return f && f();
}

const std::string& dir() {
    return userMapDirectory();
}

// The list of absent layers, emptied when it was made for another directory or files changed since.
AbsentLayers& absentLayers() {
    AbsentLayers& a = module().absent;
    const std::uint64_t changes = fileChangeCount();
    const std::uint64_t writes = layerFileWrites();
    // One difference is enough to drop the list. Names gathered at write count 8 go as soon as the
    // count reads 9, because that write may have created one of the layers.
    if (a.dir != dir() || a.fileChanges != changes || a.layerWrites != writes) {
        a.dir = dir();
        a.fileChanges = changes;
        a.layerWrites = writes;
        a.names.clear();
    }
    return a;
}

bool knownAbsent(const std::string& layer) {
    const std::vector<std::string>& names = absentLayers().names;
    return std::find(names.begin(), names.end(), layer) != names.end();
}

// rc is the reader's result: -1 when the summary is missing or short.
void noteReadResult(const std::string& layer, int rc) {
    // Only -1 is remembered; after any other result the layer is tried again on the next pass. The
    // knownAbsent test keeps a name from being listed twice.
    if (rc == -1 && !knownAbsent(layer)) absentLayers().names.push_back(layer);
}

// The box is written only when there is a point; on false the four outputs keep whatever they held
// and must not be read.
bool boxOfPoints(const PlanePoint* p, int n, double& x0, double& y0, double& x1, double& y1) {
    if (n <= 0) return false;
    x0 = x1 = p[0].x;
    y0 = y1 = p[0].y;
    for (int i = 1; i < n; ++i) {
        x0 = std::min(x0, p[i].x);
        x1 = std::max(x1, p[i].x);
        y0 = std::min(y0, p[i].y);
        y1 = std::max(y1, p[i].y);
    }
    return true;
}

// The test uses the bounding box, so a slanting line that passes just outside a corner of the view
// can still be drawn. The && keeps the unset box from being used when there are no points.
bool lineMeetsView(const PlanePoint* p, int n) {
    double x0, y0, x1, y1;
    return boxOfPoints(p, n, x0, y0, x1, y1) && boxMeetsView(x0, y0, x1, y1);
}

// The key texts of a category layer by record number (index 0 = record 1); empty without keys.
std::vector<KeyRecord> keyRecords(const MapLayers& m, const std::string& layer) {
    std::vector<KeyRecord> keys;
    if (m.category && keysShown()) readKeyRecords(dir(), layer, keys, kUserLayerRecordCapacity);
    return keys;
}

void drawKeyLabel(const std::vector<KeyRecord>& keys, int recordNumber, PlanePoint at, int colour) {
    // Record numbers start at 1 and the key list can be empty or shorter than the layer; a record
    // without an entry simply gets no label.
    if (recordNumber < 1 || recordNumber > static_cast<int>(keys.size())) return;
    const std::string& stored = keys[static_cast<size_t>(recordNumber - 1)].keyText;
    // The length is taken up to the first zero byte, and a text of one byte or none counts as no
    // key.
    if (std::strlen(stored.c_str()) <= 1) return;
    // Keys are mostly half-width ("K-0001"): the two-byte font draws them widened.
    const std::string key = widenText(stored.c_str());
    TextAttributes style;
    style.strokeColour = colour;
    style.strokePenWidth = 1;
    style.height = kKeyLabelHeight;
    style.width = kKeyLabelWidth;
    // The font wants characters, not bytes: the six characters of "K-0001" widen to 12 bytes,
    // which gives a count of 6.
    drawKanjiText(style, at.x, at.y, static_cast<int>(key.size() / 2), key);
}

// ---- Object drawers: filter Live for the display, Deleted for the restore commands -----------

void drawShapes(const MapLayers& m, RecordFilter filter) {
    const bool deleted = filter == RecordFilter::Deleted;
    const bool small = smallScaleMode();
    // This stands before the key read, so an absent layer costs no attempt on its keys either.
    if (knownAbsent(m.shape)) return;
    const std::vector<KeyRecord> keys = keyRecords(m, m.shape);
    const int rc = readLineLayer(
        dir(), m.shape, filter,
        [&](int number, std::int8_t, const LineRecordHeader& h, const PlanePoint* p) {
            const int n = h.pointCount;
            if (!lineMeetsView(p, n)) return true;
            const int colour = deleted ? kDeletedColour : h.second;
            if (small) {
                double x0, y0, x1, y1;
                // The result needs no check: lineMeetsView has already turned away records without
                // points.
                boxOfPoints(p, n, x0, y0, x1, y1);
                // The square stands at the middle of the bounding box, which for a bent shape can
                // lie outside its area.
                const DevicePoint c = worldToDevice((x0 + x1) / 2, (y0 + y1) / 2);
                drawSquareMark(c.x, c.y, colour);
            } else {
                // The style packs two values: the last two digits are the paint, the hundreds the
                // line number less one. Style 203 gives paint 3 and line number 3. Deleted shapes
                // use 0, so paint 0 with line number 1.
                const int style = deleted ? 0 : h.first;
                const int paint = style % 100;
                setFillColor(colour);
                setOutlineColor(colour);
                setOutlineOn();
                setOutlineWidth(styleLineWidth(style / 100 + 1));
                // The angle is set back for each shape, so that one hatched shape does not pass
                // its angle on to the next; the hatch branches below set their own.
                setHatchAngle(0.0);
                if (paint == kPaintSolid) {
                    setFillKind(kFillSolid);
                } else if (paint >= kPaintVerticalHatch && paint <= kPaintFallingHatch) {
                    // Indexed by the distance from kPaintVerticalHatch, so the paints from there
                    // to kPaintFallingHatch must stay consecutive and no more than four.
                    static const double angles[] = {90.0, 0.0, 45.0, 135.0};
                    setFillKind(kFillHatch);
                    setHatchAngle(angles[paint - kPaintVerticalHatch]);
                } else if (paint == kPaintGrid || paint == kPaintDiagonalGrid) {
                    setFillKind(kFillCrossHatch);
                    setHatchAngle(paint == kPaintGrid ? 0.0 : 45.0);
                } else if (paint > kPaintPatternBase) {
                    // Pattern numbers start at 1: a paint one above kPaintPatternBase selects
                    // pattern 1. The branches above are tested first and win over this one.
                    setFillKind(kFillPattern);
                    setFillPattern(paint - kPaintPatternBase);
                } else {
                    // A paint that matches no branch leaves the area unfilled, with the outline
                    // alone.
                    setFillKind(kFillNone);
                }
                drawArea(n, p);
            }
            // The label goes midway between the first point and point n / 2. For a rectangle of
            // four points these are p[0] and p[2], opposite corners, so it lands in the centre; a
            // repeated closing point changes nothing, as 5 / 2 is also 2. It is drawn in
            // small-scale mode too.
            if (!keys.empty() && n >= 1) {
                const PlanePoint a = p[0], b = p[n / 2];
                drawKeyLabel(keys, number, {(a.x + b.x) / 2, (a.y + b.y) / 2},
                             deleted ? kDeletedColour : kKeyLabelColour);
            }
            return true;
        },
        kUserLayerLimits, 2);
    noteReadResult(m.shape, rc);
}

void drawArrows(const MapLayers& m, RecordFilter filter) {
    const bool deleted = filter == RecordFilter::Deleted;
    if (knownAbsent(m.arrow)) return;
    const std::vector<KeyRecord> keys = keyRecords(m, m.arrow);
    const int rc = readLineLayer(
        dir(), m.arrow, filter,
        [&](int number, std::int8_t, const LineRecordHeader& h, const PlanePoint* p) {
            const int n = h.pointCount;
            if (!lineMeetsView(p, n)) return true;
            // The arrow style packs three values: hundreds for the kind of head, tens for the line
            // pattern, units for the line number. Style 213 is kind 2, pattern 1, line number 3.
            // Deleted arrows use 1: kind 0, pattern 0, line number 1.
            const int style = deleted ? 1 : h.first;
            const int colour = deleted ? kDeletedColour : h.second;
            setArrowStyle(style / 100, kArrowHeadLength, kArrowHeadHalfAngle, colour,
                          styleLineWidth(style % 10), (style % 100) / 10);
            drawArrowLine(n, p);
            // The label sits at the middle of the first segment, whatever the number of segments,
            // and so needs two points.
            if (!keys.empty() && n >= 2)
                drawKeyLabel(keys, number, {(p[0].x + p[1].x) / 2, (p[0].y + p[1].y) / 2},
                             deleted ? kDeletedColour : kKeyLabelColour);
            return true;
        },
        kUserLayerLimits, 2);
    noteReadResult(m.arrow, rc);
}

// There is no filter parameter because marks are drawn only live, and no key lookup because marks
// carry no labels here.
void drawMarks(const MapLayers& m) {
    if (knownAbsent(m.mark)) return;
    const int rc = readLineLayer(
        dir(), m.mark, RecordFilter::Live,
        [&](int, std::int8_t, const LineRecordHeader& h, const PlanePoint* p) {
            const int n = h.pointCount;
            if (!lineMeetsView(p, n)) return true;
            const std::vector<PlanePoint> outline =
                markRecordOutline(h.first, std::vector<PlanePoint>(p, p + n));
            // The outline is empty for a record with fewer than three points or an unknown shape;
            // nothing is set or drawn for it.
            if (outline.empty()) return true;
            const MarkStyle style = decodeMarkStyle(h.first);
            const int count = static_cast<int>(outline.size());
            // The white area goes down before the outline so that it does not cover the line.
            // Marks run after buildings and arrows and before texts in the same pass, so the white
            // hides the former while the texts stay on top. The area outline is switched on again
            // for later areas.
            if (style.whiteOut == 1) {
                setFillKind(kFillSolid);
                setFillColor(kWhiteOutColour);
                setOutlineOff();
                drawArea(count, outline.data());
                setOutlineOn();
            }
            setLinePattern(0);
            setLineColor(h.second);
            setLineWidth(styleLineWidth(style.lineNumber));
            drawPolyline(count, outline.data());
            return true;
        },
        kUserLayerLimits, 2);
    noteReadResult(m.mark, rc);
}

void drawTexts(const MapLayers& m, RecordFilter filter) {
    const bool deleted = filter == RecordFilter::Deleted;
    if (knownAbsent(m.text)) return;
    const int rc = readTextLayer(
        dir(), m.text, filter,
        [&](int, std::int8_t, const TextRecord& r) {
            // Only the anchor is tested, not the extent of the characters.
            if (!pointInView(r.x, r.y)) return true;
            const size_t bytes = std::strlen(r.text.c_str());
            // Fewer than two bytes before the first zero byte cannot hold one two-byte character.
            if (bytes < 2) return true;
            const bool vertical = r.direction > 0;
            // Starts from the current kanji attributes and replaces the fields the record defines;
            // fields not named below keep their current value.
            TextAttributes style = kanjiTextAttributes();
            style.strokeColour = deleted ? kDeletedColour : r.second;
            style.strokePenWidth = styleLineWidth(r.lineNumber);
            style.height = r.height;
            style.width = r.width;
            style.spacing = r.spacing;
            style.direction = vertical ? 1 : 0;
            style.angle = r.angle;
            style.alignment = vertical ? 7 : 1;
            const ItalicAngles a = decodeItalicCode(r.first);
            style.slant = a.italic;
            style.baseAngle = a.baseAngle;
            style.includedAngle = a.includedAngle;
            // Half the byte count is the character count: 10 bytes are 5 characters, and an odd
            // last byte is not counted.
            drawKanjiText(style, r.x, r.y, static_cast<int>(bytes / 2), r.text);
            return true;
        },
        kUserLayerLimits);
    noteReadResult(m.text, rc);
}

void drawSymbols(const MapLayers& m, RecordFilter filter) {
    const bool deleted = filter == RecordFilter::Deleted;
    if (knownAbsent(m.symbol)) return;
    const std::vector<KeyRecord> keys = keyRecords(m, m.symbol);
    const int rc = readPointLayer(
        dir(), m.symbol, filter,
        [&](int number, std::int8_t, const PointRecord& r) {
            if (!pointInView(r.x, r.y)) return true;
            // The size and the line number are both decoded from r.first. The size goes to the
            // marker scale as well as the symbol size, so a change to it must reach both calls.
            const double size = symbolSizeMetres(r.first);
            setMarkerColor(deleted ? kDeletedColour : r.second);
            setMarkerPenWidth(styleLineWidth(symbolLineNumber(r.first)));
            setMarkerScale(size);
            setSymbolSize(size);
            setMarkerAngle(r.angle);
            drawUserSymbol(r.x, r.y, r.symbolNumber);
            // The offset is in world coordinates: a symbol at (100, 200) gets its label at (107.5,
            // 192.5).
            if (!keys.empty())
                drawKeyLabel(keys, number, {r.x + kSymbolKeyOffset, r.y - kSymbolKeyOffset},
                             deleted ? kDeletedColour : kKeyLabelColour);
            return true;
        },
        kUserLayerLimits);
    noteReadResult(m.symbol, rc);
}

void drawBuildings(const MapLayers& m, RecordFilter filter) {
    // Category maps have no building name; without this return the reader would be asked for a
    // layer with an empty name.
    if (m.building.empty()) return;
    const bool deleted = filter == RecordFilter::Deleted;
    if (knownAbsent(m.building)) return;
    const int rc = readLineLayer(
        dir(), m.building, filter,
        [&](int, std::int8_t, const LineRecordHeader& h, const PlanePoint* p) {
            const int n = h.pointCount;
            // Deleted records skip the visibility test, so a building of a hidden feature still
            // shows up when deleted objects are drawn.
            if (!deleted && visibilityOf(h.second) <= 0) return true;
            if (!lineMeetsView(p, n)) return true;
            // The style table may have no row for the feature; colour 0 and width 1 then take its
            // place. Deleted buildings change only the colour and keep the row's width.
            const FeatureStyle* row = featureStyleRow(styleIndexOf(h.second));
            setLinePattern(0);
            setLineColor(deleted ? kDeletedColour : (row ? row->workColour : 0));
            setLineWidth(row ? row->workLineWidth : 1);
            drawPolyline(n, p);
            return true;
        },
        kUserLayerLimits, 2);
    noteReadResult(m.building, rc);
}

void pass0Hook(const RedrawContext&) {
    drawUserObjects(0);
}
void pass1Hook(const RedrawContext&) {
    drawUserObjects(1);
}

// Appends the arc of radius r about (cx, cy) from a0 to a1 degrees in steps of 360 / N.
void appendArc(std::vector<PlanePoint>& out, double cx, double cy, double r, double a0, double a1) {
    const double step = 360.0 / kMarkArcSegments;
    // With 32 segments the step is 11.25 degrees, so a half circle takes 16 steps and gives 17
    // points, both ends included. Rounding keeps a quotient just under 16 from losing a step. If
    // a1 lay below a0 nothing would be appended.
    const int steps = static_cast<int>(std::lround((a1 - a0) / step));
    for (int i = 0; i <= steps; ++i) {
        // Each angle is computed from the index rather than summed up, so rounding errors do not
        // grow along the arc.
        const double a = (a0 + step * i) * kPi / 180.0;
        out.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
}

} // namespace

// Replaces all three callbacks together. They are kept and called again on later draws, so
// whatever they capture must live as long as they stay set.
void setCategoryDisplaySource(CategoryDisplaySource source) {
    module().source = std::move(source);
}

void setUserDataShown(bool shown) {
    module().userDataShown = shown;
}
bool userDataShown() {
    return module().userDataShown;
}
void toggleUserDataShown() {
    module().userDataShown = !module().userDataShown;
}

std::vector<UserMapLayers> shownUserMapLayers() {
    if (!userDataShown()) return {};
    // The user map must stay first: drawUserObjects takes the buildings from the front of this
    // list.
    std::vector<UserMapLayers> maps{userLayers()};
    for (int n : shownCategories()) maps.push_back(categoryLayers(n));
    return maps;
}

bool smallScaleMode() {
    return scaleDenominator() >= smallScaleThreshold();
}

int drawUserObjects(int pass) {
    const std::vector<MapLayers> maps = shownUserMapLayers();
    if (maps.empty()) return 0;
    // The loops go by kind and then by map, so no map's shape covers another map's symbol. With
    // category 2 shown the order is user shapes, category 2 shapes, user symbols, category 2
    // symbols. Every pass number other than 0 draws the second group.
    if (pass == 0) {
        for (const MapLayers& m : maps) drawShapes(m, RecordFilter::Live);
        for (const MapLayers& m : maps) drawSymbols(m, RecordFilter::Live);
    } else {
        drawBuildings(maps.front(), RecordFilter::Live);
        for (const MapLayers& m : maps) drawArrows(m, RecordFilter::Live);
        for (const MapLayers& m : maps) drawMarks(m);
        for (const MapLayers& m : maps) drawTexts(m, RecordFilter::Live);
    }
    return 0;
}

// Neither the user-data switch nor the list of shown categories is consulted, so deleted objects
// appear even while the live ones are switched off.
int drawDeletedObjects(Ui* ui, UserObjectKind kind, bool category) {
    MapLayers m = userLayers();
    if (category) {
        const auto& f = module().source.inputCategory;
        // A missing callback counts as 0 and so ends in the same message as an unset input
        // category.
        const int n = f ? f() : 0;
        if (n <= 0) {
            if (ui) ui->setTopPane(0, "入力カテゴリーが設定されていません");
            return -1;
        }
        m = categoryLayers(n);
    }
    switch (kind) {
    case UserObjectKind::Building:
        drawBuildings(m, RecordFilter::Deleted);
        break;
    case UserObjectKind::Shape:
        drawShapes(m, RecordFilter::Deleted);
        break;
    case UserObjectKind::Arrow:
        drawArrows(m, RecordFilter::Deleted);
        break;
    case UserObjectKind::Text:
        drawTexts(m, RecordFilter::Deleted);
        break;
    case UserObjectKind::Symbol:
        drawSymbols(m, RecordFilter::Deleted);
        break;
    case UserObjectKind::Mark:
        break;
    }
    return 0;
}

std::vector<PlanePoint> enclosingMarkOutline(int shape, double mag, const std::array<double, 4>& box) {
    // U and W are the box centre, hw and hh its half sides, S and Z the half sides after
    // magnification, A the larger unmagnified one. The box (0, 0, 20, 10) at 1.5 gives centre (10,
    // 5), S 15, Z 7.5 and A 10. Because of fabs the corners may come in either order.
    const double U = (box[0] + box[2]) / 2, W = (box[1] + box[3]) / 2;
    const double hw = std::fabs(box[2] - box[0]) / 2, hh = std::fabs(box[3] - box[1]) / 2;
    const double S = hw * mag, Z = hh * mag, A = std::max(hw, hh);
    // r1 runs from the centre of the magnified box to a corner; r2 and r3 run from the middle of a
    // horizontal or vertical side to the far corners. S 3 and Z 2 give r2 = 5.
    const double r1 = std::sqrt(S * S + Z * Z), r2 = std::sqrt(S * S + 4 * Z * Z),
                 r3 = std::sqrt(Z * Z + 4 * S * S);
    const double q = std::sqrt(3.0);
    std::vector<PlanePoint> o;
    switch (shape) {
    case 1:
        // Two half circles cap the longer direction, and joining their ends makes the straight
        // sides. A square box takes the second branch.
        if (hh > hw) {
            appendArc(o, U, W + Z, S, 0, 180);
            appendArc(o, U, W - Z, S, 180, 360);
        } else {
            appendArc(o, U + S, W, Z, -90, 90);
            appendArc(o, U - S, W, Z, 90, 270);
        }
        break;
    case 2:
        o = {{U - S, W - Z}, {U + S, W - Z}, {U + S, W + Z}, {U - S, W + Z}};
        break;
    case 3:
        // A rhombus with half diagonals of 1.5 S and 1.5 Z; it holds the whole original box from a
        // magnification of 4/3 upwards.
        o = {{U, W - 1.5 * Z}, {U + 1.5 * S, W}, {U, W + 1.5 * Z}, {U - 1.5 * S, W}};
        break;
    case 4: {
        const double a = A * mag;
        o = {{U - a, W - a}, {U + a, W - a}, {U + a, W + a}, {U - a, W + a}};
        break;
    }
    case 5:
        // Shapes 5 to 8 are one triangle in four directions: the base lies along a side of the
        // magnified box at twice its length, and the apex is two half sides from the centre on the
        // opposite side.
        o = {{U - 2 * S, W - Z}, {U + 2 * S, W - Z}, {U, W + 2 * Z}};
        break;
    case 6:
        o = {{U - 2 * S, W + Z}, {U, W - 2 * Z}, {U + 2 * S, W + Z}};
        break;
    case 7:
        o = {{U + S, W - 2 * Z}, {U + S, W + 2 * Z}, {U - 2 * S, W}};
        break;
    case 8:
        o = {{U - S, W + 2 * Z}, {U - S, W - 2 * Z}, {U + 2 * S, W}};
        break;
    case 9:
        // Shapes 9 to 12 are half circles centred on the middle of one side, with the radius that
        // just reaches the two far corners. The closing point adds the straight edge.
        appendArc(o, U, W - Z, r2, 0, 180);
        break;
    case 10:
        appendArc(o, U, W + Z, r2, 180, 360);
        break;
    case 11:
        appendArc(o, U + S, W, r3, 90, 270);
        break;
    case 12:
        appendArc(o, U - S, W, r3, -90, 90);
        break;
    case 13:
        // Shapes 13 to 16 are the rectangle with a point on one side. Dividing the half side by
        // the root of 3 gives flanks at 30 degrees: S 3 puts the tip about 1.73 beyond the side.
        o = {{U - S, W + Z}, {U - S, W - Z}, {U + S, W - Z}, {U + S, W + Z}, {U, W + Z + S / q}};
        break;
    case 14:
        o = {{U - S, W + Z}, {U - S, W - Z}, {U, W - Z - S / q}, {U + S, W - Z}, {U + S, W + Z}};
        break;
    case 15:
        o = {{U - S, W - Z}, {U + S, W - Z}, {U + S, W + Z}, {U - S, W + Z}, {U - S - Z / q, W}};
        break;
    case 16:
        o = {{U - S, W + Z}, {U - S, W - Z}, {U + S, W - Z}, {U + S + Z / q, W}, {U + S, W + Z}};
        break;
    case 17:
        // The full turn gives 33 points, the last equal to the first only up to rounding. It is
        // dropped so that the ring closes with an exact copy.
        appendArc(o, U, W, r1, 0, 360);
        o.pop_back(); // the closing point follows below
        break;
    default:
        // Returning here also keeps the closing step below from reading the front of an empty
        // list.
        return {};
    }
    o.push_back(o.front());
    return o;
}

std::vector<PlanePoint> markRecordOutline(int markCode, const std::vector<PlanePoint>& p) {
    if (p.size() < 3) return {};
    const MarkStyle style = decodeMarkStyle(markCode);
    std::vector<PlanePoint> o =
        enclosingMarkOutline(style.shape, style.magnification, {p[0].x, p[0].y, p[2].x, p[2].y});
    if (p.size() >= 6 && !o.empty()) {
        const PlanePoint c = p[5];
        // The seventh point is no position: its y holds the angle in degrees. A record with
        // exactly six points turns by 0 and keeps its outline.
        const double a = (p.size() >= 7 ? p[6].y : 0.0) * kPi / 180.0;
        const double cs = std::cos(a), sn = std::sin(a);
        for (PlanePoint& q : o) {
            // Both offsets are taken before the point is overwritten, since each new coordinate
            // needs both old ones. At 90 degrees the offset (1, 0) becomes (0, 1).
            const double dx = q.x - c.x, dy = q.y - c.y;
            q = {c.x + dx * cs - dy * sn, c.y + dx * sn + dy * cs};
        }
    }
    return o;
}

std::array<PlanePoint, 3> arrowHead(PlanePoint tip, PlanePoint next) {
    const double dx = next.x - tip.x, dy = next.y - tip.y;
    const double len = std::sqrt(dx * dx + dy * dy);
    // When tip and next coincide there is no direction; the vector stays zero and all three points
    // fall on the tip instead of dividing by zero.
    const double ux = len > 0 ? dx / len * kArrowHeadLength : 0.0,
                 uy = len > 0 ? dy / len * kArrowHeadLength : 0.0;
    const double a = kArrowHeadHalfAngle * kPi / 180.0;
    const double c = std::cos(a), s = std::sin(a);
    // The shaft direction is turned by plus and minus the half angle. For tip (0, 0) and next (10,
    // 0) the barbs are about (4.83, 1.29) and (4.83, -1.29), each 5 metres from the tip.
    return {PlanePoint{tip.x + ux * c - uy * s, tip.y + ux * s + uy * c}, tip,
            PlanePoint{tip.x + ux * c + uy * s, tip.y - ux * s + uy * c}};
}

void registerUserDisplay() {
    registerRedrawStep(RedrawStep::UserObjectsPass0, pass0Hook);
    registerRedrawStep(RedrawStep::UserObjectsPass1, pass1Hook);
    // Start-up resets only the switch; the category callbacks and the list of absent layers stay
    // as they are.
    addStartupAction(kStepUserMap, [] {
        setUserDataShown(true);
        return 0;
    });
}

namespace {
// Back to the state before start-up (tests run it around every case).
const StateReset kStateReset{"usermap/display", [] { module() = DisplayModule{}; }};
} // namespace

} // namespace solvane
