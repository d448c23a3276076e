// The saved study: "shadedef.bin" (settings) and "shadefig.bin" (figures).
#include "fuzz/fuzz_support.h"
#include "shadow/study/shadow_study.h"

using namespace solvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    // Bytes before the first marker become the settings, the rest the figures; without a marker
    // the figures file is empty.
    const auto parts = fuzz::splitFiles(data, size, 2);
    const std::string dir = fuzz::putFiles({"shadedef.bin", "shadefig.bin"}, parts);
    loadShadowStudy(dir);
    releaseShadowStudy();
    return 0;
}
