/*
 * Describes three dialogs for drawing size, aspect ratio and map range as constant data. Controls
 * are placed by hand in dialog units, so a new row means moving the buttons below it and raising
 * the dialog height. The edit fields start empty, and any default has to be written in when the
 * dialog opens.
 */
#include "resources/output_dialogs.h"

namespace solvane {

// Each radio shares a row with the field it belongs to (radio y 16, field y 15). The template
// neither checks a radio nor ties it to its field, so both are left to the dialog's handler.
const DialogTemplate kEpsDrawingDialog{
    kDlgEpsDrawing,
    "ＥＰＳ図面指定",
    200,
    106,
    {
        {-1, ControlKind::GroupBox, "図面サイズ", 7, 4, 186, 70, 0},
        {kCtlEpsByWidth, ControlKind::Radio, "横幅指定（ｍｍ）", 14, 16, 80, 12, 0},
        {kCtlEpsByHeight, ControlKind::Radio, "縦高指定（ｍｍ）", 14, 34, 80, 12, 0},
        {kCtlEpsByScale, ControlKind::Radio, "縮尺指定（母数）", 14, 52, 80, 12, 0},
        {kCtlEpsWidth, ControlKind::Edit, "", 100, 15, 86, 13, 0},
        {kCtlEpsHeight, ControlKind::Edit, "", 100, 33, 86, 13, 0},
        {kCtlEpsScale, ControlKind::Edit, "", 100, 51, 86, 13, 0},
        {kCtlEpsShowOthers, ControlKind::Button, "他パラメータ表示", 7, 84, 70, 14, 0},
        {kCtlEpsOk, ControlKind::DefaultButton, "OK", 86, 84, 50, 14, 0},
        {kDialogCancel, ControlKind::Button, "Cancel", 143, 84, 50, 14, 0},
    },
    kCtlEpsOk,
    kDialogCancel,
};

const DialogTemplate kAspectRatioDialog{
    kDlgAspectRatio,
    "図面の縦横比指定",
    160,
    76,
    {
        {-1, ControlKind::Label, "横長さ", 10, 14, 40, 10, 0},
        {kCtlAspectWidth, ControlKind::Edit, "", 56, 12, 90, 13, 0},
        {-1, ControlKind::Label, "縦長さ", 10, 34, 40, 10, 0},
        {kCtlAspectHeight, ControlKind::Edit, "", 56, 32, 90, 13, 0},
        {kCtlAspectOk, ControlKind::DefaultButton, "OK", 24, 54, 50, 14, 0},
        {kDialogCancel, ControlKind::Button, "Cancel", 86, 54, 50, 14, 0},
    },
    kCtlAspectOk,
    kDialogCancel,
};

// The rotation value is a label with its own id and an empty text: code can write the angle there,
// but the user cannot type it. In the corner fields the horizontal value is the plane's Y and the
// vertical one its X, the reverse of the usual screen naming, so swapping them would move the
// range.
const DialogTemplate kRangeCoordinatesDialog{
    kDlgRangeCoordinates,
    "座標指定",
    210,
    130,
    {
        {-1, ControlKind::Label, "座標軸回転角度（度）", 10, 10, 96, 10, 0},
        {kCtlRangeRotation, ControlKind::Label, "", 110, 10, 60, 10, 0},
        {-1, ControlKind::GroupBox, "左下隅", 6, 24, 198, 48, 0},
        {-1, ControlKind::Label, "横（９系のY) [m]", 12, 38, 90, 10, 0},
        {kCtlRangeCornerX, ControlKind::Edit, "", 110, 36, 86, 13, 0},
        {-1, ControlKind::Label, "縦（９系のX) [m]", 12, 54, 90, 10, 0},
        {kCtlRangeCornerY, ControlKind::Edit, "", 110, 52, 86, 13, 0},
        {-1, ControlKind::Label, "変換範囲長さ（ｍ）", 12, 80, 90, 10, 0},
        {kCtlRangeLength, ControlKind::Edit, "", 110, 78, 86, 13, 0},
        {-1, ControlKind::Label, "変換範囲高さ（ｍ）", 12, 96, 90, 10, 0},
        {kCtlRangeHeight, ControlKind::Edit, "", 110, 94, 86, 13, 0},
        {kCtlRangeCoordinatesOk, ControlKind::DefaultButton, "OK", 44, 112, 50, 14, 0},
        {kDialogCancel, ControlKind::Button, "Cancel", 116, 112, 50, 14, 0},
    },
    kCtlRangeCoordinatesOk,
    kDialogCancel,
};

} // namespace solvane
