#include "usermap/store/layer_commit.h"

#include "engine/layerfile/layer_file.h"
#include "platform/files.h"
#include "usermap/store/user_map.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <sstream>

namespace solvane::usermap {
namespace {

constexpr const char* kCommitExt = "cmt";
constexpr const char* kCommitHeader = "solvane layer commit 1";

// Every file name of a layer that a change may write, with its temporary name.
struct FilePair {
    const char* target;
    const char* temp;
};
constexpr FilePair kFiles[] = {{"lin", "qli"}, {"lfp", "qfp"}, {"pnt", "qpn"}, {"tfg", "qtf"},
                               {"dbr", "qdr"}, {"hgt", "qhg"}, {"afg", "qfg"}, {"sum", "qsm"}};

bool knownTarget(std::string_view ext) {
    return std::any_of(std::begin(kFiles), std::end(kFiles),
                       [&](const FilePair& f) { return ext == f.target; });
}
bool knownTemp(std::string_view ext) {
    return std::any_of(std::begin(kFiles), std::end(kFiles),
                       [&](const FilePair& f) { return ext == f.temp; });
}

std::string path(std::string_view dir, std::string_view layer, std::string_view ext) {
    return layerPath(dir, layer, ext);
}

std::int32_t i32At(std::string_view b, size_t off) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<std::uint32_t>(static_cast<unsigned char>(b[off + i])) << (8 * i);
    return static_cast<std::int32_t>(v);
}
void putI32(std::string& b, size_t off, std::int32_t v) {
    for (int i = 0; i < 4; ++i)
        b[off + i] = static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFF);
}
std::int16_t i16At(std::string_view b, size_t off) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(
        static_cast<unsigned char>(b[off]) | (static_cast<unsigned char>(b[off + 1]) << 8)));
}

// ---- Commit records ----

struct CommitOps {
    std::vector<std::pair<std::string, std::string>> renames; // temp ext, target ext
    std::vector<std::string> removals;
};

std::string encodeCommit(const CommitOps& ops) {
    std::string s = std::string(kCommitHeader) + "\n";
    for (const auto& [temp, target] : ops.renames) s += "rename " + temp + " " + target + "\n";
    for (const auto& ext : ops.removals) s += "remove " + ext + "\n";
    return s + "end\n";
}

// Only the store's own file names are accepted: a record never names a path.
std::optional<CommitOps> decodeCommit(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != kCommitHeader) return std::nullopt;
    CommitOps ops;
    while (std::getline(in, line)) {
        if (line == "end") return ops;
        std::istringstream words(line);
        std::string verb, a, b, extra;
        words >> verb >> a >> b >> extra;
        if (verb == "rename" && knownTemp(a) && knownTarget(b) && extra.empty())
            ops.renames.emplace_back(a, b);
        else if (verb == "remove" && knownTarget(a) && b.empty())
            ops.removals.push_back(a);
        else
            return std::nullopt;
    }
    return std::nullopt; // no "end": not a whole record
}

// Renames the temporary files that are still there (the others were renamed before an
// interruption), removes the listed files, then the record.
int applyCommit(std::string_view dir, std::string_view layer, const CommitOps& ops) {
    for (const auto& [temp, target] : ops.renames) {
        const std::string from = path(dir, layer, temp);
        if (fileExists(from) && !renameFile(from, path(dir, layer, target))) return kStoreTempFailed;
    }
    for (const auto& ext : ops.removals)
        if (!removeFile(path(dir, layer, ext))) return kStoreTempFailed;
    return removeFile(path(dir, layer, kCommitExt)) ? 0 : kStoreTempFailed;
}

// ---- The state of a layer on disk ----

struct LineSpan {
    size_t offset;
    size_t size;
    int points;
};

// Every complete line record from the start of "lin".
// Every complete line record from the start of "lin" up to the first one whose point count is
// negative or above maxPoints (where every reader stops too).
std::vector<LineSpan> walkAllLines(std::string_view lin, int maxPoints) {
    std::vector<LineSpan> spans;
    size_t pos = 0;
    while (lin.size() - pos >= static_cast<size_t>(kLineHeaderSize)) {
        int n = i16At(lin, pos + 8);
        if (n < 0 || n > maxPoints) break;
        size_t size = kLineHeaderSize + static_cast<size_t>(n) * kLinePointSize;
        if (lin.size() - pos < size) break;
        spans.push_back({pos, size, n});
        pos += size;
    }
    return spans;
}

const char* dataExt(int type) {
    return type == kGeometryLine ? "lin" : type == kGeometryPoint ? "pnt" : "tfg";
}
int recordSize(int type) {
    return type == kGeometryPoint ? kPointRecordSize : kTextRecordSize;
}
int countOffset(int type) {
    return type == kGeometryLine    ? kSummaryLineCountOffset
           : type == kGeometryPoint ? kSummaryPointCountOffset
                                    : kSummaryTextCountOffset;
}

std::vector<std::string> presentTemps(std::string_view dir, std::string_view layer) {
    std::vector<std::string> temps;
    for (const FilePair& f : kFiles)
        if (fileExists(path(dir, layer, f.temp))) temps.push_back(f.temp);
    return temps;
}

bool has(const std::vector<std::string>& v, std::string_view s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

std::string lfpFor(const std::vector<LineSpan>& spans, size_t count) {
    std::string lfp(count * 4, '\0');
    for (size_t i = 0; i < count; ++i) putI32(lfp, i * 4, static_cast<std::int32_t>(spans[i].offset));
    return lfp;
}

// Files that agree with the summary's count, judged from their sizes and the end of the last
// line record: what every store operation checks before it writes.
bool looksConsistent(std::string_view dir, std::string_view layer, int type) {
    if (fileExists(path(dir, layer, kCommitExt)) || !presentTemps(dir, layer).empty()) return false;
    if (std::max(fileSize(path(dir, layer, "dbr")), 0LL) % kKeyRecordSize != 0) return false;
    auto sum = readWholeFile(path(dir, layer, "sum"));
    if (!sum) {
        // No layer; only data left behind without a summary needs a look.
        return !fileExists(path(dir, layer, dataExt(type))) && !fileExists(path(dir, layer, "afg"));
    }
    if (sum->size() < static_cast<size_t>(kSummarySize)) return false;
    if (i16At(*sum, 0) != type) return true; // another type: not the store's to judge
    const long long count = i32At(*sum, countOffset(type));
    if (count < 0) return true;
    // Before the first append an empty layer has a summary alone.
    auto sizeOr0 = [&](const char* ext) {
        return count == 0 ? std::max(fileSize(path(dir, layer, ext)), 0LL) : fileSize(path(dir, layer, ext));
    };
    if (sizeOr0("afg") != count) return false;
    if (type != kGeometryLine) return sizeOr0(dataExt(type)) == count * recordSize(type);
    if (sizeOr0("lfp") != 4 * count) return false;
    const long long linSize = std::max(fileSize(path(dir, layer, "lin")), 0LL);
    if (count == 0) return linSize == 0;
    File fo(path(dir, layer, "lfp"), "rb");
    File fl(path(dir, layer, "lin"), "rb");
    char ob[4], hb[kLineHeaderSize];
    if (!fo || !fl || std::fseek(fo.get(), static_cast<long>((count - 1) * 4), SEEK_SET) != 0 ||
        std::fread(ob, 1, 4, fo.get()) != 4)
        return false;
    const long long offset = i32At(std::string_view(ob, 4), 0);
    if (offset < 0 || offset > linSize - kLineHeaderSize ||
        std::fseek(fl.get(), static_cast<long>(offset), SEEK_SET) != 0 ||
        std::fread(hb, 1, kLineHeaderSize, fl.get()) != static_cast<size_t>(kLineHeaderSize))
        return false;
    const int n = i16At(std::string_view(hb, kLineHeaderSize), 8);
    return n >= 0 && n <= i32At(*sum, kSummaryMaxPointsOffset) &&
           offset + kLineHeaderSize + static_cast<long long>(n) * kLinePointSize == linSize;
}

class Repair {
public:
    Repair(std::string_view dir, std::string_view layer, std::vector<std::string>* report)
        : dir_(dir), layer_(layer), report_(report) {}

    int run(int nameType);

private:
    void note(const std::string& what) {
        if (report_) report_->push_back("layer \"" + std::string(layer_) + "\": " + what);
    }
    std::string p(std::string_view ext) const { return path(dir_, layer_, ext); }
    bool fail(const std::string& what) {
        note("could not be repaired (" + what + ")");
        return false;
    }
    int rebuildWithoutSummary(int type);
    // Cuts the data (and for lines "lfp") to the first n records.
    bool cutData(int type, size_t n);

    std::string_view dir_;
    std::string_view layer_;
    std::vector<std::string>* report_;
    std::string data_;
    std::vector<LineSpan> spans_;
    size_t records_ = 0;
};

// Cuts a file; a layer without records goes back to its summary alone, as before its first
// append.
bool cutTo(const std::string& file, long long size) {
    return size == 0 ? removeFile(file) : truncateFile(file, size);
}

bool Repair::cutData(int type, size_t n) {
    if (type == kGeometryLine) {
        const size_t end = n == 0 ? 0 : spans_[n - 1].offset + spans_[n - 1].size;
        if (data_.size() > end && !cutTo(p("lin"), static_cast<long long>(end))) return false;
        data_.resize(std::min(data_.size(), end));
        spans_.resize(std::min(spans_.size(), n));
    } else {
        const size_t end = n * static_cast<size_t>(recordSize(type));
        if (data_.size() > end && !cutTo(p(dataExt(type)), static_cast<long long>(end))) return false;
        data_.resize(std::min(data_.size(), end));
    }
    records_ = std::min(records_, n);
    return true;
}

int Repair::rebuildWithoutSummary(int type) {
    for (const auto& temp : presentTemps(dir_, layer_)) {
        if (!removeFile(p(temp))) return -1;
        note("removed the unfinished file \"" + temp + "\" of a layer without summary");
    }
    auto data = readWholeFile(p(dataExt(type)));
    if (!data) {
        // A layer whose summary and data are gone holds no record: what is left is the rest of
        // an interrupted removal.
        bool removed = false;
        for (const char* ext : {"afg", "lin", "lfp", "pnt", "tfg", "dbr", "hgt"}) {
            if (!fileExists(p(ext))) continue;
            if (!removeFile(p(ext))) return -1;
            removed = true;
        }
        if (removed) note("finished the removal of a layer that had no summary and no data file");
        return 0;
    }
    data_ = std::move(*data);
    if (type == kGeometryLine) {
        spans_ = walkAllLines(data_, 32767);
        records_ = spans_.size();
    } else {
        records_ = data_.size() / static_cast<size_t>(recordSize(type));
    }
    records_ = std::min<size_t>(records_, static_cast<size_t>(kUserLayerRecordCapacity));
    if (!cutData(type, records_)) return -1;
    // Flags that are missing make their records deleted: they stay in the file, restorable,
    // but nothing comes back into view that was not in view before.
    std::string flags = readWholeFile(p("afg")).value_or("");
    size_t known = std::min(flags.size(), records_);
    flags.resize(records_, static_cast<char>(kDeletedFlagStep));
    if (records_ == 0 ? !removeFile(p("afg")) : writeFileAtomically(p("afg"), flags) != 0) return -1;
    LayerSummary s;
    s.geometryType = static_cast<std::int16_t>(type);
    if (type == kGeometryLine) {
        s.lineCount = static_cast<std::int32_t>(records_);
        for (const LineSpan& sp : spans_) s.maxPointCount = std::max(s.maxPointCount, sp.points);
        if (records_ == 0 ? !removeFile(p("lfp"))
                          : writeFileAtomically(p("lfp"), lfpFor(spans_, records_)) != 0)
            return -1;
    } else if (type == kGeometryPoint) {
        s.pointCount = static_cast<std::int32_t>(records_);
    } else {
        s.textCount = static_cast<std::int32_t>(records_);
    }
    if (writeFileAtomically(p("sum"), encodeSummary(s)) != 0) return -1;
    note("rebuilt the missing or short summary from the data file: " + std::to_string(records_) +
         " records, " + std::to_string(records_ - known) + " of them without a flag kept as deleted");
    return 0;
}

int Repair::run(int nameType) {
    // An interrupted committed change is completed first.
    if (fileExists(p(kCommitExt))) {
        auto text = readWholeFile(p(kCommitExt));
        auto ops = text ? decodeCommit(*text) : std::nullopt;
        if (ops) {
            if (applyCommit(dir_, layer_, *ops) != 0)
                return fail("the commit record cannot be completed"), -1;
            note("completed an interrupted change");
        } else {
            if (!removeFile(p(kCommitExt))) return -1;
            note("removed an unreadable commit record");
        }
    }
    for (const char* ext :
         {"sum.tmp", "afg.tmp", "cmt.tmp", "lin.tmp", "lfp.tmp", "pnt.tmp", "tfg.tmp", "dbr.tmp", "hgt.tmp"})
        if (fileExists(p(ext)) && !removeFile(p(ext))) return -1;

    // A partial key or height record at the end is the rest of an unfinished append.
    for (const auto& [ext, size] : {std::pair{"dbr", kKeyRecordSize}, std::pair{"hgt", 4}}) {
        const long long have = fileSize(p(ext));
        if (have > 0 && have % size != 0) {
            if (!truncateFile(p(ext), have - have % size)) return -1;
            note(std::string("cut off a partial record at the end of \"") + ext + "\"");
        }
    }

    auto sum = readWholeFile(p("sum"));
    if (!sum || sum->size() < static_cast<size_t>(kSummarySize)) return rebuildWithoutSummary(nameType);
    sum->resize(kSummarySize);
    const int type = i16At(*sum, 0);
    if (type != kGeometryLine && type != kGeometryPoint && type != kGeometryText) return 0;
    const int offset = countOffset(type);
    long long count = std::max(i32At(*sum, offset), 0);
    std::string summary = *sum;

    data_ = readWholeFile(p(dataExt(type))).value_or("");
    std::string lfp;
    if (type == kGeometryLine) {
        spans_ = walkAllLines(data_, std::clamp(i32At(summary, kSummaryMaxPointsOffset), 0, 32767));
        records_ = spans_.size();
        lfp = readWholeFile(p("lfp")).value_or("");
    } else {
        records_ = data_.size() / static_cast<size_t>(recordSize(type));
    }
    // The line data is whole when its records end exactly at the end of the file.
    auto linWhole = [&] {
        return (spans_.empty() ? 0 : spans_.back().offset + spans_.back().size) == data_.size();
    };
    auto lfpAgrees = [&](size_t n) {
        return lfp.size() >= 4 * n && lfp.compare(0, 4 * n, lfpFor(spans_, n)) == 0;
    };
    long long flags = fileSize(p("afg"));

    // Files of a change that was never committed. A purge of the earlier kind renamed its
    // files one by one without a record: when its data file is already in place (fewer records
    // than counted, complete, its temporary gone) the rest of it is completed, else discarded.
    std::vector<std::string> temps = presentTemps(dir_, layer_);
    const char* dataTemp = type == kGeometryLine ? "qli" : type == kGeometryPoint ? "qpn" : "qtf";
    const long long newFlags = has(temps, "qfg") ? fileSize(p("qfg")) : flags;
    const bool compacted = static_cast<long long>(records_) < count && !has(temps, dataTemp) &&
                           newFlags == static_cast<long long>(records_) &&
                           (type == kGeometryLine ? linWhole() : data_.size() % recordSize(type) == 0);
    if (!temps.empty()) {
        for (const auto& temp : temps) {
            const char* target = nullptr;
            for (const FilePair& f : kFiles)
                if (temp == f.temp) target = f.target;
            if (compacted && temp != "qsm") {
                if (!renameFile(p(temp), p(target))) return -1;
            } else if (!removeFile(p(temp))) {
                return -1;
            }
        }
        note(compacted ? "completed an interrupted purge"
                       : "discarded the unfinished files of an interrupted change");
        flags = fileSize(p("afg"));
        if (type == kGeometryLine) lfp = readWholeFile(p("lfp")).value_or("");
    }

    bool summaryChanged = false;
    if (static_cast<long long>(records_) < count) {
        if (!compacted) {
            note("the data file holds " + std::to_string(records_) + " of the " + std::to_string(count) +
                 " records the summary counts: left as it is, writes to the layer are refused");
            return 1;
        }
        note("the summary counted " + std::to_string(count) + " records, the purged files hold " +
             std::to_string(records_) + ": the count follows them");
        count = static_cast<long long>(records_);
        summaryChanged = true;
    }
    if (type == kGeometryLine && !lfpAgrees(static_cast<size_t>(count))) {
        // The offsets of a replacement that was cut off between its renames: "lin" is whole and
        // holds exactly the counted records, so the offsets follow from it.
        if (static_cast<long long>(records_) != count || !linWhole()) {
            note("the offset file disagrees with the line data: left as it is, writes to the layer are "
                 "refused");
            return 1;
        }
        lfp = lfpFor(spans_, static_cast<size_t>(count));
        if (writeFileAtomically(p("lfp"), lfp) != 0) return -1;
        note("rebuilt the offset file from the line data");
    }
    const size_t dataEnd = type == kGeometryLine
                               ? (count == 0 ? 0 : spans_[count - 1].offset + spans_[count - 1].size)
                               : static_cast<size_t>(count) * recordSize(type);
    if (data_.size() > dataEnd || (type == kGeometryLine && lfp.size() > 4 * static_cast<size_t>(count))) {
        if (!cutData(type, static_cast<size_t>(count))) return fail("cannot cut the data file"), -1;
        if (type == kGeometryLine && lfp.size() > 4 * static_cast<size_t>(count) &&
            !cutTo(p("lfp"), 4 * count))
            return -1;
        note("cut off the data of an unfinished append");
    }
    if (flags < 0 && count == 0) {
        // An empty layer before its first append.
    } else if (flags < 0) {
        // Without flags no reader shows the layer; the records are kept, as deleted.
        if (writeFileAtomically(
                p("afg"), std::string(static_cast<size_t>(count), static_cast<char>(kDeletedFlagStep))) != 0)
            return -1;
        note("the flag file was missing: " + std::to_string(count) + " records kept as deleted");
    } else if (flags > count) {
        if (!cutTo(p("afg"), count)) return -1;
        note("cut off the flags of an unfinished append");
    } else if (flags < count) {
        // An append writes the flag before the summary: a record without its flag was never
        // saved completely and is taken back.
        note("took back " + std::to_string(count - flags) + " record(s) whose flag was never written");
        count = flags;
        if (!cutData(type, static_cast<size_t>(count))) return -1;
        if (type == kGeometryLine && !cutTo(p("lfp"), 4 * count)) return -1;
        summaryChanged = true;
    }
    if (type == kGeometryLine) {
        int largest = 0;
        for (size_t i = 0; i < static_cast<size_t>(count); ++i) largest = std::max(largest, spans_[i].points);
        if (summaryChanged) putI32(summary, kSummaryMaxPointsOffset, largest);
    }
    if (summaryChanged) {
        putI32(summary, offset, static_cast<std::int32_t>(count));
        if (writeFileAtomically(p("sum"), summary) != 0) return -1;
    }
    if (count == 0)
        for (const char* ext : {"afg", "lfp", dataExt(type)})
            if (fileSize(p(ext)) == 0 && !removeFile(p(ext))) return -1;
    return 0;
}

} // namespace

int commitLayerChange(std::string_view dir, std::string_view layer, std::vector<PendingWrite> writes,
                      const std::vector<const char*>& removals) {
    CommitOps ops;
    auto discard = [&] {
        for (const PendingWrite& w : writes) removeFile(path(dir, layer, w.tempExt));
        return kStoreTempFailed;
    };
    for (const PendingWrite& w : writes) {
        if (!writeFileDurably(path(dir, layer, w.tempExt), w.content)) return discard();
        ops.renames.emplace_back(w.tempExt, w.targetExt);
    }
    for (const char* ext : removals) ops.removals.push_back(ext);
    const std::string record = path(dir, layer, kCommitExt);
    if (!writes.empty() && !syncDirectoryOf(record)) return discard();
    // A failure report after the rename leaves a valid record: it is completed, not discarded.
    if (writeFileAtomically(record, encodeCommit(ops)) != 0 && !fileExists(record)) return discard();
    // The change is made: what cannot be renamed now the next operation on the layer completes.
    applyCommit(dir, layer, ops);
    return 0;
}

int storeLayerGeometry(std::string_view layer) {
    if (layer == "Usurf" || layer == "Uarrow" || layer == "Ucapsl" || layer == "Uhome") return kGeometryLine;
    if (layer == "Utext") return kGeometryText;
    if (layer == "Usym") return kGeometryPoint;
    if (layer.size() < 6 || layer.substr(0, 2) != "cg") return 0;
    std::string_view digits = layer.substr(2, layer.size() - 5);
    if (digits.empty() ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    std::string_view kind = layer.substr(layer.size() - 3);
    if (kind == "srf" || kind == "csl" || kind == "arw") return kGeometryLine;
    if (kind == "txt") return kGeometryText;
    if (kind == "sym") return kGeometryPoint;
    return 0;
}

int repairLayer(std::string_view dir, std::string_view layer, int typeHint, bool thorough,
                std::vector<std::string>* report) {
    const std::string directory(dir.empty() ? "." : dir);
    if (fileExists(joinPath(directory, kMultiLayerCommitName)) &&
        finishInterruptedWrite(directory, kMultiLayerCommitName, {}) > 0 && report)
        report->push_back("completed an interrupted change of several layers");
    int type = storeLayerGeometry(layer);
    if (type == 0) type = typeHint;
    if (type == 0) return 0;
    if (!thorough && looksConsistent(dir, layer, type)) return 0;
    int rc = Repair(dir, layer, report).run(type);
    if (rc == 0 && !looksConsistent(dir, layer, type)) rc = 1;
    return rc;
}

} // namespace solvane::usermap
