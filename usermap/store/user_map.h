#pragma once
// The user-map store: the user layers and the category layers, kept as layer file sets
// (engine/layerfile/layer_file.h) of fixed-size records in one directory. There is no
// in-memory model: every operation opens the files of one layer, reads or writes them and
// closes them again. Deleting an object only flags it; purgeLayer removes flagged records.
//
// Layers of the user map: "Usurf" shapes, "Uarrow" arrows, "Ucapsl" enclosing marks,
// "Uhome" buildings (line layers), "Utext" texts (text layer), "Usym" symbols (point layer).
// Layers of category N: "cg<N>srf", "cg<N>txt", "cg<N>csl", "cg<N>arw", "cg<N>sym".
//
// Capacities: a layer holds at most 10,000 records and a line record at most 356 points;
// a write that would go beyond either is refused and changes nothing.
//
// The record operations live in namespace usermap and are called qualified
// (usermap::appendLineRecord). They add to the layer-file module's unchecked writers
// (appendLineRecordUnchecked, markDeletedUnchecked and the other ...Unchecked writers) the
// store's capacities, the consistency checks and the whole-file rewrites through temporary files.
//
// Return codes (every operation): 0 success, or
//   -1 a file does not open or cannot be written (appends, flags, replacements)
//   -2 no such record, a bad point count, or a line layer without records (replaceLineRecord)
//   -4 the layer's data file does not open (purge, replacement)
//   -5 a temporary file cannot be written or renamed into place (purge, replacement)
//   -6 the summary is missing, short or cannot be written
//   -7 the layer's files disagree with its summary (truncated or corrupt): nothing was written
//   -8 beyond a capacity (10,000 records per layer, 356 points per line record)
// A failed operation leaves the layer as readers saw it before. Every change of several files
// is committed as a whole (layer_commit.h): a crash at any moment leaves the layer as it was
// before or as it is after the change, once recoverUserMapStore (at start-up) or the next
// operation on the layer has run.

#include "engine/layerfile/layer_file.h"
#include "platform/types.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace solvane {

class Ui;

inline constexpr int kUserLayerRecordCapacity = 10000;

// The commit record of a change to several layers at once (an import writes them with
// writeFilesTogether of platform/files.h); recoverUserMapStore completes it first.
inline constexpr const char* kMultiLayerCommitName = "userimport.cmt";
inline constexpr int kUserLinePointCapacity = 356;

inline constexpr int kStoreFileError = -1;
inline constexpr int kStoreBadRecord = -2;
inline constexpr int kStoreDataMissing = -4;
inline constexpr int kStoreTempFailed = -5;
inline constexpr int kStoreSummaryError = -6;
inline constexpr int kStoreInconsistent = -7;
inline constexpr int kStoreCapacity = -8;

// Layer names of the user map.
inline constexpr const char* kUserShapeLayer = "Usurf";
inline constexpr const char* kUserTextLayer = "Utext";
inline constexpr const char* kUserArrowLayer = "Uarrow";
inline constexpr const char* kUserMarkLayer = "Ucapsl";
inline constexpr const char* kUserBuildingLayer = "Uhome";
inline constexpr const char* kUserSymbolLayer = "Usym";

// Building classification codes (offset 4 of a "Uhome" record; offset 0 holds 1).
inline constexpr int kBuildingOrdinary = 3001; // 普通
inline constexpr int kBuildingSolid = 3002;    // 堅牢

// Object kinds of a category.
enum class CategoryLayerKind { Shape, Text, Mark, Arrow, Symbol };
// "cg<N>srf", "cg<N>txt", "cg<N>csl", "cg<N>arw", "cg<N>sym".
std::string categoryLayerName(int categoryNumber, CategoryLayerKind kind);
// Geometry type of a kind's layer: 2 for shapes, marks and arrows, 7 texts, 1 symbols.
int categoryLayerGeometry(CategoryLayerKind kind);

// ---- Lifecycle ----

// Working buffers of the editing and display commands, allocated by initUserMap with the
// store's capacities.
struct UserMapBuffers {
    std::vector<std::int8_t> flags[2];        // 10,000 flag bytes each
    std::vector<PlanePoint> points[3];        // 356 points each
    std::vector<DevicePoint> devicePoints[3]; // 356 device points each
    std::string text;                         // 5,001 bytes
    std::string work[2];                      // 4,000 bytes each
};

// Start-up: -1 when already initialised; -2 when the flag and point buffers cannot be
// allocated, -3 when the device-point and text buffers cannot (the first group is freed
// again). Then takes the "USRMAP" directory of the path file ("." when absent), repairs its
// layers (recoverUserMapStore, the repairs go to standard error) and marks the store
// initialised. The overload with a directory uses that directory instead.
int initUserMap();
int initUserMap(std::string_view directory);
// Shutdown: frees the buffers if initialised; the deleted-object counter starts again at 0.
void releaseUserMap();
bool userMapInitialised();

// Brings every user and category layer of dir into a state that one of its operations left
// complete: a change whose commit record was written is completed, the files of a change that
// was not committed are removed, bytes beyond the counted records are cut off. States that
// earlier versions left when they were stopped are repaired as well: a purge whose files were
// partly renamed is completed when its data file is in place and discarded otherwise, a stale
// offset file is rebuilt from the line data, a counted record whose flag was never written is
// taken back, and a missing or short summary is rebuilt from the data files (records without
// a flag are kept as deleted). Data that none of these explain is left as it is (writes to
// such a layer are refused with -7). Returns one line per repair.
std::vector<std::string> recoverUserMapStore(std::string_view dir);
// The store's directory ("." before initUserMap).
const std::string& userMapDirectory();
// The working buffers (empty before initUserMap).
UserMapBuffers& userMapBuffers();

// Start-up step 19 ("initialise the user map", failure code -12) and release step 6, plus a
// line for "solvane-tool info" with the record counts of the user layers.
void registerUserMapSteps();

// The deleted-object counter: 0 at start-up; every delete command adds 1 (the flags that an
// arrow merge sets do not count). usermap::deleteObject counts its deletions itself;
// usermap::undoObjectDeletion takes one back.
void noteObjectDeleted();
int deletedObjectCount();

// The numbers of the defined categories in definition order, for the exit purge. The category
// definitions set the source when they are read; without one no category layer is purged.
void setCategoryNumberSource(std::function<std::vector<int>()> source);

namespace usermap {

using solvane::layerExists;
using solvane::readLayerCount;

// A new empty layer: the 80-byte summary with the geometry type, 9 and zeros. A layer whose
// complete summary is already there is left as it is (0): an existing layer is never reset.
// Data files of a layer without a summary get their summary rebuilt instead (see
// recoverUserMapStore); files without a data file are the rest of an interrupted removal and
// are removed. -1 the summary cannot be written.
[[nodiscard]] int createLayerSummary(std::string_view dir, std::string_view layer, int geometryType);

// Appends one record and its 0 flag, and counts it in the summary (the summary last, so that
// an interrupted append never counts a record it did not finish). Before writing, the layer is
// repaired as at start-up; files that still disagree with the count refuse the append (-7). The summary's
// geometry type must be the record's (else -2). appendLineRecord needs 2..356 points
// (header.pointCount == points.size(), else -2; above 356 -8); every append gives -8 on a
// layer that already holds 10,000 records.
[[nodiscard]] int appendLineRecord(std::string_view dir, std::string_view layer,
                                   const LineRecordHeader& header, const std::vector<PlanePoint>& points);
[[nodiscard]] int appendPointRecord(std::string_view dir, std::string_view layer, const PointRecord& record);
[[nodiscard]] int appendTextRecord(std::string_view dir, std::string_view layer, const TextRecord& record);
// One KeyRecord appended to "dbr" (no summary change, no flag); -8 at 10,000 key records.
// When "dbr" holds fewer keys than the layer's records before the last one (an input stopped
// between its object and its key), empty key records fill the gap first, so that the key
// stays beside its object.
[[nodiscard]] int appendKeyRecord(std::string_view dir, std::string_view layer, std::int32_t keyNumber,
                                  std::string_view keyText);
// Writes a KeyRecord at position recordNumber (1..10,000) of "dbr", extending the file with
// empty key records when it is shorter; the file must exist (-1). -2 for a bad position.
[[nodiscard]] int replaceKeyRecord(std::string_view dir, std::string_view layer, int recordNumber,
                                   std::int32_t keyNumber, std::string_view keyText);
// As replaceKeyRecord for keys.size() positions from firstRecord on, as one change; -2 when a
// position would lie beyond 10,000.
[[nodiscard]] int writeKeyRecords(std::string_view dir, std::string_view layer, int firstRecord,
                                  const std::vector<KeyRecord>& keys);
// The number of whole key records in "dbr" (0 without the file).
int keyRecordCount(std::string_view dir, std::string_view layer);
// Takes back the key records appended after the first count: "dbr" is cut to count records. A
// file of count records or fewer (or none) is left as it is. The objects past the cut keep no
// key; the next append supplies empty ones for them (appendKeyRecord). -1 the file cannot be cut.
[[nodiscard]] int cutKeyRecords(std::string_view dir, std::string_view layer, int count);

// Overwrites record recordNumber (1..count of the summary) of "pnt" or "tfg"; the data file is
// rewritten through "qpn" / "qtf". -2 no such record, -7 data file shorter than the record.
[[nodiscard]] int replaceFixedRecord(std::string_view dir, std::string_view layer, int recordNumber,
                                     const PointRecord& record);
[[nodiscard]] int replaceFixedRecord(std::string_view dir, std::string_view layer, int recordNumber,
                                     const TextRecord& record);

// Replaces line record recordNumber by header + points (2..356 points; the count may change).
// The summary's largest point count is raised first when the new count exceeds it; "lin" is
// rewritten through "qli" and "lfp" rebuilt. -2 empty layer (count <= 0 or largest <= 1) or no
// such record, -7 when a record before the end cannot be read (nothing is written).
[[nodiscard]] int replaceLineRecord(std::string_view dir, std::string_view layer, int recordNumber,
                                    const LineRecordHeader& header, const std::vector<PlanePoint>& points);

// Flag changes of record recordNumber (1..count of the summary): deleting adds 10 to a live
// flag, restoring subtracts 10 from a deleted one, otherwise nothing changes. A flag file
// shorter than the count is repaired first (see recoverUserMapStore). -1 "afg" does not open,
// -2 no such record, -6 no summary.
[[nodiscard]] int markDeleted(std::string_view dir, std::string_view layer, int recordNumber);
[[nodiscard]] int markRestored(std::string_view dir, std::string_view layer, int recordNumber);
// The state of a record's flag: 1 live (records beyond a short flag file count as live), 0
// deleted, -1 for a number below 1 or without a flag file.
int recordLiveness(std::string_view dir, std::string_view layer, int recordNumber);
// The delete command's deletion: markDeleted, and the deleted-object counter up by one when a
// live record was flagged. undoObjectDeletion takes it back: markRestored, and the counter down
// by one (never below 0) when a deleted record was restored.
[[nodiscard]] int deleteObject(std::string_view dir, std::string_view layer, int recordNumber);
[[nodiscard]] int undoObjectDeletion(std::string_view dir, std::string_view layer, int recordNumber);

// Removes the deleted records of a layer of geometry type 1, 2 or 7 and renumbers the others;
// "dbr" and "hgt" are compacted alongside. A layer without a summary or without records, or
// whose records are all deleted, loses all its files. Records beyond the flag file count as
// live. Every new file is written beside the old one first ("qpn", "qtf", "qli", "qfp", "qdr",
// "qhg", "qfg", "qsm"), then a commit record makes the change count and the files are renamed
// into place (layer_commit.h). -7 when the data file holds
// fewer readable records than the summary counts (nothing is changed), -8 for a layer of more
// than 10,000 records, -6 when the summary exists but is short, -2 for another geometry type
// than the summary's (nothing is changed).
[[nodiscard]] int purgeLayer(std::string_view dir, std::string_view layer, int geometryType);

// Purges "Usurf", "Utext", "Uarrow", "Ucapsl", "Uhome", "Usym", then for every category number
// "cg%dsrf", "cg%dtxt", "cg%darw", "cg%dcsl", "cg%dsym". Every layer is tried; the result is
// the first failure or 0.
[[nodiscard]] int purgeAllLayers(std::string_view dir, const std::vector<int>& categoryNumbers);

} // namespace usermap

// The exit purge in the store's directory with the categories of the category source.
[[nodiscard]] int purgeAllLayers();

// The question of the exit command: when the deleted-object counter is above 0 and a layer of
// the purge still holds a deleted record (not everything deleted was restored again), asks
// "削除されたユーザマップをファイルから抹消してよいですか" (Yes/No) and on Yes runs
// purgeAllLayers(). Returns 1 when it purged, 0 when it asked nothing or the answer was No,
// or the negative result of the purge, which it reports to the user. The caller quits
// afterwards in every case.
int confirmUserMapPurge(Ui& ui);

// Picking of the shadow and building-copy commands, in the store's directory: the first live
// record (file order) whose bounding box meets the current view and whose polygon contains p.
// findUserShapeAt ("Usurf") returns its record number, or -1 when none;
// findUserBuildingAt ("Uhome") returns 1 on a hit, else 0. Header and points are filled on a hit.
int findUserShapeAt(PlanePoint p, LineRecordHeader& header, std::vector<PlanePoint>& points);
int findUserBuildingAt(PlanePoint p, LineRecordHeader& header, std::vector<PlanePoint>& points);

} // namespace solvane
