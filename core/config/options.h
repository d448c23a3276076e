#pragma once
// The options file "opt.dat": pen widths of the three line numbers, the small-scale display values,
// the display magnifications and the initial styles of new user-map and category-map objects.
// Every value has a default; the file is read once and never written.

namespace solvane {

// Initial style of new shapes (group "<ユーザ形状>" / "<カテゴリー形状>").
struct ShapeStyleOptions {
    int colourCode = 4;        // 色コード, 0 or more
    int paintCode = 23;        // スタイル, one of 0, 1, 21, 22, 23, 24, 31, 32
    int outlineLineNumber = 1; // 輪郭線号, 1..3
};

// Initial style of new annotations (group "<ユーザ注記>" / "<カテゴリー注記>"); sizes in mm.
struct AnnotationStyleOptions {
    int colourCode = 1;          // 色コード, 0 or more
    int lineNumber = 1;          // 線号, 1..3
    double height = 3.0;         // 文字高, above 0.001
    double width = 2.1;          // 文字幅, above 0.001
    double spacing = 0.0;        // 文字間隔
    int direction = 0;           // 書式, 0 horizontal, 1 vertical
    double angle = 0.0;          // 文字列角度, degrees
    int italic = 0;              // 斜字体指定, 0 or 1
    double baseAngle = 0.0;      // 基底角, degrees
    double includedAngle = 60.0; // 夾角, degrees
};

// Initial style of new enclosing marks (group "<ユーザ囲み記号>" / "<カテゴリー囲み記号>").
struct EnclosingMarkStyleOptions {
    int colourCode = 3;         // 色コード, 0 or more
    int shapeCode = 1;          // 図形コード, 1..17
    int lineNumber = 1;         // 線号, 1..3
    double magnification = 1.0; // 倍率, 0.0001 or more
    int whiteOut = 0;           // 白抜き指定, 0 or 1
};

// Initial style of new arrows (group "<ユーザ矢線>" / "<カテゴリー矢線>").
struct ArrowStyleOptions {
    int colourCode = 1; // 色コード, 0 or more
    int arrowKind = 1;  // スタイル, 0..2
    int lineNumber = 1; // 線号, 1..3
    int lineType = 0;   // 線種, one of 0, 1, 2, 9
};

// Initial style of new symbols (group "<ユーザシンボル>" / "<カテゴリーシンボル>"); height in mm.
struct SymbolStyleOptions {
    int colourCode = 0;  // 色コード, 0 or more
    int lineNumber = 1;  // 線号, 1..3
    double height = 3.0; // 高さ, above 0.001
};

// The whole options record, with its defaults.
struct Options {
    // [一般] <線号>: pen widths in pixels of line numbers 1..3 (細線, 中太, 太線), each above 0.
    int lineWidths[3] = {1, 2, 3};
    // [一般] <小縮尺図形表示>
    int transitionScale = 41000; // 全域移行縮尺, 0 or more
    int wardNameScale = 19900;   // 区名表示縮尺, 0 or more
    double wardNameSize = 240.0; // 区名サイズ, above 0
    // [表示倍率] <ＤＭ>
    double annotationFactor = 1.0; // 注記
    double mapSymbolFactor = 1.0;  // 地図記号
    // [表示倍率] <印刷>
    double northMarkFactor = 1.0;     // 北マーク
    double scaleNotationFactor = 1.0; // 縮尺
    double scaleBarFactor = 1.0;      // スケールバー
    // [初期表示]
    ShapeStyleOptions userShape, categoryShape;
    AnnotationStyleOptions userAnnotation, categoryAnnotation;
    EnclosingMarkStyleOptions userEnclosingMark, categoryEnclosingMark;
    ArrowStyleOptions userArrow, categoryArrow;
    SymbolStyleOptions userSymbol, categorySymbol;
};

// Reads the options file (normally "opt.dat" in the current directory) over the defaults. A file that
// cannot be opened for both reading and writing (also one without any write permission bit) is not
// read at all. Always returns 0.
int readOptions(const char* path = "opt.dat");
// Back to the defaults (for tests and a second start-up).
void resetOptions();

const Options& options();

// ---- Accessors of the values read ----
int lineNumberWidth(int lineNumber); // width of line number 1..3; 1 for any other number
int optionTransitionScale();
int optionWardNameScale();
double optionWardNameSize();
double optionAnnotationFactor();
double optionMapSymbolFactor();
double optionNorthMarkFactor();
double optionScaleNotationFactor();
double optionScaleBarFactor();
const ShapeStyleOptions& userShapeOptions();
const AnnotationStyleOptions& userAnnotationOptions();
const EnclosingMarkStyleOptions& userEnclosingMarkOptions();
const ArrowStyleOptions& userArrowOptions();
const SymbolStyleOptions& userSymbolOptions();
const ShapeStyleOptions& categoryShapeOptions();
const AnnotationStyleOptions& categoryAnnotationOptions();
const EnclosingMarkStyleOptions& categoryEnclosingMarkOptions();
const ArrowStyleOptions& categoryArrowOptions();
const SymbolStyleOptions& categorySymbolOptions();

// The engine's working copy of the general and display-magnification values, filled from the options
// at start-up and changed during the run by their owners (e.g. the transition scale by navigation).
struct EngineSettings {
    int lineWidths[3] = {1, 2, 3};
    int transitionScale = 41000;
    int wardNameScale = 19900;
    double wardNameSize = 240.0;
    double annotationFactor = 1.0;
    double mapSymbolFactor = 1.0;
    double northMarkFactor = 1.0;
    double scaleNotationFactor = 1.0;
    double scaleBarFactor = 1.0;
};

EngineSettings& engineSettings();
// Copies the general and display-magnification options into engineSettings().
void copyOptionsToEngineSettings();

} // namespace solvane
