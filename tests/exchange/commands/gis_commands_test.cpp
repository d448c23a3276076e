// The window commands of the GIS exchange, driven through the scripted Ui.

#include "exchange/commands/gis_commands.h"

#include "engine/view/view_transform.h"
#include "output/range/conversion_range.h"
#include "platform/test/scripted_ui.h"
#include "resources/gis_dialogs.h"
#include "shadow/regulation_view/regulation_view.h"
#include "shadow/study/shadow_study.h"
#include "tests/exchange/gis_tree.h"
#include "usermap/category/category.h"

#include <gtest/gtest.h>

namespace solvane {
namespace {

using namespace solvane::testing;

// Runs the export and import commands on the data tree of the base fixture. Each test queues its
// dialog script and file answers in the Ui first, because the command opens the dialog and asks
// for files while it runs. The results are then read back from the written file or the store.
class GisCommands : public TreeFixture {
protected:
    void SetUp() override {
        TreeFixture::SetUp();
        // Set after the base fixture, so that each test starts from this view of 2000 x 1000.
        setWindow(-17000, -34000, -15000, -33000); // the view of the export
    }
    ScriptedUi ui;
};

TEST_F(GisCommands, ExportWritesTheViewInTheChosenFormatWithProgressAndSummary) {
    ui.scriptDialog([](ScriptedDialog& d) {
        EXPECT_TRUE(d.isChecked(kCtlGisRangeView));
        d.select(kCtlGisFormat, 1); // GeoJSON
        d.setChecked(kCtlGisLayerShadow, false);
        // Typed in place of the dialog's own value; the code read back from the written layer
        // proves that it reached the file.
        d.type(kCtlGisCrs, "EPSG:6677");
        d.pressOk();
    });
    ui.saveFileAnswer = out("view"); // the extension of the format is added
    EXPECT_EQ(runGisExport(ui), CommandEnd::RefreshMetrics);
    ASSERT_EQ(ui.progressTexts.size(), 1u);
    // Zero means that the progress display was closed again.
    EXPECT_EQ(ui.progressOpen, 0);
    ASSERT_FALSE(ui.progressSteps.empty());
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.lastMessage().find("書き出した地物"), std::string::npos) << ui.lastMessage();
    EXPECT_NE(ui.lastMessage().find("dm_lines"), std::string::npos);

    auto ds = openRead(out("view.geojson"));
    ASSERT_TRUE(ds);
    const OGRSpatialReference* srs = ds->GetLayer(0)->GetSpatialRef();
    ASSERT_NE(srs, nullptr);
    EXPECT_STREQ(srs->GetAuthorityCode(nullptr), "6677");
    EXPECT_GT(ds->GetLayer(0)->GetFeatureCount(), 100);
}

TEST_F(GisCommands, ExportOfTheConversionRangeTakesItsBox) {
    ASSERT_EQ(setRangeFromCoordinates({-16500, -33400}, 300, 200), 0);
    const GisBox box = conversionRangeBox();
    EXPECT_DOUBLE_EQ(box.minX, -16500);
    // The given point is the lower corner of the range: -33400 + 200 = -33200.
    EXPECT_DOUBLE_EQ(box.maxY, -33200);
    ui.scriptDialog([](ScriptedDialog& d) {
        // The conversion range can be chosen here because it was set before the dialog opened.
        ASSERT_TRUE(d.isEnabled(kCtlGisRangeConversion));
        d.click(kCtlGisRangeConversion);
        d.select(kCtlGisFormat, 1);
        d.setChecked(kCtlGisLayerDm, true);
        d.type(kCtlGisCrs, "EPSG:30169");
        d.pressOk();
    });
    ui.saveFileAnswer = out("range.geojson");
    runGisExport(ui);
    auto ds = openRead(out("range.geojson"));
    ASSERT_TRUE(ds) << ui.lastMessage();
    // Features meet the range: none lies wholly outside it.
    EXPECT_GT(ds->GetLayer(0)->GetFeatureCount(), 0);
    // GetNextFeature hands over ownership, so the loop destroys each feature before it fetches the
    // next.
    for (OGRFeature* f; (f = ds->GetLayer(0)->GetNextFeature()) != nullptr; OGRFeature::DestroyFeature(f)) {
        OGREnvelope e;
        f->GetGeometryRef()->getEnvelope(&e);
        // Only the bounding boxes are compared and touching counts, so a feature that crosses the
        // edge of the range passes.
        EXPECT_TRUE(e.MaxX >= box.minX && e.MinX <= box.maxX && e.MaxY >= box.minY && e.MinY <= box.maxY);
    }
}

// The regulation diagram needs the study's buildings: without them the export stops with the
// computation's reason before a file is asked for.
TEST_F(GisCommands, RegulationExportWithoutBuildingsSaysWhyBeforeTheFile) {
    ui.scriptDialog([](ScriptedDialog& d) {
        EXPECT_FALSE(d.isChecked(kCtlGisLayerRegulation));
        // With the other layers off, the regulation diagram is the only thing left to export.
        for (int id : {kCtlGisLayerDm, kCtlGisLayerUser, kCtlGisLayerCategory, kCtlGisLayerShadow})
            d.setChecked(id, false);
        d.setChecked(kCtlGisLayerRegulation, true);
        d.pressOk();
    });
    ui.saveFileAnswer = out("reg.gpkg");
    runGisExport(ui);
    // An answer was ready, but the question was never put: the diagram is checked before the file
    // name.
    EXPECT_TRUE(ui.saveFileQuestions.empty());
    EXPECT_EQ(ui.lastMessage(), "日影規制図を書き出せません: 主影響建物が設定されていません");
    EXPECT_FALSE(fs::exists(out("reg.gpkg")));
}

// The diagram on the map is the one written, whatever the settings would compute.
TEST_F(GisCommands, RegulationExportWritesTheDiagramShown) {
    RegulationResult shown;
    shown.kind = RegulationDiagram::Verdict;
    // Takes the inputs from the current study and settings, so the hand-made result belongs to the
    // state in which the export runs.
    shown.inputs = regulationInputs(shadowStudy(), regulationSettings(), shown.kind);
    // Two squares about (-16000, -33500), the middle of the view: 3 hours with sides of 20, then 2
    // hours with sides of 40. Each ring repeats its first point to close.
    for (const double hours : {3.0, 2.0}) {
        const double d = hours == 3.0 ? 10 : 20;
        shown.regions.push_back({hours,
                                 {{{{{-16000 - d, -33500 - d},
                                     {-16000 + d, -33500 - d},
                                     {-16000 + d, -33500 + d},
                                     {-16000 - d, -33500 + d},
                                     {-16000 - d, -33500 - d}}}}}});
    }
    setShownRegulation(shown);
    ui.scriptDialog([](ScriptedDialog& d) {
        for (int id : {kCtlGisLayerDm, kCtlGisLayerUser, kCtlGisLayerCategory, kCtlGisLayerShadow})
            d.setChecked(id, false);
        d.setChecked(kCtlGisLayerRegulation, true);
        d.select(kCtlGisFormat, 1); // GeoJSON
        d.pressOk();
    });
    ui.saveFileAnswer = out("shown.geojson");
    runGisExport(ui);
    // The shown diagram is not held by the fixture, so it is hidden before the first assertion
    // that could leave the test early.
    hideRegulationDiagram();
    auto ds = openRead(out("shown.geojson"));
    ASSERT_TRUE(ds) << ui.lastMessage();
    std::vector<double> hours;
    for (OGRFeature* f; (f = ds->GetLayer(0)->GetNextFeature()) != nullptr; OGRFeature::DestroyFeature(f)) {
        EXPECT_STREQ(f->GetFieldAsString("kind"), "equalTime");
        hours.push_back(f->GetFieldAsDouble("hours"));
    }
    // One feature for each region, in the order of the regions in the result.
    EXPECT_EQ(hours, (std::vector<double>{3.0, 2.0}));
}

// A refused OK leaves the dialog open, which ended() shows. The valid system is typed before the
// layers are cleared, so the second refusal can only be due to the missing layer. The regulation
// layer needs no clearing because it starts unchecked.
TEST_F(GisCommands, ExportDialogRefusesAnUnknownReferenceSystemAndNoLayer) {
    ui.scriptDialog([](ScriptedDialog& d) {
        d.type(kCtlGisCrs, "EPSG:999999");
        d.pressOk();
        EXPECT_FALSE(d.ended());
        d.type(kCtlGisCrs, "EPSG:30169");
        for (int id : {kCtlGisLayerDm, kCtlGisLayerUser, kCtlGisLayerCategory, kCtlGisLayerShadow})
            d.setChecked(id, false);
        d.pressOk();
        EXPECT_FALSE(d.ended());
        d.pressCancel();
    });
    EXPECT_EQ(runGisExport(ui), CommandEnd::RefreshMetrics);
    EXPECT_TRUE(ui.saveFileQuestions.empty()); // no file was asked for
}

TEST_F(GisCommands, CancelledExportLeavesNoFile) {
    ui.scriptDialog([](ScriptedDialog& d) {
        d.select(kCtlGisFormat, 0);
        d.setChecked(kCtlGisLayerDm, true);
        d.pressOk();
    });
    ui.saveFileAnswer = out("cancelled.gpkg");
    // Cancels at the first progress step, when the export is already under way, so this also
    // covers the removal of a file already begun.
    ui.cancelProgressAt = 1;
    runGisExport(ui);
    EXPECT_NE(ui.topPane[0].find("中止"), std::string::npos);
    EXPECT_FALSE(fs::exists(out("cancelled.gpkg")));
    EXPECT_EQ(ui.progressOpen, 0);
}

TEST_F(GisCommands, ImportIntoACategoryWithAKeyField) {
    ui.fileAnswers = {writeText("in.geojson", kGeographicFile)};
    ui.scriptDialog([](ScriptedDialog& d) {
        EXPECT_FALSE(d.isEnabled(kCtlGisKeyField)); // the user map has no keys
        // The key field list depends on the target: it is disabled for the user map and enabled
        // once a category is chosen, so the target must be selected first.
        d.select(kCtlGisTarget, 1);                 // category 1 (surface)
        EXPECT_TRUE(d.isEnabled(kCtlGisKeyField));
        EXPECT_FALSE(d.isEnabled(kCtlGisBuildings));
        ASSERT_EQ(d.listItem(kCtlGisKeyField, 2), "code");
        d.select(kCtlGisKeyField, 2);
        d.pressOk();
    });
    const std::string layer = categoryLayerName(1, CategoryLayerKind::Shape);
    // Counted before the import, since the key records are compared with this number afterwards.
    const int before = readLayerCount(usr(), layer, kGeometryLine);
    EXPECT_EQ(runGisImport(ui), CommandEnd::Redraw);
    EXPECT_NE(ui.lastMessage().find("取り込んだ地物: 3 件"), std::string::npos) << ui.lastMessage();
    std::vector<KeyRecord> keys;
    readKeyRecords(usr(), layer, keys);
    // Of the three features imported, one adds a key record to this layer; the new record comes
    // last and holds the text of the "code" field.
    ASSERT_EQ(static_cast<int>(keys.size()), before + 1);
    EXPECT_EQ(keys.back().keyText, "K-0002");
}

TEST_F(GisCommands, CancelledImportTakesBackWhatItAppended) {
    std::string points;
    // std::to_string writes six decimals, so a step of 1e-6 still keeps the points apart: the last
    // one, i = 449, lies at 139.642449.
    for (int i = 0; i < 450; ++i)
        points += (i ? "," : "") + std::string("[") + std::to_string(139.642 + i * 1e-6) + ",35.701]";
    ui.fileAnswers = {
        writeText("many.geojson", R"({"type":"Feature","properties":{},"geometry":{"type":"MultiPoint",)"
                                  R"("coordinates":[)" +
                                      points + "]}}")};
    ui.scriptDialog([](ScriptedDialog& d) { d.pressOk(); });
    // 400 of 450 points, so the cancel comes partway through, when there is something to take
    // back.
    ui.cancelProgressAt = 400;
    const auto before = storeFiles();
    // A cancelled import leaves the map as it was, so the command does not ask for the redraw that
    // a finished one returns.
    EXPECT_EQ(runGisImport(ui), CommandEnd::RefreshMetrics);
    EXPECT_NE(ui.topPane[0].find("中止"), std::string::npos);
    EXPECT_EQ(ui.progressSteps.back(), 400);
    EXPECT_EQ(storeFiles(), before);
}

TEST_F(GisCommands, ImportDialogAsksForTheReferenceSystemOfAFileWithoutOne) {
    GisExportRequest e;
    // The box counts only when the whole area is not asked for; this one is the lower left 500 x
    // 500 of the view.
    e.whole = false;
    e.box = {-17000, -34000, -16500, -33500};
    e.user = e.category = e.shadow = false;
    e.format = GisFormat::Dxf;
    e.path = out("plan.dxf");
    GisResult exported;
    ASSERT_EQ(exportGis(e, exported), 0) << exported.message;

    ui.fileAnswers = {e.path};
    ui.scriptDialog([](ScriptedDialog& d) {
        // The first OK is refused because the DXF file names no reference system; typing one lets
        // the same dialog go through.
        d.pressOk();
        EXPECT_FALSE(d.ended());
        d.type(kCtlGisSourceCrs, "EPSG:30169");
        d.pressOk();
    });
    EXPECT_EQ(runGisImport(ui), CommandEnd::Redraw);
    EXPECT_NE(ui.lastMessage().find("取り込んだ地物"), std::string::npos) << ui.lastMessage();
    // The imported lines may land in either user layer, so the two counts are added.
    EXPECT_GT(readLayerCount(usr(), kUserArrowLayer, kGeometryLine) +
                  readLayerCount(usr(), kUserShapeLayer, kGeometryLine),
              0);
}

} // namespace
} // namespace solvane
