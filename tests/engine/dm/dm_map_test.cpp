/*
 * Exercises drawing, read-ahead, emphasis and hit testing of the map layers against a small map
 * written to a temporary directory. The fixture writes binary and text input files with known
 * contents, loads the engine from them and binds a recording device. Tests then write layer files,
 * run a draw or cache call and inspect the recorded pens and points, using colour to tell which
 * style drew what. Tables, settings, cache and bound device are state shared by the whole process,
 * so SetUp loads them in a fixed order and tests undo what they change.
 */
#include "engine/dm/dm_layer_cache.h"
#include "engine/dm/dm_map.h"

#include "core/config/options.h"
#include "core/config/tables.h"
#include "engine/catalog/catalog.h"
#include "engine/font/stroke_font.h"
#include "engine/layerfile/layer_file.h"
#include "engine/marker/markers.h"
#include "engine/primitives/primitives.h"
#include "engine/surface/surface.h"
#include "engine/view/redraw.h"
#include "engine/view/view_transform.h"
#include "platform/binio.h"
#include "platform/files.h"
#include "platform/test/recording_device.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

namespace solvane {
namespace {

namespace fs = std::filesystem;

// Colour number n is drawn as RGB (n, 0, 0), so every call tells which style drew it.
Rgb colourOf(int n) {
    return Rgb{static_cast<unsigned char>(n), 0, 0};
}

// The fields stand in the order used by the initialisers below, which is not quite the file's
// column order. defLine() does the mapping.
struct Row {
    int code, kind, pattern, shown, width, colour, symbolRow, extra1, extra2, extra3;
};

// Feature rows 1..n of the fixture (the tables are padded to 195 rows, then symbol rows follow).
const Row kRows[] = {
    {2101, 2, 1, 1, 2, 3, 0, 0, 0, 0},    // road line, dashed, width 2
    {2203, 2, 0, 0, 1, 4, 0, 0, 0, 0},    // hidden line
    {3001, 3, 0, 1, 1, 5, 0, 0, 0, 0},    // building outline
    {3003, 2, 0, 1, 1, 6, 0, 0, 0, 0},    // building line, stored in the area layer too
    {8121, 9, 0, 1, 1, 7, 0, 0, 0, 0},    // road annotation
    {3503, 1, 0, 1, 2, 8, 0, 0, 0, 0},    // building symbol: marker of its own
    {4201, 1, 0, 1, 1, 9, 1, 0, 0, 0},    // small object: marker of symbol row 196
    {4202, 1, 0, 1, 1, 10, 0, 0, 0, 0},   // point without a marker
    {8110, 9, 0, 1, 1, 11, 0, 0, 0, 0},   // ward-name annotation code
    {8122, 9, 0, 1, 1, 13, 0, 1, 10, 60}, // slanted annotation
};
// It is marked as not shown and has a colour of its own, 12. A point of code 4201 borrows its
// glyph but is still drawn in colour 9, the colour of its own row.
const Row kSymbolRow = {9901, 1, 0, 0, 1, 12, 0, 0, 0, 0}; // row 196

// Writes thirteen columns: a constant 0 follows the code, and the colour is repeated three times
// so that each colour column agrees. The first row becomes "2101,0,2,1,1,2,3,3,3,0,0,0,0".
std::string defLine(const Row& r) {
    return std::to_string(r.code) + ",0," + std::to_string(r.kind) + "," + std::to_string(r.pattern) + "," +
           std::to_string(r.shown) + "," + std::to_string(r.width) + "," + std::to_string(r.colour) + "," +
           std::to_string(r.colour) + "," + std::to_string(r.colour) + "," + std::to_string(r.symbolRow) +
           "," + std::to_string(r.extra1) + "," + std::to_string(r.extra2) + "," + std::to_string(r.extra3) +
           "\n";
}

// ASSERT_EQ needs a function returning void, and on failure it leaves just this helper. The caller
// carries on with the failure recorded, so later errors in the same test may be consequences of
// the first one.
void put(const std::string& path, const std::string& bytes) {
    ASSERT_EQ(writeFileAtomically(path, bytes), 0);
}

// Gives each test a freshly loaded engine with one mesh directory and no layer files. Tests add
// the layers they need, so a layer that was not written counts as missing.
class DmMapTest : public ::testing::Test {
protected:
    // The order matters: input files are written before the loaders read them, and the surface and
    // view are set up once tables and catalog are in place. The cache is emptied first because
    // tests in one process reuse the same directory names, and a kept layer could otherwise stand
    // in for a new file.
    void SetUp() override {
        clearDmLayerCache();
        // The process id keeps test processes running in parallel apart. Tests within one process
        // share the path, hence the removal of leftovers on the next line.
        root = (fs::temp_directory_path() / ("solvane_dm_" + std::to_string(::getpid()))).string();
        fs::remove_all(root);
        mesh = joinPath(root, "z1");
        fs::create_directories(mesh);
        fs::create_directories(joinPath(root, "wholemap"));
        writeTables();
        writeCatalog();
        writeFonts();
        writeMarkers();

        // Several tests write to engineSettings() and TearDown does not put it back, so the
        // settings are filled again here from reset options.
        resetOptions();
        copyOptionsToEngineSettings();
        initCatalog(root);
        ASSERT_EQ(catalogReadHeader(), 0);
        catalogDeriveExtent();
        catalogBind();

        std::vector<SurfaceColour> colours;
        // Colour numbers 1 to 30 are defined. Numbers 2 and 20 belong to no fixture row, which
        // lets the emphasis tests use them to recognise overlay calls.
        for (int n = 1; n <= 30; ++n) colours.push_back({n, colourOf(n)});
        // Surface, viewport, recording device and window all measure 400 by 300, so one map unit
        // is one pixel. Device y runs downwards: map point (10, 10) becomes (10, 290). The
        // expected coordinates in the tests rest on this.
        setAreaSize(400, 300);
        initSurfaceWithColours(colours);
        bindPaintDevice(&device);
        resetPrimitiveAttributes();

        resetView();
        setDeviceViewportSize(400, 300);
        setViewPhysicalWidth(0.16); // a 400 m wide view is 1/2500
        setWindow(0.0, 0.0, 400.0, 300.0);
        refreshSelection(1);
        refreshScale();
    }
    // The device is a member of the fixture, so it is unbound here before it is destroyed. The
    // cache limit, the cancel flag and the visibility-at-scale function are not restored here;
    // tests that change them put them back at their own end.
    void TearDown() override {
        setDmEmphasisSource(nullptr);
        unbindPaintDevice();
        releaseSurface();
        closeStrokeFonts();
        releaseMarkers();
        releaseCatalog();
        resetTables();
        clearRedrawSteps();
        clearDmLayerCache();
        fs::remove_all(root);
    }

    // Call this after setViewPhysicalWidth(). The scale is updated first because the choice
    // between detail and whole-area drawing is made from it.
    void refreshScale() {
        updateScale();
        refreshDetailMode();
    }

    // The ten fixture rows come first, so k is 10 when padding starts and the first padding code
    // is 7010. The symbol row goes into the style file but gets no name line.
    void writeTables() {
        std::string names, styles;
        int k = 0;
        for (const Row& r : kRows) {
            names += std::to_string(r.code) + ",name\n";
            styles += defLine(r);
            ++k;
        }
        // Symbol rows are addressed by position after kSymbolRowBase, so the padding must fill
        // exactly up to it: symbolRow 1 of code 4201 then means the first row after the padding.
        // Padding rows are hidden so that they add nothing to a drawing.
        for (; k < kSymbolRowBase; ++k) {
            Row pad{7000 + k, 2, 0, 0, 1, 1, 0, 0, 0, 0};
            names += std::to_string(pad.code) + ",pad\n";
            styles += defLine(pad);
        }
        styles += defLine(kSymbolRow);
        put(joinPath(root, "hcname.tab"), names);
        put(joinPath(root, "defcode.tab"), styles);
        resetTables();
        clearFeatureIndex();
        ASSERT_EQ(readFeatureTables(root), 0);
    }

    // Writes the two binary catalog files with a single mesh record. That mesh covers the view
    // used by the tests, while a point at x = 3000 already lies outside it.
    void writeCatalog() {
        ByteWriter w;
        w.f64(0.0);
        w.f64(3000.0);
        w.f64(4000.0);
        w.f64(3000.0);
        w.zeros(16);
        for (int level = 1; level <= 6; ++level) {
            w.f64(2000.0);
            w.f64(1500.0);
            w.zeros(8);
        }
        // The bytes so far are 32 + 16 + 6 * 24 = 192. Cutting to 188 drops the last four padding
        // zeros, so that the integer written next lands at offset 188.
        w.data().resize(188, '\0');
        w.i32(1);
        w.zeros(8);
        put(joinPath(root, "areadef"), w.data());
        ByteWriter m;
        m.i16(1);
        m.i16(1);
        m.zeros(12);
        m.f64(0.0);
        m.f64(0.0);
        m.fixedString("mesh", 64);
        put(joinPath(root, "meshdef"), m.data());
    }

    // Both fonts: every code has the same glyph, one stroke (one contour) per character.
    void writeFonts() {
        // Each index entry is 0, so any character code leads to the same glyph at the start of the
        // font file. That makes the number of draw calls a count of characters.
        ByteWriter index;
        for (int i = 0; i < kFontIndexEntries; ++i) index.i32(0);
        ByteWriter stroke;
        stroke.u16(1);
        stroke.u16(2);
        // The values are x, y pairs: one diagonal from (0, 0) to (255, 255). Because it is
        // diagonal, a change of rotation or slant shows in its end points.
        for (int v : {0, 0, 255, 255}) stroke.u8(static_cast<std::uint8_t>(v));
        ByteWriter kol;
        kol.u16(1);
        kol.u16(4);
        kol.u16(0);
        // Four points that return to the start, giving a closed triangle as the single contour.
        for (int v : {0, 0, 255, 0, 255, 255, 0, 0}) kol.u8(static_cast<std::uint8_t>(v));
        put(joinPath(root, "kstidx.bin"), index.data());
        put(joinPath(root, "kstrok.bin"), stroke.data());
        put(joinPath(root, "kolidx.bin"), index.data());
        put(joinPath(root, "kol.bin"), kol.data());
        ASSERT_EQ(openStrokeFonts(root, root), 0);
    }

    // Glyph 1 for code 3503 and glyph 2 for code 4201 (whose row names symbol row 196).
    void writeMarkers() {
        // Both glyphs are the same horizontal stroke from -1 to 1, so a test tells them apart by
        // pen colour and not by shape. Since assignMarkerNumbers() works on the style rows,
        // writeTables() has to run before this.
        ByteWriter idx, codes, strokes;
        for (int code : {3503, 4201}) {
            idx.i32(0);
            codes.u16(static_cast<std::uint16_t>(code));
            strokes.u16(1);
            strokes.u16(2);
            for (float v : {-1.0f, 0.0f, 1.0f, 0.0f}) strokes.f32(v);
        }
        put(joinPath(root, "dmstidx.bin"), idx.data());
        put(joinPath(root, "dmhcode.bin"), codes.data());
        put(joinPath(root, "dmstrok.bin"), strokes.data());
        ASSERT_EQ(loadMarkers(root), 0);
        assignMarkerNumbers();
    }

    // Fills in the element number and feature code and leaves the other header fields at their
    // defaults. Tests pass a record's status separately as the last argument of addLine(); in the
    // tests below 9 is live, while 10 and 12 are deleted.
    static LineRecordHeader line(int element, int code) {
        LineRecordHeader h;
        h.first = element;
        h.second = code;
        return h;
    }

    // Draw calls whose pen has colour number n.
    std::vector<RecordedCall> drawnIn(int n) const {
        std::vector<RecordedCall> out;
        for (const RecordedCall& c : device.drawCalls())
            if (c.pen.colour == colourOf(n)) out.push_back(c);
        return out;
    }

    std::string root, mesh;
    RecordingDevice device{400, 300};
};

// Skipped records stand between drawn ones and have different point counts. If the reader failed
// to step over the three points of element 2, the records after it would be read from the wrong
// place.
TEST_F(DmMapTest, DeletedAndHiddenRecordsAreReadPastAndTheRestDrawnInTheirStyle) {
    LayerBuffer lines(kGeometryLine);
    lines.addLine(line(1, 2101), {{10, 10}, {20, 10}});
    lines.addLine(line(2, 2101), {{30, 10}, {40, 10}, {50, 10}}, 12);          // deleted
    lines.addLine(line(3, 2203), {{60, 10}, {70, 10}});                        // hidden code
    lines.addLine(line(4, 5555), {{60, 20}, {70, 20}});                        // no style row
    lines.addLine(line(5, 2101), {{80, 10}, {90, 10}, {95, 20}, {99, 20}}, 9); // live
    lines.addLine(line(6, 2101), {{800, 800}, {900, 900}});                    // outside the view
    ASSERT_EQ(lines.write(mesh, kDmLineLayer), 0);
    // Makes the code visible, so that element 4 is left out for want of a style row and not
    // because it is hidden.
    setVisibility(5555, 1);

    EXPECT_EQ(drawDmLineLayer(mesh), 0);
    auto drawn = device.drawCalls();
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].points, (std::vector<DevicePoint>{{10, 290}, {20, 290}}));
    EXPECT_EQ(drawn[1].points.size(), 4u);
    for (const RecordedCall& c : drawn) {
        EXPECT_EQ(c.pen.colour, colourOf(3));
        EXPECT_EQ(c.pen.style, PenStyle::DashDot); // line pattern 1
        // The row asks for width 2, but the dashed pen comes out with width 1. A solid pen keeps
        // its width, as the marker of code 3503 shows in a later test.
        EXPECT_EQ(c.pen.width, 1);
    }
    // The loop leaves the line attributes reset.
    EXPECT_EQ(primitiveState().line.width, 1);
    EXPECT_EQ(primitiveState().line.pattern, 0);
}

// Layers are kept decoded between redraws; a DM element edit written through the layer files
// is seen by the next redraw, and the byte limit bounds what is kept.
TEST_F(DmMapTest, KeptLayersFollowEditsAndTheByteLimit) {
    LayerBuffer lines(kGeometryLine);
    lines.addLine(line(1, 2101), {{10, 10}, {20, 10}});
    lines.addLine(line(2, 2101), {{10, 20}, {20, 20}});
    ASSERT_EQ(lines.write(mesh, kDmLineLayer), 0);
    EXPECT_EQ(drawDmLineLayer(mesh), 0);
    EXPECT_EQ(device.drawCalls().size(), 2u);
    EXPECT_GT(dmLayerCacheBytes(), 0u);

    // Deletes element 1 in the files while the decoded layer is still in the cache. The next draw
    // must show just element 2, whose map y of 20 becomes 300 - 20 = 280.
    ASSERT_EQ(markDeletedUnchecked(mesh, kDmLineLayer, 1), 0);
    device.clear();
    EXPECT_EQ(drawDmLineLayer(mesh), 0);
    ASSERT_EQ(device.drawCalls().size(), 1u);
    EXPECT_EQ(device.drawCalls()[0].points[0].y, 280);

    // A limit of 0 empties the cache at once. Drawing still works from the files, and nothing is
    // kept afterwards.
    setDmLayerCacheLimit(0);
    EXPECT_EQ(dmLayerCacheBytes(), 0u);
    device.clear();
    EXPECT_EQ(drawDmLineLayer(mesh), 0);
    EXPECT_EQ(device.drawCalls().size(), 1u);
    EXPECT_EQ(dmLayerCacheBytes(), 0u);
    setDmLayerCacheLimit(kDefaultDmLayerCacheLimit);
}

// Reading ahead fills the cache only beside the layers the last drawing pass used, and the meshes
// around the view are read ahead unless the redraw is cancelled.
TEST_F(DmMapTest, ReadingAheadNeverPushesOutTheLayersOfTheLastPass) {
    const std::string other = joinPath(root, "z2");
    fs::create_directories(other);
    LayerBuffer lines(kGeometryLine);
    lines.addLine(line(1, 2101), {{10, 10}, {20, 10}, {30, 15}});
    ASSERT_EQ(lines.write(mesh, kDmLineLayer), 0);
    ASSERT_EQ(lines.write(other, kDmLineLayer), 0);

    // Opens a new pass, and the cachedDmLayer() call then makes the layer part of it, as a drawing
    // would. Layers of the current pass are the ones that read-ahead must not push out.
    markDmLayerCachePass();
    cachedDmLayer(mesh, kDmLineLayer, CachedLayerKind::Lines);
    const std::size_t one = dmLayerCacheBytes();
    ASSERT_GT(one, 0u);
    // Both directories hold the same layer, so each takes the same number of bytes. At one and a
    // half times that size the second fits only by evicting the first, so read-ahead has to
    // decline; at three times there is room for both.
    setDmLayerCacheLimit(one + one / 2);
    EXPECT_FALSE(readAheadDmLayer(other, kDmLineLayer, CachedLayerKind::Lines));
    EXPECT_EQ(dmLayerCacheBytes(), one); // the pass's layer is still there
    setDmLayerCacheLimit(3 * one);
    EXPECT_TRUE(readAheadDmLayer(other, kDmLineLayer, CachedLayerKind::Lines));
    EXPECT_EQ(dmLayerCacheBytes(), 2 * one);
    cachedDmLayer(other, kDmLineLayer, CachedLayerKind::Lines); // found, not read again
    EXPECT_EQ(dmLayerCacheBytes(), 2 * one);
    setDmLayerCacheLimit(kDefaultDmLayerCacheLimit);

    clearDmLayerCache();
    std::atomic<bool> cancel{true};
    setRedrawCancelFlag(&cancel);
    EXPECT_EQ(readAheadDmMeshes(), 0);
    EXPECT_EQ(dmLayerCacheBytes(), 0u);
    // The same call returned 0 while cancelled, so the result alone does not tell whether anything
    // was read. The cache size does.
    cancel = false;
    EXPECT_EQ(readAheadDmMeshes(), 0);
    EXPECT_GT(dmLayerCacheBytes(), 0u); // the view's mesh, read without drawing
    EXPECT_TRUE(device.drawCalls().empty());
    // The flag is a local variable, so the engine must let go of its address before the test
    // returns.
    setRedrawCancelFlag(nullptr);
}

// A layer that the read-ahead finds kept is wanted again: what it reads next pushes out the
// others first.
TEST_F(DmMapTest, ReadingAheadKeepsTheLayersItWantsAgain) {
    LayerBuffer lines(kGeometryLine);
    lines.addLine(line(1, 2101), {{10, 10}, {20, 10}, {30, 15}});
    std::vector<std::string> dirs;
    for (const char* name : {"za", "zb", "zc"}) {
        dirs.push_back(joinPath(root, name));
        fs::create_directories(dirs.back());
        ASSERT_EQ(lines.write(dirs.back(), kDmLineLayer), 0);
    }
    // The sequence is za read, new pass, zb read, new pass, za found, zc read, with room for two
    // layers. By age alone za would be the one to go; finding it in the last pass protects it, so
    // zb is evicted.
    markDmLayerCachePass();
    ASSERT_TRUE(readAheadDmLayer(dirs[0], kDmLineLayer, CachedLayerKind::Lines));
    const std::size_t one = dmLayerCacheBytes();
    setDmLayerCacheLimit(2 * one);
    markDmLayerCachePass(); // a new drawing that uses none of them
    ASSERT_TRUE(readAheadDmLayer(dirs[1], kDmLineLayer, CachedLayerKind::Lines));
    markDmLayerCachePass();
    ASSERT_TRUE(readAheadDmLayer(dirs[0], kDmLineLayer, CachedLayerKind::Lines)); // kept: found
    ASSERT_TRUE(readAheadDmLayer(dirs[2], kDmLineLayer, CachedLayerKind::Lines));
    EXPECT_EQ(dmLayerCacheBytes(), 2 * one);
    // With the files gone, a line count of 1 can come only from the decoded copy, which proves
    // that za was the layer kept.
    fs::remove_all(dirs[0]); // a layer read again now would be empty
    EXPECT_EQ(cachedDmLayer(dirs[0], kDmLineLayer, CachedLayerKind::Lines)->lines.size(), 1u);
    setDmLayerCacheLimit(kDefaultDmLayerCacheLimit);
}

// The view one notch out may draw layers that the current view does not: the read-ahead reads
// each view's layers by the rule of its scale, the coarser view first.
TEST_F(DmMapTest, ReadingAheadTakesTheLayersOfEachViewsScale) {
    LayerBuffer lines(kGeometryLine);
    lines.addLine(line(1, 2101), {{10, 10}, {20, 10}});
    ASSERT_EQ(lines.write(mesh, kDmLineLayer), 0);
    LayerBuffer texts(kGeometryText);
    TextRecord t;
    t.second = 8121;
    t.x = 100;
    t.y = 100;
    t.text = "ABC";
    texts.addText(t);
    ASSERT_EQ(texts.write(mesh, kDmTextLayer), 0);
    for (int code : {8110, 8121, 8122}) setVisibility(code, 0);
    // Annotations are shown only from 1/5000 out.
    setDmVisibilityAtScale(
        [](int code, double scale) { return code == 8121 && scale >= 5000 ? 1 : visibilityOf(code); });

    // Each box is the present window scaled about (100, 100). For factor 2 the left edge is 100 -
    // 2 * 100 = -100 and the top 100 + 2 * 200 = 500; for 0.5 the right edge is 100 + 0.5 * 300 =
    // 250. The scale 2500 becomes 5000 and 1250.
    const std::vector<DmReadAheadView> wheel = dmWheelViews({100, 100}, 2.0, 0.5);
    ASSERT_EQ(wheel.size(), 2u);
    EXPECT_DOUBLE_EQ(wheel[0].scale, 5000.0);
    EXPECT_DOUBLE_EQ(wheel[0].box.minX, -100.0); // twice the view about (100, 100)
    EXPECT_DOUBLE_EQ(wheel[0].box.maxY, 500.0);
    EXPECT_DOUBLE_EQ(wheel[1].scale, 1250.0);
    EXPECT_DOUBLE_EQ(wheel[1].box.maxX, 250.0);

    // At 1/1250 the annotations stay hidden, so this size is that of the line layer alone. The
    // cache is cleared before the second view is read, so that the two sizes can be compared.
    EXPECT_EQ(readAheadDmViews({wheel[1]}), 0);
    const std::size_t linesOnly = dmLayerCacheBytes();
    EXPECT_GT(linesOnly, 0u);
    clearDmLayerCache();
    EXPECT_EQ(readAheadDmViews({wheel[0]}), 0);
    EXPECT_GT(dmLayerCacheBytes(), linesOnly); // the annotations as well
    EXPECT_TRUE(device.drawCalls().empty());
    setDmVisibilityAtScale(nullptr);
}

// Negative results tell the cases apart: -1 when the layer has no files, -11 when no line has two
// points, -3 when one file of an otherwise complete area layer is gone.
TEST_F(DmMapTest, LayerResultsForMissingAndEmptyFiles) {
    EXPECT_EQ(drawDmLineLayer(mesh), -1);
    EXPECT_EQ(drawDmPointLayer(mesh), -1);
    LayerBuffer single(kGeometryLine);
    single.addLine(line(1, 2101), {{10, 10}});
    ASSERT_EQ(single.write(mesh, kDmLineLayer), 0);
    EXPECT_EQ(drawDmLineLayer(mesh), -11); // largest point count below 2
    LayerBuffer lines(kGeometryLine);
    lines.addLine(line(1, 2101), {{10, 10}, {20, 10}});
    ASSERT_EQ(lines.write(mesh, kDmAreaLayer), 0);
    fs::remove(layerPath(mesh, kDmAreaLayer, "afg"));
    EXPECT_EQ(drawDmAreaLayer(mesh), -3);
    EXPECT_TRUE(device.drawCalls().empty());
}

// The whole layer depends on codes 3001 and 3002. Once both are hidden, the visible code 3003
// stored in the same layer is not drawn either.
TEST_F(DmMapTest, BuildingLayerIsSkippedWhenItsCodesAreHidden) {
    LayerBuffer areas(kGeometryLine);
    areas.addLine(line(1, 3001), {{10, 10}, {50, 10}, {50, 50}, {10, 50}, {10, 10}});
    areas.addLine(line(2, 3003), {{60, 10}, {90, 10}});
    ASSERT_EQ(areas.write(mesh, kDmAreaLayer), 0);

    drawDmMap();
    EXPECT_EQ(drawnIn(5).size(), 1u);
    EXPECT_EQ(drawnIn(5)[0].points.size(), 5u); // an outline, not filled
    EXPECT_EQ(drawnIn(6).size(), 1u);
    for (const RecordedCall& c : device.drawCalls()) EXPECT_EQ(c.kind, RecordedCall::Polyline);

    device.clear();
    setVisibility(3001, 0);
    setVisibility(3002, 0);
    drawDmMap();
    EXPECT_TRUE(drawnIn(6).empty()); // 3003 is visible, but the whole layer is skipped
}

TEST_F(DmMapTest, AnnotationsCountCharactersByTextKind) {
    LayerBuffer texts(kGeometryText);
    TextRecord t;
    t.second = 8121;
    t.x = 100;
    t.y = 100;
    t.height = 4;
    t.width = 4;
    t.textKind = 1;
    // Text kind 1 takes two bytes per character, so these six bytes make three strokes. The kind 0
    // text below has six one-byte characters, the escaped backslash being one, which gives 3 + 6 =
    // 9.
    t.text = "\x93\xb9\x98\x48\x96\xbc"; // 道路名: three two-byte characters
    texts.addText(t);
    t.textKind = 0;
    t.text = "ABC12\\";
    texts.addText(t);
    t.x = 1000; // outside the view
    texts.addText(t);
    ASSERT_EQ(texts.write(mesh, kDmTextLayer), 0);

    EXPECT_EQ(drawDmTextLayer(mesh), 0);
    EXPECT_EQ(drawnIn(7).size(), 9u); // 3 + 6 characters of one stroke each
    EXPECT_EQ(kanjiTextAttributes().angle, 0.0);
    EXPECT_FALSE(kanjiTextAttributes().slant);
    EXPECT_EQ(kanjiTextAttributes().alignment, 1);
}

TEST_F(DmMapTest, VerticalAndSlantedAnnotations) {
    LayerBuffer texts(kGeometryText);
    TextRecord t;
    t.second = 8122; // slanted row: base angle 10, included angle 60
    t.x = 100;
    t.y = 100;
    // In a cell of 10 by 10 the diagonal spans about 10 * cos 10 + 10 * cos 70 = 13 pixels in x
    // when slanted. Upright at the same base angle it would span about 8, so the bound of 10
    // separates the two.
    t.height = 10;
    t.width = 10;
    t.textKind = 1;
    t.direction = 1;
    t.text = "\x93\xb9\x98\x48"; // two characters, written downwards
    texts.addText(t);
    ASSERT_EQ(texts.write(mesh, kDmTextLayer), 0);
    drawDmTextLayer(mesh);
    auto drawn = drawnIn(13);
    ASSERT_EQ(drawn.size(), 2u);
    // Alignment 7 hangs the first cell below its anchor; the second follows one height lower.
    EXPECT_LE(drawn[0].points[1].y, 200 + 1);
    EXPECT_GT(drawn[1].points[0].y, drawn[0].points[0].y);
    // The glyph's y axis follows base + included angle (70 degrees): the stroke leans right.
    EXPECT_GT(drawn[0].points[1].x - drawn[0].points[0].x, 10);
    EXPECT_EQ(kanjiTextAttributes().direction, 0);
}

TEST_F(DmMapTest, PointsDrawTheirMarkerOrNothing) {
    LayerBuffer points(kGeometryPoint);
    PointRecord p;
    p.x = 100;
    p.y = 100;
    for (int code : {3503, 4201, 4202}) {
        p.second = code;
        points.addPoint(p);
    }
    ASSERT_EQ(points.write(mesh, kDmPointLayer), 0);
    // The glyph reaches from -1 to 1, so a factor of 5 makes it run from 95 to 105 around x = 100.
    // The points share one position, and colour tells which were drawn.
    engineSettings().mapSymbolFactor = 5.0;
    EXPECT_EQ(drawDmPointLayer(mesh), 0);
    ASSERT_EQ(drawnIn(8).size(), 1u); // own glyph
    EXPECT_EQ(drawnIn(8)[0].points, (std::vector<DevicePoint>{{95, 200}, {105, 200}}));
    EXPECT_EQ(drawnIn(8)[0].pen.width, 2);
    EXPECT_EQ(drawnIn(9).size(), 1u); // glyph from the symbol row
    EXPECT_TRUE(drawnIn(10).empty()); // glyph number 0
    EXPECT_EQ(markerAttributes().scale, 1.0);
    EXPECT_EQ(markerAttributes().angle, 0.0);
}

TEST_F(DmMapTest, DetailAndWholeAreaSwitchAtTheTransitionScale) {
    LayerBuffer lines(kGeometryLine);
    lines.addLine(line(1, 2101), {{10, 10}, {20, 10}});
    ASSERT_EQ(lines.write(mesh, kDmLineLayer), 0);
    LayerBuffer wards(kGeometryLine);
    wards.addLine(line(0, 0), {{0, 0}, {1000, 1000}}, 15); // no flags in this layer: always drawn
    ASSERT_EQ(wards.write(joinPath(root, "wholemap"), kWardBoundaryLayer, false), 0);
    NameRecord ward;
    ward.x = 200;
    ward.y = 150;
    ward.name = "\x8b\xe6\x96\xbc"; // 区名
    ASSERT_EQ(writeNameLayer(joinPath(root, "wholemap"), kWardNameLayer, {ward}), 0);

    engineSettings().transitionScale = 41000;
    // The window is 400 units wide, so a physical width of 400 / s gives scale 1/s. At 41000 the
    // detail map is still drawn; 41001 is the first whole step beyond and switches to the
    // whole-area map.
    setViewPhysicalWidth(400.0 / 41000.0); // exactly at the threshold
    refreshScale();
    drawDmMap();
    EXPECT_EQ(drawnIn(3).size(), 1u);
    EXPECT_TRUE(drawnIn(kWardBoundaryScreenColour).empty());
    EXPECT_EQ(drawnIn(kWardNameScreenColour).size(), 2u); // above 1/19900 with 8110 shown: names on top

    device.clear();
    setViewPhysicalWidth(400.0 / 41001.0);
    refreshScale();
    ASSERT_EQ(detailMode(), 0);
    drawDmMap();
    EXPECT_TRUE(drawnIn(3).empty());
    EXPECT_EQ(drawnIn(kWardBoundaryScreenColour).size(), 1u);
    EXPECT_EQ(drawnIn(kWardNameScreenColour).size(), 2u); // filled and outlined

    device.clear();
    setPrinting(true);
    drawDmMap();
    setPrinting(false);
    // One ward boundary call and two ward name calls, which on screen have different colours,
    // share the print colour.
    EXPECT_EQ(drawnIn(kWholeAreaPrintColour).size(), 3u);
}

TEST_F(DmMapTest, WardNamesOverTheDetailMapOnlyWithCode8110) {
    NameRecord ward;
    ward.x = 200;
    ward.y = 150;
    ward.name = "\x8b\xe6";
    ASSERT_EQ(writeNameLayer(joinPath(root, "wholemap"), kWardNameLayer, {ward}), 0);
    drawDmMap(); // 1/2500: below the ward-name scale
    EXPECT_TRUE(drawnIn(kWardNameScreenColour).empty());
    // At 1/20000 the scale permits ward names, so the two draws that follow differ only in the
    // visibility of code 8110.
    setViewPhysicalWidth(400.0 / 20000.0);
    refreshScale();
    setVisibility(8110, 0);
    drawDmMap();
    EXPECT_TRUE(drawnIn(kWardNameScreenColour).empty());
    setVisibility(8110, 1);
    drawDmMap();
    EXPECT_FALSE(drawnIn(kWardNameScreenColour).empty());

    // Names need a scale beyond the ward-name scale itself.
    for (double scale : {19900.0, 19901.0}) {
        SCOPED_TRACE(scale);
        device.clear();
        setViewPhysicalWidth(400.0 / scale);
        refreshScale();
        // The comparison is exact on purpose: if rounding moved the scale off 19900, the boundary
        // case would no longer test the boundary.
        ASSERT_EQ(scaleDenominator(), scale);
        drawDmMap();
        EXPECT_EQ(drawnIn(kWardNameScreenColour).empty(), scale == 19900.0);
    }
}

// The values are on, colour number 2, width number 3 and group 12. Width numbers count from 1, so
// number 3 picks lineWidths[2], the entry the tests set to 5.
DmEmphasisSettings emphasisOn() {
    return DmEmphasisSettings{true, 2, 3, 12};
}

TEST_F(DmMapTest, EmphasisRedrawsTheEmphasisedCodesInTheEmphasisStyle) {
    LayerBuffer lines(kGeometryLine);
    lines.addLine(line(1, 2101), {{10, 10}, {20, 10}});
    ASSERT_EQ(lines.write(mesh, kDmLineLayer), 0);
    // Marking a row is one of two conditions; the emphasis settings must be on as well. The
    // overlay is then drawn solid although the row itself is dashed.
    featureStyleRow(styleIndexOf(2101))->emphasised = 1;
    drawDmMap();
    EXPECT_TRUE(drawnIn(2).empty()); // emphasis is off until the layer settings say so

    setDmEmphasisSource(emphasisOn);
    engineSettings().lineWidths[2] = 5;
    drawDmMap();
    auto overlay = drawnIn(2);
    ASSERT_EQ(overlay.size(), 1u);
    EXPECT_EQ(overlay[0].pen.width, 5);
    EXPECT_EQ(overlay[0].pen.style, PenStyle::Solid);
}

// The emphasis source is a plain function without arguments, so the group of the current case
// reaches it through this variable. It must be set before drawDmMap().
int g_emphasisGroup = 0;
DmEmphasisSettings emphasisOfGroup() {
    return DmEmphasisSettings{true, 20, 3, g_emphasisGroup};
}

TEST_F(DmMapTest, EmphasisOverlaysByElementKindAndTheLineGateOfTheGroup) {
    LayerBuffer lines(kGeometryLine);
    lines.addLine(line(1, 2101), {{10, 10}, {20, 10}});
    ASSERT_EQ(lines.write(mesh, kDmLineLayer), 0);
    LayerBuffer areas(kGeometryLine);
    areas.addLine(line(2, 3001), {{50, 50}, {90, 50}, {90, 90}, {50, 50}});
    ASSERT_EQ(areas.write(mesh, kDmAreaLayer), 0);
    LayerBuffer texts(kGeometryText);
    TextRecord t;
    t.second = 8121;
    t.x = 100;
    t.y = 100;
    t.height = 4;
    t.width = 4;
    t.textKind = 0;
    t.text = "ABC";
    texts.addText(t);
    ASSERT_EQ(texts.write(mesh, kDmTextLayer), 0);
    LayerBuffer points(kGeometryPoint);
    PointRecord p;
    p.x = 200;
    p.y = 200;
    for (int code : {3503, 4201}) {
        p.second = code;
        points.addPoint(p);
    }
    ASSERT_EQ(points.write(mesh, kDmPointLayer), 0);
    engineSettings().lineWidths[2] = 5;
    setDmEmphasisSource(emphasisOfGroup);

    // The first four cases emphasise the same line and vary the group alone, which isolates the
    // gate on the line overlay. The last case adds up as 1 line + 1 outline + 3 characters + 1
    // marker = 6 calls.
    struct Case {
        std::vector<int> codes;
        int group;
        size_t overlayCalls; // calls drawn in the emphasis colour
        const char* what;
    } cases[] = {
        {{2101}, 2, 1, "line overlay: the road group has a visible line code"},
        {{2101}, 3, 0, "no visible railway line: the line overlay is skipped"},
        {{2101}, 5, 0, "building symbols never pass the line gate"},
        {{2101}, 12, 1, "control points always pass the line gate"},
        {{3001}, 5, 1, "the area overlay has no group gate"},
        {{8121}, 2, 3, "annotation overlay: one stroke per character"},
        {{3503, 4201}, 5, 2, "point overlay: own glyph and the symbol row's glyph"},
        {{2101, 3001, 8121, 3503}, 12, 6, "every overlay in one redraw"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Style rows are numbered from 1. Marks from the previous case are cleared first, or its
        // overlays would be counted again.
        for (int k = 1; k <= featureStyleCount(); ++k) featureStyleRow(k)->emphasised = 0;
        for (int code : c.codes) featureStyleRow(styleIndexOf(code))->emphasised = 1;
        g_emphasisGroup = c.group;
        device.clear();
        drawDmMap();
        const auto overlay = drawnIn(20);
        EXPECT_EQ(overlay.size(), c.overlayCalls);
        for (const RecordedCall& call : overlay) {
            EXPECT_EQ(call.pen.width, 5);
            EXPECT_EQ(call.pen.style, PenStyle::Solid);
        }
    }
    for (int k = 1; k <= featureStyleCount(); ++k) featureStyleRow(k)->emphasised = 0;
}

// The three outlines are identical, so geometry cannot decide between them: getting element 3
// shows that the deleted and the hidden one were passed over. The result is 1 for a hit, 0 for
// none and negative when the layer cannot be read.
TEST_F(DmMapTest, BuildingAtFindsTheFirstLiveVisibleBuildingContainingThePoint) {
    LayerBuffer areas(kGeometryLine);
    std::vector<PlanePoint> square = {{10, 10}, {50, 10}, {50, 50}, {10, 50}, {10, 10}};
    areas.addLine(line(1, 3001), square, 10); // deleted
    areas.addLine(line(2, 2203), square);     // hidden code
    areas.addLine(line(3, 3001), square);
    ASSERT_EQ(areas.write(mesh, kDmAreaLayer), 0);
    showWholeMap();
    LineRecordHeader h;
    std::vector<PlanePoint> pts;
    EXPECT_EQ(buildingAt({30, 30}, h, pts), 1);
    EXPECT_EQ(h.first, 3);
    EXPECT_EQ(pts.size(), 5u);
    EXPECT_EQ(buildingAt({60, 30}, h, pts), 0);
    EXPECT_EQ(buildingAt({3000, 30}, h, pts), 0); // outside every mesh
    fs::remove(layerPath(mesh, kDmAreaLayer, "lin"));
    EXPECT_EQ(buildingAt({30, 30}, h, pts), -5);
}

TEST_F(DmMapTest, PresenceTests) {
    VisibilityTable& v = visibilityTable();
    // Entries are indexed directly by feature code, so codes without a style row in the fixture
    // can be tested too.
    v.entries.fill(0);
    // Line groups are numbered 1 to 11 and index this array directly, so it has twelve elements
    // and the loop below leaves element 0 out.
    int flags[12];
    EXPECT_FALSE(anyLineVisible(flags));
    EXPECT_FALSE(anyPointVisible());
    struct Case {
        int code;
        int lineGroup; // 0: no line group
        bool point;
    } cases[] = {{5221, 0, true}, {5222, 7, false}, {7202, 0, true},  {7203, 11, false},
                 {4207, 6, true}, {3503, 0, true},  {6201, 9, false}, {3404, 4, true}};
    // One code is switched on at a time, so each group flag must be set for its own code and clear
    // for the others. Codes 4207 and 3404 count both as a line and as a point, so the two tests
    // are not exclusive.
    for (const Case& c : cases) {
        v.entries.fill(0);
        v.entries[c.code] = 1;
        bool any = anyLineVisible(flags);
        EXPECT_EQ(any, c.lineGroup != 0) << c.code;
        for (int gi = 1; gi <= 11; ++gi) EXPECT_EQ(flags[gi] != 0, gi == c.lineGroup) << c.code << " " << gi;
        EXPECT_EQ(anyPointVisible(), c.point) << c.code;
    }
    v.entries.fill(0);
    v.entries[8197] = 1;
    EXPECT_TRUE(anyTextVisible());
    v.entries[8197] = 0;
    v.entries[8190] = 1;
    EXPECT_FALSE(anyTextVisible());
}

} // namespace
} // namespace solvane
