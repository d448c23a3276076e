// The purge of one layer of each geometry type on layer files as they come.
#include "engine/layerfile/layer_file.h"
#include "fuzz/fuzz_support.h"
#include "usermap/store/user_map.h"

using namespace solvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const std::vector<std::string> names = {"Usurf.sum", "Usurf.afg", "Usurf.lin", "Usurf.lfp",
                                            "Usurf.dbr", "Usurf.hgt", "Usym.sum",  "Usym.afg",
                                            "Usym.pnt",  "Utext.sum", "Utext.afg", "Utext.tfg"};
    const std::string dir = fuzz::putFiles(names, fuzz::splitFiles(data, size, names.size()));
    // Refusals are the expected answer to most inputs: only crashes and overruns count here.
    static_cast<void>(usermap::purgeLayer(dir, "Usurf", kGeometryLine));
    static_cast<void>(usermap::purgeLayer(dir, "Usym", kGeometryPoint));
    static_cast<void>(usermap::purgeLayer(dir, "Utext", kGeometryText));
    static_cast<void>(usermap::purgeLayer(dir, "Usurf", kGeometryText));
    return 0;
}
