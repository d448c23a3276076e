// The attribute file of a category ("usrDB<N>.csv"): its key list and the lookup of one key.
#include "fuzz/fuzz_support.h"
#include "usermap/category/category.h"

using namespace solvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const auto parts = fuzz::splitFiles(data, size, 2);
    const std::string& dir = fuzz::freshDirectory();
    fuzz::putFile(dir, attributeFileName(1), parts[0]);
    std::vector<std::string> keys;
    readKeyList(dir, 1, keys);
    std::vector<std::string> fields;
    findAttributeLine(dir, 1, parts[1], fields);
    if (!keys.empty()) findAttributeLine(dir, 1, keys.back(), fields);
    attributeListLines(fields);
    return 0;
}
