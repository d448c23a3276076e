#pragma once
// Display of the user map and of the shown category maps: every live object of their layers
// drawn in its own look through the primitives, fonts and markers onto the current surface.
// Each pass reads the layer files again; only the layers found without a summary are
// remembered, until the program next changes a file. One drawing routine serves the
// user map and every category map; they differ only in layer names, buildings and key labels.
//
//   pass 0: shapes (user, then each shown category), symbols (user, then categories)
//   pass 1: buildings, arrows, enclosing marks, texts (each user first, then categories)

#include "platform/types.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace solvane {

class Ui;

// Constants of the drawing.
inline constexpr int kMarkArcSegments = 32;
inline constexpr double kArrowHeadLength = 5.0;     // metres
inline constexpr double kArrowHeadHalfAngle = 15.0; // degrees
inline constexpr double kKeyLabelHeight = 7.5;
inline constexpr double kKeyLabelWidth = 5.625;
inline constexpr double kSymbolKeyOffset = 7.5; // right of and below the symbol centre
inline constexpr int kDeletedColour = 5;
inline constexpr int kWhiteOutColour = 7;
inline constexpr int kKeyLabelColour = 0;

// What the categories tell the display: the numbers of the shown categories in definition
// order, whether the keys are shown, and the input category (0 or less: none set).
struct CategoryDisplaySource {
    std::function<std::vector<int>()> shownCategories;
    std::function<bool()> keysShown;
    std::function<int()> inputCategory;
};
// Without a source no category is drawn.
void setCategoryDisplaySource(CategoryDisplaySource source);

// The layers of one map: the user map or one category (which has no buildings).
struct UserMapLayers {
    bool category = false;
    std::string shape, arrow, mark, text, symbol, building;
};
// The maps that are drawn, in drawing order: the user map, then every shown category in
// definition order. Empty while the user-data switch is off.
std::vector<UserMapLayers> shownUserMapLayers();

// The user-data switch (tool button "ユーザデータオン／オフ"): on at start-up.
void setUserDataShown(bool shown);
bool userDataShown();
// Flips the switch; the caller requests the redraw.
void toggleUserDataShown();

// Small-scale mode: the current scale denominator at or above the small-scale threshold.
bool smallScaleMode();

// Draws one pass (0 or 1) in the directory of the store. Returns 0 (also with the switch off).
int drawUserObjects(int pass);

// Object kinds of a layer.
enum class UserObjectKind { Building, Shape, Arrow, Mark, Text, Symbol };

// The deleted records of one user layer, or of the input category's layer (category true),
// in colour code 5. Enclosing marks have no deleted drawing. Returns 0, or -1 when a category
// layer is asked for without an input category: ui (may be null) then shows
// "入力カテゴリーが設定されていません" and nothing is drawn.
int drawDeletedObjects(Ui* ui, UserObjectKind kind, bool category);

// The outline polygon of enclosing-mark shape 1..17 around box (x0, y0, x1, y1), closed (the
// last point equals the first). Empty for a shape outside 1..17.
std::vector<PlanePoint> enclosingMarkOutline(int shape, double magnification,
                                             const std::array<double, 4>& box);

// The outline of an enclosing-mark record as drawn: box from points 1 and 3, rotated about
// point 6 by the angle of point 7 when the record has 6 or more points. Empty when the record
// has fewer than 3 points or an unknown shape.
std::vector<PlanePoint> markRecordOutline(int markCode, const std::vector<PlanePoint>& points);

// The three points barb, tip, barb of an arrowhead at tip whose neighbouring point is next.
std::array<PlanePoint, 3> arrowHead(PlanePoint tip, PlanePoint next);

// Puts the two passes into their redraw slots and adds the switch reset to the user-map
// start-up step.
void registerUserDisplay();

} // namespace solvane
