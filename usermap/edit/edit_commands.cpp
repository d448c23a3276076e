// The editing commands and their routes.

#include "engine/dm/dm_map.h"
#include "engine/font/stroke_font.h"
#include "engine/primitives/primitives.h"
#include "engine/surface/surface.h"
#include "engine/view/view_transform.h"
#include "interaction/input/input.h"
#include "output/range/conversion_range.h"
#include "resources/command_ids.h"
#include "usermap/edit/edit_internal.h"
#include "usermap/journal/journal.h"
#include "usermap/store/record_codes.h"
#include "usermap/store/user_map.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace solvane {
namespace {

constexpr const char* kCancelHint = "（右ボタンでキャンセル）";

// Device points are whole pixels, so a world point that goes through here and back through
// deviceToWorld comes out on the pixel grid, not exactly where it was.
DevicePoint toDevice(PlanePoint p) {
    return worldToDevice(p.x, p.y);
}

// The array must hold at least n points and n must not be negative, because reserve takes it as an
// unsigned size. The callers test the tracked count before they come here.
std::vector<PlanePoint> toWorld(int n, const DevicePoint* d) {
    std::vector<PlanePoint> out;
    out.reserve(n);
    for (int i = 0; i < n; ++i) out.push_back(deviceToWorld(d[i].x, d[i].y));
    return out;
}

// An outline in device points, drawn in the inverting raster operation and flushed.
void invertOutline(Ui& ui, const std::vector<DevicePoint>& pts, int dx, int dy) {
    // A single point has no segment to draw, so fewer than two points leave the screen and the
    // drawing mode untouched.
    if (pts.size() < 2) return;
    // Inverting is its own undo: a second call with the same points and offset takes the outline
    // off the screen again. The drag loops rely on this, so each drawing has to be matched by one
    // erasing call at the same position. Copy mode is set again afterwards so that later drawing
    // is not inverted.
    setInvertMode();
    moveTo(pts[0].x + dx, pts[0].y + dy);
    for (size_t i = 1; i < pts.size(); ++i) lineTo(pts[i].x + dx, pts[i].y + dy);
    setCopyMode();
    ui.flushView();
}

// An empty layer name fails before the store is touched, so a command whose layer set has no layer
// of that kind ends in the file error message. Any result of zero or more from the store counts as
// success.
bool ensureLayer(const std::string& dir, const std::string& layer, int type) {
    return !layer.empty() && usermap::createLayerSummary(dir, layer, type) >= 0;
}

// "ユーザ" or "カテゴリー" at the head of the input prompts.
std::string objectWord(const EditLayerSet& set) {
    return set.category ? "カテゴリー" : "ユーザ";
}

// A store write that failed changed nothing: the user is told why (a full layer, else the
// files), and the view is drawn again from the layer files so that it shows what they hold (a
// command may have drawn on the screen before the write).
CommandEnd failedWrite(Ui& ui, const EditLayerSet& set, int rc = kStoreFileError) {
    const std::string map = objectWord(set) + "マップ";
    // Only kStoreCapacity gets the text about the record limit. Callers that leave out the code,
    // as the changes of existing objects do, get the text about the files.
    const std::string why =
        rc == kStoreCapacity
            ? "のレイヤは上限の " + std::to_string(kUserLayerRecordCapacity) + " 件に達しています。"
            : std::string("のファイルに書き込めません。");
    ui.messageBox(map + why + "変更は保存されていません", map, kMbOk | kMbIconWarning);
    return CommandEnd::Redraw;
}

// Only shapes, arrows and symbols can have key records, each under its own switch in the layer
// set. Buildings, texts and marks give false whatever the switches say.
bool carriesKey(const EditLayerSet& set, EditObject kind) {
    return (kind == EditObject::Shape && set.shapeKeys) || (kind == EditObject::Arrow && set.arrowKeys) ||
           (kind == EditObject::Symbol && set.symbolKeys);
}

// The empty key record that follows a new keyed object. A failure here leaves the record
// stored and the input done: the next key append fills the gap with empty keys first, and key
// linking writes the key at the record's position in any case.
void appendEmptyKey(const EditLayerSet& set, EditObject kind) {
    if (carriesKey(set, kind))
        static_cast<void>(undoable::appendKeyRecord(editDirectory(set), editLayerName(set, kind), 0, ""));
}

// Stores a new line record (creating the layer first); 0, or the store's code.
int storeLine(const EditLayerSet& set, EditObject kind, LineRecordHeader h,
              const std::vector<PlanePoint>& pts) {
    const std::string dir = editDirectory(set);
    const std::string& layer = editLayerName(set, kind);
    if (!ensureLayer(dir, layer, kGeometryLine)) return kStoreFileError;
    // The count in the header is set from the points here, so callers fill in only the style
    // fields and the two cannot disagree. The field has 16 bits, so the number of points must stay
    // within 32767.
    h.pointCount = static_cast<std::int16_t>(pts.size());
    // The key record is appended only after the line record has been stored. A negative code goes
    // back unchanged so that failedWrite can tell a full layer from a file error.
    if (const int rc = undoable::appendLineRecord(dir, layer, h, pts); rc < 0) return rc;
    appendEmptyKey(set, kind);
    return 0;
}

// Packs fill and line number into the first field and puts the colour into the second. The point
// count is left for storeLine.
LineRecordHeader shapeHeader(const EditStyles& s) {
    LineRecordHeader h;
    h.first = shapeStyleCode(s.shapePaint, s.shapeLineNumber);
    h.second = s.shapeColour;
    return h;
}

// Steps 3-5 of a polygon entry: header, store, area report.
CommandEnd storeRing(Ui& ui, const EditLayerSet& set, EditObject kind, const LineRecordHeader& h,
                     const std::vector<PlanePoint>& ring) {
    // The area is reported only for a ring that was really stored; on failure the user gets the
    // message box instead.
    if (const int rc = storeLine(set, kind, h, ring); rc != 0) return failedWrite(ui, set, rc);
    setCommandText(ui, areaReport(kind == EditObject::Building ? "入力された建物" : "入力された形状", ring));
    return CommandEnd::Redraw;
}

// A polygon from left clicks (right click ends), as world points, closed and counter-clockwise.
bool enterRing(Ui& ui, const std::string& prompt, std::vector<PlanePoint>& ring) {
    ScreenDrawing screen(ui);
    setPrompt(ui, prompt);
    DevicePoint dev[kEditPolygonVertices];
    const int n = trackPolyline(ui, kEditPolygonVertices, dev);
    setPrompt(ui, " ");
    // Three corners are the least that enclose an area. Fewer clicks end the input without a
    // message, and the callers then return Nothing.
    if (n < 3) return false;
    ring = toWorld(n, dev);
    // The tracked points are still open here; normaliseRing closes and orients them. When it
    // refuses the ring, the result is the same quiet end as for too few points.
    return normaliseRing(ring);
}

// A vertex cross that shows on any fill, the shape's own colour included: the cross in its
// colour inside a one-pixel border of white (colour 7), or of black when the colour table has
// no white.
void drawVertexCross(DevicePoint d, int colour) {
    constexpr int kWhite = 7;
    const int border = colourForNumber(kWhite) == Rgb{255, 255, 255} ? kWhite : 0;
    // Eight crosses, one for each neighbouring pixel offset, make up the border. The cross in its
    // own colour has to come last, or the border would paint over it.
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            if (dx != 0 || dy != 0) drawCrossMark(d.x + dx, d.y + dy, border, 1);
    drawCrossMark(d.x, d.y, colour, 1);
}

// Draws the picked line object in colour 5 with a cross in colour 1 on each vertex.
void showVertices(Ui& ui, const std::vector<PlanePoint>& pts) {
    setLineColor(5);
    setLineWidth(1);
    setLinePattern(0);
    drawPolyline(static_cast<int>(pts.size()), pts.data());
    for (const PlanePoint& p : pts) drawVertexCross(toDevice(p), 1);
    ui.flushView();
}

// The object with its vertices again and the crosses of the vertices picked so far (-1: none).
void showPickedVertices(Ui& ui, const std::vector<PlanePoint>& pts, std::initializer_list<int> picked) {
    // The whole object is drawn first, crosses included, so that the picked crosses in colour 2
    // end up on top of the plain ones in colour 1. The range test below skips the -1 of a vertex
    // not picked yet.
    showVertices(ui, pts);
    for (const int i : picked)
        if (i >= 0 && i < static_cast<int>(pts.size()))
            drawVertexCross(toDevice(pts[static_cast<size_t>(i)]), 2);
    ui.flushView();
}

// The first vertex within 3 pixels along both axes of a left click; -1 when cancelled.
int pickVertex(Ui& ui, const std::vector<PlanePoint>& pts, const char* prompt) {
    setPrompt(ui, prompt);
    int found = -1;
    for (;;) {
        DevicePoint d;
        // Any button other than the left one cancels. A left click that meets no vertex just goes
        // round the loop again.
        if (waitClick(ui, d) != kMouseLeft) break;
        // The search stops at the lowest matching index. In a closed ring the first and last point
        // coincide, so a click there gives 0 and not the last index; runVertexMove depends on
        // that.
        for (size_t i = 0; i < pts.size() && found < 0; ++i) {
            const DevicePoint v = toDevice(pts[i]);
            if (std::abs(v.x - d.x) < kEditPickPixels && std::abs(v.y - d.y) < kEditPickPixels)
                found = static_cast<int>(i);
        }
        if (found >= 0) break;
    }
    setPrompt(ui, " ");
    if (found >= 0) {
        drawVertexCross(toDevice(pts[found]), 2);
        ui.flushView();
    }
    return found;
}

// Kinds whose outline is closed, with the last point repeating the first. Code that changes point
// 0 of such an object must change the last point too.
bool isRingKind(EditObject kind) {
    return kind == EditObject::Building || kind == EditObject::Shape;
}

void setTextFont(const TextRecord& r, int colour) {
    // Height and width are held at 0.001 or more, so a record with a zero or negative size never
    // hands such a value to the font.
    setKanjiHeight(std::max(r.height, 0.001f));
    setKanjiWidth(std::max(r.width, 0.001f));
    setKanjiSpacing(r.spacing);
    setKanjiDirection(r.direction > 0 ? 1 : 0);
    setKanjiAngle(r.angle);
    setKanjiSlantOff();
    setKanjiColour(colour);
}

// Gives the text box as a closed outline of five points, turned by the text's angle around its
// origin. runMoveObject uses the outline both for the drag and for finding the new origin.
std::vector<PlanePoint> textCorners(const TextRecord& r) {
    const PlaneBox b = textBox(r);
    const double a = r.angle * (kPi / 180.0);
    // Rotates a corner counter-clockwise about the text origin. With an angle of 90, a corner 2 to
    // the right of the origin has dx = 2 and dy = 0 and lands 2 above it.
    auto turn = [&](double x, double y) {
        const double dx = x - r.x, dy = y - r.y;
        return PlanePoint{r.x + dx * std::cos(a) - dy * std::sin(a),
                          r.y + dx * std::sin(a) + dy * std::cos(a)};
    };
    // The origin first, so the dragged first corner gives the new origin.
    if (r.direction > 0)
        return {turn(b.xmin, b.ymax), turn(b.xmax, b.ymax), turn(b.xmax, b.ymin), turn(b.xmin, b.ymin),
                turn(b.xmin, b.ymax)};
    return {turn(b.xmin, b.ymin), turn(b.xmax, b.ymin), turn(b.xmax, b.ymax), turn(b.xmin, b.ymax),
            turn(b.xmin, b.ymin)};
}

// Gives a closed square around the symbol's centre, turned by the symbol's angle. The side is the
// size decoded from the first field, so each corner lies half of it away along both axes before
// the turn.
std::vector<PlanePoint> symbolCorners(const PointRecord& r) {
    const double h = symbolSizeMetres(r.first) / 2.0;
    const double a = r.angle * (kPi / 180.0);
    std::vector<PlanePoint> out;
    const double c[5][2] = {{-h, -h}, {h, -h}, {h, h}, {-h, h}, {-h, -h}};
    for (const auto& q : c)
        out.push_back(
            {r.x + q[0] * std::cos(a) - q[1] * std::sin(a), r.y + q[0] * std::sin(a) + q[1] * std::cos(a)});
    return out;
}

// Lets an outline follow the pointer from the outline centre; a left click accepts. The device
// offset of the drag, or false when cancelled.
bool dragOutline(Ui& ui, const std::vector<PlanePoint>& outline, int& dx, int& dy) {
    std::vector<DevicePoint> dev;
    long sx = 0, sy = 0;
    // The last point is left out because it repeats the first: five outline points give four here.
    // The second condition lets an outline of a single point through, which the first one would
    // drop.
    for (size_t i = 0; i + 1 < outline.size() || (outline.size() == 1 && i == 0); ++i) {
        dev.push_back(toDevice(outline[i]));
        sx += dev.back().x;
        sy += dev.back().y;
    }
    // An empty outline has no centre, and the division below would be by zero. The offsets are
    // left untouched in this case.
    if (dev.empty()) return false;
    const int count = static_cast<int>(dev.size());
    // The outline is closed again only after count is taken, so the first corner does not weigh
    // twice in the centre. Corners (0,0), (10,0), (10,10) and (0,10) give (5,5).
    dev.push_back(dev.front());
    DevicePoint centre{static_cast<int>(sx / count), static_cast<int>(sy / count)};
    beginRubberMode(ui);
    // With the pointer placed on the centre the drag starts at offset zero, so the outline first
    // appears exactly over the object.
    movePointerTo(ui, centre.x, centre.y);
    // The outline is drawn shifted by the pointer's way from the centre; all three follow the map.
    DevicePoint last = centre;
    // Everything is captured by reference, so the same call draws at the present position or
    // erases there, depending on whether the outline is already on the screen.
    auto draw = [&] { invertOutline(ui, dev, last.x - centre.x, last.y - centre.y); };
    HeldFigure held(draw);
    held.hold(dev).hold(centre).hold(last);
    draw();
    bool accepted = false;
    for (;;) {
        DevicePoint p;
        const int code = waitClickOrMove(ui, last, 0, p);
        // This call erases, and it must come before last changes; with the new position it would
        // invert a different place and leave the old outline behind.
        draw();
        // Both a move (code 0) and the accepting left click set the final position. A cancelling
        // button leaves it alone. Only a move draws the outline again, so it is off the screen
        // when the loop ends.
        if (code == 0 || code == kMouseLeft) last = p;
        if (code == 0) {
            draw();
            continue;
        }
        accepted = code == kMouseLeft;
        break;
    }
    endRubberMode(ui);
    // The offsets are filled in even when the drag was cancelled, so callers must look at the
    // return value before using them.
    dx = last.x - centre.x;
    dy = last.y - centre.y;
    return accepted;
}

// Moves a point by a pixel offset through device coordinates, so the result lies on the pixel grid
// of the present view.
PlanePoint movedBy(PlanePoint p, int dx, int dy) {
    const DevicePoint d = toDevice(p);
    return deviceToWorld(d.x + dx, d.y + dy);
}

} // namespace

// ---- Input of new objects -----------------------------------------------------------------------

CommandEnd runBuildingInput(Ui& ui, const EditLayerSet& set, int classification) {
    // Without a building layer the command ends before the user is asked to draw anything.
    if (set.building.empty()) return CommandEnd::Nothing;
    // Any classification other than kBuildingSolid is handled as ordinary, in the prompt as well
    // as in the stored header.
    const bool solid = classification == kBuildingSolid;
    std::vector<PlanePoint> ring;
    if (!enterRing(ui,
                   std::string(solid ? "堅牢" : "普通") +
                       "建物形状をマウスで入力してください。（右ボタンで終了）",
                   ring))
        return CommandEnd::Nothing;
    LineRecordHeader h;
    h.first = 1;
    h.second = solid ? kBuildingSolid : kBuildingOrdinary;
    return storeRing(ui, set, EditObject::Building, h, ring);
}

CommandEnd runShapePolygonInput(Ui& ui, const EditLayerSet& set) {
    std::vector<PlanePoint> ring;
    if (!enterRing(ui, objectWord(set) + "形状をマウスで入力してください。（右ボタンで終了）", ring))
        return CommandEnd::Nothing;
    // The style is read after the ring is finished, so the shape gets the styles in force at the
    // end of the input.
    return storeRing(ui, set, EditObject::Shape, shapeHeader(currentEditStyles(set)), ring);
}

CommandEnd runShapeRectangleInput(Ui& ui, const EditLayerSet& set) {
    DevicePoint lo, hi;
    {
        // The inner block ends the drawing scope before the ring is stored, since storing may open
        // a message box.
        ScreenDrawing screen(ui);
        setPrompt(ui, "入力したい矩形の左上隅と右下隅を指定して下さい（右ボタンでキャンセル）");
        const int rc = trackRectangle(ui, lo, hi);
        setPrompt(ui, " ");
        // Two corners on the same pixel column or row would give a rectangle without area, so they
        // count as a cancelled input.
        if (rc < 0 || lo.x == hi.x || lo.y == hi.y) return CommandEnd::Nothing;
    }
    // Device y grows downwards. With lo at the upper left, the corners run down the left side,
    // along the bottom and up the right side, which is counter-clockwise in the world like the
    // rings from enterRing. The fifth point closes the ring.
    const DevicePoint d[5] = {{lo.x, lo.y}, {lo.x, hi.y}, {hi.x, hi.y}, {hi.x, lo.y}, {lo.x, lo.y}};
    return storeRing(ui, set, EditObject::Shape, shapeHeader(currentEditStyles(set)), toWorld(5, d));
}

CommandEnd runShapeRealRectangleInput(Ui& ui, const EditLayerSet& set) {
    const AspectPair size = aspectPair(set.rectanglePair);
    const PixelSize px = pixelSize();
    // Written as negated comparisons so that NaN is refused along with zero and negative values.
    // The pixel sizes are divisors just below.
    if (!(size.width > 0) || !(size.height > 0) || !(px.x > 0) || !(px.y > 0)) return CommandEnd::Nothing;
    // Real size to pixels, rounded to the nearest: a width of 12 at 0.5 per pixel gives 24. These
    // values serve the outline on the screen and the rotated case further down.
    int w = static_cast<int>(std::lround(size.width / px.x));
    int h = static_cast<int>(std::lround(size.height / px.y));
    DevicePoint corner;
    bool placed = false;
    {
        ScreenDrawing screen(ui);
        setPrompt(ui, std::string("入力したい矩形の位置を指定して下さい") + kCancelHint);
        beginRubberMode(ui);
        // The outline starts where the last input event happened, or at the device origin when
        // there has been none yet.
        DevicePoint last = lastInputEvent().code == kMouseNone
                               ? DevicePoint{0, 0}
                               : DevicePoint{lastInputEvent().x, lastInputEvent().y};
        // The opposite corner keeps the real size on the screen when the map is zoomed.
        DevicePoint opposite{last.x + w, last.y + h};
        auto draw = [&] {
            const int rw = opposite.x - last.x, rh = opposite.y - last.y;
            invertOutline(ui, {{0, 0}, {0, rh}, {rw, rh}, {rw, 0}, {0, 0}}, last.x, last.y);
        };
        HeldFigure held(draw);
        held.hold(last).hold(opposite);
        draw();
        for (;;) {
            DevicePoint p;
            const int code = waitClickOrMove(ui, last, 0, p);
            draw();
            if (code == 0) {
                // The opposite corner has to be moved before last is overwritten, because it needs
                // the old position for the shift. With last (10,10), opposite (30,20) and the
                // pointer at (15,12), it becomes (35,22) and the size stays 20 by 10.
                opposite = {p.x + opposite.x - last.x, p.y + opposite.y - last.y};
                last = p;
                draw();
                continue;
            }
            if (code == kMouseLeft) {
                corner = p;
                // The pixel size is read back from the outline, since a zoom during the placing
                // may have changed it from the value worked out at the start.
                w = opposite.x - last.x;
                h = opposite.y - last.y;
                placed = true;
            }
            break;
        }
        endRubberMode(ui);
        setPrompt(ui, " ");
    }
    if (!placed) return CommandEnd::Nothing;
    std::vector<PlanePoint> ring;
    // In an unrotated view the ring is built from the real size, so its sides are exact and free
    // of pixel rounding; only the corner comes from the click.
    if (!viewTransform().rotated) {
        const PlanePoint ul = deviceToWorld(corner.x, corner.y);
        ring = {ul,
                {ul.x, ul.y - size.height},
                {ul.x + size.width, ul.y - size.height},
                {ul.x + size.width, ul.y},
                ul};
    } else {
        // In a rotated view the sides on the screen do not run along the world axes, so all the
        // corners are converted from device points. The sides are then as exact as whole pixels
        // allow.
        const DevicePoint d[5] = {
            corner, {corner.x, corner.y + h}, {corner.x + w, corner.y + h}, {corner.x + w, corner.y}, corner};
        ring = toWorld(5, d);
    }
    return storeRing(ui, set, EditObject::Shape, shapeHeader(currentEditStyles(set)), ring);
}

CommandEnd runRealRectangleSize(Ui& ui, const EditLayerSet& set) {
    // The dialog works on the pair named by the layer set, the same one runShapeRealRectangleInput
    // reads. Its result is not needed, as both ways out refresh the metrics.
    runAspectPairDialog(ui, set.rectanglePair);
    return CommandEnd::RefreshMetrics;
}

CommandEnd runShapeFromBuilding(Ui& ui, const EditLayerSet& set) {
    setPrompt(ui, std::string("対象となる建物をクリックしてください。") + kCancelHint);
    LineRecordHeader found;
    std::vector<PlanePoint> outline;
    bool hit = false;
    for (;;) {
        DevicePoint d;
        if (waitClick(ui, d) != kMouseLeft) break;
        const PlanePoint p = deviceToWorld(d.x, d.y);
        // buildingAt is asked first, and the user buildings only when it finds nothing. Both fill
        // the same outline, and only a result of 1 counts as a hit; other clicks keep the loop
        // waiting.
        if (buildingAt(p, found, outline) == 1 || findUserBuildingAt(p, found, outline) == 1) {
            hit = true;
            break;
        }
    }
    setPrompt(ui, " ");
    // A closed ring needs at least four points: three corners and the repeated first one.
    if (!hit || outline.size() < 4) return CommandEnd::Nothing;
    // Only the outline is taken over. The new shape gets the current shape style and is a record
    // of its own, so it does not follow later changes of the building.
    return storeRing(ui, set, EditObject::Shape, shapeHeader(currentEditStyles(set)), outline);
}

namespace {

// One click for the position of a new text or symbol; false when cancelled.
bool clickPosition(Ui& ui, const std::string& prompt, PlanePoint& p) {
    setPrompt(ui, prompt);
    DevicePoint d;
    const int code = waitClick(ui, d);
    setPrompt(ui, " ");
    // The position is written only for a left click; on cancel the caller's value stays as it was.
    if (code != kMouseLeft) return false;
    p = deviceToWorld(d.x, d.y);
    return true;
}

// 0, or the store's code.
int storeText(const EditLayerSet& set, const TextRecord& r) {
    const std::string dir = editDirectory(set);
    if (!ensureLayer(dir, set.text, kGeometryText)) return kStoreFileError;
    // The append gives a value of zero or more on success, which min turns into 0, while a
    // negative code passes through: 17 becomes 0 and -2 stays -2. Callers can therefore test for
    // anything but 0.
    return std::min(undoable::appendTextRecord(dir, set.text, r), 0);
}

// Common end of the text and full-width symbol commands: position, record, store. The symbol flag
// selects the word in the prompt and is passed on to newTextRecord.
CommandEnd placeText(Ui& ui, const EditLayerSet& set, const std::string& cp932, bool symbol) {
    PlanePoint p;
    const std::string prompt = objectWord(set) + (symbol ? "全角記号" : "テキスト") +
                               "の開始位置をマウスで指定してください。" + kCancelHint;
    if (!clickPosition(ui, prompt, p)) return CommandEnd::Nothing;
    if (const int rc = storeText(set, newTextRecord(currentEditStyles(set), p, cp932, symbol)); rc != 0)
        return failedWrite(ui, set, rc);
    return CommandEnd::Redraw;
}

} // namespace

CommandEnd runTextInput(Ui& ui, const EditLayerSet& set) {
    std::string text;
    if (runUserTextDialog(ui, text) < 0) return CommandEnd::RefreshMetrics;
    return placeText(ui, set, text, false);
}

CommandEnd runFullWidthSymbolInput(Ui& ui, const EditLayerSet& set) {
    std::string text;
    if (runFullWidthSymbolDialog(ui, text) < 0) return CommandEnd::RefreshMetrics;
    return placeText(ui, set, text, true);
}

CommandEnd runSerialNumberInput(Ui& ui, const EditLayerSet& set, bool decorated) {
    SerialInput in;
    if (runSerialDialog(ui, decorated, in) < 0) return CommandEnd::RefreshMetrics;
    SerialRun run(in.start, in.end, in.step);
    // A run that is finished before its first number stores nothing and asks for no click.
    if (run.done()) return CommandEnd::RefreshMetrics;
    // Read once before the loop, so all numbers of the run share one style.
    const EditStyles styles = currentEditStyles(set);
    // The converted copies are only for the prompt. The stored text is built from the original
    // CP932 prefix and suffix.
    const std::string prefixUtf8 = cp932ToUtf8Lossy(in.prefix), suffixUtf8 = cp932ToUtf8Lossy(in.suffix);
    int failed = 0;
    // Has to be paired with resumePaint below. The loop is left by break and not by return, so
    // that the pairing holds after a cancel and after a failed write as well.
    suppressPaint();
    {
        ScreenDrawing screen(ui);
        for (; !run.done(); run.advance()) {
            const int k = run.number();
            char prompt[256];
            const char* phrase = "の開始位置をマウスで指定してください。（右ボタンで途中終了）";
            if (decorated)
                std::snprintf(prompt, sizeof prompt, "%s%d%s %s", prefixUtf8.c_str(), k, suffixUtf8.c_str(),
                              phrase);
            else
                std::snprintf(prompt, sizeof prompt, "%d %s", k, phrase);
            PlanePoint p;
            // Ending the run early keeps the numbers already placed, since each one is stored as
            // soon as it is clicked.
            if (!clickPosition(ui, prompt, p)) break;
            const TextRecord r = newTextRecord(styles, p, serialText(k, in.prefix, in.suffix), false);
            // The code is kept for the message after the loop, because the message box must wait
            // until painting has been resumed.
            if ((failed = storeText(set, r)) != 0) break;
            setTextFont(r, 1);
            // The count is half the byte length, at two bytes a character: 6 bytes are passed as 3
            // characters. The colour 1 set above is for this preview only; the closing redraw
            // shows the stored one.
            drawKanjiText(r.x, r.y, static_cast<int>(r.text.size()) / 2, r.text);
            ui.flushView();
        }
    }
    resumePaint();
    // Painting was held back while the numbers were drawn straight onto the screen.
    return failed != 0 ? failedWrite(ui, set, failed) : CommandEnd::Redraw;
}

CommandEnd runMarkInput(Ui& ui, const EditLayerSet& set) {
    if (pickEditObject(ui, set, EditObject::Text, "囲み記号の", false) < 0) return CommandEnd::Nothing;
    // A copy, so that the text stays the picked one whatever later uses the shared pick.
    const TextRecord text = editPick().text;
    // A value above zero in the first field marks slanted type, which cannot be enclosed; the user
    // is told so and nothing is stored.
    if (text.first > 0) {
        setCommandText(ui, "斜字体には囲み記号は使えません。");
        return CommandEnd::Nothing;
    }
    const EditStyles s = currentEditStyles(set);
    LineRecordHeader h;
    h.first = markStyleCode(s.markWhiteOut, s.markShape, s.markLineNumber, s.markMagnification);
    h.second = s.markColour;
    // The sheet is optional. Without one the header made from the current styles is stored as it
    // is; with one, anything but OK gives up the input.
    if (editServices().markInputSheet && editServices().markInputSheet(ui, set, h) != kDialogOk)
        return CommandEnd::RefreshMetrics;
    // The outline is computed from the text once and stored as a separate record with no reference
    // to that text.
    if (const int rc = storeLine(set, EditObject::Mark, h, markPointsForText(text)); rc != 0)
        return failedWrite(ui, set, rc);
    return CommandEnd::Redraw;
}

CommandEnd runArrowInput(Ui& ui, const EditLayerSet& set) {
    DevicePoint dev[kUserLinePointCapacity];
    int n = 0;
    {
        ScreenDrawing screen(ui);
        setPrompt(ui, objectWord(set) + "矢線をマウスで入力してください。（右ボタンで終了）");
        n = trackPolyline(ui, kUserLinePointCapacity, dev);
        setPrompt(ui, " ");
    }
    // An arrow needs at least one segment, so fewer than two points end the input quietly.
    if (n < 2) return CommandEnd::Nothing;
    const EditStyles s = currentEditStyles(set);
    LineRecordHeader h;
    h.first = arrowStyleCode(s.arrowLineNumber, s.arrowLineType, s.arrowKind);
    h.second = s.arrowColour;
    if (const int rc = storeLine(set, EditObject::Arrow, h, toWorld(n, dev)); rc != 0)
        return failedWrite(ui, set, rc);
    return CommandEnd::Redraw;
}

CommandEnd runSymbolInput(Ui& ui, const EditLayerSet& set, bool onExisting) {
    // Without a chooser there is no symbol number to store, so the command ends in the same way as
    // a cancelled choice.
    if (!editServices().chooseSymbol) return CommandEnd::RefreshMetrics;
    const int number = editServices().chooseSymbol(ui);
    if (number < 0) return CommandEnd::RefreshMetrics;
    PlanePoint centre;
    if (onExisting) {
        if (pickEditObject(ui, set, EditObject::Symbol, "多重入力の", false) < 0) return CommandEnd::Nothing;
        // The centre is taken from the stored symbol and not from the click, so the new symbol
        // lies exactly on the existing one.
        centre = {editPick().symbol.x, editPick().symbol.y};
    } else if (!clickPosition(
                   ui, objectWord(set) + "シンボルの中心位置をマウスで指定してください。" + kCancelHint,
                   centre)) {
        return CommandEnd::Nothing;
    }
    const EditStyles s = currentEditStyles(set);
    PointRecord r;
    r.first = symbolSizeCode(s.symbolLineNumber, s.symbolHeightMm);
    r.second = s.symbolColour;
    r.x = centre.x;
    r.y = centre.y;
    r.angle = 0.0f;
    r.symbolNumber = static_cast<std::int16_t>(number);
    const std::string dir = editDirectory(set);
    if (!ensureLayer(dir, set.symbol, kGeometryPoint)) return failedWrite(ui, set);
    if (const int rc = undoable::appendPointRecord(dir, set.symbol, r); rc < 0)
        return failedWrite(ui, set, rc);
    // The key record comes after the point record, as in storeLine, which symbols do not pass
    // through because they are stored as points.
    appendEmptyKey(set, EditObject::Symbol);
    return CommandEnd::Redraw;
}

// ---- Changes of existing objects ----------------------------------------------------------------

CommandEnd runDeleteObject(Ui& ui, const EditLayerSet& set, EditObject kind) {
    // This test comes before the pick, so a kind without a layer never asks the user to click.
    if (editLayerName(set, kind).empty()) return CommandEnd::Nothing;
    if (pickEditObject(ui, set, kind, "削除", false) < 0) return CommandEnd::Nothing;
    if (undoable::deleteObject(editDirectory(set), editLayerName(set, kind), editPick().record) != 0)
        return failedWrite(ui, set);
    return CommandEnd::Redraw;
}

CommandEnd runRestoreObject(Ui& ui, const EditLayerSet& set, EditObject kind) {
    if (editLayerName(set, kind).empty()) return CommandEnd::Nothing;
    {
        ScreenDrawing screen(ui);
        // The deleted objects are drawn first to give the user something to click on. The service
        // is optional, and the pick runs without it too.
        if (editServices().drawDeleted) {
            editServices().drawDeleted(set, kind);
            ui.flushView();
        }
    }
    // The record is touched only after a successful pick. A cancelled one still ends in a redraw,
    // which clears the deleted objects from the screen.
    if (pickEditObject(ui, set, kind, "復活", true) == 0 &&
        undoable::markRestored(editDirectory(set), editLayerName(set, kind), editPick().record) != 0)
        return failedWrite(ui, set);
    return CommandEnd::Redraw;
}

CommandEnd runMoveObject(Ui& ui, const EditLayerSet& set, EditObject kind) {
    // Only kinds that move as a whole are accepted. Buildings, shapes and arrows are changed
    // through their vertices in runVertexMove.
    if (kind != EditObject::Text && kind != EditObject::Mark && kind != EditObject::Symbol)
        return CommandEnd::Nothing;
    if (pickEditObject(ui, set, kind, "移動", false) < 0) return CommandEnd::Nothing;
    const EditPick pick = editPick();
    std::vector<PlanePoint> outline = kind == EditObject::Text     ? textCorners(pick.text)
                                      : kind == EditObject::Symbol ? symbolCorners(pick.symbol)
                                                                   : markOutline(pick.header, pick.points);
    int dx = 0, dy = 0;
    {
        ScreenDrawing screen(ui);
        // An enclosing mark is an object of its own: it stays where it is when its text moves.
        setPrompt(ui,
                  std::string("移動先でマウス左ボタンをクリックしてください") +
                      (kind == EditObject::Text ? "（囲み記号は別の図形のため一緒には移動しません）" : "") +
                      kCancelHint);
        const bool dragged = dragOutline(ui, outline, dx, dy);
        setPrompt(ui, " ");
        if (!dragged) return CommandEnd::Nothing;
    }
    const std::string dir = editDirectory(set);
    const std::string& layer = editLayerName(set, kind);
    int rc = -1;
    if (kind == EditObject::Text) {
        TextRecord r = pick.text;
        // textCorners puts the origin corner first, so moving that one point gives the new origin.
        // Size, angle and text stay as they were.
        const PlanePoint origin = movedBy(outline.front(), dx, dy);
        r.x = origin.x;
        r.y = origin.y;
        rc = undoable::replaceFixedRecord(dir, layer, pick.record, r);
    } else if (kind == EditObject::Symbol) {
        PointRecord r = pick.symbol;
        // The centre itself is moved, since that is what the record holds; the corners served only
        // as the outline for the drag.
        const PlanePoint c = movedBy({r.x, r.y}, dx, dy);
        r.x = c.x;
        r.y = c.y;
        rc = undoable::replaceFixedRecord(dir, layer, pick.record, r);
    } else {
        const DevicePoint start = toDevice(outline.front());
        // The pixel drag becomes a world offset by converting the start pixel and the end pixel
        // and taking the difference. Adding this to the stored points keeps their relative
        // positions exact, which converting each point through pixels would not.
        const PlanePoint a = deviceToWorld(start.x, start.y), b = deviceToWorld(start.x + dx, start.y + dy);
        std::vector<PlanePoint> pts = pick.points;
        // At most the first six points are shifted: a record of 9 points has 6 moved, one of 4 has
        // all 4. Points beyond the sixth keep their values.
        const size_t moved = pts.size() >= 6 ? 6 : std::min<size_t>(5, pts.size());
        for (size_t i = 0; i < moved; ++i) pts[i] = {pts[i].x + b.x - a.x, pts[i].y + b.y - a.y};
        rc = undoable::replaceLineRecord(dir, layer, pick.record, pick.header, pts);
    }
    return rc < 0 ? failedWrite(ui, set) : CommandEnd::Redraw;
}

CommandEnd runVertexMove(Ui& ui, const EditLayerSet& set, EditObject kind) {
    if (!isRingKind(kind) && kind != EditObject::Arrow) return CommandEnd::Nothing;
    if (editLayerName(set, kind).empty()) return CommandEnd::Nothing;
    if (pickEditObject(ui, set, kind, "", false) < 0) return CommandEnd::Nothing;
    const EditPick pick = editPick();
    std::vector<PlanePoint> pts = pick.points;
    PlanePoint target;
    {
        ScreenDrawing screen(ui);
        int k = -1;
        // The figure captures the vertex number by reference, so a redraw shows the picked cross
        // as soon as there is one, and none while the number is -1.
        HeldFigure held([&] { showPickedVertices(ui, pts, {k}); });
        showVertices(ui, pts);
        k = pickVertex(ui, pts, "移動したい頂点をマウス左ボタンでクリックしてください");
        // From here on cancelling returns Redraw and not Nothing, because the vertices and crosses
        // are already on the screen and have to be cleared.
        if (k < 0) return CommandEnd::Redraw;
        if (!clickPosition(ui, "移動先の地点をマウス左ボタンでクリックしてください", target))
            return CommandEnd::Redraw;
        pts[k] = target;
        // The closing point is a copy of point 0, so it must follow when that one moves, or the
        // ring would open. An arrow's last point is a vertex of its own and stays.
        if (isRingKind(kind) && k == 0) pts.back() = pts.front();
    }
    if (undoable::replaceLineRecord(editDirectory(set), editLayerName(set, kind), pick.record, pick.header,
                                    pts) < 0)
        return failedWrite(ui, set);
    return CommandEnd::Redraw;
}

CommandEnd runArrowReshape(Ui& ui, const EditLayerSet& set) {
    if (pickEditObject(ui, set, EditObject::Arrow, "", false) < 0) return CommandEnd::Nothing;
    const EditPick pick = editPick();
    std::vector<PlanePoint> input;
    // Both numbers are declared outside the block because they are needed for the replacement, and
    // before the held figure that refers to them.
    int s = -1, e = -1;
    {
        ScreenDrawing screen(ui);
        HeldFigure held([&] { showPickedVertices(ui, pick.points, {s, e}); });
        showVertices(ui, pick.points);
        s = pickVertex(ui, pick.points, "変更区間の始点をマウス左ボタンで指示してください");
        if (s < 0) return CommandEnd::Redraw;
        e = pickVertex(ui, pick.points, "変更区間の終点をマウス左ボタンで指示してください");
        if (e < 0) return CommandEnd::Redraw;
        setPrompt(ui, "変更したい点列をマウス左ボタンで入力してください（右：終了）");
        DevicePoint dev[kUserLinePointCapacity];
        int n = trackPolyline(ui, kUserLinePointCapacity, dev);
        setPrompt(ui, " ");
        // A single point is enough here, since it only has to replace the section between the two
        // picked vertices.
        if (n < 1) return CommandEnd::Redraw;
        n = cutAtRepeatedPoint(n, dev);
        input = toWorld(n, dev);
    }
    const std::vector<PlanePoint> pts = replaceArrowSection(pick.points, s, e, input);
    LineRecordHeader h = pick.header;
    // Capped before the cast, because a larger count would not fit in 16 bits: 40000 would turn
    // negative, whereas the cap gives 32767.
    h.pointCount = static_cast<std::int16_t>(std::min<size_t>(pts.size(), 32767));
    // The store refuses a result beyond its point capacity and leaves the arrow as it was.
    const int rc = undoable::replaceLineRecord(editDirectory(set), set.arrow, pick.record, h, pts);
    if (rc == kStoreCapacity) {
        setPrompt(ui, "矢線の頂点数が多すぎて変更できません");
        return CommandEnd::Redraw;
    }
    return rc < 0 ? failedWrite(ui, set) : CommandEnd::Redraw;
}

CommandEnd runArrowMerge(Ui& ui, const EditLayerSet& set) {
    if (pickEditObject(ui, set, EditObject::Arrow, "", false) < 0) return CommandEnd::Nothing;
    // The second pick overwrites the shared one, so the first arrow has to be copied before it.
    const EditPick a = editPick();
    if (pickEditObject(ui, set, EditObject::Arrow, "", false) < 0) return CommandEnd::Nothing;
    const EditPick b = editPick();
    if (a.record == b.record) {
        setPrompt(ui, "同じ矢線は統合できません");
        return CommandEnd::Nothing;
    }
    // Checked before anything is written, so arrows that are too long together leave the layer
    // unchanged.
    if (a.points.size() + b.points.size() > static_cast<size_t>(kUserLinePointCapacity)) {
        setPrompt(ui, "矢線の頂点数が多すぎて統合できません");
        return CommandEnd::Nothing;
    }
    const std::vector<PlanePoint> joined = mergeArrowPoints(a.points, b.points);
    // The joined arrow takes its style from the arrow picked first. It is stored before the parts
    // are deleted, so a failure here leaves both parts in place.
    if (const int rc = storeLine(set, EditObject::Arrow, a.header, joined); rc != 0)
        return failedWrite(ui, set, rc);
    const std::string dir = editDirectory(set);
    // Records count from 1 and the joined arrow was appended last, so the layer's count is its
    // record number: a count of 12 means record 12. It must be read after the append and before
    // anything else is added.
    const int merged = readLayerCount(dir, set.arrow, kGeometryLine);
    // The second part is deleted only when the first deletion has worked, so a failure leaves at
    // most the first one deleted.
    if (undoable::markDeleted(dir, set.arrow, a.record) == 0 &&
        undoable::markDeleted(dir, set.arrow, b.record) == 0)
        return CommandEnd::Redraw;
    // Half a merge would show the joined arrow beside its parts: the joined one is taken back and
    // the first part, if it was deleted, restored (each through the journal, so that the entry
    // stays an exact record of what the files went through).
    if (undoable::markDeleted(dir, set.arrow, merged) == 0)
        static_cast<void>(undoable::markRestored(dir, set.arrow, a.record));
    return failedWrite(ui, set);
}

CommandEnd runDisplayChange(Ui& ui, const EditLayerSet& set, EditObject kind) {
    // Buildings are turned away because none of the sheets below serves them.
    if (kind == EditObject::Building || editLayerName(set, kind).empty()) return CommandEnd::Nothing;
    const EditServices& sv = editServices();
    if (pickEditObject(ui, set, kind, "表示変更", false) < 0) return CommandEnd::Nothing;
    // A changeable copy: the sheets edit its record or header in place, and the shared pick stays
    // as it was.
    EditPick pick = editPick();
    const std::string dir = editDirectory(set);
    const std::string& layer = editLayerName(set, kind);
    int rc = -1;
    if (kind == EditObject::Text) {
        // A missing sheet ends the command just as a cancelled one does, and nothing is written.
        if (!sv.textSheet || sv.textSheet(ui, set, pick.text) != kDialogOk) return CommandEnd::RefreshMetrics;
        rc = undoable::replaceFixedRecord(dir, layer, pick.record, pick.text);
    } else if (kind == EditObject::Symbol) {
        if (!sv.symbolSheet || sv.symbolSheet(ui, set, pick.symbol) != kDialogOk)
            return CommandEnd::RefreshMetrics;
        rc = undoable::replaceFixedRecord(dir, layer, pick.record, pick.symbol);
    } else {
        if (!sv.lineSheet || sv.lineSheet(ui, set, kind, pick.header) != kDialogOk)
            return CommandEnd::RefreshMetrics;
        // Set again from the points after the sheet has had the header, so that count and points
        // agree in the rewritten record.
        pick.header.pointCount = static_cast<std::int16_t>(pick.points.size());
        rc = undoable::replaceLineRecord(dir, layer, pick.record, pick.header, pick.points);
    }
    return rc < 0 ? failedWrite(ui, set) : CommandEnd::Redraw;
}

// ---- Routes -------------------------------------------------------------------------------------

void registerUserEditCommands() {
    using K = EditObject;
    auto route = [](int id, std::function<CommandEnd(Ui&, const EditLayerSet&)> run) {
        // The layer set is fetched each time a command runs, not at registration, so a command
        // works on the layers in force at that moment.
        registerCommand(id, [run](Ui& ui) { return run(ui, userEditLayers()); });
    };
    route(kCmdUserBuildingSolid,
          [](Ui& ui, const EditLayerSet& s) { return runBuildingInput(ui, s, kBuildingSolid); });
    route(kCmdUserBuildingOrdinary,
          [](Ui& ui, const EditLayerSet& s) { return runBuildingInput(ui, s, kBuildingOrdinary); });
    route(kCmdUserBuildingVertexMove,
          [](Ui& ui, const EditLayerSet& s) { return runVertexMove(ui, s, K::Building); });
    route(kCmdUserBuildingDelete,
          [](Ui& ui, const EditLayerSet& s) { return runDeleteObject(ui, s, K::Building); });
    route(kCmdUserBuildingRestore,
          [](Ui& ui, const EditLayerSet& s) { return runRestoreObject(ui, s, K::Building); });
    // Functions that need no more than the interface and the layer set are passed directly. The
    // others are wrapped in a lambda that fixes the object kind or the switch.
    route(kCmdUserShapeRect, runShapeRectangleInput);
    route(kCmdUserShapeRealRect, runShapeRealRectangleInput);
    route(kCmdUserShapeRealRectSize, runRealRectangleSize);
    route(kCmdUserShapePolygon, runShapePolygonInput);
    route(kCmdUserShapeFromBuilding, runShapeFromBuilding);
    route(kCmdUserShapeStyle,
          [](Ui& ui, const EditLayerSet& s) { return runDisplayChange(ui, s, K::Shape); });
    route(kCmdUserShapeVertexMove,
          [](Ui& ui, const EditLayerSet& s) { return runVertexMove(ui, s, K::Shape); });
    route(kCmdUserShapeDelete,
          [](Ui& ui, const EditLayerSet& s) { return runDeleteObject(ui, s, K::Shape); });
    route(kCmdUserShapeRestore,
          [](Ui& ui, const EditLayerSet& s) { return runRestoreObject(ui, s, K::Shape); });
    route(kCmdUserTextInput, runTextInput);
    route(kCmdUserFullWidthSymbol, runFullWidthSymbolInput);
    // Both serial number commands run the same function; the flag decides whether the dialog and
    // the prompt deal with a prefix and suffix.
    route(kCmdUserSerialNumbers,
          [](Ui& ui, const EditLayerSet& s) { return runSerialNumberInput(ui, s, false); });
    route(kCmdUserDecoratedSerialNumbers,
          [](Ui& ui, const EditLayerSet& s) { return runSerialNumberInput(ui, s, true); });
    route(kCmdUserTextMove, [](Ui& ui, const EditLayerSet& s) { return runMoveObject(ui, s, K::Text); });
    route(kCmdUserTextStyle, [](Ui& ui, const EditLayerSet& s) { return runDisplayChange(ui, s, K::Text); });
    route(kCmdUserTextDelete, [](Ui& ui, const EditLayerSet& s) { return runDeleteObject(ui, s, K::Text); });
    route(kCmdUserTextRestore,
          [](Ui& ui, const EditLayerSet& s) { return runRestoreObject(ui, s, K::Text); });
    // Marks get input, move, style and delete routes here, but no restore route, unlike the other
    // kinds.
    route(kCmdUserMarkInput, runMarkInput);
    route(kCmdUserMarkMove, [](Ui& ui, const EditLayerSet& s) { return runMoveObject(ui, s, K::Mark); });
    route(kCmdUserMarkStyle, [](Ui& ui, const EditLayerSet& s) { return runDisplayChange(ui, s, K::Mark); });
    route(kCmdUserMarkDelete, [](Ui& ui, const EditLayerSet& s) { return runDeleteObject(ui, s, K::Mark); });
    route(kCmdUserArrowInput, runArrowInput);
    route(kCmdUserArrowStyle,
          [](Ui& ui, const EditLayerSet& s) { return runDisplayChange(ui, s, K::Arrow); });
    route(kCmdUserArrowVertexMove,
          [](Ui& ui, const EditLayerSet& s) { return runVertexMove(ui, s, K::Arrow); });
    route(kCmdUserArrowReshape, runArrowReshape);
    route(kCmdUserArrowMerge, runArrowMerge);
    route(kCmdUserArrowDelete,
          [](Ui& ui, const EditLayerSet& s) { return runDeleteObject(ui, s, K::Arrow); });
    route(kCmdUserArrowRestore,
          [](Ui& ui, const EditLayerSet& s) { return runRestoreObject(ui, s, K::Arrow); });
    route(kCmdUserSymbolInput, [](Ui& ui, const EditLayerSet& s) { return runSymbolInput(ui, s, false); });
    // Same function as the plain symbol input, with the centre taken from an existing symbol
    // instead of a free click.
    route(kCmdUserSymbolMultiInput,
          [](Ui& ui, const EditLayerSet& s) { return runSymbolInput(ui, s, true); });
    route(kCmdUserSymbolMove, [](Ui& ui, const EditLayerSet& s) { return runMoveObject(ui, s, K::Symbol); });
    route(kCmdUserSymbolStyle,
          [](Ui& ui, const EditLayerSet& s) { return runDisplayChange(ui, s, K::Symbol); });
    route(kCmdUserSymbolDelete,
          [](Ui& ui, const EditLayerSet& s) { return runDeleteObject(ui, s, K::Symbol); });
    route(kCmdUserSymbolRestore,
          [](Ui& ui, const EditLayerSet& s) { return runRestoreObject(ui, s, K::Symbol); });
}

} // namespace solvane
