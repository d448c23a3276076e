/*
 * Defines the product description dialog and the about box as constant templates, listing each
 * control with its id, kind, caption, position and size.
 */
#include "resources/dialogs.h"

#include "resources/command_ids.h"

namespace solvane {

const DialogTemplate kProductDescriptionDialog{
    kDlgProductDescription,
    "文書表示",
    280,
    180,
    {
        {kCtlProductList, ControlKind::ListBox, "", 7, 7, 266, 146, 0},
        {1, ControlKind::DefaultButton, "OK", 82, 159, 50, 14, 0},
        {kDialogCancel, ControlKind::Button, "Cancel", 148, 159, 50, 14, 0},
    },
    kDialogOk,
    kDialogCancel,
};

// OK is the only button, so its id 1 fills both closing entries. The labels share -1 and cannot be
// told apart by id.
const DialogTemplate kAboutDialog{
    kDlgAbout,
    "Solvaneのバージョン情報",
    217,
    62,
    {
        {-1, ControlKind::Label, "Solvane バージョン 0.1", 10, 10, 160, 8, 0},
        {-1, ControlKind::Label, "1/2500 地形図の表示と日影図の作成", 10, 24, 160, 8, 0},
        {-1, ControlKind::Label, "Copyright (C) Solvane project", 10, 38, 160, 8, 0},
        {1, ControlKind::DefaultButton, "OK", 178, 7, 32, 14, 0},
    },
    1,
    1,
};

} // namespace solvane
