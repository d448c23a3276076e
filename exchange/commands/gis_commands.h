#pragma once
// The window commands of the GIS exchange: "GISファイルへ書出…" (the current view or the
// conversion range, a choice of layers, the format and the reference system, then the file) and
// "GISファイルの取込…" (the file, then its layer, the target map and the fields). Both show a
// progress dialog while they run and a summary of the features per layer at the end.

#include "core/frame/command_frame.h"
#include "exchange/gis/gis_exchange.h"

#include <string>

namespace solvane {

class Ui;

// The choices of the export dialog.
struct GisExportChoice {
    bool conversionRange = false; // else the current view
    bool dm = true, user = true, category = true, shadow = true;
    bool regulation = false; // the shown regulation diagram, else the equal-time one of the settings
    GisFormat format = GisFormat::GeoPackage;
    int epsg = kMapEpsg;
};
// Dialog 141; false when cancelled.
bool runGisExportDialog(Ui& ui, GisExportChoice& choice);

// The box of the current view or of the conversion range (the bounding box when rotated).
GisBox currentViewBox();
GisBox conversionRangeBox();
// False when no conversion range has been set.
bool conversionRangeSet();

CommandEnd runGisExport(Ui& ui); // 30511
CommandEnd runGisImport(Ui& ui); // 30512

void registerGisCommands();

} // namespace solvane
