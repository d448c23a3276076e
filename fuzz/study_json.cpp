// The study JSON of "solvane-tool study --import" and "--study".
#include "shadow/study/study_json.h"
#include "fuzz/fuzz_support.h"
#include "shadow/study/shadow_study.h"

using namespace solvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    std::string error;
    importStudyJson(std::string(reinterpret_cast<const char*>(data), size), "fuzz.json", error);
    exportStudyJson();
    releaseShadowStudy();
    return 0;
}
