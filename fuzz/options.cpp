// "opt.dat": the options file.
#include "core/config/options.h"
#include "fuzz/fuzz_support.h"

using namespace solvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const std::string& dir = fuzz::freshDirectory();
    // An empty input still gives an opt.dat, of zero length, so it tests an empty file and not a
    // missing one.
    const std::string path =
        fuzz::putFile(dir, "opt.dat", std::string_view(reinterpret_cast<const char*>(data), size));
    readOptions(path.c_str());
    return 0;
}
