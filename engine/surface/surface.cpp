/*
 * Holds the state of the drawing surface and carries out drawing on a device in surface pixels.
 * Attribute calls change a logical pen and brush, which are sent to the target when they differ
 * from what was last noted there. The target is the bound device or, during an off-screen pass, an
 * image that endOffscreen copies back. Device measures and area size must be set before
 * initSurfaceWithColours derives the pixel scales from them, and origin and size before a bind,
 * which fixes the clip. Without a target the drawing calls do nothing.
 */
#include "engine/surface/surface.h"

#include "platform/module_state.h"

#include <cmath>

namespace solvane {
namespace {

// The bound device and the user interface are borrowed pointers that must stay valid while set;
// the off-screen image and the spare one are owned here.
DrawingSurface g;

// Colour numbers up to this are found through the table of rows; larger ones by a search.
constexpr int kMaxIndexedColourNumber = 4096;

Device* target() {
    // Needs both the flag and an image, otherwise drawing falls back to the bound device. That may
    // be null, so callers test the result.
    if (g.target == kSurfaceTargetOffscreen && g.offscreen) return g.offscreen.get();
    return g.device;
}

Rgb paletteRgb(int index) {
    // Index -1 is the normal value for black, not an error; it and any other index outside the
    // palette give the default colour.
    if (index < 0 || index >= static_cast<int>(g.palette.size())) return Rgb{};
    return g.palette[static_cast<size_t>(index)];
}

Pen logicalPen() {
    Pen p;
    p.style = g.pen.style;
    p.width = g.pen.width < 0 ? 0 : g.pen.width;
    p.colour = paletteRgb(g.pen.colourIndex);
    return p;
}

Brush logicalBrush() {
    Brush b;
    b.style = g.brush.style;
    b.colour = paletteRgb(g.brush.colourIndex);
    int h = g.brush.hatchIndex;
    // An index outside 0..5 has no hatch style and becomes the rising diagonal.
    b.hatch = h >= 0 && h <= 5 ? static_cast<HatchStyle>(h) : HatchStyle::RisingDiagonal;
    return b;
}

// Puts pen / brush on d and notes it there.
void putPen(Device* d, const Pen& pen) {
    // Pen and device are noted together so that selectPen can skip a pen already in place. Code
    // that calls setPen directly makes the note stale and has to finish with putPen or
    // resetPenAndBrush.
    d->setPen(pen);
    g.penDevice = d;
    g.penOnDevice = pen;
}

void putBrush(Device* d, const Brush& brush) {
    d->setBrush(brush);
    g.brushDevice = d;
    g.brushOnDevice = brush;
}

void selectPen() {
    Device* d = target();
    if (!d) return;
    const Pen pen = logicalPen();
    // A change of target forces the pen out even when the pen itself is the same, as each device
    // has its own.
    if (d != g.penDevice || !(pen == g.penOnDevice)) putPen(d, pen);
}

void selectBrush() {
    Device* d = target();
    if (!d) return;
    const Brush brush = logicalBrush();
    if (d != g.brushDevice || !(brush == g.brushOnDevice)) putBrush(d, brush);
}

DeviceRect drawingAreaRect() {
    return DeviceRect{g.drawingOrigin.x, g.drawingOrigin.y, g.drawingOrigin.x + g.areaSize.width,
                      g.drawingOrigin.y + g.areaSize.height};
}

// Puts the whole current state (pen, brush, raster operation, clip) on d.
void selectAll(Device* d) {
    if (!d) return;
    // Sent without comparing, because nothing is known about the tools on a newly selected device.
    putPen(d, logicalPen());
    putBrush(d, logicalBrush());
    d->setRasterOp(g.rasterOp);
    d->setClipRect(g.hasClip ? &g.clip : nullptr);
}

void clipToDrawingArea() {
    // Computed from origin and size at this moment; changing either later does not move the clip
    // until the next bind or screen drawing.
    g.clip = drawingAreaRect();
    g.hasClip = true;
}

void dropOffscreen() {
    // The image is discarded without being copied to the device.
    g.offscreen.reset();
    g.target = kSurfaceTargetDevice;
}

void dropSpareUnlessFor(const Device* device) {
    // A spare image is reusable just for the device that created it. Passing null drops any spare.
    if (g.spareMaker == device) return;
    g.spareOffscreen.reset();
    g.spareMaker = nullptr;
}

// Whole degrees, 360 added once when negative; non-finite angles count as 0.
int wholeDegrees(double angle) {
    if (!std::isfinite(angle)) return 0;
    // Limits the value before the cast, since converting a double outside the int range is
    // undefined. The cast cuts towards zero: -30.5 becomes -30 and then 330.
    if (angle > 1e6) angle = 1e6;
    if (angle < -1e6) angle = -1e6;
    int a = static_cast<int>(angle);
    if (a < 0) a += 360;
    return a;
}

bool usablePolygon(const DevicePoint* points, int count) {
    return points != nullptr && count >= 3;
}

// Fills a polygon with brush b and a null pen, then puts back the logical pen and brush.
void fillWithBrush(const DevicePoint* points, int count, const Brush& b, bool transparentBackground) {
    Device* d = target();
    if (!d || !usablePolygon(points, count)) return;
    // The null pen keeps the polygon's edge from being stroked; outlines are drawn separately.
    Pen none;
    none.style = PenStyle::Null;
    d->setPen(none);
    d->setBrush(b);
    // Lets what lies below show between hatch lines; it is switched back right after the polygon.
    if (transparentBackground) d->setBackgroundTransparent(true);
    d->polygon(points, count);
    if (transparentBackground) d->setBackgroundTransparent(false);
    // Uses putBrush and putPen rather than the select functions: the temporary tools were not
    // noted, so a comparison would find nothing changed and leave them on the device.
    putBrush(d, logicalBrush());
    putPen(d, logicalPen());
}

} // namespace

const DrawingSurface& drawingSurface() {
    return g;
}

// ---- Set-up and devices ---------------------------------------------------------------------

int initSurfaceWithColours(std::span<const SurfaceColour> rows) {
    // Millimetres over pixels times 1000 gives metres per pixel: 320 mm across 1280 pixels is
    // 0.00025, and an area 800 pixels wide then measures 0.2 m. An unknown resolution gives 0
    // instead of a division by zero.
    g.metresPerPixelX = g.deviceResolution.width > 0
                            ? g.deviceWidthMm / (static_cast<double>(g.deviceResolution.width) * 1000.0)
                            : 0.0;
    g.metresPerPixelY = g.deviceResolution.height > 0
                            ? g.deviceHeightMm / (static_cast<double>(g.deviceResolution.height) * 1000.0)
                            : 0.0;
    g.viewPhysicalSize.width = g.areaSize.width * g.metresPerPixelX;
    g.viewPhysicalSize.height = g.areaSize.height * g.metresPerPixelY;

    g.colourNumbers.clear();
    g.palette.clear();
    for (const SurfaceColour& row : rows) {
        // Both vectors are filled in step, so one row index serves for number and colour.
        g.colourNumbers.push_back(row.number);
        g.palette.push_back(row.rgb);
    }
    g.paletteValid = !rows.empty();
    g.rowOfColourNumber.clear();
    for (size_t i = 0; i < g.colourNumbers.size(); ++i) {
        const int n = g.colourNumbers[i];
        // Numbers above the limit are left to the search in rowOfColour, which keeps one large
        // number from inflating the table.
        if (n <= 0 || n > kMaxIndexedColourNumber) continue;
        if (g.rowOfColourNumber.size() <= static_cast<size_t>(n))
            g.rowOfColourNumber.resize(static_cast<size_t>(n) + 1, -1);
        // The first row of a repeated number wins, as it does in the search. Rows numbered 7, 3, 7
        // give entry 7 the row 0 and entry 3 the row 1; the other entries stay -1.
        if (g.rowOfColourNumber[static_cast<size_t>(n)] < 0)
            g.rowOfColourNumber[static_cast<size_t>(n)] = static_cast<int>(i);
    }

    g.brush = LogicalBrush{BrushStyle::Solid, -1, 3};
    g.pen = LogicalPen{PenStyle::Solid, 1, -1};
    g.rasterOp = RasterOp::Copy;
    selectAll(target());
    // An empty table is reported as -1, yet the state is set up and black remains usable.
    return g.paletteValid ? 0 : -1;
}

void releaseSurface() {
    Ui* ui = g.ui;
    // Assigning a fresh state frees the owned images and forgets the device; the user interface
    // pointer is carried over.
    g = DrawingSurface{};
    g.ui = ui;
}

void bindPaintDevice(Device* dc) {
    if (g.offscreen) dropOffscreen(); // the image belongs to the previous device
    // Binding the same device again keeps its spare image for the next pass.
    dropSpareUnlessFor(dc);
    g.device = dc;
    clipToDrawingArea();
    selectAll(dc);
}

void unbindPaintDevice() {
    // Pixels of an unfinished pass are lost here, so endOffscreen has to come before the unbind.
    if (g.offscreen) dropOffscreen();
    dropSpareUnlessFor(nullptr);
    g.device = nullptr;
}

void setSurfaceUi(Ui* ui) {
    g.ui = ui;
}

int beginScreenDrawing(Ui& ui) {
    // A nested begin succeeds without doing anything. Begins are not counted, so the first end
    // finishes the screen drawing.
    if (g.screenDrawing) return 0;
    Device* screen = ui.screenDevice();
    if (!screen) return -1;
    g.ui = &ui;
    g.savedOrigin = g.drawingOrigin;
    g.savedDevice = g.device;
    if (g.offscreen) dropOffscreen();
    dropSpareUnlessFor(screen);
    // On the screen device the area starts at its screen position. The previous origin was saved
    // above and returns in endScreenDrawing.
    g.drawingOrigin = g.screenPosition;
    g.device = screen;
    clipToDrawingArea();
    selectAll(screen);
    g.screenDrawing = true;
    return 0;
}

int beginScreenDrawing() {
    if (!g.ui) return -1;
    return beginScreenDrawing(*g.ui);
}

void endScreenDrawing() {
    if (!g.screenDrawing) return;
    // Removes the clip from the screen device while the pointer to it is still held.
    if (g.device) g.device->setClipRect(nullptr);
    if (g.ui) g.ui->flushView();
    // The device of the paint before may be gone by now: drawing waits for the next bind.
    dropSpareUnlessFor(nullptr);
    g.device = nullptr;
    g.savedDevice = nullptr;
    g.drawingOrigin = g.savedOrigin;
    g.hasClip = false;
    g.screenDrawing = false;
}

void setAreaSize(int width, int height) {
    // Neither the physical size nor the clip follows by itself: remeasureViewPhysicalSize updates
    // the first, the next bind the second.
    g.areaSize = SurfaceSize{width, height};
}
SurfaceSize areaSize() {
    return g.areaSize;
}
void setDrawingOrigin(int x, int y) {
    g.drawingOrigin = DevicePoint{x, y};
}
DevicePoint drawingOrigin() {
    return g.drawingOrigin;
}
void setScreenPosition(int x, int y) {
    g.screenPosition = DevicePoint{x, y};
}
DevicePoint screenPosition() {
    return g.screenPosition;
}
void setDeviceResolution(int widthPixels, int heightPixels) {
    g.deviceResolution = SurfaceSize{widthPixels, heightPixels};
}

void setDeviceSizeMm(double widthMm, double heightMm) {
    g.deviceWidthMm = widthMm;
    g.deviceHeightMm = heightMm;
}

void measureDevice(const Device& dc) {
    DeviceMetrics m = dc.metrics();
    setDeviceResolution(m.widthPixels, m.heightPixels);
    setDeviceSizeMm(m.widthMm, m.heightMm);
}

PhysicalSize viewPhysicalSize() {
    return g.viewPhysicalSize;
}
void remeasureViewPhysicalSize() {
    // Reuses the scales of the last initSurfaceWithColours, so it suits a changed area size but
    // not a changed device measure.
    g.viewPhysicalSize.width = g.areaSize.width * g.metresPerPixelX;
    g.viewPhysicalSize.height = g.areaSize.height * g.metresPerPixelY;
}
double metresPerPixelX() {
    return g.metresPerPixelX;
}
double metresPerPixelY() {
    return g.metresPerPixelY;
}

Device* surfaceTargetDevice() {
    // During a pass this is the image, so direct drawing by other modules ends up there too.
    // Whoever puts a pen or brush on it must call resetPenAndBrush afterwards.
    return target();
}

void setSurfaceCursor(CursorKind cursor) {
    if (g.ui) g.ui->setCursor(cursor);
}

// ---- Attributes -----------------------------------------------------------------------------

namespace {

// The first row of colour number n, or -1.
int rowOfColour(int n) {
    if (n > 0 && static_cast<size_t>(n) < g.rowOfColourNumber.size())
        return g.rowOfColourNumber[static_cast<size_t>(n)];
    // A number within the indexed range but past the table's end has no row, which spares the
    // search.
    if (n > 0 && n <= kMaxIndexedColourNumber) return -1;
    for (size_t i = 0; i < g.colourNumbers.size(); ++i)
        if (g.colourNumbers[i] == n) return static_cast<int>(i);
    return -1;
}

} // namespace

void setColour(int n) {
    int index = -1;
    if (n > 0) {
        index = rowOfColour(n);
        if (index < 0) return; // not in the table: the colour stays
    }
    // Pen and brush take the colour together, so lines and fills after this call match.
    g.pen.colourIndex = index;
    g.brush.colourIndex = index;
    selectPen();
    selectBrush();
}

Rgb currentColour() {
    return paletteRgb(g.pen.colourIndex);
}

Rgb colourForNumber(int n) {
    // An unknown number gives black here, whereas setColour keeps the current colour for it.
    if (n <= 0) return Rgb{};
    const int row = rowOfColour(n);
    return row >= 0 ? g.palette[static_cast<size_t>(row)] : Rgb{};
}

void setPenWidth(int width) {
    g.pen.width = width < 0 ? 0 : width;
    selectPen();
}

int penWidth() {
    return g.pen.width;
}

void resetPenAndBrush() {
    // Called after pens and brushes were put on the device directly: they go again.
    g.penDevice = nullptr;
    // With no device on record both select calls below must send their tool, even one equal to the
    // last noted.
    g.brushDevice = nullptr;
    g.pen = LogicalPen{PenStyle::Solid, 0, -1};
    g.brush.colourIndex = -1;
    selectPen();
    selectBrush();
}

void setPenAndBrush(const LogicalPen& pen, const LogicalBrush& brush) {
    g.pen = pen;
    g.brush = brush;
    selectPen();
    selectBrush();
}

void setRasterOp(RasterOp op) {
    // Also remembered, so that selectAll can apply it when the target changes.
    g.rasterOp = op;
    if (Device* d = target()) d->setRasterOp(op);
}

void setMarkMode() {
    // Combines the pen with the inverted screen pixels and stays in force until setCopyMode.
    setRasterOp(RasterOp::MergePenNot);
}
void setInvertMode() {
    setRasterOp(RasterOp::Invert);
}
void setCopyMode() {
    setRasterOp(RasterOp::Copy);
}

PenStyle dashStyleForCount(int k) {
    if (k == 2) return PenStyle::Dot;
    if (k == 4) return PenStyle::DashDot;
    return PenStyle::DashDotDot;
}

HatchStyle hatchForAngle(double angleDegrees) {
    // The angle is cut to whole degrees before the bands are tested, so 90.7 counts as 90 and is
    // vertical. 45 gives the rising diagonal; -45 becomes 315 and gives the falling one.
    int a = wholeDegrees(angleDegrees);
    if (a <= 1) return HatchStyle::Horizontal;
    if (a <= 88) return HatchStyle::RisingDiagonal;
    if (a <= 91) return HatchStyle::Vertical;
    if (a <= 178) return HatchStyle::FallingDiagonal;
    if (a <= 181) return HatchStyle::Horizontal;
    if (a <= 268) return HatchStyle::RisingDiagonal;
    if (a <= 271) return HatchStyle::Vertical;
    if (a <= 358) return HatchStyle::FallingDiagonal;
    return HatchStyle::Horizontal;
}

HatchStyle crossHatchForAngle(double angleDegrees) {
    int a = wholeDegrees(angleDegrees);
    // Angles within about one degree of an axis give the upright cross, so 89 to 91 qualify and 45
    // gives the diagonal one.
    bool orthogonal = a < 2 || (a > 88 && a < 92) || (a > 178 && a < 182) || (a > 268 && a < 272) || a > 358;
    return orthogonal ? HatchStyle::Cross : HatchStyle::DiagonalCross;
}

// ---- Drawing --------------------------------------------------------------------------------

void deviceSegment(int x0, int y0, int x1, int y1) {
    Device* d = target();
    if (!d) return;
    const DevicePoint pts[2] = {{x0, y0}, {x1, y1}};
    d->polyline(pts, 2);
}

void deviceSegmentAtOrigin(int x0, int y0, int x1, int y1) {
    // Takes coordinates relative to the drawing area; deviceSegment expects surface pixels.
    deviceSegment(x0 + g.drawingOrigin.x, y0 + g.drawingOrigin.y, x1 + g.drawingOrigin.x,
                  y1 + g.drawingOrigin.y);
}

void devicePolyline(const DevicePoint* points, int count) {
    Device* d = target();
    if (!d || !points || count < 2) return;
    d->polyline(points, count);
}

void deviceDashedPolyline(int k, const DevicePoint* points, int count) {
    Device* d = target();
    if (!d || !points || count < 2) return;
    // A temporary pen: the logical pen keeps its style and width, and putPen returns it to the
    // device after the line.
    Pen dashed;
    dashed.style = dashStyleForCount(k);
    dashed.width = 1;
    dashed.colour = currentColour();
    d->setPen(dashed);
    d->polyline(points, count);
    putPen(d, logicalPen());
}

void deviceDashedSegment(int k, int x0, int y0, int x1, int y1) {
    const DevicePoint pts[2] = {{x0, y0}, {x1, y1}};
    deviceDashedPolyline(k, pts, 2);
}

void devicePolygon(const DevicePoint* points, int count) {
    Device* d = target();
    if (!d || !points || count < 2) return;
    Brush b = logicalBrush();
    // Fills solid whatever the logical brush style is; the edge is drawn with the pen now on the
    // device.
    b.style = BrushStyle::Solid;
    d->setBrush(b);
    d->polygon(points, count);
    putBrush(d, logicalBrush());
}

void fillSolid(const DevicePoint* points, int count) {
    Brush b;
    b.style = BrushStyle::Solid;
    b.colour = currentColour();
    fillWithBrush(points, count, b, false);
}

void fillHatch(const DevicePoint* points, int count, double angleDegrees) {
    Brush b;
    b.style = BrushStyle::Hatch;
    b.colour = currentColour();
    b.hatch = hatchForAngle(angleDegrees);
    // Asks for a transparent background, unlike fillSolid and fillPattern.
    fillWithBrush(points, count, b, true);
}

void fillCrossHatch(const DevicePoint* points, int count, double angleDegrees) {
    Brush b;
    b.style = BrushStyle::Hatch;
    b.colour = currentColour();
    b.hatch = crossHatchForAngle(angleDegrees);
    fillWithBrush(points, count, b, true);
}

void fillPattern(const DevicePoint* points, int count, std::span<const std::uint8_t, 16> pattern) {
    Brush b;
    b.style = BrushStyle::Pattern;
    b.colour = currentColour();
    b.patternBackground = Rgb{255, 255, 255};
    // Row r comes from byte 2r, so bytes 0, 2 up to 14 are used and the odd ones are ignored.
    for (size_t row = 0; row < 8; ++row) b.pattern[row] = pattern[row * 2];
    fillWithBrush(points, count, b, false);
}

void fillWhite() {
    if (Device* d = target()) d->fillRect(drawingAreaRect(), Rgb{255, 255, 255});
}

// ---- Off-screen pass ------------------------------------------------------------------------

void setOffscreen(int flag) {
    g.offscreenFlag = flag > 0 ? flag : 0;
}
int offscreenFlag() {
    return g.offscreenFlag;
}

int beginOffscreen() {
    // Returns 0 when the flag is off, and drawing then goes straight to the device; success does
    // not mean that a pass is running.
    if (g.offscreenFlag <= 0) return 0;
    if (g.offscreen) return 0; // a pass already runs
    if (!g.device) return -1;
    // The image also covers the origin offset, so the same pixel coordinates work on image and
    // device. Origin (20, 10) with an 800 by 600 area needs 820 by 610.
    int w = g.drawingOrigin.x + g.areaSize.width;
    int h = g.drawingOrigin.y + g.areaSize.height;
    std::unique_ptr<Device> image;
    if (g.spareOffscreen && g.spareMaker == g.device) {
        const DeviceMetrics m = g.spareOffscreen->metrics();
        // A spare of another size is not taken and is dropped by the next call, which also clears
        // the maker after a reuse.
        if (m.widthPixels == w && m.heightPixels == h) image = std::move(g.spareOffscreen);
    }
    dropSpareUnlessFor(nullptr);
    if (!image && w > 0 && h > 0) image = g.device->createCompatible(w, h);
    if (!image) return -1;
    g.offscreen = std::move(image);
    g.target = kSurfaceTargetOffscreen;
    g.rasterOp = RasterOp::Copy;
    // The image starts with no tools of ours, so the whole state is put on it, including the clip.
    selectAll(g.offscreen.get());
    return 0;
}

void endOffscreen() {
    // A running pass is always completed, even if the flag went off meanwhile, so that no drawing
    // stays behind in the image.
    if (!g.offscreen) return;
    std::unique_ptr<Device> image = std::move(g.offscreen);
    g.target = kSurfaceTargetDevice;
    if (g.device) {
        DeviceRect area = drawingAreaRect();
        // Copies the drawing area alone, to the same position it has in the image.
        g.device->copyFrom(*image, area, area.left, area.top);
        // Attribute changes made during the pass went to the image, so the device needs the full
        // state again.
        selectAll(g.device);
        // Its pixels are drawn over by the next pass, which starts by filling the area.
        g.spareOffscreen = std::move(image);
        g.spareMaker = g.device;
    }
}

namespace {
// Back to the state before start-up (tests run it around every case).
const StateReset kStateReset{"engine/surface", [] {
                                 releaseSurface();
                                 // releaseSurface keeps the user interface pointer; this second
                                 // assignment clears that as well.
                                 g = DrawingSurface{};
                             }};
} // namespace

} // namespace solvane
