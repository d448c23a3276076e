// The store's writes with their undo steps.

#include "usermap/journal/journal.h"

#include "core/undo/undo.h"

#include <string>

namespace solvane::undoable {
namespace {

// The flag byte of a record: 1 live, 0 deleted, -1 unknown (no such record or no flag file).
int liveness(const std::string& dir, const std::string& layer, int recordNumber) {
    std::vector<std::int8_t> flags;
    if (recordNumber < 1 || readDeletionFlags(dir, layer, recordNumber, flags) < 0) return -1;
    // Records beyond a short flag file count as live.
    if (static_cast<int>(flags.size()) < recordNumber) return 1;
    return flags[static_cast<size_t>(recordNumber - 1)] < 10 ? 1 : 0;
}

// The record just appended (the last one of the layer) is taken back by flagging it.
void recordAppend(std::string_view dirView, std::string_view layerView, int geometryType) {
    const std::string dir(dirView), layer(layerView);
    const int number = readLayerCount(dir, layer, geometryType);
    if (number < 1) return;
    recordUndoStep({[=] { return usermap::markDeleted(dir, layer, number); },
                    [=] { return usermap::markRestored(dir, layer, number); }});
}

} // namespace

int appendLineRecord(std::string_view dir, std::string_view layer, const LineRecordHeader& header,
                     const std::vector<PlanePoint>& points) {
    const int rc = usermap::appendLineRecord(dir, layer, header, points);
    if (rc == 0) recordAppend(dir, layer, kGeometryLine);
    return rc;
}

int appendPointRecord(std::string_view dir, std::string_view layer, const PointRecord& record) {
    const int rc = usermap::appendPointRecord(dir, layer, record);
    if (rc == 0) recordAppend(dir, layer, kGeometryPoint);
    return rc;
}

int appendTextRecord(std::string_view dir, std::string_view layer, const TextRecord& record) {
    const int rc = usermap::appendTextRecord(dir, layer, record);
    if (rc == 0) recordAppend(dir, layer, kGeometryText);
    return rc;
}

int replaceKeyRecord(std::string_view dirView, std::string_view layerView, int recordNumber,
                     std::int32_t keyNumber, std::string_view keyText) {
    const std::string dir(dirView), layer(layerView);
    std::vector<KeyRecord> keys;
    KeyRecord before;
    if (readKeyRecords(dir, layer, keys) == 0 && recordNumber >= 1 &&
        recordNumber <= static_cast<int>(keys.size()))
        before = keys[static_cast<size_t>(recordNumber - 1)];
    const int rc = usermap::replaceKeyRecord(dir, layer, recordNumber, keyNumber, keyText);
    if (rc == 0) {
        const std::string text(keyText);
        recordUndoStep(
            {[=] {
                 return usermap::replaceKeyRecord(dir, layer, recordNumber, before.keyNumber, before.keyText);
             },
             [=] { return usermap::replaceKeyRecord(dir, layer, recordNumber, keyNumber, text); }});
    }
    return rc;
}

int replaceFixedRecord(std::string_view dirView, std::string_view layerView, int recordNumber,
                       const PointRecord& record) {
    const std::string dir(dirView), layer(layerView);
    PointRecord before;
    const bool known = readPointRecord(dir, layer, recordNumber, before) == 0;
    const int rc = usermap::replaceFixedRecord(dir, layer, recordNumber, record);
    if (rc == 0 && known)
        recordUndoStep({[=] { return usermap::replaceFixedRecord(dir, layer, recordNumber, before); },
                        [=] { return usermap::replaceFixedRecord(dir, layer, recordNumber, record); }});
    return rc;
}

int replaceFixedRecord(std::string_view dirView, std::string_view layerView, int recordNumber,
                       const TextRecord& record) {
    const std::string dir(dirView), layer(layerView);
    TextRecord before;
    const bool known = readTextRecord(dir, layer, recordNumber, before) == 0;
    const int rc = usermap::replaceFixedRecord(dir, layer, recordNumber, record);
    if (rc == 0 && known)
        recordUndoStep({[=] { return usermap::replaceFixedRecord(dir, layer, recordNumber, before); },
                        [=] { return usermap::replaceFixedRecord(dir, layer, recordNumber, record); }});
    return rc;
}

int replaceLineRecord(std::string_view dirView, std::string_view layerView, int recordNumber,
                      const LineRecordHeader& header, const std::vector<PlanePoint>& points) {
    const std::string dir(dirView), layer(layerView);
    LineRecordHeader oldHeader;
    std::vector<PlanePoint> oldPoints;
    const bool known = readLineRecord(dir, layer, recordNumber, oldHeader, oldPoints) == 0;
    const int rc = usermap::replaceLineRecord(dir, layer, recordNumber, header, points);
    if (rc == 0 && known)
        recordUndoStep(
            {[=] { return usermap::replaceLineRecord(dir, layer, recordNumber, oldHeader, oldPoints); },
             [=] { return usermap::replaceLineRecord(dir, layer, recordNumber, header, points); }});
    return rc;
}

int markDeleted(std::string_view dirView, std::string_view layerView, int recordNumber) {
    const std::string dir(dirView), layer(layerView);
    const int was = liveness(dir, layer, recordNumber);
    const int rc = usermap::markDeleted(dir, layer, recordNumber);
    if (rc == 0 && was == 1)
        recordUndoStep({[=] { return usermap::markRestored(dir, layer, recordNumber); },
                        [=] { return usermap::markDeleted(dir, layer, recordNumber); }});
    return rc;
}

int markRestored(std::string_view dirView, std::string_view layerView, int recordNumber) {
    const std::string dir(dirView), layer(layerView);
    const int was = liveness(dir, layer, recordNumber);
    const int rc = usermap::markRestored(dir, layer, recordNumber);
    if (rc == 0 && was == 0)
        recordUndoStep({[=] { return usermap::markDeleted(dir, layer, recordNumber); },
                        [=] { return usermap::markRestored(dir, layer, recordNumber); }});
    return rc;
}

} // namespace solvane::undoable
