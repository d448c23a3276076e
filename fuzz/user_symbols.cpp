// The user symbols ("Usymbol.idx", "Usymbol.bin").
#include "engine/marker/markers.h"
#include "fuzz/fuzz_support.h"

using namespace solvane;

// Splits the input into an index file and a data file, loads and lists the symbols, then releases
// them before the next input.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const std::string dir = fuzz::putFiles({"Usymbol.idx", "Usymbol.bin"}, fuzz::splitFiles(data, size, 2));
    loadUserSymbols(dir);
    listUserSymbols();
    releaseUserSymbols();
    return 0;
}
