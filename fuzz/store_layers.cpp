// The user-map store on layer files as they come: the start-up repair, then the operations of
// the editing commands. STORE_LAYER names the layer (a user layer or a category layer, whose
// key records take part too).
#include "engine/layerfile/layer_file.h"
#include "fuzz/fuzz_support.h"
#include "usermap/store/user_map.h"

using namespace solvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const std::string layer = STORE_LAYER;
    const std::vector<std::string> exts = {"sum", "afg", "lin", "lfp", "pnt", "tfg",
                                           "dbr", "hgt", "cmt", "qfg", "qli"};
    std::vector<std::string> names;
    for (const std::string& e : exts) names.push_back(layer + "." + e);
    const std::string dir = fuzz::putFiles(names, fuzz::splitFiles(data, size, names.size()));
    recoverUserMapStore(dir);
    const int type = size > 0 ? (data[0] % 3 == 0   ? kGeometryLine
                                 : data[0] % 3 == 1 ? kGeometryPoint
                                                    : kGeometryText)
                              : kGeometryLine;
    // Refusals are the expected answer to most inputs: only crashes and overruns count here.
    static_cast<void>(usermap::createLayerSummary(dir, layer, type));
    const std::vector<PlanePoint> pts = {{1, 1}, {2, 3}, {4, 1}, {1, 1}};
    const LineRecordHeader h{1, 4, static_cast<std::int16_t>(pts.size()), 0};
    static_cast<void>(usermap::appendLineRecord(dir, layer, h, pts));
    static_cast<void>(usermap::appendPointRecord(dir, layer, PointRecord{}));
    static_cast<void>(usermap::appendTextRecord(dir, layer, TextRecord{}));
    static_cast<void>(usermap::replaceLineRecord(dir, layer, 1, h, pts));
    static_cast<void>(usermap::replaceFixedRecord(dir, layer, 1, PointRecord{}));
    static_cast<void>(usermap::markDeleted(dir, layer, 1));
    static_cast<void>(usermap::markRestored(dir, layer, 2));
    static_cast<void>(usermap::appendKeyRecord(dir, layer, 3, "K"));
    static_cast<void>(usermap::replaceKeyRecord(dir, layer, 2, 1, "L"));
    readLineLayer(
        dir, layer, RecordFilter::All,
        [](int, std::int8_t, const LineRecordHeader&, const PlanePoint*) { return true; }, kUserLayerLimits);
    return 0;
}
