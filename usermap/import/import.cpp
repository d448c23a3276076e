// Import of external map files: the checking pass, then the registering pass over the same lines.

#include "usermap/import/import.h"

#include "core/config/fields.h"
#include "engine/catalog/catalog.h"
#include "engine/font/stroke_font.h"
#include "engine/layerfile/layer_file.h"
#include "engine/view/view_transform.h"
#include "platform/files.h"
#include "platform/module_state.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "usermap/category/category.h"
#include "usermap/journal/journal.h"
#include "usermap/store/record_codes.h"
#include "usermap/store/user_map.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>

namespace solvane {
namespace {

// Turn angles in the file, and the running direction built from them, are in degrees, while
// std::cos and std::sin take radians.
constexpr double kDegreeToRadian = 3.14159265358979 / 180.0;
constexpr const char* kCaption = "Solvane";

// Origin, the five data sections and the four style sections each have a branch in
// Walker::runSection. End never starts a section there, because run() stops on it first.
enum class Section {
    Origin,
    Point,
    Polyline,
    Polygon,
    Kanji,
    Text,
    PointStyle,
    LineStyle,
    PolygonStyle,
    TextStyle,
    End
};

// The match is exact, brackets and letter case included. An empty result leaves it to run() to
// decide whether the line is a fault or the end of the reading.
std::optional<Section> sectionOf(const std::string& field) {
    static const struct {
        const char* name;
        Section section;
    } table[] = {{"[Origin]", Section::Origin},
                 {"[Point]", Section::Point},
                 {"[Polyline]", Section::Polyline},
                 {"[Polygon]", Section::Polygon},
                 {"[Kanji]", Section::Kanji},
                 {"[Text]", Section::Text},
                 {"[PointStyle]", Section::PointStyle},
                 {"[LineStyle]", Section::LineStyle},
                 {"[PolygonStyle]", Section::PolygonStyle},
                 {"[TextStyle]", Section::TextStyle},
                 {"[End]", Section::End}};
    for (const auto& row : table)
        if (field == row.name) return row.section;
    return std::nullopt;
}

// CP932 spelling of a style key.
std::string key(const char* utf8) {
    // Row keys in the file are compared as raw bytes, so the UTF-8 literals of this source must be
    // converted before styleSection can match them.
    return utf8ToCp932(utf8).value_or(std::string());
}

// The function-local static is built on first use, so a source can be installed from another
// file's static initialiser whatever the initialisation order. Until one is installed the function
// is empty, which importStartStyles tests for.
std::function<ImportStyles(bool)>& styleSource() {
    static std::function<ImportStyles(bool)> source;
    return source;
}

// The fields are looked up in the text they were split from, so text and fields must be replaced
// together, as next() does.
struct Line {
    int number = 0; // 1-based line of the file
    std::string text;
    FieldList fields;
    std::string field(int i) const { return fields.text(text, i); }
};

// One walk over the file; checks only (write == false) or registers too.
class Walker {
public:
    // Lines and target are held by reference and pointer, so both must outlive the walker. A null
    // target selects the checking pass. The object serves one run: the read position, origin,
    // styles and totals carry on from section to section and are not reset.
    Walker(const std::vector<std::string>& lines, const ImportExtent& extent, const ImportTarget* target,
           ImportStyles styles)
        : lines_(lines), extent_(extent), target_(target), styles_(styles) {}

    // Reads a header, hands the rows below it to runSection, and repeats until the lines run out,
    // [End] appears or a stray line ends the reading. The first nonzero code stops the walk and is
    // returned as it is, so a caller can tell a fault in the file from a failed write.
    int run() {
        int sections = 0;
        for (;;) {
            Line header;
            if (!next(header)) break;
            const auto section = sectionOf(header.field(0));
            if (!section) {
                // An unlisted header is a fault; any other stray line ends the reading.
                if (sections == 0 || header.field(0).starts_with("["))
                    return fail(header.number, "知らない見出しです");
                break;
            }
            if (*section == Section::End) break;
            ++sections;
            const int rc = runSection(*section, header.number);
            if (rc != 0) return rc;
        }
        // Reached with no section when the file is empty, holds only skipped lines, or starts with
        // [End]. No single line is to blame, so the line number is 0.
        if (sections == 0) return fail(0, "取り込む項目がありません");
        return 0;
    }
    // Stays 0 when the fault belongs to no particular line, and also when a write fails, since
    // only fail() sets it.
    int failedLine = 0;
    std::string failedReason;
    // Filled only in the registering pass; the checking pass leaves the loop body before these are
    // touched.
    ImportCounts counts;
    // False until the first point is registered. The box has no meaning before that, so readers
    // must test this flag first.
    bool any = false;
    ImportExtent box;
    // Records the file adds: symbols, arrows, shapes, texts (counted by either pass).
    long long added[4] = {0, 0, 0, 0};

private:
    bool next(Line& out) {
        while (index_ < lines_.size()) {
            out.number = static_cast<int>(index_ + 1);
            // The cut comes before the split, so bytes beyond the limit can never become part of a
            // field.
            out.text = lines_[index_++].substr(0, kImportLineBytes);
            out.fields = splitLine(out.text);
            if (out.fields.count == 0) continue;
            if (out.field(0).starts_with("/*")) continue;
            return true;
        }
        return false;
    }
    // Returns the code as well as recording the fault, so that a check can end its method with a
    // single return statement.
    int fail(int line, const char* why) {
        failedLine = line;
        failedReason = why;
        return kImportInvalid;
    }
    // The box around everything registered.
    void take(PlanePoint p) {
        // The first point replaces the box outright. Starting from a default box would stretch the
        // result to whatever corner that default holds.
        if (!any) box = {p.x, p.y, p.x, p.y};
        box.minX = std::min(box.minX, p.x);
        box.minY = std::min(box.minY, p.y);
        box.maxX = std::max(box.maxX, p.x);
        box.maxY = std::max(box.maxY, p.y);
        any = true;
    }
    // The edges count as inside. A coordinate that is not a number fails every comparison and is
    // therefore outside.
    bool inside(PlanePoint p) const {
        return p.x >= extent_.minX && p.x <= extent_.maxX && p.y >= extent_.minY && p.y <= extent_.maxY;
    }

    // Consumes exactly the rows belonging to the section, so that the next line read by run() is
    // the following header.
    int runSection(Section s, int headerLine) {
        switch (s) {
        case Section::Origin: {
            Line l;
            // When nothing could be read at all the number is still 0, and the fault is reported
            // at the header instead.
            if (!next(l) || l.fields.count < 2)
                return fail(l.number ? l.number : headerLine, "原点の座標がありません");
            const PlanePoint o{parseReal(l.field(0)), parseReal(l.field(1))};
            // An origin of 0, 0 is accepted even outside the extent, which lets a file give its
            // coordinates directly. Any other origin must lie inside.
            if ((o.x != 0.0 || o.y != 0.0) && !inside(o))
                return fail(l.number, "原点が地図データの範囲外です");
            // Holds for every later data section until another [Origin] replaces it.
            origin_ = o;
            return 0;
        }
        case Section::Point:
        case Section::Polyline:
        case Section::Polygon:
        case Section::Kanji:
        case Section::Text:
            return dataSection(s, headerLine);
        // The number passed is how many rows the section must have. It has to equal the length of
        // the name list that styleSection picks for the same section.
        case Section::PointStyle:
            return styleSection(s, 3, headerLine);
        case Section::LineStyle:
            return styleSection(s, 4, headerLine);
        case Section::PolygonStyle:
            return styleSection(s, 3, headerLine);
        case Section::TextStyle:
            return styleSection(s, 10, headerLine);
        case Section::End:
            return 0;
        }
        return 0;
    }

    // Reads the row with count and input mode, then that many coordinate rows. Symbols and texts
    // become one record per row and are written as they are read. An arrow or a shape becomes one
    // record for the whole section, so its points are collected and written after the loop. Both
    // passes run the same checks; only the writing depends on the target.
    int dataSection(Section s, int headerLine) {
        Line c;
        if (!next(c) || c.fields.count < 2)
            return fail(c.number ? c.number : headerLine, "個数と入力形式の行がありません");
        const long long count = parseDecimal(c.field(0));
        const long long mode = parseDecimal(c.field(1));
        if (count < 1 || (mode != 0 && mode != 1))
            return fail(c.number, "個数か入力形式（0または1）が不正です");
        if (s == Section::Polyline && count < 2) return fail(c.number, "矢線には2点以上が必要です");
        if (s == Section::Polygon && count < 3) return fail(c.number, "形状には3点以上が必要です");
        // A line record holds at most 356 points (a shape repeats its first point).
        if (s == Section::Polyline && count > kUserLinePointCapacity)
            return fail(c.number, "点の数が多すぎます");
        // One place is kept for the closing point: with a capacity of 356, a shape may list 355
        // points and is stored with 356.
        if (s == Section::Polygon && count > kUserLinePointCapacity - 1)
            return fail(c.number, "点の数が多すぎます");
        // These totals are records, not points: an arrow of 50 points adds 1, while 50 symbols add
        // 50. fitsCapacity compares them with the room left in each layer.
        if (s == Section::Point) added[0] += count;
        if (s == Section::Polyline) added[1] += 1;
        if (s == Section::Polygon) added[2] += 1;
        if (s == Section::Kanji || s == Section::Text) added[3] += count;
        std::vector<PlanePoint> points;
        // The first row of mode 1 is measured from the origin, each later one from the point
        // before it.
        PlanePoint previous = origin_;
        double direction = 0.0;
        for (long long i = 0; i < count; ++i) {
            Line l;
            // The rows ran out before the count was reached, so the fault is placed on the last
            // line of the file.
            if (!next(l)) return fail(static_cast<int>(lines_.size()), "個数より行が足りません");
            if (l.fields.count < 2) return fail(l.number, "座標が足りません");
            const double a = parseReal(l.field(0)), b = parseReal(l.field(1));
            PlanePoint p;
            // Mode 0 rows are offsets from the origin. Mode 1 rows are a distance and a turn added
            // to the direction so far, counted from the x axis towards the y axis. From origin 0,
            // 0 the rows "10 0" and "10 90" give 10, 0 and then 10, 10.
            if (mode == 0) {
                p = {origin_.x + a, origin_.y + b};
            } else {
                // A turn that is not finite is a fault; a huge one is reduced in one step, so that
                // no value can keep the reduction looping.
                if (!std::isfinite(b)) return fail(l.number, "方向角が数ではありません");
                direction += b;
                // A sum of 450 becomes 90 and one of 720 becomes 360, while exactly 360 is left
                // alone. Negative sums are not reduced; the sine and cosine accept them as they
                // are.
                if (direction > 360.0) {
                    direction = std::fmod(direction, 360.0);
                    if (direction == 0.0) direction = 360.0;
                }
                p = {previous.x + a * std::cos(direction * kDegreeToRadian),
                     previous.y + a * std::sin(direction * kDegreeToRadian)};
            }
            // Must follow the computation of the new point, which still needs the old value in
            // mode 1.
            previous = p;
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !inside(p))
                return fail(l.number, "座標が地図データの範囲外です");
            const std::string third = l.field(2);
            if (s == Section::Point || s == Section::Kanji || s == Section::Text) {
                if (l.fields.count < 3)
                    return fail(l.number,
                                s == Section::Point ? "記号番号がありません" : "文字列がありません");
                if (s == Section::Point && parseDecimal(third) < 1)
                    return fail(l.number, "記号番号が不正です");
                // The record keeps the symbol number in 16 bits, so 32767 is the largest that
                // writeSymbol can store unchanged.
                if (s == Section::Point && parseDecimal(third) > 32767)
                    return fail(l.number, "記号番号が不正です");
                // The limits are in bytes of the file's own encoding, not in characters. The
                // [Text] limit is half the [Kanji] one, and applies before widenText changes the
                // string.
                if (s == Section::Kanji && third.size() > 40)
                    return fail(l.number, "文字列が40バイトを超えています");
                if (s == Section::Text && third.size() > 20)
                    return fail(l.number, "文字列が20バイトを超えています");
            }
            // The checking pass stops here for each row, after every check and before anything is
            // written or counted.
            if (!target_) continue;
            if (s == Section::Point && writeSymbol(p, static_cast<int>(parseDecimal(third))) != 0)
                return kImportWriteFailed;
            if ((s == Section::Kanji || s == Section::Text) &&
                writeText(p, s == Section::Kanji ? third : widenText(third)) != 0)
                return kImportWriteFailed;
            if (s == Section::Point) ++counts.symbols;
            if (s == Section::Kanji || s == Section::Text) ++counts.texts;
            take(p);
            points.push_back(p);
        }
        if (!target_) return 0;
        if (s == Section::Polyline) {
            if (writeArrow(points) != 0) return kImportWriteFailed;
            ++counts.arrows;
        }
        if (s == Section::Polygon) {
            // A shape is stored closed: three listed points A, B, C are written as A, B, C, A. The
            // box needs no update, as A is already in it.
            points.push_back(points.front());
            if (writeShape(points) != 0) return kImportWriteFailed;
            ++counts.shapes;
        }
        return 0;
    }

    // Expects each key of the section exactly once, in any order. Unknown and repeated keys are
    // refused and the number of rows equals the number of keys, so none can be missing when the
    // loop ends.
    int styleSection(Section s, int keyLines, int headerLine) {
        struct KeyRule {
            std::string name;
            bool seen = false;
        };
        // The position of a name in its list is the index that takeValue switches on. Reordering
        // or inserting a name here means changing the matching branch there.
        std::vector<const char*> names;
        switch (s) {
        case Section::PointStyle:
            names = {"色コード", "線号", "高さ"};
            break;
        case Section::LineStyle:
            names = {"色コード", "スタイル", "線号", "線種"};
            break;
        case Section::PolygonStyle:
            names = {"色コード", "スタイル", "輪郭線号"};
            break;
        default:
            names = {"色コード", "線号",     "書式",       "斜字体指定", "文字高",
                     "文字幅",   "文字間隔", "文字列角度", "基底角",     "夾角"};
            break;
        }
        std::vector<KeyRule> rules;
        for (const char* n : names) rules.push_back({key(n)});
        // The rows fill a copy, which replaces the current styles only once the whole section has
        // passed. The new styles apply to the data sections that follow, not to those already
        // read.
        ImportStyles updated = styles_;
        for (int i = 0; i < keyLines; ++i) {
            Line l;
            if (!next(l)) return fail(static_cast<int>(lines_.size()), "様式の行が足りません");
            if (l.fields.count < 2) return fail(l.number, "様式の値がありません");
            const std::string k = l.field(0), v = l.field(1);
            int which = -1;
            for (size_t r = 0; r < rules.size(); ++r)
                if (rules[r].name == k) which = static_cast<int>(r);
            if (which < 0 || rules[static_cast<size_t>(which)].seen)
                return fail(l.number, "様式の項目名が不正か重複しています");
            rules[static_cast<size_t>(which)].seen = true;
            if (!takeValue(s, which, v, updated)) return fail(l.number, "様式の値が範囲外です");
        }
        styles_ = updated;
        (void)headerLine;
        return 0;
    }

    // Checks one value and stores it; false when out of range, also when the record field that
    // takes the value (int32 colour and size codes, float lengths and angles) cannot hold it.
    static bool takeValue(Section s, int which, const std::string& v, ImportStyles& st) {
        const long long parsed = parseDecimal(v);
        // A colour beyond int32 is out of range: it folds to -1, which every check refuses.
        const long long n = parsed > INT_MAX ? -1 : parsed;
        const double r = parseReal(v);
        const bool lineNumber = n >= 1 && n <= 3;
        // Lengths are stored in metres (mm x 2.5) as float; angles as float degrees.
        const bool fitsLength = std::isfinite(r) && std::fabs(r * 2.5) <= FLT_MAX;
        const bool fitsAngle = std::isfinite(r) && std::fabs(r) <= FLT_MAX;
        switch (s) {
        case Section::PointStyle:
            if (which == 0) return n >= 0 && (st.symbol.colour = static_cast<int>(n), true);
            if (which == 1) return lineNumber && (st.symbol.lineNumber = static_cast<int>(n), true);
            // The size code is line number + 10 x trunc(height x 250), an int32.
            return r > 0.0 && r * 250.0 < (INT_MAX - 3) / 10.0 && (st.symbol.heightMm = r, true);
        case Section::LineStyle:
            if (which == 0) return n >= 0 && (st.arrow.colour = static_cast<int>(n), true);
            if (which == 1) return n >= 0 && n <= 2 && (st.arrow.arrowKind = static_cast<int>(n), true);
            if (which == 2) return lineNumber && (st.arrow.lineNumber = static_cast<int>(n), true);
            return (n == 0 || n == 1 || n == 2 || n == 9) && (st.arrow.lineType = static_cast<int>(n), true);
        case Section::PolygonStyle:
            if (which == 0) return n >= 0 && (st.shape.colour = static_cast<int>(n), true);
            if (which == 1) {
                const bool ok = n == 0 || n == 1 || (n >= 21 && n <= 24) || n == 31 || n == 32;
                return ok && (st.shape.paintCode = static_cast<int>(n), true);
            }
            return lineNumber && (st.shape.outlineLineNumber = static_cast<int>(n), true);
        default:
            break;
        }
        ImportTextStyle& t = st.text;
        switch (which) {
        case 0:
            return n >= 0 && (t.colour = static_cast<int>(n), true);
        case 1:
            return lineNumber && (t.lineNumber = static_cast<int>(n), true);
        case 2:
            return (n == 0 || n == 1) && (t.direction = static_cast<int>(n), true);
        case 3:
            return (n == 0 || n == 1) && (t.italic = n == 1, true);
        case 4:
            return r > 0.0 && fitsLength && (t.heightMm = r, true);
        case 5:
            return r > 0.0 && fitsLength && (t.widthMm = r, true);
        case 6:
            // Unlike height and width, spacing has no lower limit of zero, so characters may be
            // set closer together.
            return fitsLength && (t.spacingMm = r, true);
        case 7:
            return fitsAngle && (t.angle = r, true);
        case 8:
            return std::isfinite(r) && (t.baseAngle = r, true);
        default:
            return std::isfinite(r) && (t.includedAngle = r, true);
        }
    }

    // Adds a key record for a record just written. The callers do so only after the record itself
    // succeeded, one key per record, which is the number fitsCapacity allows for.
    int key0(const std::string& layer) { return usermap::appendKeyRecord(target_->directory, layer, 0, ""); }

    int writeSymbol(PlanePoint p, int symbolNumber) {
        const std::string& layer = target_->symbolLayer;
        // Called before every record and not just the first, so the walker need not remember which
        // layers exist already. A nonzero result here or from either append makes the row loop
        // stop with kImportWriteFailed.
        if (usermap::createLayerSummary(target_->directory, layer, kGeometryPoint) != 0) return -1;
        PointRecord r;
        r.first = symbolSizeCode(styles_.symbol.lineNumber, styles_.symbol.heightMm);
        r.second = styles_.symbol.colour;
        r.x = p.x;
        r.y = p.y;
        r.angle = 0.0f;
        // The row check has already limited the number to 1 to 32767, so the narrowing loses
        // nothing.
        r.symbolNumber = static_cast<std::int16_t>(symbolNumber);
        if (usermap::appendPointRecord(target_->directory, layer, r) != 0) return -1;
        return target_->symbolKeys ? key0(layer) : 0;
    }

    int writeArrow(const std::vector<PlanePoint>& points) {
        const std::string& layer = target_->arrowLayer;
        if (usermap::createLayerSummary(target_->directory, layer, kGeometryLine) != 0) return -1;
        LineRecordHeader h;
        h.first = arrowStyleCode(styles_.arrow.lineNumber, styles_.arrow.lineType, styles_.arrow.arrowKind);
        h.second = styles_.arrow.colour;
        // dataSection has capped the points at the line record's capacity, so the count fits 16
        // bits.
        h.pointCount = static_cast<std::int16_t>(points.size());
        if (usermap::appendLineRecord(target_->directory, layer, h, points) != 0) return -1;
        return target_->arrowKeys ? key0(layer) : 0;
    }

    int writeShape(const std::vector<PlanePoint>& points) {
        const std::string& layer = target_->shapeLayer;
        // Shapes go to the store as line geometry, as arrows do; the separate layer and the style
        // code tell them apart.
        if (usermap::createLayerSummary(target_->directory, layer, kGeometryLine) != 0) return -1;
        LineRecordHeader h;
        h.first = shapeStyleCode(styles_.shape.paintCode, styles_.shape.outlineLineNumber);
        h.second = styles_.shape.colour;
        h.pointCount = static_cast<std::int16_t>(points.size());
        if (usermap::appendLineRecord(target_->directory, layer, h, points) != 0) return -1;
        return target_->shapeKeys ? key0(layer) : 0;
    }

    int writeText(PlanePoint p, const std::string& text) {
        const std::string& layer = target_->textLayer;
        if (usermap::createLayerSummary(target_->directory, layer, kGeometryText) != 0) return -1;
        const TextRecord r = importTextRecord(styles_.text, p, text);
        // Texts have no key flag in the target, so no key record follows. fitsCapacity likewise
        // counts none for them.
        return usermap::appendTextRecord(target_->directory, layer, r) != 0 ? -1 : 0;
    }

    const std::vector<std::string>& lines_;
    ImportExtent extent_;
    const ImportTarget* target_;
    ImportStyles styles_;
    size_t index_ = 0;
    PlanePoint origin_{0.0, 0.0};
};

} // namespace

// Leaves the three key flags as ImportTarget initialises them, while categoryImportTarget sets
// each from the kind of category.
ImportTarget userImportTarget(std::string_view directory) {
    ImportTarget t;
    t.directory = std::string(directory);
    t.symbolLayer = kUserSymbolLayer;
    t.arrowLayer = kUserArrowLayer;
    t.shapeLayer = kUserShapeLayer;
    t.textLayer = kUserTextLayer;
    return t;
}

ImportTarget categoryImportTarget(std::string_view directory, int categoryNumber, int categoryKind) {
    ImportTarget t;
    t.directory = std::string(directory);
    t.symbolLayer = categoryLayerName(categoryNumber, CategoryLayerKind::Symbol);
    t.arrowLayer = categoryLayerName(categoryNumber, CategoryLayerKind::Arrow);
    t.shapeLayer = categoryLayerName(categoryNumber, CategoryLayerKind::Shape);
    t.textLayer = categoryLayerName(categoryNumber, CategoryLayerKind::Text);
    t.symbolKeys = carriesKeys(categoryKind, CategoryLayerKind::Symbol);
    t.arrowKeys = carriesKeys(categoryKind, CategoryLayerKind::Arrow);
    t.shapeKeys = carriesKeys(categoryKind, CategoryLayerKind::Shape);
    return t;
}

// Runs the checking pass alone. The default styles passed in do not affect the result, since
// nothing is written with them. failedLine may be null; otherwise it receives 0 on success or when
// no single line is at fault.
int checkImportLines(const std::vector<std::string>& lines, const ImportExtent& extent, int* failedLine) {
    Walker w(lines, extent, nullptr, ImportStyles{});
    const int rc = w.run();
    if (failedLine) *failedLine = w.failedLine;
    return rc;
}

namespace {

// registerWhole copies out and brings back only files with these extensions. A kind of layer file
// missing from the list would be written in the scratch directory and then lost with it.
constexpr const char* kLayerExtensions[] = {"sum", "afg", "lin", "lfp", "pnt", "tfg", "dbr", "hgt"};

std::vector<std::string> targetLayers(const ImportTarget& t) {
    // The order symbol, arrow, shape, text is shared with Walker::added and with the type and key
    // arrays below. All of them are indexed together, so they must change together.
    return {t.symbolLayer, t.arrowLayer, t.shapeLayer, t.textLayer};
}

// Whether the target layers take the file's records, keys included.
bool fitsCapacity(const ImportTarget& t, const long long (&added)[4]) {
    const int types[4] = {kGeometryPoint, kGeometryLine, kGeometryLine, kGeometryText};
    const bool keys[4] = {t.symbolKeys, t.arrowKeys, t.shapeKeys, false};
    const std::vector<std::string> layers = targetLayers(t);
    for (int i = 0; i < 4; ++i) {
        // A layer the file does not touch is passed over, so one that is already full does not
        // block an import into the others.
        if (added[i] == 0) continue;
        if (readLayerCount(t.directory, layers[i], types[i]) + added[i] > kUserLayerRecordCapacity)
            return false;
        // Key records are 48 bytes each, so a key file of 96 bytes holds 2. A negative size counts
        // as an empty file.
        const long long keyRecords = std::max(fileSize(layerPath(t.directory, layers[i], "dbr")), 0LL) / 48;
        if (keys[i] && keyRecords + added[i] > kUserLayerRecordCapacity) return false;
    }
    return true;
}

// A scratch directory that removes itself.
struct ScratchDirectory {
    std::string path;
    ScratchDirectory() {
        std::string pattern = (std::filesystem::temp_directory_path() / "solvane-import-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so the pattern holds the real name only
        // after success. On failure the path stays empty, which registerWhole checks and the
        // destructor skips.
        if (::mkdtemp(pattern.data())) path = pattern;
    }
    ~ScratchDirectory() {
        std::error_code ec;
        // The overload with an error code is used so that a failed removal does not throw out of
        // the destructor.
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
};

// Registers the file into copies of the target layers, then puts the changed layer files into
// the store as one change: a failure or a crash on the way registers nothing.
int registerWhole(const std::vector<std::string>& lines, const ImportExtent& extent,
                  const ImportTarget& target, const ImportStyles& styles, ImportReport& r) {
    ScratchDirectory scratch;
    if (scratch.path.empty()) return kImportWriteFailed;
    std::vector<std::pair<std::string, std::string>> originals;
    for (const std::string& layer : targetLayers(target))
        for (const char* ext : kLayerExtensions) {
            const std::string name = layer + "." + ext;
            auto content = readWholeFile(joinPath(target.directory, name));
            // A layer file that does not exist yet is skipped. If the walk creates it, it is
            // missing from the originals and so counts as changed.
            if (!content) continue;
            if (writeFileAtomically(joinPath(scratch.path, name), *content) != 0) return kImportWriteFailed;
            originals.emplace_back(name, std::move(*content));
        }
    ImportTarget staged = target;
    // Only the directory differs from the real target, so the walker writes the same layer names
    // into the copies.
    staged.directory = scratch.path;
    const int types[4] = {kGeometryPoint, kGeometryLine, kGeometryLine, kGeometryText};
    const std::vector<std::string> layers = targetLayers(target);
    undoable::LayerMark before[4];
    // The marks must be taken from the real store before the new files go in; afterwards the added
    // records could no longer be told from the old ones.
    for (int i = 0; i < 4; ++i) before[i] = undoable::layerMark(target.directory, layers[i], types[i]);
    Walker w(lines, extent, &staged, styles);
    // The same lines have already passed the checking pass with the same extent, so a failure here
    // is reported as a write failure.
    if (w.run() != 0) return kImportWriteFailed;
    r.counts = w.counts;
    r.any = w.any;
    r.box = w.box;
    std::vector<std::pair<std::string, std::string>> changed;
    for (const std::string& layer : targetLayers(target))
        for (const char* ext : kLayerExtensions) {
            const std::string name = layer + "." + ext;
            auto content = readWholeFile(joinPath(scratch.path, name));
            if (!content) continue;
            auto old = std::find_if(originals.begin(), originals.end(),
                                    [&](const auto& o) { return o.first == name; });
            // Files that are byte for byte the same are left out, so layers the import did not
            // touch are not rewritten.
            if (old == originals.end() || old->second != *content)
                changed.emplace_back(name, std::move(*content));
        }
    if (writeFilesTogether(target.directory, kMultiLayerCommitName, changed) != 0) return kImportWriteFailed;
    // Undo takes every new record back (flags it deleted) with its key, as for one drawn by hand.
    for (int i = 0; i < 4; ++i) undoable::recordAppendsSince(target.directory, layers[i], types[i], before[i]);
    return 0;
}

} // namespace

// The order is read, check, recover, test the room, register. Nothing in the store is touched
// until the whole file has passed the check. The report may be null; a local one then takes its
// place, so the code below need not test for it.
int importMapFile(const std::string& path, const ImportTarget& target, const ImportStyles& styles,
                  const ImportExtent& extent, ImportReport* report) {
    ImportReport local;
    ImportReport& r = report ? *report : local;
    // Clears whatever an earlier import left in the caller's report.
    r = ImportReport{};
    const auto lines = readTextLines(path, kImportLineBytes);
    if (!lines) {
        r.failedReason = "ファイルを開けません";
        return kImportUnreadable;
    }
    Walker check(*lines, extent, nullptr, ImportStyles{});
    if (check.run() != 0) {
        r.failedLine = check.failedLine;
        r.failedReason = check.failedReason;
        if (r.failedLine >= 1 && r.failedLine <= static_cast<int>(lines->size()))
            r.failedText = (*lines)[static_cast<size_t>(r.failedLine - 1)].substr(0, kImportLineBytes);
        return kImportInvalid;
    }
    // The layers are brought in order first (an interrupted change completed or discarded).
    recoverUserMapStore(target.directory);
    if (!fitsCapacity(target, check.added)) {
        r.failedReason = "レイヤーに入りきりません";
        return kImportInvalid;
    }
    const int rc = registerWhole(*lines, extent, target, styles, r);
    if (rc != 0) r.failedReason = "ユーザマップのファイルに書き込めません";
    return rc == 0 ? 0 : kImportWriteFailed;
}

std::string importCountsText(const ImportCounts& c) {
    // The fixed text takes 60 bytes in UTF-8 and four int values at most 11 each, so 104 bytes and
    // the terminator fit the buffer.
    char text[160];
    std::snprintf(text, sizeof text, "取り込みました: 記号 %d、矢線 %d、形状 %d、注記 %d", c.symbols,
                  c.arrows, c.shapes, c.texts);
    return text;
}

std::string importFaultText(const ImportReport& r) {
    std::string text;
    // Faults without a line, such as a file that cannot be opened, show the reason alone.
    if (r.failedLine > 0) text = std::to_string(r.failedLine) + "行目: ";
    text += r.failedReason;
    // The quoted line is still in the file's encoding, while the rest of the message is UTF-8.
    if (!r.failedText.empty()) text += "\n「" + cp932ToUtf8Lossy(r.failedText) + "」";
    return text;
}

void setImportStyleSource(std::function<ImportStyles(bool category)> source) {
    styleSource() = std::move(source);
}

ImportStyles importStartStyles(bool category) {
    // Without an installed source the import starts from the default styles. Either way, style
    // sections in the file replace them as they are read.
    return styleSource() ? styleSource()(category) : ImportStyles{};
}

ImportExtent mapDataExtent() {
    const MeshRect r = wholeMapExtent();
    return {r.minX, r.minY, r.maxX, r.maxY};
}

namespace {

// The files imported in this run, by target and content.
std::set<std::size_t>& importHistory() {
    // Holds hashes, not contents, and lasts until the process ends or resetImportHistory clears
    // it.
    static std::set<std::size_t> seen;
    return seen;
}

// The view moves to what was registered: centred on it, zoomed out when it does not fit.
void showImported(const ImportReport& r) {
    if (!r.any) return;
    centreOn((r.box.minX + r.box.maxX) / 2.0, (r.box.minY + r.box.maxY) / 2.0);
    const ViewTransform& t = viewTransform();
    const double w = r.box.maxX - r.box.minX, h = r.box.maxY - r.box.minY;
    // The limit of 0.9 leaves a margin around the box. A single point has zero width and height,
    // so it never gets here and the scale stays as it was.
    if (t.viewWidth > 0.0 && t.viewHeight > 0.0 && (w > t.viewWidth * 0.9 || h > t.viewHeight * 0.9)) {
        // The tighter direction decides. For a view of 1000 by 1000 and a box of 2000 by 500 the
        // ratios are 0.5 and 2, giving 0.45. The condition above keeps the factor below 1, and a
        // zero width or height only yields an infinite ratio, which std::min passes over.
        const double f = std::min(t.viewWidth / w, t.viewHeight / h) * 0.9;
        zoomBy(static_cast<float>(f));
        setScaleChanged(true);
    }
    refreshSelection(1);
}

// One import command: the question before a second import of the same file, the import, and
// its report.
CommandEnd runImport(Ui& ui, const std::string& path, const ImportTarget& target, bool category,
                     const char* refusal) {
    const auto content = readWholeFile(path);
    // Directory and shape layer are part of the key, so the same content imported into another
    // category does not raise the question.
    const std::size_t key =
        std::hash<std::string>{}(target.directory + '\n' + target.shapeLayer + '\n' + content.value_or(""));
    // An unreadable file skips the question and goes on to importMapFile, which reports the fault.
    if (content && importHistory().count(key) &&
        ui.messageBox("このファイルは既に取り込まれています。\nもう一度取り込みますか？", kCaption,
                      kMbYesNo | kMbIconQuestion) != kIdYes)
        return CommandEnd::RefreshMetrics;
    ImportReport report;
    const int rc = importMapFile(path, target, importStartStyles(category), mapDataExtent(), &report);
    if (rc == 0) {
        // Recorded only after success, so a file that was refused can be corrected and tried again
        // without the question.
        importHistory().insert(key);
        setCommandText(ui, importCountsText(report.counts));
        showImported(report);
        return CommandEnd::Redraw;
    }
    ui.messageBox(std::string(refusal) + "\n\n" + importFaultText(report), kCaption, kMbOk | kMbIconError);
    return rc == kImportWriteFailed ? CommandEnd::Redraw : CommandEnd::RefreshMetrics;
}

} // namespace

void resetImportHistory() {
    importHistory().clear();
}

CommandEnd runImportUserFile(Ui& ui) {
    const std::string& dir = userMapDirectory();
    return runImport(ui, joinPath(dir, "userfile.dat"), userImportTarget(dir), false,
                     "ユーザデータファイルに不整合があります。\nデータは登録されませんでした。");
}

// The target layers are named after the current input category, so without one there is nowhere to
// register and the command ends before reading the file.
CommandEnd runImportCategoryFile(Ui& ui) {
    const CategoryEntry* c = inputCategory();
    if (!c) {
        setCommandText(ui, "入力カテゴリーが設定されていません");
        return CommandEnd::Redraw;
    }
    const std::string& dir = userMapDirectory();
    return runImport(ui, joinPath(dir, "catgfile.dat"), categoryImportTarget(dir, c->number, c->kind), true,
                     "カテゴリーデータファイルに不整合があります。\nデータは登録されませんでした。");
}

void registerImportCommands() {
    registerCommand(30700, runImportUserFile);
    registerCommand(30750, runImportCategoryFile);
}

namespace {
// Back to the state before start-up (tests run it around every case).
const StateReset kStateReset{"usermap/import", [] { resetImportHistory(); }};
} // namespace

// Turns the text style and a position into a record. Sizes are scaled by 2.5, so a height of 4 mm
// is stored as 10, and the base and included angles enter only through the italic code.
TextRecord importTextRecord(const ImportTextStyle& t, PlanePoint at, const std::string& text) {
    TextRecord r;
    r.first = italicCode(t.italic, t.baseAngle, t.includedAngle);
    r.second = t.colour;
    r.x = at.x;
    r.y = at.y;
    r.textKind = 1;
    r.direction = static_cast<std::int16_t>(t.direction);
    r.angle = static_cast<float>(t.angle);
    r.lineNumber = static_cast<std::int16_t>(t.lineNumber);
    r.height = static_cast<float>(t.heightMm * 2.5);
    r.width = static_cast<float>(t.widthMm * 2.5);
    r.spacing = static_cast<float>(t.spacingMm * 2.5);
    r.text = text;
    return r;
}

} // namespace solvane
