// The DM drawing of one mesh: the engine started on a tiny tree as the program starts it,
// then the four DM layers of a mesh from the input (line, area, point and text layer, each
// "sum", "afg" and its data file), drawn on a recording device.
#include "core/startup/engine.h"
#include "engine/dm/dm_map.h"
#include "engine/surface/surface.h"
#include "engine/view/view_transform.h"
#include "fuzz/fuzz_support.h"
#include "platform/test/recording_device.h"
#include "shell/wiring/modules.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unistd.h>

using namespace solvane;

namespace {

// The tree: SOLVANE_FUZZ_TREE, else the one the seed corpora were made from.
bool startEngine(RecordingDevice& device) {
    const char* env = std::getenv("SOLVANE_FUZZ_TREE");
    const std::string source = env ? env : SOLVANE_FUZZ_TREE_DEFAULT;
    std::string pattern = "/tmp/solvane-fuzz-tree-XXXXXX";
    if (!::mkdtemp(pattern.data())) return false;
    std::error_code ec;
    std::filesystem::copy(source, pattern + "/tree", std::filesystem::copy_options::recursive, ec);
    // The engine starts in its tree; the fuzzer's own folders are relative to where it started.
    const std::filesystem::path here = std::filesystem::current_path(ec);
    if (ec || ::chdir((pattern + "/tree").c_str()) != 0) return false;
    registerAllModules();
    const bool started = initEngine() == 0;
    std::filesystem::current_path(here, ec);
    if (!started || ec) return false;
    bindPaintDevice(&device);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    static RecordingDevice device{640, 480};
    static const bool started = startEngine(device);
    if (!started) std::abort(); // no tree: nothing would be tested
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
