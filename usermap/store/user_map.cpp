#include "usermap/store/user_map.h"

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
#include <new>
#include <optional>

namespace solvane {
namespace {

struct UserMapState {
    bool initialised = false;
    std::string directory = ".";
    UserMapBuffers buffers;
    int deletedObjects = 0;
    std::function<std::vector<int>()> categoryNumbers;
};

UserMapState& state() {
    static UserMapState s;
    return s;
}

// ---- Raw bytes ----

std::int32_t getI32At(std::string_view buf, size_t offset) {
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
        raw->resize(kSummarySize);
        s.bytes = std::move(*raw);
    }
    return s;
}

int writeSummary(std::string_view dir, std::string_view layer, const std::string& bytes) {
    return writeFileAtomically(layerPath(dir, layer, "sum"), bytes) == 0 ? 0 : kStoreSummaryError;
}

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

int fixedRecordSize(int geometryType) {
    return geometryType == kGeometryPoint ? kPointRecordSize : kTextRecordSize;
}

long long sizeOf(const std::string& path) {
    return fileSize(path);
}

bool cutFile(const std::string& path, long long size) {
    std::error_code ec;
    std::filesystem::resize_file(path, static_cast<std::uintmax_t>(size), ec);
    return !ec;
}

bool appendZeros(const std::string& path, long long n) {
    if (n <= 0) return true;
    File f(path, "ab");
    if (!f) return false;
    std::string zeros(static_cast<size_t>(n), '\0');
    if (std::fwrite(zeros.data(), 1, zeros.size(), f.get()) != zeros.size()) return false;
    return f.close();
}

void removeFile(std::string_view dir, std::string_view layer, std::string_view ext) {
    std::remove(layerPath(dir, layer, ext).c_str());
}

// A file written completely beside its target, renamed into place later. Until then the
// target is untouched; a temporary that was never committed is removed again.
class PendingFile {
public:
    PendingFile(std::string target, std::string temp) : target_(std::move(target)), temp_(std::move(temp)) {}
    ~PendingFile() {
        if (written_ && !committed_) std::remove(temp_.c_str());
    }
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;
    PendingFile(PendingFile&& o) noexcept
        : target_(std::move(o.target_)), temp_(std::move(o.temp_)), written_(o.written_),
          committed_(o.committed_) {
        o.written_ = false;
    }

    bool write(std::string_view content) {
        written_ = true;
        File f(temp_, "wb");
        if (!f) return false;
        if (!content.empty() && std::fwrite(content.data(), 1, content.size(), f.get()) != content.size())
            return false;
        return f.close();
    }
    bool commit() {
        if (std::rename(temp_.c_str(), target_.c_str()) != 0) return false;
        committed_ = true;
        return true;
    }

private:
    std::string target_;
    std::string temp_;
    bool written_ = false;
    bool committed_ = false;
};

PendingFile pending(std::string_view dir, std::string_view layer, std::string_view ext,
                    std::string_view tempExt) {
    return PendingFile(layerPath(dir, layer, ext), layerPath(dir, layer, tempExt));
}

// Writes every file first, then renames them in order; -5 on the first failure.
int writeAndCommit(std::vector<std::pair<PendingFile, std::string>>& files) {
    for (auto& [file, content] : files)
        if (!file.write(content)) return kStoreTempFailed;
    for (auto& [file, content] : files)
        if (!file.commit()) return kStoreTempFailed;
    return 0;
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
    spans.clear();
    spans.reserve(static_cast<size_t>(std::max(count, 0)));
    size_t pos = 0;
    for (int i = 0; i < count; ++i) {
        if (lin.size() - pos < static_cast<size_t>(kLineHeaderSize)) return false;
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

// ---- Consistency of a layer before an append ----

// Brings the files of a layer in line with the count of its summary: the flag file is
// completed with live flags, bytes beyond the counted records (left by an interrupted append)
// are cut off. -7 when the data or offset file holds fewer records than counted, -1 when a
// file cannot be changed.
int settleLayer(std::string_view dir, std::string_view layer, int geometryType, int count) {
    // First the checks, so that a refused append changes nothing.
    struct Cut {
        std::string path;
        long long size;
    };
    std::vector<Cut> cuts;
    if (geometryType != kGeometryLine) {
        const std::string data = layerPath(dir, layer, dataExtension(geometryType));
        long long want = static_cast<long long>(count) * fixedRecordSize(geometryType);
        long long have = std::max(sizeOf(data), 0LL);
        if (have < want) return kStoreInconsistent;
        if (have > want) cuts.push_back({data, want});
    } else {
        const std::string lfp = layerPath(dir, layer, "lfp");
        const std::string lin = layerPath(dir, layer, "lin");
        long long offsets = std::max(sizeOf(lfp), 0LL);
        long long linSize = std::max(sizeOf(lin), 0LL);
        if (offsets < 4LL * count) return kStoreInconsistent;
        long long end = 0;
        if (count > 0) {
            // The end of the last counted record: its offset and its point count.
            File fo(lfp, "rb");
            File fl(lin, "rb");
            if (!fo || !fl) return kStoreInconsistent;
            char ob[4];
            if (std::fseek(fo.get(), (count - 1) * 4L, SEEK_SET) != 0 || std::fread(ob, 1, 4, fo.get()) != 4)
                return kStoreInconsistent;
            std::int32_t offset = getI32At(std::string_view(ob, 4), 0);
            char hb[kLineHeaderSize];
            if (offset < 0 || offset > linSize - kLineHeaderSize ||
                std::fseek(fl.get(), offset, SEEK_SET) != 0 ||
                std::fread(hb, 1, kLineHeaderSize, fl.get()) != static_cast<size_t>(kLineHeaderSize))
                return kStoreInconsistent;
            int n = getI16At(std::string_view(hb, kLineHeaderSize), 8);
            end = offset + kLineHeaderSize + static_cast<long long>(std::max(n, 0)) * kLinePointSize;
            if (n < 0 || end > linSize) return kStoreInconsistent;
        }
        if (offsets > 4LL * count) cuts.push_back({lfp, 4LL * count});
        if (linSize > end) cuts.push_back({lin, end});
    }
    for (const Cut& c : cuts)
        if (!cutFile(c.path, c.size)) return kStoreFileError;
    const std::string afg = layerPath(dir, layer, "afg");
    long long flags = std::max(sizeOf(afg), 0LL);
    if (flags < count && !appendZeros(afg, count - flags)) return kStoreFileError;
    if (flags > count && !cutFile(afg, count)) return kStoreFileError;
    return 0;
}

// The checks every append shares: a complete summary of the record's geometry type, room for
// one more record, and files that agree with the count.
int prepareAppend(std::string_view dir, std::string_view layer, int geometryType) {
    RawSummary s = readSummary(dir, layer);
    if (s.rc < 0) return kStoreSummaryError;
    if (s.geometryType() != geometryType) return kStoreBadRecord;
    int count = s.count(geometryType);
    if (count < 0) return kStoreInconsistent;
    if (count >= kUserLayerRecordCapacity) return kStoreCapacity;
    return settleLayer(dir, layer, geometryType, count);
}

// Flag file of at least count bytes (missing flags are live).
int completeFlags(std::string_view dir, std::string_view layer, int count) {
    const std::string afg = layerPath(dir, layer, "afg");
    long long have = sizeOf(afg);
    if (have < 0) return kStoreFileError;
    if (have < count && !appendZeros(afg, count - have)) return kStoreFileError;
    return 0;
}

int changeFlag(std::string_view dir, std::string_view layer, int recordNumber, bool restore) {
    RawSummary s = readSummary(dir, layer);
    if (s.rc < 0) return kStoreSummaryError;
    int count = s.count(s.geometryType());
    if (recordNumber < 1 || recordNumber > count) return kStoreBadRecord;
    int rc = completeFlags(dir, layer, recordNumber);
    if (rc < 0) return rc;
    return restore ? solvane::markRestoredUnchecked(dir, layer, recordNumber)
                   : solvane::markDeletedUnchecked(dir, layer, recordNumber);
}

void removeLayerFiles(std::string_view dir, std::string_view layer, int geometryType) {
    // The summary goes first: without it the layer is empty for every reader.
    removeFile(dir, layer, "sum");
    removeFile(dir, layer, "afg");
    if (geometryType == kGeometryLine) {
        removeFile(dir, layer, "lin");
        removeFile(dir, layer, "lfp");
    } else if (const char* ext = dataExtension(geometryType)) {
        removeFile(dir, layer, ext);
    }
    removeFile(dir, layer, "dbr");
    removeFile(dir, layer, "hgt");
}

// Keeps the fixed-size records of content at the live positions (positions beyond the flags
// and partial records at the end are left out).
std::string keepLive(std::string_view content, size_t recordSize, const std::vector<int>& newNumber) {
    size_t n = std::min(content.size() / recordSize, newNumber.size());
    std::string out;
    for (size_t i = 0; i < n; ++i)
        if (newNumber[i] > 0) out.append(content.substr(i * recordSize, recordSize));
    return out;
}

int purge(std::string_view dir, std::string_view layer, int geometryType) {
    const char* dataExt = dataExtension(geometryType);
    if (!dataExt) return kStoreBadRecord;
    RawSummary s = readSummary(dir, layer);
    if (s.rc == -2) return kStoreSummaryError;
    // A layer of another geometry type is not this purge's to touch.
    if (s.rc == 0 && s.geometryType() != geometryType) return kStoreBadRecord;
    int count = s.rc == 0 ? s.count(geometryType) : 0;
    if (count <= 0) {
        removeLayerFiles(dir, layer, geometryType);
        return 0;
    }
    if (count > kUserLayerRecordCapacity) return kStoreCapacity;

    // Flags: records beyond the flag file count as live.
    std::vector<std::int8_t> flags;
    readDeletionFlags(dir, layer, count, flags);
    flags.resize(static_cast<size_t>(count), 0);

    auto data = readWholeFile(layerPath(dir, layer, dataExt));
    if (!data) return kStoreDataMissing;
    std::vector<LineSpan> spans;
    if (geometryType == kGeometryLine) {
        if (!walkLines(*data, count, std::clamp(s.largest(), 0, 32767), spans)) return kStoreInconsistent;
    } else if (data->size() < static_cast<size_t>(count) * fixedRecordSize(geometryType)) {
        return kStoreInconsistent;
    }

    std::vector<int> newNumber(static_cast<size_t>(count), -1);
    int alive = 0;
    for (int i = 0; i < count; ++i)
        if (isLiveFlag(flags[i])) newNumber[i] = ++alive;
    if (alive == 0) {
        removeLayerFiles(dir, layer, geometryType);
        return fileExists(layerPath(dir, layer, "sum")) ? kStoreFileError : 0;
    }

    std::vector<std::pair<PendingFile, std::string>> files;
    std::string summary = s.bytes;
    std::fill(summary.begin() + kSummaryCountsOffset, summary.end(), '\0');
    if (geometryType == kGeometryLine) {
        std::string lin, lfp;
        int largest = 0;
        for (int i = 0; i < count; ++i) {
            if (newNumber[i] < 0) continue;
            lfp += offsetBytes(static_cast<std::int32_t>(lin.size()));
            lin.append(std::string_view(*data).substr(spans[i].offset, spans[i].size));
            largest = std::max(largest, spans[i].pointCount);
        }
        putI32At(summary, kSummaryLineCountOffset, static_cast<std::int32_t>(lfp.size() / 4));
        putI32At(summary, kSummaryMaxPointsOffset, largest);
        files.emplace_back(pending(dir, layer, "lin", "qli"), std::move(lin));
        files.emplace_back(pending(dir, layer, "lfp", "qfp"), std::move(lfp));
    } else {
        const int size = fixedRecordSize(geometryType);
        putI32At(summary, geometryType == kGeometryPoint ? kSummaryPointCountOffset : kSummaryTextCountOffset,
                 alive);
        files.emplace_back(pending(dir, layer, dataExt, geometryType == kGeometryPoint ? "qpn" : "qtf"),
                           keepLive(*data, static_cast<size_t>(size), newNumber));
    }
    data.reset();
    if (auto dbr = readWholeFile(layerPath(dir, layer, "dbr")); dbr && dbr->size() >= kKeyRecordSize)
        files.emplace_back(pending(dir, layer, "dbr", "qdr"), keepLive(*dbr, kKeyRecordSize, newNumber));
    if (auto hgt = readWholeFile(layerPath(dir, layer, "hgt")); hgt && hgt->size() >= 4)
        files.emplace_back(pending(dir, layer, "hgt", "qhg"), keepLive(*hgt, 4, newNumber));
    // The new flags go in after the data files, so that a reader in between sees only as many
    // records as flags; the summary comes last.
    files.emplace_back(pending(dir, layer, "afg", "qfg"), std::string(static_cast<size_t>(alive), '\0'));

    int rc = writeAndCommit(files);
    if (rc < 0) return rc;
    return writeSummary(dir, layer, summary);
}

int replaceLine(std::string_view dir, std::string_view layer, int recordNumber,
                const LineRecordHeader& header, const std::vector<PlanePoint>& points) {
    const int n = header.pointCount;
    if (n < 2 || static_cast<size_t>(n) != points.size()) return kStoreBadRecord;
    if (n > kUserLinePointCapacity) return kStoreCapacity;
    RawSummary s = readSummary(dir, layer);
    if (s.rc < 0) return kStoreSummaryError;
    const int count = s.count(kGeometryLine);
    const int largest = s.largest();
    if (count <= 0 || largest <= 1) return kStoreBadRecord;
    if (recordNumber < 1 || recordNumber > count) return kStoreBadRecord;
    if (count > kUserLayerRecordCapacity) return kStoreCapacity;

    auto lin = readWholeFile(layerPath(dir, layer, "lin"));
    if (!lin) return kStoreDataMissing;
    std::vector<LineSpan> spans;
    if (!walkLines(*lin, count, std::min(largest, 32767), spans)) return kStoreInconsistent;

    // A larger largest point count goes in first: it is harmless to the old records.
    if (n > largest) {
        std::string raised = s.bytes;
        putI32At(raised, kSummaryMaxPointsOffset, n);
        if (writeSummary(dir, layer, raised) < 0) return kStoreSummaryError;
    }
    std::string newLin, newLfp;
    const std::string replacement = encodeLineRecord(header, points.data(), n);
    newLin.reserve(lin->size() + replacement.size());
    for (int i = 0; i < count; ++i) {
        newLfp += offsetBytes(static_cast<std::int32_t>(newLin.size()));
        if (i + 1 == recordNumber)
            newLin += replacement;
        else
            newLin.append(std::string_view(*lin).substr(spans[i].offset, spans[i].size));
    }
    lin.reset();
    std::vector<std::pair<PendingFile, std::string>> files;
    files.emplace_back(pending(dir, layer, "lin", "qli"), std::move(newLin));
    files.emplace_back(pending(dir, layer, "lfp", "qfp"), std::move(newLfp));
    return writeAndCommit(files);
}

int replaceFixed(std::string_view dir, std::string_view layer, int geometryType, int recordNumber,
                 const std::string& record) {
    RawSummary s = readSummary(dir, layer);
    if (s.rc < 0) return kStoreSummaryError;
    if (s.geometryType() != geometryType) return kStoreBadRecord;
    int count = s.count(geometryType);
    if (recordNumber < 1 || recordNumber > count) return kStoreBadRecord;
    const char* ext = dataExtension(geometryType);
    auto data = readWholeFile(layerPath(dir, layer, ext));
    if (!data) return kStoreDataMissing;
    const size_t size = record.size();
    if (data->size() < size * static_cast<size_t>(recordNumber)) return kStoreInconsistent;
    data->replace(size * static_cast<size_t>(recordNumber - 1), size, record);
    std::vector<std::pair<PendingFile, std::string>> files;
    files.emplace_back(pending(dir, layer, ext, geometryType == kGeometryPoint ? "qpn" : "qtf"),
                       std::move(*data));
    return writeAndCommit(files);
}

// Runs a store operation; a shortage of memory is reported as -2 and changes nothing that the
// operation had not already committed.
template <typename Fn> int guarded(Fn&& fn) {
    try {
        return fn();
    } catch (const std::bad_alloc&) {
        return kStoreBadRecord;
    }
}

int findInLayer(std::string_view layer, PlanePoint p, LineRecordHeader& header,
                std::vector<PlanePoint>& points) {
    int found = -1;
    readLineLayer(
        userMapDirectory(), layer, RecordFilter::Live,
        [&](int number, std::int8_t, const LineRecordHeader& h, const PlanePoint* pts) {
            PlaneBox box = boundingBox(h.pointCount, pts);
            if (!boxMeetsView(box.xmin, box.ymin, box.xmax, box.ymax)) return true;
            if (pointInPolygon(h.pointCount, pts, p) != 1) return true;
            found = number;
            header = h;
            points.assign(pts, pts + h.pointCount);
            return false;
        },
        kUserLayerLimits);
    return found;
}

} // namespace

// ---- Layer names ----

std::string categoryLayerName(int categoryNumber, CategoryLayerKind kind) {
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
    if (st.initialised) return -1;
    UserMapBuffers& b = st.buffers;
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
    st.initialised = true;
    return 0;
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
    if (readSummary(dir, layer).rc == 0) return 0;
    for (const char* ext : {"afg", "lin", "lfp", "pnt", "tfg", "dbr", "hgt"}) removeFile(dir, layer, ext);
    return solvane::createLayerSummaryUnchecked(dir, layer, geometryType) == 0 ? 0 : kStoreFileError;
}

int appendLineRecord(std::string_view dir, std::string_view layer, const LineRecordHeader& header,
                     const std::vector<PlanePoint>& points) {
    const int n = header.pointCount;
    if (n < 2 || static_cast<size_t>(n) != points.size()) return kStoreBadRecord;
    if (n > kUserLinePointCapacity) return kStoreCapacity;
    int rc = prepareAppend(dir, layer, kGeometryLine);
    if (rc < 0) return rc;
    return solvane::appendLineRecordUnchecked(dir, layer, header, points);
}

int appendPointRecord(std::string_view dir, std::string_view layer, const PointRecord& record) {
    int rc = prepareAppend(dir, layer, kGeometryPoint);
    if (rc < 0) return rc;
    return solvane::appendPointRecordUnchecked(dir, layer, record);
}

int appendTextRecord(std::string_view dir, std::string_view layer, const TextRecord& record) {
    int rc = prepareAppend(dir, layer, kGeometryText);
    if (rc < 0) return rc;
    return solvane::appendTextRecordUnchecked(dir, layer, record);
}

int appendKeyRecord(std::string_view dir, std::string_view layer, std::int32_t keyNumber,
                    std::string_view keyText) {
    const std::string dbr = layerPath(dir, layer, "dbr");
    long long size = sizeOf(dbr);
    if (size >= 0) {
        if (size / kKeyRecordSize >= kUserLayerRecordCapacity) return kStoreCapacity;
        // A partial record left at the end would shift every later key.
        if (size % kKeyRecordSize != 0 && !cutFile(dbr, size - size % kKeyRecordSize)) return kStoreFileError;
    }
    return solvane::appendKeyRecordUnchecked(dir, layer, keyNumber, keyText) == 0 ? 0 : kStoreFileError;
}

int replaceKeyRecord(std::string_view dir, std::string_view layer, int recordNumber, std::int32_t keyNumber,
                     std::string_view keyText) {
    if (recordNumber < 1 || recordNumber > kUserLayerRecordCapacity) return kStoreBadRecord;
    return guarded([&] {
        auto dbr = readWholeFile(layerPath(dir, layer, "dbr"));
        if (!dbr) return kStoreFileError;
        size_t records = std::max(dbr->size() / kKeyRecordSize, static_cast<size_t>(recordNumber));
        dbr->resize(records * kKeyRecordSize, '\0'); // empty key records: key 0, no text
        dbr->replace(static_cast<size_t>(recordNumber - 1) * kKeyRecordSize, kKeyRecordSize,
                     encodeKeyRecord(KeyRecord{keyNumber, std::string(keyText)}));
        std::vector<std::pair<PendingFile, std::string>> files;
        files.emplace_back(pending(dir, layer, "dbr", "qdr"), std::move(*dbr));
        return writeAndCommit(files);
    });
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

int purgeLayer(std::string_view dir, std::string_view layer, int geometryType) {
    return guarded([&] { return purge(dir, layer, geometryType); });
}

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
    if (st.categoryNumbers) categories = st.categoryNumbers();
    return usermap::purgeAllLayers(st.directory, categories);
}

int confirmUserMapPurge(Ui& ui) {
    UserMapState& st = state();
    if (st.deletedObjects <= 0) return 0;
    int answer = ui.messageBox("削除されたユーザマップをファイルから抹消してよいですか", "Solvane",
                               kMbYesNo | kMbIconQuestion);
    if (answer != kIdYes) return 0;
    int rc = purgeAllLayers();
    st.deletedObjects = 0;
    return rc < 0 ? rc : 1;
}

int findUserShapeAt(PlanePoint p, LineRecordHeader& header, std::vector<PlanePoint>& points) {
    return findInLayer(kUserShapeLayer, p, header, points);
}

int findUserBuildingAt(PlanePoint p, LineRecordHeader& header, std::vector<PlanePoint>& points) {
    return findInLayer(kUserBuildingLayer, p, header, points) > 0 ? 1 : 0;
}

namespace {
// Back to the state before start-up (tests run it around every case).
const StateReset kStateReset{"usermap/store", [] { state() = UserMapState{}; }};
} // namespace

} // namespace solvane
