// Export and import through OGR on a generated tiny tree, read back with OGR and PROJ.

#include "core/undo/undo.h"
#include "engine/catalog/catalog.h"
#include "engine/dm/dm_map.h"
#include "engine/layerfile/layer_file.h"
#include "exchange/gis/gis_exchange.h"
#include "platform/files.h"
#include "platform/text.h"
#include "shadow/diagram/diagram.h"
#include "shadow/regulation/regulation_settings.h"
#include "shadow/study/shadow_study.h"
#include "tests/exchange/gis_tree.h"
#include "usermap/category/category.h"
#include "usermap/store/record_codes.h"
#include "usermap/store/user_map.h"

#include <gdal_priv.h>
#include <ogrsf_frmts.h>
#include <proj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <tuple>
#include <nlohmann/json.hpp>
#include <unistd.h>

namespace solvane {
namespace {

using namespace solvane::testing;

// Exports the generated map tree through the GIS exchange and reads the files back with OGR, then
// imports small files and reads the stored records with the layer readers. Expected values come
// from outside the exchange: dmRecords() walks the DM layers directly, projTransform() asks PROJ,
// and the study and regulation results are taken from their own modules. Exports mostly run
// through exported(), and the results are then compared by layer name, count, attribute and
// vertex. Ring comparisons pass through canonical(), ringsOf() and expectSameRings(), because
// formats may start and turn rings differently. The import tests also pin what stays in the store
// after an undo, a refusal or a failed write.
struct Expected {
    // code holds a record's second value and element its first, to match the exported fields of
    // those names.
    int code = 0, element = 0;
    // A point or text record is held as a single vertex, so one comparison loop serves every kind
    // of record.
    std::vector<PlanePoint> points;
};

class GisExchange : public TreeFixture {
protected:
    // The live DM records of every mesh with content, as the layer reader gives them.
    std::map<std::string, std::vector<Expected>> dmRecords() const {
        // The keys are the names of the exported layers, so a key exists only where at least one
        // record was found. Each vector keeps reading order, mesh by mesh, which the whole-tree
        // test relies on when it pairs records with features by position.
        std::map<std::string, std::vector<Expected>> e;
        std::vector<std::uint16_t> list(kMeshCapacity);
        int count = 0;
        const MeshRect all = wholeMapExtent();
        // The box reaches one unit past the whole map on each side, so its edges do not coincide
        // with the map's own edges.
        selectMeshes({all.minX - 1, all.minY - 1, all.maxX + 1, all.maxY + 1}, 1, count, list.data());
        std::vector<std::string> dirs;
        meshDirectories(list.data(), count, dirs);
        for (const std::string& d : dirs) {
            // Builds the reader callback for one of the two line layers. area is captured by value
            // because the returned lambda outlives this call, while the records go into e by
            // reference.
            auto line = [&](bool area) {
                return [&, area](int, std::int8_t, const LineRecordHeader& h, const PlanePoint* p) {
                    // A record with fewer than two points has no line to export, so it is not
                    // expected in the file either.
                    if (h.pointCount < 2) return true;
                    // Closing needs an exact repeat of the first point and at least four stored
                    // points: A, B, C, A is closed, while A, B, A has three points and counts as
                    // open.
                    const bool closed = h.pointCount >= 4 && p[0].x == p[h.pointCount - 1].x &&
                                        p[0].y == p[h.pointCount - 1].y;
                    // Only the area layer is split by closure. A closed record of the line layer
                    // still belongs to dm_lines.
                    e[!area    ? "dm_lines"
                      : closed ? "dm_areas"
                               : "dm_areas_open"]
                        .push_back({h.second, h.first, std::vector<PlanePoint>(p, p + h.pointCount)});
                    return true;
                };
            };
            readLineLayer(d, kDmLineLayer, RecordFilter::Live, line(false));
            readLineLayer(d, kDmAreaLayer, RecordFilter::Live, line(true));
            readPointLayer(d, kDmPointLayer, RecordFilter::Live, [&](int, std::int8_t, const PointRecord& r) {
                e["dm_points"].push_back({r.second, r.first, {{r.x, r.y}}});
                return true;
            });
            readTextLayer(d, kDmTextLayer, RecordFilter::Live, [&](int, std::int8_t, const TextRecord& r) {
                e["dm_texts"].push_back({r.second, r.first, {{r.x, r.y}}});
                return true;
            });
        }
        return e;
    }
};

// Runs an export that is expected to succeed. It uses EXPECT because a fatal ASSERT cannot be used
// in a function that returns a value, so the caller carries on after a failure. The request is a
// copy, and the caller's can be changed and used again.
GisResult exported(GisExportRequest r) {
    GisResult result;
    EXPECT_EQ(exportGis(r, result), 0) << result.message;
    return result;
}

TEST_F(GisExchange, WholeTreeGeoPackageHoldsEveryLiveDmRecordInZoneNine) {
    const auto expected = dmRecords();
    // Guards against an empty or nearly empty tree, on which the comparisons below would prove
    // nothing.
    ASSERT_GT(expected.at("dm_areas").size(), 100u);
    GisExportRequest r;
    r.path = out("all.gpkg");
    int lastDone = 0, lastTotal = 0;
    // Keeps the last pair reported, to show that progress ended at its own total.
    r.progress = [&](int done, int total) {
        lastDone = done, lastTotal = total;
        return true;
    };
    exported(r);
    EXPECT_EQ(lastDone, lastTotal);
    // Both variables start at 0 and would already be equal without a single report. This bound
    // shows that the callback ran.
    EXPECT_GE(lastTotal, kMeshCapacity);

    auto ds = openRead(r.path);
    ASSERT_TRUE(ds);
    // Goes through the layers that have records in the store; each must exist in the file under
    // the same name.
    for (const auto& [name, records] : expected) {
        SCOPED_TRACE(name);
        OGRLayer* layer = ds->GetLayerByName(name.c_str());
        ASSERT_NE(layer, nullptr);
        const OGRSpatialReference* srs = layer->GetSpatialRef();
        ASSERT_NE(srs, nullptr);
        // EPSG:30169 is zone nine of the Japanese plane rectangular system, so the file carries
        // the map's coordinates without conversion.
        EXPECT_STREQ(srs->GetAuthorityCode(nullptr), "30169");
        // Fatal, because the loop below indexes records by feature number and would run past the
        // end if the file held more features.
        ASSERT_EQ(layer->GetFeatureCount(), static_cast<GIntBig>(records.size()));
        layer->ResetReading();
        size_t i = 0;
        for (OGRFeature* f; (f = layer->GetNextFeature()) != nullptr; ++i) {
            // Pairing is by position: the export has to write records in the order in which
            // dmRecords() read them.
            const Expected& e = records[i];
            EXPECT_EQ(f->GetFieldAsInteger("code"), e.code);
            EXPECT_EQ(f->GetFieldAsInteger("element"), e.element);
            const auto got = vertices(f->GetGeometryRef());
            EXPECT_EQ(got.size(), e.points.size());
            // Bounded by both sizes, so a differing vertex count is reported above without reading
            // past the shorter list.
            for (size_t k = 0; k < got.size() && k < e.points.size(); ++k) {
                EXPECT_NEAR(got[k].x, e.points[k].x, 0.001);
                EXPECT_NEAR(got[k].y, e.points[k].y, 0.001);
            }
            // GetNextFeature() hands the feature to the caller. The checks in this loop are
            // non-fatal, so none of them can return before this release.
            OGRFeature::DestroyFeature(f);
        }
    }
    // The feature name of the code comes along.
    OGRLayer* texts = ds->GetLayerByName("dm_texts");
    // Feature ids in a GeoPackage table start at 1, so this is the first text.
    std::unique_ptr<OGRFeature> first(texts->GetFeature(1));
    ASSERT_TRUE(first);
    EXPECT_FALSE(std::string(first->GetFieldAsString("name")).empty());
    EXPECT_FALSE(std::string(first->GetFieldAsString("text")).empty());
}

// The same box in every format: the layers and their feature counts agree with the GeoPackage.
TEST_F(GisExchange, EveryFormatCarriesTheSameLayersOfABox) {
    GisExportRequest r;
    r.whole = false;
    r.box = {-17000, -34000, -15000, -33000};
    r.path = out("box.gpkg");
    const GisResult reference = exported(r);
    // A box with little in it would let the formats agree trivially.
    ASSERT_GT(reference.total(), 100);
    // The GeoPackage tally is the reference that the other three formats are held to.
    std::map<std::string, long> counts;
    for (const GisLayerTally& t : reference.layers) counts[t.layer] = t.count;

    struct Case {
        GisFormat format;
        const char* file;
    };
    for (const Case c : {Case{GisFormat::GeoJson, "box.geojson"}, Case{GisFormat::Shapefile, "box.shp"},
                         Case{GisFormat::Dxf, "box.dxf"}}) {
        SCOPED_TRACE(c.file);
        r.format = c.format;
        r.path = out(c.file);
        exported(r);
        std::map<std::string, long> read;
        // A Shapefile holds a single layer, so the export writes one file per layer and puts the
        // layer name into the file name: box.shp becomes box_dm_areas.shp for dm_areas.
        if (c.format == GisFormat::Shapefile) {
            for (const auto& [layer, n] : counts) {
                auto ds = openRead(out(std::string("box_") + layer + ".shp"));
                ASSERT_TRUE(ds) << layer;
                read[layer] = static_cast<long>(ds->GetLayer(0)->GetFeatureCount());
                EXPECT_STREQ(ds->GetLayer(0)->GetSpatialRef()->GetAuthorityCode(nullptr), "30169");
            }
        } else {
            auto ds = openRead(r.path);
            ASSERT_TRUE(ds);
            ASSERT_EQ(ds->GetLayerCount(), 1); // one FeatureCollection / one entity section
            OGRLayer* l = ds->GetLayer(0);
            // GeoJSON and DXF put every feature into one OGR layer, so the original layer has to
            // be read from an attribute. OGR's DXF driver names it with a capital.
            const char* field = c.format == GisFormat::Dxf ? "Layer" : "layer";
            for (OGRFeature* f; (f = l->GetNextFeature()) != nullptr; OGRFeature::DestroyFeature(f))
                ++read[f->GetFieldAsString(field)];
        }
        // Comparing whole maps catches a missing layer and an unexpected one as well as a wrong
        // count.
        EXPECT_EQ(read, counts);
    }
}

// Transforms points with PROJ directly, as a reference independent of the exchange. Input and
// output are both x east, y north, or longitude before latitude.
std::vector<PlanePoint> projTransform(const char* from, const char* to, const std::vector<PlanePoint>& pts) {
    PJ_CONTEXT* ctx = proj_context_create();
    PJ* raw = proj_create_crs_to_crs(ctx, from, to, nullptr);
    // EPSG:4326 officially puts latitude first. Normalizing swaps the axes to longitude first and
    // returns a new object, so raw and pj both need destroying, and before their context.
    PJ* pj = proj_normalize_for_visualization(ctx, raw);
    std::vector<PlanePoint> outPts;
    for (const PlanePoint& p : pts) {
        const PJ_COORD c = proj_trans(pj, PJ_FWD, proj_coord(p.x, p.y, 0, 0));
        outPts.push_back({c.xy.x, c.xy.y});
    }
    proj_destroy(pj);
    proj_destroy(raw);
    proj_context_destroy(ctx);
    return outPts;
}

// Exports the same DM box twice, in map coordinates and in longitude and latitude, and checks the
// second file against PROJ's conversion of the first.
TEST_F(GisExchange, GeographicExportAgreesWithProj) {
    GisExportRequest r;
    r.whole = false;
    r.box = {-17000, -34000, -15000, -33000};
    r.dm = true, r.user = r.category = r.shadow = false;
    r.format = GisFormat::GeoJson;
    r.path = out("plane.geojson");
    exported(r);
    // Only the reference system and the path change, so the two files hold the same features in
    // the same order and can be read side by side.
    r.epsg = 4326;
    r.path = out("geo.geojson");
    exported(r);
    auto plane = openRead(out("plane.geojson"));
    auto geo = openRead(out("geo.geojson"));
    ASSERT_TRUE(plane && geo);
    OGRLayer* a = plane->GetLayer(0);
    OGRLayer* b = geo->GetLayer(0);
    ASSERT_EQ(a->GetFeatureCount(), b->GetFeatureCount());
    int compared = 0;
    for (int i = 0; i < 50; ++i) {
        std::unique_ptr<OGRFeature> fa(a->GetNextFeature()), fb(b->GetNextFeature());
        // Stops the test if either file runs out before fifty features, since the geometries are
        // dereferenced next.
        ASSERT_TRUE(fa && fb);
        const auto want = projTransform("EPSG:30169", "EPSG:4326", vertices(fa->GetGeometryRef()));
        const auto got = vertices(fb->GetGeometryRef());
        ASSERT_EQ(got.size(), want.size());
        for (size_t k = 0; k < got.size(); ++k, ++compared) {
            // A difference of 1e-9 degrees is about a tenth of a millimetre on the ground.
            EXPECT_NEAR(got[k].x, want[k].x, 1e-9); // longitude first
            EXPECT_NEAR(got[k].y, want[k].y, 1e-9);
            // These bounds also catch swapped axes: with latitude first, x would be about 35 and
            // fail.
            EXPECT_GT(got[k].x, 139.0);
            EXPECT_LT(got[k].y, 36.0);
        }
    }
    // Fifty features with one vertex each would give exactly 50, so a higher count shows that
    // lines or areas were compared too.
    EXPECT_GT(compared, 50);
}

// Imports a point, a polygon and a line given in longitude and latitude, and expects one symbol,
// one shape and one arrow at the places PROJ computes.
TEST_F(GisExchange, GeographicImportLandsWhereProjPutsItAndSurvivesARestart) {
    const std::string file = writeText("in.geojson", kGeographicFile);
    GisImportRequest r;
    r.path = file;
    r.target = GisTarget::User;
    GisResult result;
    ASSERT_EQ(importGis(r, result), 0) << result.message;
    EXPECT_EQ(result.total(), 3);
    // Comes before any reading, so the checks concern what reached the store and not what the
    // import still held in memory.
    restart();

    // want[0] is the point, and want[1] to want[3] are the polygon's corners. That is why the ring
    // check below uses k + 1.
    const auto want =
        projTransform("EPSG:4326", "EPSG:30169",
                      {{139.6423, 35.7011}, {139.642, 35.701}, {139.643, 35.701}, {139.643, 35.702}});
    std::vector<PointRecord> symbols;
    readPointLayer(usr(), kUserSymbolLayer, RecordFilter::Live, [&](int, std::int8_t, const PointRecord& p) {
        symbols.push_back(p);
        return true;
    });
    ASSERT_EQ(symbols.size(), 1u);
    EXPECT_NEAR(symbols[0].x, want[0].x, 0.01);
    EXPECT_NEAR(symbols[0].y, want[0].y, 0.01);
    std::vector<std::vector<PlanePoint>> shapes, arrows;
    // Makes a reader callback that copies each line into the given vector. Capturing the reference
    // parameter binds to the caller's vector, so the callback stays valid after collect() returns.
    auto collect = [](std::vector<std::vector<PlanePoint>>& into) {
        return [&into](int, std::int8_t, const LineRecordHeader& h, const PlanePoint* p) {
            into.emplace_back(p, p + h.pointCount);
            return true;
        };
    };
    readLineLayer(usr(), kUserShapeLayer, RecordFilter::Live, collect(shapes));
    readLineLayer(usr(), kUserArrowLayer, RecordFilter::Live, collect(arrows));
    ASSERT_EQ(shapes.size(), 1u);
    ASSERT_EQ(shapes[0].size(), 4u); // closed ring of three vertices
    // The fourth vertex repeats the first to close the ring, so three comparisons cover the
    // corners.
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(shapes[0][static_cast<size_t>(k)].x, want[static_cast<size_t>(k + 1)].x, 0.01);
        EXPECT_NEAR(shapes[0][static_cast<size_t>(k)].y, want[static_cast<size_t>(k + 1)].y, 0.01);
    }
    ASSERT_EQ(arrows.size(), 1u);
    EXPECT_EQ(arrows[0].size(), 2u);
}

TEST_F(GisExchange, TextFieldMakesAnnotationsAndKeyFieldKeysTheCategoryObjects) {
    const std::string file = writeText("in.geojson", kGeographicFile);
    GisImportRequest r;
    r.path = file;
    r.target = GisTarget::User;
    r.textField = "label";
    GisResult result;
    ASSERT_EQ(importGis(r, result), 0) << result.message;
    TextRecord text;
    // Record numbers start at 1.
    ASSERT_EQ(readTextRecord(usr(), kUserTextLayer, 1, text), 0);
    // Texts are stored in CP932 while the file and this source are UTF-8, so the text is converted
    // before comparing.
    EXPECT_EQ(cp932ToUtf8Lossy(text.text), "東京タワー");

    // Category 1 is a surface category: its shapes carry the key, with the attributes of the key.
    const int before = readLayerCount(usr(), categoryLayerName(1, CategoryLayerKind::Shape), kGeometryLine);
    r.target = GisTarget::Category;
    r.categoryNumber = 1;
    // The request is reused, and a text field left from the first import would still ask for
    // annotations.
    r.textField.clear();
    r.keyField = "code";
    ASSERT_EQ(importGis(r, result), 0) << result.message;
    std::vector<KeyRecord> keys;
    readKeyRecords(usr(), categoryLayerName(1, CategoryLayerKind::Shape), keys);
    // The file has three features, but a surface category's shape layer takes the polygon alone,
    // so the keys grow by one.
    ASSERT_EQ(static_cast<int>(keys.size()), before + 1);
    EXPECT_EQ(keys.back().keyText, "K-0002");

    GisExportRequest e;
    e.dm = e.user = e.shadow = false;
    e.path = out("category.gpkg");
    exported(e);
    auto ds = openRead(e.path);
    OGRLayer* shapes = ds->GetLayerByName("category1_shapes");
    ASSERT_NE(shapes, nullptr);
    ASSERT_EQ(shapes->GetFeatureCount(), before + 1);
    // Feature ids start at 1 and follow record order, so the shape imported last has the id before
    // + 1.
    std::unique_ptr<OGRFeature> last(shapes->GetFeature(before + 1));
    ASSERT_TRUE(last);
    EXPECT_STREQ(last->GetFieldAsString("key"), "K-0002");
    // The category's attribute column comes out as a field of its own, with the value that belongs
    // to the key.
    EXPECT_STREQ(last->GetFieldAsString("名称"), "八重洲第二ビル");
}

TEST_F(GisExchange, UndoTakesAKeyedImportBackWithItsKeysAndRedoMakesItAgain) {
    const std::string layer = categoryLayerName(1, CategoryLayerKind::Shape);
    // Captures what an import changes in the layer: the encoded key records, the number of live
    // shapes and the number of stored shapes. Live and stored are kept apart because a deleted
    // record keeps its place. Encoding the keys lets whole records be compared as strings.
    const auto state = [&] {
        std::vector<KeyRecord> keys;
        readKeyRecords(usr(), layer, keys);
        std::vector<std::string> bytes;
        for (const KeyRecord& k : keys) bytes.push_back(encodeKeyRecord(k));
        const int count = readLayerCount(usr(), layer, kGeometryLine);
        std::vector<std::int8_t> flags;
        readDeletionFlags(usr(), layer, count, flags);
        int live = 0;
        for (std::int8_t f : flags) live += isLiveFlag(f) ? 1 : 0;
        return std::make_tuple(bytes, live, count);
    };
    const auto before = state();
    GisImportRequest r;
    r.path = writeText("in.geojson", kGeographicFile);
    r.target = GisTarget::Category;
    r.categoryNumber = 1;
    r.keyField = "code";
    GisResult result;
    // The import has to run between begin and end so that it forms one undo step, which the single
    // undoLast() below takes back.
    beginUndoEntry("GIS取込");
    ASSERT_EQ(importGis(r, result), 0) << result.message;
    endUndoEntry();
    const auto after = state();
    ASSERT_EQ(std::get<1>(after), std::get<1>(before) + 1);

    // With 5 live shapes of 5 stored, the import gives 6 of 6, the undo 5 of 6 and the redo 6 of 6
    // again. The keys go from 5 to 6, back to 5, then to 6.
    ASSERT_EQ(undoLast(), 0);
    const auto undone = state();
    EXPECT_EQ(std::get<0>(undone), std::get<0>(before)) << "the imported keys are cut off";
    EXPECT_EQ(std::get<1>(undone), std::get<1>(before));
    EXPECT_EQ(std::get<2>(undone), std::get<2>(after)) << "the record stays, flagged deleted";

    ASSERT_EQ(redoLast(), 0);
    // Compares the whole state, so the redo must bring back the same key bytes as well as the live
    // flag.
    EXPECT_EQ(state(), after);
}

// Two polygons share one ring and differ only in their code property, so a difference in the
// stored classification can come only from that property.
TEST_F(GisExchange, PolygonsBecomeUserBuildingsOnRequestWithTheirClassification) {
    const std::string ring = R"([[[139.642,35.701],[139.643,35.701],[139.643,35.702],[139.642,35.701]]])";
    GisImportRequest r;
    r.path =
        writeText("buildings.geojson",
                  R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":{"code":3002},)"
                  R"("geometry":{"type":"Polygon","coordinates":)" +
                      ring +
                      R"(}},{"type":"Feature","properties":{"code":null},"geometry":{"type":"Polygon",)"
                      R"("coordinates":)" +
                      ring + "}}]}");
    // Sends polygons to the building layer; without it the same kind of polygon becomes a user
    // shape, as the import tests above show.
    r.buildings = true;
    GisResult result;
    ASSERT_EQ(importGis(r, result), 0) << result.message;
    std::vector<int> codes;
    readLineLayer(usr(), kUserBuildingLayer, RecordFilter::Live,
                  [&](int, std::int8_t, const LineRecordHeader& h, const PlanePoint*) {
                      codes.push_back(h.second);
                      return true;
                  });
    // In file order: code 3002 gives a solid building, and a null code falls back to an ordinary
    // one.
    EXPECT_EQ(codes, (std::vector<int>{kBuildingSolid, kBuildingOrdinary}));
    // A polygon taken as a building must not be registered as a shape as well.
    EXPECT_EQ(readLayerCount(usr(), kUserShapeLayer, kGeometryLine), 0);
}

// The user map exported and read back into an empty user map keeps its records' looks.
TEST_F(GisExchange, UserMapComesBackInItsOwnStyle) {
    const std::vector<PlanePoint> square = {
        {-16000, -33500}, {-15990, -33500}, {-15990, -33490}, {-16000, -33490}, {-16000, -33500}};
    LineRecordHeader shape{shapeStyleCode(kPaintRisingHatch, 2), 5, 5, 0};
    // The layer's summary is created before its first record is appended, here and for the three
    // layers below.
    ASSERT_EQ(usermap::createLayerSummary(usr(), kUserShapeLayer, kGeometryLine), 0);
    ASSERT_EQ(usermap::appendLineRecord(usr(), kUserShapeLayer, shape, square), 0);
    LineRecordHeader arrow{arrowStyleCode(3, kLineTypeDotted, kArrowBothHeads), 7, 2, 0};
    ASSERT_EQ(usermap::createLayerSummary(usr(), kUserArrowLayer, kGeometryLine), 0);
    // Corners 0 and 2 are opposite, so the arrow is the square's diagonal.
    ASSERT_EQ(usermap::appendLineRecord(usr(), kUserArrowLayer, arrow, {square[0], square[2]}), 0);
    PointRecord symbol;
    symbol.first = symbolSizeCode(2, 4.0);
    symbol.second = 3;
    symbol.x = -15995, symbol.y = -33495;
    symbol.symbolNumber = 4;
    ASSERT_EQ(usermap::createLayerSummary(usr(), kUserSymbolLayer, kGeometryPoint), 0);
    ASSERT_EQ(usermap::appendPointRecord(usr(), kUserSymbolLayer, symbol), 0);
    TextRecord text;
    text.first = italicCode(true, 10.0, 60.0);
    text.second = 6;
    text.x = -15998, text.y = -33498;
    text.direction = 1;
    text.angle = 30.0f;
    text.lineNumber = 2;
    // These sizes have exact binary values, so writing them as decimal text and reading them back
    // costs no precision.
    text.height = 7.5f, text.width = 6.25f, text.spacing = 0.5f;
    text.text = utf8ToCp932("東京").value();
    ASSERT_EQ(usermap::createLayerSummary(usr(), kUserTextLayer, kGeometryText), 0);
    ASSERT_EQ(usermap::appendTextRecord(usr(), kUserTextLayer, text), 0);

    GisExportRequest e;
    e.dm = e.category = e.shadow = false;
    e.format = GisFormat::GeoJson;
    e.path = out("user.geojson");
    exported(e);
    // Removes the files of the four layers so that the import starts from an empty user map and
    // its records get number 1. fs::remove() just returns false for a missing file, so one list of
    // extensions serves every kind of layer.
    for (const char* layer : {kUserShapeLayer, kUserArrowLayer, kUserSymbolLayer, kUserTextLayer})
        for (const char* ext : {"sum", "afg", "lin", "lfp", "pnt", "tfg"})
            fs::remove(layerPath(usr(), layer, ext));

    GisImportRequest r;
    r.path = e.path;
    // The export writes a text record's string to the field "text". Naming it here turns that
    // feature back into an annotation.
    r.textField = "text";
    GisResult result;
    ASSERT_EQ(importGis(r, result), 0) << result.message;
    LineRecordHeader h;
    std::vector<PlanePoint> pts;
    ASSERT_EQ(readLineRecord(usr(), kUserShapeLayer, 1, h, pts), 0);
    EXPECT_EQ(h.first, shape.first);
    EXPECT_EQ(h.second, shape.second);
    // All five points must come back, including the closing one.
    ASSERT_EQ(pts.size(), square.size());
    EXPECT_NEAR(pts[2].x, square[2].x, 0.001);
    ASSERT_EQ(readLineRecord(usr(), kUserArrowLayer, 1, h, pts), 0);
    EXPECT_EQ(h.first, arrow.first);
    EXPECT_EQ(h.second, arrow.second);
    PointRecord sym;
    ASSERT_EQ(readPointRecord(usr(), kUserSymbolLayer, 1, sym), 0);
    EXPECT_EQ(sym.first, symbol.first);
    EXPECT_EQ(sym.second, symbol.second);
    EXPECT_EQ(sym.symbolNumber, symbol.symbolNumber);
    TextRecord t;
    ASSERT_EQ(readTextRecord(usr(), kUserTextLayer, 1, t), 0);
    EXPECT_EQ(t.first, text.first);
    EXPECT_EQ(t.second, text.second);
    EXPECT_EQ(t.direction, text.direction);
    EXPECT_EQ(t.lineNumber, text.lineNumber);
    // Geometry is compared with a tolerance, but style values must return as the same float within
    // rounding.
    EXPECT_FLOAT_EQ(t.angle, text.angle);
    EXPECT_FLOAT_EQ(t.height, text.height);
    EXPECT_FLOAT_EQ(t.width, text.width);
    EXPECT_FLOAT_EQ(t.spacing, text.spacing);
    EXPECT_EQ(t.text, text.text);
}

// Files that cannot be taken whole register nothing and say why.
TEST_F(GisExchange, RefusedFilesRegisterNothing) {
    // A layer one record short of its capacity.
    LayerBuffer full(kGeometryPoint);
    // Leaves room for exactly one more symbol. In the capacity case below, the first point of the
    // MultiPoint would fit and the second would not.
    for (int i = 0; i < kUserLayerRecordCapacity - 1; ++i) {
        PointRecord p;
        p.x = -16000, p.y = -33500;
        p.symbolNumber = 1;
        full.addPoint(p);
    }
    ASSERT_EQ(full.write(usr(), kUserSymbolLayer), 0);
    // Writes a DXF for the last case: that format gives the import no reference system to find.
    GisExportRequest noCrs;
    noCrs.whole = false;
    noCrs.box = {-17000, -34000, -16500, -33500};
    noCrs.user = noCrs.category = noCrs.shadow = false;
    noCrs.format = GisFormat::Dxf;
    noCrs.path = out("nocrs.dxf");
    exported(noCrs);

    // says is a fragment of the message the refusal must give, so that a file refused for a
    // different reason fails the test.
    struct Case {
        const char* name;
        std::string file;
        int srcEpsg;
        const char* says;
    };
    // A valid polygon that stands before the bad feature in four of the files. An import that
    // registered features as it met them would leave it in the store, so these cases prove that
    // the whole file is checked first.
    const std::string polygonFirst =
        R"({"type":"Feature","properties":{},"geometry":{"type":"Polygon","coordinates":[[[139.642,35.701],[139.643,35.701],[139.643,35.702],[139.642,35.701]]]}})";
    // A srcEpsg of 0 leaves the reference system to the file. The first case's second ring runs
    // along both diagonals of its box, so its edges cross in the middle.
    const Case cases[] = {
        {"self-intersecting polygon",
         writeText(
             "bowtie.geojson",
             R"({"type":"FeatureCollection","features":[)" + polygonFirst +
                 R"(,{"type":"Feature","properties":{},"geometry":{"type":"Polygon","coordinates":[[[139.642,35.701],[139.643,35.702],[139.643,35.701],[139.642,35.702],[139.642,35.701]]]}}]})"),
         0, "不正"},
        {"feature without geometry",
         writeText("nogeom.geojson", R"({"type":"FeatureCollection","features":[)" + polygonFirst +
                                         R"(,{"type":"Feature","properties":{},"geometry":null}]})"),
         0, "ジオメトリがありません"},
        {"point outside the map",
         writeText(
             "far.geojson",
             R"({"type":"FeatureCollection","features":[)" + polygonFirst +
                 R"(,{"type":"Feature","properties":{},"geometry":{"type":"Point","coordinates":[135.5,34.7]}}]})"),
         0, "範囲外"},
        {"over capacity",
         writeText(
             "two.geojson",
             R"({"type":"FeatureCollection","features":[)" + polygonFirst +
                 R"(,{"type":"Feature","properties":{},"geometry":{"type":"MultiPoint","coordinates":[[139.642,35.701],[139.6425,35.7015]]}}]})"),
         0, "上限"},
        {"no reference system", out("nocrs.dxf"), 0, "座標参照系"},
    };
    // Taken after the symbol layer is filled, so that preparation does not count as a change. It
    // serves every case, since none may alter the store.
    const auto before = storeFiles();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GisImportRequest r;
        r.path = c.file;
        r.srcEpsg = c.srcEpsg;
        GisResult result;
        EXPECT_LT(importGis(r, result), 0);
        EXPECT_NE(result.message.find(c.says), std::string::npos) << result.message;
        // A refusal reports no layer tallies either.
        EXPECT_TRUE(result.layers.empty());
        EXPECT_EQ(storeFiles(), before);
    }
    // With the reference system given, the file without one is taken.
    GisImportRequest r;
    r.path = out("nocrs.dxf");
    r.srcEpsg = kMapEpsg;
    GisResult result;
    EXPECT_EQ(importGis(r, result), 0) << result.message;
    EXPECT_GT(result.total(), 0);
}

TEST_F(GisExchange, AFailedAppendTakesBackWhatWasAppended) {
    // The arrow layer's data file cannot be opened: the symbol and the shape appended before the
    // line are taken back.
    ASSERT_EQ(usermap::createLayerSummary(usr(), kUserArrowLayer, kGeometryLine), 0);
    // A directory in the place of the data file makes opening it fail whatever permissions the
    // test runs with, and only once the import reaches the arrow layer.
    fs::create_directory(layerPath(usr(), kUserArrowLayer, "lin"));
    // Taken with the summary and the directory already in place, so only what the import leaves
    // behind would show.
    const auto before = storeFiles();
    GisImportRequest r;
    r.path = writeText("in.geojson", kGeographicFile);
    GisResult result;
    EXPECT_EQ(importGis(r, result), kGisStoreError);
    EXPECT_NE(result.message.find("取り消しました"), std::string::npos);
    // The counts return to zero, unlike after an undo, where the record stays and is flagged
    // deleted.
    EXPECT_EQ(readLayerCount(usr(), kUserShapeLayer, kGeometryLine), 0);
    EXPECT_EQ(readLayerCount(usr(), kUserSymbolLayer, kGeometryPoint), 0);
    EXPECT_EQ(storeFiles(), before);
}

// When not even the flags of the records already appended can be written, the message says
// that they stand, instead of that they were taken back.
TEST_F(GisExchange, AnImportThatCannotBeTakenBackSaysSo) {
    ASSERT_EQ(usermap::createLayerSummary(usr(), kUserArrowLayer, kGeometryLine), 0);
    fs::create_directory(layerPath(usr(), kUserArrowLayer, "lin"));
    GisImportRequest r;
    r.path = writeText("in.geojson", kGeographicFile);
    GisResult result;
    // The first value is false only for a write to a path containing ".afg", the deletion flags;
    // other changes get true. The hook is set after the layer is prepared, so it acts on the
    // import alone.
    setFileFaultHook([](FileChange change, const std::string& path) {
        return FileFault{change != FileChange::Write || path.find(".afg") == std::string::npos, false};
    });
    const int rc = importGis(r, result);
    // Cleared before the checks, so that a failing check cannot leave the fault active for later
    // tests. The return code is kept for that reason.
    setFileFaultHook(nullptr);
    EXPECT_EQ(rc, kGisStoreError);
    EXPECT_NE(result.message.find("取り込んだ分を取り消せませんでした"), std::string::npos) << result.message;
}

// A closed regular polygon of n corners.
std::vector<PlanePoint> polygon(double cx, double cy, double r, int n) {
    std::vector<PlanePoint> p;
    for (int i = 0; i < n; ++i) {
        // Corners run counterclockwise from the east: for n = 16 they are 22.5 degrees apart and
        // the result has 17 points.
        const double a = 2 * 3.14159265358979 * i / n;
        p.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    // Copies the first corner instead of computing it at a full turn, where rounding could miss an
    // exact match and leave the ring open.
    p.push_back(p.front());
    return p;
}

TEST_F(GisExchange, ShadowStudyGoesOutAsItsOutlines) {
    setStudyLocation(35.70, 139.64);
    // The target lies 40 units north of the row of buildings, the side on which midday shadows
    // fall at this latitude.
    const auto target = polygon(-16000, -33460, 12, 16);
    setTargetFigure({}, target.data(), static_cast<int>(target.size()));
    beginMainBuildings();
    // Three buildings of radius 8 stand at x = -16040, -16000 and -15960, so 24 units remain
    // between neighbours.
    for (int i = 0; i < 3; ++i) {
        const auto b = polygon(-16040 + 40 * i, -33500, 8, 16);
        addMainBuilding({}, b.data(), static_cast<int>(b.size()));
        mainHeightsArray()[i] = 30;
    }
    // Around the winter solstice the midday shadows are longest.
    setShadowDate(12, 22);
    setDiagram(1, 0, 0);
    setDiagramShown(1);
    // Counts the outlines the study itself gives. An entry appears only when an outline is
    // counted, so the map holds no zero counts and the presence of a key can be tested at the end.
    std::map<std::string, long> want;
    forEachStudyOutline(shadowStudy(), [&](const StudyOutline& o) {
        const bool area = o.kind == StudyOutlineKind::Shadow || o.kind == StudyOutlineKind::CliffShadow;
        // An area needs three points and a line two; anything shorter is not expected in the file.
        if (o.count >= (area ? 3 : 2)) ++want[area ? "shadow_areas" : "shadow_lines"];
    });
    ASSERT_GT(want["shadow_areas"], 0);

    GisExportRequest r;
    r.dm = r.user = r.category = false;
    r.format = GisFormat::GeoJson;
    r.path = out("shadow.geojson");
    const GisResult result = exported(r);
    std::map<std::string, long> got;
    for (const GisLayerTally& t : result.layers) got[t.layer] = t.count;
    EXPECT_EQ(got, want);
    auto ds = openRead(r.path);
    ASSERT_TRUE(ds);
    std::unique_ptr<OGRFeature> f(ds->GetLayer(0)->GetNextFeature());
    ASSERT_TRUE(f);
    // Lines come before areas in the file, so areas are first only when there are no lines.
    EXPECT_STREQ(f->GetFieldAsString("layer"), want.count("shadow_lines") ? "shadow_lines" : "shadow_areas");
}

// A closed rectangle of five points, counterclockwise when x0 < x1 and y0 < y1.
std::vector<PlanePoint> rect(double x0, double y0, double x1, double y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
}

// A ring without its closing point, started at its least vertex and turned counterclockwise, so
// that rings compare whatever start and orientation a format gave them.
using Ring = std::vector<PlanePoint>;
Ring canonical(Ring ring) {
    // The closing point goes first, because the rotation below would otherwise leave the duplicate
    // in the middle of the ring.
    if (ring.size() > 1 && ring.front().x == ring.back().x && ring.front().y == ring.back().y)
        ring.pop_back();
    // Twice the signed area, negative for a clockwise ring. The square (0,0), (0,1), (1,1), (1,0)
    // sums to -2, so it is reversed and then rotated to (0,0), (1,0), (1,1), (0,1).
    double area = 0;
    for (size_t i = 0; i < ring.size(); ++i) {
        const PlanePoint a = ring[i], b = ring[(i + 1) % ring.size()];
        area += a.x * b.y - b.x * a.y;
    }
    if (area < 0) std::reverse(ring.begin(), ring.end());
    auto less = [](PlanePoint a, PlanePoint b) { return a.x < b.x || (a.x == b.x && a.y < b.y); };
    // The least vertex is the one with the smallest x, then the smallest y. An empty ring passes
    // through unchanged, as the rotation then has nothing to move.
    std::rotate(ring.begin(), std::min_element(ring.begin(), ring.end(), less), ring.end());
    return ring;
}

// Every ring of a (multi)polygon, canonical, in a fixed order; polygons count the rings of each.
struct Rings {
    std::vector<Ring> rings;
    // A polygon with two holes adds 3. These counts tell a hole from a separate polygon, which the
    // flat list of rings cannot.
    std::vector<size_t> polygons;
};
Rings ringsOf(const Region& region) {
    Rings r;
    for (const RegionPolygon& p : region) {
        for (const Ring& ring : p.rings) r.rings.push_back(canonical(ring));
        r.polygons.push_back(p.rings.size());
    }
    return r;
}
// The same reduction for a geometry read by OGR. A geometry that is neither polygon nor
// multipolygon gives empty lists, which then fail against any region that has rings.
Rings ringsOf(const OGRGeometry* g) {
    Rings r;
    auto addPolygon = [&](const OGRPolygon* p) {
        // Iterating an OGR polygon yields the outer ring and then the inner ones, hence the + 1 in
        // the count below.
        for (const OGRLinearRing* ring : *p) {
            Ring pts;
            for (const OGRPoint& q : *ring) pts.push_back({q.getX(), q.getY()});
            r.rings.push_back(canonical(pts));
        }
        r.polygons.push_back(static_cast<size_t>(p->getNumInteriorRings() + 1));
    };
    // wkbFlatten() drops the Z and M variants, so a polygon with heights is still recognised.
    if (wkbFlatten(g->getGeometryType()) == wkbPolygon) addPolygon(g->toPolygon());
    if (wkbFlatten(g->getGeometryType()) == wkbMultiPolygon)
        for (const OGRPolygon* p : *g->toMultiPolygon()) addPolygon(p);
    return r;
}
// Takes copies because it sorts both sides. A fatal check here leaves only this function, and the
// calling test goes on.
void expectSameRings(Rings got, Rings want) {
    // Orders rings by their first vertex, which canonical() made the least one. Rings must
    // therefore not be empty.
    auto order = [](const Ring& a, const Ring& b) {
        return a.front().x < b.front().x || (a.front().x == b.front().x && a.front().y < b.front().y);
    };
    std::sort(got.rings.begin(), got.rings.end(), order);
    std::sort(want.rings.begin(), want.rings.end(), order);
    // Polygons may come in another order too, so their ring counts are compared as sorted lists.
    std::sort(got.polygons.begin(), got.polygons.end());
    std::sort(want.polygons.begin(), want.polygons.end());
    EXPECT_EQ(got.polygons, want.polygons);
    ASSERT_EQ(got.rings.size(), want.rings.size());
    for (size_t i = 0; i < got.rings.size(); ++i) {
        ASSERT_EQ(got.rings[i].size(), want.rings[i].size()) << "ring " << i;
        for (size_t k = 0; k < got.rings[i].size(); ++k) {
            EXPECT_NEAR(got.rings[i][k].x, want.rings[i][k].x, 0.001);
            EXPECT_NEAR(got.rings[i][k].y, want.rings[i][k].y, 0.001);
        }
    }
}

// Four wings round a courtyard: the sunny part of the courtyard is a hole in the regions of the
// longer hours. With a site (the 5 m and 10 m lines) and a point in the courtyard.
class RegulationExport : public GisExchange {
protected:
    // Builds the building group, the site and the point, then computes the diagrams that the test
    // exports. A fatal failure here makes the test framework skip the test body.
    void SetUp() override {
        GisExchange::SetUp();
        setStudyLocation(35.70, 139.64);
        const double x = -16000, y = -33500;
        beginMainBuildings();
        // Two bars of 60 by 10 close the south and north, and two of 10 by 40 stand between them
        // without overlap. They enclose a courtyard of 40 by 40.
        for (const auto& wing : {rect(x, y, x + 60, y + 10), rect(x, y + 50, x + 60, y + 60),
                                 rect(x, y + 10, x + 10, y + 50), rect(x + 50, y + 10, x + 60, y + 50)}) {
            // The returned number counts from 1, so the new wing's height is at index n - 1.
            const int n = addMainBuilding({}, wing.data(), static_cast<int>(wing.size()));
            mainHeightsArray()[n - 1] = 15;
        }
        endMainBuildings();
        confirmMainBuildings();
        // The site line runs 5 units outside the wings on each side, a square of 70 by 70.
        const auto site = rect(x - 5, y - 5, x + 65, y + 65);
        setSiteFigure({}, site.data(), static_cast<int>(site.size()));
        setPlannedHeight(15);
        confirmSite();
        // Halfway across the courtyard and 10 units south of the north wing.
        regulationSettings().points = {{x + 30, y + 40}};
        std::string message;
        ASSERT_EQ(regulationDiagramsForExport(diagrams, message), 0) << message;
        ASSERT_EQ(diagrams.size(), 2u);
        // The request holds pointers into diagrams, so that vector must not grow, shrink or be
        // reassigned after this.
        for (const RegulationResult& d : diagrams) request.regulation.push_back(&d);
        // Leaves the regulation layers as the only content, so the tallies can be compared
        // exactly.
        request.dm = request.user = request.category = request.shadow = false;
    }

    std::vector<RegulationResult> diagrams;
    GisExportRequest request;
};

TEST_F(RegulationExport, RegionsKeepTheirHolesAndHoursInEveryFormat) {
    const RegulationResult& equalTime = diagrams[0];
    ASSERT_TRUE(equalTime.hasLines);
    // Without a hole in at least one region the test would not show that holes survive, so this is
    // asserted before exporting.
    bool hole = false;
    size_t regions = 0;
    for (const EqualTimeRegion& e : equalTime.regions) {
        regions += e.region.empty() ? 0 : 1;
        for (const RegionPolygon& p : e.region) hole = hole || p.rings.size() > 1;
    }
    ASSERT_TRUE(hole);
    ASSERT_EQ(diagrams[1].points.size(), 1u);
    // One feature per non-empty region, plus the 5 m and the 10 m line: four such regions give 6.
    const std::map<std::string, long> want = {{"regulation", static_cast<long>(regions + 2)},
                                              {"regulation_points", 1}};

    // The GeoPackage and the GeoJSON file give back every region ring for ring with its hours.
    for (const char* file : {"reg.gpkg", "reg.geojson"}) {
        SCOPED_TRACE(file);
        request.path = out(file);
        // Sets the request's format from the file extension as well as checking that it is known.
        ASSERT_TRUE(gisFormatOf(request.path, request.format));
        const GisResult result = exported(request);
        std::map<std::string, long> tally;
        for (const GisLayerTally& t : result.layers) tally[t.layer] = t.count;
        EXPECT_EQ(tally, want);
        auto ds = openRead(request.path);
        ASSERT_TRUE(ds);
        // The GeoPackage keeps lines and points in separate layers, while GeoJSON has one layer
        // with everything. The points are therefore counted in the loop for GeoJSON and from their
        // own layer for the GeoPackage.
        OGRLayer* layer =
            request.format == GisFormat::GeoPackage ? ds->GetLayerByName("regulation") : ds->GetLayer(0);
        ASSERT_NE(layer, nullptr);
        EXPECT_STREQ(layer->GetSpatialRef()->GetAuthorityCode(nullptr), "30169");
        size_t region = 0, lines = 0, points = 0;
        for (OGRFeature* raw; (raw = layer->GetNextFeature()) != nullptr;) {
            // Owned at once, because a fatal check in this loop returns early and would otherwise
            // leak the feature.
            std::unique_ptr<OGRFeature> f(raw);
            const std::string kind = f->GetFieldAsString("kind");
            if (kind == "equalTime") {
                while (equalTime.regions[region].region.empty()) ++region;
                // The cursor has just skipped empty regions, which are not exported, so features
                // must come in the order of the regions.
                const EqualTimeRegion& e = equalTime.regions[region++];
                EXPECT_DOUBLE_EQ(f->GetFieldAsDouble("hours"), e.hours);
                EXPECT_DOUBLE_EQ(f->GetFieldAsDouble("plane"), equalTime.settings.planeHeight);
                // A region is written as a multipolygon even when it has a single polygon.
                EXPECT_EQ(wkbFlatten(f->GetGeometryRef()->getGeometryType()), wkbMultiPolygon);
                expectSameRings(ringsOf(f->GetGeometryRef()), ringsOf(e.region));
            } else if (kind == "line5m" || kind == "line10m") {
                ++lines;
                expectSameRings(ringsOf(f->GetGeometryRef()),
                                ringsOf(kind == "line5m" ? equalTime.line5m : equalTime.line10m));
            } else {
                ASSERT_EQ(kind, "pointShadow");
                ++points;
                const PointShadow& p = diagrams[1].points[0];
                EXPECT_DOUBLE_EQ(f->GetFieldAsDouble("total"), p.total);
                // The intervals field is JSON text: a list of [start, end] pairs in the order of
                // the result.
                const auto intervals = nlohmann::json::parse(f->GetFieldAsString("intervals"));
                ASSERT_EQ(intervals.size(), p.intervals.size());
                for (size_t i = 0; i < p.intervals.size(); ++i) {
                    EXPECT_DOUBLE_EQ(intervals[i][0].get<double>(), p.intervals[i].start);
                    EXPECT_DOUBLE_EQ(intervals[i][1].get<double>(), p.intervals[i].end);
                }
            }
        }
        if (request.format == GisFormat::GeoPackage) {
            OGRLayer* pl = ds->GetLayerByName("regulation_points");
            ASSERT_NE(pl, nullptr);
            points = static_cast<size_t>(pl->GetFeatureCount());
        }
        // The cursor stops just past the last exported region. An empty region at the end is not
        // stepped over, so it is taken off: 4 regions with the last one empty leave the cursor at
        // 3.
        EXPECT_EQ(region, equalTime.regions.size() - (equalTime.regions.back().region.empty() ? 1 : 0));
        EXPECT_EQ(lines, 2u);
        EXPECT_EQ(points, 1u);
    }

    // A Shapefile holds the same rings (turned as that format turns them); the DXF draws every
    // ring as a closed polyline on the CAD layer "regulation".
    request.format = GisFormat::Shapefile;
    request.path = out("reg.shp");
    exported(request);
    // The layer name goes into the file name, as with the box export above.
    auto shp = openRead(out("reg_regulation.shp"));
    ASSERT_TRUE(shp);
    OGRLayer* layer = shp->GetLayer(0);
    ASSERT_EQ(layer->GetFeatureCount(), want.at("regulation"));
    for (OGRFeature* raw; (raw = layer->GetNextFeature()) != nullptr;) {
        std::unique_ptr<OGRFeature> f(raw);
        // Regions are found by their hours here instead of by position. The 5 m and 10 m features
        // match none, so they are covered by the feature count alone.
        const Region* expected = nullptr;
        for (const EqualTimeRegion& e : equalTime.regions)
            if (std::string(f->GetFieldAsString("kind")) == "equalTime" &&
                f->GetFieldAsDouble("hours") == e.hours)
                expected = &e.region;
        if (expected) expectSameRings(ringsOf(f->GetGeometryRef()), ringsOf(*expected));
    }
    request.format = GisFormat::Dxf;
    request.path = out("reg.dxf");
    exported(request);
    auto dxf = openRead(request.path);
    ASSERT_TRUE(dxf);
    std::map<std::string, long> read;
    OGRLayer* entities = dxf->GetLayer(0);
    for (OGRFeature* f; (f = entities->GetNextFeature()) != nullptr; OGRFeature::DestroyFeature(f)) {
        ++read[f->GetFieldAsString("Layer")];
        if (std::string(f->GetFieldAsString("Layer")) == "regulation") {
            ASSERT_EQ(wkbFlatten(f->GetGeometryRef()->getGeometryType()), wkbLineString);
            // DXF gives a ring back as a plain line, so closure is what still marks it as an
            // outline.
            EXPECT_TRUE(f->GetGeometryRef()->toLineString()->get_IsClosed());
        }
    }
    // Counts rings, not features: a region of one polygon with one hole is one feature in the
    // other formats and two polylines here.
    long rings = 0;
    for (const Region* region : {&equalTime.line5m, &equalTime.line10m})
        rings += static_cast<long>(ringsOf(*region).rings.size());
    for (const EqualTimeRegion& e : equalTime.regions)
        rings += static_cast<long>(ringsOf(e.region).rings.size());
    EXPECT_EQ(read, (std::map<std::string, long>{{"regulation", rings}, {"regulation_points", 1}}));
}

TEST(GisNames, FormatsAndReferenceSystems) {
    struct Case {
        const char* path;
        bool known;
        GisFormat format;
    };
    // The extension is matched without regard to case, and a name that is nothing but an extension
    // is not a known format. For the unknown cases the format column is only a filler and is not
    // compared.
    for (const Case& c :
         {Case{"a.gpkg", true, GisFormat::GeoPackage}, Case{"A.GeoJSON", true, GisFormat::GeoJson},
          Case{"x/y.shp", true, GisFormat::Shapefile}, Case{"b.dxf", true, GisFormat::Dxf},
          Case{"c.kml", true, GisFormat::Kml}, Case{"d.tab", false, GisFormat::GeoPackage},
          Case{".gpkg", false, GisFormat::GeoPackage}}) {
        GisFormat f = GisFormat::GeoPackage;
        EXPECT_EQ(gisFormatOf(c.path, f), c.known) << c.path;
        if (c.known) {
            EXPECT_EQ(f, c.format) << c.path;
        }
    }
    int code = 0;
    EXPECT_TRUE(parseEpsg("EPSG:6677", code));
    EXPECT_EQ(code, 6677);
    EXPECT_TRUE(parseEpsg("epsg:4326", code));
    // The prefix is accepted in either case, but at least one digit must follow it and nothing
    // other than digits.
    EXPECT_FALSE(parseEpsg("EPSG:", code));
    EXPECT_FALSE(parseEpsg("EPSG:12a", code));
    EXPECT_TRUE(knownEpsg(6677));
    // A well-formed number is not enough: the code must name an existing reference system.
    EXPECT_FALSE(knownEpsg(999999));
}

} // namespace
} // namespace solvane
