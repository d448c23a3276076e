// Import of GIS and CAD layers into the user map or a category map.
//
// Pass 1 reads every feature of the chosen layers, reprojects it into the map's plane and turns
// it into store records, checking everything a record needs (geometry, extent, point counts,
// texts, keys) and the layers' capacities. Pass 2 appends the records; when an append fails,
// the records appended so far are flagged deleted again (and purged where the layer held no
// deleted record of its own before), so the import leaves nothing behind.

#include "engine/font/stroke_font.h"
#include "engine/layerfile/layer_file.h"
#include "exchange/gis/gis_internal.h"
#include "platform/text.h"
#include "usermap/category/category.h"
#include "usermap/import/import.h"
#include "usermap/journal/journal.h"
#include "usermap/store/record_codes.h"
#include "usermap/store/user_map.h"

#include <ogrsf_frmts.h>

#include <cmath>
#include <map>

namespace solvane {
namespace {

using gis::Dataset;
using gis::failWith;
using gis::Feature;
using gis::QuietErrors;

// Reads vector features through GDAL/OGR and stores them as line, point and text records, some
// with keys. importGis runs one Importer: run picks the target, then readLayer, readFeature and
// addGeometry turn feature parts into Pending entries, whose Kind decides the layer and style
// rules. checkCapacity weighs those entries against the target layers and writeAll appends them,
// calling rollBack on failure or cancellation. The reading steps share transform_, the field
// indices, key_ and current_, which must be set before addGeometry runs. No record is appended
// until all chosen layers have been read. listGisLayers describes a file's layers without
// importing.
enum class Kind { Shape, Building, Arrow, Symbol, Text };

// One record to be written, made from one simple geometry. The kind tells which members count:
// points for shapes, buildings and arrows, symbol for symbols, text for annotations. It holds
// copies, because the OGR feature is gone by the time append runs.
struct Pending {
    Kind kind = Kind::Shape;
    std::vector<PlanePoint> points; // line records
    PointRecord symbol;
    TextRecord text;
    std::string key;                  // CP932, keyed kinds only
    int building = kBuildingOrdinary; // user buildings: 3001 普通 or 3002 堅牢
    bool ownStyle = false;            // style and colour of the feature's own fields
    // Read by append only when ownStyle is set, and then for shapes, arrows and symbols. An
    // annotation carries its style inside its text record instead.
    std::int32_t style = 0, colour = 0;
};

// The fields the export writes with the store's values; a layer that has them (a user or
// category layer exported before) comes back in its own look.
struct StyleFields {
    // Field indices in the current layer's definition; -1 means the layer has no usable field of
    // that name. After readLayer, style and colour are either both set or both -1.
    int style = -1, colour = -1, lineNumber = -1, vertical = -1, angle = -1, height = -1, width = -1,
        spacing = -1;
};

// Looks a field up by name and accepts it only when its type is integer, 64-bit integer or real. A
// text field called "style" therefore gives -1, the same as no field, so later code needs to test
// only for a negative index.
bool numericField(OGRFeatureDefn& d, const char* name, int& index) {
    index = d.GetFieldIndex(name);
    if (index < 0) return false;
    const OGRFieldType t = d.GetFieldDefn(index)->GetType();
    if (t != OFTInteger && t != OFTInteger64 && t != OFTReal) index = -1;
    return index >= 0;
}

// Whether a style code is one the store and the display know for the kind.
bool validStyle(Kind kind, std::int32_t code) {
    switch (kind) {
    case Kind::Shape: {
        const ShapeStyle s = decodeShapeStyle(code);
        const int p = s.paintCode;
        // The pattern range leaves out kPaintPatternBase itself: a pattern code must lie above the
        // base and may go up to 99.
        const bool paint = p == kPaintOutline || p == kPaintSolid ||
                           (p >= kPaintVerticalHatch && p <= kPaintFallingHatch) || p == kPaintGrid ||
                           p == kPaintDiagonalGrid || (p > kPaintPatternBase && p <= 99);
        return code >= 0 && paint && s.lineNumber >= 1 && s.lineNumber <= 3;
    }
    case Kind::Arrow: {
        const ArrowStyle s = decodeArrowStyle(code);
        const int t = s.lineType;
        // Encoding the decoded parts again must give the same code. This rejects a code whose
        // parts look valid but which holds something extra that decoding drops.
        return code >= 0 && s.lineNumber >= 1 && s.lineNumber <= 3 && s.arrowKind >= 0 && s.arrowKind <= 2 &&
               (t == kLineTypeSolid || t == kLineTypeDashDot || t == kLineTypeDashDotDot ||
                t == kLineTypeDotted) &&
               code == arrowStyleCode(s.lineNumber, s.lineType, s.arrowKind);
    }
    case Kind::Symbol:
        // Codes up to 10 are refused before the line number is looked at; above that, the line
        // number taken from the code must be 1 to 3.
        return code > 10 && symbolLineNumber(code) >= 1 && symbolLineNumber(code) <= 3;
    case Kind::Text:
        // Zero is accepted as it stands. Otherwise the last four digits and the four before them
        // must each be at most 3600, with at least one digit in front: 109003600 splits into 1,
        // 0900 and 3600 and passes, while 100003601 fails on its last group.
        return code == 0 || (code >= 100000000 && code % 10000 <= 3600 && (code % 100000000) / 10000 <= 3600);
    case Kind::Building:
        return true;
    }
    return false;
}

// Gives the word for the kind that checkCapacity puts into its message to the user.
const char* kindLayerWord(Kind k) {
    switch (k) {
    case Kind::Shape:
        return "形状";
    case Kind::Building:
        return "建物";
    case Kind::Arrow:
        return "矢線";
    case Kind::Symbol:
        return "シンボル";
    case Kind::Text:
        return "注記";
    }
    return "";
}

// User texts hold full-width characters only: double-byte characters stay, single-byte ones are
// widened.
std::string fullWidthText(std::string_view cp932) {
    // Each pass of the loop appends exactly two bytes, so the result's size is twice its number of
    // characters. addPoint relies on this when it states the limit in full-width characters.
    std::string out;
    for (size_t i = 0; i < cp932.size(); ++i) {
        const auto c = static_cast<unsigned char>(cp932[i]);
        // These are the CP932 lead byte ranges. Half-width katakana (0xA1 to 0xDF) lie between
        // them and so are widened as single bytes. A lead byte at the very end has no partner and
        // also takes the single-byte path, which keeps substr from returning one byte.
        if (((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) && i + 1 < cp932.size()) {
            out += cp932.substr(i, 2);
            ++i;
            continue;
        }
        const std::uint16_t w = fullWidthOf(c);
        out.push_back(static_cast<char>(w >> 8));
        out.push_back(static_cast<char>(w & 0xFF));
    }
    return out;
}

// Opens read-only and for vector drivers only. When GDAL cannot open the path the Dataset is
// empty, so callers must test it before use.
Dataset openVector(const std::string& path) {
    return Dataset(GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY));
}

class Importer {
public:
    // Keeps references to both arguments, so they must outlive the Importer. One object serves one
    // import, because pending_ is not cleared between runs.
    Importer(const GisImportRequest& r, GisResult& result) : r_(r), result_(result) {}

    // Returns 0 on success or the code of the first step that fails. The order matters: the steps
    // up to checkCapacity only read and check, so they can simply return, while writeAll has to
    // take back its own records when it fails.
    int run() {
        // The target is settled first, so an unknown category or a building import into a category
        // is refused before the file is opened.
        if (int rc = chooseTarget(); rc != 0) return rc;
        gis::ensureGdal();
        QuietErrors quiet;
        map_ = gis::referenceSystem(kMapEpsg);
        if (!map_) return failWith(result_, kGisBadRequest, "地図の座標参照系を用意できません");
        Dataset ds = openVector(r_.path);
        if (!ds) return failWith(result_, kGisFileError, "ファイルを GIS データとして開けません", true);
        // The layer pointers belong to the dataset, so they are valid only while ds lives; it
        // stays in scope until run returns.
        std::vector<OGRLayer*> layers;
        for (int i = 0; i < ds->GetLayerCount(); ++i) {
            OGRLayer* l = ds->GetLayer(i);
            // An empty layer name in the request selects every layer of the file.
            if (r_.layer.empty() || r_.layer == l->GetName()) layers.push_back(l);
        }
        if (layers.empty())
            return failWith(result_, kGisBadRequest,
                            r_.layer.empty() ? "ファイルにレイヤがありません"
                                             : "レイヤ「" + r_.layer + "」がありません");
        for (OGRLayer* l : layers)
            if (int rc = readLayer(*l); rc != 0) return rc;
        // A single chosen layer may be empty; the import is refused only when all of them together
        // gave no record.
        if (pending_.empty()) return failWith(result_, kGisRefused, "取り込む地物がありません");
        if (int rc = checkCapacity(); rc != 0) return rc;
        return writeAll();
    }

private:
    // Sets target_ and styles_, which the later steps depend on: layerOf and keyed read the
    // target, addPoint and append read the styles.
    int chooseTarget() {
        const std::string& dir = userMapDirectory();
        if (r_.target == GisTarget::User) {
            target_ = userImportTarget(dir);
            styles_ = importStartStyles(false);
            return 0;
        }
        // The category must exist in the list, since its entry supplies the kind that
        // categoryImportTarget needs. A number that is not found falls out of the loop to the
        // error below.
        for (const CategoryEntry& c : categoryList()) {
            if (c.number != r_.categoryNumber) continue;
            target_ = categoryImportTarget(dir, c.number, c.kind);
            styles_ = importStartStyles(true);
            if (r_.buildings)
                return failWith(result_, kGisBadRequest, "カテゴリーマップには建物を取り込めません");
            return 0;
        }
        return failWith(result_, kGisBadRequest,
                        "カテゴリー " + std::to_string(r_.categoryNumber) + " は定義されていません");
    }

    // Builds the refusal for one feature and returns the code for the caller to pass up. The
    // message can state that nothing was registered because it is used only while reading, before
    // the first append.
    int refuse(OGRLayer& layer, long fid, const std::string& why) {
        return failWith(result_, kGisRefused,
                        "レイヤ「" + std::string(layer.GetName()) + "」の地物 " + std::to_string(fid) + ": " +
                            why + "。データは登録されませんでした");
    }

    // Prepares the state that belongs to one layer (transform, field indices), then reads its
    // features into pending_. All of it must be set anew for each layer, because field positions
    // and reference systems differ between layers of the same file.
    int readLayer(OGRLayer& layer) {
        std::unique_ptr<OGRSpatialReference> src;
        // The layer's own reference system wins; the request's EPSG number is used only for a
        // layer without one. With neither, the layer is refused, since its coordinates could not
        // be placed on the map.
        if (const OGRSpatialReference* own = layer.GetSpatialRef()) {
            src.reset(own->Clone());
            // Forces x to be the easting or longitude. Without it GDAL 3 follows the axis order of
            // the authority, which for EPSG:4326 is latitude first, and the coordinates would be
            // swapped. It is set on a clone because the original belongs to the layer.
            src->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
        } else if (r_.srcEpsg > 0) {
            src = gis::referenceSystem(r_.srcEpsg);
            if (!src)
                return failWith(result_, kGisBadRequest,
                                "座標参照系 EPSG:" + std::to_string(r_.srcEpsg) + " は使えません");
        } else {
            return failWith(result_, kGisBadRequest,
                            "レイヤ「" + std::string(layer.GetName()) +
                                "」には座標参照系がありません。取込み元の座標参照系を指定してください");
        }
        transform_ = gis::makeTransform(*src, *map_);
        if (!transform_) return failWith(result_, kGisBadRequest, "地図の座標系へ変換できません", true);

        OGRFeatureDefn* defn = layer.GetLayerDefn();
        // -1 means "not used". Without a text field in the request, textField_ stays -1 and
        // addPoint turns every point into a symbol.
        textField_ = keyField_ = symbolField_ = -1;
        if (!r_.textField.empty() && (textField_ = defn->GetFieldIndex(r_.textField.c_str())) < 0)
            return failWith(result_, kGisBadRequest,
                            "レイヤ「" + std::string(layer.GetName()) + "」に属性「" + r_.textField +
                                "」がありません");
        if (!r_.keyField.empty()) {
            if (r_.target != GisTarget::Category)
                return failWith(result_, kGisBadRequest, "キー属性はカテゴリーマップへの取込みで指定します");
            if ((keyField_ = defn->GetFieldIndex(r_.keyField.c_str())) < 0)
                return failWith(result_, kGisBadRequest,
                                "レイヤ「" + std::string(layer.GetName()) + "」に属性「" + r_.keyField +
                                    "」がありません");
        }
        symbolField_ = defn->GetFieldIndex("symbol");
        codeField_ = defn->GetFieldIndex("code");
        styleFields_ = {};
        // Own styles need both fields. The further ones below are optional: the result of
        // numericField is ignored there, and a missing field just leaves its index at -1.
        if (numericField(*defn, "style", styleFields_.style) &&
            numericField(*defn, "colour", styleFields_.colour)) {
            numericField(*defn, "line_no", styleFields_.lineNumber);
            numericField(*defn, "vertical", styleFields_.vertical);
            numericField(*defn, "angle", styleFields_.angle);
            numericField(*defn, "height", styleFields_.height);
            numericField(*defn, "width", styleFields_.width);
            numericField(*defn, "spacing", styleFields_.spacing);
        } else {
            // The style index may already be set when only the colour field is missing. Clearing
            // the whole struct keeps takeOwnStyle from working with half a pair.
            styleFields_ = {};
        }

        // The layer's result is the growth of pending_, so it counts records, not features: one
        // multipoint of three points adds 3.
        const size_t before = pending_.size();
        layer.ResetReading();
        // The holder frees the previous feature on each reset, so nothing may keep a pointer into
        // a feature beyond its own readFeature call.
        for (Feature f(layer.GetNextFeature()); f; f.reset(layer.GetNextFeature())) {
            if (int rc = readFeature(layer, *f); rc != 0) return rc;
        }
        result_.layers.push_back({layer.GetName(), static_cast<long>(pending_.size() - before)});
        return 0;
    }

    // The feature's parts in the map's plane.
    int readFeature(OGRLayer& layer, OGRFeature& f) {
        const long fid = static_cast<long>(f.GetFID());
        const OGRGeometry* g = f.GetGeometryRef();
        if (!g || g->IsEmpty()) return refuse(layer, fid, "ジオメトリがありません");
        // Curves are turned into straight segments because addGeometry handles only linear types.
        // The other branch clones, since the geometry belongs to the feature and is changed below.
        std::unique_ptr<OGRGeometry> linear(g->hasCurveGeometry() ? g->getLinearGeometry() : g->clone());
        if (!linear) return refuse(layer, fid, "ジオメトリを読めません");
        // Drops height and measure values; the records hold plane coordinates only.
        linear->flattenTo2D();
        // Points are left out of the validity test, which is meant for lines and areas. It depends
        // on GEOS: when GDAL was built without it, the test is skipped and the geometry goes on
        // unchecked.
        if (OGRGeometryFactory::haveGEOS() && OGR_GT_Flatten(linear->getGeometryType()) != wkbPoint &&
            OGR_GT_Flatten(linear->getGeometryType()) != wkbMultiPoint && !linear->IsValid())
            return refuse(layer, fid, "ジオメトリが不正です（自己交差など）");

        // Cleared first so that a feature with an unset or null key gets an empty key and not that
        // of the feature before it.
        key_.clear();
        if (keyField_ >= 0 && f.IsFieldSetAndNotNull(keyField_)) {
            const auto key = utf8ToCp932(f.GetFieldAsString(keyField_));
            if (!key) return refuse(layer, fid, "キーに変換できない文字があります");
            // The limit counts CP932 bytes after conversion, not characters, and leaves one byte
            // of the key field free.
            if (key->size() >= static_cast<size_t>(kKeyTextSize))
                return refuse(layer, fid,
                              "キーが長すぎます（" + std::to_string(kKeyTextSize - 1) + " バイトまで）");
            key_ = *key;
        }
        // takeOwnStyle reads the style fields through this pointer. It is cleared again right
        // after, because the feature is freed when the next one is read.
        current_ = &f;
        const int rc = addGeometry(layer, f, *linear);
        current_ = nullptr;
        return rc;
    }

    // Turns one geometry into records and calls itself for the parts of multi-geometries and
    // collections. Every part shares the feature's key and style fields, so a multipolygon of two
    // areas gives two shapes with the same key.
    int addGeometry(OGRLayer& layer, OGRFeature& f, const OGRGeometry& g) {
        const long fid = static_cast<long>(f.GetFID());
        switch (OGR_GT_Flatten(g.getGeometryType())) {
        case wkbPoint: {
            const auto& p = *g.toPoint();
            std::vector<PlanePoint> pts{{p.getX(), p.getY()}};
            if (int rc = toPlane(layer, fid, pts); rc != 0) return rc;
            return addPoint(layer, f, pts[0]);
        }
        case wkbLineString: {
            const auto& l = *g.toLineString();
            std::vector<PlanePoint> pts;
            for (int i = 0; i < l.getNumPoints(); ++i) pts.push_back({l.getX(i), l.getY(i)});
            if (pts.size() < 2) return refuse(layer, fid, "線の点が 2 点未満です");
            if (pts.size() > static_cast<size_t>(kUserLinePointCapacity))
                return refuse(layer, fid,
                              "線の点が " + std::to_string(kUserLinePointCapacity) + " 点を超えます");
            // Reprojection comes after the count checks, so it runs only on lines that can be
            // stored.
            if (int rc = toPlane(layer, fid, pts); rc != 0) return rc;
            Pending p;
            p.kind = Kind::Arrow;
            p.points = std::move(pts);
            p.key = key_;
            return keep(layer, fid, std::move(p));
        }
        case wkbPolygon: {
            const auto& poly = *g.toPolygon();
            if (poly.getNumInteriorRings() > 0) return refuse(layer, fid, "穴のある面は取り込めません");
            const OGRLinearRing* ring = poly.getExteriorRing();
            std::vector<PlanePoint> pts;
            for (int i = 0; ring && i < ring->getNumPoints(); ++i)
                pts.push_back({ring->getX(i), ring->getY(i)});
            // Closes a ring whose last point differs from its first, since the outline is stored
            // as a plain list of points.
            if (!pts.empty() && (pts.front().x != pts.back().x || pts.front().y != pts.back().y))
                pts.push_back(pts.front());
            // Four points are three corners plus the repeated first one: A, B, C is closed to A,
            // B, C, A and passes, while A, B, A has three and is refused. An empty ring ends here
            // too.
            if (pts.size() < 4) return refuse(layer, fid, "面の頂点が 3 点未満です");
            // The closing point counts toward the capacity, so an area can have one corner fewer
            // than a line has points.
            if (pts.size() > static_cast<size_t>(kUserLinePointCapacity))
                return refuse(layer, fid,
                              "面の点が " + std::to_string(kUserLinePointCapacity) + " 点を超えます");
            if (int rc = toPlane(layer, fid, pts); rc != 0) return rc;
            Pending p;
            // The buildings option applies to areas only; lines and points of the same file still
            // become arrows, symbols or annotations.
            p.kind = r_.buildings ? Kind::Building : Kind::Shape;
            // A "code" field of 3001 or 3002 (the DM buildings and the exported user buildings)
            // keeps the classification.
            if (r_.buildings && codeField_ >= 0 && f.IsFieldSetAndNotNull(codeField_) &&
                f.GetFieldAsInteger(codeField_) == kBuildingSolid)
                p.building = kBuildingSolid;
            p.points = std::move(pts);
            p.key = key_;
            return keep(layer, fid, std::move(p));
        }
        case wkbMultiPoint:
        case wkbMultiLineString:
        case wkbMultiPolygon:
        case wkbGeometryCollection: {
            const auto& c = *g.toGeometryCollection();
            // The first part that is refused ends the whole import, not just this feature.
            for (int i = 0; i < c.getNumGeometries(); ++i)
                if (int rc = addGeometry(layer, f, *c.getGeometryRef(i)); rc != 0) return rc;
            return 0;
        }
        default:
            return refuse(layer, fid,
                          std::string("この種類のジオメトリは取り込めません（") +
                              OGRGeometryTypeToName(g.getGeometryType()) + "）");
        }
    }

    // Expects the position already in the map's plane, as addGeometry passes it after toPlane.
    int addPoint(OGRLayer& layer, OGRFeature& f, PlanePoint at) {
        const long fid = static_cast<long>(f.GetFID());
        Pending p;
        p.key = key_;
        // A point with text in the chosen field is an annotation, one without is a symbol.
        const char* value =
            textField_ >= 0 && f.IsFieldSetAndNotNull(textField_) ? f.GetFieldAsString(textField_) : "";
        if (*value != '\0') {
            const auto cp932 = utf8ToCp932(value);
            if (!cp932) return refuse(layer, fid, "文字列に変換できない文字があります");
            const std::string text = fullWidthText(*cp932);
            // Measured after widening, so a single-byte letter takes two bytes here. One byte of
            // the field stays free, hence the limit of (kTextFieldSize - 1) / 2 characters in the
            // message.
            if (text.size() >= static_cast<size_t>(kTextFieldSize))
                return refuse(layer, fid,
                              "文字列が長すぎます（全角 " + std::to_string((kTextFieldSize - 1) / 2) +
                                  " 文字まで）");
            p.kind = Kind::Text;
            p.text = importTextRecord(styles_.text, at, text);
        } else {
            // A "symbol" field (as the export writes it) gives the symbol number.
            int symbol = 1;
            // Without a value in the field the symbol number stays 1.
            if (symbolField_ >= 0 && f.IsFieldSetAndNotNull(symbolField_)) {
                const long long n = f.GetFieldAsInteger64(symbolField_);
                // The record stores the number in 16 bits. Reading it as 64 bits first means that
                // 40000 is refused here and does not wrap to a negative number in the cast further
                // down.
                if (n < 1 || n > 32767) return refuse(layer, fid, "シンボル番号が範囲外です");
                symbol = static_cast<int>(n);
            }
            p.kind = Kind::Symbol;
            PointRecord& r = p.symbol;
            // Starts with the import style; append replaces first and second when the feature
            // brings its own style.
            r.first = symbolSizeCode(styles_.symbol.lineNumber, styles_.symbol.heightMm);
            r.second = styles_.symbol.colour;
            r.x = at.x;
            r.y = at.y;
            r.angle = 0.0f;
            r.symbolNumber = static_cast<std::int16_t>(symbol);
        }
        return keep(layer, fid, std::move(p));
    }

    // No target holds more than its five or six layers of 10,000 records: a file with more parts
    // is refused before it fills the memory.
    int keep(OGRLayer& layer, long fid, Pending&& p) {
        if (pending_.size() >= static_cast<size_t>(kUserLayerRecordCapacity) * 6)
            return refuse(layer, fid, "地物が多すぎます（取込み先の容量を超えます）");
        // Must happen now, while current_ still points at the feature; append sees only the
        // Pending entry.
        takeOwnStyle(p);
        pending_.push_back(std::move(p));
        return 0;
    }

    // The feature's own style fields, when its layer has them set to values the kind knows (an
    // exported user or category layer); otherwise the import styles stay (the enclosing marks, for
    // one, come back as shapes in the import style).
    void takeOwnStyle(Pending& p) const {
        const StyleFields& sf = styleFields_;
        OGRFeature* f = current_;
        // Buildings are skipped because append gives them a fixed style and their classification.
        // Testing the style index alone is enough, as readLayer sets the colour index together
        // with it.
        if (p.kind == Kind::Building || sf.style < 0 || !f || !f->IsFieldSetAndNotNull(sf.style) ||
            !f->IsFieldSetAndNotNull(sf.colour))
            return;
        const long long style = f->GetFieldAsInteger64(sf.style), colour = f->GetFieldAsInteger64(sf.colour);
        // The range tests come before the narrowing to 32 bits, so a huge value cannot wrap into a
        // valid code. A value that fails leaves the import style in place and does not refuse the
        // feature.
        if (style < 0 || style > 2147483647LL || !validStyle(p.kind, static_cast<std::int32_t>(style)) ||
            colour < 0 || colour > 32767)
            return;
        if (p.kind == Kind::Text) {
            // Works on a copy. Each early return below leaves p.text untouched, so an annotation
            // takes either all of its own values or none of them.
            TextRecord r = p.text;
            r.first = static_cast<std::int32_t>(style);
            r.second = static_cast<std::int32_t>(colour);
            // Returns false for a field that is missing or null, in which case the value of the
            // import style stays in the copy.
            auto value = [&](int index, double& out) {
                if (index < 0 || !f->IsFieldSetAndNotNull(index)) return false;
                out = f->GetFieldAsDouble(index);
                return true;
            };
            double v = 0.0;
            if (value(sf.lineNumber, v)) {
                // Compares the real number itself, so 2.5 is rejected here and not cut down to 2
                // by the cast.
                if (v != 1 && v != 2 && v != 3) return;
                r.lineNumber = static_cast<std::int16_t>(v);
            }
            if (value(sf.vertical, v)) {
                if (v != 0 && v != 1) return;
                r.direction = static_cast<std::int16_t>(v);
            }
            if (value(sf.angle, v)) {
                if (!std::isfinite(v) || std::fabs(v) > 3600.0) return;
                r.angle = static_cast<float>(v);
            }
            // Height and width must be above zero, while a spacing of 0 is valid. Otherwise the
            // three share the same test and the upper limit of 10000.
            const struct {
                int index;
                float TextRecord::*into;
                bool zeroAllowed;
            } sizes[] = {{sf.height, &TextRecord::height, false},
                         {sf.width, &TextRecord::width, false},
                         {sf.spacing, &TextRecord::spacing, true}};
            for (const auto& size : sizes) {
                if (!value(size.index, v)) continue;
                if (!std::isfinite(v) || v < 0.0 || (v == 0.0 && !size.zeroAllowed) || v > 10000.0) return;
                r.*size.into = static_cast<float>(v);
            }
            p.text = r;
        }
        // Reached only when all values passed; from here on append uses the feature's style
        // instead of the import style.
        p.ownStyle = true;
        p.style = static_cast<std::int32_t>(style);
        p.colour = static_cast<std::int32_t>(colour);
    }

    // Reprojects into the plane; every point must be finite and inside the map data.
    int toPlane(OGRLayer& layer, long fid, std::vector<PlanePoint>& pts) {
        // OGR transforms separate x and y arrays in place, so the points are split here and joined
        // again once each has been checked.
        std::vector<double> xs, ys;
        for (const PlanePoint& p : pts) xs.push_back(p.x), ys.push_back(p.y);
        std::vector<int> ok(pts.size(), 0);
        if (!transform_->Transform(static_cast<int>(pts.size()), xs.data(), ys.data(), nullptr, ok.data()))
            return refuse(layer, fid, "座標を地図の座標系へ変換できません");
        const ImportExtent e = mapDataExtent();
        for (size_t i = 0; i < pts.size(); ++i) {
            // The call can succeed as a whole although single points failed, so each point's own
            // flag is tested, and its values as well.
            if (!ok[i] || !std::isfinite(xs[i]) || !std::isfinite(ys[i]))
                return refuse(layer, fid, "座標を地図の座標系へ変換できません");
            // Points exactly on the edge of the extent are accepted.
            if (xs[i] < e.minX || xs[i] > e.maxX || ys[i] < e.minY || ys[i] > e.maxY)
                return refuse(layer, fid, "地図データの範囲外の点があります");
            pts[i] = {xs[i], ys[i]};
        }
        return 0;
    }

    // Maps a kind to the name of its store layer. Buildings have a fixed layer outside target_,
    // which is reached only for the user map, because chooseTarget refuses buildings for a
    // category.
    const std::string& layerOf(Kind k) const {
        switch (k) {
        case Kind::Shape:
            return target_.shapeLayer;
        case Kind::Building:
            return buildingLayer_;
        case Kind::Arrow:
            return target_.arrowLayer;
        case Kind::Symbol:
            return target_.symbolLayer;
        case Kind::Text:
            return target_.textLayer;
        }
        return target_.shapeLayer;
    }
    // Shapes, buildings and arrows are all stored as line records; only symbols and annotations
    // have geometry types of their own.
    static int geometryOf(Kind k) {
        return k == Kind::Symbol ? kGeometryPoint : k == Kind::Text ? kGeometryText : kGeometryLine;
    }
    // Whether records of this kind get a key record in the target. Annotations and buildings have
    // none, so a key read for such a feature is checked but not stored.
    bool keyed(Kind k) const {
        return (k == Kind::Shape && target_.shapeKeys) || (k == Kind::Arrow && target_.arrowKeys) ||
               (k == Kind::Symbol && target_.symbolKeys);
    }

    // Compares what each layer holds with what the import would add, before anything is written.
    // With a capacity of 10,000, a layer of 9,990 records takes 10 more but is refused for 11.
    int checkCapacity() {
        std::map<Kind, long> wanted;
        for (const Pending& p : pending_) ++wanted[p.kind];
        for (const auto& [kind, n] : wanted) {
            const std::string& layer = layerOf(kind);
            const long have = readLayerCount(target_.directory, layer, geometryOf(kind));
            if (have + n > kUserLayerRecordCapacity)
                return failWith(result_, kGisRefused,
                                std::string(kindLayerWord(kind)) + "のレイヤ「" + layer + "」は " +
                                    std::to_string(have) + " 件あり、" + std::to_string(n) +
                                    " 件を加えると上限 " + std::to_string(kUserLayerRecordCapacity) +
                                    " 件を超えます。データは登録されませんでした");
            if (keyed(kind)) {
                std::vector<KeyRecord> keys;
                // Reading stops one past the capacity, which is enough to notice an overfull key
                // list. Keys are counted apart from the records, so both limits must hold.
                readKeyRecords(target_.directory, layer, keys, kUserLayerRecordCapacity + 1);
                if (static_cast<long>(keys.size()) + n > kUserLayerRecordCapacity)
                    return failWith(result_, kGisRefused,
                                    "レイヤ「" + layer +
                                        "」のキーが上限を超えます。データは登録されませんでした");
            }
        }
        return 0;
    }

    // State of one target layer, taken just before its first append. The roll-back and the undo
    // entry both start from it.
    struct Appended {
        int geometry = 0;
        int before = 0;          // records before the import
        bool hadDeleted = false; // deleted records of the user's own before the import
        int count = 0;           // records appended
        undoable::LayerMark mark; // records and keys before the import, for its undo
    };

    // Appends the entries in reading order, so records of different layers may alternate. Undo
    // entries are made only after the last append, so a failed or cancelled import leaves none.
    int writeAll() {
        std::map<std::string, Appended> appended;
        const int total = static_cast<int>(pending_.size());
        int done = 0;
        for (const Pending& p : pending_) {
            const std::string& layer = layerOf(p.kind);
            // The map holds one entry per layer name, and fresh is true only for a layer's first
            // record. The snapshot must be taken then: any later, and the count would include
            // records of this import, which rollBack would leave standing.
            auto [it, fresh] = appended.try_emplace(layer);
            Appended& a = it->second;
            if (fresh) {
                a.geometry = geometryOf(p.kind);
                a.before = readLayerCount(target_.directory, layer, a.geometry);
                a.mark = undoable::layerMark(target_.directory, layer, a.geometry);
                std::vector<std::int8_t> flags;
                readDeletionFlags(target_.directory, layer, a.before, flags);
                // One flag that is not live is enough. Such a layer is not purged in a roll-back,
                // since a purge works on the whole layer and would also remove what the user had
                // deleted earlier.
                for (std::int8_t f : flags) a.hadDeleted = a.hadDeleted || !isLiveFlag(f);
            }
            if (append(p, layer) != 0) {
                const std::string failed = "レイヤ「" + layer + "」へ書き込めませんでした。";
                return failWith(result_, kGisStoreError, failed + rollBackText(appended));
            }
            ++a.count;
            ++done;
            // Progress is reported after every 200 records and at the end, for 450 records at 200,
            // 400 and 450. A false return cancels, even at the last report, and takes everything
            // back.
            if (r_.progress && (done % 200 == 0 || done == total) && !r_.progress(done, total)) {
                return failWith(result_, kGisCancelled, "取込みを中止しました。" + rollBackText(appended));
            }
        }
        // Undo takes the new records back with their keys, as for objects drawn by hand.
        for (const auto& [layer, a] : appended)
            undoable::recordAppendsSince(target_.directory, layer, a.geometry, a.mark);
        return 0;
    }

    // Writes one entry and, for keyed kinds, its key. It returns nonzero when any step fails;
    // writeAll then rolls back, so append does not clean up after itself.
    int append(const Pending& p, const std::string& layer) {
        const std::string& dir = target_.directory;
        if (usermap::createLayerSummary(dir, layer, geometryOf(p.kind)) != 0) return -1;
        int rc = 0;
        switch (p.kind) {
        case Kind::Shape:
        case Kind::Building:
        case Kind::Arrow: {
            LineRecordHeader h;
            if (p.ownStyle) {
                h.first = p.style;
                h.second = p.colour;
            } else if (p.kind == Kind::Shape) {
                h.first = shapeStyleCode(styles_.shape.paintCode, styles_.shape.outlineLineNumber);
                h.second = styles_.shape.colour;
            } else if (p.kind == Kind::Building) {
                // Buildings carry their classification, ordinary or solid, in the second value
                // where the other kinds have a colour.
                h.first = 1;
                h.second = p.building;
            } else {
                h.first =
                    arrowStyleCode(styles_.arrow.lineNumber, styles_.arrow.lineType, styles_.arrow.arrowKind);
                h.second = styles_.arrow.colour;
            }
            // The count was limited to kUserLinePointCapacity in addGeometry, before the cast to
            // 16 bits here.
            h.pointCount = static_cast<std::int16_t>(p.points.size());
            rc = usermap::appendLineRecord(dir, layer, h, p.points);
            break;
        }
        case Kind::Symbol: {
            PointRecord r = p.symbol;
            if (p.ownStyle) r.first = p.style, r.second = p.colour;
            rc = usermap::appendPointRecord(dir, layer, r);
            break;
        }
        case Kind::Text:
            rc = usermap::appendTextRecord(dir, layer, p.text);
            break;
        }
        if (rc != 0) return rc;
        // Below this line a key record is written even when p.key is empty, so each appended
        // record of a keyed layer has one.
        if (!keyed(p.kind)) return 0;
        // A record that stands without its key is counted in its layer: the roll-back takes it
        // back with the others.
        return usermap::appendKeyRecord(dir, layer, 0, p.key) == 0 ? 0 : -1;
    }

    // Takes back every record appended so far (each layer from its count before the import);
    // false when a record could not be flagged deleted and so still stands. A layer that held
    // no deleted record before is purged again; should that fail, the records stay deleted
    // until the exit purge, which changes nothing the user sees.
    bool rollBack(const std::map<std::string, Appended>& appended) {
        const std::string& dir = target_.directory;
        bool whole = true;
        for (const auto& [layer, a] : appended) {
            // The count is read from the store again, so it includes a record that was written but
            // whose key failed.
            const int now = readLayerCount(dir, layer, a.geometry);
            if (now <= a.before) continue; // the failed append itself leaves its layer as it was
            // Record numbers start at 1: with 40 records before and 43 now, 41, 42 and 43 are
            // flagged. One failure is remembered, but the loop goes on to flag the rest.
            bool layerTaken = true;
            for (int n = a.before + 1; n <= now; ++n)
                layerTaken = usermap::markDeleted(dir, layer, n) == 0 && layerTaken;
            // Purging is tried only when every record of the layer could be flagged. Its result
            // does not count as a failure, because the records are already deleted.
            if (layerTaken && !a.hadDeleted) static_cast<void>(usermap::purgeLayer(dir, layer, a.geometry));
            whole = whole && layerTaken;
        }
        return whole;
    }

    // Performs the roll-back and returns the sentence that reports its outcome, so it must be
    // called exactly once per failure.
    std::string rollBackText(const std::map<std::string, Appended>& appended) {
        return rollBack(appended) ? "取り込んだ分は取り消しました"
                                  : "取り込んだ分を取り消せませんでした（一部がマップに残っています）";
    }

    // Both refer to the caller's objects; failures are reported through result_.
    const GisImportRequest& r_;
    GisResult& result_;
    ImportTarget target_;
    ImportStyles styles_;
    const std::string buildingLayer_ = kUserBuildingLayer;
    std::unique_ptr<OGRSpatialReference> map_;
    gis::Transform transform_;
    int textField_ = -1, keyField_ = -1, symbolField_ = -1, codeField_ = -1;
    StyleFields styleFields_;
    OGRFeature* current_ = nullptr; // the feature being read
    // CP932 key of the feature being read, copied into each of its parts.
    std::string key_;
    std::vector<Pending> pending_;
};

} // namespace

// Clears the result, runs the import and returns 0 or an error code. On failure the layer list is
// emptied, because readLayer has already entered counts for layers whose records were not kept;
// the rest of the result stays for the caller.
int importGis(const GisImportRequest& request, GisResult& result) {
    result = {};
    Importer i(request, result);
    const int rc = i.run();
    if (rc != 0) result.layers.clear();
    return rc;
}

// Fills out with one entry per layer and returns 0, or returns kGisFileError with a message and an
// empty list when the file cannot be opened.
int listGisLayers(const std::string& path, std::vector<GisLayerInfo>& out, std::string& message) {
    out.clear();
    message.clear();
    gis::ensureGdal();
    QuietErrors quiet;
    Dataset ds = openVector(path);
    if (!ds) {
        message = "ファイルを GIS データとして開けません";
        return kGisFileError;
    }
    for (int i = 0; i < ds->GetLayerCount(); ++i) {
        OGRLayer* l = ds->GetLayer(i);
        GisLayerInfo info;
        info.name = l->GetName();
        // Some drivers keep no count and scan the whole layer for it, so this can be slow on large
        // files.
        info.featureCount = static_cast<long>(l->GetFeatureCount());
        // When this is false, importGis needs a source EPSG number in the request, or readLayer
        // refuses the layer.
        info.hasReferenceSystem = l->GetSpatialRef() != nullptr;
        OGRFeatureDefn* d = l->GetLayerDefn();
        // Names as OGR gives them, which can be passed back as the text or key field of an import
        // request.
        for (int k = 0; k < d->GetFieldCount(); ++k) info.fields.push_back(d->GetFieldDefn(k)->GetNameRef());
        out.push_back(std::move(info));
    }
    return 0;
}

} // namespace solvane
