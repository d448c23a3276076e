#pragma once
// Dialog templates of the layer display commands (positions and sizes in dialog units).

#include "platform/dialog.h"

namespace solvane {

enum LayerDialogIds : int {
    kDlgLayerEmphasis = 107,
    kDlgLayerItems = 108,
    kDlgLayerSelection = 109,

    // 107 "レイヤの強調表示": radio buttons of the twelve groups, their "詳細設定" buttons, the
    // colour and width combo boxes.
    kCtlEmphasisFirstRadio = 1031,
    kCtlEmphasisFirstDetail = 1043,
    kCtlEmphasisOk = 1131,
    kCtlEmphasisColour = 1181,
    kCtlEmphasisWidth = 1182,

    // 108 "レイヤの表示項目設定": 32 rows of a check box and a label with the standard display.
    kCtlItemFirstCheck = 1055,
    kCtlItemFirstLabel = 1091,
    kCtlItemCheckAll = 1123,
    kCtlItemClearAll = 1124,
    kCtlItemGroupBox = 1125,
    kCtlItemOk = 1132,

    // 109 "表示レイヤ設定": check boxes of the twelve groups and their "詳細設定" buttons.
    kCtlSelectionOk = 1133,
    kCtlSelectionFirstDetail = 1141,
    kCtlSelectionFirstCheck = 1161,
};

inline constexpr int kLayerDialogGroups = 12;
inline constexpr int kLayerDialogItemRows = 32;

extern const DialogTemplate kLayerEmphasisDialog;
extern const DialogTemplate kLayerItemsDialog;
extern const DialogTemplate kLayerSelectionDialog;

} // namespace solvane
