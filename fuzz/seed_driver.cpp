// Runs a fuzz target over files and directories of inputs once each (its seeds and its saved
// findings): the quick regression run of ctest, with any compiler. A path that does not exist
// is skipped (a target without findings has no findings folder).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size);

namespace {
void runOne(const std::filesystem::path& file, int& runs) {
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    ++runs;
}
} // namespace

int main(int argc, char** argv) {
    int runs = 0;
    for (int i = 1; i < argc; ++i) {
        std::error_code ec;
        const std::filesystem::path p(argv[i]);
        if (std::filesystem::is_regular_file(p, ec)) {
            runOne(p, runs);
            continue;
        }
        if (!std::filesystem::is_directory(p, ec)) continue;
        std::vector<std::filesystem::path> files;
        for (const auto& e : std::filesystem::recursive_directory_iterator(p, ec))
            if (e.is_regular_file(ec)) files.push_back(e.path());
        std::sort(files.begin(), files.end());
        for (const auto& f : files) runOne(f, runs);
    }
    // An empty input and a few bytes always run too.
    LLVMFuzzerTestOneInput(nullptr, 0);
    const std::uint8_t few[] = {0xff, 0x00, '\n', '['};
    LLVMFuzzerTestOneInput(few, sizeof few);
    std::printf("%d inputs\n", runs + 2);
    return 0;
}
