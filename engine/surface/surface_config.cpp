// The palette from the colour table of the configuration.
#include "core/config/tables.h"
#include "engine/surface/surface.h"

#include <vector>

namespace solvane {

int initSurface() {
    std::vector<SurfaceColour> rows;
    const ColourRow* table = colourRows();
    int n = table ? colourCount() : 0;
    rows.reserve(static_cast<size_t>(n > 0 ? n : 0));
    for (int i = 0; i < n; ++i) {
        const ColourRow& row = table[i];
        // Each component is taken from the low byte of the table's value.
        rows.push_back(SurfaceColour{row.colourNumber, Rgb{static_cast<unsigned char>(row.red & 0xFF),
                                                           static_cast<unsigned char>(row.green & 0xFF),
                                                           static_cast<unsigned char>(row.blue & 0xFF)}});
    }
    return initSurfaceWithColours(rows);
}

} // namespace solvane
