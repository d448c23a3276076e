/*
 * Keeps the styles given to new objects and turns the look of one object into dialog values and
 * back. A startup step copies the option defaults into the current styles. To edit, a load
 * function unpacks a record's packed codes into one shared working set, the page handlers change
 * that set as the user works, and after confirmation the matching store function packs it into the
 * codes again. Page templates and handlers are tied together by literal control ids, so both sides
 * must change together. Because all pages share the working set, a load must come before its sheet
 * runs, and sheets must not overlap.
 */
#include "usermap/style/user_style.h"

#include "platform/module_state.h"

#include "core/config/tables.h"
#include "core/startup/engine.h"
#include "engine/marker/markers.h"
#include "platform/dialog.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "usermap/store/record_codes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace solvane {

namespace {

// The mutable state behind the functions here: the styles for new objects and the values of the
// sheet being edited. Keeping both in one struct lets a single assignment reset them together.
struct StyleModule {
    CurrentStyles styles;
    StyleWorkingSet work;
};

// The static lives inside the function, so it is built on first use and does not depend on the
// initialisation order of other source files.
StyleModule& module() {
    static StyleModule m;
    return m;
}

// Forces v into 0..count-1, so with count 3, -1 gives 0 and 5 gives 2. count must be at least 1,
// since a count of 0 would return -1.
int clampIndex(int v, int count) {
    return v < 0 ? 0 : (v >= count ? count - 1 : v);
}

} // namespace

// ---- Current styles --------------------------------------------------------------------------

int initCurrentStyles() {
    // The option getters are read here, at the moment the step runs, and their values are copied.
    // A later change of the options reaches new objects only if this runs again.
    CurrentStyles& s = module().styles;
    // Positional initialisation: the order must follow the members of ObjectStyles, which are
    // shape, text, mark, arrow, symbol. The category list below has the same order.
    s.user = {userShapeOptions(), userAnnotationOptions(), userEnclosingMarkOptions(), userArrowOptions(),
              userSymbolOptions()};
    s.category = {categoryShapeOptions(), categoryAnnotationOptions(), categoryEnclosingMarkOptions(),
                  categoryArrowOptions(), categorySymbolOptions()};
    // Line numbers count from 1 and the array from 0, so line number 3 is kept in lineWidths[2].
    for (int i = 0; i < 3; ++i) s.lineWidths[i] = lineNumberWidth(i + 1);
    s.smallScaleThreshold = optionTransitionScale();
    s.initialised = true;
    return 0;
}

// Assigns fresh values into the existing objects instead of replacing them, so references obtained
// earlier from currentStyles() or styleWorkingSet() stay valid and see the defaults.
void resetCurrentStyles() {
    module().styles = CurrentStyles{};
    module().work = StyleWorkingSet{};
}

const CurrentStyles& currentStyles() {
    return module().styles;
}

// Returns a reference into the module state, so a caller holding it sees the effect of a later
// initialisation or reset.
const ObjectStyles& currentObjectStyles(bool category) {
    return category ? module().styles.category : module().styles.user;
}

int styleLineWidth(int lineNumber) {
    const CurrentStyles& s = module().styles;
    // The range is tested before subtracting 1, so a line number such as 0 or 4 falls back to the
    // first width and does not index outside the array.
    int w = (lineNumber >= 1 && lineNumber <= 3) ? s.lineWidths[lineNumber - 1] : s.lineWidths[0];
    return w < 1 ? 1 : w;
}

// Before the startup step has run, this gives the default member value 41000.
int smallScaleThreshold() {
    return module().styles.smallScaleThreshold;
}

// Registration only queues the work; initCurrentStyles runs when the kStepUserMap step is carried
// out, and its 0 is handed back as the step's result.
void registerUserStyleSteps() {
    addStartupAction(kStepUserMap, [] { return initCurrentStyles(); });
}

// ---- Tables ----------------------------------------------------------------------------------

namespace {
// The position in this table is the paint index, and it must match the order of the paint radios
// on the shape page. The pattern choice, index 8, has no entry because its code is computed from
// the pattern number.
constexpr int kPaintCodes[kPaintChoiceCount - 1] = {
    kPaintOutline,     kPaintSolid,        kPaintVerticalHatch, kPaintHorizontalHatch,
    kPaintRisingHatch, kPaintFallingHatch, kPaintGrid,          kPaintDiagonalGrid};
} // namespace

// The pattern case is handled first, as index 8 lies beyond the table: pattern number 4 gives 49 +
// 4 = 53. Other out-of-range indexes are clamped to the nearest table entry.
int paintCodeOfIndex(int paintIndex, int patternNumber) {
    if (paintIndex == kPatternPaintIndex) return kPaintPatternBase + patternNumber;
    return kPaintCodes[clampIndex(paintIndex, kPaintChoiceCount - 1)];
}

// Indexed by lineTypeIndex, in the order of the line type radios 1244 to 1247. The codes are not
// in ascending order, so loading has to search the table and cannot use the code as an index.
const int kLineTypeCodes[kLineTypeChoiceCount] = {kLineTypeSolid, kLineTypeDotted, kLineTypeDashDot,
                                                  kLineTypeDashDotDot};

// Entry i names shape index i and labels radio 1274 + i. Reordering the names would change which
// shape a radio stores, because only the index goes into the mark code.
const char* const kMarkShapeNames[kMarkShapeCount] = {
    "長円",   "長方形", "ひし形", "正方形",   "上三角形", "下三角形", "左三角形", "右三角形", "上半円",
    "下半円", "左半円", "右半円", "上向太矢", "下向太矢", "左向太矢", "右向太矢", "円"};

// ---- Working set -----------------------------------------------------------------------------

StyleWorkingSet& styleWorkingSet() {
    return module().work;
}

// Searches from the first row, so if two rows carry the same colour number the earlier one is
// used. A code missing from the table selects row 0, and storing afterwards writes that row's
// code.
int colourIndexOf(int colourCode) {
    const ColourTable& t = colourTable();
    for (size_t i = 0; i < t.rows.size(); ++i)
        if (t.rows[i].colourNumber == colourCode) return static_cast<int>(i);
    return 0;
}

int colourCodeOfIndex(int colourIndex) {
    const ColourTable& t = colourTable();
    if (t.rows.empty()) return 0;
    // An index outside the table goes to the first row, unlike clampIndex, which would send a too
    // large index to the last one.
    if (colourIndex < 0 || colourIndex >= static_cast<int>(t.rows.size())) colourIndex = 0;
    return t.rows[static_cast<size_t>(colourIndex)].colourNumber;
}

// The style code holds the outline line index in the hundreds and the paint code in the last two
// digits. For example, 253 gives outline index 2 and remainder 53, which is pattern number 53 - 49
// = 4.
void loadShapeLook(std::int32_t styleCode, std::int32_t colourCode) {
    StyleWorkingSet& w = module().work;
    w.outlineLineIndex = clampIndex(styleCode / 100, 3);
    int p = styleCode % 100;
    // In C++ the remainder of a negative number is negative or zero, so a negative style code
    // would leave p below 0. It is treated as 0 here.
    if (p < 0) p = 0;
    if (p < 50) {
        // Index 0 is the fallback when the code matches no table entry. patternNumber keeps its
        // earlier value in this branch, which does no harm to the stored code because it is used
        // only with the pattern index.
        w.paintIndex = 0;
        for (int i = 0; i < kPaintChoiceCount - 1; ++i)
            if (kPaintCodes[i] == p) w.paintIndex = i;
    } else {
        w.paintIndex = kPatternPaintIndex;
        w.patternNumber = p - kPaintPatternBase;
    }
    w.colourIndex = colourIndexOf(colourCode);
}

// The inverse of loadShapeLook: outline index 2 with pattern 4 gives 53 + 200 = 253. Both
// references are overwritten, so call it only once the sheet has been confirmed.
void storeShapeLook(std::int32_t& styleCode, std::int32_t& colourCode) {
    const StyleWorkingSet& w = module().work;
    styleCode = paintCodeOfIndex(w.paintIndex, w.patternNumber) + 100 * w.outlineLineIndex;
    colourCode = colourCodeOfIndex(w.colourIndex);
}

// Reads three decimal digits: arrow kind, line type code and line number. For example, 191 gives
// arrow kind 1, type code 9, which is found at index 1 (dotted), and line number 1, which becomes
// index 0.
void loadArrowLook(std::int32_t styleCode, std::int32_t colourCode) {
    StyleWorkingSet& w = module().work;
    // Done before the digits are split, because division and remainder of a negative value would
    // give negative digits.
    if (styleCode < 0) styleCode = 0;
    w.arrowKind = clampIndex(styleCode / 100, 3);
    const int type = (styleCode % 100) / 10;
    w.lineTypeIndex = 0;
    for (int i = 0; i < kLineTypeChoiceCount; ++i)
        if (kLineTypeCodes[i] == type) w.lineTypeIndex = i;
    // Line numbers are stored from 1 and edited from 0. A last digit of 0 becomes -1 and is
    // clamped to index 0, so it is stored again as line number 1.
    w.arrowLineIndex = clampIndex(styleCode % 10 - 1, 3);
    w.colourIndex = colourIndexOf(colourCode);
}

void storeArrowLook(std::int32_t& styleCode, std::int32_t& colourCode) {
    const StyleWorkingSet& w = module().work;
    // Puts the digits back together: line index 0, line type index 1 and arrow kind 1 give 1 + 90
    // + 100 = 191. The clamp keeps the table lookup in bounds.
    styleCode = (w.arrowLineIndex + 1) +
                10 * kLineTypeCodes[clampIndex(w.lineTypeIndex, kLineTypeChoiceCount)] + 100 * w.arrowKind;
    colourCode = colourCodeOfIndex(w.colourIndex);
}

// Unpacks a text record for the two text pages. Sizes become millimetres on a 1/2500 drawing,
// where 1 mm stands for 2.5 m, hence the factor 0.4: a stored height of 10 is shown as 4 mm.
void loadTextLook(const TextRecord& r) {
    StyleWorkingSet& w = module().work;
    w.height = r.height * 0.4;
    w.width = r.width * 0.4;
    w.spacing = r.spacing * 0.4;
    w.direction = r.direction > 0 ? 1 : 0;
    w.textLineIndex = clampIndex(r.lineNumber - 1, 3);
    w.angle = r.angle;
    // The field first carries the italic setting and both of its angles in one code, while second
    // carries the colour code.
    const ItalicAngles a = decodeItalicCode(r.first);
    w.italic = a.italic;
    w.baseAngle = a.baseAngle;
    w.includedAngle = a.includedAngle;
    // Counts two bytes per character, so 4 bytes give 2 characters and a single two-byte character
    // gives 1. The text page uses this count to decide whether the writing direction can be
    // changed.
    w.textChars = static_cast<int>(std::strlen(r.text.c_str()) / 2);
    w.colourIndex = colourIndexOf(r.second);
}

// The inverse of loadTextLook; 2.5 undoes the factor 0.4, so 4 mm is stored as 10. Fields that are
// not assigned here keep the record's values.
void storeTextLook(TextRecord& r) {
    const StyleWorkingSet& w = module().work;
    r.height = static_cast<float>(w.height * 2.5);
    r.width = static_cast<float>(w.width * 2.5);
    r.spacing = static_cast<float>(w.spacing * 2.5);
    r.direction = static_cast<std::int16_t>(w.direction);
    r.lineNumber = static_cast<std::int16_t>(w.textLineIndex + 1);
    r.angle = static_cast<float>(w.angle);
    // Upright text is stored as 0, so the two italic angles are not kept in the record once italic
    // is switched off.
    r.first = w.italic ? italicCode(true, w.baseAngle, w.includedAngle) : 0;
    r.second = colourCodeOfIndex(w.colourIndex);
}

// Splits the decimal fields of the mark code: white-out at 1000000000, shape index at 10000000,
// line index at 1000000, and the magnification in ten-thousandths below that. For example,
// 1021015000 gives white-out 1, shape index 2, line index 1 and magnification 1.5.
void loadMarkLook(std::int32_t markCode, std::int32_t colourCode) {
    StyleWorkingSet& w = module().work;
    if (markCode < 0) markCode = 0;
    w.markShapeIndex = clampIndex((markCode % 1000000000) / 10000000, kMarkShapeCount);
    w.markLineIndex = clampIndex((markCode % 10000000) / 1000000, 3);
    w.whiteOut = markCode / 1000000000 ? 1 : 0;
    w.magnification = ((markCode % 10000000) % 1000000) * 0.0001;
    w.colourIndex = colourIndexOf(colourCode);
}

void storeMarkLook(std::int32_t& markCode, std::int32_t& colourCode) {
    const StyleWorkingSet& w = module().work;
    markCode = 1000000 * (w.markLineIndex + 10 * w.markShapeIndex + 1000 * w.whiteOut) +
               static_cast<std::int32_t>(10000 * w.magnification);
    colourCode = colourCodeOfIndex(w.colourIndex);
}

// Fills the same fields as loadMarkLook, but from the style for new objects. The options count
// shapes and lines from 1, so 1 is subtracted before clamping.
void loadNewMarkLook(bool category) {
    const EnclosingMarkStyleOptions& m = currentObjectStyles(category).mark;
    StyleWorkingSet& w = module().work;
    w.markShapeIndex = clampIndex(m.shapeCode - 1, kMarkShapeCount);
    w.markLineIndex = clampIndex(m.lineNumber - 1, 3);
    w.whiteOut = m.whiteOut ? 1 : 0;
    w.magnification = m.magnification;
    w.colourIndex = colourIndexOf(m.colourCode);
}

void loadSymbolLook(const PointRecord& r) {
    StyleWorkingSet& w = module().work;
    // symbolLineNumber is kept as 1..3, unlike the other line fields, which are indexes from 0.
    // The value is therefore shifted down for the clamp and up again afterwards.
    w.symbolLineNumber = clampIndex(symbolLineNumber(r.first) - 1, 3) + 1;
    w.symbolHeight = symbolHeightMm(r.first);
    w.symbolAngle = r.angle;
    w.colourIndex = colourIndexOf(r.second);
}

// Line number and height share one size code in first, so both are written together even if the
// user changed just one of them.
void storeSymbolLook(PointRecord& r) {
    const StyleWorkingSet& w = module().work;
    r.first = symbolSizeCode(w.symbolLineNumber, w.symbolHeight);
    r.second = colourCodeOfIndex(w.colourIndex);
    r.angle = static_cast<float>(w.symbolAngle);
}

// ---- Templates -------------------------------------------------------------------------------

namespace {

// Size shared by the property pages, so that they fit the same sheet. The symbol chooser is a
// separate dialog and sets its own size.
constexpr int kPageWidth = 200;
constexpr int kPageHeight = 130;

// Base of the small builders below. Frames and labels get the id -1, as no handler addresses them;
// controls that are read or changed need the id their handler uses.
DialogControl ctl(int id, ControlKind kind, const char* text, int x, int y, int w, int h,
                  unsigned flags = 0) {
    return DialogControl{id, kind, text, x, y, w, h, flags};
}
DialogControl radio(int id, const char* text, int x, int y, int w = 60) {
    return ctl(id, ControlKind::Radio, text, x, y, w, 10);
}
DialogControl group(const char* text, int x, int y, int w, int h) {
    return ctl(-1, ControlKind::GroupBox, text, x, y, w, h);
}
DialogControl edit(int id, int x, int y, int w = 50) {
    return ctl(id, ControlKind::Edit, "", x, y, w, 12);
}
DialogControl label(const char* text, int x, int y, int w = 40) {
    return ctl(-1, ControlKind::Label, text, x, y, w, 10);
}

// Takes the control list by value and moves it into the template, so callers can pass a temporary
// or give up their own vector without a copy.
DialogTemplate page(int id, const char* caption, std::vector<DialogControl> controls) {
    DialogTemplate t;
    t.id = id;
    t.caption = caption;
    t.width = kPageWidth;
    t.height = kPageHeight;
    t.controls = std::move(controls);
    return t;
}

// Like the other template functions, this builds a static object on the first call and returns the
// same one afterwards, so the pointers given out by stylePageTemplate stay valid.
const DialogTemplate& colourPage() {
    static const DialogTemplate t =
        page(kPageColour, "表示色", {ctl(1220, ControlKind::OwnerDrawList, "", 10, 10, 180, 110)});
    return t;
}

const DialogTemplate& shapePage() {
    static const DialogTemplate t = [] {
        std::vector<DialogControl> c{group("ペイントスタイル", 5, 5, 120, 120)};
        // Same order as kPaintCodes, followed by the pattern choice. Radio 1231 + i selects paint
        // index i.
        static const char* names[kPaintChoiceCount] = {"輪郭のみ",   "塗りつぶし",   "垂直ハッチ",
                                                       "水平ハッチ", "右上りハッチ", "右下りハッチ",
                                                       "格子",       "斜め格子",     "模様パターン"};
        for (int i = 0; i < kPaintChoiceCount; ++i)
            c.push_back(radio(1231 + i, names[i], 10, 17 + 10 * i)); // clear of the frame's title
        // The pattern list starts disabled; ShapePage enables it while the pattern paint is
        // selected.
        c.push_back(ctl(1240, ControlKind::ListBox, "", 72, 15, 50, 105, kControlDisabled));
        c.push_back(group("輪郭線号", 130, 5, 65, 50));
        c.push_back(radio(1431, "細線", 135, 15));
        c.push_back(radio(1432, "中太", 135, 27));
        c.push_back(radio(1433, "太線", 135, 39));
        return page(kPageShape, "表示スタイル", std::move(c));
    }();
    return t;
}

const DialogTemplate& arrowPage() {
    static const DialogTemplate t = page(
        kPageArrow, "表示スタイル",
        {group("矢線", 5, 5, 60, 50), radio(1241, "矢線なし", 10, 15, 50), radio(1242, "片方向", 10, 27, 50),
         radio(1243, "双方向", 10, 39, 50), group("線種", 70, 5, 60, 62), radio(1244, "実線", 75, 15, 50),
         radio(1245, "点線", 75, 27, 50), radio(1246, "一点鎖線", 75, 39, 50),
         radio(1247, "二点鎖線", 75, 51, 50), group("線号", 135, 5, 60, 50), radio(1248, "細線", 140, 15, 50),
         radio(1249, "中太", 140, 27, 50), radio(1250, "太線", 140, 39, 50)});
    return t;
}

const DialogTemplate& textPage() {
    static const DialogTemplate t = page(
        kPageText, "表示スタイル",
        {group("書式", 5, 5, 60, 40), radio(1261, "横書き", 10, 15, 50), radio(1262, "縦書き", 10, 27, 50),
         group("線号", 70, 5, 60, 50), radio(1263, "細線", 75, 15, 50), radio(1264, "中太", 75, 27, 50),
         radio(1265, "太線", 75, 39, 50), group("サイズ（1/2500図面上の長さ）", 5, 60, 190, 65),
         label("文字高", 10, 72), edit(1266, 55, 70), label("(mm)", 110, 72), label("文字幅", 10, 88),
         edit(1267, 55, 86), label("(mm)", 110, 88), label("文字間隔", 10, 104), edit(1268, 55, 102),
         label("(mm)", 110, 104)});
    return t;
}

const DialogTemplate& textExtendedPage() {
    static const DialogTemplate t = page(
        kPageTextExtended, "拡張スタイル",
        {group("文字列方向", 5, 5, 190, 30), edit(1424, 10, 17), label("度", 65, 19),
         group("斜字体", 5, 40, 190, 85), label("斜字体指定", 10, 52, 50), radio(1422, "なし", 65, 52, 40),
         radio(1423, "あり", 110, 52, 40), label("基底角", 10, 72), edit(1425, 55, 70), label("度", 110, 72),
         label("夾角", 10, 92), edit(1426, 55, 90), label("度", 110, 92)});
    return t;
}

const DialogTemplate& markPage() {
    static const DialogTemplate t = [] {
        std::vector<DialogControl> c{group("囲み図形", 5, 5, 120, 120)};
        // Lays the 17 shapes out in two columns of up to nine rows. Shape index 10, for example,
        // is in column 1 and row 1, at x = 65 and y = 26.
        for (int i = 0; i < kMarkShapeCount; ++i)
            c.push_back(radio(1274 + i, kMarkShapeNames[i], 10 + (i / 9) * 55, 15 + 11 * (i % 9), 52));
        c.push_back(group("線号", 130, 5, 65, 45));
        c.push_back(radio(1271, "細線", 135, 15));
        c.push_back(radio(1272, "中太", 135, 26));
        c.push_back(radio(1273, "太線", 135, 37));
        c.push_back(label("囲み図形の拡大倍率", 130, 55, 65));
        c.push_back(edit(1291, 130, 66, 60));
        c.push_back(label("( 0.1<= 倍率 <10 )", 130, 80, 65));
        c.push_back(group("白抜き", 130, 92, 65, 33));
        c.push_back(radio(1292, "なし", 135, 101));
        c.push_back(radio(1293, "あり", 135, 112));
        return page(kPageMark, "表示スタイル", std::move(c));
    }();
    return t;
}

const DialogTemplate& symbolPage() {
    static const DialogTemplate t =
        page(kPageSymbol, "表示スタイル",
             {group("線号", 5, 5, 60, 50), radio(1491, "細線", 10, 15, 50), radio(1492, "中太", 10, 27, 50),
              radio(1493, "太線", 10, 39, 50), group("サイズ（1/2500図面上の大きさ）", 70, 5, 125, 30),
              label("シンボル高", 75, 17), edit(1494, 115, 15, 45), label("(mm)", 165, 17, 25),
              group("シンボル角度", 70, 45, 125, 30), edit(1495, 75, 57), label("度", 130, 59, 20)});
    return t;
}

const DialogTemplate& symbolChoiceDialog() {
    static const DialogTemplate t = [] {
        DialogTemplate d;
        d.id = kDialogSymbolChoice;
        d.caption = "シンボル選択";
        d.width = 160;
        d.height = 150;
        d.controls = {ctl(-1, ControlKind::Label, "シンボル選択", 10, 8, 80, 10),
                      ctl(1482, ControlKind::ListBox, "", 10, 20, 140, 100),
                      ctl(1481, ControlKind::DefaultButton, "OK", 20, 128, 50, 14, kControlDisabled),
                      ctl(kDialogCancel, ControlKind::Button, "キャンセル", 90, 128, 50, 14)};
        // okId must name the same control as the default button above. That button starts
        // disabled, and SymbolChoice enables it once an item is selected.
        d.okId = 1481;
        d.cancelId = kDialogCancel;
        return d;
    }();
    return t;
}

} // namespace

// Works in two passes: the first finds the bounds of the finite points, the second maps those
// points into the unit square. An unknown symbol, or one without a finite point, gives an empty
// picture.
std::vector<PictureLine> symbolPicture(int symbolNumber) {
    double designSize = 0.0;
    std::vector<UserSymbolPolyline> lines;
    if (!userSymbolShape(symbolNumber, designSize, lines)) return {};
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool any = false;
    for (const auto& l : lines)
        for (const PlanePoint& p : l.points) {
            if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
            // The first finite point sets all four bounds. Starting from the zeros would pull the
            // origin into the box, and a symbol spanning 10 to 12 would be fitted as if it spanned
            // 0 to 12.
            if (!any) minX = maxX = p.x, minY = maxY = p.y, any = true;
            minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
        }
    if (!any) return {};
    // Into the unit square, centred, keeping the symbol's proportions.
    const double side = std::max(maxX - minX, maxY - minY);
    // The longer side fills the square. A symbol 4 wide and 2 high gets scale 0.25 and offsets 0
    // and 0.25. If all points coincide the side is 0, so scale 1 avoids a division by zero and the
    // point lands at 0.5, 0.5.
    const double scale = side > 0.0 ? 1.0 / side : 1.0;
    const double ox = (1.0 - (maxX - minX) * scale) / 2.0, oy = (1.0 - (maxY - minY) * scale) / 2.0;
    std::vector<PictureLine> out;
    for (const auto& l : lines) {
        PictureLine line;
        line.filled = l.filled;
        for (const PlanePoint& p : l.points)
            if (std::isfinite(p.x) && std::isfinite(p.y))
                line.points.push_back({ox + (p.x - minX) * scale, oy + (p.y - minY) * scale});
        // A polyline whose points were all skipped is dropped, so the result holds no empty lines.
        if (!line.points.empty()) out.push_back(std::move(line));
    }
    return out;
}

namespace {

std::string format3(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.3f", v);
    return buf;
}

// The typed number; 0 for text that is no number and for one that is not finite ("inf", "nan",
// or beyond the range of a double), so that no such value reaches a record.
double parseDecimal(const std::string& text) {
    // strtod reads the longest numeric beginning and ignores the rest, so "3.5mm" gives 3.5.
    const double v = std::strtod(text.c_str(), nullptr);
    return std::isfinite(v) ? v : 0.0;
}

// Checks exactly one radio of a group.
void checkRadio(DialogContext& ctx, int firstId, int count, int index) {
    for (int i = 0; i < count; ++i) ctx.setChecked(firstId + i, i == index);
}

// A page whose edit boxes go into the working set on every command and again on OK.
class EditsPage : public DialogHandler {
public:
    // The boxes are read before the dialog ends, so a value typed since the last command still
    // reaches the working set.
    void onOk(DialogContext& ctx) override {
        takeEdits(ctx);
        ctx.end(kDialogOk);
    }

protected:
    // Copies the edit boxes into the working set. It may be called while the user is still typing,
    // so sizes and magnification out of range are ignored and the previous value stays.
    virtual void takeEdits(const DialogContext& ctx) const = 0;
};

// List items are added in colour table order, so the selected position is directly the
// colourIndex. Each item's text holds the components, such as "255,0,0".
class ColourPage : public DialogHandler {
public:
    void onInit(DialogContext& ctx) override {
        ctx.listClear(1220);
        for (const ColourRow& r : colourTable().rows)
            ctx.listAdd(1220,
                        std::to_string(r.red) + "," + std::to_string(r.green) + "," + std::to_string(r.blue));
        ctx.setListSelection(1220, styleWorkingSet().colourIndex);
    }
    void onCommand(DialogContext& ctx, int id) override {
        // A negative selection means that no row is chosen; the previous colour is then kept.
        if (id == 1220 && ctx.listSelection(1220) >= 0)
            styleWorkingSet().colourIndex = ctx.listSelection(1220);
    }
};

// Edits paint, pattern and outline. The pattern list is usable only with the pattern paint, and
// its item i stands for pattern number i + 1.
class ShapePage : public DialogHandler {
public:
    void onInit(DialogContext& ctx) override {
        StyleWorkingSet& w = styleWorkingSet();
        ctx.listClear(1240);
        for (int i = 0; i < patternCount(); ++i) ctx.listAdd(1240, cp932ToUtf8Lossy(patternName(i)));
        checkRadio(ctx, 1231, kPaintChoiceCount, w.paintIndex);
        checkRadio(ctx, 1431, 3, w.outlineLineIndex);
        ctx.setEnabled(1240, w.paintIndex == kPatternPaintIndex);
        if (w.paintIndex == kPatternPaintIndex) ctx.setListSelection(1240, w.patternNumber - 1);
    }
    void onCommand(DialogContext& ctx, int id) override {
        StyleWorkingSet& w = styleWorkingSet();
        // The literal range covers the kPaintChoiceCount radios that onInit checks through the
        // constant. Adding a paint choice means changing both, and id 1240 is already taken by the
        // list.
        if (id >= 1231 && id <= 1239) {
            w.paintIndex = id - 1231;
            ctx.setEnabled(1240, w.paintIndex == kPatternPaintIndex);
        } else if (id == 1240 && ctx.listSelection(1240) >= 0) {
            w.patternNumber = ctx.listSelection(1240) + 1;
        } else if (id >= 1431 && id <= 1433) {
            w.outlineLineIndex = id - 1431;
        }
    }
};

// Edits arrow kind, line type and line number. The line number radios can be used only while the
// solid line type, index 0, is selected.
class ArrowPage : public DialogHandler {
public:
    void onInit(DialogContext& ctx) override {
        const StyleWorkingSet& w = styleWorkingSet();
        checkRadio(ctx, 1241, 3, w.arrowKind);
        checkRadio(ctx, 1244, kLineTypeChoiceCount, w.lineTypeIndex);
        checkRadio(ctx, 1248, 3, w.arrowLineIndex);
        enableLines(ctx, w.lineTypeIndex == 0);
    }
    void onCommand(DialogContext& ctx, int id) override {
        StyleWorkingSet& w = styleWorkingSet();
        if (id >= 1241 && id <= 1243) {
            w.arrowKind = id - 1241;
        } else if (id >= 1244 && id <= 1247) {
            w.lineTypeIndex = id - 1244;
            if (w.lineTypeIndex != 0) {
                // Patterned lines are drawn thin only.
                w.arrowLineIndex = 0;
                // Changing the working set does not move the radio mark, so the thin radio is
                // checked explicitly to show what will be stored.
                checkRadio(ctx, 1248, 3, 0);
            }
            enableLines(ctx, w.lineTypeIndex == 0);
        } else if (id >= 1248 && id <= 1250) {
            w.arrowLineIndex = id - 1248;
        }
    }

private:
    static void enableLines(DialogContext& ctx, bool on) {
        for (int i = 1248; i <= 1250; ++i) ctx.setEnabled(i, on);
    }
};

class TextPage : public EditsPage {
public:
    void onInit(DialogContext& ctx) override {
        const StyleWorkingSet& w = styleWorkingSet();
        checkRadio(ctx, 1261, 2, w.direction);
        // Text with fewer than two characters keeps its direction: both radios are disabled but
        // still show the loaded value.
        const bool canTurn = w.textChars >= 2;
        ctx.setEnabled(1261, canTurn);
        ctx.setEnabled(1262, canTurn);
        checkRadio(ctx, 1263, 3, w.textLineIndex);
        ctx.setText(1266, format3(w.height));
        ctx.setText(1267, format3(w.width));
        ctx.setText(1268, format3(w.spacing));
    }
    void onCommand(DialogContext& ctx, int id) override {
        StyleWorkingSet& w = styleWorkingSet();
        if (id == 1261 || id == 1262) w.direction = id - 1261;
        if (id >= 1263 && id <= 1265) w.textLineIndex = id - 1263;
        // The boxes are read on every command, whichever control sent it, so the working set
        // follows the typing.
        takeEdits(ctx);
    }

private:
    void takeEdits(const DialogContext& ctx) const override {
        StyleWorkingSet& w = styleWorkingSet();
        const double h = parseDecimal(ctx.text(1266));
        // Height and width must exceed 0.1 mm. Empty or unreadable text parses as 0 and therefore
        // leaves the last accepted size in place.
        if (h > 0.1) w.height = h;
        const double wd = parseDecimal(ctx.text(1267));
        if (wd > 0.1) w.width = wd;
        // Spacing has no lower limit, so 0 and negative values are taken, and an emptied box
        // counts as 0.
        w.spacing = parseDecimal(ctx.text(1268));
    }
};

class TextExtendedPage : public EditsPage {
public:
    void onInit(DialogContext& ctx) override {
        const StyleWorkingSet& w = styleWorkingSet();
        ctx.setText(1424, format3(w.angle));
        checkRadio(ctx, 1422, 2, w.italic ? 1 : 0);
        showAngles(ctx, w.italic);
    }
    void onCommand(DialogContext& ctx, int id) override {
        StyleWorkingSet& w = styleWorkingSet();
        // Must run before the italic flag changes. When italic is switched on, the angle boxes are
        // still empty; reading them after setting the flag would overwrite both angles with 0.
        // When it is switched off, this saves the typed angles before showAngles clears the boxes.
        takeEdits(ctx);
        if (id == 1422 || id == 1423) {
            w.italic = id == 1423;
            showAngles(ctx, w.italic);
        }
    }

private:
    // Without italic the angle boxes are emptied and disabled, but the angles stay in the working
    // set, so switching italic on again shows them once more.
    static void showAngles(DialogContext& ctx, bool italic) {
        const StyleWorkingSet& w = styleWorkingSet();
        ctx.setText(1425, italic ? format3(w.baseAngle) : std::string());
        ctx.setText(1426, italic ? format3(w.includedAngle) : std::string());
        ctx.setEnabled(1425, italic);
        ctx.setEnabled(1426, italic);
    }
    void takeEdits(const DialogContext& ctx) const override {
        StyleWorkingSet& w = styleWorkingSet();
        w.angle = parseDecimal(ctx.text(1424));
        // The angle boxes are blank while italic is off, and blank text would parse as 0, so they
        // are read only when italic is on.
        if (w.italic) {
            w.baseAngle = parseDecimal(ctx.text(1425));
            w.includedAngle = parseDecimal(ctx.text(1426));
        }
    }
};

class MarkPage : public EditsPage {
public:
    void onInit(DialogContext& ctx) override {
        const StyleWorkingSet& w = styleWorkingSet();
        checkRadio(ctx, 1274, kMarkShapeCount, w.markShapeIndex);
        checkRadio(ctx, 1271, 3, w.markLineIndex);
        checkRadio(ctx, 1292, 2, w.whiteOut);
        ctx.setText(1291, format3(w.magnification));
    }
    void onCommand(DialogContext& ctx, int id) override {
        StyleWorkingSet& w = styleWorkingSet();
        // Ids 1274 to 1290 are the 17 shape radios. The upper bound is a literal and has to follow
        // kMarkShapeCount if shapes are added.
        if (id >= 1274 && id <= 1290) w.markShapeIndex = id - 1274;
        if (id >= 1271 && id <= 1273) w.markLineIndex = id - 1271;
        if (id == 1292 || id == 1293) w.whiteOut = id - 1292;
        takeEdits(ctx);
    }

private:
    void takeEdits(const DialogContext& ctx) const override {
        const double m = parseDecimal(ctx.text(1291));
        // Matches the limits printed on the page: 0.1 is accepted and 10 is not. Keeping the value
        // below 10 also keeps 10000 * m under 100000, clear of the line digit in the mark code.
        if (m >= 0.1 && m < 10.0) styleWorkingSet().magnification = m;
    }
};

class SymbolPage : public EditsPage {
public:
    void onInit(DialogContext& ctx) override {
        const StyleWorkingSet& w = styleWorkingSet();
        // The radios count from 0 and symbolLineNumber from 1, hence the subtraction here and id -
        // 1490 in onCommand, which turns 1491 into 1.
        checkRadio(ctx, 1491, 3, w.symbolLineNumber - 1);
        ctx.setText(1494, format3(w.symbolHeight));
        ctx.setText(1495, format3(w.symbolAngle));
    }
    void onCommand(DialogContext& ctx, int id) override {
        if (id >= 1491 && id <= 1493) styleWorkingSet().symbolLineNumber = id - 1490;
        takeEdits(ctx);
    }

private:
    void takeEdits(const DialogContext& ctx) const override {
        StyleWorkingSet& w = styleWorkingSet();
        const double h = parseDecimal(ctx.text(1494));
        // A height of 0.1 mm or less is ignored and the last accepted one stays, while the angle
        // below takes any parsed number.
        if (h > 0.1) w.symbolHeight = h;
        w.symbolAngle = parseDecimal(ctx.text(1495));
    }
};

// Handler of the symbol chooser. Unlike the pages it bypasses the working set and keeps its result
// in chosen, which is -1 until a valid item is confirmed.
class SymbolChoice : public DialogHandler {
public:
    int chosen = -1;
    void onInit(DialogContext& ctx) override {
        chosen = -1;
        std::vector<std::string> names;
        for (const UserSymbolEntry& e : listUserSymbols()) names.push_back(cp932ToUtf8Lossy(e.name));
        // When this returns false, the pictures and the button state are skipped. The names are
        // converted to UTF-8 first, as they are held in code page 932.
        if (!fillListOrCancel(ctx, 1482, names, "シンボル選択", 0)) return;
        const auto& list = listUserSymbols();
        // Names were added in the order of listUserSymbols(), so position i in that list is also
        // item i of the list box.
        for (size_t i = 0; i < list.size(); ++i)
            ctx.setListPicture(1482, static_cast<int>(i), symbolPicture(list[i].number));
        ctx.setEnabled(1481, false);
    }
    void onCommand(DialogContext& ctx, int id) override {
        if (id == 1482) ctx.setEnabled(1481, ctx.listSelection(1482) >= 0);
    }
    void onOk(DialogContext& ctx) override {
        const int sel = ctx.listSelection(1482);
        const auto& list = listUserSymbols();
        // The selection is checked again before it is used as an index. Without a valid one the
        // function returns without ending the dialog, and chosen stays -1.
        if (sel < 0 || sel >= static_cast<int>(list.size())) return;
        chosen = list[static_cast<size_t>(sel)].number;
        ctx.end(kDialogOk);
    }
};

// One shared handler per page is enough because the pages hold no data of their own. SymbolChoice
// does hold a result, so it is reset before each use.
ColourPage gColourPage;
ShapePage gShapePage;
ArrowPage gArrowPage;
TextPage gTextPage;
TextExtendedPage gTextExtendedPage;
MarkPage gMarkPage;
SymbolPage gSymbolPage;
SymbolChoice gSymbolChoice;

// Builds a sheet from the given pages in order and adds the colour page last, so callers must not
// list it themselves. Returns 1 for OK and 0 for any other ending.
int runSheet(Ui& ui, const char* caption, std::initializer_list<int> pageIds) {
    std::vector<PropertyPage> pages;
    for (int id : pageIds) pages.push_back({stylePageTemplate(id), stylePageHandler(id)});
    pages.push_back({stylePageTemplate(kPageColour), stylePageHandler(kPageColour)});
    return ui.runPropertySheet(caption, pages) == kDialogOk ? 1 : 0;
}

} // namespace

// The case labels must agree with those of stylePageHandler, since runSheet looks up the template
// and the handler separately by the same id.
const DialogTemplate* stylePageTemplate(int id) {
    switch (id) {
    case kPageColour:
        return &colourPage();
    case kPageShape:
        return &shapePage();
    case kPageArrow:
        return &arrowPage();
    case kPageText:
        return &textPage();
    case kPageTextExtended:
        return &textExtendedPage();
    case kPageMark:
        return &markPage();
    case kPageSymbol:
        return &symbolPage();
    case kDialogSymbolChoice:
        return &symbolChoiceDialog();
    default:
        return nullptr;
    }
}

DialogHandler* stylePageHandler(int id) {
    switch (id) {
    case kPageColour:
        return &gColourPage;
    case kPageShape:
        return &gShapePage;
    case kPageArrow:
        return &gArrowPage;
    case kPageText:
        return &gTextPage;
    case kPageTextExtended:
        return &gTextExtendedPage;
    case kPageMark:
        return &gMarkPage;
    case kPageSymbol:
        return &gSymbolPage;
    case kDialogSymbolChoice:
        return &gSymbolChoice;
    default:
        return nullptr;
    }
}

// Load, run, store: the caller's codes are written only after OK, so cancelling leaves them
// untouched even though the working set has already been edited. OK without an edit still rewrites
// the codes, so an unknown paint code comes back as the outline code. The other edit functions
// follow the same order.
int editShapeLook(Ui& ui, bool category, std::int32_t& styleCode, std::int32_t& colourCode) {
    loadShapeLook(styleCode, colourCode);
    if (!runSheet(ui, category ? "カテゴリー形状表示変更" : "ユーザ形状表示変更", {kPageShape})) return 0;
    storeShapeLook(styleCode, colourCode);
    return 1;
}

int editArrowLook(Ui& ui, bool category, std::int32_t& styleCode, std::int32_t& colourCode) {
    loadArrowLook(styleCode, colourCode);
    if (!runSheet(ui, category ? "カテゴリー矢線表示変更" : "ユーザ矢線表示変更", {kPageArrow})) return 0;
    storeArrowLook(styleCode, colourCode);
    return 1;
}

// Both text pages edit the same working set, so one store after the sheet closes covers the
// changes made on either page.
int editTextLook(Ui& ui, bool category, TextRecord& record) {
    loadTextLook(record);
    if (!runSheet(ui, category ? "カテゴリー注記・記号表示変更" : "ユーザ注記・記号表示変更",
                  {kPageText, kPageTextExtended}))
        return 0;
    storeTextLook(record);
    return 1;
}

int editSymbolLook(Ui& ui, bool category, PointRecord& record) {
    loadSymbolLook(record);
    if (!runSheet(ui, category ? "カテゴリーシンボル表示変更" : "ユーザシンボル表示変更", {kPageSymbol}))
        return 0;
    storeSymbolLook(record);
    return 1;
}

int editMarkLook(Ui& ui, std::int32_t& markCode, std::int32_t& colourCode) {
    loadMarkLook(markCode, colourCode);
    if (!runSheet(ui, "囲み記号表示変更", {kPageMark})) return 0;
    storeMarkLook(markCode, colourCode);
    return 1;
}

// Differs from editMarkLook in its source: the incoming codes are not read, and the current style
// supplies the starting values. After a cancel the two references are left as the caller set them.
int enterNewMarkLook(Ui& ui, bool category, std::int32_t& markCode, std::int32_t& colourCode) {
    loadNewMarkLook(category);
    if (!runSheet(ui, "囲み記号入力", {kPageMark})) return 0;
    storeMarkLook(markCode, colourCode);
    return 1;
}

int chooseUserSymbol(Ui& ui) {
    // The handler is a shared object, so the number from an earlier choice is cleared before the
    // dialog runs.
    gSymbolChoice.chosen = -1;
    if (ui.runDialog(symbolChoiceDialog(), gSymbolChoice) != kDialogOk) return -1;
    return gSymbolChoice.chosen;
}

namespace {
// Back to the state before start-up (tests run it around every case).
const StateReset kStateReset{"usermap/style", [] { module() = StyleModule{}; }};
} // namespace

} // namespace solvane
