#pragma once
// State shared by the files of the PostScript export.

#include "core/geometry/plane_geometry.h"
#include "output/eps/eps_export.h"

#include <cstdio>
#include <vector>

namespace solvane {

struct EpsModule {
    EpsExportState state;
    std::FILE* file = nullptr; // open only while an export runs
    bool failed = false;       // a write failed
    EpsObjectsWriter objects = nullptr;
    EpsObjectsWriter shadows = nullptr;
    // Buffers of writeLineRecord, kept between records.
    std::vector<PlanePoint> frame;
    std::vector<PlanePoint> clipped;
    std::vector<PolylinePiece> pieces;
};

EpsModule& epsModule();
// One formatted piece of the file ("%%" in the format gives one "%").
void epsWrite(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace solvane
