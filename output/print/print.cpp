// The print style, the printed range, the print decorations and the one-page print job.

#include "output/print/print.h"

#include "platform/module_state.h"

#include "core/config/options.h"
#include "engine/font/stroke_font.h"
#include "engine/marker/markers.h"
#include "engine/primitives/primitives.h"
#include "engine/surface/surface.h"
#include "engine/view/render_target.h"
#include "engine/view/view_transform.h"
#include "output/legend/legend.h"
#include "resources/command_ids.h"
#include "resources/print_dialogs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace solvane {
namespace {

// Fixes the scale and range of a printed page, draws its decorations and runs the pages of a print
// job, with its state in the single record g. printPage opens a job if none is active, goes back
// to the view saved at the job's start, lets fixPrintRange set the view and the scale, and
// renders. During that redraw printDecorationsStep draws the items the style switches on, at the
// scale left in g. The saved view, area size and origin belong to the job until endPrintJob puts
// them back, so a job that was opened has to be ended.
struct PrintModule {
    PrintStyle style;
    // 0 means that no range has been fixed yet; drawPrintDecorations then takes the view's own
    // scale.
    double printScale = 0.0;
    // The two saved values below have a meaning only while this is true.
    bool jobActive = false;
    SurfaceSize savedArea{};
    DevicePoint savedOrigin{};
};

PrintModule g;

// The lengths must ascend, because scaleBarRowFor takes the first row above the allowance. The
// ticks cut the bar into ticks + 1 equal parts: 4 ticks on 50 m give steps of 10 m, 1 tick on 100
// m gives two halves.
constexpr ScaleBarRow kScaleBarTable[kScaleBarRows] = {
    {10.0, "10m", 1},   {20.0, "20m", 1},     {50.0, "50m", 4},     {100.0, "100m", 1},
    {200.0, "200m", 1}, {500.0, "500m", 4},   {1000.0, "1km", 1},   {2000.0, "2km", 1},
    {5000.0, "5km", 4}, {10000.0, "10km", 1}, {20000.0, "20km", 1}, {50000.0, "50km", 4},
};

// "縮尺　" in CP932.
constexpr const char* kScaleTextHead = "\x8f\x6b\x8e\xda\x81\x40";

// The north mark in figure units: x east, y north, 68 units wide and 118 high.
constexpr double kNorthMarkPoints[37][2] = {
    {0, 0},   {0, 58},  {0, -48}, {23, 23},  {-23, -23}, {34, 0},  {-34, 0},  {23, -23},  {-23, 23}, {9, 9},
    {15, 6},  {30, 0},  {15, -6}, {9, -9},   {7, -17},   {0, -44}, {-7, -17}, {-9, -9},   {-15, -6}, {-30, 0},
    {-15, 6}, {-9, 9},  {-7, 18}, {0, 54},   {7, 18},    {20, 20}, {20, -20}, {-20, -20}, {-20, 20}, {9, 23},
    {19, 8},  {19, -8}, {9, -22}, {-9, -22}, {-19, -8},  {-19, 8}, {-9, 23},
};
constexpr double kNorthMarkWidth = 68.0;
// Counted with the letter: from the lowest point at y = -48 to the letter's top at y = 70 is 118.
constexpr double kNorthMarkHeight = 118.0;

// Only the first count entries of index are used. The longest list, the ring of the line table,
// fills all 17.
struct IndexList {
    int count;
    int index[17];
};

// Indices into kNorthMarkPoints. Each area ends on the index it starts with, and none has more
// than 5 entries, the size of the point buffer in drawNorthMark.
constexpr IndexList kNorthMarkAreas[] = {
    {5, {23, 0, 9, 24, 23}}, {4, {9, 10, 25, 9}},   {5, {0, 11, 12, 13, 0}}, {4, {13, 26, 14, 13}},
    {5, {0, 15, 16, 17, 0}}, {4, {17, 27, 18, 17}}, {5, {0, 19, 20, 21, 0}}, {4, {21, 28, 22, 21}},
};

// Open strokes of neighbouring indices, except the 17-entry list, which returns to point 9 and so
// closes the ring of points 9 to 24.
constexpr IndexList kNorthMarkLines[] = {
    {2, {1, 2}},
    {2, {5, 6}},
    {2, {3, 4}},
    {2, {7, 8}},
    {17, {9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 9}},
    {3, {24, 25, 10}},
    {3, {12, 26, 14}},
    {3, {16, 27, 18}},
    {3, {20, 28, 22}},
    {2, {24, 29}},
    {2, {10, 30}},
    {2, {12, 31}},
    {2, {14, 32}},
    {2, {16, 33}},
    {2, {18, 34}},
    {2, {20, 35}},
    {2, {22, 36}},
};

// One stroke draws the N: down its right side, diagonally up to the left, down its left side. It
// sits above the figure, whose highest point is at y = 58.
constexpr double kNorthLetter[4][2] = {{4, 70}, {4, 60}, {-4, 70}, {-4, 60}};

PlanePoint add(PlanePoint p, PlanePoint v, double f) {
    return {p.x + v.x * f, p.y + v.y * f};
}

double distance(PlanePoint a, PlanePoint b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

// The paper's directions on the printed area: W along the bottom edge towards the left, N up the
// right edge. False for an area without extent.
struct PaperAxes {
    PlanePoint w, n;
    double width = 0.0, height = 0.0;
};

// Measures from the lower-right corner c[1]. Corners (0,0), (200,0), (200,100) give width 200,
// height 100, w = (-1,0) and n = (0,1). The negated tests refuse NaN as well as 0, and w and n are
// not set when the result is false.
bool paperAxes(const PrintCorners& c, PaperAxes& a) {
    a.width = distance(c[0], c[1]);
    a.height = distance(c[2], c[1]);
    if (!(a.width > 0.0) || !(a.height > 0.0)) return false;
    a.w = {(c[0].x - c[1].x) / a.width, (c[0].y - c[1].y) / a.width};
    a.n = {(c[2].x - c[1].x) / a.height, (c[2].y - c[1].y) / a.height};
    return true;
}

double viewAngle() {
    const ViewTransform& t = viewTransform();
    return t.rotated ? t.angle : 0.0;
}

// The KolFont style of the decoration texts: solid black, outline black of width 1, no spacing,
// along the paper.
TextAttributes decorationFont(double height, double width) {
    // Starts from the current KolFont attributes, so whatever is not set below carries over from
    // them.
    TextAttributes style = kolTextAttributes();
    style.fillKind = kFillSolid;
    style.fillColour = 0;
    style.outlineColour = 0;
    style.outlinePenWidth = 1;
    style.height = height;
    style.width = width;
    style.spacing = 0.0;
    style.direction = 0;
    style.alignment = 1;
    style.angle = viewAngle();
    return style;
}

bool validItem(int v) {
    return v == 1 || v == 2;
}

// Each style item owns two neighbouring button ids, the first for value 1 and the second for value
// 2. Item 2, the scale text, uses kCtlOutputRangeFirst + 4 and + 5.
class PrintStyleHandler : public DialogHandler {
public:
    void onInit(DialogContext& ctx) override {
        const PrintStyle& s = g.style;
        // This order must match the buttons' order and the order in which onOk fills PrintStyle.
        const int values[5] = {s.outputMethod, s.northMark, s.scaleText, s.scaleBar, s.legend};
        for (int i = 0; i < 5; ++i) {
            const int first = kCtlOutputRangeFirst + 2 * i;
            ctx.setChecked(first, values[i] == 1);
            ctx.setChecked(first + 1, values[i] == 2);
        }
    }
    void onOk(DialogContext& ctx) override {
        int values[5];
        // An item whose first button is off counts as 2, so the values are 1 or 2 and
        // setPrintStyle accepts them.
        for (int i = 0; i < 5; ++i) values[i] = ctx.isChecked(kCtlOutputRangeFirst + 2 * i) ? 1 : 2;
        setPrintStyle(PrintStyle{values[0], values[1], values[2], values[3], values[4]});
        ctx.end(kDialogOk);
    }
};

} // namespace

const PrintStyle& printStyle() {
    return g.style;
}

int setPrintStyle(const PrintStyle& style) {
    if (!validItem(style.outputMethod) || !validItem(style.northMark) || !validItem(style.scaleText) ||
        !validItem(style.scaleBar) || !validItem(style.legend))
        return -1;
    g.style = style;
    return 0;
}

void resetPrinting() {
    // Forgets a running job without bringing its view back; call endPrintJob first when the view
    // matters.
    g = PrintModule{};
}

double printScale() {
    return g.printScale;
}

double fixPrintRange(double pageWidthMm, double pageHeightMm) {
    if (!(pageWidthMm > 0.0) || !(pageHeightMm > 0.0)) return -1.0;
    // The current scale is needed by both output methods, so an unknown one ends the call before
    // the view is fitted.
    const double current = updateScale();
    if (!(current > 0.0) || !std::isfinite(current)) return -1.0;
    double scale = current;
    if (g.style.outputMethod == kOutputRangePriority)
        scale = fitViewToPaper(pageWidthMm, pageHeightMm, current);
    else
        fitPaperAtScale(pageWidthMm, pageHeightMm, current);
    // Kept here for the decorations and passed on with setPrintScale, so that both work with the
    // same denominator.
    g.printScale = scale;
    setPrintScale(scale);
    return scale;
}

// ---- Decorations ------------------------------------------------------------------------------

const ScaleBarRow& scaleBarRow(int index) {
    return kScaleBarTable[std::clamp(index, 0, kScaleBarRows - 1)];
}

int scaleBarRowFor(double allowance) {
    // The comparison is strict: an allowance of 49 gets the 50 m row, an allowance of exactly 50
    // gets the 100 m row.
    for (int i = 0; i < kScaleBarRows; ++i)
        if (kScaleBarTable[i].length > allowance) return i;
    return kScaleBarRows - 1;
}

double decorationBase(const PrintCorners& corners) {
    const double w = distance(corners[0], corners[1]);
    const double h = distance(corners[2], corners[1]);
    // A wide area gives 7.5 % of its width, a square or tall one 12 %: 1000 by 700 gives 75, 700
    // by 1000 gives 84.
    return (w > h ? w * 0.25 : w * 0.4) * 0.3;
}

std::string scaleTextFor(double scale) {
    char number[64];
    // Rounds to a whole denominator, so 2499.6 becomes "1:2500" before the characters are widened.
    std::snprintf(number, sizeof number, "1:%.0f", scale);
    return std::string(kScaleTextHead) + toFullWidth(number);
}

namespace {

// The white ground of a decoration: the rectangle base + u x [u0, u1] + v x [v0, v1].
void decorationGround(PlanePoint base, PlanePoint u, double u0, double u1, PlanePoint v, double v0,
                      double v1) {
    // The corners go round the rectangle in order. This local g hides the module record inside the
    // function.
    const PlanePoint g[4] = {add(add(base, u, u0), v, v0), add(add(base, u, u1), v, v0),
                             add(add(base, u, u1), v, v1), add(add(base, u, u0), v, v1)};
    drawWhiteGround(4, g, false);
}

} // namespace

void drawScaleText(const PrintCorners& corners, double scale) {
    PaperAxes a;
    if (!paperAxes(corners, a)) return;
    const double base = decorationBase(corners) * engineSettings().scaleNotationFactor;
    char number[64];
    const int length = std::snprintf(number, sizeof number, "1:%.0f", scale);
    // The layout below counts characters by length, so a number that did not fit the buffer draws
    // nothing.
    if (length <= 0 || length >= static_cast<int>(sizeof number)) return;
    const double height = base * 0.15;
    double gap = height;
    // The scale bar uses the same corner, so the text moves up from 0.15 to 0.45 of its base when
    // the bar is switched on.
    if (g.style.scaleBar == kPrintItemOn) gap += base * 0.3;
    // The text has length + 3 characters, three of them from the head, each 0.7 heights wide. For
    // "1:2500" the length is 6: the origin lies 10 heights left of the corner and the text takes
    // 6.3 of them.
    PlanePoint origin = add(corners[1], a.w, height * (length + 4));
    origin = add(origin, a.n, gap);
    // The text runs east from its origin, against a.w.
    decorationGround(origin, a.w, 0.3 * height, -((length + 3) * 0.7 + 0.3) * height, a.n, -0.3 * height,
                     1.3 * height);
    const std::string text = scaleTextFor(scale);
    drawKolText(decorationFont(height, height * 0.7), origin.x, origin.y, length + 3, text);
}

int drawScaleBar(const PrintCorners& corners) {
    PaperAxes a;
    if (!paperAxes(corners, a)) return -1;
    const double allowance = decorationBase(corners) * engineSettings().scaleBarFactor;
    // Written as a negated test so that a NaN allowance also ends here.
    if (!(allowance >= 10.0)) return -1;
    // The bar has its true ground length, while its thickness and lettering follow the allowance.
    // An allowance of 75 draws the 100 m bar with b = 7.5, thickness 3.75 and letters 9 high and
    // 7.2 wide.
    const ScaleBarRow& row = kScaleBarTable[scaleBarRowFor(allowance)];
    const double length = row.length;
    const double b = allowance * 0.1;
    const double thickness = b * 0.5;
    // The bar's lower-right end; everything else is measured from here towards the left.
    const PlanePoint p0 = add(add(corners[1], a.w, 2.0 * b), a.n, b);
    const PlanePoint top = add(p0, a.n, thickness);

    // The labels are plain ASCII, so the byte count is also the number of characters drawn after
    // widening.
    const int chars = static_cast<int>(std::strlen(row.label));
    const double height = allowance * 0.12;
    const double width = height * 0.8;
    // As wide as the longer of bar and label, with half of b around it. It has to come first, or
    // it would cover the bar and its label.
    decorationGround(p0, a.w, -0.5 * b, std::max(length, chars * width) + 0.5 * b, a.n, -0.5 * b,
                     thickness + 1.5 * height + 0.5 * b);

    setLineColor(0);
    setLinePattern(0);
    const PlanePoint box[5] = {p0, top, add(top, a.w, length), add(p0, a.w, length), p0};
    drawPolyline(5, box);
    for (int i = 1; i <= row.ticks; ++i) {
        const PlanePoint q = add(p0, a.w, i * (length / (row.ticks + 1)));
        const PlanePoint r = add(q, a.n, thickness);
        drawLineSegment(q.x, q.y, r.x, r.y);
    }

    // The label runs east, so starting it by its own width to the left of p0 makes it end at the
    // bar's right end.
    const PlanePoint origin = add(add(p0, a.w, chars * width), a.n, height * 0.5 + thickness);
    drawKolText(decorationFont(height, width), origin.x, origin.y, chars, toFullWidth(row.label));
    return 0;
}

void drawNorthMark(const PrintCorners& corners) {
    const PlanePoint upperRight = corners[2];
    const double top = distance(corners[3], corners[2]);
    const double right = distance(corners[1], corners[2]);
    if (!(top > 0.0) || !(right > 0.0)) return;
    // A tenth of the printed height. The height is the length of the right edge, so that the
    // mark keeps its size and its direction on a view turned by any angle.
    const double s = right * 0.1 / kNorthMarkHeight * engineSettings().northMarkFactor;
    const PlanePoint d1{(corners[3].x - upperRight.x) / top, (corners[3].y - upperRight.y) / top};
    const PlanePoint d2{(corners[1].x - upperRight.x) / right, (corners[1].y - upperRight.y) / right};
    // 68 s to the left of the upper-right corner and 82.6 s below it. On an unturned view this
    // leaves 34 s beside the mark and 12.6 s above the letter, whose top is at 70 s.
    const PlanePoint centre = add(add(upperRight, d1, kNorthMarkWidth * s), d2, 0.7 * kNorthMarkHeight * s);
    // The figure's x and y are added as world x and y without turning, so the mark points to map
    // north on a turned view too.
    auto at = [&](const double* xy) { return PlanePoint{centre.x + xy[0] * s, centre.y + xy[1] * s}; };

    setFillKind(kFillSolid);
    setFillColor(0);
    setOutlineOn();
    setOutlineWidth(1);
    setOutlineMode(0);
    setOutlineColor(0);
    setLineColor(0);
    setLinePattern(0);
    for (const IndexList& area : kNorthMarkAreas) {
        PlanePoint pts[5];
        for (int i = 0; i < area.count; ++i) pts[i] = at(kNorthMarkPoints[area.index[i]]);
        drawArea(area.count, pts);
    }
    setLineWidth(1);
    for (const IndexList& line : kNorthMarkLines) {
        for (int i = 1; i < line.count; ++i) {
            const PlanePoint p = at(kNorthMarkPoints[line.index[i - 1]]);
            const PlanePoint q = at(kNorthMarkPoints[line.index[i]]);
            drawLineSegment(p.x, p.y, q.x, q.y);
        }
    }
    // The letter is drawn last with a heavier pen than the figure's width of 1.
    setLineWidth(2);
    PlanePoint letter[4];
    for (int i = 0; i < 4; ++i) letter[i] = at(kNorthLetter[i]);
    drawPolyline(4, letter);
}

void drawPrintDecorations(const PrintCorners& corners) {
    // What the decorations set for themselves does not outlive them.
    PrimitiveAttributeScope keepLines;
    MarkerAttributeScope keepMarkers;
    TextAttributeScope keepTexts;
    // Decorations drawn without a fixed print range use the scale of the view.
    const double scale = g.printScale > 0.0 ? g.printScale : scaleDenominator();
    // Later items paint over earlier ones, so the legend lies underneath. Results are not looked
    // at: an item that cannot be drawn does not stop the next.
    if (g.style.legend == kPrintItemOn) drawLegend(corners[0], scale);
    if (g.style.scaleBar == kPrintItemOn) drawScaleBar(corners);
    if (g.style.scaleText == kPrintItemOn) drawScaleText(corners, scale);
    if (g.style.northMark == kPrintItemOn) drawNorthMark(corners);
}

void printDecorationsStep(const RedrawContext& context) {
    if (!context.printing) return;
    // While a page is printed the view has already been set to the printed range, so its corners
    // are those of the printed area.
    drawPrintDecorations(viewCorners());
}

void registerPrintSteps() {
    registerRedrawStep(RedrawStep::PrintDecorations, printDecorationsStep);
}

// ---- Print job ----------------------------------------------------------------------------------

void beginPrintJob() {
    // printPage calls this for each page; without the test a later call would save again and lose
    // the state of the job's start.
    if (g.jobActive) return;
    saveView();
    g.savedArea = areaSize();
    g.savedOrigin = drawingOrigin();
    g.jobActive = true;
}

int printPage(Device& device, const PrintPageMetrics& page) {
    // Refused before a job is opened, so this failure leaves nothing to end.
    if (page.widthPixels <= 0 || page.heightPixels <= 0) return -1;
    beginPrintJob();
    restoreView(); // every page starts from the view of the job's start
    // Must come after restoreView and before renderView, which draws with the view set here. A
    // failure here leaves the job active, and endPrintJob is still needed.
    if (fixPrintRange(page.widthMm, page.heightMm) < 0.0) return -1;

    RenderTargetSpec target;
    target.device = &device;
    target.width = page.widthPixels;
    target.height = page.heightPixels;
    target.printing = true;
    renderView(target);
    // The service may be unset, so it is tested before the call below.
    const auto refresh = redrawServices().refreshSelection;

    // Between pages (a preview may repaint the window) the view is the one on the screen.
    restoreView();
    setAreaSize(g.savedArea.width, g.savedArea.height);
    setDrawingOrigin(g.savedOrigin.x, g.savedOrigin.y);
    // Runs only after view, area and origin are back, so that the selection is made for the screen
    // and not for the page.
    if (refresh) refresh(1);
    return 0;
}

void endPrintJob() {
    // A call without a job does nothing, so the end can be called on any path, also twice.
    if (!g.jobActive) return;
    g.jobActive = false;
    setPrinting(false);
    restoreView();
    setAreaSize(g.savedArea.width, g.savedArea.height);
    setDrawingOrigin(g.savedOrigin.x, g.savedOrigin.y);
}

bool printJobActive() {
    return g.jobActive;
}

// ---- Commands -----------------------------------------------------------------------------------

CommandEnd runPrintStyle(Ui& ui) {
    PrintStyleHandler handler;
    // The style is changed only in onOk, so a cancelled dialog needs no redraw.
    if (ui.runDialog(kPrintStyleDialog, handler) != kDialogOk) return CommandEnd::RefreshMetrics;
    return CommandEnd::Redraw;
}

void registerPrintStyleCommand() {
    registerCommand(kCmdPrintStyle, runPrintStyle);
}

namespace {
// Back to the state before start-up (tests run it around every case).
const StateReset kStateReset{"output/print", [] { g = PrintModule{}; }};
} // namespace

} // namespace solvane
