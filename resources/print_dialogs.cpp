/*
 * Lays out the print style and legend position dialogs as constant data. The user's choices are
 * read through the control ids, while the group boxes and fixed labels have -1 and are there for
 * display.
 */
#include "resources/print_dialogs.h"

namespace solvane {

// Five group boxes follow each other every 28 units (4, 32, 60, 88, 116), with their radio pair 11
// units below the box top. Four pairs have the same texts, so the box caption alone tells them
// apart. A sixth box would start at 144 and end at 170, across the buttons at 154, which would
// then have to move.
const DialogTemplate kPrintStyleDialog{
    kDlgPrintStyle,
    "印刷様式の設定",
    236,
    178,
    {
        {-1, ControlKind::GroupBox, "出力方法", 7, 4, 222, 26, 0},
        {kCtlOutputRangeFirst, ControlKind::Radio, "印刷範囲優先出力", 16, 15, 96, 12, 0},
        {kCtlOutputScaleFirst, ControlKind::Radio, "縮尺優先出力", 124, 15, 96, 12, 0},
        {-1, ControlKind::GroupBox, "北マーク", 7, 32, 222, 26, 0},
        {kCtlNorthMarkOn, ControlKind::Radio, "印刷する", 16, 43, 96, 12, 0},
        {kCtlNorthMarkOff, ControlKind::Radio, "印刷しない", 124, 43, 96, 12, 0},
        {-1, ControlKind::GroupBox, "縮尺", 7, 60, 222, 26, 0},
        {kCtlScaleTextOn, ControlKind::Radio, "印刷する", 16, 71, 96, 12, 0},
        {kCtlScaleTextOff, ControlKind::Radio, "印刷しない", 124, 71, 96, 12, 0},
        {-1, ControlKind::GroupBox, "スケールバー", 7, 88, 222, 26, 0},
        {kCtlScaleBarOn, ControlKind::Radio, "印刷する", 16, 99, 96, 12, 0},
        {kCtlScaleBarOff, ControlKind::Radio, "印刷しない", 124, 99, 96, 12, 0},
        {-1, ControlKind::GroupBox, "凡例", 7, 116, 222, 26, 0},
        {kCtlLegendOn, ControlKind::Radio, "印刷する", 16, 127, 96, 12, 0},
        {kCtlLegendOff, ControlKind::Radio, "印刷しない", 124, 127, 96, 12, 0},
        {kCtlPrintStyleOk, ControlKind::DefaultButton, "OK", 60, 154, 50, 14, 0},
        {kDialogCancel, ControlKind::Button, "Cancel", 126, 154, 50, 14, 0},
    },
    kCtlPrintStyleOk,
    kDialogCancel,
};

// Both distances are in millimetres from the lower left corner of the drawing, not from the upper
// left as in screen coordinates.
const DialogTemplate kLegendPositionDialog{
    kDlgLegendPosition,
    "ユーザ凡例位置",
    220,
    82,
    {
        {-1, ControlKind::Label, "図面左下隅からのＸ座標（ｍｍ）", 10, 14, 120, 10, 0},
        {kCtlLegendX, ControlKind::Edit, "", 134, 12, 76, 13, 0},
        {-1, ControlKind::Label, "図面左下隅からのＹ座標（ｍｍ）", 10, 34, 120, 10, 0},
        {kCtlLegendY, ControlKind::Edit, "", 134, 32, 76, 13, 0},
        {kCtlLegendPositionOk, ControlKind::DefaultButton, "OK", 48, 58, 50, 14, 0},
        {kDialogCancel, ControlKind::Button, "Cancel", 122, 58, 50, 14, 0},
    },
    kCtlLegendPositionOk,
    kDialogCancel,
};

} // namespace solvane
