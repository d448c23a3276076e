#pragma once
// Dialog templates of the navigation commands (positions and sizes in dialog units).

#include "platform/dialog.h"

namespace solvane {

enum NavigationDialogIds : int {
    kDlgNavigationRates = 102,
    kDlgScaleDenominator = 104,
    kDlgTransitionScale = 139,

    // 102 "地図の表示率の設定"
    kCtlZoomInRate = 1001,
    kCtlZoomOutRate = 1002,
    kCtlScrollRate = 1003,
    kCtlRatesOk = 1004,
    // 104 "縮尺母数設定"
    kCtlScaleOk = 1011,
    kCtlScaleEdit = 1012,
    // 139 "全域詳細図表示縮尺設定"
    kCtlTransitionOk = 1561,
    kCtlTransitionEdit = 1562,
};

extern const DialogTemplate kNavigationRatesDialog;
extern const DialogTemplate kScaleDenominatorDialog;
extern const DialogTemplate kTransitionScaleDialog;

} // namespace solvane
