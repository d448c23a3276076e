// The import files ("userfile.dat" into the user map, "catgfile.dat" into a category with key
// records): the checking pass and the registration. The first byte picks the target.
#include "usermap/import/import.h"
#include "fuzz/fuzz_support.h"
#include "usermap/category/category.h"

using namespace solvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string& dir = fuzz::freshDirectory();
    const std::string path =
        fuzz::putFile(dir, "in.dat", std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    const ImportTarget target =
        data[0] % 2
            ? categoryImportTarget(dir, 3, data[0] % 4 == 1 ? kCategoryKindSurface : kCategoryKindPoint)
            : userImportTarget(dir);
    importMapFile(path, target, ImportStyles{}, ImportExtent{-100000.0, -100000.0, 100000.0, 100000.0});
    return 0;
}
