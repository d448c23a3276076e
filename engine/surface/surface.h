#pragma once
// The drawing surface: the device-level layer under all map drawing. It holds the current
// output device (paint device, printer, metafile, or the view's screen image during a command),
// the drawing area, the palette built from the colour table, the current pen and brush, and the
// optional off-screen image. All coordinates here are device pixels.
//
// One process-wide instance, changed only by the functions below.

#include "platform/device.h"
#include "platform/types.h"
#include "platform/ui.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace solvane {

inline constexpr int kSurfaceTargetDevice = 0;    // draw on the device
inline constexpr int kSurfaceTargetOffscreen = 9; // draw on the off-screen image

// One palette source row: a colour number of the colour table and its RGB.
struct SurfaceColour {
    int number = 0;
    Rgb rgb{};
};

struct SurfaceSize {
    int width = 0;
    int height = 0;
};

struct PhysicalSize {
    double width = 0.0; // metres
    double height = 0.0;
};

// Colour index -1 stands for black (colour numbers of 0 or below, or no colour chosen yet).
struct LogicalPen {
    PenStyle style = PenStyle::Solid;
    int width = 1;
    int colourIndex = -1;
};

struct LogicalBrush {
    BrushStyle style = BrushStyle::Solid;
    int colourIndex = -1;
    int hatchIndex = 3;
};

struct DrawingSurface {
    Device* device = nullptr;          // not owned
    int target = kSurfaceTargetDevice; // kSurfaceTargetDevice or kSurfaceTargetOffscreen
    SurfaceSize areaSize{};
    DevicePoint drawingOrigin{};
    DevicePoint screenPosition{};
    DevicePoint savedOrigin{};
    bool hasClip = false;
    DeviceRect clip{};
    SurfaceSize deviceResolution{};
    double deviceWidthMm = 0.0;
    double deviceHeightMm = 0.0;
    double metresPerPixelX = 0.0;
    double metresPerPixelY = 0.0;
    PhysicalSize viewPhysicalSize{};
    bool paletteValid = false;
    std::vector<Rgb> palette;       // one entry per colour-table row, in table order
    std::vector<int> colourNumbers; // the colour numbers of the same rows
    // Row of each colour number up to the largest (-1: none); looked up for every figure drawn.
    std::vector<int> rowOfColourNumber;
    LogicalPen pen{};
    LogicalBrush brush{};
    // The pen and brush last put on a device, so that selecting an unchanged one (every figure
    // selects its colour) does not go to the device again.
    const Device* penDevice = nullptr;
    Pen penOnDevice{};
    const Device* brushDevice = nullptr;
    Brush brushOnDevice{};
    RasterOp rasterOp = RasterOp::Copy;
    int offscreenFlag = 0;
    std::unique_ptr<Device> offscreen; // only while an off-screen pass runs
    // The image of the last pass, kept for the next pass on the same device (a drag draws one
    // pass per pointer move); dropped when the device changes or goes.
    std::unique_ptr<Device> spareOffscreen;
    const Device* spareMaker = nullptr;
    bool screenDrawing = false;
    Device* savedDevice = nullptr;
    Ui* ui = nullptr; // gives the screen device and the cursors; not owned
};

// Read-only view of the state, for tests and for drawers that need the metrics.
const DrawingSurface& drawingSurface();

// ---- Set-up and devices ---------------------------------------------------------------------

// Builds the palette from the colour table of the configuration and computes the metrics from
// the device resolution and size set before. 0, or -1 when the colour table is empty (the
// palette then does not exist and all colours are black).
int initSurface();
// The same from an explicit list of colour rows (colour number and RGB, palette order).
int initSurfaceWithColours(std::span<const SurfaceColour> rows);
// Frees the palette, the colour numbers, the clip and any off-screen image; unbinds the device.
void releaseSurface();

// Makes dc (paint device, printer or metafile; may be nullptr) the device: clip to the drawing
// area, reselect pen, brush and raster operation.
void bindPaintDevice(Device* dc);
// Forgets the bound device (call when the paint device goes away); drawing then does nothing.
void unbindPaintDevice();

// The Ui whose screenDevice() is used by beginScreenDrawing and whose cursors the surface sets.
void setSurfaceUi(Ui* ui);
// Drawing outside the paint cycle: saves the drawing origin, uses the screen position as the
// origin, binds the Ui's screen device clipped to the client area. -1 when there is no Ui or no
// screen device (nothing is drawn then). A second begin without an end is ignored (returns 0).
int beginScreenDrawing();
int beginScreenDrawing(Ui& ui);
// Removes the clip from the screen device, flushes the view, unbinds and restores the origin.
void endScreenDrawing();

void setAreaSize(int width, int height);
SurfaceSize areaSize();
void setDrawingOrigin(int x, int y);
DevicePoint drawingOrigin();
void setScreenPosition(int x, int y);
DevicePoint screenPosition();
void setDeviceResolution(int widthPixels, int heightPixels);
void setDeviceSizeMm(double widthMm, double heightMm);
// Both of the above from a device's metrics.
void measureDevice(const Device& dc);
// Area size x metres per pixel, as computed by initSurface.
PhysicalSize viewPhysicalSize();
// Measures the view's physical size again from the current drawing-area size (after the window
// was resized), with the device's millimetres per pixel taken at set-up.
void remeasureViewPhysicalSize();
double metresPerPixelX();
double metresPerPixelY();

// The device drawn on now: the off-screen image while a pass runs, else the bound device.
Device* surfaceTargetDevice();
// Shows a cursor through the Ui (nothing without one).
void setSurfaceCursor(CursorKind cursor);

// ---- Attributes -----------------------------------------------------------------------------

// Colour number n: first matching row i becomes the colour (palette entry i); n <= 0 is black;
// a number the table does not hold leaves the colour unchanged. Pen and brush are renewed.
void setColour(int n);
// The RGB of the current colour (black when none).
Rgb currentColour();
// The RGB a colour number would give (black for n <= 0 or an unknown number).
Rgb colourForNumber(int n);
void setPenWidth(int width);
int penWidth();
// Pen solid, width 0 (one pixel), black; brush black.
void resetPenAndBrush();
// Raster operation pen OR inverted destination (cross-hair marks; drawn twice in black they vanish).
void setMarkMode();
// Raster operation NOT destination (rubber bands; drawn twice they vanish).
void setInvertMode();
// Normal copy.
void setCopyMode();
// One of the three by its value (to put back a mode read from drawingSurface().rasterOp).
void setRasterOp(RasterOp op);
// Puts back a pen and brush read from drawingSurface() (after drawing in a look of its own).
void setPenAndBrush(const LogicalPen& pen, const LogicalBrush& brush);

// Dash style for a dash pattern of k elements: 2 dotted, 4 dash-dot, any other dash-dot-dot.
PenStyle dashStyleForCount(int k);
// Hatch style for a hatch angle in degrees (single hatch and cross hatch).
HatchStyle hatchForAngle(double angleDegrees);
HatchStyle crossHatchForAngle(double angleDegrees);

// ---- Drawing (device coordinates, on the current target) ------------------------------------

// Coordinates already include the drawing origin.
void deviceSegment(int x0, int y0, int x1, int y1);
// The drawing origin is added to both points.
void deviceSegmentAtOrigin(int x0, int y0, int x1, int y1);
void devicePolyline(const DevicePoint* points, int count);
// A one-pixel pen of the current colour in the dash style for k, for this call only.
void deviceDashedSegment(int k, int x0, int y0, int x1, int y1);
void deviceDashedPolyline(int k, const DevicePoint* points, int count);
// Polygon filled solid in the current colour and outlined with the current pen.
void devicePolygon(const DevicePoint* points, int count);

// Fills without outline; the polygon is closed implicitly, filled by the even-odd rule.
void fillSolid(const DevicePoint* points, int count);
void fillHatch(const DevicePoint* points, int count, double angleDegrees);
void fillCrossHatch(const DevicePoint* points, int count, double angleDegrees);
// pattern: 16 bytes, eight rows of one byte of pixels followed by one zero byte, top row first,
// high bit the left pixel. Set bits in the current colour, clear bits white.
void fillPattern(const DevicePoint* points, int count, std::span<const std::uint8_t, 16> pattern);
// Fills the drawing area white.
void fillWhite();

// ---- Off-screen pass ------------------------------------------------------------------------

// 0 or below switches it off.
void setOffscreen(int flag);
int offscreenFlag();
// While the flag is on: draw into an image compatible with the device from now on. 0, or -1
// when the image cannot be made (drawing then stays on the device). Nothing while the flag is off.
int beginOffscreen();
// Copies the drawing area from the image to the device and drops the image.
void endOffscreen();

} // namespace solvane
