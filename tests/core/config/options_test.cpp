/*
 * Writes small option files to a temporary directory, reads them with readOptions and compares
 * what the accessor functions then return. The options are shared by the whole process, so they go
 * back to their defaults around each test and before each table case. Most of the reading rules
 * sit in one table that pairs a file text with a condition and a label, and a single loop runs it.
 * The last test goes one step further and copies the values that were read into the engine
 * settings.
 */
#include "core/config/options.h"
#include "tests/fixtures/temp_dir.h"

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

namespace solvane {
namespace {

class OptionsTest : public ::testing::Test {
protected:
    void SetUp() override { resetOptions(); }
    void TearDown() override { resetOptions(); }
    // Resets before reading, because a refused or absent key leaves its option untouched and a
    // value from the previous case would otherwise still be there.
    void read(const std::string& utf8) {
        resetOptions();
        readOptions(dir.write("opt.dat", utf8).c_str());
    }
    testing::TempDir dir;
};

// A missing file is not an error: the call returns 0 and the defaults checked here stay in force.
TEST_F(OptionsTest, DefaultsWithoutFile) {
    EXPECT_EQ(readOptions(dir.file("opt.dat").c_str()), 0);
    const Options& o = options();
    EXPECT_EQ(lineNumberWidth(1), 1);
    EXPECT_EQ(lineNumberWidth(3), 3);
    EXPECT_EQ(o.transitionScale, 41000);
    EXPECT_EQ(o.wardNameScale, 19900);
    EXPECT_DOUBLE_EQ(o.wardNameSize, 240.0);
    EXPECT_EQ(userShapeOptions().paintCode, 23);
    EXPECT_EQ(userEnclosingMarkOptions().colourCode, 3);
    EXPECT_DOUBLE_EQ(categoryAnnotationOptions().includedAngle, 60.0);
    EXPECT_DOUBLE_EQ(categoryAnnotationOptions().width, 2.1);
}

// The same file is read twice, first with mode 0444 and then with 0644. The second read yields
// width 4, which shows that the first result came from the mode and not from the text. The skipped
// file still returns 0.
TEST_F(OptionsTest, ReadOnlyFileIsNotRead) {
    const std::string path = dir.write("opt.dat", "[一般]\n<線号>\n細線 4\n");
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    EXPECT_EQ(readOptions(path.c_str()), 0);
    EXPECT_EQ(lineNumberWidth(1), 1);
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    readOptions(path.c_str());
    EXPECT_EQ(lineNumberWidth(1), 4);
}

// The condition takes no arguments and looks at the global options, so it has a meaning only after
// its own file has been read.
struct OptionCase {
    const char* file;
    std::function<bool()> holds;
    const char* what;
};

TEST_F(OptionsTest, SectionGroupAndKeyRules) {
    // A group is remembered by its position. In the "group carried over" case <線号> is position 0
    // of [一般]; after [表示倍率] the position is still 0, so 注記 and 地図記号 are accepted without a group
    // line of their own.
    const OptionCase cases[] = {
        {"[一般]\n<線号>\n細線 0\n", [] { return lineNumberWidth(1) == 1; }, "value 0 refused"},
        {"[一般]\n<線号>\n細線 4\n中太 5\n太線 6\n",
         [] { return lineNumberWidth(1) == 4 && lineNumberWidth(2) == 5 && lineNumberWidth(3) == 6; },
         "widths"},
        {"[一般]\n<線号>\n全域移行縮尺 5000\n", [] { return optionTransitionScale() == 41000; },
         "key of another group"},
        {"[一般]\n<小縮尺図形表示>\n全域移行縮尺 5000\n区名表示縮尺 0\n区名サイズ 120.5\n",
         [] {
             return optionTransitionScale() == 5000 && optionWardNameScale() == 0 &&
                    optionWardNameSize() == 120.5;
         },
         "small-scale group"},
        // The group is a position within the section: a new section keeps it.
        {"[一般]\n<線号>\n[表示倍率]\n注記 2.5\n地図記号 1.5\n",
         [] { return optionAnnotationFactor() == 2.5 && optionMapSymbolFactor() == 1.5; },
         "group carried over"},
        {"[表示倍率]\n<印刷>\n北マーク 2\n縮尺 3\nスケールバー 0.5\n注記 9\n",
         [] {
             // 注記 is not a key of the print group, so its 9 is dropped and the annotation factor
             // keeps 1.0 while the three print keys take effect.
             return optionNorthMarkFactor() == 2 && optionScaleNotationFactor() == 3 &&
                    optionScaleBarFactor() == 0.5 && optionAnnotationFactor() == 1.0;
         },
         "print group"},
        {"[表示倍率]\n<DM>\n注記 2\n", [] { return optionAnnotationFactor() == 1.0; }, "half-width DM"},
        {"<線号>\n[一般]\n細線 4\n", [] { return lineNumberWidth(1) == 1; }, "group before any section"},
        {"[一般]\n<線号>\n[other]\n細線 4\n", [] { return lineNumberWidth(1) == 1; }, "unknown section"},
        {"[一般]\n<線号>\n<other>\n細線 4\n", [] { return lineNumberWidth(1) == 1; }, "unknown group"},
        {"[一般]\n<線号>\n細線,4\n", [] { return lineNumberWidth(1) == 4; }, "comma between key and value"},
        {"[一般]\n<線号>\n細線 4\n細線 -2\n細線 7\n細線 0\n", [] { return lineNumberWidth(1) == 7; },
         "last accepted value"},
        {"[一般]\n<線号>\n/* 細線 4\n細線\n", [] { return lineNumberWidth(1) == 1; }, "comment and lone key"},
        {"[一般]\n<線号>\n細線 3abc\n", [] { return lineNumberWidth(1) == 3; }, "leading digits"},
        {"[一般]\n<線号>\n細線 99999999999\n", [] { return lineNumberWidth(1) == 2147483647; },
         "huge clamps"},
        {"[表示倍率]\n<ＤＭ>\n注記 nan\n地図記号 inf\n",
         [] { return optionAnnotationFactor() == 1.0 && optionMapSymbolFactor() == 1.0; },
         "non-finite refused"},
        {"[初期表示]\n<ユーザ形状>\nスタイル 25\n", [] { return userShapeOptions().paintCode == 23; },
         "paint 25"},
        {"[初期表示]\n<ユーザ形状>\nスタイル 31\n色コード 9\n輪郭線号 4\n",
         [] {
             // Outline line number 4 is refused and 1 remains. The category style keeps paint 23,
             // as the user and category groups are stored apart.
             return userShapeOptions().paintCode == 31 && userShapeOptions().colourCode == 9 &&
                    userShapeOptions().outlineLineNumber == 1 && categoryShapeOptions().paintCode == 23;
         },
         "paint 31, user only"},
        {"[初期表示]\n<カテゴリー注記>\n文字高 0.001\n文字幅 0.002\n文字間隔 -1.5\n書式 1\n斜字体指定 "
         "2\n夾角 45\n",
         [] {
             // Height 0.001 is refused and stays 3.0, while width 0.002 is accepted; a negative
             // spacing is allowed, and 2 is not a valid italic flag.
             const AnnotationStyleOptions& a = categoryAnnotationOptions();
             return a.height == 3.0 && a.width == 0.002 && a.spacing == -1.5 && a.direction == 1 &&
                    a.italic == 0 && a.includedAngle == 45 && userAnnotationOptions().width == 2.1;
         },
         "annotation checks"},
        {"[初期表示]\n<ユーザ囲み記号>\n図形コード 17\n倍率 0.0001\n白抜き指定 "
         "1\n<カテゴリー囲み記号>\n図形コード 18\n"
         "倍率 0.00009\n",
         [] {
             // Both limits are tested from either side: shape code 17 and magnification 0.0001 are
             // accepted, 18 and 0.00009 are refused and leave the category mark at 1 and 1.0.
             return userEnclosingMarkOptions().shapeCode == 17 &&
                    userEnclosingMarkOptions().magnification == 0.0001 &&
                    userEnclosingMarkOptions().whiteOut == 1 &&
                    categoryEnclosingMarkOptions().shapeCode == 1 &&
                    categoryEnclosingMarkOptions().magnification == 1.0;
         },
         "enclosing marks"},
        {"[初期表示]\n<ユーザ矢線>\n線種 9\nスタイル 2\n<カテゴリー矢線>\n線種 3\nスタイル "
         "3\n<ユーザシンボル>\n高さ 5\n線号 3\n",
         [] {
             // Line type 9 and arrow kind 2 are accepted, 3 is refused for both, so the category
             // arrow keeps 0 and 1.
             return userArrowOptions().lineType == 9 && userArrowOptions().arrowKind == 2 &&
                    categoryArrowOptions().lineType == 0 && categoryArrowOptions().arrowKind == 1 &&
                    userSymbolOptions().height == 5 && userSymbolOptions().lineNumber == 3;
         },
         "arrows and symbols"},
        {"[初期表示]\n<ユーザ形状>\n[一般]\n細線 4\n", [] { return lineNumberWidth(1) == 4; },
         "first style group is position 0 of [一般]"},
        {"[初期表示]\n<ユーザ矢線>\n[一般]\n細線 4\n", [] { return lineNumberWidth(1) == 1; },
         "position 3 has no [一般] group"},
    };
    for (const OptionCase& c : cases) {
        read(c.file);
        EXPECT_TRUE(c.holds()) << c.what;
    }
}

TEST_F(OptionsTest, EngineSettingsCopyTheGeneralAndMagnificationValues) {
    read(
        "[一般]\n<線号>\n細線 4\n<小縮尺図形表示>\n全域移行縮尺 20000\n[表示倍率]\n<印刷>\nスケールバー 2\n");
    // The settings are filled by this call, so it has to follow the read. lineWidths counts from
    // 0, which puts line number 1 in element 0; the ward name size is not in the file and arrives
    // as its default.
    copyOptionsToEngineSettings();
    EXPECT_EQ(engineSettings().lineWidths[0], 4);
    EXPECT_EQ(engineSettings().transitionScale, 20000);
    EXPECT_DOUBLE_EQ(engineSettings().scaleBarFactor, 2.0);
    EXPECT_DOUBLE_EQ(engineSettings().wardNameSize, 240.0);
}

} // namespace
} // namespace solvane
