// The generated font, marker and user-symbol files, read back in their formats and drawn
// through the engine.

#include "tools/fontgen/fontgen.h"
#include "tools/fontgen/glyph_shape.h"

#include "engine/font/stroke_font.h"
#include "engine/marker/markers.h"
#include "engine/surface/surface.h"
#include "engine/view/view_transform.h"
#include "platform/binio.h"
#include "platform/files.h"
#include "platform/test/recording_device.h"
#include "platform/text.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <array>
#include <cmath>
#include <filesystem>
#include <set>
#include <unistd.h>

namespace solvane {
namespace {

namespace fs = std::filesystem;

// The process number keeps test programs that run at the same time apart. Within one process the
// same name gives the same directory, and one that already exists is accepted.
fs::path tempDir(const char* name) {
    fs::path p = fs::temp_directory_path() / (std::string(name) + std::to_string(::getpid()));
    fs::create_directories(p);
    return p;
}

// Expects a character that takes two bytes in CP932. The casts to unsigned char matter, since lead
// bytes are above 0x7F and could be sign-extended: 東 is 0x93 0x8C there and becomes 0x456C.
int jisOf(const std::string& utf8Char) {
    std::string s = utf8ToCp932(utf8Char).value();
    return sjisToJis(static_cast<unsigned char>(s[0]) << 8 | static_cast<unsigned char>(s[1]));
}

// The four generated files in memory. An index is a table of 4-byte offsets, one for each code
// from kFontFirstCode on, and each offset counts from the start of the stroke or contour file of
// the same font. A negative offset means that the code has no glyph.
struct FontFiles {
    std::string kanjiIndex, kanjiStrokes, kolIndex, kol;
    std::int32_t offset(const std::string& index, int code) const {
        ByteReader r(index);
        r.seek(static_cast<size_t>(code - kFontFirstCode) * 4);
        return r.i32();
    }
};

// The fonts are generated once for all tests of this file.
class GeneratedFonts : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ttf = findJapaneseTtf();
        // Without a font file nothing is generated: dir stays empty and result stays -1. SetUp
        // turns this into a skip.
        if (ttf.empty()) return;
        dir = tempDir("solvane_fontgen_test_");
        result = generateStrokeFonts((dir / "knj").string(), (dir / "kol").string(), ttf);
        if (result != 0) return;
        files.kanjiIndex = readWholeFile((dir / "knj" / "kstidx.bin").string()).value_or("");
        files.kanjiStrokes = readWholeFile((dir / "knj" / "kstrok.bin").string()).value_or("");
        files.kolIndex = readWholeFile((dir / "kol" / "kolidx.bin").string()).value_or("");
        files.kol = readWholeFile((dir / "kol" / "kol.bin").string()).value_or("");
    }
    static void TearDownTestSuite() {
        // dir is empty when no font was found, and then there is nothing to delete.
        if (!dir.empty()) fs::remove_all(dir);
    }
    void SetUp() override {
        // This has to come before the check of result, which is still -1 without a font and would
        // make a failure out of the skip.
        if (ttf.empty()) GTEST_SKIP() << "no Japanese TrueType font installed";
        ASSERT_EQ(result, 0);
    }

    static std::string ttf;
    static fs::path dir;
    static int result;
    static FontFiles files;
};
std::string GeneratedFonts::ttf;
fs::path GeneratedFonts::dir;
int GeneratedFonts::result = -1;
FontFiles GeneratedFonts::files;

TEST_F(GeneratedFonts, CoverKanaLatinDigitsCommonKanjiAndVerticalForms) {
    const int indexBytes = (kFontLastCode - kFontFirstCode + 1) * 4;
    ASSERT_EQ(files.kanjiIndex.size(), static_cast<size_t>(indexBytes));
    ASSERT_EQ(files.kolIndex.size(), static_cast<size_t>(indexBytes));
    std::vector<int> codes;
    for (int c = 0x2421; c <= 0x2473; ++c) codes.push_back(c); // hiragana
    for (int c = 0x2521; c <= 0x2576; ++c) codes.push_back(c); // katakana
    for (int c = 0x2330; c <= 0x2339; ++c) codes.push_back(c); // digits
    for (int c = 0x2341; c <= 0x235A; ++c) codes.push_back(c); // capitals
    for (int c = 0x2321; c <= 0x232C; ++c) codes.push_back(c); // vertical forms
    for (const char* k :
         {"東", "京", "都", "区", "市", "町", "村", "丁", "目", "番", "地", "道", "路", "川", "橋",
          "駅", "線", "学", "校", "病", "院", "郵", "便", "局", "公", "園", "神", "社", "寺", "鬱"})
        codes.push_back(jisOf(k));
    int lastKanji = 0x7426; // 熙
    codes.push_back(lastKanji);
    for (int code : codes) {
        std::int32_t k = files.offset(files.kanjiIndex, code);
        std::int32_t o = files.offset(files.kolIndex, code);
        // A negative offset must stop the test here, because it is used as a file position just
        // below.
        ASSERT_GE(k, 0) << std::hex << code;
        ASSERT_GE(o, 0) << std::hex << code;
        ByteReader r(files.kanjiStrokes);
        r.seek(static_cast<size_t>(k));
        // A glyph begins with the number of its strokes, or of its contours in the other font. At
        // least one is needed for the character to be visible.
        EXPECT_GE(r.u16(), 1) << std::hex << code;
        ByteReader q(files.kol);
        q.seek(static_cast<size_t>(o));
        EXPECT_GE(q.u16(), 1) << std::hex << code;
    }
    // Unassigned cells have no glyph; the space has a glyph without strokes.
    EXPECT_LT(files.offset(files.kanjiIndex, 0x2120), 0);
    EXPECT_LT(files.offset(files.kanjiIndex, 0x227F), 0);
    EXPECT_LT(files.offset(files.kanjiIndex, 0x2F21), 0);
    // The space shows the difference between an empty glyph and a missing one: its offset is
    // valid, but the count stored there is 0.
    std::int32_t space = files.offset(files.kanjiIndex, 0x2121);
    ASSERT_GE(space, 0);
    ByteReader r(files.kanjiStrokes);
    r.seek(static_cast<size_t>(space));
    EXPECT_EQ(r.u16(), 0);
}

// Decodes each glyph of the contour font: the number of contours, then for each one its point
// count, its mode and the points as pairs of bytes. Because contours follow each other without
// offsets, a wrong count would shift everything read after it.
TEST_F(GeneratedFonts, EveryKolContourIsClosedAndWithinLimits) {
    long contours = 0;
    for (int code = kFontFirstCode; code <= kFontLastCode; ++code) {
        std::int32_t off = files.offset(files.kolIndex, code);
        if (off < 0) continue;
        ByteReader r(files.kol);
        r.seek(static_cast<size_t>(off));
        int count = r.u16();
        for (int c = 0; c < count; ++c) {
            int n = r.u16();
            int mode = r.u16();
            // A closed contour repeats its first point, so even a triangle needs 4 points.
            ASSERT_GE(n, 4) << std::hex << code;
            ASSERT_LE(n, kMaxKolContourPoints) << std::hex << code;
            ASSERT_TRUE(mode == 0 || mode == 1) << std::hex << code;
            std::vector<std::pair<int, int>> pts;
            for (int i = 0; i < n; ++i) {
                int x = r.u8();
                int y = r.u8();
                pts.push_back({x, y});
            }
            ASSERT_TRUE(r.ok());
            EXPECT_EQ(pts.front(), pts.back()) << std::hex << code << " contour " << c;
            ++contours;
        }
    }
    // Codes without a glyph are skipped in the loop, so a font with hardly any glyphs would
    // otherwise pass.
    EXPECT_GT(contours, 20000);
}

// The centre lines run inside the ink of the glyph and reach all of it.
TEST_F(GeneratedFonts, CentreLinesFollowTheInk) {
    fontgen::TtfFace face;
    ASSERT_TRUE(face.open(ttf));
    for (char32_t cp : {U'東', U'あ', U'区', U'鬱', U'Ａ'}) {
        fontgen::GlyphShape shape;
        ASSERT_TRUE(face.loadShape(cp, shape));
        const int size = 255;
        std::vector<std::uint8_t> ink = fontgen::rasterize(shape, size);
        // Tells whether there is ink within reach pixels of a glyph position, in a square around
        // it. Glyph y points up and bitmap rows run down, so y = 200 falls on row 55. Positions
        // outside the bitmap count as empty.
        auto inkNear = [&](double gx, double gy, int reach) {
            int px = static_cast<int>(gx), py = static_cast<int>(255 - gy);
            for (int dy = -reach; dy <= reach; ++dy)
                for (int dx = -reach; dx <= reach; ++dx) {
                    int x = px + dx, y = py + dy;
                    if (x >= 0 && y >= 0 && x < size && y < size && ink[static_cast<size_t>(y) * size + x])
                        return true;
                }
            return false;
        };
        std::vector<std::pair<double, double>> samples;
        for (const auto& stroke : fontgen::centreLineStrokes(shape)) {
            for (size_t i = 0; i + 1 < stroke.size(); ++i) {
                // Places a sample at every full unit along the segment. A segment without length
                // still gives one sample, and the check on len avoids a division by zero.
                double len = std::hypot(stroke[i + 1].x - stroke[i].x, stroke[i + 1].y - stroke[i].y);
                for (double t = 0; t <= len; t += 1.0) {
                    double f = len > 0 ? t / len : 0;
                    samples.push_back({stroke[i].x + f * (stroke[i + 1].x - stroke[i].x),
                                       stroke[i].y + f * (stroke[i + 1].y - stroke[i].y)});
                }
            }
        }
        ASSERT_FALSE(samples.empty());
        int off = 0;
        // Two pixels of tolerance absorb the rounding to pixels and small deviations at the edge
        // of a stroke.
        for (auto [x, y] : samples) off += !inkNear(x, y, 2);
        // Fewer than 2 percent of the samples may miss the ink: with 1000 samples, at most 19.
        EXPECT_LT(off, static_cast<int>(samples.size()) / 50) << static_cast<int>(cp);
        // Every ink pixel lies within about a stroke width of a centre line.
        int far = 0, inkCount = 0;
        // Looks at every third pixel in both directions, a ninth of the bitmap, since each ink
        // pixel is measured against all samples.
        for (int y = 0; y < size; y += 3)
            for (int x = 0; x < size; x += 3) {
                if (!ink[static_cast<size_t>(y) * size + x]) continue;
                ++inkCount;
                double best = 1e9;
                // The row is turned back into glyph coordinates, the reverse of the conversion in
                // inkNear.
                for (auto [sx, sy] : samples) best = std::min(best, std::hypot(sx - x, sy - (255 - y)));
                far += best > 16;
            }
        // About one percent may be too far away. With 500 ink pixels the limit is 6, so 5 pass,
        // and the added 1 keeps the limit above zero for small counts.
        EXPECT_LT(far, inkCount / 100 + 1) << static_cast<int>(cp);
    }
}

TEST_F(GeneratedFonts, DrawnCharacterStaysInsideItsCell) {
    // View and surface are shared by the whole program, so what an earlier test left is dropped
    // before this one sets up its own.
    resetView();
    releaseSurface();
    RecordingDevice dev(640, 480, 169.33, 127.0);
    setAreaSize(640, 480);
    measureDevice(dev);
    const std::array<SurfaceColour, 1> colours{{{1, {0, 0, 0}}}};
    ASSERT_EQ(initSurfaceWithColours(colours), 0);
    bindPaintDevice(&dev);
    // Window and viewport have the same size, so one unit is one pixel and a character of size 200
    // drawn at (100, 100) fills the cell from 100 to 300 in both directions.
    setWindow(0, 0, 640, 480);
    setDeviceViewportSize(640, 480);
    ASSERT_EQ(openStrokeFonts((dir / "knj").string(), (dir / "kol").string()), 0);
    setKanjiHeight(200);
    setKanjiWidth(200);
    setKolHeight(200);
    setKolWidth(200);
    setKolFillKind(1);
    for (int font = 0; font < 2; ++font) {
        for (const char* ch : {"東", "あ", "A"}) {
            dev.clear();
            // Single-byte text goes through the full-width conversion.
            std::string text = utf8ToCp932(ch).value();
            if (text.size() == 1) text = toFullWidth(text);
            int rc = font == 0 ? drawKanjiText(100, 100, 1, text) : drawKolText(100, 100, 1, text);
            ASSERT_EQ(rc, 0);
            auto calls = dev.drawCalls();
            ASSERT_GE(calls.size(), 2u) << ch;
            double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
            for (const RecordedCall& c : calls)
                for (DevicePoint p : c.points) {
                    minX = std::min<double>(minX, p.x), maxX = std::max<double>(maxX, p.x);
                    // Device rows count downwards from the top, so y is turned over to compare
                    // with the cell in window coordinates.
                    minY = std::min<double>(minY, 480 - p.y), maxY = std::max<double>(maxY, 480 - p.y);
                }
            // One pixel beyond the cell on each side is allowed for rounding.
            EXPECT_GE(minX, 99) << ch;
            EXPECT_LE(maxX, 301) << ch;
            EXPECT_GE(minY, 99) << ch;
            EXPECT_LE(maxY, 301) << ch;
            // The character fills a good part of its cell.
            EXPECT_GT(maxX - minX, 80) << ch;
            EXPECT_GT(maxY - minY, 100) << ch;
        }
    }
    closeStrokeFonts();
    releaseSurface();
}

// A 640 x 480 view of 32 x 24 metres around the origin (20 pixels per metre) on dev.
void bindSymbolView(RecordingDevice& dev) {
    resetView();
    releaseSurface();
    setAreaSize(640, 480);
    measureDevice(dev);
    bindPaintDevice(&dev);
    // 96 / 640 and 72 / 480 are both 0.15, so the scale is the same in both directions. The origin
    // falls on pixel (320, 240), from which the marker test measures.
    setWindow(-48, -36, 48, 36); // 0.15 m per pixel
    setDeviceViewportSize(640, 480);
}

TEST(GeneratedSymbols, MarkersAreWrittenInRequestOrder) {
    fs::path dir = tempDir("solvane_markergen_test_");
    std::vector<MarkerRequest> requests = defaultMarkerRequests();
    ASSERT_GT(requests.size(), 40u);
    // Adds each symbol kind once after the default requests, under codes from 9000 on. The loop
    // relies on Generic being the last value of an enumeration without gaps.
    for (int s = 0; s <= static_cast<int>(MapSymbol::Generic); ++s)
        requests.push_back({9000 + s, static_cast<MapSymbol>(s)});
    ASSERT_EQ(generateMarkers(dir.string(), requests), 0);
    ASSERT_EQ(loadMarkers(dir.string()), 0);
    ASSERT_EQ(markerGlyphCount(), static_cast<int>(requests.size()));
    // Glyphs keep the order of the requests, while drawMarker counts from 1: marker m belongs to
    // requests[m - 1].
    for (size_t i = 0; i < requests.size(); ++i) EXPECT_EQ(markerCodes()[i], requests[i].code);

    // Every glyph has strokes and spans about 7.5 m at scale 1: 3 mm on a 1/2500 sheet.
    RecordingDevice dev(640, 480, 169.33, 127.0);
    bindSymbolView(dev);
    std::set<std::vector<std::pair<int, int>>> shapes;
    int reach = 0; // the largest half width, in pixels of 0.15 m
    for (int m = 1; m <= markerGlyphCount(); ++m) {
        dev.clear();
        ASSERT_EQ(drawMarker(0, 0, m), 0);
        std::vector<DevicePoint> all;
        for (const RecordedCall& c : dev.drawCalls()) all.insert(all.end(), c.points.begin(), c.points.end());
        ASSERT_FALSE(all.empty()) << m;
        for (DevicePoint p : all) {
            // Half of 7.5 m is 3.75 m, or 25 pixels of 0.15 m; one more pixel is left for
            // rounding.
            EXPECT_LE(std::abs(p.x - 320), 26) << m;
            EXPECT_LE(std::abs(p.y - 240), 26) << m;
            reach = std::max({reach, std::abs(p.x - 320), std::abs(p.y - 240)});
        }
        std::vector<std::pair<int, int>> key;
        for (DevicePoint p : all) key.push_back({p.x, p.y});
        // Only the appended glyphs are collected, one for each symbol kind. The key keeps the
        // points in drawing order, so two kinds count as equal only if they draw exactly the same
        // points.
        if (m > static_cast<int>(defaultMarkerRequests().size())) shapes.insert(key);
    }
    // The upper limit alone would also accept tiny symbols. At least one must reach 23 pixels,
    // about 3.45 m from its centre.
    EXPECT_GE(reach, 23) << "the full-size symbols are about 3 mm across on a 1/2500 sheet";
    // The symbol kinds are distinct figures.
    EXPECT_EQ(shapes.size(), static_cast<size_t>(MapSymbol::Generic) + 1);
    releaseMarkers();
    releaseSurface();
    fs::remove_all(dir);
}

TEST(GeneratedSymbols, UserSymbolsHaveNamesAndShapes) {
    fs::path dir = tempDir("solvane_symbolgen_test_");
    ASSERT_EQ(generateUserSymbols(dir.string()), 0);
    ASSERT_EQ(loadUserSymbols(dir.string()), 0);
    const auto& list = listUserSymbols();
    ASSERT_GE(list.size(), 20u);
    std::set<std::string> names;
    RecordingDevice dev(640, 480, 169.33, 127.0);
    bindSymbolView(dev);
    bool anyFilled = false;
    for (size_t i = 0; i < list.size(); ++i) {
        // Symbol numbers start at 1 and follow the list order, and drawUserSymbol takes this
        // number, not the index.
        EXPECT_EQ(list[i].number, static_cast<int>(i + 1));
        EXPECT_TRUE(cp932ToUtf8(list[i].name).has_value());
        EXPECT_FALSE(list[i].name.empty());
        names.insert(list[i].name);
        dev.clear();
        ASSERT_EQ(drawUserSymbol(0, 0, list[i].number), 0);
        EXPECT_FALSE(dev.drawCalls().empty());
        for (const RecordedCall& c : dev.drawCalls()) anyFilled |= c.kind == RecordedCall::Polygon;
    }
    // The set drops repeated names, so equal sizes mean that no two symbols share one.
    EXPECT_EQ(names.size(), list.size());
    // One filled polygon anywhere in the list is enough, as symbols may consist of lines alone.
    EXPECT_TRUE(anyFilled);
    releaseUserSymbols();
    releaseSurface();
    fs::remove_all(dir);
}

} // namespace
} // namespace solvane
