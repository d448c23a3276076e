// The whole-area map: the ward outlines ("kutown") and the ward names ("kuname").
#include "engine/layerfile/layer_file.h"
#include "fuzz/fuzz_support.h"

using namespace solvane;

// Spreads the input over five files in the order of the names list, then reads the outline layer
// and the name records from the same directory.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const std::vector<std::string> names = {"kutown.sum", "kutown.lin", "kutown.lfp", "kuname.sum",
                                            "kuname.txt"};
    const std::string dir = fuzz::putFiles(names, fuzz::splitFiles(data, size, names.size()));
    double sum = 0.0;
    readWholeAreaLines(dir, "kutown", [&](int, std::int8_t, const LineRecordHeader& h, const PlanePoint* p) {
        // Touching as many points as the header announces makes a count larger than the delivered
        // array show up as an overrun.
        for (int i = 0; i < h.pointCount; ++i) sum += p[i].y;
        return true;
    });
    std::vector<NameRecord> wards;
    readNameRecords(dir, "kuname", wards);
    return sum > 1e300 ? 1 : 0;
}
