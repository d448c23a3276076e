/*
 * Gives the export tests a small map that has passed through the engine's own readers. SetUp makes
 * a temporary directory, writes the map files and the path file into it and prepares the screen;
 * startModules() then loads what was written. The modules keep their state for the whole process,
 * so TearDown releases it before deleting the directory. The coordinates are chosen against two
 * bounds, the 800 by 600 m view and the smaller range, so that records fall inside, outside or
 * across them.
 */
#pragma once
// A one-mesh DM tree for the export tests: feature tables, a catalog of one mesh (0..2000 east,
// 0..1500 north, directory "z1"), a stroke font with the glyphs "Ａ" and "Ｂ", one DM marker,
// one user symbol, a path file whose work directory is "work/", and a scripted screen of one
// metre per pixel showing world 0..800 x 0..600 at scale 1/4000.
//
// The layers written by writeLayers() (the range used by most tests is the coordinate range
// (100, 100) .. (500, 400)):
//   Sin1Lin  1 road 2101 (dash kind 1) (100,300)-(300,300)
//            2 path 2102 (150,350)-(150,450)-(250,450)-(250,350): leaves the range and comes back
//            3 road 2101 (120,120)-(200,120), deleted (12)
//            4 path 2102 (1000,1000)-(1100,1000), outside the view
//   Sin1Srf  1 building 3001 (200,200)-(300,300)
//            2 building 3001 (50,50)-(550,450): around the range, no point inside it
//   Sin1Pnt  1 symbol 3503 at (300,150), 90 degrees, element 7
//            2 symbol 3503 at (700,150), outside the range
//   Sin1Tfg  1 annotation 8121 "ＡＢ" at (300,200), height 10, width 10, spacing 2
//            2 the same, vertical, at (400,300)
//            3 annotation 8122 (slanted 10/60), single-byte "AB", at (200,350)
//            4 annotation 8121 at (50,50), outside the range

#include "engine/catalog/catalog.h"
#include "engine/dm/dm_map.h"
#include "engine/font/stroke_font.h"
#include "engine/layerfile/layer_file.h"
#include "engine/marker/markers.h"
#include "engine/view/view_transform.h"
#include "output/range/conversion_range.h"
#include "platform/binio.h"
#include "platform/files.h"
#include "platform/text.h"
#include "core/config/options.h"
#include "core/config/syspath.h"
#include "core/config/tables.h"
#include "core/frame/command_frame.h"
#include "tests/fixtures/one_mesh_catalog.h"
#include "tests/interaction/screen_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace solvane::testing_support {

// Five points, counter-clockwise from the lower left when x0 < x1 and y0 < y1; the first is
// repeated to close the ring.
inline std::vector<PlanePoint> square(double x0, double y0, double x1, double y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
}

// The glyphs of the test font (design grid 0..255).
inline const std::map<int, std::vector<std::vector<std::pair<int, int>>>>& testGlyphs() {
    static const std::map<int, std::vector<std::vector<std::pair<int, int>>>> glyphs = {
        {0x2341, {{{0, 0}, {255, 255}}}},                       // Ａ
        {0x2342, {{{0, 0}, {255, 0}}, {{0, 255}, {255, 255}}}}, // Ｂ
    };
    return glyphs;
}

// gtest calls only SetUp and TearDown, so the screen base is set up and torn down by hand inside
// them. A derived fixture that overrides either one has to call the version here.
class OutputFixture : public ::testing::Test, protected ScreenFixture {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "solvane-output-XXXXXX").string();
        // mkdtemp() replaces the X characters in place, so it needs the writable buffer, and the
        // final name is known only after the call.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
        mesh = joinPath(root, "z1");
        work = joinPath(root, "work");
        std::filesystem::create_directories(mesh);
        std::filesystem::create_directories(work);
        // An ASSERT that fails inside one of these helpers leaves only that helper; SetUp goes on
        // with the next one.
        writeTables();
        writeCatalog();
        writeLayers();
        writeFont();
        writeMarkersAndSymbols();
        // WORKPATH is written with a closing slash, while the member work has none.
        put(joinPath(root, "syspath.def"), "MAPPATH = " + root + "\nDEFPATH = " + root +
                                               "\nWORKPATH = " + work + "/\nKNJPATH = " + root + "\n");
        // Options are process-wide; resetting and copying them keeps a change made by one test out
        // of the next.
        resetOptions();
        copyOptionsToEngineSettings();
        // The screen has to be ready before startModules(), which sets the view.
        setUpScreen();
        clearConversionRange();
        startModules();
    }

    void TearDown() override {
        closeStrokeFonts();
        releaseMarkers();
        releaseUserSymbols();
        releaseCatalog();
        resetTables();
        resetSystemPaths();
        tearDownScreen();
        clearCommandRoutes();
        // With an error code remove_all() reports failure instead of throwing, and a directory
        // that can't be deleted does not fail the test.
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }

    void startModules() {
        // Paths, tables and feature index are emptied before they are read, so entries from an
        // earlier load don't mix with the new ones.
        resetSystemPaths();
        ASSERT_EQ(readSystemPaths(joinPath(root, "syspath.def")), 0);
        resetTables();
        clearFeatureIndex();
        ASSERT_EQ(readFeatureTables(root), 0);
        initCatalog(root);
        ASSERT_EQ(catalogReadHeader(), 0);
        catalogDeriveExtent();
        catalogBind();
        showWholeMap(); // as the first paint does: the selection becomes valid
        // Replaces the whole-map window by one metre per pixel from the origin; the selection is
        // refreshed afterwards because it was made for the larger view.
        setWindow(0.0, 0.0, kAreaWidth, kAreaHeight);
        refreshSelection(1);
        ASSERT_EQ(openKanjiFont(root), 0);
        ASSERT_EQ(loadMarkers(root), 0);
        ASSERT_EQ(assignMarkerNumbers(), 0);
        ASSERT_EQ(loadUserSymbols(root), 0);
        setWholeAreaTransitionScale(41000.0);
        setViewPhysicalWidth(0.2); // 800 m across: 1/4000
        updateScale();
    }

    void writeTables() {
        // One feature code feeds both tables. Row 8122 becomes "8122,0,9,0,1,1,1,1,1,0,1,10,60" in
        // defcode.tab, its last three numbers being the slant switch and pair. The kinds are 1 for
        // symbols, 2 for lines, 3 for areas and 9 for annotations.
        struct Row {
            int code, kind, pattern, extra1, extra2, extra3;
            const char* name;
        };
        const Row rows[] = {
            {2101, 2, 1, 0, 0, 0, "道路"},     {2102, 2, 0, 0, 0, 0, "小道"},
            {3001, 3, 0, 0, 0, 0, "普通建物"}, {3503, 1, 0, 0, 0, 0, "官公署"},
            {8121, 9, 0, 0, 0, 0, "道路名"},   {8122, 9, 0, 1, 10, 60, "河川名"},
        };
        std::string names, styles;
        for (const Row& r : rows) {
            const std::string code = std::to_string(r.code);
            names += code + "," + utf8ToCp932(r.name).value() + "\n";
            // code, scale limit, kind, pattern, shown, width, colours (screen, mono, print),
            // symbol row, extras
            styles += code + ",0," + std::to_string(r.kind) + "," + std::to_string(r.pattern) +
                      ",1,1,1,1,1,0," + std::to_string(r.extra1) + "," + std::to_string(r.extra2) + "," +
                      std::to_string(r.extra3) + "\n";
        }
        put(joinPath(root, "hcname.tab"), names);
        put(joinPath(root, "defcode.tab"), styles);
    }

    void writeCatalog() {
        put(joinPath(root, "areadef"), fixtures::oneMeshAreaDef());
        put(joinPath(root, "meshdef"), fixtures::oneMeshMeshDef());
    }

    // first is the element number within the layer and second the feature code.
    static LineRecordHeader header(int first, int code) {
        LineRecordHeader h;
        h.first = first;
        h.second = code;
        return h;
    }

    // kind is 1 for double-byte text and 0 for single-byte text; direction 1 is vertical. The text
    // is stored in CP932, and each annotation gets element number 1.
    static TextRecord annotation(int code, double x, double y, int direction, const char* utf8,
                                 int kind = 1) {
        TextRecord t;
        t.first = 1;
        t.second = code;
        t.x = x;
        t.y = y;
        t.textKind = static_cast<std::int16_t>(kind);
        t.direction = static_cast<std::int16_t>(direction);
        t.height = 10.0f;
        t.width = 10.0f;
        t.spacing = 2.0f;
        t.text = utf8ToCp932(utf8).value();
        return t;
    }

    void writeLayers() {
        LayerBuffer lines(kGeometryLine);
        lines.addLine(header(1, 2101), {{100, 300}, {300, 300}});
        lines.addLine(header(2, 2102), {{150, 350}, {150, 450}, {250, 450}, {250, 350}});
        // The third argument, 12, marks the record as deleted.
        lines.addLine(header(3, 2101), {{120, 120}, {200, 120}}, 12);
        // Beyond the 800 by 600 m view but still inside the mesh of 2000 by 1500 m.
        lines.addLine(header(4, 2102), {{1000, 1000}, {1100, 1000}});
        ASSERT_EQ(lines.write(mesh, kDmLineLayer), 0);

        // Areas are stored as line geometry too; what makes them areas is the layer and the closed
        // ring from square().
        LayerBuffer areas(kGeometryLine);
        areas.addLine(header(1, 3001), square(200, 200, 300, 300));
        // A check of corner points alone would miss this area, although it covers the whole range.
        areas.addLine(header(2, 3001), square(50, 50, 550, 450));
        ASSERT_EQ(areas.write(mesh, kDmAreaLayer), 0);

        LayerBuffer points(kGeometryPoint);
        // 700 is past the range's edge at 500 but still within the view.
        for (double x : {300.0, 700.0}) {
            PointRecord p;
            p.first = 7;
            p.second = 3503;
            p.x = x;
            p.y = 150.0;
            p.angle = 90.0f;
            points.addPoint(p);
        }
        ASSERT_EQ(points.write(mesh, kDmPointLayer), 0);

        LayerBuffer texts(kGeometryText);
        texts.addText(annotation(8121, 300, 200, 0, "ＡＢ"));
        texts.addText(annotation(8121, 400, 300, 1, "ＡＢ"));
        texts.addText(annotation(8122, 200, 350, 0, "AB", 0));
        texts.addText(annotation(8121, 50, 50, 0, "ＡＢ"));
        ASSERT_EQ(texts.write(mesh, kDmTextLayer), 0);
    }

    void writeFont() {
        ByteWriter strokes;
        std::map<int, std::int32_t> offsets;
        for (const auto& [code, list] : testGlyphs()) {
            // The offset is taken before the glyph is written. The first glyph needs 2 + 2 + 4 = 8
            // bytes, so the second starts at 8.
            offsets[code] = static_cast<std::int32_t>(strokes.size());
            strokes.u16(static_cast<std::uint16_t>(list.size()));
            for (const auto& s : list) {
                strokes.u16(static_cast<std::uint16_t>(s.size()));
                for (auto [x, y] : s) {
                    strokes.u8(static_cast<std::uint8_t>(x));
                    strokes.u8(static_cast<std::uint8_t>(y));
                }
            }
        }
        ByteWriter index;
        // The index holds one entry for each code in the span, so an entry's place follows from
        // the code; -1 stands for a code without a glyph.
        for (int c = kFontFirstCode; c <= kFontLastCode; ++c) {
            auto it = offsets.find(c);
            index.i32(it == offsets.end() ? -1 : it->second);
        }
        put(joinPath(root, "kstidx.bin"), index.data());
        put(joinPath(root, "kstrok.bin"), strokes.data());
    }

    // Marker 1 (code 3503): one stroke (0, 0)-(10, 0). User symbol 5: design size 15, one
    // polyline (0, 0)-(10, 0)-(10, 10).
    void writeMarkersAndSymbols() {
        ByteWriter idx, codes, glyphs;
        idx.i32(0);
        codes.u16(3503);
        // One stroke of two points, followed by the four coordinates as floats; the index entry 0
        // points at this count.
        glyphs.u16(1);
        glyphs.u16(2);
        for (float v : {0.0f, 0.0f, 10.0f, 0.0f}) glyphs.f32(v);
        put(joinPath(root, "dmstidx.bin"), idx.data());
        put(joinPath(root, "dmhcode.bin"), codes.data());
        put(joinPath(root, "dmstrok.bin"), glyphs.data());

        ByteWriter sidx, sbin;
        sidx.i16(5);
        // Two bytes of padding put the following 32-bit offset at a multiple of four.
        sidx.zeros(2);
        sidx.i32(0);
        sidx.fixedString("test", kUserSymbolNameSize);
        sbin.u16(0);
        sbin.u16(1);
        // The design size that drawing scales against: at a size of 5 m the factor is 5/15, so 10
        // units become 3.33 m.
        sbin.f32(15.0f);
        sbin.f32(0.0f);
        sbin.u16(0);
        sbin.u16(0);
        // The number of points; it must agree with the three coordinate pairs written next.
        sbin.u16(3);
        for (float v : {0.0f, 0.0f, 10.0f, 0.0f, 10.0f, 10.0f}) sbin.f32(v);
        put(joinPath(root, "Usymbol.idx"), sidx.data());
        put(joinPath(root, "Usymbol.bin"), sbin.data());
    }

    // A failure ends only this helper, and the calling test carries on.
    void run(int id) { ASSERT_EQ(runCommand(ui, id), 0); }

    static void put(const std::string& path, const std::string& bytes) {
        ASSERT_EQ(writeFileAtomically(path, bytes), 0);
    }

    // Lines come without their newline, and a newline at the end of the file adds no empty entry.
    // A file that can't be read gives an empty list, just as an empty file does.
    static std::vector<std::string> linesOf(const std::string& path) {
        std::vector<std::string> out;
        std::istringstream in(readWholeFile(path).value_or(""));
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }

    // Set in SetUp; mesh and work lie below root, so deleting root removes them as well.
    std::string root, mesh, work;
};

} // namespace solvane::testing_support
