#pragma once
// The arithmetic of the measuring commands: length of a clicked polyline, area of a clicked
// polygon (square metres and tsubo), the angle between two clicked directions and the angle
// from map north of a direction. Results are computed from plane points (x east, y north);
// the coincidence tests use the device points the user clicked.

#include "platform/types.h"
#include "platform/ui.h"
#include "core/frame/command_frame.h"
#include "core/geometry/plane_geometry.h"

#include <string>

namespace solvane {

inline constexpr int kMeasureMaxPoints = 256;

// Sum of the distances between consecutive points; 0 for fewer than 2.
double measureDistance(int n, const PlanePoint* points);
// Area of the polygon closed implicitly from the last point back to the first; 0 for fewer
// than 3 points.
double measureArea(int n, const PlanePoint* points);
// Angle between the directions base -> first and base -> second in 0..180 degrees.
double measureAngle(PlanePoint base, PlanePoint first, PlanePoint second);
// Angle between the direction p -> q and map north (+y) in 0..180 degrees, east and west alike.
double northAngle(PlanePoint p, PlanePoint q);

// True when two consecutive clicked points are the same device point.
bool hasConsecutiveDuplicate(int n, const DevicePoint* points);
// True when the two direction points coincide or either coincides with the base point.
bool anglePointsCoincide(DevicePoint base, DevicePoint first, DevicePoint second);

// The texts of the results (UTF-8).
std::string runningDistanceText(double metres); // "移動距離：%.2f (m)"
std::string distanceText(double metres);        // "距離： %.2lf (m)"
std::string areaText(double squareMetres);      // "面積：%.2lf（平方ｍ），%.2lf（坪）"
std::string angleText(double degrees);          // "角度： %.2lf （度）"
std::string northAngleText(double degrees);     // "真北からの角度： %.2lf （度）"

// ---- Commands -------------------------------------------------------------------------------
// Each takes its points with the mouse-input loops on the screen surface, shows its prompts in
// the prompt line and its result in pane 0, and leaves what it drew on the screen (no redraw).

inline constexpr const char* kSamePointText = "同一点が指示されています";
inline constexpr const char* kCoincidingPointsText = "指定点が一致しています";

// 31301: length of a clicked polyline, with the running distance while it is entered.
CommandEnd runMeasureDistance(Ui& ui);
// 31302: area of a clicked polygon in square metres and tsubo; the closing line is drawn.
CommandEnd runMeasureArea(Ui& ui);
// 31303: angle at a base point between two clicked directions.
CommandEnd runMeasureAngle(Ui& ui);
// 31211: angle from north of the direction between two clicked points.
CommandEnd runTwoPointNorthAngle(Ui& ui);
// 31210: angle from north of the nearest segment of a picked DM line or area element, which is
// drawn in colour 3.

// Routes 31301, 31302, 31303, 31210 and 31211.
void registerMeasureCommands();

} // namespace solvane
