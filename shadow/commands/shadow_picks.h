#pragma once
// The interactive picks of the shadow study: the site from the user shapes, the main and
// surrounding buildings and the target building from the DM buildings or the user buildings.
// Each runs its own click loop on the screen of ui (the prompt in the prompt line, cleared with
// " " when the pick ends) and stores what was hit in the study.
//
// A left click looks at the world point under it; a click that hits nothing, or a modified
// click, is ignored. A right click ends the pick; so does the application closing, which also
// drops what the pick had stored. A figure of more than 256 points cannot be kept by the study:
// a click on one is refused with a note in the command text pane and the pick goes on.

#include "engine/layerfile/layer_file.h"
#include "platform/types.h"
#include "platform/ui.h"

#include <vector>

namespace solvane {

inline constexpr const char* kSitePrompt =
    "敷地となるユーザ形状をクリックしてください。（右ボタンでキャンセル）";
inline constexpr const char* kMainPrompt = "主影響建物を（最大１０）クリックしてください。（右ボタンで終了）";
inline constexpr const char* kSurroundingPrompt =
    "周辺影響建物を（最大１０）クリックしてください。（右ボタンで終了）";
inline constexpr const char* kTargetPrompt = "対象となる建物をクリックしてください。（右ボタンでキャンセル）";
inline constexpr const char* kFigureTooLarge = "点数が256を超える図形は指定できません";

// The building under a world point: the first live, shown DM building of the mesh there, else
// the first live user building that meets the view. 1 with its header and points, else 0 (also
// when a layer cannot be read).
int findShadowBuildingAt(PlanePoint p, LineRecordHeader& header, std::vector<PlanePoint>& points);

// Clears siteSet and plannedHeight, then waits for a click on a user shape. 0 when one was hit
// (it is the study's site figure now, not yet confirmed), -1 when cancelled.
int pickSite(Ui& ui);

// Resets the main (surrounding) buildings, redrawing the view first when some were set so that
// their hatching disappears, then collects up to ten buildings; each one picked is drawn
// hatched at once, except the tenth, which ends the pick. Returns the count picked, or -1 when
// none. The location is taken from the first building when the study has nothing better.
int pickMainBuildings(Ui& ui);
int pickSurroundingBuildings(Ui& ui);

// Drops the target, then waits for a click on a building: targetSet is 1 after a hit, 0 after
// a cancel. 0 or -1.
int pickTargetBuilding(Ui& ui);

} // namespace solvane
