#pragma once
// Dialog templates of the map data conversion commands (positions and sizes in dialog units).

#include "platform/dialog.h"

namespace solvane {

enum OutputDialogIds : int {
    kDlgEpsDrawing = 125,
    kDlgAspectRatio = 126,
    kDlgRangeCoordinates = 138,

    // 125 "ＥＰＳ図面指定": one of three ways to give the drawing size, each with its edit field.
    kCtlEpsByWidth = 1391,
    kCtlEpsByHeight = 1392,
    kCtlEpsByScale = 1393,
    kCtlEpsWidth = 1401,
    kCtlEpsHeight = 1402,
    kCtlEpsScale = 1403,
    kCtlEpsOk = 1404,
    kCtlEpsShowOthers = 1405,

    // 126 "図面の縦横比指定"
    kCtlAspectWidth = 1441,
    kCtlAspectHeight = 1442,
    kCtlAspectOk = 1443,

    // 138 "座標指定"
    kCtlRangeCoordinatesOk = 1551,
    kCtlRangeRotation = 1552,
    kCtlRangeCornerX = 1553, // horizontal: plane Y of zone IX (east)
    kCtlRangeCornerY = 1554, // vertical: plane X (north)
    kCtlRangeLength = 1555,
    kCtlRangeHeight = 1556,
};

extern const DialogTemplate kEpsDrawingDialog;
extern const DialogTemplate kAspectRatioDialog;
extern const DialogTemplate kRangeCoordinatesDialog;

} // namespace solvane
