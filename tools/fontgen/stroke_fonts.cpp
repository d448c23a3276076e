/*
 * Turns a Japanese outline font into two stroke fonts, each an index file plus a glyph file.
 * generateStrokeFonts walks the JIS codes, converts each through CP932 and UTF-8 to a code point,
 * loads its outline, and derives the vertical cells by rotating shapes already loaded. Worker
 * threads then fill each GlyphJob with both serialized forms, and writeFont runs once per font
 * after they have joined. The job list must be complete before the workers start, because they
 * index into it without a lock.
 */
#include "tools/fontgen/fontgen.h"
#include "tools/fontgen/glyph_shape.h"

#include "platform/binio.h"
#include "platform/files.h"
#include "platform/text.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace solvane {
namespace {

// Both bounds are inclusive and fix the index size: 0x7A20 - 0x2120 + 1 = 22785 entries, whether
// or not a code has a glyph. Job codes must lie between them, since writeFont subtracts kFirstCode
// without a check.
constexpr int kFirstCode = 0x2120;
constexpr int kLastCode = 0x7A20;
constexpr int kMaxStrokePoints = 1024;

// The vertical-form cells and the horizontal character each one is turned from.
struct VerticalCell {
    int cell;
    int source;
};
// The sources all lie in row 0x21, so the main loop has already visited them when these cells are
// built. The cells must match the range that isVerticalCell skips, or a code would get two jobs or
// none.
constexpr VerticalCell kVerticalCells[] = {
    {0x2321, 0x214A}, // （
    {0x2322, 0x214B}, // ）
    {0x2323, 0x2152}, // 〈
    {0x2324, 0x2153}, // 〉
    {0x2325, 0x214C}, // 〔
    {0x2326, 0x214D}, // 〕
    {0x2327, 0x2150}, // ｛
    {0x2328, 0x2151}, // ｝
    {0x2329, 0x2141}, // 〜
    {0x232A, 0x2156}, // 「
    {0x232B, 0x2157}, // 」
    {0x232C, 0x213C}, // ー
};

// The single code point of a UTF-8 text, or 0 when it holds none or several.
char32_t singleCodePoint(const std::string& s) {
    if (s.empty()) return 0;
    auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    char32_t cp;
    size_t len;
    if (b(0) < 0x80)
        cp = b(0), len = 1;
    else if ((b(0) & 0xE0) == 0xC0)
        cp = b(0) & 0x1F, len = 2;
    else if ((b(0) & 0xF0) == 0xE0)
        cp = b(0) & 0x0F, len = 3;
    else if ((b(0) & 0xF8) == 0xF0)
        cp = b(0) & 0x07, len = 4;
    else
        return 0;
    // The lead byte fixes the length, so a text of any other size is either cut short or holds
    // further characters.
    if (s.size() != len) return 0;
    // Continuation bytes add six bits each: E3 81 82 starts as 3, becomes 0xC1, then 0x3042.
    for (size_t i = 1; i < len; ++i) cp = (cp << 6) | (b(i) & 0x3F);
    return cp;
}

// Carries one code through the run: code and shape are set on the calling thread, the two strings
// by whichever worker claims the job.
struct GlyphJob {
    int code = 0;
    fontgen::GlyphShape shape;
    std::string kanji; // serialized glyph records
    std::string kol;
};

std::string kanjiGlyph(const fontgen::GlyphShape& shape) {
    std::vector<std::vector<fontgen::GridPoint>> strokes = fontgen::centreLineStrokes(shape);
    // Long strokes are cut into pieces that share their end points.
    std::vector<std::vector<fontgen::GridPoint>> pieces;
    for (auto& s : strokes) {
        if (s.size() <= static_cast<size_t>(kMaxStrokePoints)) {
            pieces.push_back(std::move(s));
            continue;
        }
        // The step is one less than the piece length, so the last point of a piece is also the
        // first of the next and the line stays joined. 2000 points give 0..1023 and 1023..1999.
        // The start + 1 test prevents a final piece of a single point.
        for (size_t start = 0; start + 1 < s.size(); start += kMaxStrokePoints - 1) {
            size_t end = std::min(s.size(), start + kMaxStrokePoints);
            pieces.emplace_back(s.begin() + static_cast<long>(start), s.begin() + static_cast<long>(end));
        }
    }
    ByteWriter w;
    // The count field has 16 bits; extra pieces are dropped so that the count can't wrap and
    // disagree with the records after it.
    size_t count = std::min<size_t>(pieces.size(), 0xFFFF);
    w.u16(static_cast<std::uint16_t>(count));
    for (size_t i = 0; i < count; ++i) {
        w.u16(static_cast<std::uint16_t>(pieces[i].size()));
        for (const fontgen::GridPoint& p : pieces[i]) {
            w.u8(p.x);
            w.u8(p.y);
        }
    }
    return w.data();
}

// Differs from the kanjiGlyph record in that a 16-bit mode follows each point count and long
// contours are not split.
std::string kolGlyph(const fontgen::GlyphShape& shape) {
    std::vector<fontgen::KolContour> contours = fontgen::kolContours(shape);
    ByteWriter w;
    size_t count = std::min<size_t>(contours.size(), 0xFFFF);
    w.u16(static_cast<std::uint16_t>(count));
    for (size_t i = 0; i < count; ++i) {
        w.u16(static_cast<std::uint16_t>(contours[i].points.size()));
        w.u16(static_cast<std::uint16_t>(contours[i].mode));
        for (const fontgen::GridPoint& p : contours[i].points) {
            w.u8(p.x);
            w.u8(p.y);
        }
    }
    return w.data();
}

// Index and glyph file of one font from the finished jobs.
int writeFont(const std::string& dir, const char* indexName, const char* glyphName,
              const std::vector<GlyphJob>& jobs, bool kanji) {
    // -1 marks a code without a glyph, since 0 is the valid offset of the first record.
    std::vector<std::int32_t> index(kLastCode - kFirstCode + 1, -1);
    std::string glyphs;
    for (const GlyphJob& job : jobs) {
        // Taken before the append, so the byte offset points at the start of the record: records
        // of 10 and 6 bytes get offsets 0 and 10.
        index[job.code - kFirstCode] = static_cast<std::int32_t>(glyphs.size());
        glyphs += kanji ? job.kanji : job.kol;
    }
    ByteWriter w;
    for (std::int32_t v : index) w.i32(v);
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (writeFileAtomically(joinPath(dir, indexName), w.data()) != 0) return -2;
    if (writeFileAtomically(joinPath(dir, glyphName), glyphs) != 0) return -2;
    return 0;
}

} // namespace

std::string findJapaneseTtf() {
    // An override that names no existing file is ignored and the search goes on.
    if (const char* env = std::getenv("SOLVANE_TTF"); env && *env && fileExists(env)) return env;
    const char* candidates[] = {
        "/usr/share/fonts/opentype/ipaexfont-gothic/ipaexg.ttf",
        "/usr/share/fonts/truetype/ipaexfont-gothic/ipaexg.ttf",
        "/usr/share/fonts/truetype/fonts-japanese-gothic.ttf",
        "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf",
        "/usr/share/fonts/truetype/ipafont-gothic/ipag.ttf",
    };
    for (const char* c : candidates)
        if (fileExists(c)) return c;
    // Anywhere below the usual font folders, IPAex Gothic first.
    const char* names[] = {"ipaexg.ttf", "ipag.ttf", "ipagp.ttf", "ipaexm.ttf"};
    // Names form the outer loop, so a preferred font under the second root wins over a lesser one
    // under the first.
    for (const char* name : names) {
        for (const char* root : {"/usr/share/fonts", "/usr/local/share/fonts"}) {
            std::error_code ec;
            std::filesystem::recursive_directory_iterator it(root, ec), end;
            for (; !ec && it != end; it.increment(ec)) {
                if (it->path().filename() == name) return it->path().string();
            }
        }
    }
    return {};
}

// Returns 0 on success, -1 when no font is found or opened or it yields no glyph, and -2 when a
// write fails. A failure in the second font leaves the first one already written.
int generateStrokeFonts(const std::string& knjDir, const std::string& kolDir, const std::string& ttfPath) {
    std::string path = ttfPath.empty() ? findJapaneseTtf() : ttfPath;
    if (path.empty()) return -1;
    fontgen::TtfFace face;
    if (!face.open(path)) return -1;

    // Outlines are taken from FreeType on this thread; the conversions run in parallel.
    std::vector<GlyphJob> jobs;
    auto isVerticalCell = [](int code) { return code >= 0x2321 && code <= 0x232C; };
    for (int row = 0x21; row <= 0x79; ++row) {
        for (int cell = 0x21; cell <= 0x7E; ++cell) {
            int code = (row << 8) | cell;
            if (code > kLastCode || isVerticalCell(code)) continue;
            int sjis = fontgen::jisToSjis(code);
            char bytes[2] = {static_cast<char>(sjis >> 8), static_cast<char>(sjis & 0xFF)};
            std::optional<std::string> utf8 = cp932ToUtf8(std::string_view(bytes, 2));
            // A code that doesn't convert gets no job, which leaves its index entry at -1.
            if (!utf8) continue;
            char32_t cp = singleCodePoint(*utf8);
            if (cp == 0) continue;
            GlyphJob job;
            job.code = code;
            if (!face.loadShape(cp, job.shape)) continue;
            jobs.push_back(std::move(job));
        }
    }
    for (const VerticalCell& v : kVerticalCells) {
        auto src =
            std::find_if(jobs.begin(), jobs.end(), [&](const GlyphJob& j) { return j.code == v.source; });
        if (src == jobs.end()) continue;
        GlyphJob job;
        job.code = v.cell;
        job.shape = fontgen::rotateClockwise(src->shape);
        jobs.push_back(std::move(job));
    }
    // The vertical cells were appended last; sorting puts the glyph records in code order.
    std::sort(jobs.begin(), jobs.end(), [](const GlyphJob& a, const GlyphJob& b) { return a.code < b.code; });
    if (jobs.empty()) return -1;

    std::atomic<size_t> next{0};
    auto work = [&] {
        // fetch_add hands each index to exactly one thread, so no two threads touch the same job
        // and the vector itself is never resized here.
        for (size_t i; (i = next.fetch_add(1)) < jobs.size();) {
            jobs[i].kanji = kanjiGlyph(jobs[i].shape);
            jobs[i].kol = kolGlyph(jobs[i].shape);
        }
    };
    // hardware_concurrency may return 0 when the count is unknown; the clamp turns that into 1.
    unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 16u);
    std::vector<std::thread> pool;
    // Starts at 1 because the calling thread works too: 8 threads means 7 in the pool.
    for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work);
    work();
    for (std::thread& t : pool) t.join();

    if (int rc = writeFont(knjDir, "kstidx.bin", "kstrok.bin", jobs, true); rc != 0) return rc;
    return writeFont(kolDir, "kolidx.bin", "kol.bin", jobs, false);
}

} // namespace solvane
