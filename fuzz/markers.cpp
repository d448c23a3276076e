// The DM markers ("dmhcode.bin", "dmstidx.bin", "dmstrok.bin").
#include "engine/marker/markers.h"
#include "fuzz/fuzz_support.h"

using namespace solvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    // With fewer than two markers in the input the last files are empty, but all three are still
    // written.
    const std::string dir =
        fuzz::putFiles({"dmhcode.bin", "dmstidx.bin", "dmstrok.bin"}, fuzz::splitFiles(data, size, 3));
    loadMarkers(dir);
    markerGlyphCount();
    releaseMarkers();
    return 0;
}
