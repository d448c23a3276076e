#include "core/config/fields.h"
#include "tests/fixtures/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace solvane {
namespace {

// Fields as texts; an empty field is written "-".
std::vector<std::string> split(const std::string& line, int capacity = 20) {
    int starts[20], ends[20];
    const int n = splitFields(line, capacity, starts, ends);
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i)
        out.push_back(starts[i] < 0 ? "-"
                                    : line.substr(static_cast<size_t>(starts[i]),
                                                  static_cast<size_t>(ends[i] - starts[i] + 1)));
    return out;
}

struct SplitCase {
    const char* line;
    int capacity;
    std::vector<std::string> fields;
};

TEST(SplitFields, QuotingCommaAndBlankRules) {
    const SplitCase cases[] = {
        {"", 20, {}},
        {" \t ", 20, {}},
        {"\n abc", 20, {}},
        {"a b\tc", 20, {"a", "b", "c"}},
        {"a,b", 20, {"a", "b"}},       // comma directly after a plain field separates
        {"a, b", 20, {"a", "b"}},      // comma followed by blanks separates
        {"a ,b", 20, {"a", "-", "b"}}, // blank then comma: an empty field between
        {",a", 20, {"-", "a"}},        // leading comma: empty first field
        {",,", 20, {"-", "-"}},
        {"a,", 20, {"a"}},               // trailing comma after a plain field adds nothing
        {"\"x y\" z", 20, {"x y", "z"}}, // quotes group blanks
        {"\"\" z", 20, {"-", "z"}},      // "" is an empty field
        {"\"q\" , r", 20, {"q", "r"}},   // a comma after a quoted field only ends it
        {"\"q\",,r", 20, {"q", "-", "r"}},
        {"\"open end", 20, {"open end"}}, // unterminated quote runs to the end of the line
        {"\"to feed\nrest\"", 20, {"to feed"}},
        {"a b\nc d", 20, {"a", "b"}}, // the line ends at its line feed
        {"a b c d", 2, {"a", "b"}},   // fields beyond the capacity are not stored
        {"a b", 0, {}},
    };
    for (const SplitCase& c : cases) EXPECT_EQ(split(c.line, c.capacity), c.fields) << "line: " << c.line;
}

TEST(SplitFields, OffsetsAreInclusiveAndEmptyFieldsAreMinusOne) {
    int starts[4], ends[4];
    const std::string line = "ab ,\"cd\"";
    ASSERT_EQ(splitFields(line, 4, starts, ends), 3);
    EXPECT_EQ(starts[0], 0);
    EXPECT_EQ(ends[0], 1);
    EXPECT_EQ(starts[1], -1);
    EXPECT_EQ(ends[1], -1);
    EXPECT_EQ(starts[2], 5);
    EXPECT_EQ(ends[2], 6);
}

TEST(SplitFields, StopsAtEmbeddedNul) {
    EXPECT_EQ(split(std::string("a\0b c", 5)), (std::vector<std::string>{"a"}));
}

TEST(IsBlankLine, SpacesBangsAndHashComments) {
    for (const char* blank : {"", "   ", " ! !", "# note", "  ! # text", "\n", " \nxyz"})
        EXPECT_TRUE(isBlankLine(blank)) << '"' << blank << '"';
    for (const char* data : {"a", "\t", " x # y", "!a"})
        EXPECT_FALSE(isBlankLine(data)) << '"' << data << '"';
}

TEST(ParseDecimal, StopsAtFirstNonDigitAndSaturates) {
    EXPECT_EQ(parseDecimal("12abc"), 12);
    EXPECT_EQ(parseDecimal("  -7"), -7);
    EXPECT_EQ(parseDecimal("+5"), 5);
    EXPECT_EQ(parseDecimal("x1"), 0);
    EXPECT_EQ(parseDecimal(""), 0);
    EXPECT_EQ(parseDecimal("99999999999999999999999"), std::numeric_limits<long long>::max());
    EXPECT_EQ(parseDecimal16("70000"), 32767);
    EXPECT_EQ(parseDecimal16("-70000"), -32768);
    EXPECT_EQ(parseDecimal32("5000000000"), std::numeric_limits<std::int32_t>::max());
    EXPECT_DOUBLE_EQ(parseReal("2.5mm"), 2.5);
    EXPECT_DOUBLE_EQ(parseReal(" -.5"), -0.5);
    EXPECT_DOUBLE_EQ(parseReal("abc"), 0.0);
}

TEST(CutCp932, NeverSplitsATwoByteCharacter) {
    const std::string text = testing::sjis("地図abc");
    EXPECT_EQ(cutCp932(text, 3), testing::sjis("地"));
    EXPECT_EQ(cutCp932(text, 4), testing::sjis("地図"));
    EXPECT_EQ(cutCp932(text, 100), text);
}

TEST(ReadTextLines, CutsLongLinesAndDropsCarriageReturns) {
    testing::TempDir dir;
    const std::string longLine(200, 'x');
    dir.writeBytes("t.txt", "one\r\n" + longLine + "TAIL\n\nlast");
    const auto lines = readTextLines(dir.file("t.txt"), 127);
    ASSERT_TRUE(lines);
    ASSERT_EQ(lines->size(), 4u); // the rest of the long line is not a line of its own
    EXPECT_EQ((*lines)[0], "one");
    EXPECT_EQ((*lines)[1], std::string(127, 'x'));
    EXPECT_EQ((*lines)[2], "");
    EXPECT_EQ((*lines)[3], "last");
    EXPECT_FALSE(readTextLines(dir.file("missing.txt"), 127));
}

} // namespace
} // namespace solvane
