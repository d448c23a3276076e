#pragma once
// A one-mesh DM tree for the edit and measuring tests: feature tables, a catalog of one mesh
// (0..2000 east, 0..1500 north, directory "z1") and a scripted screen of one metre per pixel
// showing world 0..800 x 0..600 (device (x, y) is world (x, 600 - y)).
//
// The layers written by writeLayers():
//   Sin1Srf  1 building 3001 (100,100)-(200,200)   2 building 3001 (300,100)-(400,200), deleted (10)
//            3 hidden code 2203 (500,100)-(600,200)
//   Sin1Lin  1 road 2101 (100,300)-(300,300)        2 contour 7101, value 1250, (100,400)-(300,400)
//            3 road 2101 (100,350)-(300,350), deleted (12)   4 road 2101 (450,450)-(550,550)
//   Sin1Pnt  1 symbol 3503 at (500,300)   2 symbol 3503 at (600,300), deleted (10)
//            3 symbol 3503 at (1000,300), outside the view
//   Sin1Tfg  1 annotation 8121 "ＡＢ" at (500,400), height 10, width 10, spacing 2
//            2 the same at (500,450), deleted (10)   3 vertical "ＡＢ" at (650,450)
//            4 "ＡＢ" at (700,300) turned by 90 degrees

#include "core/config/options.h"
#include "core/config/tables.h"
#include "core/frame/command_frame.h"
#include "engine/catalog/catalog.h"
#include "engine/dm/dm_map.h"
#include "engine/font/stroke_font.h"
#include "engine/layerfile/layer_file.h"
#include "engine/marker/markers.h"
#include "mapoptions/dmedit/dm_edit.h"
#include "platform/binio.h"
#include "platform/files.h"
#include "platform/text.h"
#include "tests/fixtures/one_mesh_catalog.h"
#include "tests/interaction/screen_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace solvane::testing_support {

// Device position of a world point of the fixture's view.
inline DevicePoint dev(double x, double y) {
    return {static_cast<int>(x), static_cast<int>(kAreaHeight - y)};
}

inline std::vector<PlanePoint> square(double x0, double y0, double x1, double y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
}

class DmFixture : public ::testing::Test, protected ScreenFixture {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "solvane-dmedit-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
        mesh = joinPath(root, "z1");
        std::filesystem::create_directories(mesh);
        writeTables();
        writeCatalog();
        writeLayers();
        resetOptions();
        copyOptionsToEngineSettings();
        setUpScreen();
        startModules();
        clearCommandRoutes();
        registerDmEditCommands();
    }

    void TearDown() override {
        closeStrokeFonts(); // a test may have opened them
        releaseMarkers();
        stopModules();
        tearDownScreen();
        clearCommandRoutes();
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }

    // What start-up does for these modules: tables, catalog, the selection of the view.
    void startModules() {
        resetTables();
        clearFeatureIndex();
        ASSERT_EQ(readFeatureTables(root), 0);
        initCatalog(root);
        ASSERT_EQ(catalogReadHeader(), 0);
        catalogDeriveExtent();
        catalogBind();
        refreshSelection(1);
        resetDmPick();
    }
    void stopModules() {
        resetDmPick();
        releaseCatalog();
        resetTables();
    }

    void writeTables() {
        struct Row {
            int code, kind, shown, width;
            const char* name;
        };
        const Row rows[] = {
            {2101, 2, 1, 2, "道路"},   {2203, 2, 0, 1, "隠れ線"}, {3001, 3, 1, 1, "普通建物"},
            {3503, 1, 1, 1, "官公署"}, {7101, 2, 1, 1, "等高線"}, {8121, 9, 1, 1, "道路名"},
        };
        std::string names, styles;
        for (const Row& r : rows) {
            const std::string code = std::to_string(r.code);
            names += code + "," + utf8ToCp932(r.name).value() + "\n";
            // code, scale limit, kind, pattern, shown, width, colours (screen, mono, print),
            // symbol row, extras (marker glyph 1 for points)
            styles += code + ",0," + std::to_string(r.kind) + ",0," + std::to_string(r.shown) + "," +
                      std::to_string(r.width) + ",1,1,1,0,0," + (r.kind == 1 ? "1" : "0") + ",0\n";
        }
        put(joinPath(root, "hcname.tab"), names);
        put(joinPath(root, "defcode.tab"), styles);
    }

    void writeCatalog() {
        put(joinPath(root, "areadef"), fixtures::oneMeshAreaDef());
        put(joinPath(root, "meshdef"), fixtures::oneMeshMeshDef());
    }

    static LineRecordHeader header(int first, int code) {
        LineRecordHeader h;
        h.first = first;
        h.second = code;
        return h;
    }

    static TextRecord annotation(double x, double y, int direction, float angle) {
        TextRecord t;
        t.first = 1;
        t.second = 8121;
        t.x = x;
        t.y = y;
        t.textKind = 1;
        t.direction = static_cast<std::int16_t>(direction);
        t.angle = angle;
        t.height = 10.0f;
        t.width = 10.0f;
        t.spacing = 2.0f;
        t.text = utf8ToCp932("ＡＢ").value();
        return t;
    }

    void writeLayers() {
        LayerBuffer areas(kGeometryLine);
        areas.addLine(header(1, 3001), square(100, 100, 200, 200));
        areas.addLine(header(2, 3001), square(300, 100, 400, 200), 10);
        areas.addLine(header(3, 2203), square(500, 100, 600, 200));
        ASSERT_EQ(areas.write(mesh, kDmAreaLayer), 0);

        LayerBuffer lines(kGeometryLine);
        lines.addLine(header(1, 2101), {{100, 300}, {300, 300}});
        lines.addLine(header(1250, 7101), {{100, 400}, {300, 400}});
        lines.addLine(header(3, 2101), {{100, 350}, {300, 350}}, 12);
        lines.addLine(header(4, 2101), {{450, 450}, {550, 550}});
        ASSERT_EQ(lines.write(mesh, kDmLineLayer), 0);

        LayerBuffer points(kGeometryPoint);
        for (double x : {500.0, 600.0, 1000.0}) {
            PointRecord p;
            p.first = 7;
            p.second = 3503;
            p.x = x;
            p.y = 300.0;
            points.addPoint(p, x == 600.0 ? 10 : 0);
        }
        ASSERT_EQ(points.write(mesh, kDmPointLayer), 0);

        LayerBuffer texts(kGeometryText);
        texts.addText(annotation(500, 400, 0, 0.0f));
        texts.addText(annotation(500, 450, 0, 0.0f), 10);
        texts.addText(annotation(650, 450, 1, 0.0f));
        texts.addText(annotation(700, 300, 0, 90.0f));
        ASSERT_EQ(texts.write(mesh, kDmTextLayer), 0);
    }

    static void put(const std::string& path, const std::string& bytes) {
        ASSERT_EQ(writeFileAtomically(path, bytes), 0);
    }

    // The deletion flag bytes of a layer of the mesh as they are on disk.
    std::vector<int> flagsOf(const char* layer) const {
        std::vector<int> out;
        if (auto bytes = readWholeFile(layerPath(mesh, layer, "afg")))
            for (char b : *bytes) out.push_back(static_cast<signed char>(b));
        return out;
    }

    void clickAt(double x, double y, int code = kMouseLeft) {
        const DevicePoint d = dev(x, y);
        click(d.x, d.y, code);
    }

    // Polylines drawn in the copy mode with a pen of the colour (not the rubber bands).
    std::vector<RecordedCall> drawnInColour(Rgb rgb) const {
        std::vector<RecordedCall> out;
        for (const RecordedCall& c : screen.calls())
            if (c.kind == RecordedCall::Polyline && c.rop == RasterOp::Copy && c.pen.colour == rgb)
                out.push_back(c);
        return out;
    }

    std::string root, mesh;
};

inline constexpr Rgb kColour3{255, 0, 255};
inline constexpr Rgb kColour5{0, 255, 255};

} // namespace solvane::testing_support
