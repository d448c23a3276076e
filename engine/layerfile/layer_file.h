#pragma once
// Layer file sets: the one on-disk format of all vector data (DM mesh layers, user and
// category layers, the whole-area map).
//
// A layer is a name and a group of files in one directory, "dir/name.ext":
//   sum  80-byte LayerSummary          afg  one deletion flag byte per record
//   lin  line records (12-byte header + 16 bytes per point)   lfp  int32 offset of each line record
//   pnt  32-byte PointRecord           tfg  96-byte TextRecord
//   dbr  48-byte KeyRecord             hgt  int32 per record (never written here)
//   txt  80-byte NameRecord (the whole-area ward-name layer only)
// All values are little-endian; doubles are IEEE binary64, floats binary32. Records are
// numbered from 1 in file order.
//
// Reading checks every count against the file length and the caller's limits: a truncated
// or corrupt file yields the records that are complete and valid, never more.
//
// Return codes (all operations): 0 success; negative values as listed per function.

#include "platform/text.h"
#include "platform/types.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace solvane {

// Geometry types of a layer (offset 0 of the summary).
inline constexpr int kGeometryPoint = 1; // "pnt"
inline constexpr int kGeometryLine = 2;  // "lin" + "lfp"
inline constexpr int kGeometryText = 7;  // "tfg"

inline constexpr int kSummarySize = 80;
inline constexpr int kLineHeaderSize = 12;
inline constexpr int kLinePointSize = 16;
inline constexpr int kPointRecordSize = 32;
inline constexpr int kTextRecordSize = 96;
inline constexpr int kKeyRecordSize = 48;
inline constexpr int kNameRecordSize = 80;
inline constexpr int kTextFieldSize = 48; // text of a TextRecord, NUL included
inline constexpr int kKeyTextSize = 44;   // key text of a KeyRecord, NUL included

// Summary field offsets.
inline constexpr int kSummaryLineCountOffset = 52;
inline constexpr int kSummaryMaxPointsOffset = 56;
inline constexpr int kSummaryPointCountOffset = 60;
inline constexpr int kSummaryTextCountOffset = 76;

// Deletion flags: below 10 live, 10 or more deleted.
inline constexpr int kDeletedFlagStep = 10;
inline bool isLiveFlag(std::int8_t flag) {
    return flag < kDeletedFlagStep;
}
// Deleting adds 10 to a live flag; restoring subtracts 10 from a deleted one; otherwise unchanged.
inline std::int8_t deletedFlag(std::int8_t flag) {
    return isLiveFlag(flag) ? static_cast<std::int8_t>(flag + kDeletedFlagStep) : flag;
}
inline std::int8_t restoredFlag(std::int8_t flag) {
    return isLiveFlag(flag) ? flag : static_cast<std::int8_t>(flag - kDeletedFlagStep);
}

// The "sum" file. Only the fields the system uses are named; the rest are written as 0
// (offset 2 holds 9) and preserved by the count updates, which patch the raw 80 bytes.
struct LayerSummary {
    std::int16_t geometryType = 0;  // offset 0
    std::int16_t version = 9;       // offset 2
    std::int32_t lineCount = 0;     // offset 52
    std::int32_t maxPointCount = 0; // offset 56: bounds the point count of every line record
    std::int32_t pointCount = 0;    // offset 60
    std::int32_t textCount = 0;     // offset 76
};

// Results of the layer-file operations (each operation says which it returns). A writer's result
// must be looked at ([[nodiscard]]); a reader that fails has simply nothing to give.
inline constexpr int kLayerOk = 0;
inline constexpr int kLayerFileError = -1;    // a file does not open or cannot be written
inline constexpr int kLayerBadRecord = -2;    // no such record, a bad point count, a short summary
inline constexpr int kLayerFlagsMissing = -3; // "afg" does not open (record loops)
inline constexpr int kLayerDataMissing = -4;  // the data file does not open
inline constexpr int kLayerSummaryError = -6; // the summary is missing or cannot be written

// Record count of the layer's own geometry type (line, point or text count); 0 for others.
int summaryRecordCount(const LayerSummary& s, int geometryType);

struct LineRecordHeader {
    std::int32_t first = 0;      // DM: element number; user layers: style code
    std::int32_t second = 0;     // DM: feature code; user layers: colour / classification code
    std::int16_t pointCount = 0; // offset 8
    std::int16_t reserved = 0;   // offset 10, not read; 0 in new records
};

struct PointRecord {
    std::int32_t first = 0;  // DM: element number; user symbols: SymbolSizeCode
    std::int32_t second = 0; // DM: feature code; user symbols: colour code
    double x = 0.0;          // east
    double y = 0.0;          // north
    float angle = 0.0f;      // degrees, counter-clockwise
    std::int16_t symbolNumber = 0;
    std::int16_t reserved = 0;
};

struct TextRecord {
    std::int32_t first = 0;      // DM: element number; user texts: ItalicCode
    std::int32_t second = 0;     // DM: feature code; user texts: colour code
    double x = 0.0;              // text origin, east
    double y = 0.0;              // text origin, north
    std::int16_t textKind = 1;   // 1 two-byte text, other values single-byte text
    std::int16_t direction = 0;  // 0 horizontal, above 0 vertical
    float angle = 0.0f;          // string direction, degrees counter-clockwise
    std::int16_t lineNumber = 1; // 1..3 (user texts)
    std::int16_t reserved = 0;   // offset 34
    float height = 0.0f;         // metres on the ground
    float width = 0.0f;
    float spacing = 0.0f;
    std::string text; // CP932 bytes, at most 47 (cut at a character boundary on writing)
};

struct KeyRecord {
    std::int32_t keyNumber = 0;
    std::string keyText; // CP932, at most 43 bytes
};

// Ward-name record of the whole-area "kuname" layer ("txt").
struct NameRecord {
    double x = 0.0;   // offset 8
    double y = 0.0;   // offset 16
    std::string name; // offset 32, two-byte CP932, at most 47 bytes
};

// ---- Encoding and decoding of single records (shared by every reader and writer) ----

std::string encodeSummary(const LayerSummary& s);
LayerSummary decodeSummary(std::string_view bytes80);
std::string encodeLineRecord(const LineRecordHeader& h, const PlanePoint* points, int n);
std::string encodePointRecord(const PointRecord& r);
PointRecord decodePointRecord(std::string_view bytes32);
std::string encodeTextRecord(const TextRecord& r);
TextRecord decodeTextRecord(std::string_view bytes96);
std::string encodeKeyRecord(const KeyRecord& r);
KeyRecord decodeKeyRecord(std::string_view bytes48);
std::string encodeNameRecord(const NameRecord& r);
NameRecord decodeNameRecord(std::string_view bytes80);

// ---- Reading ----

// "dir/layer.ext".
std::string layerPath(std::string_view dir, std::string_view layer, std::string_view ext);

// 1 if the "sum" file opens for reading, else 0.
int layerExists(std::string_view dir, std::string_view layer);
// Record count of the summary for geometry type 1 (offset 60), 2 (52) or 7 (76); 0 when the
// layer does not exist or the type is another one.
int readLayerCount(std::string_view dir, std::string_view layer, int geometryType);
// 0, -1 summary missing, -2 summary shorter than 80 bytes.
int readLayerSummary(std::string_view dir, std::string_view layer, LayerSummary& out);
// The deletion flags of the first `count` records; fewer when "afg" is shorter.
// 0, -1 "afg" missing.
int readDeletionFlags(std::string_view dir, std::string_view layer, int count, std::vector<std::int8_t>& out);

// Which records a reader wants.
enum class RecordFilter { Live, Deleted, All };

// Caps a reader applies on top of the file lengths (a reader's buffer capacities).
struct LayerReadLimits {
    int maxRecords = 1 << 24;
    int maxPoints = 32767;
};
// The user and category layers: 10,000 records of at most 356 points.
inline constexpr LayerReadLimits kUserLayerLimits{10000, 356};

// Visitors return true to continue, false to stop. recordNumber is 1-based.
using LineVisitor = std::function<bool(int recordNumber, std::int8_t flag, const LineRecordHeader& h,
                                       const PlanePoint* points)>;
using PointVisitor = std::function<bool(int recordNumber, std::int8_t flag, const PointRecord& r)>;
using TextVisitor = std::function<bool(int recordNumber, std::int8_t flag, const TextRecord& r)>;

// The reading pattern of every layer reader: the summary (missing: nothing to do), its count
// (0: nothing to do; a line layer whose largest point count is below minPoints is empty too),
// the flags, then the data file in order, skipping records by their flag.
//
// Results: 0 (also for an empty layer), -1 summary missing, -3 "afg" missing, -4 data file
// missing. The record count is the smallest of the summary count, the flags present, the
// complete records in the data file and limits.maxRecords. A line record whose point count is
// negative or above the summary's largest point count (or limits.maxPoints) ends the reading:
// the records before it are delivered.
int readLineLayer(std::string_view dir, std::string_view layer, RecordFilter filter, const LineVisitor& visit,
                  const LayerReadLimits& limits = {}, int minPoints = 1);
int readPointLayer(std::string_view dir, std::string_view layer, RecordFilter filter,
                   const PointVisitor& visit, const LayerReadLimits& limits = {});
int readTextLayer(std::string_view dir, std::string_view layer, RecordFilter filter, const TextVisitor& visit,
                  const LayerReadLimits& limits = {});

// One line record by record number through "lfp". 0, -1 missing files, -2 no such record or corrupt.
int readLineRecord(std::string_view dir, std::string_view layer, int recordNumber, LineRecordHeader& header,
                   std::vector<PlanePoint>& points, const LayerReadLimits& limits = {});
// One fixed-size record by number. 0, -1 file missing, -2 no such record.
int readPointRecord(std::string_view dir, std::string_view layer, int recordNumber, PointRecord& out);
int readTextRecord(std::string_view dir, std::string_view layer, int recordNumber, TextRecord& out);
// All key records of "dbr" (size / 48, capped by maxRecords). 0, -1 missing.
int readKeyRecords(std::string_view dir, std::string_view layer, std::vector<KeyRecord>& out,
                   int maxRecords = 1 << 24);

// The whole-area layers, which have no "afg": every record of "kutown" (line layer: "sum" +
// "lin") and of "kuname" ("sum" count at offset 76 + 80-byte records in "txt").
// 0, -1 summary missing, -4 data file missing.
int readWholeAreaLines(std::string_view dir, std::string_view layer, const LineVisitor& visit,
                       const LayerReadLimits& limits = {});
int readNameRecords(std::string_view dir, std::string_view layer, std::vector<NameRecord>& out,
                    const LayerReadLimits& limits = {});

// ---- Low-level writers (one open and close per call) ----

// Counts every write and append of the writers below; readers that keep layers in memory
// compare it to know when the files may have changed.
std::uint64_t layerFileWrites();

// A new 80-byte summary with the geometry type, 9 and zeros. 0, -1 cannot create.
[[nodiscard]] int createLayerSummaryUnchecked(std::string_view dir, std::string_view layer, int geometryType);
// Appends header + n points to "lin" (n = header.pointCount, which must match points.size()),
// the old end of "lin" to "lfp", a 0 flag to "afg"; the summary's line count + 1 and its
// largest point count raised to n. 0, -1 a file does not open, -2 bad point count,
// -6 summary missing or unwritable.
[[nodiscard]] int appendLineRecordUnchecked(std::string_view dir, std::string_view layer,
                                            const LineRecordHeader& header,
                                            const std::vector<PlanePoint>& points);
// 0, -1 a file does not open, -6 summary missing or unwritable.
[[nodiscard]] int appendPointRecordUnchecked(std::string_view dir, std::string_view layer,
                                             const PointRecord& record);
[[nodiscard]] int appendTextRecordUnchecked(std::string_view dir, std::string_view layer,
                                            const TextRecord& record);
// Appends 48 bytes to "dbr"; no summary change, no flag. 0, -1.
[[nodiscard]] int appendKeyRecordUnchecked(std::string_view dir, std::string_view layer,
                                           std::int32_t keyNumber, std::string_view keyText);

// Flag changes: open "afg" for update, read byte recordNumber - 1, write the changed byte back
// in place. 0, -1 "afg" does not open for update (missing or not writable) or the write failed,
// -2 record number outside the file.
[[nodiscard]] int markDeletedUnchecked(std::string_view dir, std::string_view layer, int recordNumber);
[[nodiscard]] int markRestoredUnchecked(std::string_view dir, std::string_view layer, int recordNumber);
// Sets the flag byte to a given value (used for DM element edits and tests).
[[nodiscard]] int setDeletionFlag(std::string_view dir, std::string_view layer, int recordNumber,
                                  std::int8_t flag);

// ---- Bulk writer: a layer built in memory and written in one go (the data generator) ----

class LayerBuffer {
public:
    explicit LayerBuffer(int geometryType) : geometryType_(geometryType) {}
    int geometryType() const { return geometryType_; }
    int recordCount() const { return static_cast<int>(flags_.size()); }
    int maxPointCount() const { return maxPoints_; }

    // Line layers only. The header's point count is set from n.
    void addLine(LineRecordHeader header, const PlanePoint* points, int n, std::int8_t flag = 0);
    void addLine(const LineRecordHeader& header, const std::vector<PlanePoint>& points,
                 std::int8_t flag = 0) {
        addLine(header, points.data(), static_cast<int>(points.size()), flag);
    }
    void addPoint(const PointRecord& r, std::int8_t flag = 0);
    void addText(const TextRecord& r, std::int8_t flag = 0);

    // Writes "sum", "afg" (unless withFlags is false) and the data files. Nothing is written
    // for an empty buffer unless writeEmpty. 0, -1 a file cannot be written.
    int write(std::string_view dir, std::string_view layer, bool withFlags = true,
              bool writeEmpty = false) const;

private:
    int geometryType_;
    int maxPoints_ = 0;
    std::string data_;
    std::string offsets_;
    std::vector<std::int8_t> flags_;
};

// Writes a "kuname"-style name layer: "sum" (count at offset 76, type 7) and "txt". 0, -1.
[[nodiscard]] int writeNameLayer(std::string_view dir, std::string_view layer,
                                 const std::vector<NameRecord>& names);

} // namespace solvane
