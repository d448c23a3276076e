#pragma once
// The user and category objects in the PostScript export: for the user map and then every
// shown category (the maps the display draws, in its order), the buildings, shapes, texts,
// arrows, enclosing marks and symbols, each kind through the export's record writers. Only
// live objects in the view whose points lie in the conversion range are written.
//
//   buildings  line record, HCODE = the building code, ID 1, line type of the code's style row
//   shapes     line record, HCODE 9100, ID = ShapeStyleCode, line type 0
//   texts      HCODE 9200: strokes (drawing format) or a parameter record (fixed format)
//   arrows     line record, HCODE 9300, ID = ArrowStyleCode, line type of the code; then the
//              head at the last point (kind 1 and 2) and at the first point (kind 2), when
//              its tip lies in the range, as three-point records barb, tip, barb
//   marks      the outline as drawn, line record, HCODE 9400, ID = MarkStyleCode, line type 0
//   symbols    the symbol's polylines, HCODE 9500, ID = the line number

#include "output/eps/eps_export.h"

namespace solvane {

inline constexpr int kEpsShapeCode = 9100;
inline constexpr int kEpsTextCode = 9200;
inline constexpr int kEpsArrowCode = 9300;
inline constexpr int kEpsMarkCode = 9400;
inline constexpr int kEpsSymbolCode = 9500;

// Writes the objects into the running export; nothing while the user-data switch is off or
// when no export runs.
void exportUserObjectsEps(EpsFormat format);

// Makes exportUserObjectsEps the export's objects writer.
void registerUserObjectsEps();

} // namespace solvane
