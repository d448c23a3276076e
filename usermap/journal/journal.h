#pragma once
// The store's writing operations with their undo steps: each calls the operation of the same
// name of the user-map store (usermap/store/user_map.h) and, when it succeeded and changed the
// files, records in the undo journal (core/undo/undo.h) how to take the change back and make
// it again through the store's own operations:
//   an append  -> undo: the new record is flagged deleted; redo: restored
//   a deletion -> undo: restored; redo: deleted again (only when the record was live)
//   a restore  -> the other way round (only when the record was deleted)
//   a key append -> undo: "dbr" cut back to its keys before; redo: the keys written again
//   a replacement of a record or a key -> the old record or key written back, and the new one
//   the delete command's deletion -> undo: restored, the deleted-object counter one lower;
//                                    redo: deleted and counted again
// Return codes are the store's.

#include "usermap/store/user_map.h"

namespace solvane::undoable {

[[nodiscard]] int appendLineRecord(std::string_view dir, std::string_view layer,
                                   const LineRecordHeader& header, const std::vector<PlanePoint>& points);
[[nodiscard]] int appendPointRecord(std::string_view dir, std::string_view layer, const PointRecord& record);
[[nodiscard]] int appendTextRecord(std::string_view dir, std::string_view layer, const TextRecord& record);
[[nodiscard]] int appendKeyRecord(std::string_view dir, std::string_view layer, std::int32_t keyNumber,
                                  std::string_view keyText);
[[nodiscard]] int replaceKeyRecord(std::string_view dir, std::string_view layer, int recordNumber,
                                   std::int32_t keyNumber, std::string_view keyText);
[[nodiscard]] int replaceFixedRecord(std::string_view dir, std::string_view layer, int recordNumber,
                                     const PointRecord& record);
[[nodiscard]] int replaceFixedRecord(std::string_view dir, std::string_view layer, int recordNumber,
                                     const TextRecord& record);
[[nodiscard]] int replaceLineRecord(std::string_view dir, std::string_view layer, int recordNumber,
                                    const LineRecordHeader& header, const std::vector<PlanePoint>& points);
[[nodiscard]] int markDeleted(std::string_view dir, std::string_view layer, int recordNumber);
[[nodiscard]] int markRestored(std::string_view dir, std::string_view layer, int recordNumber);
[[nodiscard]] int deleteObject(std::string_view dir, std::string_view layer, int recordNumber);

// What a command wrote to a layer past its state before, taken back as one step: the records
// after before.records are flagged deleted (restored on redo), the key records after
// before.keys are cut off (written again on redo). For writers that append outside the
// operations above (the imports, which commit several layers at once).
struct LayerMark {
    int records = 0; // the layer's record count before
    int keys = 0;    // its key record count before
};
LayerMark layerMark(std::string_view dir, std::string_view layer, int geometryType);
void recordAppendsSince(std::string_view dir, std::string_view layer, int geometryType, LayerMark before);

} // namespace solvane::undoable
