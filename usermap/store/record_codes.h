#pragma once
// The codes that user and category records carry in their first two fields, with their
// encodings and decodings:
//   ShapeStyleCode  (offset 0 of "Usurf" / "cg%dsrf" records) = paint + 100 x (line number - 1)
//   ArrowStyleCode  (offset 0 of arrows) = line number + 10 x line type + 100 x arrow kind
//   MarkStyleCode   (offset 0 of enclosing marks) = 1000000000 x white-out + 10000000 x (shape - 1)
//                   + 1000000 x (line number - 1) + trunc(10000 x magnification)
//   SymbolSizeCode  (offset 0 of symbols) = line number + 10 x trunc(height in mm x 250)
//   ItalicCode      (offset 0 of texts) = 0 upright, else 100000000 + 10000 x trunc(10 x base
//                   angle) + trunc(10 x included angle)
// Line numbers (線号): 1 細線, 2 中太, 3 太線.

#include <cstdint>

namespace solvane {

// Paint codes of shapes.
inline constexpr int kPaintOutline = 0;          // 輪郭のみ
inline constexpr int kPaintSolid = 1;            // 塗りつぶし
inline constexpr int kPaintVerticalHatch = 21;   // 垂直ハッチ
inline constexpr int kPaintHorizontalHatch = 22; // 水平ハッチ
inline constexpr int kPaintRisingHatch = 23;     // 右上りハッチ
inline constexpr int kPaintFallingHatch = 24;    // 右下りハッチ
inline constexpr int kPaintGrid = 31;            // 格子
inline constexpr int kPaintDiagonalGrid = 32;    // 斜め格子
inline constexpr int kPaintPatternBase = 49;     // 49 + k: fill pattern k (k from 1)

// Arrow kinds and line types.
inline constexpr int kArrowNoHead = 0;        // 矢線なし
inline constexpr int kArrowOneHead = 1;       // 片方向
inline constexpr int kArrowBothHeads = 2;     // 双方向
inline constexpr int kLineTypeSolid = 0;      // 実線
inline constexpr int kLineTypeDashDot = 1;    // 一点鎖線
inline constexpr int kLineTypeDashDotDot = 2; // 二点鎖線
inline constexpr int kLineTypeDotted = 9;     // 点線

struct ShapeStyle {
    int paintCode = 0;
    int lineNumber = 1;
};
std::int32_t shapeStyleCode(int paintCode, int lineNumber);
ShapeStyle decodeShapeStyle(std::int32_t code);

struct ArrowStyle {
    int lineNumber = 1;
    int lineType = 0;
    int arrowKind = 0;
};
std::int32_t arrowStyleCode(int lineNumber, int lineType, int arrowKind);
ArrowStyle decodeArrowStyle(std::int32_t code);

struct MarkStyle {
    int whiteOut = 0;           // 0 or 1
    int shape = 1;              // 1..17
    int lineNumber = 1;         // 1..3
    double magnification = 1.0; // 0.1 <= m < 10
};
std::int32_t markStyleCode(int whiteOut, int shape, int lineNumber, double magnification);
MarkStyle decodeMarkStyle(std::int32_t code);

// Height in mm on a 1/2500 drawing.
std::int32_t symbolSizeCode(int lineNumber, double heightMm);
int symbolLineNumber(std::int32_t code);
double symbolSizeMetres(std::int32_t code); // (code / 10) x 0.01, the size on the ground
double symbolHeightMm(std::int32_t code);   // (code / 10) x 0.004

// Angles in degrees; each is brought into 0..360 first (negative ones by adding full turns). An included
// angle that truncates to 0 is stored as 90.0 degrees; upright text, or both angles truncating to 0, gives 0.
std::int32_t italicCode(bool italic, double baseAngle, double includedAngle);
struct ItalicAngles {
    bool italic = false;
    double baseAngle = 0.0;
    double includedAngle = 0.0;
};
ItalicAngles decodeItalicCode(std::int32_t code);

} // namespace solvane
