// The compiled legend "hanrei.bin": the engine compiled the tree's legend at its start (the
// frames); the input stands for the compiled file that the drawing reads.
#include "fuzz/engine_start.h"
#include "fuzz/fuzz_support.h"
#include "output/legend/legend.h"

using namespace solvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    RecordingDevice& device = fuzz::startedEngine();
    const std::string& dir = fuzz::freshDirectory();
    fuzz::putFile(dir, "hanrei.bin", std::string_view(reinterpret_cast<const char*>(data), size));
    setLegendDirectory(dir);
    drawLegend({-6000.0, -35400.0}, 2500.0);
    device.clear();
    return 0;
}
