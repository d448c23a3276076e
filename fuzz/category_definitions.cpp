// "category.def": the category definitions.
#include "fuzz/fuzz_support.h"
#include "usermap/category/category.h"

using namespace solvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    std::vector<CategoryEntry> out;
    // The same bytes go in twice: first as lines split in memory, then as a file on disk, so the
    // parser also runs without any file access.
    parseCategoryDefinitions(fuzz::splitLines(data, size), out);
    const std::string& dir = fuzz::freshDirectory();
    fuzz::putFile(dir, "category.def", std::string_view(reinterpret_cast<const char*>(data), size));
    readCategoryDefinitions(dir);
    releaseCategories();
    return 0;
}
