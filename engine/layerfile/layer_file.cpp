/*
 * Reads and writes layers, each a group of files in one directory that share a name and differ by
 * extension: "sum" holds the counts, "lin", "pnt", "tfg" and "txt" the records, "lfp" the line
 * offsets, "afg" one flag byte per record and "dbr" the keys. Layer readers take the count from
 * the summary, cap it by what the files hold and pass matching records to a visitor, while
 * single-record readers seek straight to a record number. The append functions for lines, points
 * and texts need an existing summary and add the flag byte last. LayerBuffer collects a layer in
 * memory and writes its summary last.
 */
#include "engine/layerfile/layer_file.h"

#include "platform/binio.h"
#include "platform/files.h"
#include "platform/text.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdio>
#include <cstring>

#include <limits>
#include <optional>
#include <unistd.h>

namespace solvane {
namespace {

std::string str(std::string_view s) {
    return std::string(s);
}

// Little-endian whatever the host's byte order. The four bytes from offset on must already exist,
// since the buffer is not grown.
void putI32At(std::string& buf, size_t offset, std::int32_t v) {
    for (int i = 0; i < 4; ++i)
        buf[offset + i] = static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFF);
}

std::int32_t getI32At(std::string_view buf, size_t offset) {
    std::uint32_t v = 0;
    // The cast to unsigned char stops bytes from 0x80 up being sign-extended over the higher ones.
    // The bytes 2C 01 00 00 give 300.
    for (int i = 0; i < 4; ++i)
        v |= static_cast<std::uint32_t>(static_cast<unsigned char>(buf[offset + i])) << (8 * i);
    return static_cast<std::int32_t>(v);
}

double getF64(const char* p) {
    if constexpr (std::endian::native == std::endian::little) {
        double d;
        // Copied rather than read through a double pointer, because the points follow a 12-byte
        // header and need not be aligned.
        std::memcpy(&d, p, 8);
        return d;
    } else {
        ByteReader r(p, 8);
        return r.f64();
    }
}

// Decodes n points starting at p (16 bytes each).
void decodePoints(const char* p, int n, PlanePoint* out) {
    for (int i = 0; i < n; ++i) {
        out[i].x = getF64(p + 16 * i);
        out[i].y = getF64(p + 16 * i + 8);
    }
}

bool wanted(RecordFilter filter, std::int8_t flag) {
    switch (filter) {
    case RecordFilter::Live:
        return isLiveFlag(flag);
    case RecordFilter::Deleted:
        return !isLiveFlag(flag);
    case RecordFilter::All:
        return true;
    }
    // Reached only by a value outside the enumeration, which then filters nothing.
    return true;
}

// Counted from every thread that writes layer files (the data generator writes meshes side by side).
std::atomic<std::uint64_t> writeGeneration{0};

// For summaries that already have readers: the content is replaced as a whole. The counter goes up
// before the write, so a failed attempt counts as well.
int replaceFile(const std::string& path, std::string_view content) {
    ++writeGeneration;
    return writeFileAtomically(path, content);
}

// Opening with "wb" empties the file at once, so a failure on the way leaves it short, unlike
// replaceFile.
int writeWholeFile(const std::string& path, std::string_view content) {
    ++writeGeneration;
    File f(path, "wb");
    if (!f) return -1;
    if (!content.empty() && std::fwrite(content.data(), 1, content.size(), f.get()) != content.size())
        return -1;
    // Buffered bytes may reach the file only at the close, so its result decides whether the write
    // succeeded.
    return f.close() ? 0 : -1;
}

// When oldSize is given, it receives the length before the append, which is the offset where the
// new content starts.
int appendToFile(const std::string& path, std::string_view content, long long* oldSize = nullptr) {
    ++writeGeneration;
    File f(path, "ab");
    if (!f) return -1;
    if (oldSize) {
        // Where a stream opened for appending stands before its first write is up to the C
        // library, so the end is sought before the position is taken.
        if (std::fseek(f.get(), 0, SEEK_END) != 0) return -1;
        *oldSize = std::ftell(f.get());
        if (*oldSize < 0) return -1;
    }
    if (!content.empty() && std::fwrite(content.data(), 1, content.size(), f.get()) != content.size())
        return -1;
    return f.close() ? 0 : -1;
}

// Reads the raw summary of a layer; nullopt when missing or short.
std::optional<std::string> readRawSummary(std::string_view dir, std::string_view layer) {
    auto raw = readWholeFile(layerPath(dir, layer, "sum"));
    if (!raw || raw->size() < static_cast<size_t>(kSummarySize)) return std::nullopt;
    // Bytes past the summary are dropped here, and bumpSummary therefore writes back exactly
    // kSummarySize bytes.
    raw->resize(kSummarySize);
    return raw;
}

// Adds delta to the int32 count at offset and optionally raises the largest point count.
int bumpSummary(std::string_view dir, std::string_view layer, int countOffset, int raisePointsTo = -1) {
    // Works on the raw bytes instead of a decoded LayerSummary, so that everything but the changed
    // counts is written back as it was read.
    auto raw = readRawSummary(dir, layer);
    if (!raw) return -6;
    std::int32_t count = getI32At(*raw, countOffset);
    // One more would overflow the 32-bit count, so the summary is left alone and the caller gets
    // an error.
    if (count == std::numeric_limits<std::int32_t>::max()) return -6;
    putI32At(*raw, countOffset, count + 1);
    // The largest point count only ever rises: with 5 stored, a line of 3 points leaves 5. It must
    // not fall below any stored line, because readLines stops at a record that exceeds it.
    if (raisePointsTo >= 0 && getI32At(*raw, kSummaryMaxPointsOffset) < raisePointsTo)
        putI32At(*raw, kSummaryMaxPointsOffset, raisePointsTo);
    return replaceFile(layerPath(dir, layer, "sum"), *raw) == 0 ? 0 : -6;
}

// The flag byte is rewritten where it lies: one byte cannot tear, the file keeps its inode and
// its mode, and a file that may not be written is left alone and reported.
int changeFlag(std::string_view dir, std::string_view layer, int recordNumber,
               std::int8_t (*change)(std::int8_t), std::int8_t value) {
    // "r+b" neither creates nor truncates the file, so a layer without flags yields -1 and stays
    // without them.
    File f(layerPath(dir, layer, "afg"), "r+b");
    if (!f) return -1;
    if (recordNumber < 1) return -2;
    // Record numbers start at 1 and each record has one byte, so record 1 is at offset 0.
    const long offset = recordNumber - 1;
    unsigned char byte = 0;
    // Seeking past the end succeeds, so it is the read that tells whether the record exists; -2
    // means that it does not.
    if (std::fseek(f.get(), offset, SEEK_SET) != 0 || std::fread(&byte, 1, 1, f.get()) != 1) return -2;
    const std::int8_t old = static_cast<std::int8_t>(byte);
    // With a change function the new flag is derived from the old one and value is ignored;
    // without one, value is stored as given.
    const std::int8_t now = change ? change(old) : value;
    // An unchanged flag is a success without a write, and the write counter stays where it is.
    if (now == old) return 0;
    byte = static_cast<unsigned char>(now);
    ++writeGeneration;
    // A read followed by a write needs a positioning call in between.
    if (std::fseek(f.get(), offset, SEEK_SET) != 0 || std::fwrite(&byte, 1, 1, f.get()) != 1) return -1;
    // On the disk before the command reports the change.
    if (std::fflush(f.get()) != 0 || ::fsync(::fileno(f.get())) != 0) return -1;
    return f.close() ? 0 : -1;
}

// Common start of the reading pattern: summary, count, flags, data file.
struct LayerInput {
    LayerSummary summary;
    // One flag per record, in record order; its length decides count.
    std::vector<std::int8_t> flags;
    std::string data;
    int count = 0; // records to read, already capped by the flags
};

// 0 with count 0 means "nothing to do".
int openLayer(std::string_view dir, std::string_view layer, int geometryType, const char* dataExt,
              const LayerReadLimits& limits, int minPoints, bool withFlags, LayerInput& in) {
    int rc = readLayerSummary(dir, layer, in.summary);
    // Errors are told apart by their code: -1 for the summary, -3 for the flags, -4 for the data
    // file.
    if (rc < 0) return -1;
    int count = summaryRecordCount(in.summary, geometryType);
    // If even the longest line has fewer than minPoints points, no line can qualify and the layer
    // is treated as empty.
    if (geometryType == kGeometryLine && in.summary.maxPointCount < minPoints) count = 0;
    count = std::min(count, limits.maxRecords);
    if (count <= 0) return 0;
    if (withFlags) {
        if (readDeletionFlags(dir, layer, count, in.flags) < 0) return -3;
    } else {
        // Without "afg" every record gets flag 0, the value the append functions store for a new
        // record.
        in.flags.assign(count, 0);
    }
    auto data = readWholeFile(layerPath(dir, layer, dataExt));
    if (!data) return -4;
    in.data = std::move(*data);
    // The flag file may be shorter than the summary claims: with 10 records counted and 7 flags
    // present, 7 are read. This also keeps flags[i] in range for the callers.
    in.count = static_cast<int>(in.flags.size());
    return 0;
}

int readLines(std::string_view dir, std::string_view layer, RecordFilter filter, const LineVisitor& visit,
              const LayerReadLimits& limits, int minPoints, bool withFlags) {
    LayerInput in;
    int rc = openLayer(dir, layer, kGeometryLine, "lin", limits, minPoints, withFlags, in);
    if (rc < 0 || in.count == 0) return rc;
    // Both the size of the point buffer and the limit for each header below. A negative count in
    // the summary gives an empty buffer.
    const int maxPoints = std::min<int>(in.summary.maxPointCount, limits.maxPoints);
    // One buffer serves all records, so a visitor must copy the points it wants to keep beyond its
    // call.
    std::vector<PlanePoint> points(static_cast<size_t>(std::max(maxPoints, 0)));
    const char* p = in.data.data();
    size_t left = in.data.size();
    for (int i = 0; i < in.count; ++i) {
        if (left < static_cast<size_t>(kLineHeaderSize)) break;
        ByteReader r(p, kLineHeaderSize);
        LineRecordHeader h;
        h.first = r.i32();
        h.second = r.i32();
        h.pointCount = r.i16();
        h.reserved = r.i16();
        // The length of a record follows from its point count. Once that is out of range the start
        // of the next record is unknown, so reading ends here.
        if (h.pointCount < 0 || h.pointCount > maxPoints) break;
        // A line of 3 points takes 12 + 3 * 16 = 60 bytes.
        size_t size = kLineHeaderSize + static_cast<size_t>(h.pointCount) * kLinePointSize;
        if (left < size) break;
        if (wanted(filter, in.flags[i])) {
            decodePoints(p + kLineHeaderSize, h.pointCount, points.data());
            // The record number counts the filtered-out records too, so it fits readLineRecord and
            // the flag functions.
            if (!visit(i + 1, in.flags[i], h, points.data())) break;
        }
        // Skipped records must be stepped over as well, or the next header would be read from the
        // middle of a line.
        p += size;
        left -= size;
    }
    // Data that ends early and a visitor that stops both count as success; what was visited until
    // then stands.
    return 0;
}

} // namespace

int summaryRecordCount(const LayerSummary& s, int geometryType) {
    switch (geometryType) {
    case kGeometryPoint:
        return s.pointCount;
    case kGeometryLine:
        return s.lineCount;
    case kGeometryText:
        return s.textCount;
    default:
        // An unknown geometry type counts as empty, which openLayer turns into nothing to do.
        return 0;
    }
}

// ---- Encoding ----

std::string encodeSummary(const LayerSummary& s) {
    // Filled with zeros first, so bytes that no field covers have a fixed value.
    std::string buf(kSummarySize, '\0');
    buf[0] = static_cast<char>(s.geometryType & 0xFF);
    buf[1] = static_cast<char>((s.geometryType >> 8) & 0xFF);
    buf[2] = static_cast<char>(s.version & 0xFF);
    buf[3] = static_cast<char>((s.version >> 8) & 0xFF);
    putI32At(buf, kSummaryLineCountOffset, s.lineCount);
    putI32At(buf, kSummaryMaxPointsOffset, s.maxPointCount);
    putI32At(buf, kSummaryPointCountOffset, s.pointCount);
    putI32At(buf, kSummaryTextCountOffset, s.textCount);
    return buf;
}

LayerSummary decodeSummary(std::string_view bytes) {
    LayerSummary s;
    // Short input yields a default LayerSummary instead of an error; callers that must notice
    // check the size themselves, as readLayerSummary does.
    if (bytes.size() < static_cast<size_t>(kSummarySize)) return s;
    ByteReader r(bytes);
    s.geometryType = r.i16();
    s.version = r.i16();
    s.lineCount = getI32At(bytes, kSummaryLineCountOffset);
    s.maxPointCount = getI32At(bytes, kSummaryMaxPointsOffset);
    s.pointCount = getI32At(bytes, kSummaryPointCountOffset);
    s.textCount = getI32At(bytes, kSummaryTextCountOffset);
    return s;
}

// The stored count is n, not h.pointCount. It must fit 16 bits, which addLine ensures by clamping
// and appendLineRecordUnchecked by taking n from the header's own 16-bit field.
std::string encodeLineRecord(const LineRecordHeader& h, const PlanePoint* points, int n) {
    ByteWriter w;
    w.data().reserve(kLineHeaderSize + static_cast<size_t>(std::max(n, 0)) * kLinePointSize);
    w.i32(h.first);
    w.i32(h.second);
    w.i16(static_cast<std::int16_t>(n));
    w.i16(h.reserved);
    for (int i = 0; i < n; ++i) {
        w.f64(points[i].x);
        w.f64(points[i].y);
    }
    // The buffer belongs to the writer, which ends here, so moving it out saves a copy.
    return std::move(w.data());
}

// The fields take 4 + 4 + 8 + 8 + 4 + 2 + 2 = 32 bytes. decodePointRecord reads them in the same
// order, so the two must change together.
std::string encodePointRecord(const PointRecord& r) {
    ByteWriter w;
    w.i32(r.first);
    w.i32(r.second);
    w.f64(r.x);
    w.f64(r.y);
    w.f32(r.angle);
    w.i16(r.symbolNumber);
    w.i16(r.reserved);
    return std::move(w.data());
}

PointRecord decodePointRecord(std::string_view bytes) {
    ByteReader rd(bytes);
    PointRecord r;
    r.first = rd.i32();
    r.second = rd.i32();
    r.x = rd.f64();
    r.y = rd.f64();
    r.angle = rd.f32();
    r.symbolNumber = rd.i16();
    r.reserved = rd.i16();
    return r;
}

std::string encodeTextRecord(const TextRecord& r) {
    ByteWriter w;
    w.i32(r.first);
    w.i32(r.second);
    w.f64(r.x);
    w.f64(r.y);
    w.i16(r.textKind);
    w.i16(r.direction);
    w.f32(r.angle);
    w.i16(r.lineNumber);
    w.i16(r.reserved);
    w.f32(r.height);
    w.f32(r.width);
    w.f32(r.spacing);
    // The text is cut to one byte less than its field, so it never fills the field completely.
    // Longer text is shortened without an error.
    w.fixedString(cutCp932(r.text, kTextFieldSize - 1), kTextFieldSize);
    return std::move(w.data());
}

TextRecord decodeTextRecord(std::string_view bytes) {
    ByteReader rd(bytes);
    TextRecord r;
    r.first = rd.i32();
    r.second = rd.i32();
    r.x = rd.f64();
    r.y = rd.f64();
    r.textKind = rd.i16();
    r.direction = rd.i16();
    r.angle = rd.f32();
    r.lineNumber = rd.i16();
    r.reserved = rd.i16();
    r.height = rd.f32();
    r.width = rd.f32();
    r.spacing = rd.f32();
    r.text = rd.fixedString(kTextFieldSize);
    return r;
}

std::string encodeKeyRecord(const KeyRecord& r) {
    ByteWriter w;
    w.i32(r.keyNumber);
    w.fixedString(cutCp932(r.keyText, kKeyTextSize - 1), kKeyTextSize);
    return std::move(w.data());
}

KeyRecord decodeKeyRecord(std::string_view bytes) {
    ByteReader rd(bytes);
    KeyRecord r;
    r.keyNumber = rd.i32();
    r.keyText = rd.fixedString(kKeyTextSize);
    return r;
}

std::string encodeNameRecord(const NameRecord& r) {
    ByteWriter w;
    // Two blocks of 8 bytes around the coordinates are written as zeros and skipped when decoding.
    // With x and y they make the 32 bytes that are subtracted from the record size for the name.
    w.zeros(8);
    w.f64(r.x);
    w.f64(r.y);
    w.zeros(8);
    w.fixedString(cutCp932(r.name, kNameRecordSize - 32 - 1), kNameRecordSize - 32);
    return std::move(w.data());
}

NameRecord decodeNameRecord(std::string_view bytes) {
    ByteReader rd(bytes);
    NameRecord r;
    rd.skip(8);
    r.x = rd.f64();
    r.y = rd.f64();
    rd.skip(8);
    r.name = rd.fixedString(kNameRecordSize - 32);
    return r;
}

// ---- Reading ----

std::string layerPath(std::string_view dir, std::string_view layer, std::string_view ext) {
    return joinPath(dir, layer, ext);
}

// Only the summary is tested. LayerBuffer::write creates it last, so a newly written layer counts
// as existing once its other files are there.
int layerExists(std::string_view dir, std::string_view layer) {
    File f(layerPath(dir, layer, "sum"), "rb");
    return f ? 1 : 0;
}

// A missing or short summary gives 0, just like an empty layer. Deleted records are included,
// since deleting changes the flag and not the count.
int readLayerCount(std::string_view dir, std::string_view layer, int geometryType) {
    LayerSummary s;
    if (readLayerSummary(dir, layer, s) < 0) return 0;
    return summaryRecordCount(s, geometryType);
}

// Returns -1 when the file cannot be opened and -2 when it is too short; out is changed only on
// success.
int readLayerSummary(std::string_view dir, std::string_view layer, LayerSummary& out) {
    File f(layerPath(dir, layer, "sum"), "rb");
    if (!f) return -1;
    char buf[kSummarySize];
    if (std::fread(buf, 1, kSummarySize, f.get()) != static_cast<size_t>(kSummarySize)) return -2;
    out = decodeSummary(std::string_view(buf, kSummarySize));
    return 0;
}

int readDeletionFlags(std::string_view dir, std::string_view layer, int count,
                      std::vector<std::int8_t>& out) {
    out.clear();
    File f(layerPath(dir, layer, "afg"), "rb");
    // Only a file that cannot be opened is an error. An empty or short one returns 0 with fewer
    // flags than asked for, so callers must go by the size of out.
    if (!f) return -1;
    if (count <= 0) return 0;
    // Never more than the file holds, whatever the summary claims.
    if (std::fseek(f.get(), 0, SEEK_END) != 0) return 0;
    long size = std::ftell(f.get());
    if (size <= 0 || std::fseek(f.get(), 0, SEEK_SET) != 0) return 0;
    out.resize(static_cast<size_t>(std::min<long long>(count, size)));
    size_t got = std::fread(out.data(), 1, out.size(), f.get());
    // A short read leaves just the flags that arrived, not zeros that would pass for real ones.
    out.resize(got);
    return 0;
}

int readLineLayer(std::string_view dir, std::string_view layer, RecordFilter filter, const LineVisitor& visit,
                  const LayerReadLimits& limits, int minPoints) {
    return readLines(dir, layer, filter, visit, limits, minPoints, true);
}

namespace {

// The fixed-size record layers ("pnt", "tfg"): every wanted record of the counted ones that the
// data file really holds, decoded and visited in order until the visitor says stop.
template <typename Decode, typename Visitor>
int readFixedRecordLayer(std::string_view dir, std::string_view layer, int geometry, const char* extension,
                         size_t recordSize, Decode decode, RecordFilter filter, const Visitor& visit,
                         const LayerReadLimits& limits) {
    LayerInput in;
    int rc = openLayer(dir, layer, geometry, extension, limits, 0, true, in);
    if (rc < 0 || in.count == 0) return rc;
    // Only whole records count: 100 bytes of 32-byte records give 3, and the remaining 4 bytes are
    // ignored.
    int n = std::min<long long>(in.count, static_cast<long long>(in.data.size() / recordSize));
    std::string_view data(in.data);
    for (int i = 0; i < n; ++i) {
        // Records have a fixed size and are found by index, so skipping one needs no step forward
        // as in readLines.
        if (!wanted(filter, in.flags[i])) continue;
        if (!visit(i + 1, in.flags[i], decode(data.substr(i * recordSize, recordSize)))) break;
    }
    return 0;
}

} // namespace

int readPointLayer(std::string_view dir, std::string_view layer, RecordFilter filter,
                   const PointVisitor& visit, const LayerReadLimits& limits) {
    return readFixedRecordLayer(dir, layer, kGeometryPoint, "pnt", kPointRecordSize, decodePointRecord,
                                filter, visit, limits);
}

int readTextLayer(std::string_view dir, std::string_view layer, RecordFilter filter, const TextVisitor& visit,
                  const LayerReadLimits& limits) {
    return readFixedRecordLayer(dir, layer, kGeometryText, "tfg", kTextRecordSize, decodeTextRecord, filter,
                                visit, limits);
}

// Finds a line without reading those before it: "lfp" holds one 4-byte offset into "lin" per
// record, so the offset of record 3 is at byte 8. Neither summary nor flags are consulted, so
// deleted lines are returned too. On -2 the header may already be filled while points is still
// empty.
int readLineRecord(std::string_view dir, std::string_view layer, int recordNumber, LineRecordHeader& header,
                   std::vector<PlanePoint>& points, const LayerReadLimits& limits) {
    points.clear();
    File lfp(layerPath(dir, layer, "lfp"), "rb");
    File lin(layerPath(dir, layer, "lin"), "rb");
    if (!lfp || !lin) return -1;
    if (recordNumber < 1 || recordNumber > limits.maxRecords) return -2;
    if (std::fseek(lfp.get(), static_cast<long>(recordNumber - 1) * 4, SEEK_SET) != 0) return -2;
    unsigned char ob[4];
    if (std::fread(ob, 1, 4, lfp.get()) != 4) return -2;
    std::int32_t offset = getI32At(std::string_view(reinterpret_cast<char*>(ob), 4), 0);
    if (offset < 0 || std::fseek(lin.get(), offset, SEEK_SET) != 0) return -2;
    char hb[kLineHeaderSize];
    if (std::fread(hb, 1, kLineHeaderSize, lin.get()) != static_cast<size_t>(kLineHeaderSize)) return -2;
    ByteReader r(hb, kLineHeaderSize);
    header.first = r.i32();
    header.second = r.i32();
    header.pointCount = r.i16();
    header.reserved = r.i16();
    // The count comes from the file, so it is checked before it sizes the buffers.
    if (header.pointCount < 0 || header.pointCount > limits.maxPoints) return -2;
    std::string pb(static_cast<size_t>(header.pointCount) * kLinePointSize, '\0');
    if (std::fread(pb.data(), 1, pb.size(), lin.get()) != pb.size()) return -2;
    points.resize(header.pointCount);
    decodePoints(pb.data(), header.pointCount, points.data());
    return 0;
}

namespace {
int readFixedRecord(std::string_view dir, std::string_view layer, const char* ext, int size, int recordNumber,
                    std::string& out) {
    File f(layerPath(dir, layer, ext), "rb");
    if (!f) return -1;
    if (recordNumber < 1) return -2;
    if (std::fseek(f.get(), static_cast<long>(recordNumber - 1) * size, SEEK_SET) != 0) return -2;
    out.assign(size, '\0');
    // A record number past the end shows up here as a short read, because the seek alone does not
    // fail.
    if (std::fread(out.data(), 1, size, f.get()) != static_cast<size_t>(size)) return -2;
    return 0;
}
} // namespace

int readPointRecord(std::string_view dir, std::string_view layer, int recordNumber, PointRecord& out) {
    std::string b;
    int rc = readFixedRecord(dir, layer, "pnt", kPointRecordSize, recordNumber, b);
    // The caller's record is overwritten only when a full record was read.
    if (rc == 0) out = decodePointRecord(b);
    return rc;
}

int readTextRecord(std::string_view dir, std::string_view layer, int recordNumber, TextRecord& out) {
    std::string b;
    int rc = readFixedRecord(dir, layer, "tfg", kTextRecordSize, recordNumber, b);
    if (rc == 0) out = decodeTextRecord(b);
    return rc;
}

int readKeyRecords(std::string_view dir, std::string_view layer, std::vector<KeyRecord>& out,
                   int maxRecords) {
    out.clear();
    auto data = readWholeFile(layerPath(dir, layer, "dbr"));
    if (!data) return -1;
    // The summary has no count for keys, so their number follows from the file size. A negative
    // maxRecords is taken as 0.
    size_t n = std::min<size_t>(data->size() / kKeyRecordSize, static_cast<size_t>(std::max(maxRecords, 0)));
    std::string_view v(*data);
    out.reserve(n);
    for (size_t i = 0; i < n; ++i)
        out.push_back(decodeKeyRecord(v.substr(i * kKeyRecordSize, kKeyRecordSize)));
    return 0;
}

// Needs no "afg" file and visits all records with flag 0. The minimum of 1 makes a layer without
// any points count as empty.
int readWholeAreaLines(std::string_view dir, std::string_view layer, const LineVisitor& visit,
                       const LayerReadLimits& limits) {
    return readLines(dir, layer, RecordFilter::All, visit, limits, 1, false);
}

int readNameRecords(std::string_view dir, std::string_view layer, std::vector<NameRecord>& out,
                    const LayerReadLimits& limits) {
    out.clear();
    LayerSummary s;
    if (readLayerSummary(dir, layer, s) < 0) return -1;
    // Names are counted in the summary's text count but have no flags, so there is no filter. With
    // a count of 0 the "txt" file is not even opened.
    int count = std::min(s.textCount, limits.maxRecords);
    if (count <= 0) return 0;
    auto data = readWholeFile(layerPath(dir, layer, "txt"));
    if (!data) return -4;
    size_t n = std::min<size_t>(static_cast<size_t>(count), data->size() / kNameRecordSize);
    std::string_view v(*data);
    out.reserve(n);
    for (size_t i = 0; i < n; ++i)
        out.push_back(decodeNameRecord(v.substr(i * kNameRecordSize, kNameRecordSize)));
    return 0;
}

// ---- Low-level writers ----

int createLayerSummaryUnchecked(std::string_view dir, std::string_view layer, int geometryType) {
    // Replaces an existing summary as well, while data, offset and flag files stay untouched.
    LayerSummary s;
    s.geometryType = static_cast<std::int16_t>(geometryType);
    return replaceFile(layerPath(dir, layer, "sum"), encodeSummary(s)) == 0 ? 0 : -1;
}

int appendLineRecordUnchecked(std::string_view dir, std::string_view layer, const LineRecordHeader& header,
                              const std::vector<PlanePoint>& points) {
    const int n = header.pointCount;
    // The header decides how many points are stored. Surplus points in the vector are ignored; too
    // few are refused before anything is written.
    if (n < 0 || static_cast<size_t>(n) > points.size()) return -2;
    // Checked before the first append, so a name without a layer does not leave stray data files
    // behind.
    if (!readRawSummary(dir, layer)) return -6;
    long long offset = 0;
    if (appendToFile(layerPath(dir, layer, "lin"), encodeLineRecord(header, points.data(), n), &offset) != 0)
        return -1;
    if (offset > std::numeric_limits<std::int32_t>::max()) return -2;
    std::string ob(4, '\0');
    putI32At(ob, 0, static_cast<std::int32_t>(offset));
    if (appendToFile(layerPath(dir, layer, "lfp"), ob) != 0) return -1;
    if (bumpSummary(dir, layer, kSummaryLineCountOffset, n) != 0) return -6;
    // The flag comes last: layer readers cap their count by the flags, so a line becomes visible
    // to them only when data, offset and count are in place. The length is given explicitly
    // because "\0" alone would make an empty view.
    return appendToFile(layerPath(dir, layer, "afg"), std::string_view("\0", 1)) == 0 ? 0 : -1;
}

// Same order as for lines, without an offset file: the position of a fixed-size record follows
// from its number.
int appendPointRecordUnchecked(std::string_view dir, std::string_view layer, const PointRecord& record) {
    if (!readRawSummary(dir, layer)) return -6;
    if (appendToFile(layerPath(dir, layer, "pnt"), encodePointRecord(record)) != 0) return -1;
    if (bumpSummary(dir, layer, kSummaryPointCountOffset) != 0) return -6;
    return appendToFile(layerPath(dir, layer, "afg"), std::string_view("\0", 1)) == 0 ? 0 : -1;
}

int appendTextRecordUnchecked(std::string_view dir, std::string_view layer, const TextRecord& record) {
    if (!readRawSummary(dir, layer)) return -6;
    if (appendToFile(layerPath(dir, layer, "tfg"), encodeTextRecord(record)) != 0) return -1;
    if (bumpSummary(dir, layer, kSummaryTextCountOffset) != 0) return -6;
    return appendToFile(layerPath(dir, layer, "afg"), std::string_view("\0", 1)) == 0 ? 0 : -1;
}

// Needs no summary and changes none, because keys are not counted there.
int appendKeyRecordUnchecked(std::string_view dir, std::string_view layer, std::int32_t keyNumber,
                             std::string_view keyText) {
    KeyRecord k{keyNumber, str(keyText)};
    return appendToFile(layerPath(dir, layer, "dbr"), encodeKeyRecord(k)) == 0 ? 0 : -1;
}

// Only the flag byte changes. The record stays in the data file, so record numbers and offsets
// remain valid and markRestoredUnchecked can bring it back.
int markDeletedUnchecked(std::string_view dir, std::string_view layer, int recordNumber) {
    return changeFlag(dir, layer, recordNumber, deletedFlag, 0);
}

int markRestoredUnchecked(std::string_view dir, std::string_view layer, int recordNumber) {
    return changeFlag(dir, layer, recordNumber, restoredFlag, 0);
}

int setDeletionFlag(std::string_view dir, std::string_view layer, int recordNumber, std::int8_t flag) {
    return changeFlag(dir, layer, recordNumber, nullptr, flag);
}

// ---- Bulk writer ----

void LayerBuffer::addLine(LineRecordHeader header, const PlanePoint* points, int n, std::int8_t flag) {
    // The count field has 16 bits, so longer lines are cut to 32767 points and a negative n
    // becomes 0. The header's own pointCount is replaced.
    n = std::clamp(n, 0, 32767);
    header.pointCount = static_cast<std::int16_t>(n);
    std::string ob(4, '\0');
    // Taken before the record is added, so it is the record's start: after a first line of 2
    // points the second starts at 12 + 2 * 16 = 44.
    putI32At(ob, 0, static_cast<std::int32_t>(data_.size()));
    offsets_ += ob;
    data_ += encodeLineRecord(header, points, n);
    maxPoints_ = std::max(maxPoints_, n);
    flags_.push_back(flag);
}

// Points, texts and lines share the same data buffer, and write picks the file by the geometry
// type alone, so one buffer must hold a single kind of record.
void LayerBuffer::addPoint(const PointRecord& r, std::int8_t flag) {
    data_ += encodePointRecord(r);
    flags_.push_back(flag);
}

void LayerBuffer::addText(const TextRecord& r, std::int8_t flag) {
    data_ += encodeTextRecord(r);
    flags_.push_back(flag);
}

int LayerBuffer::write(std::string_view dir, std::string_view layer, bool withFlags, bool writeEmpty) const {
    // Nothing is touched in this case, so files already there under that name remain.
    if (flags_.empty() && !writeEmpty) return 0;
    LayerSummary s;
    s.geometryType = static_cast<std::int16_t>(geometryType_);
    const int count = recordCount();
    const char* dataExt = "pnt";
    if (geometryType_ == kGeometryLine) {
        s.lineCount = count;
        s.maxPointCount = maxPoints_;
        dataExt = "lin";
    } else if (geometryType_ == kGeometryText) {
        s.textCount = count;
        dataExt = "tfg";
    } else {
        s.pointCount = count;
    }
    if (writeWholeFile(layerPath(dir, layer, dataExt), data_) != 0) return -1;
    if (geometryType_ == kGeometryLine && writeWholeFile(layerPath(dir, layer, "lfp"), offsets_) != 0)
        return -1;
    // Without flags, readWholeAreaLines can still read a line layer, while readLineLayer needs the
    // "afg" file. One left from before is not removed.
    if (withFlags &&
        writeWholeFile(layerPath(dir, layer, "afg"),
                       std::string_view(reinterpret_cast<const char*>(flags_.data()), flags_.size())) != 0)
        return -1;
    return writeWholeFile(layerPath(dir, layer, "sum"), encodeSummary(s));
}

// Name layers consist of "txt" and "sum" only and are read back by readNameRecords. The summary is
// written after the data it counts.
int writeNameLayer(std::string_view dir, std::string_view layer, const std::vector<NameRecord>& names) {
    LayerSummary s;
    s.geometryType = static_cast<std::int16_t>(kGeometryText);
    s.textCount = static_cast<std::int32_t>(names.size());
    std::string data;
    data.reserve(names.size() * kNameRecordSize);
    for (const auto& n : names) data += encodeNameRecord(n);
    if (writeWholeFile(layerPath(dir, layer, "txt"), data) != 0) return -1;
    return writeWholeFile(layerPath(dir, layer, "sum"), encodeSummary(s));
}

// Two equal values mean that no write through these functions began in between in this process.
// Failed attempts raise the number too, and writes by other processes do not.
std::uint64_t layerFileWrites() {
    return writeGeneration.load();
}

} // namespace solvane
