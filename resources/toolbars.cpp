/*
 * Lists the command ids on the three toolbar strips, with zeros as separators, and joins them with
 * their resource ids and titles in one table. The strips share one pattern of 14 buttons and 11
 * separators, so their groups line up side by side; a change to one strip needs the same change in
 * the others.
 */
#include "resources/toolbars.h"

#include "resources/command_ids.h"

namespace solvane {
namespace {

constexpr int S = kToolbarSeparator;

// One line per group of buttons between separators.
// clang-format off
constexpr int kStrip1[] = {
    kCmdZoomIn, S, S,
    kCmdScrollUpLeft, kCmdScrollLeft, kCmdScrollDownLeft, S, S,
    kCmdMeasureAngle, S,
    kCmdShowCoordinates, kCmdClipReset, S,
    kCmdClipPolygon, kCmdWhiteOutPolygon, S, S,
    kCmdRotate, kCmdRotateReset, S,
    kCmdLegendPosition, S, S,
    kCmdEdgeNorthAngle, kCmdWorldGeodetic,
};

// Side by side, the scroll groups of the three strips form a compass, with kCmdCentreOn in the
// middle.
constexpr int kStrip2[] = {
    kCmdZoomOut, S, S,
    kCmdScrollUp, kCmdCentreOn, kCmdScrollDown, S, S,
    kCmdMeasureArea, S,
    kCmdWholeMap, kCmdNavigationRates, S,
    kCmdClipCircle, kCmdWhiteOutCircle, S, S,
    kCmdLayerEmphasis, kCmdTransitionScale, S,
    kCmdCategoryKeySwitch, S, S,
    kCmdTwoPointNorthAngle, kCmdCentreCoordinates,
};

constexpr int kStrip3[] = {
    kCmdZoomRect, S, S,
    kCmdScrollUpRight, kCmdScrollRight, kCmdScrollDownRight, S, S,
    kCmdMeasureDistance, S,
    kCmdRedraw, kCmdScaleDenominator, S,
    kCmdClipRect, kCmdWhiteOutRect, S, S,
    kCmdBuildingsSwitch, kCmdUserDataSwitch, S,
    kCmdSimpleLegend, S, S,
    kCmdDragScroll, kCmdDragZoom,
};
// clang-format on

} // namespace

// The spans point into the arrays above, which live as long as the program.
const ToolbarStrip kToolbarStrips[kToolbarCount] = {
    {2, "ツールバー 1", kStrip1},
    {3, "ツールバー 2", kStrip2},
    {4, "ツールバー 3", kStrip3},
};

} // namespace solvane
