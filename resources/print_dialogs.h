#pragma once
// Dialog templates of printing and the legend (positions and sizes in dialog units).

#include "platform/dialog.h"

namespace solvane {

enum PrintDialogIds : int {
    kDlgPrintStyle = 106,
    kDlgLegendPosition = 137,

    // 106 "印刷様式の設定": five radio pairs, the first of each pair is value 1.
    kCtlOutputRangeFirst = 1019, // 印刷範囲優先出力
    kCtlOutputScaleFirst = 1020, // 縮尺優先出力
    kCtlNorthMarkOn = 1021,
    kCtlNorthMarkOff = 1022,
    kCtlScaleTextOn = 1023,
    kCtlScaleTextOff = 1024,
    kCtlScaleBarOn = 1025,
    kCtlScaleBarOff = 1026,
    kCtlLegendOn = 1027,
    kCtlLegendOff = 1028,
    kCtlPrintStyleOk = 1029,

    // 137 "ユーザ凡例位置"
    kCtlLegendX = 1541,
    kCtlLegendY = 1542,
    kCtlLegendPositionOk = 1543,
};

extern const DialogTemplate kPrintStyleDialog;
extern const DialogTemplate kLegendPositionDialog;

} // namespace solvane
