/*
 * Defines the GIS export and import dialogs as constant tables of controls. Controls that a
 * handler must address carry ids from GisDialogIds, while fixed captions and frames share -1. The
 * header has to be included here, because its extern declarations give these constants external
 * linkage; a const at namespace scope is otherwise local to its source file.
 */
#include "resources/gis_dialogs.h"

namespace solvane {

// The two range radio buttons stay next to each other so that they form one group. The layer check
// boxes are not numbered in one run: the regulation layer is 1610, while 1607 is the format list,
// so do not loop over them by adding to kCtlGisLayerDm.
const DialogTemplate kGisExportDialog{
    kDlgGisExport,
    "GISファイルへ書出",
    220,
    186,
    {
        {-1, ControlKind::GroupBox, "範囲", 7, 4, 206, 42, 0},
        {kCtlGisRangeView, ControlKind::Radio, "現在の表示範囲", 14, 16, 120, 12, 0},
        {kCtlGisRangeConversion, ControlKind::Radio, "変換範囲", 14, 30, 120, 12, 0},
        {-1, ControlKind::GroupBox, "レイヤ", 7, 50, 206, 56, 0},
        {kCtlGisLayerDm, ControlKind::CheckBox, "ＤＭ地図", 14, 62, 90, 12, 0},
        {kCtlGisLayerUser, ControlKind::CheckBox, "ユーザマップ", 110, 62, 90, 12, 0},
        {kCtlGisLayerCategory, ControlKind::CheckBox, "カテゴリーマップ", 14, 78, 90, 12, 0},
        {kCtlGisLayerShadow, ControlKind::CheckBox, "日影図", 110, 78, 90, 12, 0},
        {kCtlGisLayerRegulation, ControlKind::CheckBox, "日影規制図", 14, 92, 90, 12, 0},
        {-1, ControlKind::Label, "形式", 10, 114, 70, 10, 0},
        {kCtlGisFormat, ControlKind::ComboBox, "", 86, 112, 126, 14, 0},
        {-1, ControlKind::Label, "座標参照系（EPSG）", 10, 134, 76, 10, 0},
        {kCtlGisCrs, ControlKind::Edit, "", 86, 132, 126, 13, 0},
        {kCtlGisExportOk, ControlKind::DefaultButton, "OK", 54, 162, 50, 14, 0},
        {2, ControlKind::Button, "Cancel", 116, 162, 50, 14, 0},
    },
    kCtlGisExportOk,
    2,
};

// The file label has an id of its own, unlike the other labels, so its empty text can be set at
// run time. The closing entries repeat the ids of the OK and Cancel buttons and must change with
// them.
const DialogTemplate kGisImportDialog{
    kDlgGisImport,
    "GISファイルの取込",
    256,
    196,
    {
        {-1, ControlKind::Label, "ファイル", 10, 10, 92, 10, 0},
        {kCtlGisFile, ControlKind::Label, "", 104, 10, 146, 10, 0},
        {-1, ControlKind::Label, "レイヤ", 10, 28, 92, 10, 0},
        {kCtlGisLayer, ControlKind::ComboBox, "", 104, 26, 146, 14, 0},
        {-1, ControlKind::Label, "取込み先", 10, 48, 92, 10, 0},
        {kCtlGisTarget, ControlKind::ComboBox, "", 104, 46, 146, 14, 0},
        {kCtlGisBuildings, ControlKind::CheckBox, "面をユーザ建物として取り込む", 104, 64, 146, 12, 0},
        {-1, ControlKind::Label, "注記にする属性", 10, 86, 92, 10, 0},
        {kCtlGisTextField, ControlKind::ComboBox, "", 104, 84, 146, 14, 0},
        {-1, ControlKind::Label, "キーにする属性", 10, 106, 92, 10, 0},
        {kCtlGisKeyField, ControlKind::ComboBox, "", 104, 104, 146, 14, 0},
        {-1, ControlKind::Label, "参照系のない時の EPSG", 10, 126, 92, 10, 0},
        {kCtlGisSourceCrs, ControlKind::Edit, "", 104, 124, 146, 13, 0},
        {kCtlGisImportOk, ControlKind::DefaultButton, "OK", 72, 172, 50, 14, 0},
        {2, ControlKind::Button, "Cancel", 134, 172, 50, 14, 0},
    },
    kCtlGisImportOk,
    2,
};

} // namespace solvane
