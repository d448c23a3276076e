/*
 * Pins the packed integers that line, arrow, mark, symbol-size and italic attributes are stored
 * as, comparing encoders with literal codes and decoders with literal parts.
 */
#include "usermap/store/record_codes.h"

#include <gtest/gtest.h>

namespace solvane {
namespace {

TEST(RecordCodes, LineStyleCodesEncodeAndDecode) {
    EXPECT_EQ(shapeStyleCode(kPaintRisingHatch, 2), 123);
    EXPECT_EQ(shapeStyleCode(kPaintPatternBase + 6, 3), 255);
    ShapeStyle s = decodeShapeStyle(255);
    EXPECT_EQ(s.paintCode, 55);
    EXPECT_EQ(s.lineNumber, 3);

    EXPECT_EQ(arrowStyleCode(2, kLineTypeDotted, kArrowOneHead), 192);
    ArrowStyle a = decodeArrowStyle(223);
    EXPECT_EQ(a.lineNumber, 3);
    EXPECT_EQ(a.lineType, kLineTypeDashDotDot);
    EXPECT_EQ(a.arrowKind, kArrowBothHeads);

    EXPECT_EQ(markStyleCode(0, 1, 1, 1.0), 10000);
    // The parts sit in decimal places: 1 * 10^9 + (17 - 1) * 10^7 + (3 - 1) * 10^6 + 9.9999 * 10^4
    // = 1162099999.
    EXPECT_EQ(markStyleCode(1, 17, 3, 9.9999), 1162099999);
    MarkStyle m = decodeMarkStyle(1162099999);
    EXPECT_EQ(m.whiteOut, 1);
    EXPECT_EQ(m.shape, 17);
    EXPECT_EQ(m.lineNumber, 3);
    EXPECT_DOUBLE_EQ(m.magnification, 9.9999);
}

TEST(RecordCodes, SymbolSizeCodeHoldsLineNumberAndHeight) {
    std::int32_t code = symbolSizeCode(2, 3.0);
    // A height of 3.0 mm becomes 7.5 m, and 7.5 * 1000 + 2 = 7502 leaves the line number in the
    // last digits.
    EXPECT_EQ(code, 7502);
    EXPECT_EQ(symbolLineNumber(code), 2);
    EXPECT_DOUBLE_EQ(symbolSizeMetres(code), 7.5);
    EXPECT_DOUBLE_EQ(symbolHeightMm(code), 3.0);
}

struct ItalicCase {
    bool italic;
    double base, included;
    std::int32_t code;
};

// Angles are held in tenths of a degree: 15.5 and 90 give 10^8 + 155 * 10^4 + 900 = 101550900.
TEST(RecordCodes, ItalicCodeTable) {
    const ItalicCase cases[] = {
        {false, 10.0, 20.0, 0},          // upright
        {true, 0.0, 0.04, 0},            // both angles truncate to 0
        {true, 15.5, 0.0, 101550900},    // an included angle of 0 is stored as 90 degrees
        {true, -90.0, 60.0, 127000600},  // negative angles gain a full turn
        {true, 360.0, 45.25, 136000452}, // 360 stays 360
    };
    for (const ItalicCase& c : cases)
        EXPECT_EQ(italicCode(c.italic, c.base, c.included), c.code) << c.base << " " << c.included;
    ItalicAngles a = decodeItalicCode(127000600);
    EXPECT_TRUE(a.italic);
    EXPECT_DOUBLE_EQ(a.baseAngle, 270.0);
    EXPECT_DOUBLE_EQ(a.includedAngle, 60.0);
    EXPECT_FALSE(decodeItalicCode(0).italic);
    // The leading 10^8 marks italic, so the largest code below it still decodes as upright.
    EXPECT_FALSE(decodeItalicCode(99999999).italic);
}

} // namespace
} // namespace solvane
