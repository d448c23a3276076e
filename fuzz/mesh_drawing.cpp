// The DM drawing of one mesh: the engine started on a tiny tree as the program starts it,
// then the four DM layers of a mesh from the input (line, area, point and text layer, each
// "sum", "afg" and its data file), drawn on a recording device.
#include "engine/dm/dm_map.h"
#include "engine/view/view_transform.h"
#include "fuzz/engine_start.h"
#include "fuzz/fuzz_support.h"

#include <cmath>
#include <cstring>

using namespace solvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    RecordingDevice& device = fuzz::startedEngine();
    const std::vector<std::string> names = {"Sin1Lin.sum", "Sin1Lin.afg", "Sin1Lin.lin", "Sin1Lin.lfp",
                                            "Sin1Srf.sum", "Sin1Srf.afg", "Sin1Srf.lin", "Sin1Srf.lfp",
                                            "Sin1Pnt.sum", "Sin1Pnt.afg", "Sin1Pnt.pnt", "Sin1Tfg.sum",
                                            "Sin1Tfg.afg", "Sin1Tfg.tfg"};
    const auto parts = fuzz::splitFiles(data, size, names.size());
    const std::string mesh = fuzz::putFiles(names, parts);
    // The view: a kilometre around the first point of the line layer, where there is one.
    double x = -6000.0, y = -35400.0;
    if (parts[2].size() >= 28) {
        std::memcpy(&x, parts[2].data() + 12, 8);
        std::memcpy(&y, parts[2].data() + 20, 8);
        if (!(std::fabs(x) < 1e6) || !(std::fabs(y) < 1e6)) x = -6000.0, y = -35400.0;
    }
    setWindow(x - 500.0, y - 500.0, x + 500.0, y + 500.0);
    drawDmAreaLayer(mesh);
    drawDmLineLayer(mesh);
    drawDmPointLayer(mesh);
    drawDmTextLayer(mesh);
    device.clear();
    return 0;
}
