// The store's writes with their undo steps.

#include "usermap/journal/journal.h"

#include "core/undo/undo.h"

#include <algorithm>
#include <string>

namespace solvane::undoable {
namespace {

// What a command appended to one layer: records first..last and the key records from keyFirst on.
struct Appends {
    // Own strings rather than views, because the struct is copied into the undo closures, which
    // run after the caller's arguments may be gone.
    std::string dir, layer;
    // Record numbers are 1-based and inclusive; the default 1..0 is the empty range, used when
    // only keys were appended.
    int first = 1, last = 0;
    // Also 1-based, so keyFirst - 1 is the number of keys that stay when the new ones are cut off.
    int keyFirst = 1;
    // The contents are kept because undo cuts the keys out of the file and redo has nothing else
    // to write them from.
    std::vector<KeyRecord> keys;
};

// Sets the flags of records first..last (restore: live, else deleted); when one refuses, those
// already changed go back, so that a failed step leaves the layer as it was.
int flagAll(const Appends& a, bool restore) {
    auto flag = [&](int n, bool live) {
        return live ? usermap::markRestored(a.dir, a.layer, n) : usermap::markDeleted(a.dir, a.layer, n);
    };
    for (int n = a.first; n <= a.last; ++n) {
        if (const int rc = flag(n, restore); rc < 0) {
            // With records 4..7 and a refusal at 6, records 4 and 5 are flipped back and 6 is not
            // touched. Results are ignored here so that the caller gets the code of the first
            // refusal.
            for (int back = a.first; back < n; ++back) static_cast<void>(flag(back, !restore));
            return rc;
        }
    }
    return 0;
}

// Undo of an append. The flags go first because they can be flipped back without loss; the keys
// are cut only once every record has accepted its flag, and a failed cut makes the records live
// again.
int takeBack(const Appends& a) {
    if (const int rc = flagAll(a, false); rc < 0) return rc;
    if (a.keys.empty()) return 0;
    const int rc = usermap::cutKeyRecords(a.dir, a.layer, a.keyFirst - 1);
    if (rc < 0) static_cast<void>(flagAll(a, true));
    return rc;
}

// Redo, in the reverse order of takeBack: the keys are back in place before a record becomes live,
// and they are cut off again when the flags refuse.
int makeAgain(const Appends& a) {
    if (!a.keys.empty())
        if (const int rc = usermap::writeKeyRecords(a.dir, a.layer, a.keyFirst, a.keys); rc < 0) return rc;
    const int rc = flagAll(a, true);
    if (rc < 0 && !a.keys.empty()) static_cast<void>(usermap::cutKeyRecords(a.dir, a.layer, a.keyFirst - 1));
    return rc;
}

void recordAppends(Appends a) {
    // Nothing was appended, so no step is recorded; otherwise the user would have an undo that
    // changes nothing.
    if (a.first > a.last && a.keys.empty()) return;
    recordUndoStep({[a] { return takeBack(a); }, [a] { return makeAgain(a); }});
}

// The key records of "dbr" after the first before.
std::vector<KeyRecord> keysSince(const std::string& dir, const std::string& layer, int before) {
    std::vector<KeyRecord> keys;
    // A failed read and a key count that has not grown both give an empty list, which the steps
    // take as no keys to handle. With before = 3 and five keys in the file, keys 4 and 5 are
    // returned.
    if (readKeyRecords(dir, layer, keys) != 0 || static_cast<int>(keys.size()) <= before) return {};
    keys.erase(keys.begin(), keys.begin() + before);
    return keys;
}

// The record just appended (the last one of the layer) is taken back by flagging it.
void recordAppend(std::string_view dir, std::string_view layer, int geometryType) {
    // Read after the append, so the count is also the number of the new record. Without a usable
    // count there is no step, and the append stands without undo.
    const int n = readLayerCount(dir, layer, geometryType);
    if (n >= 1) recordAppends({std::string(dir), std::string(layer), n, n, 1, {}});
}

} // namespace

// To be taken before the first write to the layer. A negative count is treated as 0, so that the
// first record written afterwards is number 1.
LayerMark layerMark(std::string_view dir, std::string_view layer, int geometryType) {
    return {std::max(readLayerCount(dir, layer, geometryType), 0), usermap::keyRecordCount(dir, layer)};
}

// To be called once the writes are in place, with the mark taken before them. A mark of 10 records
// and 4 keys on a layer that now has 13 and 6 gives records 11..13 and keys from 5 on.
void recordAppendsSince(std::string_view dirView, std::string_view layerView, int geometryType,
                        LayerMark before) {
    const std::string dir(dirView), layer(layerView);
    recordAppends({dir, layer, before.records + 1, readLayerCount(dir, layer, geometryType), before.keys + 1,
                   keysSince(dir, layer, before.keys)});
}

int appendLineRecord(std::string_view dir, std::string_view layer, const LineRecordHeader& header,
                     const std::vector<PlanePoint>& points) {
    // The usermap:: qualifier is essential: the unqualified name would call this function again.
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

int appendKeyRecord(std::string_view dirView, std::string_view layerView, std::int32_t keyNumber,
                    std::string_view keyText) {
    const std::string dir(dirView), layer(layerView);
    // Counted before the write, since afterwards the old and the new keys can no longer be told
    // apart. The range 1..0 passed below keeps the record flags out of the step.
    const int before = usermap::keyRecordCount(dir, layer);
    const int rc = usermap::appendKeyRecord(dir, layer, keyNumber, keyText);
    if (rc == 0) recordAppends({dir, layer, 1, 0, before + 1, keysSince(dir, layer, before)});
    return rc;
}

int replaceKeyRecord(std::string_view dirView, std::string_view layerView, int recordNumber,
                     std::int32_t keyNumber, std::string_view keyText) {
    const std::string dir(dirView), layer(layerView);
    std::vector<KeyRecord> keys;
    KeyRecord before;
    // The old key has to be read before the store overwrites it; record numbers start at 1, the
    // vector at 0.
    if (readKeyRecords(dir, layer, keys) == 0 && recordNumber >= 1 &&
        recordNumber <= static_cast<int>(keys.size()))
        before = keys[static_cast<size_t>(recordNumber - 1)];
    const int rc = usermap::replaceKeyRecord(dir, layer, recordNumber, keyNumber, keyText);
    if (rc == 0) {
        // A copy for redo, because keyText is only a view of the caller's text.
        const std::string text(keyText);
        // Both closures call the store's operations directly; going through the functions of this
        // namespace would record a further step during undo or redo.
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
    // Read before the replacement destroys it. If the old record cannot be read, the replacement
    // still goes ahead but gets no undo step.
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
    // The type of the captured record selects the store's overload, so undo and redo write a text
    // record here.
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
    // The closures copy header and points although they are reference parameters, since [=]
    // captures the object referred to. The old and new point lists may differ in length.
    if (rc == 0 && known)
        recordUndoStep(
            {[=] { return usermap::replaceLineRecord(dir, layer, recordNumber, oldHeader, oldPoints); },
             [=] { return usermap::replaceLineRecord(dir, layer, recordNumber, header, points); }});
    return rc;
}

int markDeleted(std::string_view dirView, std::string_view layerView, int recordNumber) {
    const std::string dir(dirView), layer(layerView);
    // Asked before the change, because afterwards the earlier state is lost. Deleting a record
    // that was already deleted records no step, as its undo would bring back something this call
    // did not remove.
    const int was = usermap::recordLiveness(dir, layer, recordNumber);
    const int rc = usermap::markDeleted(dir, layer, recordNumber);
    if (rc == 0 && was == 1)
        recordUndoStep({[=] { return usermap::markRestored(dir, layer, recordNumber); },
                        [=] { return usermap::markDeleted(dir, layer, recordNumber); }});
    return rc;
}

int markRestored(std::string_view dirView, std::string_view layerView, int recordNumber) {
    const std::string dir(dirView), layer(layerView);
    const int was = usermap::recordLiveness(dir, layer, recordNumber);
    const int rc = usermap::markRestored(dir, layer, recordNumber);
    if (rc == 0 && was == 0)
        recordUndoStep({[=] { return usermap::markDeleted(dir, layer, recordNumber); },
                        [=] { return usermap::markRestored(dir, layer, recordNumber); }});
    return rc;
}

int deleteObject(std::string_view dirView, std::string_view layerView, int recordNumber) {
    const std::string dir(dirView), layer(layerView);
    const int was = usermap::recordLiveness(dir, layer, recordNumber);
    const int rc = usermap::deleteObject(dir, layer, recordNumber);
    // Undo goes through undoObjectDeletion and not markRestored, which keeps the deleted-object
    // counter in step with the flag.
    if (rc == 0 && was == 1)
        recordUndoStep({[=] { return usermap::undoObjectDeletion(dir, layer, recordNumber); },
                        [=] { return usermap::deleteObject(dir, layer, recordNumber); }});
    return rc;
}

} // namespace solvane::undoable
