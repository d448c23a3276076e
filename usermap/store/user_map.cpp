/*
 * Keeps map objects in layers of several files each and makes those files agree through appends,
 * replacements, deletions and purges. A record change first settles the layer, reads its summary
 * again and checks the request against it, then either appends and raises the count or hands
 * rewritten files to commitLayerChange. Deleting a record changes just its flag byte; a purge
 * later rewrites the layer without such records and so renumbers the ones that stay. One
 * process-wide state holds the directory, the shared buffers and the deletion count behind the
 * purge question. initUserMap sets that directory, so it comes before the functions that take
 * none.
 */
#include "usermap/store/user_map.h"

#include "usermap/store/layer_commit.h"

#include "platform/module_state.h"

#include "core/config/syspath.h"
#include "core/geometry/plane_geometry.h"
#include "core/startup/engine.h"
#include "engine/view/view_transform.h"
#include "platform/binio.h"
#include "platform/files.h"
#include "platform/ui.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <limits>
#include <new>
#include <optional>
#include <set>

namespace solvane {
namespace {

// Process-wide state of the store. releaseUserMap empties the buffers, the deletion count and the
// initialised flag but keeps the directory and the category source, while the reset at the end of
// the file replaces the whole object.
struct UserMapState {
    bool initialised = false;
    std::string directory = ".";
    UserMapBuffers buffers;
    int deletedObjects = 0;
    // May be empty: both users test it before the call and then work on the fixed layers alone.
    std::function<std::vector<int>()> categoryNumbers;
};

UserMapState& state() {
    static UserMapState s;
    return s;
}

// Runs a store operation; a shortage of memory is reported as -2 and changes nothing that the
// operation had not already committed.
template <typename Fn> int guarded(Fn&& fn) {
    // Only a failed allocation is turned into a result code; any other exception passes on to the
    // caller.
    try {
        return fn();
    } catch (const std::bad_alloc&) {
        return kStoreBadRecord;
    }
}

void logStoreRepairs(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) std::cerr << "user map: " << line << "\n";
}

// ---- Raw bytes ----

std::int32_t getI32At(std::string_view buf, size_t offset) {
    // Reads four little-endian bytes; 01 02 00 00 gives 513. The cast to unsigned char stops a
    // byte above 127 from spreading its sign over the higher bits. The caller must make sure that
    // offset + 4 lies within the buffer.
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<std::uint32_t>(static_cast<unsigned char>(buf[offset + i])) << (8 * i);
    return static_cast<std::int32_t>(v);
}

void putI32At(std::string& buf, size_t offset, std::int32_t v) {
    for (int i = 0; i < 4; ++i)
        buf[offset + i] = static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFF);
}

std::int16_t getI16At(std::string_view buf, size_t offset) {
    std::uint16_t v = static_cast<std::uint16_t>(static_cast<unsigned char>(buf[offset]) |
                                                 (static_cast<unsigned char>(buf[offset + 1]) << 8));
    return static_cast<std::int16_t>(v);
}

// The summary's ten count fields (offsets 40..76).
constexpr size_t kSummaryCountsOffset = 40;

// One summary file as raw bytes, filled when rc is 0. The accessors read at fixed offsets without
// a length check, so rc has to be tested before they are used. Changed summaries are made from a
// copy of these bytes, which carries the untouched fields over.
struct RawSummary {
    int rc = 0; // 0, -1 missing, -2 short
    std::string bytes;
    int geometryType() const { return getI16At(bytes, 0); }
    int count(int geometryType) const { return summaryRecordCount(decodeSummary(bytes), geometryType); }
    int largest() const { return getI32At(bytes, kSummaryMaxPointsOffset); }
};

RawSummary readSummary(std::string_view dir, std::string_view layer) {
    RawSummary s;
    auto raw = readWholeFile(layerPath(dir, layer, "sum"));
    if (!raw) {
        s.rc = -1;
    } else if (raw->size() < static_cast<size_t>(kSummarySize)) {
        s.rc = -2;
    } else {
        // Bytes beyond the summary size are dropped, so a summary written back from this copy has
        // exactly kSummarySize bytes.
        raw->resize(kSummarySize);
        s.bytes = std::move(*raw);
    }
    return s;
}

int writeSummary(std::string_view dir, std::string_view layer, const std::string& bytes) {
    return writeFileAtomically(layerPath(dir, layer, "sum"), bytes) == 0 ? 0 : kStoreSummaryError;
}

// Null means a geometry type without a data file. purge and removeLayerFiles test for it; the
// append and replace paths pass one of the three known types.
const char* dataExtension(int geometryType) {
    switch (geometryType) {
    case kGeometryPoint:
        return "pnt";
    case kGeometryLine:
        return "lin";
    case kGeometryText:
        return "tfg";
    default:
        return nullptr;
    }
}

// Meant for point and text layers. Line records vary in length with their point count and are
// measured by walkLines instead.
int fixedRecordSize(int geometryType) {
    return geometryType == kGeometryPoint ? kPointRecordSize : kTextRecordSize;
}

long long sizeOf(const std::string& path) {
    return fileSize(path);
}

// ---- Line records in memory ----

struct LineSpan {
    size_t offset = 0;
    size_t size = 0;
    int pointCount = 0;
};

// Walks count line records from the start of "lin" content. False when a record is short or
// its point count is negative or above maxPoints.
bool walkLines(std::string_view lin, int count, int maxPoints, std::vector<LineSpan>& spans) {
    // A false result can leave spans partly filled, so callers drop them. Bytes after the last
    // counted record are not looked at, and a count of zero or less gives no spans and true.
    spans.clear();
    spans.reserve(static_cast<size_t>(std::max(count, 0)));
    size_t pos = 0;
    for (int i = 0; i < count; ++i) {
        // pos never passes the end of the data, because each record is checked before pos moves
        // on, so this unsigned subtraction cannot wrap around.
        if (lin.size() - pos < static_cast<size_t>(kLineHeaderSize)) return false;
        // The point count comes from the record itself and decides its length, so it is checked
        // against maxPoints before any size is worked out from it.
        int n = getI16At(lin, pos + 8);
        if (n < 0 || n > maxPoints) return false;
        size_t size = kLineHeaderSize + static_cast<size_t>(n) * kLinePointSize;
        if (lin.size() - pos < size) return false;
        spans.push_back({pos, size, n});
        pos += size;
    }
    return true;
}

std::string offsetBytes(std::int32_t offset) {
    std::string b(4, '\0');
    putI32At(b, 0, offset);
    return b;
}

// ---- Consistency of a layer before a change ----

// Every store operation first completes or discards an interrupted change of its layer and
// cuts off what an unfinished append left behind; what it repairs goes to the log.
// 0, or -7 when the layer's files still disagree (a change would build on them).
int settle(std::string_view dir, std::string_view layer, int geometryType) {
    std::vector<std::string> report;
    // The quick check keeps the cost of an ordinary operation low; the walk through the whole
    // layer is done by recoverUserMapStore. A layer left as it is (1) and a failed repair (-1)
    // both end as kStoreInconsistent.
    int rc = usermap::repairLayer(dir, layer, geometryType, false, &report);
    logStoreRepairs(report);
    return rc == 0 ? 0 : kStoreInconsistent;
}

// The checks every append shares: a complete summary of the record's geometry type, room for
// one more record, and files that agree with the count. The current count, or a negative result.
int prepareAppend(std::string_view dir, std::string_view layer, int geometryType, RawSummary& s) {
    const int settled = settle(dir, layer, geometryType);
    // The summary is read after settle because the repair may have rewritten it. A missing summary
    // or a wrong geometry type is reported ahead of a failed settle, so the caller gets the more
    // exact reason.
    s = readSummary(dir, layer);
    if (s.rc < 0) return kStoreSummaryError;
    if (s.geometryType() != geometryType) return kStoreBadRecord;
    if (settled < 0) return settled;
    int count = s.count(geometryType);
    if (count < 0) return kStoreInconsistent;
    if (count >= kUserLayerRecordCapacity) return kStoreCapacity;
    const std::string data = layerPath(dir, layer, dataExtension(geometryType));
    // The new record's number is count + 1 and its parts are found by position, so each file must
    // end exactly at the counted records. With 3 line records "afg" has to hold 3 bytes and "lfp"
    // 12. A missing file counts as empty, which fits a layer with no records yet.
    if (std::max(fileSize(layerPath(dir, layer, "afg")), 0LL) != count) return kStoreInconsistent;
    if (geometryType == kGeometryLine) {
        if (std::max(fileSize(layerPath(dir, layer, "lfp")), 0LL) != 4LL * count) return kStoreInconsistent;
    } else if (std::max(fileSize(data), 0LL) !=
               static_cast<long long>(count) * fixedRecordSize(geometryType)) {
        return kStoreInconsistent;
    }
    return count;
}

// Appends one record: the data, its offset (line layers) and its flag go in first, then the
// summary's new count, written atomically, makes the record part of the layer. An append cut
// off before that leaves bytes beyond the counted records, which the next operation removes.
int appendRecord(std::string_view dir, std::string_view layer, int geometryType, const std::string& record,
                 int pointCount) {
    RawSummary s;
    int count = prepareAppend(dir, layer, geometryType, s);
    if (count < 0) return count;
    const std::string data = layerPath(dir, layer, dataExtension(geometryType));
    if (geometryType == kGeometryLine && s.largest() < 0) return kStoreInconsistent;
    long long offset = 0;
    // offset receives the place in the data file where the record begins; for a line layer it
    // becomes the record's entry in "lfp".
    if (!appendFileDurably(data, record, &offset)) return kStoreFileError;
    if (geometryType == kGeometryLine) {
        // Offsets are stored in 32 bits, so a line record that would start beyond 2147483647
        // cannot be addressed. The bytes just added stay uncounted.
        if (offset > std::numeric_limits<std::int32_t>::max()) return kStoreBadRecord;
        if (!appendFileDurably(layerPath(dir, layer, "lfp"), offsetBytes(static_cast<std::int32_t>(offset))))
            return kStoreFileError;
    }
    if (!appendFileDurably(layerPath(dir, layer, "afg"), std::string_view("\0", 1))) return kStoreFileError;
    // Built from the summary that prepareAppend read after settling, so the other counts and
    // fields stay as they were on disk.
    std::string summary = s.bytes;
    putI32At(summary,
             geometryType == kGeometryLine    ? kSummaryLineCountOffset
             : geometryType == kGeometryPoint ? kSummaryPointCountOffset
                                              : kSummaryTextCountOffset,
             count + 1);
    // The largest point count is only ever raised by an append. walkLines rejects records above
    // it, so a longer record saved without this would make the layer unreadable to purge and
    // replaceLine.
    if (geometryType == kGeometryLine && s.largest() < pointCount)
        putI32At(summary, kSummaryMaxPointsOffset, pointCount);
    return writeSummary(dir, layer, summary);
}

// Deletes or restores one record by changing its byte in "afg"; the record's data and number stay,
// which is what makes a restore possible.
int changeFlag(std::string_view dir, std::string_view layer, int recordNumber, bool restore) {
    RawSummary s0 = readSummary(dir, layer);
    // The first summary read serves only to tell settle the geometry type, 0 when there is none.
    // The result of settle is not used: the number is checked below against both the fresh count
    // and the size of the flag file.
    settle(dir, layer, s0.rc == 0 ? s0.geometryType() : 0);
    RawSummary s = readSummary(dir, layer);
    if (s.rc < 0) return kStoreSummaryError;
    int count = s.count(s.geometryType());
    if (recordNumber < 1 || recordNumber > count) return kStoreBadRecord;
    // The whole flag file is written back atomically and flushed: the change is on the disk
    // when the command ends.
    const std::string afg = layerPath(dir, layer, "afg");
    auto flags = readWholeFile(afg);
    if (!flags) return kStoreFileError;
    if (static_cast<size_t>(recordNumber) > flags->size()) return kStoreBadRecord;
    char& flag = (*flags)[static_cast<size_t>(recordNumber - 1)];
    const std::int8_t now =
        restore ? restoredFlag(static_cast<std::int8_t>(flag)) : deletedFlag(static_cast<std::int8_t>(flag));
    // Deleting a deleted record or restoring a live one succeeds without a write. deleteObject and
    // undoObjectDeletion therefore look at the earlier state themselves before they count.
    if (now == static_cast<std::int8_t>(flag)) return 0;
    flag = static_cast<char>(now);
    return writeFileAtomically(afg, *flags) == 0 ? 0 : kStoreFileError;
}

// Removes every file of a layer, the summary first (without it the layer is empty for every
// reader), as one committed change.
int removeLayerFiles(std::string_view dir, std::string_view layer, int geometryType) {
    std::vector<const char*> removals{"sum", "afg"};
    if (geometryType == kGeometryLine) {
        removals.push_back("lin");
        removals.push_back("lfp");
    } else if (const char* ext = dataExtension(geometryType)) {
        removals.push_back(ext);
    }
    // Entries in these two files belong to records by position alone. Left behind, they would
    // attach themselves to the first records of a new layer of the same name.
    removals.push_back("dbr");
    removals.push_back("hgt");
    return usermap::commitLayerChange(dir, layer, {}, removals);
}

// Keeps the fixed-size records of content at the live positions (positions beyond the flags
// and partial records at the end are left out).
std::string keepLive(std::string_view content, size_t recordSize, const std::vector<int>& newNumber) {
    // With newNumber {1, -1, 2} and a record size of 4, bytes 0 to 3 and 8 to 11 are kept. The
    // order does not change, so the kept entries still line up with the renumbered records.
    size_t n = std::min(content.size() / recordSize, newNumber.size());
    std::string out;
    for (size_t i = 0; i < n; ++i)
        if (newNumber[i] > 0) out.append(content.substr(i * recordSize, recordSize));
    return out;
}

// Rewrites a layer without its deleted records and renumbers the rest from 1 without gaps. All new
// files are built in memory and handed over as one change, so an early return here leaves the
// layer as settle left it. A layer with nothing live is removed altogether.
int purge(std::string_view dir, std::string_view layer, int geometryType) {
    const char* dataExt = dataExtension(geometryType);
    if (!dataExt) return kStoreBadRecord;
    const int settled = settle(dir, layer, geometryType);
    RawSummary s = readSummary(dir, layer);
    if (s.rc == -2) return kStoreSummaryError;
    // A layer of another geometry type is not this purge's to touch.
    if (s.rc == 0 && s.geometryType() != geometryType) return kStoreBadRecord;
    // settle reports a missing data file as a mere disagreement; this gives the caller the more
    // exact code.
    if (settled < 0 && s.rc == 0 && !fileExists(layerPath(dir, layer, dataExt))) return kStoreDataMissing;
    if (settled < 0) return settled;
    int count = s.rc == 0 ? s.count(geometryType) : 0;
    // A missing summary counts as zero records. This point is reached only when settle found the
    // layer consistent, so whatever files remain can be removed.
    if (count <= 0) return removeLayerFiles(dir, layer, geometryType);
    if (count > kUserLayerRecordCapacity) return kStoreCapacity;

    // Flags: records beyond the flag file count as live.
    std::vector<std::int8_t> flags;
    readDeletionFlags(dir, layer, count, flags);
    flags.resize(static_cast<size_t>(count), 0);

    auto data = readWholeFile(layerPath(dir, layer, dataExt));
    if (!data) return kStoreDataMissing;
    std::vector<LineSpan> spans;
    if (geometryType == kGeometryLine) {
        // A record's point count is a signed 16-bit field, so no limit above 32767 has a meaning,
        // and a negative largest count is treated as 0.
        if (!walkLines(*data, count, std::clamp(s.largest(), 0, 32767), spans)) return kStoreInconsistent;
    } else if (data->size() < static_cast<size_t>(count) * fixedRecordSize(geometryType)) {
        return kStoreInconsistent;
    }

    // Maps old positions to new record numbers, -1 for deleted ones: live, deleted, live gives {1,
    // -1, 2} and alive = 2. The data, key and "hgt" files are all filtered by this one table,
    // which keeps them in step.
    std::vector<int> newNumber(static_cast<size_t>(count), -1);
    int alive = 0;
    for (int i = 0; i < count; ++i)
        if (isLiveFlag(flags[i])) newNumber[i] = ++alive;
    if (alive == 0) return removeLayerFiles(dir, layer, geometryType);

    std::vector<usermap::PendingWrite> files;
    std::string summary = s.bytes;
    // Clears all counts and what follows them; the branch below then sets the count of this
    // geometry type again, and for lines the largest point count too.
    std::fill(summary.begin() + kSummaryCountsOffset, summary.end(), '\0');
    if (geometryType == kGeometryLine) {
        std::string lin, lfp;
        int largest = 0;
        for (int i = 0; i < count; ++i) {
            if (newNumber[i] < 0) continue;
            // The size of lin before the append is where the moved record will start, so offsets
            // and data cannot drift apart.
            lfp += offsetBytes(static_cast<std::int32_t>(lin.size()));
            lin.append(std::string_view(*data).substr(spans[i].offset, spans[i].size));
            // Worked out afresh from the live records, so the largest count can go down when the
            // longest line was deleted.
            largest = std::max(largest, spans[i].pointCount);
        }
        putI32At(summary, kSummaryLineCountOffset, static_cast<std::int32_t>(lfp.size() / 4));
        putI32At(summary, kSummaryMaxPointsOffset, largest);
        files.push_back({"qli", "lin", std::move(lin)});
        files.push_back({"qfp", "lfp", std::move(lfp)});
    } else {
        const int size = fixedRecordSize(geometryType);
        putI32At(summary, geometryType == kGeometryPoint ? kSummaryPointCountOffset : kSummaryTextCountOffset,
                 alive);
        files.push_back({geometryType == kGeometryPoint ? "qpn" : "qtf", dataExt,
                         keepLive(*data, static_cast<size_t>(size), newNumber)});
    }
    // Frees the old data before the next files are read, since the new copy is already in memory
    // and a layer can be large.
    data.reset();
    // A key file shorter than the layer stays shorter. The keys present cover the first records
    // without gaps, so after filtering they still belong to the first new numbers. A file without
    // one complete record is left as it is.
    if (auto dbr = readWholeFile(layerPath(dir, layer, "dbr")); dbr && dbr->size() >= kKeyRecordSize)
        files.push_back({"qdr", "dbr", keepLive(*dbr, kKeyRecordSize, newNumber)});
    if (auto hgt = readWholeFile(layerPath(dir, layer, "hgt")); hgt && hgt->size() >= 4)
        files.push_back({"qhg", "hgt", keepLive(*hgt, 4, newNumber)});
    // Only live records remain, so every flag starts again at 0.
    files.push_back({"qfg", "afg", std::string(static_cast<size_t>(alive), '\0')});
    files.push_back({"qsm", "sum", std::move(summary)});
    return usermap::commitLayerChange(dir, layer, std::move(files));
}

// Puts one line record in place of another under the same number. Records vary in length, so the
// data and offset files are rebuilt as a whole and committed together; the deletion flag, the keys
// and the count are not touched.
int replaceLine(std::string_view dir, std::string_view layer, int recordNumber,
                const LineRecordHeader& header, const std::vector<PlanePoint>& points) {
    const int n = header.pointCount;
    // encodeLineRecord is handed a bare pointer and the header's count, so the two must agree with
    // the vector before it runs.
    if (n < 2 || static_cast<size_t>(n) != points.size()) return kStoreBadRecord;
    if (n > kUserLinePointCapacity) return kStoreCapacity;
    const int settled = settle(dir, layer, kGeometryLine);
    RawSummary s = readSummary(dir, layer);
    if (s.rc < 0) return kStoreSummaryError;
    const int count = s.count(kGeometryLine);
    const int largest = s.largest();
    // A stored line has at least two points, so a largest count of 0 or 1 means that there is no
    // line here to replace.
    if (count <= 0 || largest <= 1) return kStoreBadRecord;
    if (recordNumber < 1 || recordNumber > count) return kStoreBadRecord;
    if (count > kUserLayerRecordCapacity) return kStoreCapacity;
    // Tested after the record number, so that a wrong number is reported as such even when the
    // layer's files disagree.
    if (settled < 0) return settled;

    auto lin = readWholeFile(layerPath(dir, layer, "lin"));
    if (!lin) return kStoreDataMissing;
    std::vector<LineSpan> spans;
    if (!walkLines(*lin, count, std::min(largest, 32767), spans)) return kStoreInconsistent;

    std::string newLin, newLfp;
    const std::string replacement = encodeLineRecord(header, points.data(), n);
    newLin.reserve(lin->size() + replacement.size());
    for (int i = 0; i < count; ++i) {
        // Taken before the record is added. If record 2 grows by 24 bytes, record 3 and those
        // after it get offsets 24 higher.
        newLfp += offsetBytes(static_cast<std::int32_t>(newLin.size()));
        if (i + 1 == recordNumber)
            newLin += replacement;
        else
            newLin.append(std::string_view(*lin).substr(spans[i].offset, spans[i].size));
    }
    lin.reset();
    std::vector<usermap::PendingWrite> files;
    files.push_back({"qli", "lin", std::move(newLin)});
    files.push_back({"qfp", "lfp", std::move(newLfp)});
    // A larger largest point count goes in with the same change.
    if (n > largest) {
        // Without this the longer record would exceed the summary's limit and later walks would
        // reject the file. A shorter replacement leaves the limit alone; the next purge works it
        // out again.
        std::string raised = s.bytes;
        putI32At(raised, kSummaryMaxPointsOffset, n);
        files.push_back({"qsm", "sum", std::move(raised)});
    }
    return usermap::commitLayerChange(dir, layer, std::move(files));
}

int replaceFixed(std::string_view dir, std::string_view layer, int geometryType, int recordNumber,
                 const std::string& record) {
    // Refusals come in a set order: summary, geometry type, record number, missing data file, and
    // last the general disagreement. Every file of the layer except the data file stays as it is,
    // since neither the count nor the positions change.
    const int settled = settle(dir, layer, geometryType);
    RawSummary s = readSummary(dir, layer);
    if (s.rc < 0) return kStoreSummaryError;
    if (s.geometryType() != geometryType) return kStoreBadRecord;
    int count = s.count(geometryType);
    if (recordNumber < 1 || recordNumber > count) return kStoreBadRecord;
    if (settled < 0 && !fileExists(layerPath(dir, layer, dataExtension(geometryType))))
        return kStoreDataMissing;
    if (settled < 0) return settled;
    const char* ext = dataExtension(geometryType);
    auto data = readWholeFile(layerPath(dir, layer, ext));
    if (!data) return kStoreDataMissing;
    const size_t size = record.size();
    if (data->size() < size * static_cast<size_t>(recordNumber)) return kStoreInconsistent;
    // Record 3 starts at 2 x size. The encoded record has the same length as the one it replaces,
    // so later records do not move.
    data->replace(size * static_cast<size_t>(recordNumber - 1), size, record);
    std::vector<usermap::PendingWrite> files;
    files.push_back({geometryType == kGeometryPoint ? "qpn" : "qtf", ext, std::move(*data)});
    return usermap::commitLayerChange(dir, layer, std::move(files));
}

// Gives the number of the first live polygon reached that contains p, or -1. The callback ends the
// reading by returning false; header and points are written only on a hit, so the caller's values
// survive a miss.
int findInLayer(std::string_view layer, PlanePoint p, LineRecordHeader& header,
                std::vector<PlanePoint>& points) {
    int found = -1;
    readLineLayer(
        userMapDirectory(), layer, RecordFilter::Live,
        [&](int number, std::int8_t, const LineRecordHeader& h, const PlanePoint* pts) {
            PlaneBox box = boundingBox(h.pointCount, pts);
            // A shape whose box lies outside the current view is passed over even if it contains
            // p, so the result depends on the view. This also spares the dearer polygon test.
            if (!boxMeetsView(box.xmin, box.ymin, box.xmax, box.ymax)) return true;
            if (pointInPolygon(h.pointCount, pts, p) != 1) return true;
            found = number;
            header = h;
            // Copied, so that the result does not depend on the reader's own point storage after
            // the call.
            points.assign(pts, pts + h.pointCount);
            return false;
        },
        kUserLayerLimits);
    return found;
}

} // namespace

// ---- Layer names ----

std::string categoryLayerName(int categoryNumber, CategoryLayerKind kind) {
    // Number 12 with kind Text gives "cg12txt"; the number is not padded.
    const char* suffix = "srf";
    switch (kind) {
    case CategoryLayerKind::Shape:
        suffix = "srf";
        break;
    case CategoryLayerKind::Text:
        suffix = "txt";
        break;
    case CategoryLayerKind::Mark:
        suffix = "csl";
        break;
    case CategoryLayerKind::Arrow:
        suffix = "arw";
        break;
    case CategoryLayerKind::Symbol:
        suffix = "sym";
        break;
    }
    return "cg" + std::to_string(categoryNumber) + suffix;
}

// Marks, arrows and shapes are all line layers. This must agree with the type the layer's records
// are written under, because purge and prepareAppend refuse a layer whose summary names another
// type.
int categoryLayerGeometry(CategoryLayerKind kind) {
    switch (kind) {
    case CategoryLayerKind::Text:
        return kGeometryText;
    case CategoryLayerKind::Symbol:
        return kGeometryPoint;
    default:
        return kGeometryLine;
    }
}

// ---- Lifecycle ----

int initUserMap() {
    return initUserMap(lookupSystemPath("USRMAP"));
}

int initUserMap(std::string_view directory) {
    UserMapState& st = state();
    // A second call changes nothing, not even the directory; releaseUserMap has to come first.
    if (st.initialised) return -1;
    UserMapBuffers& b = st.buffers;
    // Allocation runs in two groups so that the result tells which one failed: -2 for flags and
    // points, -3 for device points, text and work areas. Either failure gives back everything
    // taken so far and leaves the store uninitialised.
    try {
        for (auto& f : b.flags) f.assign(kUserLayerRecordCapacity, 0);
        for (auto& p : b.points) p.assign(kUserLinePointCapacity, PlanePoint{});
    } catch (const std::bad_alloc&) {
        b = UserMapBuffers{};
        return -2;
    }
    try {
        for (auto& d : b.devicePoints) d.assign(kUserLinePointCapacity, DevicePoint{});
        b.text.assign(5001, '\0');
        for (auto& w : b.work) w.assign(4000, '\0');
    } catch (const std::bad_alloc&) {
        b = UserMapBuffers{};
        return -3;
    }
    st.directory = std::string(directory);
    st.deletedObjects = 0;
    // The store is repaired before initialised is set, so whoever tests that flag finds the layers
    // already looked through. Repair messages go to the log and do not make start-up fail.
    logStoreRepairs(recoverUserMapStore(st.directory));
    st.initialised = true;
    return 0;
}

std::vector<std::string> recoverUserMapStore(std::string_view dir) {
    std::vector<std::string> report;
    // A change that spans several layers is completed before the single layers are checked;
    // otherwise a layer could be judged in its half-renamed state.
    if (finishInterruptedWrite(std::string(dir.empty() ? "." : dir), kMultiLayerCommitName, {}) > 0)
        report.push_back("completed an interrupted change of several layers");
    // One layer has several files, and the set makes sure that each layer is repaired once. Names
    // are collected before any repair starts, because repairs rename and remove files in the
    // folder being listed.
    std::set<std::string> layers;
    std::error_code ec;
    // With the error code given, a folder that cannot be opened yields an empty listing instead of
    // an exception.
    for (const auto& entry : std::filesystem::directory_iterator(std::string(dir.empty() ? "." : dir), ec)) {
        const std::string name = entry.path().filename().string();
        const size_t dot = name.find('.');
        if (dot == std::string::npos) continue;
        // The text before the first dot is the layer name: "cg12srf.lin" and "cg12srf.sum" both
        // give "cg12srf". Other files in the folder are passed over.
        const std::string layer = name.substr(0, dot);
        if (usermap::storeLayerGeometry(layer) != 0) layers.insert(layer);
    }
    // No type hint is needed, since each collected name implies its geometry type. A layer whose
    // files disagree without explanation (1) adds no message here.
    for (const std::string& layer : layers)
        if (usermap::repairLayer(dir, layer, 0, true, &report) < 0)
            report.push_back("layer \"" + layer + "\": a repair could not be written");
    return report;
}

void releaseUserMap() {
    UserMapState& st = state();
    if (!st.initialised) return;
    st.buffers = UserMapBuffers{};
    st.deletedObjects = 0;
    st.initialised = false;
}

bool userMapInitialised() {
    return state().initialised;
}

const std::string& userMapDirectory() {
    return state().directory;
}

UserMapBuffers& userMapBuffers() {
    return state().buffers;
}

void registerUserMapSteps() {
    // The lambda picks the overload without arguments, which takes the directory from the "USRMAP"
    // system path.
    setStartupStep(kStepUserMap, [] { return initUserMap(); });
    setReleaseStep(kReleaseUserMap, [] { releaseUserMap(); });
    addInfoReporter([](std::vector<std::string>& lines) {
        if (!userMapInitialised()) return;
        const std::string& dir = userMapDirectory();
        std::string line = "user map: " + dir;
        static const std::pair<const char*, int> kLayers[] = {
            {kUserShapeLayer, kGeometryLine},    {kUserTextLayer, kGeometryText},
            {kUserArrowLayer, kGeometryLine},    {kUserMarkLayer, kGeometryLine},
            {kUserBuildingLayer, kGeometryLine}, {kUserSymbolLayer, kGeometryPoint},
        };
        for (const auto& [layer, type] : kLayers)
            line += std::string(", ") + layer + " " + std::to_string(readLayerCount(dir, layer, type));
        lines.push_back(line);
    });
}

void noteObjectDeleted() {
    ++state().deletedObjects;
}

int deletedObjectCount() {
    return state().deletedObjects;
}

void setCategoryNumberSource(std::function<std::vector<int>()> source) {
    state().categoryNumbers = std::move(source);
}

// ---- Record operations ----

namespace usermap {

int createLayerSummary(std::string_view dir, std::string_view layer, int geometryType) {
    // Data left without a summary gets its summary back from the data files; nothing that a
    // layer holds is ever removed to start it again.
    settle(dir, layer, geometryType);
    // An existing summary is kept whatever geometry type it names; a mismatch shows up later, when
    // prepareAppend refuses the record.
    if (readSummary(dir, layer).rc == 0) return 0;
    return solvane::createLayerSummaryUnchecked(dir, layer, geometryType) == 0 ? 0 : kStoreFileError;
}

int appendLineRecord(std::string_view dir, std::string_view layer, const LineRecordHeader& header,
                     const std::vector<PlanePoint>& points) {
    const int n = header.pointCount;
    // The same rule as in replaceLine: at least two points, and as many as the header says,
    // because the encoder reads that many through a pointer.
    if (n < 2 || static_cast<size_t>(n) != points.size()) return kStoreBadRecord;
    if (n > kUserLinePointCapacity) return kStoreCapacity;
    return guarded([&] {
        return appendRecord(dir, layer, kGeometryLine, encodeLineRecord(header, points.data(), n), n);
    });
}

int appendPointRecord(std::string_view dir, std::string_view layer, const PointRecord& record) {
    return guarded([&] { return appendRecord(dir, layer, kGeometryPoint, encodePointRecord(record), 0); });
}

int appendTextRecord(std::string_view dir, std::string_view layer, const TextRecord& record) {
    return guarded([&] { return appendRecord(dir, layer, kGeometryText, encodeTextRecord(record), 0); });
}

int appendKeyRecord(std::string_view dir, std::string_view layer, std::int32_t keyNumber,
                    std::string_view keyText) {
    const std::string dbr = layerPath(dir, layer, "dbr");
    long long size = sizeOf(dbr);
    if (size >= 0) {
        if (size / kKeyRecordSize >= kUserLayerRecordCapacity) return kStoreCapacity;
        // A partial record left at the end would shift every later key.
        if (size % kKeyRecordSize != 0 && !truncateFile(dbr, size - size % kKeyRecordSize))
            return kStoreFileError;
    }
    // The key of record n is the n-th key record. Keys that an interrupted input never wrote
    // (the object was saved, its key append was cut off) are supplied as empty ones, the key
    // a new object gets, so that this key lands beside the layer's last record.
    std::string bytes;
    RawSummary s = readSummary(dir, layer);
    if (s.rc == 0) {
        const long long records = s.count(s.geometryType());
        if (records > kUserLayerRecordCapacity) return kStoreCapacity;
        const std::string empty = encodeKeyRecord(KeyRecord{});
        // With 3 keys on file and 6 records, two empty keys are added, so the new key becomes the
        // sixth. When the file already has a key for every record, nothing is filled in and the
        // key goes after them.
        for (long long k = std::max(sizeOf(dbr), 0LL) / kKeyRecordSize; k + 1 < records; ++k) bytes += empty;
    }
    bytes += encodeKeyRecord(KeyRecord{keyNumber, std::string(keyText)});
    return appendFileDurably(dbr, bytes) ? 0 : kStoreFileError;
}

int replaceKeyRecord(std::string_view dir, std::string_view layer, int recordNumber, std::int32_t keyNumber,
                     std::string_view keyText) {
    return writeKeyRecords(dir, layer, recordNumber, {KeyRecord{keyNumber, std::string(keyText)}});
}

int writeKeyRecords(std::string_view dir, std::string_view layer, int firstRecord,
                    const std::vector<KeyRecord>& keys) {
    // keys.size() is compared with the room left after firstRecord, so no sum can overflow. The
    // first test ensures that this room is at least 1.
    if (firstRecord < 1 || firstRecord > kUserLayerRecordCapacity ||
        keys.size() > static_cast<size_t>(kUserLayerRecordCapacity - firstRecord + 1))
        return kStoreBadRecord;
    if (keys.empty()) return 0;
    return guarded([&] {
        auto dbr = readWholeFile(layerPath(dir, layer, "dbr"));
        if (!dbr) return kStoreFileError;
        const size_t last = static_cast<size_t>(firstRecord - 1) + keys.size();
        // Division drops a partial record at the end. With 3 keys on file, two keys written from
        // record 5 need 6 records: number 4 becomes empty and 5 and 6 are filled. Keys after the
        // written range are kept.
        const size_t records = std::max(dbr->size() / kKeyRecordSize, last);
        dbr->resize(records * kKeyRecordSize, '\0'); // empty key records: key 0, no text
        for (size_t i = 0; i < keys.size(); ++i)
            dbr->replace((static_cast<size_t>(firstRecord - 1) + i) * kKeyRecordSize, kKeyRecordSize,
                         encodeKeyRecord(keys[i]));
        std::vector<usermap::PendingWrite> files;
        files.push_back({"qdr", "dbr", std::move(*dbr)});
        return usermap::commitLayerChange(dir, layer, std::move(files));
    });
}

int keyRecordCount(std::string_view dir, std::string_view layer) {
    const long long size = sizeOf(layerPath(dir, layer, "dbr"));
    return size > 0 ? static_cast<int>(size / kKeyRecordSize) : 0;
}

int cutKeyRecords(std::string_view dir, std::string_view layer, int count) {
    const std::string dbr = layerPath(dir, layer, "dbr");
    const long long keep = static_cast<long long>(std::max(count, 0)) * kKeyRecordSize;
    // A missing file has a negative size and ends here too, so cutting keys that do not exist
    // succeeds. The file is only ever shortened.
    if (sizeOf(dbr) <= keep) return 0;
    return truncateFile(dbr, keep) ? 0 : kStoreFileError;
}

int replaceFixedRecord(std::string_view dir, std::string_view layer, int recordNumber,
                       const PointRecord& record) {
    return guarded(
        [&] { return replaceFixed(dir, layer, kGeometryPoint, recordNumber, encodePointRecord(record)); });
}

int replaceFixedRecord(std::string_view dir, std::string_view layer, int recordNumber,
                       const TextRecord& record) {
    return guarded(
        [&] { return replaceFixed(dir, layer, kGeometryText, recordNumber, encodeTextRecord(record)); });
}

int replaceLineRecord(std::string_view dir, std::string_view layer, int recordNumber,
                      const LineRecordHeader& header, const std::vector<PlanePoint>& points) {
    return guarded([&] { return replaceLine(dir, layer, recordNumber, header, points); });
}

int markDeleted(std::string_view dir, std::string_view layer, int recordNumber) {
    return guarded([&] { return changeFlag(dir, layer, recordNumber, false); });
}

int markRestored(std::string_view dir, std::string_view layer, int recordNumber) {
    return guarded([&] { return changeFlag(dir, layer, recordNumber, true); });
}

// 1 for live, 0 for deleted, -1 for a number below 1 or flags that cannot be read.
int recordLiveness(std::string_view dir, std::string_view layer, int recordNumber) {
    std::vector<std::int8_t> flags;
    if (recordNumber < 1 || readDeletionFlags(dir, layer, recordNumber, flags) < 0) return -1;
    // A record without a flag byte counts as live, as it does in purge.
    if (static_cast<int>(flags.size()) < recordNumber) return 1;
    return isLiveFlag(flags[static_cast<size_t>(recordNumber - 1)]) ? 1 : 0;
}

int deleteObject(std::string_view dir, std::string_view layer, int recordNumber) {
    // Read before the change, since markDeleted also returns 0 for a record that was deleted
    // already. Without it, deleting the same object twice would count twice.
    const int was = recordLiveness(dir, layer, recordNumber);
    const int rc = markDeleted(dir, layer, recordNumber);
    if (rc == 0 && was == 1) noteObjectDeleted();
    return rc;
}

int undoObjectDeletion(std::string_view dir, std::string_view layer, int recordNumber) {
    const int was = recordLiveness(dir, layer, recordNumber);
    const int rc = markRestored(dir, layer, recordNumber);
    // Only a real step from deleted to live counts. A record deleted in an earlier run can be
    // restored as well, so the test for zero keeps the count from going negative.
    if (rc == 0 && was == 0 && state().deletedObjects > 0) --state().deletedObjects;
    return rc;
}

int purgeLayer(std::string_view dir, std::string_view layer, int geometryType) {
    return guarded([&] { return purge(dir, layer, geometryType); });
}

// A failing layer does not stop the others; the first negative result is what the caller gets.
// Layers are separate changes, so some may be purged while others keep their deleted records.
int purgeAllLayers(std::string_view dir, const std::vector<int>& categoryNumbers) {
    int first = 0;
    auto run = [&](std::string_view layer, int type) {
        int rc = purgeLayer(dir, layer, type);
        if (rc < 0 && first == 0) first = rc;
    };
    run(kUserShapeLayer, kGeometryLine);
    run(kUserTextLayer, kGeometryText);
    run(kUserArrowLayer, kGeometryLine);
    run(kUserMarkLayer, kGeometryLine);
    run(kUserBuildingLayer, kGeometryLine);
    run(kUserSymbolLayer, kGeometryPoint);
    for (int number : categoryNumbers) {
        for (CategoryLayerKind kind :
             {CategoryLayerKind::Shape, CategoryLayerKind::Text, CategoryLayerKind::Arrow,
              CategoryLayerKind::Mark, CategoryLayerKind::Symbol})
            run(categoryLayerName(number, kind), categoryLayerGeometry(kind));
    }
    return first;
}

} // namespace usermap

int purgeAllLayers() {
    const UserMapState& st = state();
    std::vector<int> categories;
    // Without a category source only the six fixed layers are purged.
    if (st.categoryNumbers) categories = st.categoryNumbers();
    return usermap::purgeAllLayers(st.directory, categories);
}

namespace {

// Whether any layer of the exit purge holds a deleted record (deletions of this run may all have
// been restored again).
bool anyDeletedRecord(const std::string& dir, const std::vector<int>& categoryNumbers) {
    bool found = false;
    auto look = [&](const std::string& layer, int type) {
        if (found) return;
        // Takes whatever arguments the three readers pass. The first deleted record ends the
        // current reading, and found then skips the remaining layers.
        auto stop = [&](auto&&...) {
            found = true;
            return false;
        };
        if (type == kGeometryLine)
            readLineLayer(dir, layer, RecordFilter::Deleted, stop, kUserLayerLimits);
        else if (type == kGeometryText)
            readTextLayer(dir, layer, RecordFilter::Deleted, stop, kUserLayerLimits);
        else
            readPointLayer(dir, layer, RecordFilter::Deleted, stop, kUserLayerLimits);
    };
    look(kUserShapeLayer, kGeometryLine);
    look(kUserTextLayer, kGeometryText);
    look(kUserArrowLayer, kGeometryLine);
    look(kUserMarkLayer, kGeometryLine);
    look(kUserBuildingLayer, kGeometryLine);
    look(kUserSymbolLayer, kGeometryPoint);
    for (int number : categoryNumbers)
        for (CategoryLayerKind kind :
             {CategoryLayerKind::Shape, CategoryLayerKind::Text, CategoryLayerKind::Arrow,
              CategoryLayerKind::Mark, CategoryLayerKind::Symbol})
            look(categoryLayerName(number, kind), categoryLayerGeometry(kind));
    return found;
}

} // namespace

// Gives 0 when there was nothing to purge or the user declined, 1 after a purge, or the negative
// code of the first layer that failed.
int confirmUserMapPurge(Ui& ui) {
    UserMapState& st = state();
    // A cheap test first: the layers are read only if something was deleted in this run. Records
    // deleted in earlier runs do not raise the question by themselves.
    if (st.deletedObjects <= 0) return 0;
    std::vector<int> categories;
    if (st.categoryNumbers) categories = st.categoryNumbers();
    if (!anyDeletedRecord(st.directory, categories)) return 0;
    int answer = ui.messageBox("削除されたユーザマップをファイルから抹消してよいですか", "Solvane",
                               kMbYesNo | kMbIconQuestion);
    if (answer != kIdYes) return 0;
    int rc = purgeAllLayers();
    // Cleared after a failed purge too, so the question returns only after another deletion. An
    // answer of no leaves the count standing.
    st.deletedObjects = 0;
    // The deleted records stay flagged (nothing shows them), but the user asked for them to go.
    if (rc < 0)
        ui.messageBox(
            "削除されたユーザマップを抹消できませんでした（ユーザマップのファイルに書き込めません）",
            "Solvane", kMbOk | kMbIconWarning);
    return rc < 0 ? rc : 1;
}

// Gives the record number, or -1 when no live shape in view contains p.
int findUserShapeAt(PlanePoint p, LineRecordHeader& header, std::vector<PlanePoint>& points) {
    return findInLayer(kUserShapeLayer, p, header, points);
}

int findUserBuildingAt(PlanePoint p, LineRecordHeader& header, std::vector<PlanePoint>& points) {
    // Callers learn only whether a building was hit; its record number is not passed on, unlike in
    // findUserShapeAt.
    return findInLayer(kUserBuildingLayer, p, header, points) > 0 ? 1 : 0;
}

namespace {
// Back to the state before start-up (tests run it around every case).
const StateReset kStateReset{"usermap/store", [] { state() = UserMapState{}; }};
} // namespace

} // namespace solvane
