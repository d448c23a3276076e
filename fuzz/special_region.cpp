// "proper.lin": the special regions.
#include "mapoptions/regions/special_region.h"
#include "fuzz/fuzz_support.h"

using namespace solvane;

// Writes the input to a fresh directory as "proper.lin" and reads it, then releases the special
// region before the next input runs.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const std::string& dir = fuzz::freshDirectory();
    readSpecialRegionFile(
        fuzz::putFile(dir, "proper.lin", std::string_view(reinterpret_cast<const char*>(data), size)));
    releaseSpecialRegion();
    return 0;
}
