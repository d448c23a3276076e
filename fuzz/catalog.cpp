// The map catalog: "areadef", "meshdef", "mosaic" and "zmosaic" of the map root.
#include "engine/catalog/catalog.h"
#include "fuzz/fuzz_support.h"

using namespace solvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const std::string dir =
        fuzz::putFiles({"areadef", "meshdef", "mosaic", "zmosaic"}, fuzz::splitFiles(data, size, 4));
    initCatalog(dir);
    // The chain stops at the first step that does not return 0, so the mesh queries run only after
    // all five succeeded; releaseCatalog below runs either way, also after a chain broken halfway.
    if (catalogReadHeader() == 0 && catalogCheckMeshCount() == 0 && catalogAllocate() == 0 &&
        catalogDeriveExtent() == 0 && catalogBind() == 0) {
        MeshRect r;
        for (int i : {0, 1, 628}) meshBounds(i, r);
        findMeshAt({-35000.0, -6000.0});
    }
    releaseCatalog();
    return 0;
}
