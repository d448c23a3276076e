/*
 * Writes the live objects of the shown user and category maps as EPS records while an export is
 * running. The maps come from shownUserMapLayers, so the user-data switch and the shown categories
 * decide here as they do on the screen. For each map every layer is streamed through a view test
 * to a record writer, with mark outlines and arrowheads taken from the display's geometry. The
 * entry function is reached through the writer hook, which registerUserObjectsEps must set first.
 */
#include "usermap/display/user_objects_eps.h"

#include "engine/layerfile/layer_file.h"
#include "engine/view/view_transform.h"
#include "output/range/conversion_range.h"
#include "core/config/tables.h"
#include "usermap/display/user_display.h"
#include "usermap/store/record_codes.h"
#include "usermap/store/user_map.h"

#include <algorithm>
#include <array>
#include <vector>

namespace solvane {

namespace {

// The same box test as the display uses for its line objects; a change to one should be made in
// both. An empty point list returns before p[0] is read.
bool lineMeetsView(const PlanePoint* p, int n) {
    if (n <= 0) return false;
    double x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (int i = 1; i < n; ++i) {
        x0 = std::min(x0, p[i].x);
        x1 = std::max(x1, p[i].x);
        y0 = std::min(y0, p[i].y);
        y1 = std::max(y1, p[i].y);
    }
    return boxMeetsView(x0, y0, x1, y1) != 0;
}

// The anchor must lie in the view and also convert to the range frame. The converted point is
// thrown away, because the record writers are given world coordinates.
bool anchorInRange(double x, double y) {
    PlanePoint frame;
    return pointInView(x, y) != 0 && toRangeFrame({x, y}, frame);
}

const std::string& dir() {
    return userMapDirectory();
}

void writeBuildings(const UserMapLayers& m) {
    if (m.building.empty()) return;
    readLineLayer(
        dir(), m.building, RecordFilter::Live,
        [](int, std::int8_t, const LineRecordHeader& h, const PlanePoint* p) {
            // Buildings of hidden features are left out, as on the screen.
            if (visibilityOf(h.second) <= 0 || !lineMeetsView(p, h.pointCount)) return true;
            const FeatureStyle* row = featureStyleRow(styleIndexOf(h.second));
            // The building's own feature code goes into the record, unlike the other kinds, which
            // use one fixed code each. Without a style row the line pattern is 0.
            writeLineRecord(h.second, 1, row ? row->linePattern : 0, h.pointCount, p);
            return true;
        },
        kUserLayerLimits, 2);
}

void writeShapes(const UserMapLayers& m) {
    readLineLayer(
        dir(), m.shape, RecordFilter::Live,
        [](int, std::int8_t, const LineRecordHeader& h, const PlanePoint* p) {
            // The shape is written with all its points even in small-scale mode, where the screen
            // shows only a square.
            if (lineMeetsView(p, h.pointCount)) writeLineRecord(kEpsShapeCode, h.first, 0, h.pointCount, p);
            return true;
        },
        kUserLayerLimits, 2);
}

void writeArrowHead(int style, int lineType, PlanePoint tip, PlanePoint next) {
    PlanePoint frame;
    // No head is written when its tip does not convert to the range frame, even if the shaft was
    // written.
    if (!toRangeFrame(tip, frame)) return;
    const std::array<PlanePoint, 3> head = arrowHead(tip, next);
    writeLineRecord(kEpsArrowCode, style, lineType, 3, head.data());
}

void writeArrows(const UserMapLayers& m) {
    readLineLayer(
        dir(), m.arrow, RecordFilter::Live,
        [](int, std::int8_t, const LineRecordHeader& h, const PlanePoint* p) {
            const int n = h.pointCount;
            // Two points are required because the heads below read p[1] and p[n - 2].
            if (n < 2 || !lineMeetsView(p, n)) return true;
            const int style = h.first;
            const int lineType = (style % 100) / 10;
            const int kind = style / 100;
            writeLineRecord(kEpsArrowCode, style, lineType, n, p);
            // One head sits at the last point and looks back to the one before it; the second, for
            // both heads, sits at the first point. With two points the calls use the same pair in
            // opposite order.
            if (kind == kArrowOneHead || kind == kArrowBothHeads)
                writeArrowHead(style, lineType, p[n - 1], p[n - 2]);
            if (kind == kArrowBothHeads) writeArrowHead(style, lineType, p[0], p[1]);
            return true;
        },
        kUserLayerLimits, 2);
}

void writeMarks(const UserMapLayers& m) {
    readLineLayer(
        dir(), m.mark, RecordFilter::Live,
        [](int, std::int8_t, const LineRecordHeader& h, const PlanePoint* p) {
            const int n = h.pointCount;
            if (!lineMeetsView(p, n)) return true;
            // The outline in world coordinates; the range frame takes off the map rotation.
            const std::vector<PlanePoint> outline =
                markRecordOutline(h.first, std::vector<PlanePoint>(p, p + n));
            // Records with too few points or an unknown shape give no outline and are skipped.
            if (!outline.empty())
                writeLineRecord(kEpsMarkCode, h.first, 0, static_cast<int>(outline.size()), outline.data());
            return true;
        },
        kUserLayerLimits, 2);
}

void writeTexts(const UserMapLayers& m, EpsFormat format) {
    readTextLayer(
        dir(), m.text, RecordFilter::Live,
        [format](int, std::int8_t, const TextRecord& r) {
            if (!anchorInRange(r.x, r.y)) return true;
            EpsText t;
            t.featureCode = kEpsTextCode;
            t.anchor = {r.x, r.y};
            t.text = r.text;
            t.twoByte = r.textKind == 1;
            t.vertical = r.direction > 0;
            t.angle = r.angle;
            t.height = r.height;
            t.width = r.width;
            t.spacing = r.spacing;
            const ItalicAngles a = decodeItalicCode(r.first);
            t.slant = a.italic;
            // Without italics the two angles keep the defaults of EpsText.
            if (a.italic) {
                t.baseAngle = a.baseAngle;
                t.includedAngle = a.includedAngle;
            }
            // The format only selects the writer; both receive the same filled text.
            if (format == EpsFormat::Drawing)
                writeKanjiRecord(t);
            else
                writeTextParameterRecord(t);
            return true;
        },
        kUserLayerLimits);
}

void writeSymbols(const UserMapLayers& m) {
    readPointLayer(
        dir(), m.symbol, RecordFilter::Live,
        [](int, std::int8_t, const PointRecord& r) {
            if (!anchorInRange(r.x, r.y)) return true;
            // The symbol is turned in world coordinates; the range frame takes off the map rotation.
            writeSymbolRecords(kEpsSymbolCode, symbolLineNumber(r.first), r.symbolNumber, {r.x, r.y},
                               symbolSizeMetres(r.first), r.angle);
            return true;
        },
        kUserLayerLimits);
}

} // namespace

void exportUserObjectsEps(EpsFormat format) {
    // Outside a running export nothing is read or written.
    if (!epsExportState().running) return;
    // All layers of one map are written before the next map begins, so a category's shapes follow
    // the user map's texts and symbols; the screen goes kind by kind instead.
    for (const UserMapLayers& m : shownUserMapLayers()) {
        writeBuildings(m);
        writeShapes(m);
        writeTexts(m, format);
        writeArrows(m);
        writeMarks(m);
        writeSymbols(m);
    }
}

void registerUserObjectsEps() {
    setEpsObjectsWriter(exportUserObjectsEps);
}

} // namespace solvane
