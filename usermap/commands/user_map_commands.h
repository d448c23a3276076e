#pragma once
// The joints between the user-map modules and the commands that need more than one of them:
//   - the editing commands get their new-object styles and their sheets, the symbol choice,
//     the enclosing-mark outline and the deleted-object drawing from the style and display
//     modules;
//   - the import starts from the current styles;
//   - the display learns the shown categories, the key switch and the input category;
//   - the category map's object commands run the editing commands on the input category's
//     layers (no input category: "入力カテゴリーが設定されていません");
//   - the tool button "ユーザデータオン／オフ" flips the user-data switch and redraws.

#include "core/frame/command_frame.h"
#include "usermap/edit/user_edit.h"

namespace solvane {

class Ui;

// The real-length rectangle size of category shapes is aspect pair 2 of the conversion range.
inline constexpr int kCategoryRectanglePair = 2;

// The editing layer set of the input category: its "cg<N>..." layers in the store's directory,
// no buildings, the category rectangle pair, and the kind that carries keys. False (out left as
// it was) when no input category is set.
bool inputCategoryEditLayers(EditLayerSet& out);

// The styles new objects of a layer set receive: the current user or category styles.
EditStyles editStylesOf(const EditLayerSet& set);

// Does all the joining above and routes the category object commands and the user-data button.
// Calling it again changes nothing beyond routing the same handlers once more.
void registerUserMapCommands();

} // namespace solvane
