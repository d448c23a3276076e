// The legend source "hanrei.dat", compiled into "hanrei.bin".
#include "fuzz/fuzz_support.h"
#include "output/legend/legend.h"

using namespace solvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const std::string& dir = fuzz::freshDirectory();
    fuzz::putFile(dir, "hanrei.dat", std::string_view(reinterpret_cast<const char*>(data), size));
    // compileLegend takes no path, so the directory has to be set first, with hanrei.dat already
    // in it.
    setLegendDirectory(dir);
    compileLegend();
    resetLegend();
    return 0;
}
