// "syspath.def": the path file.
#include "core/config/syspath.h"
#include "fuzz/fuzz_support.h"

using namespace solvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const std::string& dir = fuzz::freshDirectory();
    readSystemPaths(
        fuzz::putFile(dir, "syspath.def", std::string_view(reinterpret_cast<const char*>(data), size)));
    // The lookups ignore the result of the read, so they also run for keys the input never defined
    // and after a read that failed.
    for (const char* key : {"MAPPATH", "DEFPATH", "WORKPATH", "USRMAP", "KNJPATH"}) lookupSystemPath(key);
    resetSystemPaths();
    return 0;
}
