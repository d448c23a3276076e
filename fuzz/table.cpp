// One of the four tables: TABLE_READER reads TABLE_FILE ("hcname.tab", "defcode.tab",
// "color23.tab", "pattern.tab").
#include "core/config/tables.h"
#include "fuzz/fuzz_support.h"

using namespace solvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const std::string& dir = fuzz::freshDirectory();
    TABLE_READER(fuzz::putFile(dir, TABLE_FILE, std::string_view(reinterpret_cast<const char*>(data), size)));
    return 0;
}
