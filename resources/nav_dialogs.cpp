/*
 * Holds the navigation dialogs as constant data, without behaviour. A template gives its id,
 * title, width, height and controls, then the ids of the default and cancel buttons. Fixed
 * captions carry the id -1, while fields and buttons have ids through which code can reach them.
 */
#include "resources/nav_dialogs.h"

namespace solvane {

// A label sits 2 units below the top of its field (12 against 10) so that the texts line up.
const DialogTemplate kNavigationRatesDialog{
    kDlgNavigationRates,
    "地図の表示率の設定",
    170,
    86,
    {
        {-1, ControlKind::Label, "拡大率        (%)", 10, 12, 70, 10, 0},
        {kCtlZoomInRate, ControlKind::Edit, "", 84, 10, 60, 13, 0},
        {-1, ControlKind::Label, "縮小率        (%)", 10, 30, 70, 10, 0},
        {kCtlZoomOutRate, ControlKind::Edit, "", 84, 28, 60, 13, 0},
        {-1, ControlKind::Label, "スクロール率  (%)", 10, 48, 70, 10, 0},
        {kCtlScrollRate, ControlKind::Edit, "", 84, 46, 60, 13, 0},
        {kCtlRatesOk, ControlKind::DefaultButton, "OK", 30, 66, 50, 14, 0},
        {kDialogCancel, ControlKind::Button, "Cancel", 90, 66, 50, 14, 0},
    },
    kCtlRatesOk,
    kDialogCancel,
};

// The label already ends in "１／", so the field takes just the denominator: 2500 for 1/2500.
const DialogTemplate kScaleDenominatorDialog{
    kDlgScaleDenominator,
    "縮尺母数設定",
    160,
    58,
    {
        {-1, ControlKind::Label, "縮尺 ：  １／", 10, 14, 48, 10, 0},
        {kCtlScaleEdit, ControlKind::Edit, "", 60, 12, 86, 13, 0},
        {kCtlScaleOk, ControlKind::DefaultButton, "OK", 24, 36, 50, 14, 0},
        {kDialogCancel, ControlKind::Button, "Cancel", 86, 36, 50, 14, 0},
    },
    kCtlScaleOk,
    kDialogCancel,
};

// The 5000 in the note is display text that the template does not enforce, so it must agree with
// the code that reads the field.
const DialogTemplate kTransitionScaleDialog{
    kDlgTransitionScale,
    "全域詳細図表示縮尺設定",
    200,
    74,
    {
        {-1, ControlKind::Label, "縮尺 ：  １／", 10, 14, 48, 10, 0},
        {kCtlTransitionEdit, ControlKind::Edit, "", 60, 12, 90, 13, 0},
        {-1, ControlKind::Label, "（5000より小さい値では初期の縮尺表示となります）", 10, 32, 184, 10, 0},
        {kCtlTransitionOk, ControlKind::DefaultButton, "OK", 40, 52, 50, 14, 0},
        {kDialogCancel, ControlKind::Button, "Cancel", 110, 52, 50, 14, 0},
    },
    kCtlTransitionOk,
    kDialogCancel,
};

} // namespace solvane
