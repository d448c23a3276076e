/*
 * Markers and user symbols are tested from small binary tables that each test writes into a
 * temporary directory, loads, draws and then reads back from a recording device. The fixture sets
 * up a view of 640 x 480 world units on as many pixels with y flipped, so expected positions
 * follow directly from world coordinates. The loaded glyphs, symbols, style tables and surface are
 * state outside the fixture, which is why set-up and tear-down release them around each test.
 * Return codes are checked along with the drawing, since they tell a failed load from a number
 * that has nothing to draw.
 */
#include "engine/marker/markers.h"

#include "engine/surface/surface.h"
#include "engine/view/view_transform.h"
#include "platform/binio.h"
#include "platform/files.h"
#include "platform/test/recording_device.h"
#include "core/config/tables.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <unistd.h>

namespace solvane {
namespace {

namespace fs = std::filesystem;

using Points = std::vector<std::pair<float, float>>;

// A fill of 0 is expected to come out as an open polyline and a fill of 1 as a polygon.
struct SymbolPolyline {
    int fill = 0;
    Points points;
};

// With noShape set, the symbol gets an index entry with offset -1 and no bytes in the shape file,
// so its polylines are ignored.
struct SymbolSpec {
    int number = 0;
    std::string name;
    float designSize = 15.0f;
    std::vector<SymbolPolyline> polylines;
    bool noShape = false;
};

class MarkerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's files.
        dir = fs::temp_directory_path() / ("solvane_marker_test_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        resetView();
        releaseSurface();
        setAreaSize(640, 480);
        measureDevice(dev);
        // Numbers 3 and 4 are the red and blue that the tests pass to setMarkerColor.
        const std::array<SurfaceColour, 2> colours{{{3, {200, 0, 0}}, {4, {0, 0, 200}}}};
        ASSERT_EQ(initSurfaceWithColours(colours), 0);
        bindPaintDevice(&dev);
        setWindow(0, 0, 640, 480);
        setDeviceViewportSize(640, 480);
    }
    // The loaded tables are dropped along with the files, so a later test can't pass on glyphs or
    // symbols left from this one.
    void TearDown() override {
        releaseMarkers();
        releaseUserSymbols();
        resetTables();
        releaseSurface();
        fs::remove_all(dir);
    }
    std::string path(const char* name) const { return (dir / name).string(); }

    // Writes three files that belong together: one 32-bit stroke offset per glyph, one 16-bit code
    // per glyph, and the strokes themselves. A glyph is a stroke count followed by, for each
    // stroke, a point count and pairs of 32-bit floats. Codes and glyphs are matched by position,
    // so callers pass as many of one as of the other.
    void writeMarkers(const std::vector<std::uint16_t>& codes,
                      const std::vector<std::vector<Points>>& glyphs) {
        ByteWriter idx, hcode, strokes;
        for (size_t i = 0; i < glyphs.size(); ++i) {
            // The offset must be taken before the glyph is appended. A first glyph with one stroke
            // of two points takes 2 + 2 + 16 = 20 bytes, so the second glyph gets offset 20.
            idx.i32(static_cast<std::int32_t>(strokes.size()));
            strokes.u16(static_cast<std::uint16_t>(glyphs[i].size()));
            for (const Points& s : glyphs[i]) {
                strokes.u16(static_cast<std::uint16_t>(s.size()));
                for (auto [x, y] : s) {
                    strokes.f32(x);
                    strokes.f32(y);
                }
            }
        }
        for (std::uint16_t c : codes) hcode.u16(c);
        // A failed ASSERT leaves only this helper; the calling test goes on and fails at its own
        // load.
        ASSERT_EQ(writeFileAtomically(path("dmstidx.bin"), idx.data()), 0);
        ASSERT_EQ(writeFileAtomically(path("dmhcode.bin"), hcode.data()), 0);
        ASSERT_EQ(writeFileAtomically(path("dmstrok.bin"), strokes.data()), 0);
    }

    // Writes the symbol index and the shape file side by side. Index entries have a fixed length,
    // with the name filling kUserSymbolNameSize bytes, while shapes vary in length and are found
    // through the offset in their entry.
    void writeSymbols(const std::vector<SymbolSpec>& symbols) {
        ByteWriter idx, bin;
        for (const SymbolSpec& s : symbols) {
            idx.i16(static_cast<std::int16_t>(s.number));
            idx.zeros(2);
            idx.i32(s.noShape ? -1 : static_cast<std::int32_t>(bin.size()));
            idx.fixedString(s.name, kUserSymbolNameSize);
            // The index entry is already complete here, so the symbol stays listed although it has
            // no shape.
            if (s.noShape) continue;
            bin.u16(0);
            bin.u16(static_cast<std::uint16_t>(s.polylines.size()));
            bin.f32(s.designSize);
            bin.f32(0);
            for (const SymbolPolyline& p : s.polylines) {
                bin.u16(0);
                bin.u16(static_cast<std::uint16_t>(p.fill));
                bin.u16(static_cast<std::uint16_t>(p.points.size()));
                for (auto [x, y] : p.points) {
                    bin.f32(x);
                    bin.f32(y);
                }
            }
        }
        ASSERT_EQ(writeFileAtomically(path("Usymbol.idx"), idx.data()), 0);
        ASSERT_EQ(writeFileAtomically(path("Usymbol.bin"), bin.data()), 0);
    }

    // Picks the calls of one kind and turns device y back into world y with 480 - y. Device points
    // are whole pixels, so callers compare with a tolerance of 1.
    std::vector<std::vector<PlanePoint>> drawnWorld(RecordedCall::Kind kind) const {
        std::vector<std::vector<PlanePoint>> out;
        for (const RecordedCall& c : dev.drawCalls()) {
            if (c.kind != kind) continue;
            std::vector<PlanePoint> s;
            for (DevicePoint p : c.points) s.push_back({double(p.x), double(480 - p.y)});
            out.push_back(s);
        }
        return out;
    }

    fs::path dir;
    RecordingDevice dev{640, 480, 169.33, 127.0};
};

// Feature rows: 1 code 3503; 2 code 3504 -> symbol row 196; 3 code 3505 -> symbol row 196;
// 4 code 3506 -> symbol row 197.
void writeStyleTables(const fs::path& dir) {
    std::string names = "3503,a\n3504,b\n3505,c\n3506,d\n";
    const int symbolRows[] = {0, 1, 1, 2};
    std::string styles;
    for (int row = 1; row <= 197; ++row) {
        // Rows 1 to 4 get codes 3503 to 3506. The others start at 9005 and so can't match a marker
        // code used in the test.
        int code = row <= 4 ? 3502 + row : 9000 + row;
        // Symbol 1 leads to row 196 and symbol 2 to row 197, so the table must be filled up to 197
        // rows.
        int symbol = row <= 4 ? symbolRows[row - 1] : 0;
        // The -7 is read back as extra2. No glyph position is negative, so a row that still holds
        // it was not assigned.
        styles += std::to_string(code) + ",0,1,0,1,1,1,1,1," + std::to_string(symbol) + ",0,-7,0\n";
    }
    ASSERT_EQ(writeFileAtomically((dir / "hcname.tab").string(), names), 0);
    ASSERT_EQ(writeFileAtomically((dir / "defcode.tab").string(), styles), 0);
    clearFeatureIndex();
    ASSERT_EQ(readFeatureTables(dir.string()), 0);
    ASSERT_EQ(featureStyleCount(), 197);
}

TEST_F(MarkerTest, MarkerNumbersGoToTheStyleOrSymbolRow) {
    writeStyleTables(dir);
    // Glyph positions (1-based): 3503, a code without a row, 3504, 3503 again, 3505, 3506.
    writeMarkers({3503, 4444, 3504, 3503, 3505, 3506}, std::vector<std::vector<Points>>(6));
    // The six glyphs have no strokes, because only their codes and positions matter for the
    // assignment.
    ASSERT_EQ(loadMarkers(dir.string()), 0);
    EXPECT_EQ(markerGlyphCount(), 6);
    ASSERT_EQ(assignMarkerNumbers(), 0);
    EXPECT_EQ(featureStyleRow(1)->extra2, 4);   // listed twice: the higher number
    EXPECT_EQ(featureStyleRow(196)->extra2, 5); // shared symbol row: the later code
    EXPECT_EQ(featureStyleRow(197)->extra2, 6);
    // Rows that name a symbol row keep their own value.
    EXPECT_EQ(featureStyleRow(2)->extra2, -7);
    EXPECT_EQ(featureStyleRow(3)->extra2, -7);
}

TEST_F(MarkerTest, MarkerIsScaledRotatedAndDrawnInTheMarkerPen) {
    writeMarkers({3503, 3504}, {{{{0, 0}, {10, 0}}}, {{{0, 0}, {0, 5}}, {{1, 1}, {2, 2}, {3, 1}}}});
    ASSERT_EQ(loadMarkers(dir.string()), 0);
    setMarkerColor(3);
    setMarkerPenWidth(2);
    setMarkerPenWidth(0); // ignored
    setMarkerScale(2.0);
    setMarkerAngle(90);
    // The glyph is placed with its origin at (300, 200). Its end (10, 0) becomes (20, 0) by the
    // scale and (0, 20) by the turn, hence (300, 220).
    ASSERT_EQ(drawMarker(300, 200, 1), 0);
    auto s = drawnWorld(RecordedCall::Polyline);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_NEAR(s[0][0].x, 300, 1);
    EXPECT_NEAR(s[0][0].y, 200, 1);
    EXPECT_NEAR(s[0][1].x, 300, 1); // (10, 0) x 2 turned by 90 degrees
    EXPECT_NEAR(s[0][1].y, 220, 1);
    auto calls = dev.drawCalls();
    EXPECT_EQ(calls[0].pen.colour, (Rgb{200, 0, 0}));
    EXPECT_EQ(calls[0].pen.width, 2);

    dev.clear();
    ASSERT_EQ(drawMarker(300, 200, 2), 0);
    // One call per stroke: the second glyph has two.
    EXPECT_EQ(drawnWorld(RecordedCall::Polyline).size(), 2u);
    // Numbers outside 1..N draw nothing.
    dev.clear();
    EXPECT_EQ(drawMarker(300, 200, 0), 0);
    EXPECT_EQ(drawMarker(300, 200, 3), 0);
    EXPECT_TRUE(dev.drawCalls().empty());
}

TEST_F(MarkerTest, MissingMarkerFileMakesMarkersUnavailable) {
    for (const char* missing : {"dmstidx.bin", "dmhcode.bin", "dmstrok.bin"}) {
        // All three files are written anew in each round, so exactly one is missing at the load.
        writeMarkers({3503}, {{{{0, 0}, {1, 1}}}});
        fs::remove(dir / missing);
        EXPECT_EQ(loadMarkers(dir.string()), -1) << missing;
        EXPECT_FALSE(markersAvailable()) << missing;
        EXPECT_EQ(markerGlyphCount(), 0) << missing;
        // An unavailable set gives -1, whereas a number out of range in a loaded set gives 0.
        EXPECT_EQ(drawMarker(0, 0, 1), -1) << missing;
        EXPECT_EQ(assignMarkerNumbers(), -1) << missing;
    }
    EXPECT_TRUE(dev.drawCalls().empty());
}

TEST_F(MarkerTest, TruncatedStrokeFileKeepsTheGlyphsBeforeTheCut) {
    writeMarkers({1, 2}, {{{{0, 0}, {10, 0}}}, {{{0, 0}, {0, 10}, {10, 10}}}});
    std::string strokes = *readWholeFile(path("dmstrok.bin"));
    // The glyphs take 20 and 28 bytes, 48 together. Cutting 6 leaves 42, which ends inside the
    // last point of the second glyph, as that point occupies bytes 40 to 47. Two of its points are
    // whole, yet the glyph draws nothing.
    ASSERT_EQ(writeFileAtomically(path("dmstrok.bin"), strokes.substr(0, strokes.size() - 6)), 0);
    ASSERT_EQ(loadMarkers(dir.string()), 0);
    EXPECT_EQ(drawMarker(100, 100, 1), 0);
    EXPECT_EQ(drawMarker(100, 100, 2), 0);
    EXPECT_EQ(dev.drawCalls().size(), 1u);
}

TEST_F(MarkerTest, UserSymbolsAreScaledToTheSymbolSize) {
    // The first name consists of two bytes above 0x7F and must come back unchanged.
    writeSymbols({
        {5, "\x8E\x9B", 15.0f, {{0, {{0, 0}, {10, 0}, {10, 10}}}, {1, {{0, 0}, {-10, 0}, {-10, -10}}}}},
        {6, "none", 15.0f, {}, true},
    });
    ASSERT_EQ(loadUserSymbols(dir.string()), 0);
    ASSERT_EQ(listUserSymbols().size(), 2u);
    EXPECT_EQ(listUserSymbols()[0].number, 5);
    EXPECT_EQ(listUserSymbols()[0].name, "\x8E\x9B");
    EXPECT_EQ(listUserSymbols()[1].offset, -1);

    setMarkerColor(4);
    // Half of the design size 15, so each coordinate is multiplied by 0.5 and (10, 10) lands at
    // (305, 205).
    setSymbolSize(7.5);
    ASSERT_EQ(drawUserSymbol(300, 200, 5), 0);
    auto lines = drawnWorld(RecordedCall::Polyline);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NEAR(lines[0][1].x, 305, 1); // half the design coordinates
    EXPECT_NEAR(lines[0][2].y, 205, 1);
    // The polyline with fill flag 1 is a solid polygon in the marker colour.
    auto filled = drawnWorld(RecordedCall::Polygon);
    ASSERT_EQ(filled.size(), 1u);
    EXPECT_NEAR(filled[0][2].x, 295, 1);
    for (const RecordedCall& c : dev.drawCalls()) {
        if (c.kind != RecordedCall::Polygon) continue;
        EXPECT_EQ(c.brush.style, BrushStyle::Solid);
        EXPECT_EQ(c.brush.colour, (Rgb{0, 0, 200}));
    }

    // Numbers are compared as 16-bit values; unknown numbers and missing shapes give -2.
    dev.clear();
    EXPECT_EQ(drawUserSymbol(300, 200, 5 + 65536), 0);
    EXPECT_FALSE(dev.drawCalls().empty());
    EXPECT_EQ(drawUserSymbol(0, 0, 7), -2);
    EXPECT_EQ(drawUserSymbol(0, 0, 6), -2);
    // A negative size is stored as 0.
    setSymbolSize(-1);
    EXPECT_EQ(markerAttributes().symbolSize, 0.0);
}

// Each cause has its own code: -1 without an index file, -2 for an index of 43 bytes, -4 when the
// index is there but the shape file is not. After the last failure no symbols are available, and
// drawing reports -1 instead of the -2 for an unknown number.
TEST_F(MarkerTest, UserSymbolLoadFailures) {
    EXPECT_EQ(loadUserSymbols(dir.string()), -1);
    ASSERT_EQ(writeFileAtomically(path("Usymbol.idx"), std::string(43, '\0')), 0);
    EXPECT_EQ(loadUserSymbols(dir.string()), -2);
    writeSymbols({{1, "a", 15.0f, {{0, {{0, 0}, {1, 1}}}}}});
    fs::remove(dir / "Usymbol.bin");
    EXPECT_EQ(loadUserSymbols(dir.string()), -4);
    EXPECT_FALSE(userSymbolsAvailable());
    EXPECT_EQ(drawUserSymbol(0, 0, 1), -1);
}

} // namespace
} // namespace solvane
