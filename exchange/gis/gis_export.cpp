// Export of the DM map, the user map, the category maps and the shadow study to GIS files.

#include "core/config/fields.h"
#include "core/config/tables.h"
#include "engine/catalog/catalog.h"
#include "engine/dm/dm_map.h"
#include "engine/layerfile/layer_file.h"
#include "exchange/gis/gis_internal.h"
#include "platform/files.h"
#include "platform/text.h"
#include "shadow/diagram/diagram.h"
#include "shadow/regulation/regulation_settings.h"
#include "shadow/regulation_view/regulation_view.h"
#include "shadow/study/shadow_study.h"
#include "usermap/category/category.h"
#include "usermap/display/user_display.h"
#include "usermap/store/record_codes.h"
#include "usermap/store/user_map.h"

#include <ogrsf_frmts.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <unistd.h>

namespace solvane {
namespace {

using gis::Dataset;
using gis::failWith;
using gis::Feature;
using gis::QuietErrors;

// Picks the OGR geometry type of a layer and decides which part of an OutFeature is read: points
// for Point and Line, points or the first polygon for Polygon, and the whole polygon list for
// MultiPolygon.
enum class Geom { Point, Line, Polygon, MultiPolygon };

// The defaults let a field list give just a name and a type. The width is passed on to OGR for
// Shapefiles only.
struct FieldSpec {
    std::string name;
    OGRFieldType type = OFTString;
    int width = 0; // Shapefile text width; 0: the driver's default (80)
    OGRFieldSubType subtype = OFSTNone;
};

// A layer is known everywhere by its position in the spec list: addSpec returns it, and Writer
// keeps a Slot at the same index. The list has to be complete before Writer::open copies it.
struct LayerSpec {
    std::string name;
    Geom geom = Geom::Line;
    std::vector<FieldSpec> fields;
    // DXF: polygons as closed polylines, one per ring, instead of filled hatches.
    bool dxfOutlines = false;
};

// One attribute value; a default Value is null.
struct Value {
    enum class Type { Null, Integer, Real, Text };
    Type type = Type::Null;
    long long integer = 0;
    double real = 0.0;
    std::string text;
    Value() = default;
    // The constructors take long long or double, and a plain int would be ambiguous between the
    // two. That is why callers cast integers to long long first.
    explicit Value(long long v) : type(Type::Integer), integer(v) {}
    explicit Value(double v) : type(Type::Real), real(v) {}
    explicit Value(std::string v) : type(Type::Text), text(std::move(v)) {}
};

using Ring = std::vector<PlanePoint>;
using Polygon = std::vector<Ring>; // the outer ring, then the holes

// Built in map coordinates by the Exporter and used up by Writer::write, which transforms the
// coordinates in place. The values are matched to fields by position alone, so their order must be
// that of the layer's field list.
struct OutFeature {
    std::vector<PlanePoint> points; // a point, a line or a polygon's only ring
    std::vector<Polygon> polygons;  // polygons with holes (MultiPolygon layers)
    std::vector<Value> values;      // one per field of the layer's spec
    std::string label;              // DXF: the text of a text entity (UTF-8)
    double labelAngle = 0.0;
    double labelHeight = 0.0;
};

// A stored float as the decimal it was entered as (0.3, not 0.30000001192...).
double decimalOf(float f) {
    char text[32];
    // to_chars gives the shortest decimal that reads back as the same float, and strtod makes the
    // nearest double of it: 0.3f becomes the text 0.3 and then the double 0.3. One byte of the
    // buffer is held back because to_chars writes no terminating zero and strtod needs one.
    const auto end = std::to_chars(text, text + sizeof text - 1, f).ptr;
    *end = '\0';
    return std::strtod(text, nullptr);
}

std::string utf8(std::string_view cp932) {
    return cp932ToUtf8Lossy(cp932);
}

// ---- Field lists of the layers ---------------------------------------------------------------

const std::vector<FieldSpec> kDmFields = {{"code", OFTInteger}, {"name", OFTString}, {"element", OFTInteger}};
// writeMesh fills the values in this order, so a field added or moved here needs the same change
// there.
const std::vector<FieldSpec> kDmPointFields = {
    {"code", OFTInteger}, {"name", OFTString}, {"element", OFTInteger}, {"angle", OFTReal}};
// Nine fields, for which writeMesh lists nine values in the same order.
const std::vector<FieldSpec> kDmTextFields = {
    {"code", OFTInteger}, {"name", OFTString},  {"element", OFTInteger},
    {"text", OFTString},  {"angle", OFTReal},   {"height", OFTReal},
    {"width", OFTReal},   {"spacing", OFTReal}, {"vertical", OFTInteger}};
const std::vector<FieldSpec> kBuildingFields = {{"code", OFTInteger}};
// colour is the second value of the record header, paint and line_no are decoded from the first,
// and style repeats that first value undecoded. Arrows and marks follow the same pattern.
const std::vector<FieldSpec> kShapeFields = {
    {"colour", OFTInteger}, {"paint", OFTInteger}, {"line_no", OFTInteger}, {"style", OFTInteger}};
const std::vector<FieldSpec> kArrowFields = {{"colour", OFTInteger},
                                             {"line_no", OFTInteger},
                                             {"line_type", OFTInteger},
                                             {"arrow_kind", OFTInteger},
                                             {"style", OFTInteger}};
const std::vector<FieldSpec> kMarkFields = {{"colour", OFTInteger}, {"white_out", OFTInteger},
                                            {"shape", OFTInteger},  {"line_no", OFTInteger},
                                            {"magnify", OFTReal},   {"style", OFTInteger}};
// vertical holds the record's direction unchanged here, while the DM texts reduce it to 0 or 1.
const std::vector<FieldSpec> kTextFields = {
    {"text", OFTString},    {"colour", OFTInteger},  {"line_no", OFTInteger}, {"vertical", OFTInteger},
    {"angle", OFTReal},     {"height", OFTReal},     {"width", OFTReal},      {"spacing", OFTReal},
    {"italic", OFTInteger}, {"base_angle", OFTReal}, {"incl_angle", OFTReal}, {"style", OFTInteger}};
const std::vector<FieldSpec> kSymbolFields = {{"symbol", OFTInteger},  {"colour", OFTInteger},
                                              {"line_no", OFTInteger}, {"size", OFTReal},
                                              {"angle", OFTReal},      {"style", OFTInteger}};
const std::vector<FieldSpec> kShadowFields = {{"kind", OFTString},   {"set", OFTString},
                                              {"index", OFTInteger}, {"hour", OFTInteger},
                                              {"plane", OFTInteger}, {"colour", OFTInteger}};
// The regulation diagram: equal-time regions (kind "equalTime") and the 5 m and 10 m lines
// ("line5m", "line10m") as multipolygons; the chosen points ("pointShadow") with their shadow
// intervals as a JSON list of [start, end] hours.
const std::vector<FieldSpec> kRegulationFields = {
    {"kind", OFTString}, {"hours", OFTReal}, {"plane", OFTReal}, {"colour", OFTInteger}};
// The width of 254 is the most that OGR's Shapefile driver gives a text field. The JSON subtype
// lets the GeoJSON driver write the intervals as a list instead of a quoted string.
const std::vector<FieldSpec> kRegulationPointFields = {
    {"kind", OFTString}, {"intervals", OFTString, 254, OFSTJSON}, {"total", OFTReal}, {"plane", OFTReal}};

// ---- Writer: the layers of one format ------------------------------------------------------------

const char* driverName(GisFormat f) {
    switch (f) {
    case GisFormat::GeoPackage:
        return "GPKG";
    case GisFormat::GeoJson:
        return "GeoJSON";
    case GisFormat::Shapefile:
        return "ESRI Shapefile";
    case GisFormat::Dxf:
        return "DXF";
    case GisFormat::Kml:
        return "KML";
    }
    return "";
}

OGRwkbGeometryType ogrType(Geom g) {
    switch (g) {
    case Geom::Point:
        return wkbPoint;
    case Geom::Line:
        return wkbLineString;
    case Geom::Polygon:
        return wkbPolygon;
    case Geom::MultiPolygon:
        return wkbMultiPolygon;
    }
    return wkbUnknown;
}

// Keeps one of three arrangements: a GeoPackage dataset with a table per layer inside one
// transaction, a GeoJSON or DXF dataset with one shared OGR layer, or a Shapefile dataset per
// layer. The calls go open, write for each feature, then finish; after a failure of any of them,
// abandon closes what is left. The reference system and the transformation are not owned and must
// outlive the writer; a null transformation writes the coordinates as they come.
class Writer {
public:
    Writer(GisFormat format, std::string folder, std::string fileName, OGRSpatialReference& srs,
           OGRCoordinateTransformation* transform)
        : format_(format), folder_(std::move(folder)), fileName_(std::move(fileName)), srs_(srs),
          transform_(transform) {}

    // GeoJSON and DXF write one OGR layer; its fields are known from all specs up front.
    int open(const std::vector<LayerSpec>& specs, GisResult& result) {
        specs_ = specs;
        layers_.clear();
        // The slots start without an OGR layer. layerFor makes it at the first feature, so a kind
        // with nothing in the box leaves no empty table or file set.
        layers_.resize(specs.size());
        if (format_ == GisFormat::Shapefile) return 0; // a dataset per layer, made on demand
        GDALDriver* driver = GetGDALDriverManager()->GetDriverByName(driverName(format_));
        if (!driver) return failWith(result, kGisWriteError, "GDAL にこの形式の書出し機能がありません");
        single_.reset(driver->Create(joinPath(folder_, fileName_).c_str(), 0, 0, 0, GDT_Unknown, nullptr));
        if (!single_) return failWith(result, kGisFileError, "書出しファイルを作成できません", true);
        if (format_ == GisFormat::GeoPackage) {
            // One transaction around all tables spares a commit for every insert and lets abandon
            // drop everything by a rollback.
            single_->StartTransaction();
            return 0;
        }
        const std::string layerName = format_ == GisFormat::Dxf ? "entities" : stemOf(fileName_);
        char** options = nullptr;
        if (format_ == GisFormat::GeoJson) options = CSLSetNameValue(options, "WRITE_NAME", "YES");
        // The geometry type is left open because points, lines and polygons of all specs go into
        // this one layer.
        shared_ = single_->CreateLayer(layerName.c_str(), format_ == GisFormat::Dxf ? nullptr : &srs_,
                                       wkbUnknown, options);
        CSLDestroy(options);
        if (!shared_) return failWith(result, kGisWriteError, "書出しレイヤを作成できません", true);
        // DXF entities have a fixed set of attributes, so no columns are made. The slots'
        // fieldIndex lists stay empty, and write therefore passes over the values.
        if (format_ == GisFormat::Dxf) return 0;
        // GeoJSON: "layer" and the union of all fields. A name that recurs with another type
        // becomes real when it is integer and real, else keeps its first type; OGR converts the
        // values.
        std::map<std::string, FieldSpec> unionSpec;
        for (const LayerSpec& l : specs_)
            for (const FieldSpec& f : l.fields) {
                // emplace leaves an earlier entry alone, and the iterator then points to it. plane
                // is an integer in the shadow fields and real in the regulation fields, so their
                // common column becomes real whichever comes first.
                auto [it, added] = unionSpec.emplace(f.name, f);
                const bool numbers = (it->second.type == OFTInteger || it->second.type == OFTReal) &&
                                     (f.type == OFTInteger || f.type == OFTReal);
                if (!added && numbers && f.type != it->second.type) it->second.type = OFTReal;
            }
        std::map<std::string, int> unionIndex;
        // Makes a column the first time its name is asked for and returns the same index
        // afterwards, so code, used by dm_lines and dm_points alike, is one column. A negative
        // result reports that OGR refused the field.
        auto addField = [&](const FieldSpec& given) -> int {
            auto it = unionIndex.find(given.name);
            if (it != unionIndex.end()) return it->second;
            auto u = unionSpec.find(given.name);
            const FieldSpec& f = u == unionSpec.end() ? given : u->second;
            OGRFieldDefn defn(f.name.c_str(), f.type);
            defn.SetSubType(f.subtype);
            if (shared_->CreateField(&defn) != OGRERR_NONE) return -1;
            const int index = shared_->GetLayerDefn()->GetFieldCount() - 1;
            unionIndex[f.name] = index;
            return index;
        };
        // Has to be created before the other columns: the slots below count on index 0 for it.
        if (addField({"layer", OFTString}) < 0)
            return failWith(result, kGisWriteError, "属性欄を作成できません", true);
        for (size_t i = 0; i < specs_.size(); ++i) {
            for (const FieldSpec& f : specs_[i].fields) {
                const int index = addField(f);
                if (index < 0) return failWith(result, kGisWriteError, "属性欄を作成できません", true);
                // Stored in the order of the spec's own fields, so that write can match a value to
                // its shared column by position.
                layers_[i].fieldIndex.push_back(index);
            }
            layers_[i].layerField = 0;
        }
        return 0;
    }

    // Gets the layer, sets the attributes, transforms the coordinates and hands the geometry to
    // OGR. A non-zero return is the code already stored in result. The feature is changed on the
    // way and must not be written a second time, as its coordinates would be transformed twice.
    int write(size_t spec, OutFeature& f, GisResult& result) {
        OGRLayer* layer = layerFor(spec, result);
        if (!layer) return result.code;
        Slot& slot = layers_[spec];
        Feature feature(OGRFeature::CreateFeature(layer->GetLayerDefn()));
        // Names the spec where layers share one OGR layer: the "layer" property in GeoJSON, the
        // CAD layer in DXF. Elsewhere the index is -1, because the table or file name tells it.
        if (slot.layerField >= 0) feature->SetField(slot.layerField, specs_[spec].name.c_str());
        for (size_t i = 0; i < f.values.size() && i < slot.fieldIndex.size(); ++i) {
            const int index = slot.fieldIndex[i];
            if (index < 0) continue;
            const Value& v = f.values[i];
            switch (v.type) {
            case Value::Type::Integer:
                feature->SetField(index, static_cast<GIntBig>(v.integer));
                break;
            case Value::Type::Real:
                feature->SetField(index, v.real);
                break;
            case Value::Type::Text:
                feature->SetField(index, v.text.c_str());
                break;
            case Value::Type::Null:
                feature->SetFieldNull(index);
                break;
            }
        }
        // A feature may carry its coordinates in points or in polygons, so both are transformed;
        // an empty list passes at once. After a failure the remaining rings are skipped.
        if (transform_) {
            bool ok = transformInPlace(f.points);
            for (Polygon& polygon : f.polygons)
                for (Ring& ring : polygon) ok = ok && transformInPlace(ring);
            if (!ok) return failWith(result, kGisWriteError, "座標を変換できません", true);
        }
        if (format_ == GisFormat::Dxf && !f.label.empty()) feature->SetStyleString(labelStyle(f).c_str());
        // One entity per ring: a closed polyline each.
        std::vector<OGRGeometry*> parts;
        if (format_ == GisFormat::Dxf && specs_[spec].dxfOutlines) {
            // A polygon with one hole gives two entities, the outer ring and the hole, both with
            // the same attributes.
            for (const Polygon& polygon : f.polygons)
                for (const Ring& ring : polygon) {
                    auto* line = new OGRLineString();
                    fill(*line, ring);
                    parts.push_back(line);
                }
        } else {
            parts.push_back(geometry(specs_[spec].geom, f));
        }
        bool created = true;
        for (OGRGeometry* part : parts) {
            // The feature takes over the part and frees the one before it. The loop goes on after
            // a failed CreateFeature because the remaining parts still need an owner.
            // CreateFeature can leave an id in the feature, so it is cleared to make the next ring
            // a new entity.
            feature->SetGeometryDirectly(part);
            feature->SetFID(OGRNullFID);
            created = created && layer->CreateFeature(feature.get()) == OGRERR_NONE;
        }
        if (!created)
            return failWith(result, kGisWriteError, "地物を書き出せません（" + specs_[spec].name + "）",
                            true);
        // Counts the feature once, even when it became several DXF entities. written() and the
        // tallies of finish use these counts.
        ++slot.count;
        return 0;
    }

    // Commits and closes every dataset. The files made, relative to the folder, in outputs().
    // indexed(features indexed so far, all features) reports the GeoPackage's index building and
    // may cancel it (false).
    int finish(GisResult& result, const std::function<bool(long, long)>& indexed) {
        bool ok = true;
        if (single_ && format_ == GisFormat::GeoPackage) {
            long all = 0, done = 0;
            for (const Slot& s : layers_) all += s.count;
            for (size_t i = 0; i < specs_.size() && ok; ++i) {
                // A layer without features was never created, so there is no table to index.
                if (!layers_[i].layer) continue;
                // Asked before each index with the features of the tables already done. Tables of
                // 100 and 300 features give 0 of 400, then 100 of 400, and 400 of 400 after the
                // commit.
                if (indexed && !indexed(done, all))
                    return failWith(result, kGisCancelled, "書出しを中止しました");
                done += layers_[i].count;
                const std::string sql = "SELECT CreateSpatialIndex('" + specs_[i].name + "', '" +
                                        layers_[i].layer->GetGeometryColumn() + "')";
                CPLErrorReset();
                // Success is read from GDAL's error state, which is why it is cleared just before.
                // The result set is of no interest and is only given back.
                single_->ReleaseResultSet(single_->ExecuteSQL(sql.c_str(), nullptr, nullptr));
                ok = CPLGetLastErrorType() < CE_Failure;
            }
            // Not reached by the commit when an index failed; the caller's abandon then rolls the
            // transaction back.
            ok = ok && single_->CommitTransaction() == OGRERR_NONE;
            if (ok && indexed && !indexed(all, all))
                return failWith(result, kGisCancelled, "書出しを中止しました");
        }
        // Closing writes what the drivers still hold; a failure shows as a GDAL error.
        CPLErrorReset();
        single_.reset();
        for (Slot& s : layers_) s.dataset.reset();
        ok = ok && CPLGetLastErrorType() < CE_Failure;
        if (!ok) return failWith(result, kGisWriteError, "書出しファイルを完成できません", true);
        // The tallies are filled only after every dataset has closed without an error. Specs that
        // received no feature and have no GeoPackage table are left out.
        for (size_t i = 0; i < specs_.size(); ++i)
            if (layers_[i].count > 0 || (format_ == GisFormat::GeoPackage && layers_[i].layer))
                result.layers.push_back({specs_[i].name, layers_[i].count});
        return 0;
    }

    // Drops what was written: a GeoPackage rolls its transaction back first, so that closing it
    // does not index the abandoned tables.
    long written() const {
        long n = 0;
        for (const Slot& s : layers_) n += s.count;
        return n;
    }

    // Also usable after a failed open or finish: a dataset that is already closed is null, and
    // resetting it again does nothing. The caller deletes the files themselves with the temporary
    // folder.
    void abandon() {
        if (single_ && format_ == GisFormat::GeoPackage) single_->RollbackTransaction();
        single_.reset();
        for (Slot& s : layers_) s.dataset.reset();
    }

private:
    struct Slot {
        OGRLayer* layer = nullptr;
        Dataset dataset; // Shapefile: one per layer
        // The OGR column of each field of the spec, in spec order; empty for DXF.
        std::vector<int> fieldIndex;
        int layerField = -1;
        long count = 0;
    };

    static std::string stemOf(const std::string& name) {
        // Cuts at the last dot only: "out.v2.shp" gives "out.v2". Used for the Shapefile names and
        // for the name of the GeoJSON layer.
        const size_t dot = name.rfind('.');
        return dot == std::string::npos ? name : name.substr(0, dot);
    }

    // Returns the OGR layer of a spec, making it at the first call. On null the failure is already
    // stored in result, so write can simply return result.code.
    OGRLayer* layerFor(size_t spec, GisResult& result) {
        Slot& slot = layers_[spec];
        if (slot.layer) return slot.layer;
        const LayerSpec& s = specs_[spec];
        if (shared_) {
            // From here on the first test answers for this slot, and the field lookup for DXF is
            // done once per spec.
            slot.layer = shared_;
            if (format_ == GisFormat::Dxf) slot.layerField = shared_->GetLayerDefn()->GetFieldIndex("Layer");
            return slot.layer;
        }
        GDALDataset* dataset = single_.get();
        char** options = nullptr;
        if (format_ == GisFormat::Shapefile) {
            GDALDriver* driver = GetGDALDriverManager()->GetDriverByName(driverName(format_));
            const std::string path = joinPath(folder_, stemOf(fileName_) + "_" + s.name + ".shp");
            slot.dataset.reset(driver ? driver->Create(path.c_str(), 0, 0, 0, GDT_Unknown, nullptr)
                                      : nullptr);
            if (!slot.dataset) {
                failWith(result, kGisFileError, "書出しファイルを作成できません", true);
                return nullptr;
            }
            dataset = slot.dataset.get();
            // The attribute texts are handed to OGR in UTF-8. The driver's default is a Latin code
            // page, which cannot hold the Japanese ones.
            options = CSLSetNameValue(options, "ENCODING", "UTF-8");
        }
        // The spatial index is built once the layer is complete (finish), so that an abandoned
        // export does not build it on closing.
        if (format_ == GisFormat::GeoPackage) options = CSLSetNameValue(options, "SPATIAL_INDEX", "NO");
        slot.layer = dataset->CreateLayer(s.name.c_str(), &srs_, ogrType(s.geom), options);
        CSLDestroy(options);
        if (!slot.layer) {
            failWith(result, kGisWriteError, "書出しレイヤを作成できません（" + s.name + "）", true);
            return nullptr;
        }
        for (const FieldSpec& f : s.fields) {
            OGRFieldDefn defn(f.name.c_str(), f.type);
            defn.SetSubType(f.subtype);
            if (format_ == GisFormat::Shapefile && f.width > 0) defn.SetWidth(f.width);
            if (slot.layer->CreateField(&defn) != OGRERR_NONE) {
                failWith(result, kGisWriteError, "属性欄を作成できません（" + s.name + "）", true);
                // Cleared so that a later call does not take a layer with some of its fields
                // missing for a finished one.
                slot.layer = nullptr;
                return nullptr;
            }
            // The index is taken from the position of the column just added, not looked up by
            // name, because a driver may store a changed name; Shapefile field names are cut to
            // ten characters.
            slot.fieldIndex.push_back(slot.layer->GetLayerDefn()->GetFieldCount() - 1);
        }
        return slot.layer;
    }

    // OGR wants x and y in separate arrays. The results are copied back only when the whole call
    // succeeded, so a failed list keeps its old coordinates.
    bool transformInPlace(std::vector<PlanePoint>& pts) const {
        if (pts.empty()) return true;
        std::vector<double> xs(pts.size()), ys(pts.size());
        for (size_t i = 0; i < pts.size(); ++i) xs[i] = pts[i].x, ys[i] = pts[i].y;
        if (!transform_->Transform(static_cast<int>(xs.size()), xs.data(), ys.data())) return false;
        for (size_t i = 0; i < pts.size(); ++i) pts[i] = {xs[i], ys[i]};
        return true;
    }

    static void fill(OGRSimpleCurve& curve, const std::vector<PlanePoint>& pts) {
        // FALSE skips clearing the new points, which is fine because each of them is set in the
        // next line.
        curve.setNumPoints(static_cast<int>(pts.size()), FALSE);
        for (size_t i = 0; i < pts.size(); ++i) curve.setPoint(static_cast<int>(i), pts[i].x, pts[i].y);
    }

    // The rings are given as the simple-features rule has them (outer counterclockwise, holes
    // clockwise); each driver turns them as its format wants.
    static OGRPolygon* polygonOf(const Polygon& rings) {
        auto* polygon = new OGRPolygon();
        for (const Ring& ring : rings) {
            auto* r = new OGRLinearRing();
            fill(*r, ring);
            // The polygon takes the ring over, as a multipolygon does its polygons below, so
            // freeing the outermost geometry frees them all.
            polygon->addRingDirectly(r);
        }
        return polygon;
    }

    // The caller owns the returned geometry until it gives it to a feature. The feature's
    // coordinates must already be transformed.
    static OGRGeometry* geometry(Geom g, const OutFeature& f) {
        const std::vector<PlanePoint>& pts = f.points;
        switch (g) {
        case Geom::Point:
            return new OGRPoint(pts.empty() ? 0.0 : pts[0].x, pts.empty() ? 0.0 : pts[0].y);
        case Geom::Line: {
            auto* line = new OGRLineString();
            fill(*line, pts);
            return line;
        }
        case Geom::Polygon:
            // A layer of simple polygons normally gets its only ring through points; a polygon
            // list takes precedence, and then its first polygon is used.
            return polygonOf(f.polygons.empty() ? Polygon{pts} : f.polygons.front());
        case Geom::MultiPolygon: {
            auto* multi = new OGRMultiPolygon();
            if (f.polygons.empty() && !pts.empty()) multi->addGeometryDirectly(polygonOf({pts}));
            for (const Polygon& p : f.polygons) multi->addGeometryDirectly(polygonOf(p));
            return multi;
        }
        }
        return nullptr;
    }

    // An OGR label style: the DXF writer makes a TEXT entity of it.
    static std::string labelStyle(const OutFeature& f) {
        std::string text;
        for (char c : f.label) {
            // The text stands between double quotes in the style string, so a quote or backslash
            // inside it needs a backslash in front; otherwise the label would end early.
            if (c == '"' || c == '\\') text += '\\';
            text += c;
        }
        char numbers[96];
        // Angle 30 and height 2.5 give ",a:30.000,s:2.500g)". The g makes the size a length in
        // ground units instead of a size on paper.
        std::snprintf(numbers, sizeof numbers, ",a:%.3f,s:%.3fg)", f.labelAngle, f.labelHeight);
        return "LABEL(f:\"Arial\",t:\"" + text + "\"" + numbers;
    }

    GisFormat format_;
    std::string folder_, fileName_;
    OGRSpatialReference& srs_;
    OGRCoordinateTransformation* transform_;
    std::vector<LayerSpec> specs_;
    std::vector<Slot> layers_;
    Dataset single_;
    // Owned by single_ and valid only while that is open. It is set for GeoJSON and DXF alone, and
    // layerFor recognises the shared arrangement by it.
    OGRLayer* shared_ = nullptr;
};

// ---- What is exported --------------------------------------------------------------------------

bool boxMeets(const GisBox& b, const PlanePoint* p, int n) {
    // An empty point list meets nothing, and the test keeps p[0] from being read. regionMeets
    // relies on it for a region without rings.
    if (n < 1) return false;
    double x0 = p[0].x, y0 = p[0].y, x1 = p[0].x, y1 = p[0].y;
    for (int i = 1; i < n; ++i) {
        x0 = std::min(x0, p[i].x), y0 = std::min(y0, p[i].y);
        x1 = std::max(x1, p[i].x), y1 = std::max(y1, p[i].y);
    }
    // Two boxes miss each other only when one lies wholly beyond a side of the other, so touching
    // edges count as meeting. The test uses the bounding box of the points: a slanting line that
    // passes just outside a corner may still be taken, and a record that is taken is written
    // whole, not clipped.
    return !(x1 < b.minX || x0 > b.maxX || y1 < b.minY || y0 > b.maxY);
}

bool closedRing(const PlanePoint* p, int n) {
    // Four points are the fewest a closed ring can have: a triangle with its first corner
    // repeated. The ends are compared exactly, so the smallest gap makes the outline open.
    return n >= 4 && p[0].x == p[n - 1].x && p[0].y == p[n - 1].y;
}

// The attribute file of a category: its column names (header fields after the key) and the
// fields of the first line of every key.
struct AttributeTable {
    std::vector<std::string> columns; // UTF-8, unique among the layer's fields
    // The key is the stored CP932 text, cut to kAttributeKeyBytes, while the fields are UTF-8. A
    // row may be shorter than the column list, which addKeyValues fills up with nulls.
    std::map<std::string, std::vector<std::string>> rows;
};

AttributeTable readAttributeTable(const std::string& directory, int categoryNumber,
                                  const std::vector<FieldSpec>& fixed) {
    AttributeTable t;
    const auto lines =
        readTextLines(joinPath(directory, attributeFileName(categoryNumber)), kAttributeLineBytes);
    // Without a file, or with an empty one, the table has no columns; the layer then still gets
    // its key and key_number fields.
    if (!lines || lines->empty()) return t;
    // Unique against the fields of every layer: a GeoJSON export holds them all in one table.
    std::set<std::string> taken;
    for (const FieldSpec& f : fixed) taken.insert(f.name);
    for (const auto* list :
         {&kDmTextFields, &kDmPointFields, &kBuildingFields, &kShapeFields, &kArrowFields, &kMarkFields,
          &kTextFields, &kSymbolFields, &kShadowFields, &kRegulationFields, &kRegulationPointFields})
        for (const FieldSpec& f : *list) taken.insert(f.name);
    taken.insert("layer");
    const std::string& header = lines->front();
    const FieldList h = splitLine(header);
    for (int i = 1; i < h.count; ++i) {
        std::string name = utf8(h.text(header, i));
        // A column without a heading is named after its position, so an empty third field after
        // the key becomes attr3.
        if (name.empty()) name = "attr" + std::to_string(i);
        std::string unique = name;
        // Tries _2, _3 and so on until the name is free. The heading "text" clashes with a text
        // field and becomes "text_2"; a second "text" in the same header becomes "text_3".
        for (int k = 2; taken.count(unique); ++k) unique = name + "_" + std::to_string(k);
        taken.insert(unique);
        t.columns.push_back(unique);
    }
    for (const std::string& line : *lines) {
        const FieldList f = splitLine(line);
        if (f.count < 1) continue;
        const std::string key = cutCp932(f.text(line, 0), kAttributeKeyBytes);
        if (t.rows.count(key)) continue;
        std::vector<std::string>& row = t.rows[key];
        for (int i = 1; i < f.count; ++i) row.push_back(utf8(f.text(line, i)));
    }
    return t;
}

// One user or category layer to export.
struct StoreLayer {
    size_t spec = 0;     // its LayerSpec
    size_t openSpec = 0; // shapes and buildings: where open outlines go
    UserObjectKind kind = UserObjectKind::Shape;
    std::string layer; // file name in the store
    // True when this kind carries the category's keys; the layer then has the fields key,
    // key_number and the attribute columns after its style fields.
    bool keys = false;
    AttributeTable attributes;
};

// One export from request to finished files. run() checks the request and owns the temporary
// folder, plan() fixes the layers, and writeAll() sends the records of each source through the
// Writer. An object serves for one run, because the spec and store lists and the step count only
// grow.
class Exporter {
public:
    Exporter(const GisExportRequest& r, GisResult& result) : r_(r), result_(result) {}

    int run() {
        GisFormat f = r_.format;
        if (f == GisFormat::Kml) return failWith(result_, kGisBadRequest, "KML への書出しはできません");
        box_ = r_.whole ? wholeBox() : r_.box;
        // Written as negated comparisons so that a box with a NaN side is refused too, along with
        // empty and reversed ones.
        if (!(box_.maxX > box_.minX) || !(box_.maxY > box_.minY))
            return failWith(result_, kGisBadRequest, "書出し範囲に広がりがありません");
        gis::ensureGdal();
        QuietErrors quiet;
        map_ = gis::referenceSystem(kMapEpsg);
        target_ = gis::referenceSystem(r_.epsg);
        if (!map_ || !target_)
            return failWith(result_, kGisBadRequest,
                            "座標参照系 EPSG:" + std::to_string(r_.epsg) + " は使えません");
        // In the map's own system the transformation stays null, and the writer then leaves the
        // coordinates as they are.
        if (r_.epsg != kMapEpsg) {
            transform_ = gis::makeTransform(*map_, *target_);
            if (!transform_)
                return failWith(result_, kGisBadRequest,
                                "EPSG:" + std::to_string(r_.epsg) + " への座標変換ができません", true);
        }
        // Must come before the writer is opened, which copies the specs and, for GeoJSON, makes
        // its columns from them.
        plan();

        const std::filesystem::path target(r_.path);
        std::string folder = target.parent_path().string();
        if (folder.empty()) folder = ".";
        // The folder is made beside the target so that both are on one file system, which a rename
        // needs. mkdtemp replaces the six X in the string itself, so temp holds the real name
        // afterwards.
        std::string temp = joinPath(folder, ".gis-export-XXXXXX");
        if (!::mkdtemp(temp.data()))
            return failWith(result_, kGisFileError, "書出し先のフォルダに書き込めません");
        Writer writer(f, temp, target.filename().string(), *target_, transform_.get());
        int rc = writer.open(specs_, result_);
        if (rc == 0) rc = writeAll(writer);
        // Tested before finish, so a box without records ends as a refused request and no empty
        // file reaches the target folder.
        if (rc == 0 && writer.written() == 0)
            rc = failWith(result_, kGisBadRequest, "書出し範囲に書き出す地物がありません");
        if (rc == 0)
            rc = writer.finish(result_, [this](long done, long all) {
                // The indexes take the second half of the bar, by features.
                const int at =
                    base_ + (all > 0 ? static_cast<int>(static_cast<double>(indexSteps_) * done / all) : 0);
                return !r_.progress || r_.progress(at, total_);
            });
        // Closes the datasets of a failed run before their folder is deleted. On success finish
        // has closed them, which has to happen before the files are moved.
        if (rc != 0) writer.abandon();
        if (rc == 0) rc = moveInto(temp, folder);
        // The folder is removed after success and failure alike. An error here is ignored, since
        // it does not change the outcome of the export.
        std::error_code ec;
        std::filesystem::remove_all(temp, ec);
        // finish fills the tallies before the files are moved, so a failed move would otherwise
        // report layers as written.
        if (rc != 0) result_.layers.clear();
        return rc;
    }

private:
    static GisBox wholeBox() {
        const MeshRect m = wholeMapExtent();
        return {m.minX, m.minY, m.maxX, m.maxY};
    }

    size_t addSpec(std::string name, Geom g, std::vector<FieldSpec> fields) {
        specs_.push_back({std::move(name), g, std::move(fields)});
        return specs_.size() - 1;
    }

    void plan() {
        if (r_.dm) {
            dmLines_ = addSpec("dm_lines", Geom::Line, kDmFields);
            dmAreas_ = addSpec("dm_areas", Geom::Polygon, kDmFields);
            dmAreasOpen_ = addSpec("dm_areas_open", Geom::Line, kDmFields);
            dmPoints_ = addSpec("dm_points", Geom::Point, kDmPointFields);
            dmTexts_ = addSpec("dm_texts", Geom::Point, kDmTextFields);
            for (int i = 0; i < featureNameCount(); ++i) {
                const FeatureName& n = featureNameTable().rows[static_cast<size_t>(i)];
                // The names are converted once here, and nameOf looks them up for each record.
                // emplace keeps the first name when a code occurs twice.
                names_.emplace(n.featureCode, utf8(n.name));
            }
        }
        const std::string& dir = userMapDirectory();
        if (r_.user) {
            addStore("user", dir, UserObjectKind::Building, kUserBuildingLayer, false, 0);
            addStore("user", dir, UserObjectKind::Shape, kUserShapeLayer, false, 0);
            addStore("user", dir, UserObjectKind::Arrow, kUserArrowLayer, false, 0);
            addStore("user", dir, UserObjectKind::Mark, kUserMarkLayer, false, 0);
            addStore("user", dir, UserObjectKind::Text, kUserTextLayer, false, 0);
            addStore("user", dir, UserObjectKind::Symbol, kUserSymbolLayer, false, 0);
        }
        if (r_.category) {
            for (const CategoryEntry& c : categoryList()) {
                const std::string prefix = "category" + std::to_string(c.number);
                // Asked for shapes, arrows and symbols; marks and texts of a category are added
                // without keys.
                auto keyed = [&](CategoryLayerKind k) { return carriesKeys(c.kind, k); };
                addStore(prefix, dir, UserObjectKind::Shape,
                         categoryLayerName(c.number, CategoryLayerKind::Shape),
                         keyed(CategoryLayerKind::Shape), c.number);
                addStore(prefix, dir, UserObjectKind::Arrow,
                         categoryLayerName(c.number, CategoryLayerKind::Arrow),
                         keyed(CategoryLayerKind::Arrow), c.number);
                addStore(prefix, dir, UserObjectKind::Mark,
                         categoryLayerName(c.number, CategoryLayerKind::Mark), false, c.number);
                addStore(prefix, dir, UserObjectKind::Text,
                         categoryLayerName(c.number, CategoryLayerKind::Text), false, c.number);
                addStore(prefix, dir, UserObjectKind::Symbol,
                         categoryLayerName(c.number, CategoryLayerKind::Symbol),
                         keyed(CategoryLayerKind::Symbol), c.number);
            }
        }
        if (r_.shadow) {
            shadowAreas_ = addSpec("shadow_areas", Geom::Polygon, kShadowFields);
            shadowLines_ = addSpec("shadow_lines", Geom::Line, kShadowFields);
        }
        if (!r_.regulation.empty()) {
            regulationAreas_ = addSpec("regulation", Geom::MultiPolygon, kRegulationFields);
            // The equal-time lines are lines on a drawing, as on the printed diagram; hatches
            // would cover the map under them.
            specs_[regulationAreas_].dxfOutlines = true;
            regulationPoints_ = addSpec("regulation_points", Geom::Point, kRegulationPointFields);
        }
    }

    void addStore(const std::string& prefix, const std::string& dir, UserObjectKind kind, std::string layer,
                  bool keys, int categoryNumber) {
        // Indexed by the value of UserObjectKind, so the order of the words must follow that of
        // the enumerators.
        static const char* const kSuffix[] = {"buildings", "shapes", "arrows", "marks", "texts", "symbols"};
        StoreLayer s;
        s.kind = kind;
        s.layer = std::move(layer);
        s.keys = keys;
        std::vector<FieldSpec> fields;
        // Buildings, shapes and marks keep this default; the other kinds set their own geometry in
        // the switch.
        Geom g = Geom::Polygon;
        switch (kind) {
        case UserObjectKind::Building:
            fields = kBuildingFields;
            break;
        case UserObjectKind::Shape:
            fields = kShapeFields;
            break;
        case UserObjectKind::Arrow:
            fields = kArrowFields, g = Geom::Line;
            break;
        case UserObjectKind::Mark:
            fields = kMarkFields;
            break;
        case UserObjectKind::Text:
            fields = kTextFields, g = Geom::Point;
            break;
        case UserObjectKind::Symbol:
            fields = kSymbolFields, g = Geom::Point;
            break;
        }
        if (keys) {
            fields.push_back({"key", OFTString});
            fields.push_back({"key_number", OFTInteger});
            // Called with the style and key fields already in the list, so that a column of the
            // attribute file cannot take the name of one of them.
            s.attributes = readAttributeTable(dir, categoryNumber, fields);
            for (const std::string& c : s.attributes.columns) fields.push_back({c, OFTString, 254});
        }
        const std::string name = prefix + "_" + kSuffix[static_cast<int>(kind)];
        s.spec = addSpec(name, g, fields);
        // For category 3 this gives category3_shapes and, for outlines that do not close,
        // category3_shapes_open with the same fields. Marks are polygons too but need no such
        // layer, because writeStoreLayer builds their outlines and drops the ones that are too
        // short.
        if (kind == UserObjectKind::Shape || kind == UserObjectKind::Building)
            s.openSpec = addSpec(name + "_open", Geom::Line, fields);
        stores_.push_back(std::move(s));
    }

    int writeAll(Writer& w) {
        std::vector<std::string> meshes;
        if (r_.dm) {
            // Meshes that only touch the box may still hold records that reach into it.
            const MeshRect window{box_.minX - 1.0, box_.minY - 1.0, box_.maxX + 1.0, box_.maxY + 1.0};
            // Sized to the full mesh capacity, as selectMeshes gets a bare pointer; count then
            // tells how many entries are in use.
            std::vector<std::uint16_t> list(kMeshCapacity);
            int count = 0;
            if (selectMeshes(window, 1, count, list.data()) < 0)
                return failWith(result_, kGisFileError, "地図データの目録を読めません");
            meshDirectories(list.data(), count, meshes);
        }
        // One step for each mesh and each store layer, and one each for the shadow study and the
        // regulation diagrams. This must agree with the calls of step() below.
        total_ = static_cast<int>(meshes.size() + stores_.size()) + (r_.shadow ? 1 : 0) +
                 (r_.regulation.empty() ? 0 : 1);
        // A GeoPackage builds its spatial indexes at the end, about as long as the writing.
        indexSteps_ = r_.format == GisFormat::GeoPackage ? total_ : 0;
        // With 17 writing steps a GeoPackage has base_ 17 and total_ 34. When 200 of 400 features
        // are indexed, run() reports 17 + 8 = 25 of 34, the half step being cut off. For other
        // formats base_ and total_ are equal.
        base_ = total_;
        total_ += indexSteps_;
        for (const std::string& mesh : meshes) {
            if (int rc = writeMesh(w, mesh); rc != 0) return rc;
            if (int rc = step(); rc != 0) return rc;
        }
        for (const StoreLayer& s : stores_) {
            if (int rc = writeStoreLayer(w, s); rc != 0) return rc;
            if (int rc = step(); rc != 0) return rc;
        }
        if (r_.shadow) {
            if (int rc = writeShadow(w); rc != 0) return rc;
            if (int rc = step(); rc != 0) return rc;
        }
        if (!r_.regulation.empty()) {
            if (int rc = writeRegulation(w); rc != 0) return rc;
            if (int rc = step(); rc != 0) return rc;
        }
        return 0;
    }

    int step() {
        ++done_;
        // Without a callback the export cannot be cancelled. Otherwise a false answer becomes an
        // ordinary failure code, which travels up to run() and leads to the clean-up there.
        if (r_.progress && !r_.progress(done_, total_))
            return failWith(result_, kGisCancelled, "書出しを中止しました");
        return 0;
    }

    std::string nameOf(int code) const {
        auto it = names_.find(code);
        return it == names_.end() ? std::string() : it->second;
    }

    int writeMesh(Writer& w, const std::string& dir) {
        // Shared by the visitors of all four layers. A failed write is kept here, since a visitor
        // itself can answer only true or false, and the next layer is read only while it is 0.
        int rc = 0;
        auto lineVisitor = [&](bool area) {
            // area is a parameter of the outer lambda and gone when the visitor runs, so it is
            // copied; the rest belongs to writeMesh and can be held by reference.
            return [&, area](int, std::int8_t, const LineRecordHeader& h, const PlanePoint* p) {
                const int n = h.pointCount;
                // True means go on with the next record: one that is too short or outside the box
                // is passed over, not an error.
                if (n < 2 || !boxMeets(box_, p, n)) return true;
                OutFeature f;
                f.points.assign(p, p + n);
                f.values = {Value(static_cast<long long>(h.second)), Value(nameOf(h.second)),
                            Value(static_cast<long long>(h.first))};
                // Records of the line layer go to dm_lines, closed or not. Only area records are
                // divided into polygons and open outlines.
                const size_t spec = !area ? dmLines_ : closedRing(p, n) ? dmAreas_ : dmAreasOpen_;
                rc = w.write(spec, f, result_);
                return rc == 0;
            };
        };
        readLineLayer(dir, kDmLineLayer, RecordFilter::Live, lineVisitor(false));
        if (rc == 0) readLineLayer(dir, kDmAreaLayer, RecordFilter::Live, lineVisitor(true));
        if (rc == 0)
            readPointLayer(dir, kDmPointLayer, RecordFilter::Live,
                           [&](int, std::int8_t, const PointRecord& r) {
                               const PlanePoint p{r.x, r.y};
                               if (!boxMeets(box_, &p, 1)) return true;
                               OutFeature f;
                               f.points = {p};
                               f.values = {Value(static_cast<long long>(r.second)), Value(nameOf(r.second)),
                                           Value(static_cast<long long>(r.first)), Value(decimalOf(r.angle))};
                               rc = w.write(dmPoints_, f, result_);
                               return rc == 0;
                           });
        if (rc == 0)
            readTextLayer(dir, kDmTextLayer, RecordFilter::Live, [&](int, std::int8_t, const TextRecord& r) {
                const PlanePoint p{r.x, r.y};
                if (!boxMeets(box_, &p, 1)) return true;
                OutFeature f;
                f.points = {p};
                f.label = utf8(r.text);
                // The label values shape the DXF text entity; the attribute fields below get the
                // same numbers through decimalOf. The label is set for every format, but write
                // turns it into a style for DXF alone.
                f.labelAngle = r.angle;
                f.labelHeight = r.height;
                f.values = {Value(static_cast<long long>(r.second)),
                            Value(nameOf(r.second)),
                            Value(static_cast<long long>(r.first)),
                            Value(f.label),
                            Value(decimalOf(r.angle)),
                            Value(decimalOf(r.height)),
                            Value(decimalOf(r.width)),
                            Value(decimalOf(r.spacing)),
                            Value(static_cast<long long>(r.direction > 0 ? 1 : 0))};
                rc = w.write(dmTexts_, f, result_);
                return rc == 0;
            });
        return rc;
    }

    void addKeyValues(const StoreLayer& s, const std::vector<KeyRecord>& keys, int recordNumber,
                      std::vector<Value>& values) const {
        // For a keyed layer the same number of values is added whatever is found, nulls included,
        // because write matches them by position. With three columns and a row of one field the
        // result is that field and two nulls.
        if (!s.keys) return;
        // Record numbers start at 1, so record 1 has keys[0]. A number without a key record gives
        // a null key and key number.
        const KeyRecord* k = recordNumber >= 1 && recordNumber <= static_cast<int>(keys.size())
                                 ? &keys[recordNumber - 1]
                                 : nullptr;
        values.push_back(k ? Value(utf8(k->keyText)) : Value());
        values.push_back(k ? Value(static_cast<long long>(k->keyNumber)) : Value());
        const std::vector<std::string>* row = nullptr;
        // A key text of one byte or none is not looked up in the attribute file; its columns stay
        // null.
        if (k && k->keyText.size() > 1) {
            auto it = s.attributes.rows.find(k->keyText);
            if (it != s.attributes.rows.end()) row = &it->second;
        }
        for (size_t i = 0; i < s.attributes.columns.size(); ++i)
            values.push_back(row && i < row->size() ? Value((*row)[i]) : Value());
    }

    int writeStoreLayer(Writer& w, const StoreLayer& s) {
        const std::string& dir = userMapDirectory();
        std::vector<KeyRecord> keys;
        // The keys of the whole layer are read first and picked by record number, so records
        // skipped for lying outside the box do not shift the others.
        if (s.keys) readKeyRecords(dir, s.layer, keys, kUserLayerRecordCapacity);
        int rc = 0;
        // Short forms for the value lists: integers of any width, doubles, and stored floats,
        // which go through decimalOf.
        auto ll = [](long long v) { return Value(v); };
        auto dd = [](double v) { return Value(v); };
        auto ff = [](float v) { return Value(decimalOf(v)); };
        if (s.kind == UserObjectKind::Text) {
            readTextLayer(
                dir, s.layer, RecordFilter::Live,
                [&](int number, std::int8_t, const TextRecord& r) {
                    const PlanePoint p{r.x, r.y};
                    if (!boxMeets(box_, &p, 1)) return true;
                    // The first value of a text record packs the italic setting. The decoded parts
                    // and the raw number, as style, are both exported.
                    const ItalicAngles it = decodeItalicCode(r.first);
                    OutFeature f;
                    f.points = {p};
                    f.label = utf8(r.text);
                    f.labelAngle = r.angle;
                    f.labelHeight = r.height;
                    f.values = {Value(f.label), ll(r.second),     ll(r.lineNumber),     ll(r.direction),
                                ff(r.angle),    ff(r.height),     ff(r.width),          ff(r.spacing),
                                ll(it.italic),  dd(it.baseAngle), dd(it.includedAngle), ll(r.first)};
                    addKeyValues(s, keys, number, f.values);
                    rc = w.write(s.spec, f, result_);
                    return rc == 0;
                },
                kUserLayerLimits);
            return rc;
        }
        if (s.kind == UserObjectKind::Symbol) {
            readPointLayer(
                dir, s.layer, RecordFilter::Live,
                [&](int number, std::int8_t, const PointRecord& r) {
                    const PlanePoint p{r.x, r.y};
                    if (!boxMeets(box_, &p, 1)) return true;
                    OutFeature f;
                    f.points = {p};
                    f.values = {ll(r.symbolNumber),
                                ll(r.second),
                                ll(symbolLineNumber(r.first)),
                                dd(symbolSizeMetres(r.first)),
                                ff(r.angle),
                                ll(r.first)};
                    addKeyValues(s, keys, number, f.values);
                    rc = w.write(s.spec, f, result_);
                    return rc == 0;
                },
                kUserLayerLimits);
            return rc;
        }
        readLineLayer(
            dir, s.layer, RecordFilter::Live,
            [&](int number, std::int8_t, const LineRecordHeader& h, const PlanePoint* p) {
                const int n = h.pointCount;
                if (n < 2 || !boxMeets(box_, p, n)) return true;
                OutFeature f;
                // Starts with the layer for closed outlines and is changed below for open shapes
                // and buildings.
                size_t spec = s.spec;
                switch (s.kind) {
                case UserObjectKind::Building:
                    f.values = {ll(h.second)};
                    break;
                case UserObjectKind::Shape: {
                    const ShapeStyle st = decodeShapeStyle(h.first);
                    f.values = {ll(h.second), ll(st.paintCode), ll(st.lineNumber), ll(h.first)};
                    break;
                }
                case UserObjectKind::Arrow: {
                    const ArrowStyle st = decodeArrowStyle(h.first);
                    f.values = {ll(h.second), ll(st.lineNumber), ll(st.lineType), ll(st.arrowKind),
                                ll(h.first)};
                    break;
                }
                case UserObjectKind::Mark: {
                    const MarkStyle st = decodeMarkStyle(h.first);
                    f.values = {ll(h.second),      ll(st.whiteOut),      ll(st.shape),
                                ll(st.lineNumber), dd(st.magnification), ll(h.first)};
                    break;
                }
                default:
                    break;
                }
                if (s.kind == UserObjectKind::Mark) {
                    // A mark's record does not hold its outline; it is worked out from the style
                    // value and the stored points. The box test above used the stored points.
                    // Fewer than four points cannot close a ring, so such a mark is skipped.
                    f.points = markRecordOutline(h.first, std::vector<PlanePoint>(p, p + n));
                    if (f.points.size() < 4) return true;
                } else {
                    f.points.assign(p, p + n);
                    // Arrows are lines whether they close or not, so they never move to another
                    // layer.
                    if (s.kind != UserObjectKind::Arrow && !closedRing(p, n)) spec = s.openSpec;
                }
                addKeyValues(s, keys, number, f.values);
                rc = w.write(spec, f, result_);
                return rc == 0;
            },
            kUserLayerLimits);
        return rc;
    }

    int writeShadow(Writer& w) {
        int rc = 0;
        forEachStudyOutline(shadowStudy(), [&](const StudyOutline& o) {
            // The callback returns nothing and so cannot stop the walk; after a failed write it
            // passes over the remaining outlines, which keeps the first error code.
            if (rc != 0 || o.count < 2 || !boxMeets(box_, o.points, o.count)) return;
            const bool area = o.kind == StudyOutlineKind::Shadow || o.kind == StudyOutlineKind::CliffShadow;
            OutFeature f;
            f.points.assign(o.points, o.points + o.count);
            // A shadow given as three corners gets its first point again and has the four points
            // of a ring. With two points it has three after this and is dropped by the next test.
            if (area && !closedRing(o.points, o.count)) f.points.push_back(o.points[0]);
            if (area && f.points.size() < 4) return;
            const char* set = studyOutlineSetName(o.set);
            f.values = {Value(std::string(studyOutlineKindName(o.kind))),
                        set ? Value(std::string(set)) : Value(),
                        Value(static_cast<long long>(o.index)),
                        o.hour >= 0 ? Value(static_cast<long long>(o.hour)) : Value(),
                        o.plane >= 0 ? Value(static_cast<long long>(o.plane)) : Value(),
                        Value(static_cast<long long>(o.colour))};
            rc = w.write(area ? shadowAreas_ : shadowLines_, f, result_);
        });
        return rc;
    }

    // A region meets the box when the bounding box of its outer rings does.
    bool regionMeets(const Region& region) const {
        // All outer rings are put into one box, so a region with parts on either side of the
        // export box counts as meeting it. The region is then written whole.
        std::vector<PlanePoint> outer;
        for (const RegionPolygon& p : region)
            if (!p.rings.empty()) outer.insert(outer.end(), p.rings[0].begin(), p.rings[0].end());
        return boxMeets(box_, outer.data(), static_cast<int>(outer.size()));
    }

    int writeRegion(Writer& w, const Region& region, std::vector<Value> values) {
        // A region outside the box is no error: 0 is returned and nothing is counted.
        if (!regionMeets(region)) return 0;
        OutFeature f;
        for (const RegionPolygon& p : region)
            if (!p.rings.empty()) f.polygons.push_back(p.rings);
        f.values = std::move(values);
        return w.write(regulationAreas_, f, result_);
    }

    // As the shadow command's GeoJSON has them: the equal-time regions with their hours and
    // colours, the two lines, the points with their intervals and total hours.
    int writeRegulation(Writer& w) {
        for (const RegulationResult* r : r_.regulation) {
            const Value plane(r->settings.planeHeight);
            for (size_t k = 0; k < r->regions.size(); ++k) {
                const EqualTimeRegion& e = r->regions[k];
                // The colour depends on the region's place in the list, so regions must be counted
                // in their original order, including those outside the box.
                const Value colour(static_cast<long long>(equalTimeColour(static_cast<int>(k))));
                if (int rc = writeRegion(w, e.region,
                                         {Value(std::string("equalTime")), Value(e.hours), plane, colour});
                    rc != 0)
                    return rc;
            }
            if (r->hasLines) {
                for (const auto& [kind, line] :
                     {std::pair{"line5m", &r->line5m}, std::pair{"line10m", &r->line10m}})
                    if (int rc = writeRegion(w, *line, {Value(std::string(kind)), Value(), plane, Value()});
                        rc != 0)
                        return rc;
            }
            for (const PointShadow& p : r->points) {
                if (!boxMeets(box_, &p.at, 1)) continue;
                nlohmann::json intervals = nlohmann::json::array();
                // Each interval becomes a pair in the list: shadow from 8 to 9.5 and from 14 to 15
                // gives two pairs. A point without shadow has an empty list and is still written.
                for (const ShadowInterval& i : p.intervals) intervals.push_back({i.start, i.end});
                OutFeature f;
                f.points = {p.at};
                f.values = {Value(std::string("pointShadow")), Value(intervals.dump()), Value(p.total),
                            plane};
                if (int rc = w.write(regulationPoints_, f, result_); rc != 0) return rc;
            }
        }
        return 0;
    }

    // Moves every file of the temporary folder into place.
    int moveInto(const std::string& temp, const std::string& folder) {
        std::error_code ec;
        // A Shapefile export leaves several files here, the other formats usually one. The loop
        // moves whatever the drivers made, without knowing their names.
        for (const auto& entry : std::filesystem::directory_iterator(temp, ec)) {
            const std::filesystem::path to = std::filesystem::path(folder) / entry.path().filename();
            // On POSIX systems a rename replaces an existing file of that name in one step.
            std::filesystem::rename(entry.path(), to, ec);
            if (ec) return failWith(result_, kGisFileError, "書出しファイルを置けません: " + to.string());
        }
        // Reached with an error when the folder could not be listed: the iterator then equals the
        // end, and the loop body does not run.
        if (ec) return failWith(result_, kGisFileError, "書出しファイルを置けません");
        return 0;
    }

    // Neither the request nor the result is copied; both belong to the caller of exportGis and
    // outlive the run.
    const GisExportRequest& r_;
    GisResult& result_;
    GisBox box_;
    std::unique_ptr<OGRSpatialReference> map_, target_;
    gis::Transform transform_;
    std::vector<LayerSpec> specs_;
    std::vector<StoreLayer> stores_;
    std::map<int, std::string> names_;
    // Positions in specs_, set by plan() only for the kinds requested. Their starting value 0 is
    // itself a valid position, so each may be used only when its kind was requested; otherwise
    // features would land in the first layer.
    size_t dmLines_ = 0, dmAreas_ = 0, dmAreasOpen_ = 0, dmPoints_ = 0, dmTexts_ = 0;
    size_t shadowAreas_ = 0, shadowLines_ = 0, regulationAreas_ = 0, regulationPoints_ = 0;
    int done_ = 0, total_ = 0, base_ = 0, indexSteps_ = 0;
};

} // namespace

int exportGis(const GisExportRequest& request, GisResult& result) {
    // Clears what an earlier run left in the caller's object, as the tallies are only ever
    // appended.
    result = {};
    Exporter e(request, result);
    return e.run();
}

int regulationDiagramsForExport(std::vector<RegulationResult>& out, std::string& message) {
    out.clear();
    const RegulationSettings& settings = regulationSettings();
    // A result of its own for each computation, moved into the list once it has succeeded.
    RegulationResult equalTime;
    if (computeRegulation(shadowStudy(), settings, RegulationDiagram::EqualTime, equalTime, message) < 0)
        return -1;
    out.push_back(std::move(equalTime));
    // Point shadows are a second diagram, added only when points are chosen. If computing them
    // fails, out still holds the first diagram, so callers must go by the return value and not by
    // the list.
    if (!settings.points.empty()) {
        RegulationResult points;
        if (computeRegulation(shadowStudy(), settings, RegulationDiagram::Points, points, message) < 0)
            return -1;
        out.push_back(std::move(points));
    }
    return 0;
}

} // namespace solvane
