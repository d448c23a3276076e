#pragma once
// The regulation diagram on the map: which one is shown (equal-time, verdict, point shadows),
// its computed result, and its drawing after the shadow study in the redraw's shadow slot: the
// equal-time lines in the hour colours, the 5 m and 10 m lines dashed, the points marked and
// labelled with their hours; and its key (with the verdict) in the key slot.
//
// The computation takes about a second, so the result is kept and computed again only when the
// study or the settings it came from have changed.

#include "shadow/regulation/regulation_settings.h"

#include <string>

namespace solvane {

// Line styles (colour numbers of the colour table; patterns of the line primitive).
inline constexpr int kLine5mPattern = 1;  // dash-dot
inline constexpr int kLine10mPattern = 2; // dash-dot-dot
inline constexpr int kRegulationLineColour = 0;
inline constexpr int kRegulationLineWidth = 2;
inline constexpr int kPointColour = 1;
// The colour of the k-th equal-time line: the hour colours of the time-change diagram in turn.
int equalTimeColour(int k);

// Shows a diagram (None hides it) and computes it for the current study and settings. 0, or -1
// with the message of computeRegulation (nothing is then shown).
int showRegulationDiagram(RegulationDiagram kind, std::string& message);
RegulationDiagram shownRegulationDiagram();
// The result shown, brought up to date with the study and the settings; null when none is shown
// or the study no longer allows it.
const RegulationResult* shownRegulation();
// Sets the result to show directly (the command line computes it itself).
void setShownRegulation(RegulationResult result);
void hideRegulationDiagram();

// The extent of what drawRegulationDiagram draws (false when nothing).
bool regulationExtent(const RegulationResult& r, double& x0, double& y0, double& x1, double& y1);
// Draws the shown diagram with the primitives on the current drawing surface; its key goes in
// the view's upper right corner, over the map.
void drawRegulationDiagram();
void drawRegulationKey();
// Feature codes of its records in the EPS export.
inline constexpr int kEpsEqualTimeCode = 9610;
inline constexpr int kEpsRegulationLineCode = 9620;
inline constexpr int kEpsPointShadowCode = 9630;
// Writes the shown diagram into the running EPS export: its lines as line records (the 5 m and
// 10 m lines dashed), the hours of the points and the legend texts as text records.
void writeRegulationEps();
// Draws it after the shadow study in the redraw's shadow slot and its key after the diagram key,
// and writes it into EPS exports.
void registerRegulationDrawing();

} // namespace solvane
