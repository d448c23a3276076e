/*
 * Writes feature, colour and pattern table files, loads them and checks the stored rows, the
 * lookups by code or row number, and the error results. The tables are global, so the fixture
 * clears them around each test. Feature names and styles come from two files read together: the
 * name file gives the index of a code, the style file gives the drawing attributes and the initial
 * visibility. Much of the checking concerns limits, namely full tables, codes out of range, short
 * lines and overlong text, and whether a bad line ends a table or discards it.
 */
#include "core/config/tables.h"
#include "tests/fixtures/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace solvane {
namespace {

class TablesTest : public ::testing::Test {
protected:
    void SetUp() override { resetTables(); }
    void TearDown() override { resetTables(); }

    // n name lines with codes first, first + 1, ...
    static std::string names(int n, int first = 1000) {
        // names(2) gives "1000 name0" and "1001 name1", one per line.
        std::string s;
        for (int i = 0; i < n; ++i) s += std::to_string(first + i) + " name" + std::to_string(i) + "\n";
        return s;
    }
    // One defcode.tab line: code, limit, kind, pattern, shown, width, screen, mono, print, symbol [, extras].
    static std::string style(int code, int shown, int symbol = 0, const std::string& extras = "") {
        // style(1000, 1) gives "1000 2500 2 0 1 2 5 1 7 0", the ten required fields; extras adds
        // the optional ones after them.
        return std::to_string(code) + " 2500 2 0 " + std::to_string(shown) + " 2 5 1 7 " +
               std::to_string(symbol) + (extras.empty() ? "" : " " + extras) + "\n";
    }
    // Overwrites both files, so a test may call it repeatedly; what an earlier call wrote does not
    // remain.
    int readTables(const std::string& hcname, const std::string& defcode) {
        dir.writeBytes("hcname.tab", hcname);
        dir.writeBytes("defcode.tab", defcode);
        return readFeatureTables(dir.path());
    }
    testing::TempDir dir;
};

TEST_F(TablesTest, FeatureTablesLoadWithIndexVisibilityAndRunTimeFields) {
    ASSERT_EQ(readTables(testing::sjis("1101 道路縁\n2101,\"普通 建物\"\n"),
                         "1101 0 2 1 1 3 5 1 7 0 1 45 60\n2101 -1 3 0 0 1 6 2 8 0\n"),
              0);
    ASSERT_EQ(featureNameCount(), 2);
    EXPECT_EQ(featureNameTable().rows[1].name, testing::sjis("普通 建物"));
    // Indexes and style rows count from 1, with -1 for an unknown code, whereas the rows array of
    // the name table counts from 0.
    EXPECT_EQ(styleIndexOf(1101), 1);
    EXPECT_EQ(styleIndexOf(2101), 2);
    EXPECT_EQ(styleIndexOf(1102), -1);
    ASSERT_EQ(featureStyleCount(), 2);
    const FeatureStyle& a = *featureStyleRow(1);
    EXPECT_EQ(a.featureCode, 1101);
    EXPECT_EQ(a.elementKind, 2);
    EXPECT_EQ(a.linePattern, 1);
    EXPECT_EQ(a.extra1, 1);
    EXPECT_EQ(a.extra2, 45);
    EXPECT_EQ(a.extra3, 60);
    // The work fields are filled at loading from the screen colour (5) and the width (3) of the
    // line; emphasised has no column and starts at 0.
    EXPECT_EQ(a.workColour, 5);
    EXPECT_EQ(a.workLineWidth, 3);
    EXPECT_EQ(a.emphasised, 0);
    const FeatureStyle& b = *featureStyleRow(2);
    EXPECT_EQ(b.scaleLimit, -1);
    EXPECT_EQ(b.printColour, 8);
    EXPECT_EQ(b.extra1, 0); // optional tokens absent
    EXPECT_EQ(visibilityOf(1101), 1);
    EXPECT_EQ(visibilityOf(2101), 0);
    EXPECT_EQ(featureStyleRow(3), nullptr);
}

TEST_F(TablesTest, SymbolRowsAndTheVisibilityLimitOf195Rows) {
    std::string defcode;
    // The first 195 rows are features and the rows after them are symbols, to which the symbol
    // field refers by number. Symbol 3 of the first row becomes row 195 + 3 = 198; symbol 9 of the
    // second would be row 204, past the 198 rows read, and becomes 0.
    for (int i = 0; i < 195; ++i) defcode += style(1000 + i, 1, i == 0 ? 3 : (i == 1 ? 9 : 0));
    for (int i = 0; i < 3; ++i) defcode += style(9000 + i, 1); // symbol rows 196..198, shown 1
    ASSERT_EQ(readTables(names(195), defcode), 0);
    ASSERT_EQ(featureStyleCount(), 198);
    EXPECT_EQ(featureStyleRow(1)->symbolRow, 198);
    EXPECT_EQ(featureStyleRow(2)->symbolRow, 0); // refers past the rows read
    EXPECT_EQ(visibilityOf(1194), 1);
    // Symbol rows never set visibility, whatever their shownByDefault.
    for (int code = 9000; code < 9003; ++code) EXPECT_EQ(visibilityOf(code), 0);
}

TEST_F(TablesTest, AShortDefcodeLineEndsTheTable) {
    // The middle line has nine fields instead of ten. Reading stops there without an error, so the
    // good line for 1002 behind it is not loaded either.
    ASSERT_EQ(readTables(names(3), style(1000, 1) + "1001 0 2 0 1 1 5 1 1\n" + style(1002, 1)), 0);
    EXPECT_EQ(featureStyleCount(), 1);
    EXPECT_EQ(visibilityOf(1000), 1);
    EXPECT_EQ(visibilityOf(1002), 0);
}

TEST_F(TablesTest, BadOrMissingFeatureFilesFailWithMinus20) {
    EXPECT_EQ(readTables("1000 a\n1001\n", style(1000, 1)), -20); // a name line with one field
    EXPECT_EQ(readTables("1000 a\n\n", style(1000, 1)), -20);     // blank lines are not allowed
    // The calls above left a defcode.tab behind; it must go so that only the name file is present.
    std::remove(dir.file("defcode.tab").c_str());
    dir.writeBytes("hcname.tab", "1000 a\n");
    EXPECT_EQ(readFeatureTables(dir.path()), -20);
    EXPECT_EQ(readFeatureTables(dir.file("nowhere")), -20);
}

TEST_F(TablesTest, OversizedAndOutOfRangeInputStaysInsideTheTables) {
    // More rows than capacity, codes outside 0..9999, lines longer than 79 characters.
    std::string hcname =
        "10000 big\n-1 negative\n99999999999 huge\n5 " + std::string(90, 'n') + "\n" + names(200, 20);
    std::string defcode;
    // Symbol number 30000 lies beyond any possible row, so the reference has to come out as 0 in
    // each row kept.
    for (int i = 0; i < 230; ++i) defcode += style(20 + i, 1, 30000);
    defcode = style(10000, 1) + defcode;
    ASSERT_EQ(readTables(hcname, defcode), 0);
    EXPECT_EQ(featureNameCount(), kFeatureNameCapacity);
    EXPECT_EQ(featureStyleCount(), kFeatureStyleCapacity);
    EXPECT_EQ(styleIndexOf(10000), -1);
    EXPECT_EQ(styleIndexOf(-1), -1);
    // The index follows the name file: code 5 has no style line, yet it gets 4 because it is the
    // fourth name line. The three lines before it have codes outside the index but still occupy
    // rows.
    EXPECT_EQ(styleIndexOf(5), 4);
    EXPECT_EQ(featureNameTable().rows[3].name.size(), 43u);
    EXPECT_EQ(visibilityOf(10000), 0);
    for (int row = 1; row <= featureStyleCount(); ++row) EXPECT_EQ(featureStyleRow(row)->symbolRow, 0);
    // Codes outside 0..9999 have no visibility entry, so setting one must not write anywhere and
    // reading one gives 0.
    setVisibility(-3, 1); // ignored
    setVisibility(10000, 1);
    EXPECT_EQ(visibilityOf(-3), 0);
}

TEST_F(TablesTest, ClearFeatureIndexResetsIndexAndVisibility) {
    ASSERT_EQ(readTables(names(1), style(1000, 1)), 0);
    clearFeatureIndex();
    EXPECT_EQ(styleIndexOf(1000), -1);
    EXPECT_EQ(visibilityOf(1000), 0);
}

TEST_F(TablesTest, ColourTableSkipsCommentsAndBlankLines) {
    // Comment and blank lines do not count as rows, commas and blanks both separate fields, and
    // text after the fourth field is ignored. 32767 is the largest component accepted.
    ASSERT_EQ(readColourTable(dir.writeBytes(
                  "color23.tab", "/* colour table\n# note\n  !\n1 0 0 0\n/* x\n2,255,128,64 # white\n"
                                 "3 32767 0 0\n")),
              0);
    ASSERT_EQ(colourCount(), 3);
    EXPECT_EQ(colourRows()[1].colourNumber, 2);
    EXPECT_EQ(colourRows()[1].red, 255);
    EXPECT_EQ(colourRows()[1].green, 128);
    EXPECT_EQ(colourRows()[1].blue, 64);
    EXPECT_EQ(colourRows()[2].red, 32767);
}

TEST_F(TablesTest, ABadColourLineDiscardsTheWholeTable) {
    // The cases are a negative component, one above 32767, a missing field, an empty colour
    // number, and a lone tab, which is not a blank line. The valid row in front is lost too, since
    // the table is kept whole or not at all.
    for (const char* bad : {"2 0 -1 0\n", "2 0 32768 0\n", "2 0 0\n", ",2 0 0 0\n", "\t\n"}) {
        ASSERT_EQ(readColourTable(dir.writeBytes("color23.tab", "1 1 1 1\n" + std::string(bad))), -2) << bad;
        EXPECT_EQ(colourCount(), 0) << bad;
        EXPECT_EQ(colourRows(), nullptr);
    }
    // A file that cannot be read gives -1, a file with a bad line -2; both leave the table empty.
    EXPECT_EQ(readColourTable(dir.file("absent.tab")), -1);
    EXPECT_EQ(colourCount(), 0);
}

TEST_F(TablesTest, PatternRowsBytesAndNames) {
    ASSERT_EQ(readPatternTable(dir.writeBytes(
                  "pattern.tab", testing::sjis("/* patterns\n斜線 0x81 0X42 0x24 0x18 0x18 0x24 0x42 0x81\n"
                                               "odd 0xAf 0x1 0x123 0xG1 ab12 \"\" 0x7f x\n"))),
              0);
    ASSERT_EQ(patternCount(), 2);
    // Names are looked up from 0 but bytes from 1, so patternName(0) and patternBytes(1) concern
    // the same row. A name index past the end gives an empty string.
    EXPECT_EQ(patternName(0), testing::sjis("斜線"));
    EXPECT_EQ(patternName(5), "");
    // Eight pattern values, each followed by a zero byte, make 16 bytes.
    std::uint8_t bytes[16];
    ASSERT_TRUE(patternBytes(1, bytes));
    const std::uint8_t first[16] = {0x81, 0, 0x42, 0, 0x24, 0, 0x18, 0, 0x18, 0, 0x24, 0, 0x42, 0, 0x81, 0};
    EXPECT_EQ(std::memcmp(bytes, first, 16), 0);
    // Either digit case; three or five characters, a missing prefix or an empty token give 0;
    // an invalid digit counts as 0.
    ASSERT_TRUE(patternBytes(2, bytes));
    // Traced for 0xG1: G counts as 0 and the 1 stays, giving 0x01, whereas 0x1 and 0x123 have the
    // wrong length and give 0 as a whole.
    const std::uint8_t second[16] = {0xAF, 0, 0, 0, 0, 0, 0x01, 0, 0, 0, 0, 0, 0x7F, 0, 0, 0};
    EXPECT_EQ(std::memcmp(bytes, second, 16), 0);
}

TEST_F(TablesTest, PatternLookupMissLeavesCallerBytesUnchanged) {
    ASSERT_EQ(readPatternTable(dir.writeBytes("pattern.tab", "p 1 2 3 4 5 6 7 8\n")), 0);
    std::uint8_t bytes[16];
    // A fill that is neither zero nor a loaded value shows whether a failed lookup wrote to the
    // buffer. With one row loaded, 0 and 2 are the nearest invalid numbers.
    std::memset(bytes, 0xEE, sizeof bytes);
    EXPECT_FALSE(patternBytes(2, bytes));
    EXPECT_FALSE(patternBytes(0, bytes));
    for (std::uint8_t b : bytes) EXPECT_EQ(b, 0xEE);
}

TEST_F(TablesTest, PatternTableDiscardAndCapacityRules) {
    EXPECT_EQ(readPatternTable(dir.writeBytes("pattern.tab", "p 1 2 3 4 5 6 7 8\nshort 1 2 3 4 5 6 7\n")),
              -2);
    EXPECT_EQ(patternCount(), 0);
    EXPECT_EQ(readPatternTable(dir.writeBytes("pattern.tab", ",1 2 3 4 5 6 7 8 9\n")), -2);
    EXPECT_EQ(patternCount(), 0);
    std::string many;
    for (int i = 0; i < 60; ++i) many += "p" + std::to_string(i) + " 0x01 0 0 0 0 0 0 0\n";
    // The long-named row and the first 49 of these fill the table, so reading ends before this
    // line is examined.
    many += "bad\n"; // beyond the 50 rows read, so it does not discard the table
    ASSERT_EQ(
        readPatternTable(dir.writeBytes("pattern.tab", std::string(40, 'N') + " 0 0 0 0 0 0 0 0\n" + many)),
        0);
    EXPECT_EQ(patternCount(), kPatternCapacity);
    EXPECT_EQ(patternName(0), std::string(32, 'N'));
    // A row's number is its array position plus one.
    EXPECT_EQ(patternTable().rows[49].number, 50);
    // A failed read also clears the table, here the 50 rows just loaded.
    EXPECT_EQ(readPatternTable(dir.file("absent.tab")), -1);
    EXPECT_EQ(patternCount(), 0);
}

} // namespace
} // namespace solvane
