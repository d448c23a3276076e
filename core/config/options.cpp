/*
 * Reads a sectioned text file of display settings into one shared record, g_options, and hands the
 * values out through small accessors. readOptions splits each line into fields and keeps track of
 * the current [section] and <group>; key lines there go to applyStyleKey or to an entry of the
 * generalKeys table, which store a value only when it passes its check. A file that cannot be
 * read, an unknown key or a refused value leaves the earlier value standing. A second record,
 * g_settings, is a changeable copy of the general and magnification values;
 * copyOptionsToEngineSettings fills it, so it has to run after readOptions.
 */
#include "core/config/options.h"

#include "platform/module_state.h"

#include "core/config/fields.h"
#include "platform/text.h"

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace solvane {
namespace {

// Written by readOptions, resetOptions and the state reset; several accessors return references
// into it, so a caller holding one sees later changes.
Options g_options;
EngineSettings g_settings;

// Sections 0 to 2 index Names::sections and Names::groups, so the numbers must match the array
// positions.
enum Section { kNoSection = -1, kGeneral = 0, kMagnification = 1, kInitial = 2 };
constexpr int kNoGroup = -1;

// The value of a key line, read both ways.
struct Value {
    // For "2.5" this is 2 and real is 2.5; text without digits gives 0, which passes only the
    // checks that admit 0.
    int integer;
    double real;
    bool realFinite;
};

// Header and key names are written in UTF-8 here and compared as CP932 bytes.
// A name that cannot be converted becomes one that no field can equal (fields never hold a NUL).
std::string cp932(const char* utf8) {
    return utf8ToCp932(utf8).value_or(std::string(1, '\0'));
}

struct Names {
    std::string sections[3];
    std::vector<std::string> groups[3];
};

const Names& names() {
    static const Names n = [] {
        Names r;
        r.sections[kGeneral] = cp932("[一般]");
        r.sections[kMagnification] = cp932("[表示倍率]");
        r.sections[kInitial] = cp932("[初期表示]");
        r.groups[kGeneral] = {cp932("<線号>"), cp932("<小縮尺図形表示>")};
        // ＤＭ is written in full-width letters; the comparison is byte for byte, so a half-width DM
        // in the file does not match.
        r.groups[kMagnification] = {cp932("<ＤＭ>"), cp932("<印刷>")};
        // Five user groups, then the five category groups in the same order: applyStyleKey relies
        // on this to take the kind of object from g % 5 and the owner from g < 5.
        for (const char* g : {"<ユーザ形状>", "<ユーザ注記>", "<ユーザ囲み記号>", "<ユーザ矢線>",
                              "<ユーザシンボル>", "<カテゴリー形状>", "<カテゴリー注記>",
                              "<カテゴリー囲み記号>", "<カテゴリー矢線>", "<カテゴリーシンボル>"})
            r.groups[kInitial].push_back(cp932(g));
        return r;
    }();
    return n;
}

// Applies a value to the options when it passes its check; false when refused.
using Apply = std::function<bool(Options&, const Value&)>;

// Builds a check that stores integers from minimum upwards. Despite the name, 0 is accepted when
// minimum is 0, as for the two scales; the pen widths use 1.
Apply positiveInt(int* (*field)(Options&), int minimum) {
    return [field, minimum](Options& o, const Value& v) {
        // Refusing before the write keeps the default or the value of an earlier line.
        if (v.integer < minimum) return false;
        *field(o) = v.integer;
        return true;
    };
}

Apply realAbove(double* (*field)(Options&), double bound, bool inclusive) {
    return [field, bound, inclusive](Options& o, const Value& v) {
        // realFinite is tested first because a NaN makes both comparisons false and would
        // otherwise be stored.
        if (!v.realFinite || (inclusive ? v.real < bound : v.real <= bound)) return false;
        *field(o) = v.real;
        return true;
    };
}

// Keys of the sections [一般] and [表示倍率].
struct GeneralKey {
    int section;
    int group;
    std::string key;
    Apply apply;
};

// Each key name occurs once here across both sections; readOptions stops at the first entry with a
// matching name, so a second entry with the same name would never be reached.
const std::vector<GeneralKey>& generalKeys() {
    static const std::vector<GeneralKey> keys = [] {
        std::vector<GeneralKey> k;
        k.push_back(
            {kGeneral, 0, cp932("細線"), positiveInt([](Options& o) { return &o.lineWidths[0]; }, 1)});
        k.push_back(
            {kGeneral, 0, cp932("中太"), positiveInt([](Options& o) { return &o.lineWidths[1]; }, 1)});
        k.push_back(
            {kGeneral, 0, cp932("太線"), positiveInt([](Options& o) { return &o.lineWidths[2]; }, 1)});
        k.push_back({kGeneral, 1, cp932("全域移行縮尺"),
                     positiveInt([](Options& o) { return &o.transitionScale; }, 0)});
        k.push_back({kGeneral, 1, cp932("区名表示縮尺"),
                     positiveInt([](Options& o) { return &o.wardNameScale; }, 0)});
        k.push_back({kGeneral, 1, cp932("区名サイズ"),
                     realAbove([](Options& o) { return &o.wardNameSize; }, 0.0, false)});
        k.push_back({kMagnification, 0, cp932("注記"),
                     realAbove([](Options& o) { return &o.annotationFactor; }, 0.0, false)});
        k.push_back({kMagnification, 0, cp932("地図記号"),
                     realAbove([](Options& o) { return &o.mapSymbolFactor; }, 0.0, false)});
        k.push_back({kMagnification, 1, cp932("北マーク"),
                     realAbove([](Options& o) { return &o.northMarkFactor; }, 0.0, false)});
        k.push_back({kMagnification, 1, cp932("縮尺"),
                     realAbove([](Options& o) { return &o.scaleNotationFactor; }, 0.0, false)});
        k.push_back({kMagnification, 1, cp932("スケールバー"),
                     realAbove([](Options& o) { return &o.scaleBarFactor; }, 0.0, false)});
        return k;
    }();
    return keys;
}

// Checks of the style keys.
bool atLeast(const Value& v, int minimum) {
    return v.integer >= minimum;
}
bool within(const Value& v, int lo, int hi) {
    return v.integer >= lo && v.integer <= hi;
}
bool oneOf(const Value& v, std::initializer_list<int> allowed) {
    for (int a : allowed)
        if (v.integer == a) return true;
    return false;
}

// Applies a key of the [初期表示] section to the style group g (0..4 user, 5..9 category).
bool applyStyleKey(Options& o, int g, const std::string& key, const Value& v) {
    static const std::string colour = cp932("色コード"), style = cp932("スタイル"),
                             outline = cp932("輪郭線号"), line = cp932("線号"), height = cp932("文字高"),
                             width = cp932("文字幅"), spacing = cp932("文字間隔"), format = cp932("書式"),
                             angle = cp932("文字列角度"), italic = cp932("斜字体指定"),
                             baseAngle = cp932("基底角"), included = cp932("夾角"),
                             shape = cp932("図形コード"), magnification = cp932("倍率"),
                             whiteOut = cp932("白抜き指定"), lineType = cp932("線種"),
                             symHeight = cp932("高さ");
    // Group 7, for example, gives user false and 7 % 5 = 2: the category enclosing mark.
    const bool user = g < 5;
    const bool finite = v.realFinite;
    switch (g % 5) {
    case 0: {
        ShapeStyleOptions& s = user ? o.userShape : o.categoryShape;
        // The comma operator stores the value and yields true. A key that is unknown here, or
        // whose value fails its check, falls through to false and changes nothing.
        if (key == colour && atLeast(v, 0)) return s.colourCode = v.integer, true;
        if (key == style && oneOf(v, {0, 1, 21, 22, 23, 24, 31, 32})) return s.paintCode = v.integer, true;
        // Line numbers are held to 1..3, the range lineNumberWidth can map to a pen width.
        if (key == outline && within(v, 1, 3)) return s.outlineLineNumber = v.integer, true;
        return false;
    }
    case 1: {
        AnnotationStyleOptions& s = user ? o.userAnnotation : o.categoryAnnotation;
        if (key == colour && atLeast(v, 0)) return s.colourCode = v.integer, true;
        if (key == line && within(v, 1, 3)) return s.lineNumber = v.integer, true;
        if (key == height && finite && v.real > 0.001) return s.height = v.real, true;
        if (key == width && finite && v.real > 0.001) return s.width = v.real, true;
        // Spacing and the angles have no range, so negative values are stored; only infinity and
        // NaN are refused.
        if (key == spacing && finite) return s.spacing = v.real, true;
        if (key == format && within(v, 0, 1)) return s.direction = v.integer, true;
        if (key == angle && finite) return s.angle = v.real, true;
        if (key == italic && within(v, 0, 1)) return s.italic = v.integer, true;
        if (key == baseAngle && finite) return s.baseAngle = v.real, true;
        if (key == included && finite) return s.includedAngle = v.real, true;
        return false;
    }
    case 2: {
        EnclosingMarkStyleOptions& s = user ? o.userEnclosingMark : o.categoryEnclosingMark;
        if (key == colour && atLeast(v, 0)) return s.colourCode = v.integer, true;
        if (key == shape && within(v, 1, 17)) return s.shapeCode = v.integer, true;
        if (key == line && within(v, 1, 3)) return s.lineNumber = v.integer, true;
        if (key == magnification && finite && v.real >= 0.0001) return s.magnification = v.real, true;
        if (key == whiteOut && within(v, 0, 1)) return s.whiteOut = v.integer, true;
        return false;
    }
    case 3: {
        ArrowStyleOptions& s = user ? o.userArrow : o.categoryArrow;
        if (key == colour && atLeast(v, 0)) return s.colourCode = v.integer, true;
        // The key スタイル means a paint code for shapes but an arrow kind here, which is why keys are
        // matched inside their group.
        if (key == style && within(v, 0, 2)) return s.arrowKind = v.integer, true;
        if (key == line && within(v, 1, 3)) return s.lineNumber = v.integer, true;
        if (key == lineType && oneOf(v, {0, 1, 2, 9})) return s.lineType = v.integer, true;
        return false;
    }
    default: {
        SymbolStyleOptions& s = user ? o.userSymbol : o.categorySymbol;
        if (key == colour && atLeast(v, 0)) return s.colourCode = v.integer, true;
        if (key == line && within(v, 1, 3)) return s.lineNumber = v.integer, true;
        if (key == symHeight && finite && v.real > 0.001) return s.height = v.real, true;
        return false;
    }
    }
}

bool startsWith(const std::string& s, const char* prefix) {
    return s.rfind(prefix, 0) == 0;
}

// Readable and writable, and not marked read-only (no write permission bit at all; this also holds
// for a privileged user, for whom the access check alone always succeeds).
bool readableAndWritable(const char* path) {
    if (::access(path, R_OK | W_OK) != 0) return false;
    struct stat st;
    if (::stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
}

} // namespace

// Does not call resetOptions, so a second read lays its values over those of the first; a caller
// wanting a fresh start resets before it. Lines apply in file order, and the last accepted value
// of a key wins.
int readOptions(const char* path) {
    if (!readableAndWritable(path)) return 0;
    const auto lines = readTextLines(path, 127);
    if (!lines) return 0;
    const Names& n = names();
    int section = kNoSection;
    int group = kNoGroup; // index within the current section; a new section keeps it
    for (const std::string& line : *lines) {
        const FieldList f = splitLine(line, kColourTableFields);
        if (f.count == 0) continue;
        const std::string first = f.text(line, 0);
        if (startsWith(first, "/*")) continue;
        if (startsWith(first, "[")) {
            // An unknown header closes the section, so the keys below it are skipped instead of
            // landing in the previous one.
            section = kNoSection;
            for (int s = 0; s < 3; ++s)
                if (first == n.sections[s]) section = s;
            continue;
        }
        if (startsWith(first, "<")) {
            if (section == kNoSection) continue;
            // The header is looked up only among the current section's groups; an unknown one
            // disables the keys that follow until the next known group.
            group = kNoGroup;
            const auto& groups = n.groups[section];
            for (size_t g = 0; g < groups.size(); ++g)
                if (first == groups[g]) group = static_cast<int>(g);
            continue;
        }
        if (f.count < 2 || section == kNoSection || group == kNoGroup) continue;
        const std::string text = f.text(line, 1);
        const long long integer = parseDecimal(text);
        Value v;
        // Clamped, not cut: 3000000000 becomes 2147483647, while a plain cast to a 32-bit int
        // would give -1294967296.
        v.integer = integer > std::numeric_limits<int>::max()   ? std::numeric_limits<int>::max()
                    : integer < std::numeric_limits<int>::min() ? std::numeric_limits<int>::min()
                                                                : static_cast<int>(integer);
        v.real = parseReal(text);
        v.realFinite = std::isfinite(v.real);
        // Style groups share key names, so they are told apart by group first; the result is not
        // needed because a refused value simply leaves the old one.
        if (section == kInitial) {
            if (group < static_cast<int>(n.groups[kInitial].size()))
                applyStyleKey(g_options, group, first, v);
            continue;
        }
        for (const GeneralKey& k : generalKeys()) {
            if (k.key != first) continue;
            // A key under the wrong group is ignored, for example 北マーク under <ＤＭ>: the section
            // matches, but group 0 is not the 1 it needs.
            if (k.section == section && k.group == group) k.apply(g_options, v);
            break;
        }
    }
    return 0;
}

void resetOptions() {
    g_options = Options{};
}

const Options& options() {
    return g_options;
}

// Line numbers count from 1 and the array from 0, so 3 reads lineWidths[2], by default 3. The
// width comes from g_options, not from the engine's copy.
int lineNumberWidth(int lineNumber) {
    if (lineNumber < 1 || lineNumber > 3) return 1;
    return g_options.lineWidths[lineNumber - 1];
}
int optionTransitionScale() {
    return g_options.transitionScale;
}
int optionWardNameScale() {
    return g_options.wardNameScale;
}
double optionWardNameSize() {
    return g_options.wardNameSize;
}
double optionAnnotationFactor() {
    return g_options.annotationFactor;
}
double optionMapSymbolFactor() {
    return g_options.mapSymbolFactor;
}
double optionNorthMarkFactor() {
    return g_options.northMarkFactor;
}
double optionScaleNotationFactor() {
    return g_options.scaleNotationFactor;
}
double optionScaleBarFactor() {
    return g_options.scaleBarFactor;
}
const ShapeStyleOptions& userShapeOptions() {
    return g_options.userShape;
}
const AnnotationStyleOptions& userAnnotationOptions() {
    return g_options.userAnnotation;
}
const EnclosingMarkStyleOptions& userEnclosingMarkOptions() {
    return g_options.userEnclosingMark;
}
const ArrowStyleOptions& userArrowOptions() {
    return g_options.userArrow;
}
const SymbolStyleOptions& userSymbolOptions() {
    return g_options.userSymbol;
}
const ShapeStyleOptions& categoryShapeOptions() {
    return g_options.categoryShape;
}
const AnnotationStyleOptions& categoryAnnotationOptions() {
    return g_options.categoryAnnotation;
}
const EnclosingMarkStyleOptions& categoryEnclosingMarkOptions() {
    return g_options.categoryEnclosingMark;
}
const ArrowStyleOptions& categoryArrowOptions() {
    return g_options.categoryArrow;
}
const SymbolStyleOptions& categorySymbolOptions() {
    return g_options.categorySymbol;
}

EngineSettings& engineSettings() {
    return g_settings;
}

// Overwrites changes made to the engine settings during the run, so it belongs before they are
// altered. The initial styles are not copied; they stay in g_options only.
void copyOptionsToEngineSettings() {
    EngineSettings& s = g_settings;
    for (int i = 0; i < 3; ++i) s.lineWidths[i] = g_options.lineWidths[i];
    s.transitionScale = g_options.transitionScale;
    s.wardNameScale = g_options.wardNameScale;
    s.wardNameSize = g_options.wardNameSize;
    s.annotationFactor = g_options.annotationFactor;
    s.mapSymbolFactor = g_options.mapSymbolFactor;
    s.northMarkFactor = g_options.northMarkFactor;
    s.scaleNotationFactor = g_options.scaleNotationFactor;
    s.scaleBarFactor = g_options.scaleBarFactor;
}

namespace {
// Back to the state before start-up (tests run it around every case).
const StateReset kStateReset{"core/config options", [] {
                                 g_options = Options{};
                                 // resetOptions does not cover the engine settings, so they are
                                 // put back here.
                                 g_settings = EngineSettings{};
                                 resetOptions();
                             }};
} // namespace

} // namespace solvane
