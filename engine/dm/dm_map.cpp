// The DM base map: layer loops, whole-area map, emphasis overlays, building lookup.

#include "engine/dm/dm_map.h"

#include "engine/dm/dm_layer_cache.h"
#include "platform/module_state.h"

#include "core/config/options.h"
#include "core/config/tables.h"
#include "core/geometry/plane_geometry.h"
#include "engine/catalog/catalog.h"
#include "engine/font/stroke_font.h"
#include "engine/marker/markers.h"
#include "engine/primitives/primitives.h"
#include "engine/view/redraw.h"
#include "engine/view/scroll_frame.h"
#include "engine/view/view_transform.h"
#include "platform/files.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace solvane {
namespace {

// The emphasis style of one overlay pass.
using Emphasis = DmStyleOverride;

struct DmModule {
    // While this is null the default settings apply, in which emphasis is off.
    DmEmphasisSource emphasisSource = nullptr;
    // While this is null the current visibility table answers for other scales as well.
    DmVisibilityAtScale visibilityAtScale = nullptr;
    std::vector<std::string> directories; // of the meshes in view, reused per redraw
};

DmModule g;

// The row whose element kind and marker glyph number a point code uses: its symbol row if it
// names one, else the row itself. nullptr for a symbol row that does not exist.
const FeatureStyle* symbolSource(const FeatureStyle& row) {
    // Follows one reference only: a symbol row that itself names a symbol row is taken as it
    // stands.
    if (row.symbolRow > 0) return featureStyleRow(row.symbolRow);
    return &row;
}

bool monochrome() {
    const RedrawServices& s = redrawServices();
    // The service is optional; without it the map is drawn in colour.
    return s.monochrome && s.monochrome();
}

int wholeAreaColour(int screenColour) {
    // Monochrome is asked first, so it also decides the colour of a monochrome print.
    if (monochrome()) return kWholeAreaMonoColour;
    if (isPrinting()) return kWholeAreaPrintColour;
    return screenColour;
}

std::string wholeMapDirectory() {
    return joinPath(catalogMapRoot(), kWholeMapDirectory);
}

// Lines and areas ("lin" layers): one polyline per record.
// How far a drawing reaches beyond its records' points or box, for the part-view redraw of a
// scroll (engine/view/view_transform.h): a wide pen, a map symbol about its point, a text
// about its origin (its characters are metres on the ground).
constexpr double kLineReachPixels = 8.0;
constexpr double kSymbolReachPixels = kFrameCullMarginPixels;

double textReachMetres(const TextRecord& r) {
    const double factor = engineSettings().annotationFactor;
    // Takes the larger of height and width, so the reach holds whichever way the text runs. With
    // height 5, width 4, spacing 1 and three bytes of text it is (3 + 1) * (5 + 1) = 24 metres
    // before the factor. Two-byte characters count double, which errs on the large side.
    const double character = std::max({std::fabs(r.height), std::fabs(r.width)}) + std::fabs(r.spacing);
    return (static_cast<double>(r.text.size()) + 1.0) * character * std::fabs(factor);
}

// The view grown by what one record reaches beyond its points. The window's frames cull with a
// margin wide enough for the longest annotations and the largest symbols (setCullMargin); tested
// against its own reach as well, a frame leaves out the many buildings and lines around the view
// that cannot put a pixel into it. Without a margin the view's own test is the stricter one. A
// turned view is tested along its own edges too: its bounding box holds twice its area.
class ViewReach {
public:
    ViewReach() : view_(viewBox()) {
        const PixelSize px = pixelSize();
        // The larger pixel size is used for both directions, so the margin is never too small in
        // one of them.
        metresPerPixel_ = std::max(px.x, px.y);
        const ViewTransform& t = viewTransform();
        // If the axes cannot be had, the view is treated as not turned and only the bounding box
        // test applies.
        turned_ = t.rotated && viewAxes(axes_);
        width_ = t.viewWidth;
        height_ = t.viewHeight;
    }
    // Tells whether the box, grown by the reach, can touch the view; touching edges count as
    // meeting. Pixels are turned into metres and added to the reach given in metres, then one
    // margin serves all sides.
    bool box(const PlaneBox& b, double pixels, double metres = 0.0) const {
        const double m = metres + pixels * metresPerPixel_;
        if (b.xmin > view_.maxX + m || b.xmax < view_.minX - m || b.ymin > view_.maxY + m ||
            b.ymax < view_.minY - m)
            return false;
        if (!turned_) return true;
        // In a turned view the box is projected on each view edge as a centre and a radius,
        // measured from the upper left corner. With half sizes 10 and 5 and an axis of (0.8, 0.6)
        // the radius is 10 * 0.8 + 5 * 0.6 = 11. Both projections have to meet the view.
        const double cx = (b.xmin + b.xmax) / 2.0 - axes_.upperLeft.x;
        const double cy = (b.ymin + b.ymax) / 2.0 - axes_.upperLeft.y;
        const double hx = (b.xmax - b.xmin) / 2.0, hy = (b.ymax - b.ymin) / 2.0;
        return meets(cx * axes_.right.x + cy * axes_.right.y,
                     hx * std::fabs(axes_.right.x) + hy * std::fabs(axes_.right.y), width_ + m, m) &&
               meets(cx * axes_.down.x + cy * axes_.down.y,
                     hx * std::fabs(axes_.down.x) + hy * std::fabs(axes_.down.y), height_ + m, m);
    }
    bool point(double x, double y, double pixels, double metres = 0.0) const {
        return box(PlaneBox{x, y, x, y}, pixels, metres);
    }

private:
    // The interval centre ± radius along a view edge meets [-m, end].
    static bool meets(double centre, double radius, double end, double m) {
        // The far end passed in already includes the margin, so m is applied here only at the near
        // end.
        return centre + radius >= -m && centre - radius <= end;
    }
    WorldBox view_;
    double metresPerPixel_ = 0.0;
    bool turned_ = false;
    ViewAxes axes_{};
    double width_ = 0.0, height_ = 0.0;
};

// A redraw on the drawing thread stops soon after it is cancelled; the flag is read every few
// hundred records drawn.
bool stopNow(unsigned& checked) {
    // True at the earliest on the 256th call with the same counter. Each loop has its own counter,
    // so a layer with fewer drawn records runs to its end.
    return (++checked & 255u) == 0 && redrawCancelled();
}

// Draws the line or area layer of a mesh from the cache, in the rows' own styles or, with an
// emphasis, only the emphasised codes in its style. The area flag also selects the error codes
// returned. The shared pointer keeps the points alive while they are drawn, even if the cache
// drops the layer.
int lineLoop(const std::string& dir, const char* layer, bool area, const Emphasis* emphasis) {
    const std::shared_ptr<const CachedLayer> c = cachedDmLayer(dir, layer, CachedLayerKind::Lines);
    // Both early returns come before a pen attribute is changed, so they have nothing to put back.
    if (c->summaryResult < 0) return -1;
    if (c->summary.lineCount < 1 || c->summary.maxPointCount < 2) return -11;
    const ViewReach reach;
    unsigned checked = 0;
    for (const CachedLineRecord& r : c->lines) {
        // The box tests first: most records of a mesh lie outside a part of the view.
        if (!isLiveFlag(r.flag) || r.header.pointCount < 1 ||
            !boxMeetsView(r.box.xmin, r.box.ymin, r.box.xmax, r.box.ymax) ||
            !reach.box(r.box, kLineReachPixels) ||
            !boxReachesDrawRegion(r.box.xmin, r.box.ymin, r.box.xmax, r.box.ymax, kLineReachPixels))
            continue;
        const FeatureStyle* row = dmDrawnRow(r.header.second);
        if (!row || (emphasis && !row->emphasised)) continue;
        // Leaves the loop and not the function, so that the line width and pattern are still put
        // back below. A cancelled drawing returns the same code as a full one.
        if (stopNow(checked)) break;
        drawDmLineRecord(*row, r.header, c->points.data() + r.first, area, emphasis);
    }
    // The result was stored when the layer was decoded, so a failed read is reported again on each
    // drawing from the cache, after the records that were read have been drawn.
    const int rc = c->readResult;
    setLineWidth(1);
    setLinePattern(0);
    if (rc == -1) return -1;
    // The reader's -3 and -4 pass through for areas but become -12 and -3 for lines. The value -3
    // therefore means a different file depending on the layer, and callers have to know which one
    // they drew.
    if (rc == -3) return area ? -3 : -12;
    if (rc == -4) return area ? -4 : -3;
    return rc;
}

int pointLoop(const std::string& dir, const Emphasis* emphasis) {
    const std::shared_ptr<const CachedLayer> c = cachedDmLayer(dir, kDmPointLayer, CachedLayerKind::Points);
    if (c->summaryResult < 0) return -1;
    if (c->summary.pointCount < 1) return 0;
    // Set once for the whole layer, because drawDmPointRecord leaves the scale to its caller; it
    // goes back to 1.0 after the loop.
    setMarkerScale(engineSettings().mapSymbolFactor);
    const ViewReach reach;
    unsigned checked = 0;
    for (const auto& [flag, r] : c->pointRecords) {
        // Tests the position first against the view, then against a symbol's own reach, then
        // against the region being redrawn; the style row is looked up only for points that pass
        // all three.
        if (!isLiveFlag(flag) || !pointInView(r.x, r.y) || !reach.point(r.x, r.y, kSymbolReachPixels) ||
            !reachesDrawRegion(r.x, r.y, 0.0, kSymbolReachPixels))
            continue;
        const FeatureStyle* row = dmDrawnRow(r.second);
        if (!row || (emphasis && !row->emphasised)) continue;
        if (stopNow(checked)) break;
        drawDmPointRecord(*row, r, emphasis);
    }
    const int rc = c->readResult;
    setMarkerPenWidth(1);
    setMarkerAngle(0.0);
    setMarkerScale(1.0);
    // Only -3 is translated; other reader results go out unchanged.
    if (rc == -3) return -12;
    return rc;
}

// Works like the point loop, but the reach depends on the record, since a long annotation can
// extend into the view from an origin well outside it.
int textLoop(const std::string& dir, const Emphasis* emphasis) {
    const std::shared_ptr<const CachedLayer> c = cachedDmLayer(dir, kDmTextLayer, CachedLayerKind::Texts);
    if (c->summaryResult < 0) return -1;
    if (c->summary.textCount < 1) return 0;
    const ViewReach reach;
    unsigned checked = 0;
    for (const auto& [flag, r] : c->textRecords) {
        if (!isLiveFlag(flag) || !pointInView(r.x, r.y)) continue;
        // Worked out after the flag and the plain view test, so that records dropped by those cost
        // nothing more.
        const double metres = textReachMetres(r);
        if (!reach.point(r.x, r.y, kLineReachPixels, metres) ||
            !reachesDrawRegion(r.x, r.y, metres, kLineReachPixels))
            continue;
        const FeatureStyle* row = dmDrawnRow(r.second);
        if (!row || (emphasis && !row->emphasised)) continue;
        if (stopNow(checked)) break;
        drawDmTextRecord(*row, r, emphasis);
    }
    const int rc = c->readResult;
    // The records are drawn with a style copy of their own; these calls leave the shared kanji
    // attributes at no angle, pen width 1 and no slant.
    setKanjiAngle(0.0);
    setKanjiPenWidth(1);
    setKanjiSlantOff();
    if (rc == -3) return -12;
    return rc;
}

// Pen width of line number 1..3 from the working settings; 1 for any other number.
int lineNumberWidthOf(int widthNumber) {
    if (widthNumber < 1 || widthNumber > 3) return 1;
    // The number counts from 1 and the array from 0: number 2 reads lineWidths[1].
    return engineSettings().lineWidths[widthNumber - 1];
}

Emphasis emphasisStyle(const DmEmphasisSettings& s) {
    Emphasis e;
    e.colour = s.colour;
    e.width = lineNumberWidthOf(s.widthNumber);
    return e;
}

// Which codes a map draws: the visibility table, or the codes that the visibility source gives
// for another scale.
struct CodeVisibility {
    DmVisibilityAtScale at = nullptr;
    double scale = 0.0;

    // A default-made object has no source and asks the current table. Values of 0 and below mean
    // hidden.
    bool operator()(int code) const { return (at ? at(code, scale) : visibilityOf(code)) > 0; }
    // Both ends belong to the range, and the search stops at the first visible code.
    bool anyIn(int first, int last) const {
        for (int code = first; code <= last; ++code)
            if ((*this)(code)) return true;
        return false;
    }
    bool anyOf(std::initializer_list<int> codes) const {
        for (int code : codes)
            if ((*this)(code)) return true;
        return false;
    }
};

// Fills all the flags before it answers, without stopping at the first visible group, because
// drawDmMap later looks up the flag of the emphasised group.
bool linesVisible(const CodeVisibility& v, int flags[12]) {
    for (int i = 0; i < 12; ++i) flags[i] = 0;
    flags[1] = v.anyIn(1101, 1107);
    flags[2] = v.anyIn(2101, 2228);
    flags[3] = v.anyIn(2301, 2428);
    flags[4] = v.anyIn(3003, 3404);
    flags[5] = 0;
    flags[6] = v.anyOf({4207, 4219, 4231, 4234, 4235, 4241, 4261, 4262, 4265});
    // Code 5221 is left out here; it is tested in pointsVisible. The same holds for 7199, 7202 and
    // 7206, the gaps in the ranges of group 11.
    flags[7] = v.anyIn(5101, 5220) || v.anyIn(5222, 5239);
    flags[8] = v.anyIn(6101, 6140);
    flags[9] = v(6201);
    flags[10] = v.anyIn(6301, 6302);
    flags[11] = v.anyIn(7101, 7198) || v.anyIn(7200, 7201) || v.anyIn(7203, 7205) || v.anyIn(7207, 7213);
    for (int i = 1; i < 12; ++i)
        if (flags[i]) return true;
    return false;
}

bool areasVisible(const CodeVisibility& v) {
    return v(3001) || v(3002);
}

bool textsVisible(const CodeVisibility& v) {
    return v.anyIn(8110, 8189) || v(8197);
}

// Some codes, such as 5101 and 7211, are tested for the lines too, so one visible code can cause
// both layers to be drawn.
bool pointsVisible(const CodeVisibility& v) {
    return v.anyOf({2219, 2238, 2419, 3404, 4263, 4264, 5101, 5221, 5226, 5227,
                    5228, 5241, 5242, 7199, 7201, 7202, 7206, 7211, 7213, 8199}) ||
           v.anyIn(3503, 3570) || v.anyIn(4201, 4251) || v.anyIn(6205, 6241) || v.anyIn(6311, 6340) ||
           v.anyIn(7301, 7312);
}

} // namespace

const FeatureStyle* dmDrawnRow(int code) {
    // Uses the current table, never the rule for another scale, so it fits records drawn now and
    // not views read ahead.
    if (visibilityOf(code) <= 0) return nullptr;
    // The table lookup can give nullptr too, so callers have one test for a hidden code and for
    // one without a row.
    return featureStyleRow(styleIndexOf(code));
}

void drawDmLineRecord(const FeatureStyle& row, const LineRecordHeader& header, const PlanePoint* points,
                      bool area, const DmStyleOverride* override) {
    // The pattern is dropped for areas and for any override; otherwise it comes from the row.
    // Pattern, colour and width stay set after the call, and a loop that draws records has to
    // restore them as lineLoop does.
    setLinePattern(override || area ? 0 : row.linePattern);
    setLineColor(override ? override->colour : row.workColour);
    setLineWidth(override ? override->width : row.workLineWidth);
    drawPolyline(header.pointCount, points);
}

bool drawDmPointRecord(const FeatureStyle& row, const PointRecord& r, const DmStyleOverride* override) {
    // The glyph comes from the symbol row, but colour and pen width still come from the code's own
    // row. A missing symbol row gives glyph 0, which draws nothing.
    const FeatureStyle* source = symbolSource(row);
    const int glyph = source ? source->extra2 : 0;
    if (glyph < 1) return false;
    setMarkerColor(override ? override->colour : row.workColour);
    setMarkerPenWidth(override ? override->width : row.workLineWidth);
    setMarkerAngle(r.angle);
    drawMarker(r.x, r.y, glyph);
    return true;
}

void drawDmTextRecord(const FeatureStyle& row, const TextRecord& r, const DmStyleOverride* override) {
    // Works on a copy, so the slant or size of one record does not carry over to the next.
    TextAttributes style = kanjiTextAttributes();
    style.strokeColour = override ? override->colour : row.workColour;
    style.strokePenWidth = override ? override->width : row.workLineWidth; // ignored unless above 0
    const double factor = engineSettings().annotationFactor;
    // A row with extra1 above 0 asks for slanted characters, and then its extra2 and extra3 are
    // the two angles of the slant.
    if (row.extra1 > 0) {
        style.slant = true;
        style.baseAngle = row.extra2;
        style.includedAngle = row.extra3;
    }
    // Height, width and spacing take the same factor, so the proportions of the text stay as
    // recorded. textReachMetres has to use this factor too, or enlarged texts would be culled too
    // early.
    style.height = r.height * factor;
    style.width = r.width * factor;
    style.spacing = r.spacing * factor;
    const bool twoByte = r.textKind == 1;
    // Counts up to the first zero byte, so anything stored after it is not drawn. Eight bytes are
    // four characters of two-byte text or eight of the other kind; an odd last byte of two-byte
    // text is dropped.
    const int length = static_cast<int>(std::strlen(r.text.c_str()));
    const int count = twoByte ? length / 2 : length;
    style.direction = r.direction > 0 ? 1 : 0;
    // The alignment follows the direction, so the two have to be changed together.
    style.alignment = r.direction > 0 ? 7 : 1;
    style.angle = r.angle;
    if (twoByte)
        drawKanjiText(style, r.x, r.y, count, r.text);
    else
        drawAnkText(style, r.x, r.y, count, r.text);
}

void setDmEmphasisSource(DmEmphasisSource source) {
    g.emphasisSource = source;
}

int drawDmLineLayer(const std::string& dir) {
    return lineLoop(dir, kDmLineLayer, false, nullptr);
}
int drawDmAreaLayer(const std::string& dir) {
    return lineLoop(dir, kDmAreaLayer, true, nullptr);
}
int drawDmPointLayer(const std::string& dir) {
    return pointLoop(dir, nullptr);
}
int drawDmTextLayer(const std::string& dir) {
    return textLoop(dir, nullptr);
}

namespace {
DmEmphasisSettings currentEmphasis() {
    return g.emphasisSource ? g.emphasisSource() : DmEmphasisSettings{};
}
} // namespace

int drawEmphasisLines(const std::string& dir) {
    // Reads the settings afresh but does not look at their on switch; drawDmMap tests that before
    // it calls the emphasis functions.
    Emphasis e = emphasisStyle(currentEmphasis());
    return lineLoop(dir, kDmLineLayer, false, &e);
}
int drawEmphasisAreas(const std::string& dir) {
    Emphasis e = emphasisStyle(currentEmphasis());
    return lineLoop(dir, kDmAreaLayer, true, &e);
}
int drawEmphasisPoints(const std::string& dir) {
    Emphasis e = emphasisStyle(currentEmphasis());
    return pointLoop(dir, &e);
}
int drawEmphasisTexts(const std::string& dir) {
    Emphasis e = emphasisStyle(currentEmphasis());
    return textLoop(dir, &e);
}

// Draws the boundaries in one colour and width, without style rows, visibility or deletion flags.
// Pen attributes are set once ahead of the loop, since they are the same for each record.
int drawWardBoundaries() {
    const std::string dir = wholeMapDirectory();
    const std::shared_ptr<const CachedLayer> c =
        cachedDmLayer(dir, kWardBoundaryLayer, CachedLayerKind::WholeAreaLines);
    if (c->summaryResult < 0) return -1;
    if (c->summary.lineCount < 1 || c->summary.maxPointCount < 2) return -11;
    setLinePattern(0);
    setLineWidth(1);
    setLineColor(wholeAreaColour(kWardBoundaryScreenColour));
    // A record without points has only a default box, so the point count is tested before the box.
    for (const CachedLineRecord& r : c->lines)
        if (r.header.pointCount >= 1 && boxMeetsView(r.box.xmin, r.box.ymin, r.box.xmax, r.box.ymax))
            drawPolyline(r.header.pointCount, c->points.data() + r.first);
    return c->readResult;
}

int drawWardNames() {
    const std::shared_ptr<const CachedLayer> c =
        cachedDmLayer(wholeMapDirectory(), kWardNameLayer, CachedLayerKind::Names);
    // The Names kind is read whether or not its summary could be read, so the read result is the
    // one to test here.
    if (c->readResult < 0) return c->readResult;
    // The outline font's attributes are shared with the legend and the print texts: draw with a
    // style of their own.
    const int colour = wholeAreaColour(kWardNameScreenColour);
    // A size setting of 4 gives a height of 10 and a width of 7.5.
    const double height = engineSettings().wardNameSize * 2.5;
    TextAttributes style = kolTextAttributes();
    style.outlinePenWidth = 1;
    style.fillKind = 1;
    style.fillColour = colour;
    style.outlineColour = colour;
    style.height = height;
    style.width = height * 0.75;
    style.spacing = 0.0;
    for (const NameRecord& n : c->names) {
        if (!pointInView(n.x, n.y)) continue;
        // Names are two-byte text, so half the byte length is the number of characters.
        const int count = static_cast<int>(std::strlen(n.name.c_str())) / 2;
        drawKolText(style, n.x, n.y, count, n.name);
    }
    return 0;
}

bool anyLineVisible(int flags[12]) {
    return linesVisible(CodeVisibility{}, flags);
}

bool anyAreaVisible() {
    return areasVisible(CodeVisibility{});
}

bool anyTextVisible() {
    return textsVisible(CodeVisibility{});
}

bool anyPointVisible() {
    return pointsVisible(CodeVisibility{});
}

// Chooses between the whole-area map and the detail map, then draws the detail map in layers: base
// layers, ward names, emphasis. The results of the layer functions are ignored, so a mesh with a
// missing file does not keep the others from being drawn.
int drawDmMap() {
    if (!detailMode()) {
        drawWardBoundaries();
        drawWardNames();
        return 0;
    }
    // Filled by anyLineVisible and needed again below for the emphasised group.
    int lineFlags[12];
    const bool lines = anyLineVisible(lineFlags);
    const bool areas = anyAreaVisible();
    const bool texts = anyTextVisible();
    const bool points = anyPointVisible();

    const int count = selectionMeshCount();
    const std::uint16_t* list = selectionMeshList();
    meshDirectories(list, count, g.directories);
    // Has to come before the first layer is fetched: layers used from here on are counted for the
    // new pass, and reading ahead afterwards leaves them in the cache.
    markDmLayerCachePass();

    // Goes layer by layer over all the meshes and not mesh by mesh, so the lines or areas of one
    // mesh are never drawn over the texts or symbols of its neighbour.
    if (lines)
        for (const std::string& dir : g.directories) drawDmLineLayer(dir);
    if (areas)
        for (const std::string& dir : g.directories) drawDmAreaLayer(dir);
    if (texts)
        for (const std::string& dir : g.directories) drawDmTextLayer(dir);
    if (points)
        for (const std::string& dir : g.directories) drawDmPointLayer(dir);

    if (scaleDenominator() > engineSettings().wardNameScale && visibilityOf(8110) > 0) drawWardNames();

    const DmEmphasisSettings emphasis = currentEmphasis();
    if (!emphasis.on) return 0;
    // Indexed by element kind. It saves a pass over each mesh for kinds that have no emphasised
    // code.
    bool wanted[10] = {};
    const int rows = std::min(featureStyleCount(), kFeatureNameCapacity);
    for (int k = 1; k <= rows; ++k) {
        const FeatureStyle* row = featureStyleRow(k);
        if (!row || !row->emphasised) continue;
        // The range test protects the array, since the kind comes from a table.
        if (row->elementKind >= 0 && row->elementKind < 10) wanted[row->elementKind] = true;
        // A code drawn with a symbol needs the symbol's kind as well: an emphasised row of kind 2
        // whose symbol row has kind 1 marks both the line and the point overlay.
        if (row->symbolRow > 0)
            if (const FeatureStyle* symbol = featureStyleRow(row->symbolRow))
                if (symbol->elementKind >= 0 && symbol->elementKind < 10) wanted[symbol->elementKind] = true;
    }
    // Group 12 stands for all line groups. Groups 1 to 11 need a visible code of their own, and
    // the range test comes first because the flags have only 12 places. Group 5 never has its flag
    // set, so it gives no line overlay.
    const bool groupHasLines =
        emphasis.group == 12 || (emphasis.group >= 1 && emphasis.group <= 11 && lineFlags[emphasis.group]);
    // Runs after all the base layers, so the overlays lie on top of every mesh. Each overlay needs
    // an emphasised row of its kind and a visible code in its layer.
    for (const std::string& dir : g.directories) {
        if (wanted[2] && lines && groupHasLines) drawEmphasisLines(dir);
        if (wanted[3] && areas) drawEmphasisAreas(dir);
        if (wanted[9] && texts) drawEmphasisTexts(dir);
        if (wanted[1] && points) drawEmphasisPoints(dir);
    }
    return 0;
}

void setDmVisibilityAtScale(DmVisibilityAtScale source) {
    g.visibilityAtScale = source;
}

namespace {

// What the map at a scale reads: the four DM layers as their codes are drawn, the whole-area
// map's two layers, and the ward names over the detail map.
struct LayerNeeds {
    bool lines = false, areas = false, texts = false, points = false;
    bool wholeArea = false, wardNames = false;
};

// Repeats the choices of drawDmMap for a scale that is not drawn yet. The two have to agree: a
// layer left out here is simply read later, during the drawing, and one too many takes room in the
// cache.
LayerNeeds needsAt(double scale) {
    LayerNeeds n;
    const EngineSettings& settings = engineSettings();
    if (scale > settings.transitionScale) {
        n.wholeArea = true;
        // Leaves wardNames false, since the whole-area map already brings the names with it.
        return n;
    }
    // At the current scale the visibility table holds; another scale takes its rule.
    const CodeVisibility v{scale == scaleDenominator() ? nullptr : g.visibilityAtScale, scale};
    int lineFlags[12];
    n.lines = linesVisible(v, lineFlags);
    n.areas = areasVisible(v);
    n.texts = textsVisible(v);
    n.points = pointsVisible(v);
    n.wardNames = scale > settings.wardNameScale && v(8110);
    return n;
}

} // namespace

int readAheadDmViews(const std::vector<DmReadAheadView>& views) {
    // Sized for the full mesh capacity beforehand, because selectMeshes gets only a bare pointer
    // to write through.
    std::vector<std::uint16_t> list(kMeshCapacity);
    std::vector<std::string> dirs;
    for (const DmReadAheadView& view : views) {
        if (redrawCancelled()) return 0;
        const LayerNeeds needs = needsAt(view.scale);
        if (needs.wholeArea || needs.wardNames) {
            const std::string whole = wholeMapDirectory();
            // The boundaries are read only for the whole-area map, the names in both cases.
            if ((needs.wholeArea &&
                 !readAheadDmLayer(whole, kWardBoundaryLayer, CachedLayerKind::WholeAreaLines)) ||
                !readAheadDmLayer(whole, kWardNameLayer, CachedLayerKind::Names))
                return redrawCancelled() ? 0 : 1;
        }
        // The whole-area map draws no mesh layers, so there are no meshes to select for this view.
        if (needs.wholeArea) continue;
        int count = 0;
        // A failure here ends the reading with -1, but layers read for earlier views stay in the
        // cache.
        if (selectMeshes(view.box, 1, count, list.data()) < 0) return -1;
        meshDirectories(list.data(), count, dirs);
        for (const std::string& dir : dirs) {
            if (redrawCancelled()) return 0;
            if ((needs.lines && !readAheadDmLayer(dir, kDmLineLayer, CachedLayerKind::Lines)) ||
                (needs.areas && !readAheadDmLayer(dir, kDmAreaLayer, CachedLayerKind::Lines)) ||
                (needs.texts && !readAheadDmLayer(dir, kDmTextLayer, CachedLayerKind::Texts)) ||
                (needs.points && !readAheadDmLayer(dir, kDmPointLayer, CachedLayerKind::Points)))
                return redrawCancelled() ? 0 : 1;
        }
    }
    return 0;
}

std::vector<DmReadAheadView> dmRingsAroundView() {
    const WorldBox b = viewBox();
    const double w = b.maxX - b.minX, h = b.maxY - b.minY;
    std::vector<DmReadAheadView> views;
    // The nearer ring comes first, so it wins when the cache fills up. For a view from 0 to 100
    // the first box runs from -50 to 150 and the second from -100 to 200. The second covers the
    // first again, but layers already kept are found without reading.
    for (double grow : {0.5, 1.0})
        views.push_back({{b.minX - grow * w, b.minY - grow * h, b.maxX + grow * w, b.maxY + grow * h},
                         scaleDenominator()});
    return views;
}

std::vector<DmReadAheadView> dmWheelViews(const PlanePoint& under, double zoomIn, double zoomOut) {
    const WorldBox b = viewBox();
    const double scale = scaleDenominator();
    std::vector<DmReadAheadView> views;
    for (double f : {zoomOut, zoomIn}) {
        // Written as negated comparisons so that a factor that is not a number is skipped too,
        // along with zero and negative ones, before the division.
        if (!(f > 0.0) || !(scale > 0.0)) continue;
        const double s = scale / f;
        if (s < kMinScaleDenominator || s > kMaxScaleDenominator) continue;
        // The point under the pointer stays where it is.
        views.push_back({{under.x + (b.minX - under.x) / f, under.y + (b.minY - under.y) / f,
                          under.x + (b.maxX - under.x) / f, under.y + (b.maxY - under.y) / f},
                         s});
    }
    return views;
}

int readAheadDmMeshes() {
    // The rings use the current scale, at which the whole-area map has no mesh layers to prepare.
    if (!detailMode()) return 0;
    return readAheadDmViews(dmRingsAroundView());
}

// Reads the layer file directly and not through the cache, so it can stop at the first hit without
// decoding the rest. The header and points are written only when a building is found.
int buildingAt(const PlanePoint& p, LineRecordHeader& header, std::vector<PlanePoint>& points) {
    std::string dir;
    if (findMeshAt(p, &dir) == 0) return 0;
    LayerSummary summary;
    int rc = readLayerSummary(dir, kDmAreaLayer, summary);
    // Only -1 counts as an empty place; any other summary error is reported as a failure.
    if (rc == -1) return 0; // the mesh has no building layer
    if (rc < 0) return -1;
    bool found = false;
    auto visit = [&](int, std::int8_t, const LineRecordHeader& h, const PlanePoint* pts) {
        // Returning true goes on to the next record. Hidden codes are passed over, and fewer than
        // three points cannot enclose anything.
        if (visibilityOf(h.second) <= 0 || h.pointCount < 3) return true;
        if (pointInPolygon(h.pointCount, pts, p) != 1) return true;
        header = h;
        // Copied because the points belong to the reader, while the caller uses them after the
        // reading has ended.
        points.assign(pts, pts + h.pointCount);
        found = true;
        return false;
    };
    rc = readLineLayer(dir, kDmAreaLayer, RecordFilter::Live, visit);
    // Moved down by one, so that -3 and -4 from the reader become -4 and -5 and stay apart from
    // the -1 used for other failures.
    if (rc == -3) return -4;
    if (rc == -4) return -5;
    if (rc < 0) return -1;
    return found ? 1 : 0;
}

void drawDmMapStep(const RedrawContext&) {
    // The result is dropped, as a redraw step returns nothing.
    drawDmMap();
}

int bindDmMap() {
    registerRedrawStep(RedrawStep::BaseMap, drawDmMapStep);
    return 0;
}

namespace {
// Back to the state before start-up (tests run it around every case).
const StateReset kStateReset{"engine/dm", [] {
                                 g = DmModule{};
                                 clearDmLayerCache();
                                 setDmLayerCacheLimit(kDefaultDmLayerCacheLimit);
                             }};
} // namespace

} // namespace solvane
