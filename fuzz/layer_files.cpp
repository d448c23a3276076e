// The layer file set readers (DM mesh layers and the store's layers alike).
#include "engine/layerfile/layer_file.h"
#include "fuzz/fuzz_support.h"

using namespace solvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const std::vector<std::string> names = {"L.sum", "L.afg", "L.lin", "L.lfp", "L.pnt", "L.tfg", "L.dbr"};
    // The order of names decides which part becomes which file, so changing it changes what
    // existing seeds mean.
    const std::string dir = fuzz::putFiles(names, fuzz::splitFiles(data, size, names.size()));
    int seen = 0;
    auto line = [&](int, std::int8_t, const LineRecordHeader& h, const PlanePoint* p) {
        // Touches every point the header counts, so a pointCount larger than the array behind p
        // can show up as an overrun.
        for (int i = 0; i < h.pointCount; ++i) seen += p[i].x > 0.0;
        return true;
    };
    readLineLayer(dir, "L", RecordFilter::All, line);
    readLineLayer(dir, "L", RecordFilter::Live, line, kUserLayerLimits, 2);
    readPointLayer(dir, "L", RecordFilter::Deleted,
                   [&](int, std::int8_t, const PointRecord&) { return ++seen < 1000000; });
    readTextLayer(dir, "L", RecordFilter::All, [&](int, std::int8_t, const TextRecord& t) {
        // The comma operator makes the result true whatever the sum is.
        return seen += static_cast<int>(t.text.size()), true;
    });
    LineRecordHeader h;
    std::vector<PlanePoint> pts;
    // The record numbers are fixed and do not depend on what the passes above found, so they may
    // lie beyond the records present. h and pts are reused, so each read starts with what the
    // previous one left.
    for (int n : {1, 2, 7}) readLineRecord(dir, "L", n, h, pts, kUserLayerLimits);
    PointRecord p;
    TextRecord t;
    readPointRecord(dir, "L", 2, p);
    readTextRecord(dir, "L", 1, t);
    std::vector<KeyRecord> keys;
    readKeyRecords(dir, "L", keys, 10000);
    return 0;
}
