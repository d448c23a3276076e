#pragma once
// The navigation commands: fixed zooms, zoom to a rectangle, the eight scroll directions,
// centring, rotation and its reset, the whole map, redraw, scale denominator (dialog 104),
// navigation rates (dialog 102), whole-area transition scale (dialog 139), drag-scroll,
// drag-zoom, the centre coordinates and the point map at 1:2500.
//
// Every command runs inside the command frame (shell/frame/command_frame.h); after each change
// of the view the meshes are reselected at level 1. The rates and the transition scale live
// for the run only.

#include "interaction/input/input.h"
#include "core/frame/command_frame.h"

#include <string>

namespace solvane {

// Zoom and scroll rates, changed only by dialog 102.
struct NavigationRates {
    double zoomIn = 2.0;  // zoomBy factor of 31001, 1.0 .. 20.0
    double zoomOut = 0.5; // zoomBy factor of 31002, 0.05 .. 1.0
    double scroll = 0.25; // fraction of the view's width and height per scroll, 0.01 .. 1.0
};

inline constexpr double kZoomInRateMin = 1.0, kZoomInRateMax = 20.0;
inline constexpr double kZoomOutRateMin = 0.05, kZoomOutRateMax = 1.0;
inline constexpr double kScrollRateMin = 0.01, kScrollRateMax = 1.0;
inline constexpr int kDragTolerance = 5;     // pixels
inline constexpr float kDragZoomIn = 1.07f;  // pointer moved to the right
inline constexpr float kDragZoomOut = 0.93f; // any other movement
inline constexpr double kPointMapScale = 2500.0;
inline constexpr int kCrossHalfSize = 3; // pixels
inline constexpr double kMinTransitionScale = 5000.0;

NavigationRates getRates();
// 0, or -1 (nothing changed) when a rate lies outside its range.
int setRates(const NavigationRates& rates);
bool ratesValid(const NavigationRates& rates);

// The whole-area transition scale. setTransitionScale below 1 restores the start-up value (the
// options file's); both recompute detailMode.
double transitionScale();
void setTransitionScale(double scale);

// Rates back to their initial values (start-up, tests).
void resetNavigation();

// An unrotated window of the same centre and size; the view is copied into the catalog selection.
void unrotateView();

// The reset of the conversion range to the whole view after the view changed. The export
// module installs its operation; without one nothing happens.
void setConversionRangeReset(void (*reset)());
void resetConversionRange();

// Reads a decimal number that fills the whole text (blanks around it allowed). False for an
// empty text, trailing characters, or a value that is not finite.
bool parseDecimal(const std::string& text, double& value);

// ---- Commands (each returns what the frame does afterwards) ---------------------------------

CommandEnd runZoomIn(Ui& ui);                // 31001
CommandEnd runZoomOut(Ui& ui);               // 31002
CommandEnd runZoomRectangle(Ui& ui);         // 31003
CommandEnd runScroll(Ui& ui, int commandId); // 31004..31012 except 31008
CommandEnd runCentreOn(Ui& ui);              // 31008
CommandEnd runRotate(Ui& ui);                // 31101
CommandEnd runRotateReset(Ui& ui);           // 31102
CommandEnd runWholeMap(Ui& ui);              // 31103
CommandEnd runRedraw(Ui& ui);                // 31104
CommandEnd runScaleDenominator(Ui& ui);      // 31105, dialog 104
CommandEnd runNavigationRates(Ui& ui);       // 31106, dialog 102
CommandEnd runTransitionScale(Ui& ui);       // 31203, dialog 139
CommandEnd runDragScroll(Ui& ui);            // 31212
CommandEnd runDragZoom(Ui& ui);              // 31213
CommandEnd runCentreCoordinates(Ui& ui);     // 31214
CommandEnd runPointMap(Ui& ui);              // 30001

// Routes every command above (registerCommand). Calling it again changes nothing.
void registerNavigationCommands();

} // namespace solvane
