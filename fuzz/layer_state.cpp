// "laystat.bin": the saved layer visibility.
#include "fuzz/fuzz_support.h"
#include "mapoptions/layers/layers.h"

using namespace solvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const std::string& dir = fuzz::freshDirectory();
    // The path comes first because loadLayerState takes no argument; resetLayers at the end keeps
    // one input's state from reaching the next in the same process.
    setLayerStatePath(
        fuzz::putFile(dir, "laystat.bin", std::string_view(reinterpret_cast<const char*>(data), size)));
    loadLayerState();
    for (int code : {0, 1, 3001, 9999}) layerVisibility(code);
    resetLayers();
    return 0;
}
