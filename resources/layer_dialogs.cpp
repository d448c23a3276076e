/*
 * Builds the three layer dialogs in code, because their controls repeat in grids. Each make
 * function starts from a template with no controls, appends them in loops and then adds the fixed
 * ones. A control's id is the first id of its kind plus the loop index, so a handler can get the
 * group or row back by subtraction. The emphasis and selection dialogs share the group names and
 * the grid positions.
 */
#include "resources/layer_dialogs.h"

namespace solvane {
namespace {

// The index is the group number behind the control ids, so reordering the names changes which
// group a button stands for. The grids fill downwards, six to a column: index 8 lands in column 1,
// row 2, at x 138 and y 56.
const char* const kGroupNames[kLayerDialogGroups] = {
    "行政界",         "道路及び道路施設", "鉄道及び鉄道施設",
    "建物及び付属物", "建物記号",         "小物体",
    "水部",           "構囲・被覆",       "場地",
    "植生",           "等高線・地形",     "基準点",
};

DialogTemplate makeEmphasisDialog() {
    DialogTemplate t{kDlgLayerEmphasis, "レイヤの強調表示", 262, 196, {}, kCtlEmphasisOk, 2};
    // The radio buttons follow each other so that they form one group.
    for (int i = 0; i < kLayerDialogGroups; ++i) {
        const int column = i / 6, row = i % 6;
        t.controls.push_back({kCtlEmphasisFirstRadio + i, ControlKind::Radio, kGroupNames[i],
                              14 + column * 124, 20 + row * 18, 78, 12, 0});
    }
    for (int i = 0; i < kLayerDialogGroups; ++i) {
        const int column = i / 6, row = i % 6;
        // Starts disabled, so the button cannot be pressed until code enables it.
        t.controls.push_back({kCtlEmphasisFirstDetail + i, ControlKind::Button, "詳細設定", 94 + column * 124,
                              19 + row * 18, 36, 14, kControlDisabled});
    }
    t.controls.push_back({-1, ControlKind::GroupBox, "強調するレイヤ", 7, 6, 248, 124, 0});
    t.controls.push_back({-1, ControlKind::Label, "強調色", 14, 142, 34, 10, 0});
    t.controls.push_back({kCtlEmphasisColour, ControlKind::ComboBox, "", 50, 140, 70, 14, 0});
    t.controls.push_back({-1, ControlKind::Label, "線幅", 138, 142, 30, 10, 0});
    t.controls.push_back({kCtlEmphasisWidth, ControlKind::ComboBox, "", 170, 140, 70, 14, 0});
    t.controls.push_back({kCtlEmphasisOk, ControlKind::DefaultButton, "OK", 70, 172, 50, 14, 0});
    t.controls.push_back({kDialogCancel, ControlKind::Button, "Cancel", 142, 172, 50, 14, 0});
    return t;
}

DialogTemplate makeItemsDialog() {
    DialogTemplate t{kDlgLayerItems, "レイヤの表示項目設定", 420, 262, {}, kCtlItemOk, 2};
    t.controls.push_back({kCtlItemGroupBox, ControlKind::GroupBox, "", 7, 6, 406, 226, 0});
    for (int k = 0; k < kLayerDialogItemRows; ++k) {
        // Sixteen rows to a column: k = 17 gives column 1, row 1, with the check box at (214, 31)
        // and its label at (328, 32). The frame has room for two columns; a 33rd row would start
        // at x 414, outside its right edge at 413.
        const int column = k / 16, row = k % 16;
        const int x = 14 + column * 200, y = 18 + row * 13;
        t.controls.push_back({kCtlItemFirstCheck + k, ControlKind::CheckBox, "", x, y, 112, 11, 0});
        t.controls.push_back({kCtlItemFirstLabel + k, ControlKind::Label, "", x + 114, y + 1, 82, 10, 0});
    }
    t.controls.push_back({kCtlItemCheckAll, ControlKind::Button, "全てチェック", 14, 240, 60, 14, 0});
    t.controls.push_back({kCtlItemClearAll, ControlKind::Button, "全てクリア", 80, 240, 60, 14, 0});
    t.controls.push_back({kCtlItemOk, ControlKind::DefaultButton, "OK", 296, 240, 50, 14, 0});
    t.controls.push_back({kDialogCancel, ControlKind::Button, "Cancel", 356, 240, 50, 14, 0});
    return t;
}

DialogTemplate makeSelectionDialog() {
    DialogTemplate t{kDlgLayerSelection, "表示レイヤ設定", 262, 160, {}, kCtlSelectionOk, 2};
    t.controls.push_back({-1, ControlKind::GroupBox, "表示するレイヤ", 7, 6, 248, 124, 0});
    for (int i = 0; i < kLayerDialogGroups; ++i) {
        const int column = i / 6, row = i % 6;
        // Check boxes are independent of each other, so each can be followed by its detail button,
        // unlike the radio buttons of the emphasis dialog.
        t.controls.push_back({kCtlSelectionFirstCheck + i, ControlKind::CheckBox, kGroupNames[i],
                              14 + column * 124, 20 + row * 18, 78, 12, 0});
        t.controls.push_back({kCtlSelectionFirstDetail + i, ControlKind::Button, "詳細設定",
                              94 + column * 124, 19 + row * 18, 36, 14, kControlDisabled});
    }
    t.controls.push_back({kCtlSelectionOk, ControlKind::DefaultButton, "OK", 70, 138, 50, 14, 0});
    t.controls.push_back({kDialogCancel, ControlKind::Button, "Cancel", 142, 138, 50, 14, 0});
    return t;
}

} // namespace

// These are filled by code that runs at program start. Initialisers of globals in other source
// files must not read them, as the order between files is not fixed.
const DialogTemplate kLayerEmphasisDialog = makeEmphasisDialog();
const DialogTemplate kLayerItemsDialog = makeItemsDialog();
const DialogTemplate kLayerSelectionDialog = makeSelectionDialog();

} // namespace solvane
