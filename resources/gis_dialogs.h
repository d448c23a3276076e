#pragma once
// Dialog templates of the GIS file export and import (positions and sizes in dialog units).

#include "platform/dialog.h"

namespace solvane {

enum GisDialogIds : int {
    kDlgGisExport = 141,
    kDlgGisImport = 142,

    // 141 "GISファイルへ書出": the range, the layers, the format and the reference system.
    kCtlGisRangeView = 1601,
    kCtlGisRangeConversion = 1602,
    kCtlGisLayerDm = 1603,
    kCtlGisLayerUser = 1604,
    kCtlGisLayerCategory = 1605,
    kCtlGisLayerShadow = 1606,
    kCtlGisFormat = 1607, // GeoPackage, GeoJSON, Shapefile, DXF
    kCtlGisCrs = 1608,    // EPSG code
    kCtlGisExportOk = 1609,
    kCtlGisLayerRegulation = 1610,

    // 142 "GISファイルの取込": the file's layer, the target, the fields and the reference system.
    kCtlGisFile = 1621,
    kCtlGisLayer = 1622,     // "（すべて）" and the layers of the file
    kCtlGisTarget = 1623,    // the user map, then every category
    kCtlGisBuildings = 1624, // polygons become user buildings
    kCtlGisTextField = 1625, // "（なし）" and the fields
    kCtlGisKeyField = 1626,
    kCtlGisSourceCrs = 1627, // EPSG code for layers without a reference system
    kCtlGisImportOk = 1628,
};

extern const DialogTemplate kGisExportDialog;
extern const DialogTemplate kGisImportDialog;

} // namespace solvane
