#pragma once
// The one world-to-device transform of the program, the scale state and the zoom limits.
//
// World coordinates are metres of plane zone IX (x east, y north). The view is a world
// rectangle, possibly rotated, that fills the drawing area: its lower-left corner (origin)
// is shown at the bottom left of the drawing area; its x axis points in world direction
// (cos angle, sin angle), so the map appears turned clockwise by `angle`.
//
// All state lives in one module-level record; the operations below are the only writers.
// Every operation that changes the view recomputes the far corner and the bounding box.
// Callers that change the view end with refreshSelection (engine/catalog/catalog.h).

#include "platform/types.h"

#include <array>

namespace solvane {

class Ui;

// Degrees to radians exactly as the view code has always stored it.
inline constexpr double kViewDegreeToRadian = 0.017453292519943278;
// Zoom limits of the redraw (scale denominators).
inline constexpr double kMinScaleDenominator = 50.0;
inline constexpr double kMaxScaleDenominator = 300000.0;
// Rotations with an absolute value below this are treated as none.
inline constexpr double kMinRotationDegrees = 0.01;

struct ViewTransform {
    double originX = 0.0; // world position of the view's lower-left corner
    double originY = 0.0;
    double viewWidth = 0.0;  // world extent along the view's own x axis (metres)
    double viewHeight = 0.0; // world extent along the view's own y axis (metres)
    double angle = 0.0;      // degrees; ignored while rotated is 0
    int rotated = 0;
    double farX = 0.0; // world position of the upper-right corner
    double farY = 0.0;
    double boxMinX = 0.0; // axis-aligned bounding box of the four corners
    double boxMinY = 0.0;
    double boxMaxX = 0.0;
    double boxMaxY = 0.0;
    int deviceWidth = 0; // drawing area in pixels
    int deviceHeight = 0;
    int deviceLeft = 0;   // device position of the lower-left corner: 0 ...
    int deviceBottom = 0; // ... and deviceHeight
};

struct WorldBox {
    double minX = 0.0;
    double minY = 0.0;
    double maxX = 0.0;
    double maxY = 0.0;
};

struct PixelSize {
    double x = 0.0; // world metres per pixel along the view's x axis
    double y = 0.0;
};

// The current transform (getView: origin, size, angle, rotated; plus the derived fields).
const ViewTransform& viewTransform();
// Clears the transform, the scale state, the saved copy and the flags (start-up, tests).
void resetView();

// Unrotated view with lower-left (x0, y0) and upper-right (x1, y1).
void setWindow(double x0, double y0, double x1, double y1);
// Origin (x0, y0), size w x h, rotation angle in degrees; |angle| < 0.01 means unrotated.
void setRotatedWindow(double x0, double y0, double w, double h, double angle);
// View size divided by f about the view centre (f above 1 magnifies). f is single precision.
void zoomBy(float f);
// Sets the view size so that the scale denominator is exactly s: the width becomes s times the
// physical width, the height keeps the view's proportions; centre and rotation kept. The scale
// state is set to s. Without a physical width (before the first paint) or for s <= 0 nothing
// changes and -1 is returned, else 0.
int zoomToScale(double s);
// Moves the view so that its centre is (x, y); size and rotation kept.
void centreOn(double x, double y);
// Turns the view by a degrees (counter-clockwise) about (x, y), which becomes the view centre.
void rotateAbout(double x, double y, double a);
// The drawing area changed from oldW x oldH to newW x newH pixels: the view grows or shrinks
// with it at the same metres per pixel along both axes, its upper-left corner (the corner at the
// area's top left) staying where it is; rotation kept. Nothing for a size without pixels.
void followAreaResize(int oldW, int oldH, int newW, int newH);
// The window's drawing area at a paint: the first call records its size; when a later one finds
// another size the view follows it (followAreaResize). 1 when the view changed; the caller then
// measures the view's physical size again and refreshes the selection.
int followWindowArea(int width, int height);
// View size = paper w x h millimetres at scale denominator s; centre and rotation kept.
void fitPaperAtScale(double w, double h, double s);
// View size = paper w x h millimetres at the scale at which the current view just fits; returns that scale.
double fitViewToPaper(double w, double h, double s);

PlanePoint viewCentre();
// origin, origin + viewWidth (cos, sin), far corner, origin + viewHeight (-sin, cos).
std::array<PlanePoint, 4> viewCorners();
// The view as the screen shows it, in world coordinates: its upper corners and the unit vectors
// along the top edge (right) and down the left edge.
struct ViewAxes {
    PlanePoint upperLeft, upperRight;
    PlanePoint right, down;
};
// False when the view has no size.
bool viewAxes(ViewAxes& out);
WorldBox viewBox();
PixelSize pixelSize();

// Copies the whole transform (including the device fields and the scale state) aside and back.
void saveView();
void restoreView();

// World to device pixels; fractions are cut towards zero (see setCutDownwards).
DevicePoint worldToDevice(double x, double y);
// The window's frames cut fractions downwards instead (to the pixel that holds the point), and a
// view moved by whole pixels from an earlier one (same size, scale and rotation) keeps that
// view's pixel grid: its positions are the earlier view's moved by the whole pixels. So a view
// moved by whole pixels gives exactly the same pixels moved, also for points left of or above
// the drawing area, and a scroll can keep what it shows and draw only the uncovered strips.
// The window sets it around the frames it draws on its drawing thread; everything else keeps
// cutting towards zero.
void setCutDownwards(bool downwards);
bool cutDownwards();
// worldToDevice of count points at once (the very same results), each moved by offset.
void worldToDeviceMany(const PlanePoint* points, int count, DevicePoint* out, DevicePoint offset);
// The same for points given as two coordinate arrays.
void worldToDeviceMany(const double* xs, const double* ys, int count, DevicePoint* out, DevicePoint offset);
PlanePoint deviceToWorld(double px, double py);
// 1 when (x, y) lies in the bounding box, borders included.
int pointInView(double x, double y);
// 0 when the box lies wholly beyond one side of the view's bounding box, else 1.
int boxMeetsView(double minX, double minY, double maxX, double maxY);
// While the window draws a frame: both tests above take the bounding box grown by `metres` plus
// `pixels` on every side, so what is culled by its anchor point or its box is drawn whenever it
// can reach into the view. A frame moved by a scroll then already holds everything that reaches
// into the part it keeps, and only the uncovered strips are drawn again. 0, 0: none (pages,
// exports and the command line cull by the view itself).
void setCullMargin(double metres, double pixels);

// ---- Drawing only part of the view -----------------------------------------------------------
// A scroll draws only the strips it uncovered. While a draw region is set, the drawing loops
// skip what cannot reach it: what lies beyond the region's world box grown by the feature's
// reach (in metres and in pixels) is left out. The view itself is unchanged.

// rect in device pixels of the drawing area; nullptr draws the whole view again.
void setDrawRegion(const DeviceRect* rect);
bool hasDrawRegion();
// 1 when something drawn at (x, y) that reaches worldReach metres plus pixelReach pixels from
// there may touch the draw region (always 1 without one).
int reachesDrawRegion(double x, double y, double worldReach, double pixelReach);
// The same for something drawn within the box.
int boxReachesDrawRegion(double minX, double minY, double maxX, double maxY, double pixelReach);

// Reads the drawing-area size of the drawing surface into the device fields.
void setDeviceViewport();
// The same with an explicit drawing-area size.
void setDeviceViewportSize(int widthPixels, int heightPixels);

// --- Scale state ---------------------------------------------------------------------------

// Physical width of the view in metres, measured once at the first paint (client width in
// pixels x device millimetres per pixel / 1000). Set by the first paint.
void setViewPhysicalWidth(double metres);
double viewPhysicalWidth();
// Whole-area transition scale: detail mode while the scale denominator is at most this.
// Defaults to 41000; start-up copies the option value in.
void setWholeAreaTransitionScale(double scale);
double wholeAreaTransitionScale();

// scaleDenominator = viewWidth / physical width; detailMode = scale <= transition scale.
// A quotient that misses a whole number only by the rounding of the division is that number,
// so the comparisons with the whole-number scale limits do not flip on rounding noise.
double updateScale();
double scaleDenominator();
int detailMode(); // 1 detailed DM map, 0 whole-area map
// Sets detailMode from the current scale denominator and the transition scale; returns it.
int refreshDetailMode();

// Set by the commands that jump to a scale or zoom by a fixed factor; the next redraw
// (not while printing) recomputes the standard layer visibility and clears it.
void setScaleChanged(bool changed);
bool scaleChanged();

// The printing flag (set around redrawMap for a print page) and the print scale that
// showScale reports while it is set.
void setPrinting(bool printing);
bool isPrinting();
void setPrintScale(double scale);

// Where prompts, the scale pane and the cursor go; nullptr (the default) shows nothing.
void setViewUi(Ui* ui);
Ui* viewUi();

// Writes "縮尺：1/%.0f" (or with " [%.1f deg]" when rotated) to pane 1 of the top status bar.
void showScale();

// Segment from the current device point, offset by the drawing area's origin.
void moveTo(int px, int py);
void lineTo(int px, int py);

} // namespace solvane
