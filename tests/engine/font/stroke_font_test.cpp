/*
 * Writes two small stroke fonts to a temporary directory, draws text with them onto a recording
 * device and compares the recorded calls with coordinates, colours and return codes worked out by
 * hand. One font holds open strokes for kanji text, the other holds contours for the Kol
 * functions. Strings are given in Shift_JIS while glyphs are filed under JIS codes, so drawing
 * also runs the code conversion. View, surface, fonts and text attributes are shared engine state
 * that the fixture sets up again for each test. Sizes must be set after a font is opened, because
 * opening restores the start-up attributes.
 */
#include "engine/font/stroke_font.h"

#include "engine/primitives/primitives.h"
#include "engine/surface/surface.h"
#include "engine/view/view_transform.h"
#include "platform/binio.h"
#include "platform/files.h"
#include "platform/test/recording_device.h"
#include "platform/text.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <map>

namespace solvane {
namespace {

namespace fs = std::filesystem;

using Stroke = std::vector<std::pair<int, int>>;
using Glyphs = std::map<int, std::vector<Stroke>>;

// One contour as it goes into the Kol file. Mode 0 is a plain contour; mode 1 marks a point list
// that strings several rings together. With countOverride at 0 or more, the file announces that
// number while still holding only the listed points, which yields a deliberately broken glyph.
struct KolContourSpec {
    int mode = 0;
    Stroke points;
    int countOverride = -1; // written instead of the real point count
};
using KolGlyphs = std::map<int, std::vector<KolContourSpec>>;

// The index has no codes in it: an entry's position stands for its code, so the code c sits at
// byte (c - kFontFirstCode) * 4. Every code in the range therefore needs an entry, and -1 marks
// one without a glyph.
std::string indexFile(const std::map<int, std::int32_t>& offsets) {
    ByteWriter w;
    for (int c = kFontFirstCode; c <= kFontLastCode; ++c) {
        auto it = offsets.find(c);
        w.i32(it == offsets.end() ? -1 : it->second);
    }
    return w.data();
}

// A glyph is a 16-bit stroke count followed by its strokes, each a 16-bit point count and one byte
// for each x and y. A glyph with a single bar thus takes 2 + 2 + 4 = 8 bytes. Coordinates have to
// lie in 0 to 255, since the cast to a byte drops anything above.
void writeKanjiFont(const fs::path& dir, const Glyphs& glyphs) {
    ByteWriter strokes;
    std::map<int, std::int32_t> offsets;
    for (const auto& [code, list] : glyphs) {
        // The offset has to be taken before the glyph's first byte is written, while the size
        // still equals the start position.
        offsets[code] = static_cast<std::int32_t>(strokes.size());
        strokes.u16(static_cast<std::uint16_t>(list.size()));
        for (const Stroke& s : list) {
            strokes.u16(static_cast<std::uint16_t>(s.size()));
            for (auto [x, y] : s) {
                strokes.u8(static_cast<std::uint8_t>(x));
                strokes.u8(static_cast<std::uint8_t>(y));
            }
        }
    }
    // A failed assertion in this helper returns from the helper only; the calling test is marked
    // as failed but runs on.
    ASSERT_EQ(writeFileAtomically((dir / "kstidx.bin").string(), indexFile(offsets)), 0);
    ASSERT_EQ(writeFileAtomically((dir / "kstrok.bin").string(), strokes.data()), 0);
}

// Same scheme as the kanji font, except that a 16-bit mode stands between each contour's point
// count and its points. Counts and modes are written as given, so a test can store values that a
// reader has to reject.
void writeKolFont(const fs::path& dir, const KolGlyphs& glyphs) {
    ByteWriter data;
    std::map<int, std::int32_t> offsets;
    for (const auto& [code, list] : glyphs) {
        offsets[code] = static_cast<std::int32_t>(data.size());
        data.u16(static_cast<std::uint16_t>(list.size()));
        for (const KolContourSpec& c : list) {
            int n = c.countOverride >= 0 ? c.countOverride : static_cast<int>(c.points.size());
            data.u16(static_cast<std::uint16_t>(n));
            data.u16(static_cast<std::uint16_t>(c.mode));
            for (auto [x, y] : c.points) {
                data.u8(static_cast<std::uint8_t>(x));
                data.u8(static_cast<std::uint8_t>(y));
            }
        }
    }
    ASSERT_EQ(writeFileAtomically((dir / "kolidx.bin").string(), indexFile(offsets)), 0);
    ASSERT_EQ(writeFileAtomically((dir / "kol.bin").string(), data.data()), 0);
}

// Glyph k of the test font: one horizontal stroke along the cell's baseline, ending at x = len,
// so the length of a drawn stroke tells which glyph was drawn.
Stroke bar(int len) {
    return {{0, 0}, {len, 0}};
}

// These are JIS codes, the keys of the font files. The tests pass the Shift_JIS counterparts to
// the drawing calls: 0x8260 for kA, 0x8250 for kOne, 0x8169 for kOpenParen and 0x829F for
// kDiagonal.
constexpr int kA = 0x2341, kB = 0x2342, kC = 0x2343, kOne = 0x2331;
constexpr int kOpenParen = 0x214A, kCloseParen = 0x214B, kVOpen = 0x2321, kVClose = 0x2322;
constexpr int kDiagonal = 0x2421; // "ぁ": one stroke from the cell's bottom left to its top right

// The bar lengths all differ, so a length identifies its glyph, and a new bar needs an unused
// length. The diagonal spans the whole cell and so shows both cell axes at once. Code 0x2121 has
// an entry with no strokes, which is not the same as a code such as 0x2422 that has no entry and
// gets -1 in the index.
const Glyphs& testGlyphs() {
    static const Glyphs g = {
        {kA, {bar(10)}},
        {kB, {bar(20)}},
        {kC, {bar(30)}},
        {kOne, {bar(40)}},
        {kOpenParen, {bar(50)}},
        {kCloseParen, {bar(60)}},
        {kVOpen, {bar(70)}},
        {kVClose, {bar(80)}},
        {0x2121, {}},
        {kDiagonal, {{{0, 0}, {255, 255}}}},
    };
    return g;
}

// Puts the high byte first, as Shift_JIS text has it: 0x8260 becomes the bytes 0x82 and 0x60. Each
// code must be a two-byte one, because a single-byte code would gain a leading zero byte.
std::string sjis(std::initializer_list<int> codes) {
    std::string s;
    for (int c : codes) {
        s.push_back(static_cast<char>(c >> 8));
        s.push_back(static_cast<char>(c & 0xFF));
    }
    return s;
}

// A view of 640 x 480 metres on a 640 x 480 device: one metre is one pixel, y up.
class FontTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // directory.
        dir = fs::temp_directory_path() / ("solvane_font_test_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        writeKanjiFont(dir, testGlyphs());
        // kA is a closed triangle of four points. kB is one mode 1 contour of ten points: a square
        // of five, a triangular hole of four and a last point back at the start. kC has a good
        // contour, one that claims 513 points but stores one, and another behind it that must not
        // be reached.
        KolGlyphs kol = {
            {kA, {{0, {{0, 0}, {255, 0}, {255, 255}, {0, 0}}}}},
            {kB,
             {{1,
               {{0, 0},
                {100, 0},
                {100, 100},
                {0, 100},
                {0, 0},
                {20, 20},
                {80, 20},
                {80, 80},
                {20, 20},
                {0, 0}}}}},
            {kC, {{0, {{0, 0}, {10, 0}, {0, 0}}}, {0, {{0, 0}}, 513}, {0, {{5, 5}, {6, 6}}}}},
        };
        writeKolFont(dir, kol);
        resetView();
        resetPrimitiveAttributes();
        releaseSurface();
        setAreaSize(640, 480);
        measureDevice(dev);
        // Colour numbers 3 and 4 are the ones the tests select; their distinct red and blue values
        // show in the recorded pens and brushes.
        const std::array<SurfaceColour, 2> colours{{{3, {200, 0, 0}}, {4, {0, 0, 200}}}};
        ASSERT_EQ(initSurfaceWithColours(colours), 0);
        bindPaintDevice(&dev);
        setWindow(0, 0, 640, 480);
        setDeviceViewportSize(640, 480);
        ASSERT_EQ(openStrokeFonts(dir.string(), dir.string()), 0);
        // Glyph coordinates run from 0 to 255, so a cell of 255 by 255 makes one glyph unit one
        // metre and one pixel. bar(10) is then drawn 10 pixels long. This has to follow
        // openStrokeFonts, which would set the height back to 25.
        setKanjiHeight(255);
        setKanjiWidth(255);
        // Drops whatever the set-up recorded, so that a test counts only its own calls.
        dev.clear();
    }
    void TearDown() override {
        closeStrokeFonts();
        releaseSurface();
        fs::remove_all(dir);
    }
    // Drawn polylines as world points.
    std::vector<std::vector<PlanePoint>> strokes() const {
        std::vector<std::vector<PlanePoint>> out;
        for (const RecordedCall& c : dev.drawCalls()) {
            // Filled polygons are passed over, so only stroke and outline calls are returned.
            if (c.kind != RecordedCall::Polyline) continue;
            std::vector<PlanePoint> s;
            // Device y grows downwards and world y upwards; with a view 480 high, device y 380 is
            // world y 100.
            for (DevicePoint p : c.points) s.push_back({double(p.x), double(480 - p.y)});
            out.push_back(s);
        }
        return out;
    }
    // For each drawn stroke of the bar glyphs: (start point, length along the x axis).
    std::vector<std::pair<PlanePoint, double>> bars() const {
        std::vector<std::pair<PlanePoint, double>> out;
        // The straight distance from first to last point is used rather than the difference in x,
        // so a bar keeps its length when the text angle turns it upright.
        for (const auto& s : strokes())
            out.push_back({s.front(), std::hypot(s.back().x - s.front().x, s.back().y - s.front().y)});
        return out;
    }

    fs::path dir;
    RecordingDevice dev{640, 480, 169.33, 127.0};
};

TEST_F(FontTest, AlignmentShiftsEachCellAroundItsOrigin) {
    setKanjiHeight(100);
    setKanjiWidth(200);
    struct Case {
        int alignment;
        double dx, dy; // start of the diagonal relative to the anchor
    };
    // Alignments count through a grid of three by three. Each step to the next column moves the
    // cell left by half its width, here 100, and each step to the next row moves it down by half
    // its height, here 50. Alignment 6 is the third column of the second row, hence -200 and -50.
    const Case cases[] = {{1, 0, 0},      {2, -100, 0}, {3, -200, 0},    {4, 0, -50},    {5, -100, -50},
                          {6, -200, -50}, {7, 0, -100}, {8, -100, -100}, {9, -200, -100}};
    for (const Case& c : cases) {
        dev.clear();
        setKanjiAlignment(c.alignment);
        ASSERT_EQ(drawKanjiText(300, 200, 1, sjis({0x829F})), 0);
        auto s = strokes();
        ASSERT_EQ(s.size(), 1u) << c.alignment;
        EXPECT_NEAR(s[0].front().x, 300 + c.dx, 1) << c.alignment;
        EXPECT_NEAR(s[0].front().y, 200 + c.dy, 1) << c.alignment;
        EXPECT_NEAR(s[0].back().x - s[0].front().x, 200, 1) << c.alignment;
        EXPECT_NEAR(s[0].back().y - s[0].front().y, 100, 1) << c.alignment;
    }
    // Alignment 5 centres one character on its anchor.
    setKanjiAlignment(5);
    dev.clear();
    drawKanjiText(300, 200, 1, sjis({0x829F}));
    auto s = strokes();
    // The diagonal runs from (200, 150) to (400, 250), so its midpoint is the anchor (300, 200).
    EXPECT_NEAR((s[0].front().x + s[0].back().x) / 2, 300, 1);
    EXPECT_NEAR((s[0].front().y + s[0].back().y) / 2, 200, 1);
    // Out-of-range alignments keep the current one.
    setKanjiAlignment(0);
    setKanjiAlignment(10);
    EXPECT_EQ(kanjiTextAttributes().alignment, 5);
}

TEST_F(FontTest, AlignmentThreeShiftsEveryCellNotTheString) {
    setKanjiAlignment(3);
    ASSERT_EQ(drawKanjiText(300, 100, 3, sjis({0x8260, 0x8261, 0x8262})), 0); // ＡＢＣ
    auto b = bars();
    ASSERT_EQ(b.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        // The starts are 45, 300 and 555: each cell is moved left by its own width of 255. Moving
        // the whole string by its width of 765 would put the first cell at -465 instead.
        EXPECT_NEAR(b[i].first.x, 300 - 255 + 255 * i, 1) << i;
        EXPECT_NEAR(b[i].second, 10 * (i + 1), 1) << i;
    }
}

TEST_F(FontTest, DirectionGivesTheAdvance) {
    // The advance is cell size plus spacing, 255 + 5 = 260, which is the distance in all the cases
    // below.
    setKanjiSpacing(5);
    struct Case {
        int direction;
        double angle;
        double dx, dy;
    };
    // At angle 0 the directions 0 to 3 advance right, down, left and up. The text angle turns the
    // advance counter-clockwise as well, so at 90 degrees direction 0 goes up and direction 1 goes
    // right.
    const Case cases[] = {
        {0, 0, 260, 0}, {1, 0, 0, -260}, {2, 0, -260, 0}, {3, 0, 0, 260}, {0, 90, 0, 260}, {1, 90, 260, 0},
    };
    for (const Case& c : cases) {
        dev.clear();
        setKanjiDirection(c.direction);
        setKanjiAngle(c.angle);
        ASSERT_EQ(drawKanjiText(300, 240, 2, sjis({0x8260, 0x8261})), 0);
        auto b = bars();
        ASSERT_EQ(b.size(), 2u);
        EXPECT_NEAR(b[1].first.x - b[0].first.x, c.dx, 1.5) << c.direction << " " << c.angle;
        EXPECT_NEAR(b[1].first.y - b[0].first.y, c.dy, 1.5) << c.direction << " " << c.angle;
    }
    // Direction 4 is out of range and is ignored, which leaves the 1 set by the last case.
    setKanjiDirection(4);
    EXPECT_EQ(kanjiTextAttributes().direction, 1);
}

TEST_F(FontTest, SlantLeansTheGlyphButNotTheAdvance) {
    setKanjiHeight(100);
    setKanjiWidth(100);
    // The first argument is the angle of the glyph's base line, the second the angle between that
    // base and the glyph's height axis.
    setKanjiSlantOn(0, 60);
    ASSERT_EQ(drawKanjiText(100, 100, 2, sjis({0x829F, 0x829F})), 0);
    auto s = strokes();
    ASSERT_EQ(s.size(), 2u);
    // The glyph's top right (255, 255) = 100 along 0 degrees plus 100 along 60 degrees.
    EXPECT_NEAR(s[0].back().x, 100 + 100 + 50, 1.5);
    // The height axis of length 100 at 60 degrees contributes 50 in x and 86.6 in y, so the corner
    // lies 150 to the right of the start. The next cell still starts exactly 100 further on and no
    // higher.
    EXPECT_NEAR(s[0].back().y, 100 + 86.6, 1.5);
    EXPECT_NEAR(s[1].front().x - s[0].front().x, 100, 1);
    EXPECT_NEAR(s[1].front().y - s[0].front().y, 0, 1);

    // Off again: base 0 and included 90, glyph axes follow the text angle.
    setKanjiSlantOff();
    EXPECT_EQ(kanjiTextAttributes().baseAngle, 0.0);
    EXPECT_EQ(kanjiTextAttributes().includedAngle, 90.0);
    setKanjiAngle(90);
    dev.clear();
    drawKanjiText(300, 100, 1, sjis({0x829F}));
    s = strokes();
    ASSERT_EQ(s.size(), 1u);
    // With the text at 90 degrees the width axis points up and the height axis points left, so the
    // diagonal ends 100 to the left of its start and 100 above it.
    EXPECT_NEAR(s[0].back().x - s[0].front().x, -100, 1.5);
    EXPECT_NEAR(s[0].back().y - s[0].front().y, 100, 1.5);
}

TEST_F(FontTest, VerticalWritingUsesTheVerticalForms) {
    const std::string text = sjis({0x8169, 0x8250, 0x816A}); // （１）
    struct Case {
        int direction;
        std::vector<double> lengths;
    };
    // Directions 1 and 3 run vertically and swap the parentheses for the glyphs of length 70 and
    // 80. The digit has no vertical form and keeps its length of 40 in all four directions.
    const Case cases[] = {{0, {50, 40, 60}}, {2, {50, 40, 60}}, {1, {70, 40, 80}}, {3, {70, 40, 80}}};
    for (const Case& c : cases) {
        dev.clear();
        setKanjiDirection(c.direction);
        ASSERT_EQ(drawKanjiText(300, 240, 3, text), 0);
        auto b = bars();
        ASSERT_EQ(b.size(), 3u) << c.direction;
        for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(b[i].second, c.lengths[i], 1) << c.direction << " " << i;
    }
}

TEST_F(FontTest, VerticalFormTable) {
    // Several codes share one vertical form, such as 0x213C, 0x213D and 0x215D, so the mapping
    // cannot be reversed. A code without a vertical form comes back unchanged, as 0x2422 does.
    const std::pair<int, int> cases[] = {
        {0x214A, 0x2321}, {0x214B, 0x2322}, {0x213C, 0x232C}, {0x213D, 0x232C}, {0x215D, 0x232C},
        {0x2161, 0x2142}, {0x2163, 0x2323}, {0x2152, 0x2323}, {0x2164, 0x2324}, {0x2153, 0x2324},
        {0x214C, 0x2325}, {0x214E, 0x2325}, {0x214D, 0x2326}, {0x214F, 0x2326}, {0x2150, 0x2327},
        {0x2143, 0x2143}, {0x2142, 0x2142}, {0x2151, 0x2328}, {0x2141, 0x2329}, {0x2156, 0x232A},
        {0x2157, 0x232B}, {0x2154, 0x2154}, {0x2422, 0x2422}, {0x2122, 0x2122},
    };
    for (auto [from, to] : cases) EXPECT_EQ(verticalForm(from), to) << std::hex << from;
}

TEST_F(FontTest, ShiftJisToJis) {
    // One lead byte covers two JIS rows, and trail bytes from 0x9F on belong to the second. For
    // 0x8260 the row is (0x82 - 0x81) * 2 + 0x21 = 0x23 and the cell 0x60 - 0x1F = 0x41. For
    // 0x82A0 it is the next row, 0x24, with cell 0xA0 - 0x7E = 0x22. Because 0x7F is left out,
    // trail bytes 0x7E and 0x80 give neighbouring cells.
    const std::pair<int, int> cases[] = {
        {0x82A0, 0x2422}, // あ
        {0x889F, 0x3021}, // 亜
        {0x8260, 0x2341}, // Ａ
        {0x8140, 0x2121}, // full-width space
        {0x9FFC, 0x5E7E}, // last cell of lead byte 0x9F
        {0xE040, 0x5F21}, // first lead byte after the gap
        {0xEAA4, 0x7426}, // 熙, the last JIS X 0208 kanji
        {0x817E, 0x215F}, // trail byte just before 0x80
        {0x8180, 0x2160}, // trail byte 0x80
        {0x4142, 0},      // not a lead byte
        {0x817F, 0},      // 0x7F is never a trail byte
        {0x8130, 0},      // trail byte below 0x40
    };
    for (auto [s, j] : cases) EXPECT_EQ(sjisToJis(s), j) << std::hex << s;
}

TEST_F(FontTest, FullWidthTable) {
    // Bytes without a full-width partner in the table become the full-width space 0x8140 instead
    // of being dropped, so the number of characters stays the same. That includes control codes,
    // the backquote and bytes from 0x80 up, among them the half-width katakana 0xB1, which
    // widenText below does convert.
    const std::pair<unsigned char, std::uint16_t> cases[] = {
        {' ', 0x8140},  {'!', 0x8149},  {'"', 0x8168},  {'\'', 0x8166}, {'-', 0x817C},  {'0', 0x824F},
        {'9', 0x8258},  {'?', 0x8148},  {'@', 0x8197},  {'A', 0x8260},  {'Z', 0x8279},  {'\\', 0x818F},
        {'_', 0x8151},  {'`', 0x8140},  {'a', 0x8281},  {'z', 0x829A},  {'|', 0x8162},  {'~', 0x8160},
        {0x7F, 0x8140}, {0x1F, 0x8140}, {0x00, 0x8140}, {0xB1, 0x8140}, {0x82, 0x8140}, {0xFF, 0x8140},
    };
    for (auto [c, w] : cases) EXPECT_EQ(fullWidthOf(c), w) << int(c);
    EXPECT_EQ(toFullWidth("A\\`"), sjis({0x8260, 0x818F, 0x8140}));
    EXPECT_EQ(toFullWidth(""), "");
}

TEST_F(FontTest, MixedTextIsWidenedToTwoByteText) {
    // The cases are written in UTF-8 for legibility, but widenText works on CP932 bytes, so both
    // the input and the expected text are converted first.
    auto cp = [](const char* utf8) { return *utf8ToCp932(utf8); };
    // A half-width kana and the voicing mark after it merge into one character where such a
    // character exists, so ten half-width characters become five full-width ones in the fourth
    // case. Characters that are already two bytes wide pass through unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"Site-A 2F", "Ｓｉｔｅ－Ａ　２Ｆ"},
        {"A棟", "Ａ棟"},
        {"ｱｲｳ", "アイウ"},
        {"ｶﾞｷﾞﾊﾟﾎﾟｳﾞ", "ガギパポヴ"},
        {"ｱﾞﾟﾞ", "ア゛゜゛"}, // a mark without a base of its own stands alone
        {"｡｢｣､･ｦｰﾝ", "。「」、・ヲーン"},
        {"東京タワー", "東京タワー"},
    };
    for (auto [in, want] : cases) EXPECT_EQ(widenText(cp(in)), cp(want)) << in;
    EXPECT_EQ(widenText(std::string("A\x82")), cp("Ａ")); // a cut lead byte is dropped
}

TEST_F(FontTest, AnkTextIsDrawnFullWidth) {
    ASSERT_EQ(drawAnkText(0, 100, 3, "ABC"), 0);
    auto b = bars();
    ASSERT_EQ(b.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(b[i].second, 10 * (i + 1), 1);
        EXPECT_NEAR(b[i].first.x, 255 * i, 1);
    }
    // Only count characters are taken.
    dev.clear();
    ASSERT_EQ(drawAnkText(0, 100, 2, "ABC"), 0);
    EXPECT_EQ(bars().size(), 2u);
}

TEST_F(FontTest, CountOutsideRangeDrawsNothing) {
    // The text really holds 257 characters, so the refusal comes from the count and not from a
    // text that is too short.
    std::string text = toFullWidth(std::string(257, 'A'));
    EXPECT_EQ(drawKanjiText(0, 0, 257, text), -1);
    EXPECT_EQ(drawKanjiText(0, 0, 0, text), -1);
    EXPECT_EQ(drawAnkText(0, 0, 257, std::string(257, 'A')), -1);
    EXPECT_EQ(drawKolText(0, 0, 257, text), -1);
    EXPECT_TRUE(dev.drawCalls().empty());
    setKanjiHeight(1);
    setKanjiWidth(1);
    // The accepted counts run from 1 to 256 inclusive. The text is one character longer, and the
    // surplus character is not drawn.
    EXPECT_EQ(drawKanjiText(0, 0, 256, text), 0);
    EXPECT_EQ(bars().size(), 256u);
}

TEST_F(FontTest, CodesWithoutGlyphLeaveEmptyCells) {
    // あ has no glyph, a single-byte pair is no Shift_JIS code, a short text ends early;
    // the position advances over each of them.
    std::string text = sjis({0x8260, 0x82A0, 0x4142, 0x8261}) + "\x82";
    // A call succeeds even if some cells stay empty. Cells 0 and 3 have glyphs, cells 1 and 2 do
    // not, and the lone lead byte at the end makes no character, so the second bar starts at 3 *
    // 255 = 765.
    ASSERT_EQ(drawKanjiText(0, 100, 6, text), 0);
    auto b = bars();
    ASSERT_EQ(b.size(), 2u);
    EXPECT_NEAR(b[0].first.x, 0, 1);
    EXPECT_NEAR(b[1].first.x, 3 * 255, 1);
}

TEST_F(FontTest, StrokesUseTheStrokeColourAndWidth) {
    setKanjiColour(4);
    setKanjiPenWidth(3);
    setKanjiPenWidth(0); // ignored
    drawKanjiText(0, 100, 1, sjis({0x8260}));
    auto calls = dev.drawCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].pen.colour, (Rgb{0, 0, 200}));
    EXPECT_EQ(calls[0].pen.width, 3);
}

TEST_F(FontTest, MissingFileMakesTheFontUnavailable) {
    fs::remove(dir / "kstrok.bin");
    // The two fonts open independently: the kanji font lacks its stroke file while the Kol font
    // remains usable.
    openStrokeFonts(dir.string(), dir.string());
    EXPECT_FALSE(kanjiFontAvailable());
    EXPECT_TRUE(kolFontAvailable());
    EXPECT_EQ(drawKanjiText(0, 0, 1, sjis({0x8260})), -1);
    EXPECT_EQ(drawAnkText(0, 0, 1, "A"), -1);
    fs::remove(dir / "kolidx.bin");
    // The Kol font was open until here. A failed reopening leaves it unavailable rather than
    // keeping the earlier one in use.
    EXPECT_EQ(openKolFont(dir.string()), -1);
    EXPECT_EQ(drawKolText(0, 0, 1, sjis({0x8260})), -1);
    EXPECT_TRUE(dev.drawCalls().empty());
    // Start-up attributes are set again on opening.
    EXPECT_EQ(kanjiTextAttributes().height, 25.0);
    EXPECT_EQ(kolTextAttributes().width, 1.0);
}

TEST_F(FontTest, TruncatedGlyphFileDrawsWhatIsComplete) {
    // Ｂ has two strokes of which the second is cut off; Ｃ points beyond the end of the file.
    Glyphs glyphs = {{kA, {bar(10)}}, {kB, {bar(20), bar(25)}}};
    writeKanjiFont(dir, glyphs);
    std::string strokes = *readWholeFile((dir / "kstrok.bin").string());
    // The file holds 8 bytes for the first glyph and 14 for the second, 22 in all. Cutting 3
    // leaves the last stroke with its point count but only one of its four coordinate bytes.
    ASSERT_EQ(writeFileAtomically((dir / "kstrok.bin").string(), strokes.substr(0, strokes.size() - 3)), 0);
    std::string index = *readWholeFile((dir / "kstidx.bin").string());
    ByteWriter far;
    far.i32(1 << 30);
    // An index entry is 4 bytes, so this overwrites just the entry of kC with an offset far past
    // the end of the stroke file.
    index.replace(static_cast<size_t>(kC - kFontFirstCode) * 4, 4, far.data());
    ASSERT_EQ(writeFileAtomically((dir / "kstidx.bin").string(), index), 0);
    ASSERT_EQ(openKanjiFont(dir.string()), 0);
    // Reopening has reset the size, so it must be set to 255 again for the bar lengths to be
    // readable as pixels.
    setKanjiHeight(255);
    setKanjiWidth(255);
    ASSERT_EQ(drawKanjiText(0, 100, 3, sjis({0x8260, 0x8261, 0x8262})), 0);
    auto b = bars();
    ASSERT_EQ(b.size(), 2u);
    EXPECT_NEAR(b[0].second, 10, 1);
    EXPECT_NEAR(b[1].second, 20, 1);
}

TEST_F(FontTest, KolContoursAreFilledAndOutlined) {
    setKolHeight(255);
    setKolWidth(255);
    setKolFillKind(1);
    setKolFillColour(3);
    setKolOutlineColour(4);
    setKolOutlineWidth(2);
    setFillKind(3); // the area attributes of the primitives are left as they were
    setFillPattern(7);
    ASSERT_EQ(drawKolText(100, 100, 1, sjis({0x8260})), 0);
    auto calls = dev.drawCalls();
    // The fill comes first and the outline second, so the outline lies on top of the filled area.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].kind, RecordedCall::Polygon);
    EXPECT_EQ(calls[0].brush.colour, (Rgb{200, 0, 0}));
    EXPECT_EQ(calls[0].points.size(), 4u);
    EXPECT_EQ(calls[1].kind, RecordedCall::Polyline);
    EXPECT_EQ(calls[1].pen.colour, (Rgb{0, 0, 200}));
    EXPECT_EQ(calls[1].pen.width, 2);
    // Text drawing uses fill settings of its own, and the area attributes that other primitives
    // rely on must read the same afterwards.
    EXPECT_EQ(primitiveState().area.fillKind, 3);
    EXPECT_EQ(primitiveState().area.patternNumber, 7);

    // Fill kind 9: no pattern is ever set, so only the outline is drawn.
    setKolFillKind(9);
    dev.clear();
    drawKolText(100, 100, 1, sjis({0x8260}));
    calls = dev.drawCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].kind, RecordedCall::Polyline);
}

TEST_F(FontTest, KolRingAwareContourOutlinesOnlyTheRings) {
    setKolHeight(255);
    setKolWidth(255);
    ASSERT_EQ(drawKolText(100, 100, 1, sjis({0x8261})), 0);
    auto calls = dev.drawCalls();
    // Fill kind 0: no fill; the outer ring and the hole are drawn, the joins are not.
    ASSERT_EQ(calls.size(), 2u);
    // Of the ten stored points, five form the outer square and four the hole. The tenth only leads
    // back to the start and belongs to no ring.
    EXPECT_EQ(calls[0].points.size(), 5u);
    EXPECT_EQ(calls[1].points.size(), 4u);
}

TEST_F(FontTest, KolContourWithBadPointCountEndsTheGlyph) {
    setKolHeight(255);
    setKolWidth(255);
    ASSERT_EQ(drawKolText(100, 100, 1, sjis({0x8262})), 0);
    // The first contour is drawn; the one claiming 513 points ends the glyph.
    EXPECT_EQ(dev.drawCalls().size(), 1u);
}

TEST_F(FontTest, ReopenedKolFontDrawsItsOwnGlyphs) {
    setKolHeight(255);
    setKolWidth(255);
    ASSERT_EQ(drawKolText(100, 100, 1, sjis({0x8260})), 0);
    ASSERT_EQ(dev.drawCalls().size(), 1u);
    EXPECT_EQ(dev.drawCalls()[0].points.size(), 4u);

    // Another font in the same place: the glyph at the same offset is now a triangle.
    writeKolFont(dir, {{kA, {{0, {{0, 0}, {100, 0}, {0, 100}, {0, 0}, {0, 0}}}}}});
    ASSERT_EQ(openKolFont(dir.string()), 0);
    dev.clear();
    ASSERT_EQ(drawKolText(100, 100, 1, sjis({0x8260})), 0);
    ASSERT_EQ(dev.drawCalls().size(), 1u);
    EXPECT_EQ(dev.drawCalls()[0].points.size(), 5u);
}
} // namespace
} // namespace solvane
