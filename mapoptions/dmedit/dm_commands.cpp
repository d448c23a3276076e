// The DM edit commands, the display of deleted elements and the attribute texts.

#include "engine/catalog/catalog.h"
#include "engine/dm/dm_map.h"
#include "engine/font/stroke_font.h"
#include "engine/marker/markers.h"
#include "engine/primitives/primitives.h"
#include "engine/view/view_transform.h"
#include "core/geometry/plane_geometry.h"
#include "interaction/input/input.h"
#include "interaction/measure/measure.h"
#include "mapoptions/dmedit/dm_edit.h"
#include "platform/text.h"
#include "resources/command_ids.h"
#include "core/config/options.h"
#include "core/config/tables.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace solvane {
namespace {

// Runs the commands that delete, restore, measure and query DM elements, and builds the texts they
// show. A command waits in pickDmElement for a hit, reads the picked record through dmPick() and
// returns Redraw when the map has to be painted again. A restore first shows the deleted records
// with drawDeletedDmElements, which goes through the selected mesh directories and reads one layer
// in each. The layer drawers change shared pen, text and marker settings and put them back at
// their end. registerDmEditCommands connects the command ids to these functions.
bool boxInView(int n, const PlanePoint* pts) {
    if (n < 1) return false;
    const PlaneBox b = boundingBox(n, pts);
    return boxMeetsView(b.xmin, b.ymin, b.xmax, b.ymax) != 0;
}

// Deleted records are drawn as the base map draws them, in colour 5 with their own pen width.
DmStyleOverride deletedStyle(const FeatureStyle& row) {
    return DmStyleOverride{kDeletedElementColour, row.workLineWidth};
}

int drawDeletedLines(const std::string& dir, const char* layer) {
    int drawn = 0;
    // The visitor returns true for skipped records as well, because false would end the reading of
    // the layer.
    auto visit = [&](int, std::int8_t, const LineRecordHeader& h, const PlanePoint* pts) {
        const FeatureStyle* row = dmDrawnRow(h.second);
        // The point count is tested before the box is built. The box may meet the view although no
        // line of the record does; such a record is drawn and counted all the same.
        if (!row || h.pointCount < 2 || !boxInView(h.pointCount, pts)) return true;
        const DmStyleOverride style = deletedStyle(*row);
        drawDmLineRecord(*row, h, pts, true, &style);
        ++drawn;
        return true;
    };
    readLineLayer(dir, layer, RecordFilter::Deleted, visit, {}, 2);
    // Done once after the layer, because each record is drawn with the width of its own code and
    // later drawing should not inherit it.
    setLineWidth(1);
    setLinePattern(0);
    return drawn;
}

int drawDeletedAnnotations(const std::string& dir) {
    int drawn = 0;
    auto visit = [&](int, std::int8_t, const TextRecord& r) {
        const FeatureStyle* row = dmDrawnRow(r.second);
        // Only the anchor decides, so a text that reaches into the view from an anchor outside is
        // left out. findAnnotation applies the same test to clicks.
        if (!row || !pointInView(r.x, r.y)) return true;
        const DmStyleOverride style = deletedStyle(*row);
        drawDmTextRecord(*row, r, &style);
        ++drawn;
        return true;
    };
    readTextLayer(dir, kDmTextLayer, RecordFilter::Deleted, visit);
    // Angle, pen width and slant are shared text settings, so the values of the last annotation
    // must not reach the next text drawn.
    setKanjiAngle(0.0);
    setKanjiPenWidth(1);
    setKanjiSlantOff();
    return drawn;
}

int drawDeletedSymbols(const std::string& dir) {
    int drawn = 0;
    // The map symbol factor applies to this layer only; the scale goes back to 1.0 after the
    // reading.
    setMarkerScale(engineSettings().mapSymbolFactor);
    auto visit = [&](int, std::int8_t, const PointRecord& r) {
        const FeatureStyle* row = dmDrawnRow(r.second);
        if (!row || !pointInView(r.x, r.y)) return true;
        const DmStyleOverride style = deletedStyle(*row);
        // A record counts only when the drawer reports that it drew something.
        if (drawDmPointRecord(*row, r, &style)) ++drawn;
        return true;
    };
    readPointLayer(dir, kDmPointLayer, RecordFilter::Deleted, visit);
    setMarkerPenWidth(1);
    setMarkerAngle(0.0);
    setMarkerScale(1.0);
    return drawn;
}

// fmt must take exactly two strings. The result is limited to 511 bytes by the buffer.
std::string formatText(const char* fmt, const std::string& a, const std::string& b) {
    char buf[512];
    std::snprintf(buf, sizeof buf, fmt, a.c_str(), b.c_str());
    return buf;
}

// For these codes the first value of a record is an elevation in hundredths of a metre; for other
// codes dmCodeName does not print it.
bool hasElevation(int code) {
    return (code >= 7101 && code <= 7107) || (code >= 7301 && code <= 7312);
}

// The building's figure, closed when its last point does not repeat the first.
std::vector<PlanePoint> closedFigure(std::vector<PlanePoint> figure) {
    // The size test comes first because front and back need a non-empty vector. A 10 m square
    // stored as 4 points would measure 30 m around; with the first point repeated it measures 40
    // m.
    if (figure.size() >= 2 && !(figure.front() == figure.back())) figure.push_back(figure.front());
    return figure;
}

} // namespace

// Buildings and lines share one drawer and differ only in the layer. The edge and point kinds fall
// to the default and draw nothing, so they return 0. The result is the sum over the meshes.
int drawDeletedDmElements(DmElementKind kind) {
    std::vector<std::string> dirs;
    meshDirectories(selectionMeshList(), selectionMeshCount(), dirs);
    int drawn = 0;
    for (const std::string& dir : dirs) {
        switch (kind) {
        case DmElementKind::Building:
            drawn += drawDeletedLines(dir, kDmAreaLayer);
            break;
        case DmElementKind::Line:
            drawn += drawDeletedLines(dir, kDmLineLayer);
            break;
        case DmElementKind::Annotation:
            drawn += drawDeletedAnnotations(dir);
            break;
        case DmElementKind::Symbol:
            drawn += drawDeletedSymbols(dir);
            break;
        default:
            break;
        }
    }
    return drawn;
}

// The first upper limit that holds decides, so the order of the tests matters: 2150 fails 2099 and
// is taken by 2299.
std::string dmGroupName(int code) {
    if (code < 1100) return "なし";
    if (code <= 2099) return "行政界";
    if (code <= 2299) return "道路及び道路施設";
    if (code <= 2999) return "鉄道及び鉄道施設";
    if (code <= 3499) return "建物及び付属物";
    if (code <= 4199) return "建物記号";
    if (code <= 5099) return "小物体";
    if (code <= 6099) return "水部";
    if (code <= 6199) return "構囲・被覆";
    if (code <= 6299) return "場地";
    if (code <= 7099) return "植生";
    if (code <= 7299) return "等高線・地形";
    // This test needs its lower limit as well, since 7300 to 8099 must pass on to the last group,
    // as do codes above 8189.
    if (code >= 8100 && code <= 8189) return "注記";
    return "基準点";
}

std::string dmCodeName(int code, int firstValue) {
    std::string name;
    const int row = styleIndexOf(code);
    const FeatureNameTable& names = featureNameTable();
    // Rows are numbered from 1 here, hence the subtraction. An index outside the table leaves the
    // name empty. The table text is CP932 and is converted because the texts around it are UTF-8.
    if (row >= 1 && row <= names.count) name = cp932ToUtf8Lossy(names.rows[row - 1].name);
    if (!hasElevation(code)) return name;
    char buf[320];
    // A first value of 12350 is shown as 123.50 m.
    std::snprintf(buf, sizeof buf, "%s ( 標高 : %.2f m)", name.c_str(), firstValue * 0.01);
    return buf;
}

std::string lineAreaAttributeText(int code, int firstValue) {
    return formatText("[%s]  %s", dmGroupName(code), dmCodeName(code, firstValue));
}

std::string pointAttributeText(int code, int firstValue, PlanePoint position) {
    char coords[128];
    // The north value is printed first, and it is y here: x = 100.5 and y = 2000.25 give
    // "2000.250,100.500".
    std::snprintf(coords, sizeof coords, "（座標: %.3f,%.3f）", position.y, position.x);
    // The coordinates are appended after the formatting, so they are outside its length limit.
    return formatText("[%s]  %s", dmGroupName(code), dmCodeName(code, firstValue)) + "  " + coords;
}

std::string buildingMeasureText(double squareMetres, double perimetre) {
    char buf[256];
    std::snprintf(buf, sizeof buf, "建物の面積：%.3f（平方ｍ），%.2f（坪）、周長：%.3f（ｍ）", squareMetres,
                  squareMetres * kSquareMetresToTsubo, perimetre);
    return buf;
}

// ---- Commands -------------------------------------------------------------------------------

CommandEnd runDmDelete(Ui& ui, DmElementKind kind) {
    ScreenDrawing screen(ui);
    // A pick ended by a right click or by the end of the input changes nothing, so no redraw is
    // asked for.
    if (pickDmElement(ui, kind, DmPickVerb::Delete) < 0) return CommandEnd::Nothing;
    deletePickedDmElement(); // a failing update is not reported; the redraw shows the result
    return CommandEnd::Redraw;
}

CommandEnd runDmRestore(Ui& ui, DmElementKind kind) {
    ScreenDrawing screen(ui);
    // The deleted elements must be on the screen before the pick starts, since the user has to see
    // what can be clicked.
    drawDeletedDmElements(kind);
    ui.flushView();
    // A cancelled pick skips the restore but still reaches the redraw below.
    if (pickDmElement(ui, kind, DmPickVerb::Restore) == 0) restorePickedDmElement();
    // The redraw also removes the display of the deleted elements.
    return CommandEnd::Redraw;
}

// The north angle of a picked DM edge, drawn in the highlight colour.
CommandEnd runEdgeNorthAngle(Ui& ui) {
    ScreenDrawing screen(ui);
    if (pickDmElement(ui, DmElementKind::Edge, DmPickVerb::None) < 0) return CommandEnd::Nothing;
    // A reference to the module's record, not a copy: it shows the present pick only until the
    // next one resets it.
    const DmPick& pick = dmPick();
    setLinePattern(0);
    setLineWidth(1);
    setLineColor(kDmHighlightColour);
    drawLineSegment(pick.segmentStart.x, pick.segmentStart.y, pick.segmentEnd.x, pick.segmentEnd.y);
    ui.flushView();
    // The angle runs from the first to the second end in stored order, wherever the segment was
    // clicked.
    setCommandText(ui, northAngleText(northAngle(pick.segmentStart, pick.segmentEnd)));
    // No redraw here, as it would remove the highlighted edge just drawn.
    return CommandEnd::Nothing;
}

CommandEnd runDmBuildingMeasure(Ui& ui) {
    ScreenDrawing screen(ui);
    if (pickDmElement(ui, DmElementKind::Building, DmPickVerb::Measure) < 0) return CommandEnd::Nothing;
    // The figure is closed before it is measured and drawn, so the perimetre and the drawn line
    // both include the last side.
    const std::vector<PlanePoint> figure = closedFigure(dmPick().figure);
    const int n = static_cast<int>(figure.size());
    const double area = polygonArea(n, figure.data());
    const double perimetre = polylineLength(n, figure.data());
    setCommandText(ui, buildingMeasureText(area, perimetre));
    setLinePattern(0);
    setLineColor(kDmHighlightColour);
    setLineWidth(kDmMeasureFigureWidth);
    drawPolyline(n, figure.data());
    // The highlight is wider than the usual pen, so the width goes back to 1 for whatever is drawn
    // next.
    setLineWidth(1);
    ui.flushView();
    return CommandEnd::Nothing;
}

CommandEnd runLineAreaAttributes(Ui& ui) {
    ScreenDrawing screen(ui);
    // The edge pick tests outlines, so an area answers to a click near its border and not to one
    // deep inside it.
    if (pickDmElement(ui, DmElementKind::Edge, DmPickVerb::None) < 0) return CommandEnd::Nothing;
    setCommandText(ui, lineAreaAttributeText(dmPick().code, dmPick().firstValue));
    return CommandEnd::Nothing;
}

CommandEnd runPointAttributes(Ui& ui) {
    ScreenDrawing screen(ui);
    if (pickDmElement(ui, DmElementKind::Point, DmPickVerb::None) < 0) return CommandEnd::Nothing;
    const DmPick& pick = dmPick();
    // The position is that of the stored symbol, not of the click.
    setCommandText(ui, pointAttributeText(pick.code, pick.firstValue, pick.symbolPosition));
    return CommandEnd::Nothing;
}

void registerDmEditCommands() {
    struct Route {
        int id;
        DmElementKind kind;
        bool restore;
    };
    static const Route routes[] = {
        {kCmdDmBuildingDelete, DmElementKind::Building, false},
        {kCmdDmBuildingRestore, DmElementKind::Building, true},
        {kCmdDmTextDelete, DmElementKind::Annotation, false},
        {kCmdDmTextRestore, DmElementKind::Annotation, true},
        {kCmdDmLineDelete, DmElementKind::Line, false},
        {kCmdDmLineRestore, DmElementKind::Line, true},
        {kCmdDmSymbolDelete, DmElementKind::Symbol, false},
        {kCmdDmSymbolRestore, DmElementKind::Symbol, true},
    };
    for (const Route& r : routes) {
        // Copied so that the registered function holds the kind itself and does not depend on the
        // loop, which is over when the command runs.
        const DmElementKind kind = r.kind;
        if (r.restore)
            registerCommand(r.id, [kind](Ui& ui) { return runDmRestore(ui, kind); });
        else
            registerCommand(r.id, [kind](Ui& ui) { return runDmDelete(ui, kind); });
    }
    // These four need no element kind, so they are registered directly without a wrapper.
    registerCommand(kCmdDmBuildingMeasure, runDmBuildingMeasure);
    registerCommand(kCmdEdgeNorthAngle, runEdgeNorthAngle);
    registerCommand(kCmdLineAreaLayerQuery, runLineAreaAttributes);
    registerCommand(kCmdPointSymbolLayerQuery, runPointAttributes);
}

} // namespace solvane
