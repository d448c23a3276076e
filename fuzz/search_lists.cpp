// The search lists: the area lists "Name23k.dat" and "Nametoka.dat" and the town-block lists
// "choname.*" of their entries.
#include "fuzz/fuzz_support.h"
#include "interaction/search/search.h"

using namespace solvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const auto parts = fuzz::splitFiles(data, size, 4);
    const std::string dir =
        fuzz::putFiles({"Name23k.dat", "Nametoka.dat", "choname.01", "choname.201"}, parts);
    loadSearchTables(dir);
    for (int kind : {1, 2}) {
        const int n = readAreaList(kind);
        for (int i = 0; i < n && i < 4; ++i) readTownBlocks(i);
    }
    releaseSearchTables();
    return 0;
}
