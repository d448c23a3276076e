/*
 * Keeps the one regulation shadow result on display and renders it three ways: as an overlay on
 * the map, as a key in the view's corner, and as records in the EPS export. A result enters
 * through showRegulationDiagram, which computes it, or setShownRegulation, which takes a finished
 * one. The drawing and export functions fetch it through shownRegulation, which first compares the
 * inputs stored in the result with the current study and settings and recomputes when they differ.
 * Nothing is drawn or exported until registerRegulationDrawing has hooked these functions in.
 */
#include "shadow/regulation_view/regulation_view.h"

#include "engine/font/stroke_font.h"
#include "engine/primitives/primitives.h"
#include "engine/view/redraw.h"
#include "engine/view/view_transform.h"
#include "output/eps/eps_export.h"
#include "platform/module_state.h"
#include "platform/text.h"
#include "shadow/diagram/diagram.h"
#include "shadow/study/shadow_study.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

namespace solvane {
namespace {

// The kind is kept beside the result because a recomputation needs it; kind None means nothing is
// shown.
struct Shown {
    RegulationDiagram kind = RegulationDiagram::None;
    std::optional<RegulationResult> result;
};
// Built on the first call, so it exists no matter which module's start-up code reaches it first.
Shown& shown() {
    static Shown s;
    return s;
}
const StateReset kStateReset{"shadow/regulation_view", [] { shown() = Shown{}; }};

// Text for the stroke font: CP932 with every character two bytes (single-byte characters in
// full width).
std::string strokeText(const std::string& utf8) {
    // Text that cannot be converted becomes empty, and drawText then draws nothing.
    const std::string cp932 = utf8ToCp932(utf8).value_or("");
    std::string out;
    for (size_t i = 0; i < cp932.size(); ++i) {
        // Plain char may be signed, so a lead byte could come out negative without the cast.
        const unsigned char c = static_cast<unsigned char>(cp932[i]);
        // A lead byte with no byte after it falls to the other branch, so substr never yields half
        // a pair here. Callers rely on two bytes per character: they take size() / 2 as the
        // character count, so "5mライン" counts 5.
        if (isCp932LeadByte(c) && i + 1 < cp932.size()) {
            out += cp932.substr(i, 2);
            ++i;
        } else {
            out += toFullWidth(cp932.substr(i, 1));
        }
    }
    return out;
}

// The legend and the labels are sized in units of a screen pixel on the drawing (1/96 inch at the
// view's scale), so that a printed page shows them as large as the screen does. Gives the world
// length of a unit, the device pixels per unit and the angle of the device's x axis in the world.
struct LegendUnits {
    double metres = 0.0;
    double pixels = 1.0;
    double angle = 0.0;
};
LegendUnits legendUnits() {
    // Measured between two mapped points 100 pixels apart, so it also holds in a turned view,
    // where both x and y change along the device's x axis.
    const PlanePoint a = deviceToWorld(0, 0), b = deviceToWorld(100, 0);
    const double metresPerPixel = std::hypot(b.x - a.x, b.y - a.y) / 100.0;
    LegendUnits u;
    u.angle = std::atan2(b.y - a.y, b.x - a.x) * 180.0 / kPi;
    // At a scale of 1/2500 a unit is 2500 * 0.0254 / 96, about 0.66 m.
    u.metres = scaleDenominator() * 0.0254 / 96.0;
    // Written as !(x > 0) so that NaN is caught as well as zero. The unit then falls back to one
    // actual device pixel, which makes pixels 1.
    if (!(u.metres > 0) || !(metresPerPixel > 0)) u.metres = metresPerPixel;
    u.pixels = metresPerPixel > 0 ? u.metres / metresPerPixel : 1.0;
    return u;
}

// Takes text that has already been through strokeText, since the character count is half the byte
// count. Height is in world metres and angle in degrees.
void drawText(PlanePoint at, const std::string& cp932, double height, double angle, int colour) {
    if (cp932.empty()) return;
    TextAttributes style;
    style.height = style.width = height;
    style.angle = angle;
    style.strokeColour = colour;
    drawKanjiText(style, at.x, at.y, static_cast<int>(cp932.size() / 2), cp932);
}

// Pattern and width go back to 0 and 1 at the end, but the colour stays changed; the callers hold
// a PrimitiveAttributeScope around it.
void drawRegion(const Region& region, int colour, int pattern, int width) {
    setLinePattern(pattern);
    setLineWidth(width);
    setLineColor(colour);
    for (const RegionPolygon& poly : region)
        for (const auto& ring : poly.rings) {
            // The box starts inside out so that the first point sets all four sides. It serves to
            // skip rings that lie wholly outside the view.
            double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
            for (const PlanePoint& p : ring)
                x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x),
                y1 = std::max(y1, p.y);
            if (ring.size() >= 2 && boxMeetsView(x0, y0, x1, y1))
                drawPolyline(static_cast<int>(ring.size()), ring.data());
        }
    setLinePattern(0);
    setLineWidth(1);
}

// The second argument must have length 1 for d to be a distance in metres.
PlanePoint along(PlanePoint p, PlanePoint unit, double d) {
    return {p.x + unit.x * d, p.y + unit.y * d};
}

// The title line of the key: the diagram, the plane, the clock and the window.
std::string keyTitle(const RegulationResult& r) {
    // Read from the result, not from the current settings, so the title describes the diagram it
    // stands beside.
    const RegulationSettings& s = r.settings;
    const char* title = r.kind == RegulationDiagram::Verdict  ? "日影規制の判定"
                        : r.kind == RegulationDiagram::Points ? "指定点日影"
                                                              : "等時間日影図";
    char plane[64];
    std::snprintf(plane, sizeof plane, " %.1fm ", s.planeHeight);
    return title + std::string(plane) + (s.trueSolar ? "真太陽時 " : "標準時 ") + hoursText(s.startHour) +
           "-" + hoursText(s.endHour) + "時";
}

// The key in the view's upper right corner on a white box (the shadow diagram's own key keeps
// the upper left one), in the same unit, a fortieth of the view's height, on screen and paper: the
// title, one stroke in its colour per equal-time line, the two dashed lines, the verdict.
void drawKey(const RegulationResult& r) {
    // The whole layout is counted in this unit along the view's own right and down axes, so the
    // key stays upright and keeps its proportions when the map is turned or zoomed.
    const double u = viewTransform().viewHeight / 40.0;
    if (!(u > 0.0)) return;
    ViewAxes axes;
    if (!viewAxes(axes)) return;
    const PlanePoint right = axes.right, down = axes.down;
    const PlanePoint up{-down.x, -down.y};
    const double angle = std::atan2(right.y, right.x) * 180.0 / kPi;
    const double textHeight = 0.6 * u;

    struct Row {
        std::string text;
        int colour;  // stroke colour, -1: no stroke
        int pattern; // stroke pattern
    };
    // The index k picks the colour here just as in drawRegulationDiagram; both must use the same
    // order for the strokes to match the lines.
    std::vector<Row> rows;
    for (size_t k = 0; k < r.regions.size(); ++k)
        rows.push_back({hoursText(r.regions[k].hours) + "時間", equalTimeColour(static_cast<int>(k)), 0});
    if (r.hasLines) {
        rows.push_back({"5mライン", kRegulationLineColour, kLine5mPattern});
        rows.push_back({"10mライン", kRegulationLineColour, kLine10mPattern});
    }
    const std::string title = keyTitle(r);
    std::vector<std::string> notes;
    if (r.hasVerdict) {
        // The verdict and the hours found, one line each.
        const RegulationVerdict& v = r.verdict;
        notes.push_back(v.ok() ? "適合" : "不適合");
        notes.push_back("5mライン超 " + hoursText(v.max5m) + "時間（規制 " + hoursText(v.limit5m) + "時間）");
        notes.push_back("10mライン超 " + hoursText(v.max10m) + "時間（規制 " + hoursText(v.limit10m) +
                        "時間）");
    }
    // Only the title and the notes are measured, in full-width characters. With 20 as the longest,
    // the box is 20 * 0.6 * 1.05 + 0.8 = 13.4 units wide.
    size_t longest = strokeText(title).size() / 2;
    for (const std::string& n : notes) longest = std::max(longest, strokeText(n).size() / 2);
    const double boxWidth = std::max(static_cast<double>(longest) * textHeight * 1.05 + 0.8 * u, 6.0 * u);
    // With three rows and no notes the height is 1.4 + 3 + 0.4 = 4.8 units; the last row is placed
    // at 4.0, which leaves 0.8 below it.
    const double boxHeight = (1.4 + rows.size() + notes.size()) * u + 0.4 * u;
    // Steps back from the corner by the box width plus half a unit, leaving a margin of half a
    // unit at the right and the top.
    const PlanePoint origin = along(along(axes.upperRight, right, -0.5 * u - boxWidth), down, 0.5 * u);
    const PlanePoint box[4] = {origin, along(origin, right, boxWidth),
                               along(along(origin, right, boxWidth), down, boxHeight),
                               along(origin, down, boxHeight)};
    // Has to come before the strokes and texts, which it would otherwise cover.
    drawWhiteGround(4, box, true);
    drawText(along(along(origin, right, 0.4 * u), down, 0.95 * u), strokeText(title), textHeight, angle, 0);
    // Distance of the next line from the top of the box, in units; rows and notes share it, so the
    // notes follow directly below the last row.
    double line = 2.0;
    for (const Row& row : rows) {
        const PlanePoint at = along(origin, down, line * u);
        const PlanePoint a = along(along(at, right, 0.4 * u), up, 0.25 * u);
        const PlanePoint b = along(a, right, 2.0 * u);
        setLinePattern(row.pattern);
        setLineWidth(row.pattern == 0 ? 3 : kRegulationLineWidth);
        setLineColor(row.colour);
        drawLineSegment(a.x, a.y, b.x, b.y);
        drawText(along(at, right, 2.8 * u), strokeText(row.text), textHeight, angle, 0);
        line += 1.0;
    }
    for (const std::string& n : notes) {
        // A failed verdict is the one note set in the point colour.
        drawText(along(along(origin, down, line * u), right, 0.4 * u), strokeText(n), textHeight, angle,
                 n == "不適合" ? kPointColour : 0);
        line += 1.0;
    }
}

void drawPoints(const RegulationResult& r) {
    const LegendUnits u = legendUnits();
    for (const PointShadow& p : r.points) {
        // The point alone decides: once it leaves the view, its cross and label go too.
        if (!boxMeetsView(p.at.x, p.at.y, p.at.x, p.at.y)) continue;
        const DevicePoint d = worldToDevice(p.at.x, p.at.y);
        // A cross and a small square sized like the labels, so that a printed page shows them as
        // the screen does.
        const double arm = 5 * u.metres, half = 1.5 * u.metres;
        // The cross and square follow the world axes, while the label below is offset and turned
        // with the screen.
        const PlanePoint across[2] = {{p.at.x - arm, p.at.y}, {p.at.x + arm, p.at.y}};
        const PlanePoint upright[2] = {{p.at.x, p.at.y - arm}, {p.at.x, p.at.y + arm}};
        const PlanePoint square[5] = {{p.at.x - half, p.at.y - half},
                                      {p.at.x + half, p.at.y - half},
                                      {p.at.x + half, p.at.y + half},
                                      {p.at.x - half, p.at.y + half},
                                      {p.at.x - half, p.at.y - half}};
        setLinePattern(0);
        setLineColor(kPointColour);
        setLineWidth(1);
        drawPolyline(2, across);
        drawPolyline(2, upright);
        setLineWidth(2);
        drawPolyline(5, square);
        setLineWidth(1);
        // The offset is made in device pixels and mapped back, so the label keeps the same place
        // beside the point on screen however the map is turned. Multiplying by pixels keeps that
        // offset in step with the cross on a finer printer.
        drawText(deviceToWorld(d.x + 8 * u.pixels, d.y - 6 * u.pixels),
                 strokeText(hoursText(p.total) + "時間"), 12 * u.metres, u.angle, kPointColour);
    }
}

void overlay() {
    drawRegulationDiagram();
}

void keyOverlay() {
    drawRegulationKey();
}

// Every ring of the region is written under the same id.
void writeRegion(const Region& region, int code, int id, int lineType) {
    for (const RegionPolygon& poly : region)
        for (const auto& ring : poly.rings)
            writeLineRecord(code, id, lineType, static_cast<int>(ring.size()), ring.data());
}

void writeLabel(int code, PlanePoint at, const std::string& utf8, double height) {
    EpsText t;
    t.featureCode = code;
    t.anchor = at;
    t.text = strokeText(utf8);
    t.height = t.width = height;
    writeKanjiRecord(t);
    writeTextParameterRecord(t);
}

void epsWriter(EpsFormat) {
    writeRegulationEps();
}

} // namespace

// The second modulo brings negative k into range: with a count of 6, k = 7 gives 1 and k = -1
// gives 5.
int equalTimeColour(int k) {
    return kDiagramHourColours[((k % kDiagramHourCount) + kDiagramHourCount) % kDiagramHourCount];
}

// The old diagram is dropped first, so both None and a failed computation leave nothing shown.
// Returns 0, or -1 when the computation fails, with message handed to computeRegulation to fill.
int showRegulationDiagram(RegulationDiagram kind, std::string& message) {
    Shown& s = shown();
    s.kind = RegulationDiagram::None;
    s.result.reset();
    if (kind == RegulationDiagram::None) return 0;
    RegulationResult r;
    if (computeRegulation(shadowStudy(), regulationSettings(), kind, r, message) < 0) return -1;
    s.kind = kind;
    s.result = std::move(r);
    return 0;
}

// Reports the chosen kind without checking or refreshing the result.
RegulationDiagram shownRegulationDiagram() {
    return shown().kind;
}

// The pointer leads into the shared state: a later call may replace what it points to, and hiding
// the diagram destroys it. Use it at once and fetch it again next time.
const RegulationResult* shownRegulation() {
    Shown& s = shown();
    if (s.kind == RegulationDiagram::None || !s.result) return nullptr;
    // This comparison is what keeps the diagram up to date: a change of study or settings needs no
    // notice to this module, as the next draw finds the difference.
    if (s.result->inputs != regulationInputs(shadowStudy(), regulationSettings(), s.kind)) {
        RegulationResult r;
        std::string message;
        if (computeRegulation(shadowStudy(), regulationSettings(), s.kind, r, message) < 0) {
            s.result->inputs = r.inputs; // not again until something changes
            // Emptied so that the lines and points of the outdated result are not drawn.
            s.result->regions.clear();
            s.result->points.clear();
            s.result->hasLines = s.result->hasVerdict = false;
            return nullptr;
        }
        s.result = std::move(r);
    }
    return &*s.result;
}

// Computes nothing; if the result's inputs do not match the current ones, the next shownRegulation
// replaces it. The kind is read before the result is moved away.
void setShownRegulation(RegulationResult result) {
    shown().kind = result.kind;
    shown().result = std::move(result);
}

void hideRegulationDiagram() {
    shown().kind = RegulationDiagram::None;
    shown().result.reset();
}

// Returns false when nothing was added; the four values are then still the inside-out start box
// and must not be used. A single point gives true with a box of zero size.
bool regulationExtent(const RegulationResult& r, double& x0, double& y0, double& x1, double& y1) {
    x0 = y0 = 1e300;
    x1 = y1 = -1e300;
    auto add = [&](const Region& region) {
        for (const RegionPolygon& poly : region)
            for (const auto& ring : poly.rings)
                for (const PlanePoint& p : ring)
                    x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x),
                    y1 = std::max(y1, p.y);
    };
    for (const EqualTimeRegion& e : r.regions) add(e.region);
    // The 10 m line stands for both regulation lines; the 5 m line is not added.
    add(r.line10m);
    for (const PointShadow& p : r.points)
        x0 = std::min(x0, p.at.x), y0 = std::min(y0, p.at.y), x1 = std::max(x1, p.at.x),
        y1 = std::max(y1, p.at.y);
    return x0 <= x1;
}

void drawRegulationKey() {
    if (const RegulationResult* r = shownRegulation()) {
        PrimitiveAttributeScope keep;
        drawKey(*r);
    }
}

void drawRegulationDiagram() {
    const RegulationResult* r = shownRegulation();
    if (!r) return;
    PrimitiveAttributeScope keep;
    if (r->kind == RegulationDiagram::Points) {
        drawPoints(*r);
        return;
    }
    // The equal-time lines go first, so the dashed regulation lines lie on top where they cross.
    for (size_t k = 0; k < r->regions.size(); ++k)
        drawRegion(r->regions[k].region, equalTimeColour(static_cast<int>(k)), 0, 2);
    if (r->hasLines) {
        drawRegion(r->line5m, kRegulationLineColour, kLine5mPattern, kRegulationLineWidth);
        drawRegion(r->line10m, kRegulationLineColour, kLine10mPattern, kRegulationLineWidth);
    }
}

// Sizes are fixed in world metres, unlike on screen: 2.5 mm at 1/2500 is 6.25 m, whatever the
// scale of the view.
void writeRegulationEps() {
    const RegulationResult* r = shownRegulation();
    if (!r) return;
    // Labels as high as on a 1/2500 drawing: 2.5 mm.
    const double height = 2.5 * 2.5;
    if (r->kind == RegulationDiagram::Points) {
        for (size_t k = 0; k < r->points.size(); ++k) {
            const PointShadow& p = r->points[k];
            const double s = height / 2;
            const PlanePoint cross[2][2] = {{{p.at.x - s, p.at.y}, {p.at.x + s, p.at.y}},
                                            {{p.at.x, p.at.y - s}, {p.at.x, p.at.y + s}}};
            // Both strokes of a cross carry the index of their point as id.
            for (const auto& c : cross) writeLineRecord(kEpsPointShadowCode, static_cast<int>(k), 0, 2, c);
            writeLabel(kEpsPointShadowCode, {p.at.x + s, p.at.y + s}, hoursText(p.total) + "時間", height);
        }
        return;
    }
    for (size_t k = 0; k < r->regions.size(); ++k) {
        writeRegion(r->regions[k].region, kEpsEqualTimeCode, static_cast<int>(k), 0);
        // Each line is named where it lies farthest north.
        PlanePoint top{0, -1e300};
        // Only the first ring of each polygon is searched, and it is read untested, so a polygon
        // must have at least one. On equal heights the first point found wins.
        for (const RegionPolygon& poly : r->regions[k].region)
            for (const PlanePoint& q : poly.rings[0])
                if (q.y > top.y) top = q;
        // The start value survives when the region has no points, and the label is then left out.
        if (top.y > -1e300)
            writeLabel(kEpsEqualTimeCode, top, hoursText(r->regions[k].hours) + "時間", height);
    }
    if (r->hasLines) {
        // The ids 5 and 10 are the distances of the lines in metres.
        writeRegion(r->line5m, kEpsRegulationLineCode, 5, kLine5mPattern);
        writeRegion(r->line10m, kEpsRegulationLineCode, 10, kLine10mPattern);
    }
}

void registerRegulationDrawing() {
    // The diagram and its key are handed over as two separate callbacks.
    setShadowOverlay(overlay, keyOverlay);
    // Its key sits in a corner of the view.
    addFixedPlaceQuery([] { return shownRegulation() != nullptr; });
    setEpsShadowWriter(epsWriter);
}

} // namespace solvane
