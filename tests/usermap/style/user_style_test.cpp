// Style pages: what a picked object's look opens with, how the controls react, what OK stores.
#include "usermap/style/user_style.h"

#include "core/config/options.h"
#include "core/config/tables.h"
#include "platform/test/scripted_ui.h"
#include "usermap/store/record_codes.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace solvane {
namespace {

// Runs the style pages against a scripted user interface and checks what their controls show and
// which codes end up in the caller's variables. The fixture clears the shared tables, options and
// current styles, then loads three colours and nine patterns, so list rows are predictable. A page
// test queues its dialog scripts in the order the pages open, and only then calls the function
// that shows them. Expectations inside a script check the controls while a page is up; those after
// the call check the return code and the stored values.
class StyleTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetTables();
        resetOptions();
        resetCurrentStyles();
        // The process id in the name keeps test programs running at the same time from overwriting
        // each other's file.
        const std::string path = (std::filesystem::temp_directory_path() /
                                  ("userstyle_colours_" + std::to_string(::getpid()) + ".tab"))
                                     .string();
        // The colour codes skip 2, so a code and its list row differ: code 4 sits in row 2. The
        // stream is a temporary that closes at the end of the statement, so the text is on disk
        // before the table is read.
        std::ofstream(path) << "1 0 0 0\n3 255 0 0\n4 0 255 0\n";
        ASSERT_EQ(readColourTable(path), 0);
        std::remove(path.c_str());
        std::string patterns;
        for (int i = 1; i <= 9; ++i) patterns += "p" + std::to_string(i) + " 1 2 3 4 5 6 7 8\n";
        std::ofstream(path) << patterns;
        ASSERT_EQ(readPatternTable(path), 0);
        std::remove(path.c_str());
    }
    void TearDown() override { resetTables(); }
    ScriptedUi ui;
};

// The hundreds of the style go from 1 to 2 with the move from 1432 to 1433, and the rest goes from
// 57 to 21 as pattern 8 gives way to 1233. Row 1 of the colour list stores its code, 3, not the
// row number.
TEST_F(StyleTest, ShapeOpensWithLineAndPatternAndStoresTheChoice) {
    std::int32_t style = 157, colour = 4;
    ui.scriptDialog([](ScriptedDialog& d) {
        EXPECT_TRUE(d.isChecked(1432)); // 中太
        EXPECT_TRUE(d.isChecked(1239)); // 模様パターン
        EXPECT_TRUE(d.isEnabled(1240));
        EXPECT_EQ(d.listSelection(1240), 7); // pattern 8
        EXPECT_EQ(d.listItem(1240, 7), "p8");
        d.click(1233); // 垂直ハッチ
        EXPECT_FALSE(d.isEnabled(1240));
        d.click(1433);
        d.pressOk();
    });
    ui.scriptDialog([](ScriptedDialog& d) {
        EXPECT_EQ(d.listSelection(1220), 2);
        EXPECT_EQ(d.listItem(1220, 2), "0,255,0");
        d.select(1220, 1);
        d.pressOk();
    });
    ASSERT_EQ(editShapeLook(ui, false, style, colour), 1);
    EXPECT_EQ(style, 221);
    EXPECT_EQ(colour, 3);
}

// Direction is untouched and the line radio ends back at 1248, so the 200 and the 1 of 291
// survive; the line type alone changes the tens, from 9 to 2, giving 221.
TEST_F(StyleTest, ArrowLineTypeLocksTheLineRadios) {
    std::int32_t style = 291, colour = 99; // a colour the table lacks opens as the first row
    ui.scriptDialog([](ScriptedDialog& d) {
        EXPECT_TRUE(d.isChecked(1243)); // 双方向
        EXPECT_TRUE(d.isChecked(1245)); // 点線
        EXPECT_TRUE(d.isChecked(1248)); // line index 0
        EXPECT_FALSE(d.isEnabled(1249));
        d.click(1244); // 実線
        EXPECT_TRUE(d.isEnabled(1248) && d.isEnabled(1249) && d.isEnabled(1250));
        d.click(1250);
        d.click(1247); // 二点鎖線: back to 細線, locked
        EXPECT_TRUE(d.isChecked(1248));
        EXPECT_FALSE(d.isEnabled(1250));
        d.pressOk();
    });
    ui.scriptDialog([](ScriptedDialog& d) {
        // Accepting the page without a selection still replaces the unknown code 99 with that of
        // the first row, 1.
        EXPECT_EQ(d.listSelection(1220), 0);
        d.pressOk();
    });
    ASSERT_EQ(editArrowLook(ui, true, style, colour), 1);
    EXPECT_EQ(style, 1 + 10 * 2 + 200);
    EXPECT_EQ(colour, 1);
}

// The first page is accepted with a change and the second is cancelled, so this shows that nothing
// is written to the caller's variables until the last page is confirmed.
TEST_F(StyleTest, CancelChangesNothing) {
    std::int32_t style = 157, colour = 4;
    ui.scriptDialog([](ScriptedDialog& d) {
        d.click(1231);
        d.pressOk();
    });
    ui.scriptDialog([](ScriptedDialog& d) { d.pressCancel(); });
    EXPECT_EQ(editShapeLook(ui, false, style, colour), 0);
    EXPECT_EQ(style, 157);
    EXPECT_EQ(colour, 4);
}

// Records hold 2.5 units per millimetre: a typed 4 becomes width 10, and -1 becomes spacing -2.5,
// so spacing may be negative where a size may not.
TEST_F(StyleTest, TextEditsRejectSmallSizesAndUprightItalicStoresZero) {
    TextRecord r;
    // Two bytes in Shift_JIS, so a byte count would give 2 for this single character.
    r.text = "\x82\xa0"; // one character
    r.height = 7.5f;     // 3 mm
    r.width = 5.0f;
    r.lineNumber = 2;
    r.second = 3;
    r.first = italicCode(true, 10.0, 60.0);
    ui.scriptDialog([](ScriptedDialog& d) {
        EXPECT_FALSE(d.isEnabled(1261));
        EXPECT_FALSE(d.isEnabled(1262));
        EXPECT_TRUE(d.isChecked(1264));
        EXPECT_EQ(d.text(1266), "3.000");
        d.type(1266, "0.05"); // kept at 3 mm
        d.type(1267, "4");
        d.type(1268, "-1");
        d.pressOk();
    });
    ui.scriptDialog([](ScriptedDialog& d) {
        EXPECT_TRUE(d.isChecked(1423));
        EXPECT_EQ(d.text(1425), "10.000");
        // Italic stays switched on here, yet with both angles at zero the stored code is 0, the
        // same as no italic.
        d.type(1425, "0");
        d.type(1426, "0");
        d.type(1424, "30");
        d.pressOk();
    });
    ui.scriptDialog([](ScriptedDialog& d) { d.pressOk(); });
    ASSERT_EQ(editTextLook(ui, false, r), 1);
    EXPECT_FLOAT_EQ(r.height, 7.5f);
    EXPECT_FLOAT_EQ(r.width, 10.0f);
    EXPECT_FLOAT_EQ(r.spacing, -2.5f);
    EXPECT_FLOAT_EQ(r.angle, 30.0f);
    EXPECT_EQ(r.first, 0);
    EXPECT_EQ(r.lineNumber, 2);
    EXPECT_EQ(r.second, 3);
}

// Refused input has two outcomes: height and width keep their old values, while spacing and angle
// drop to 0 and lose the 2.5 and 45 they held.
TEST_F(StyleTest, TextEditsThatAreNotFiniteCountAsUnreadable) {
    TextRecord r;
    r.text = "\x82\xa0";
    r.height = 7.5f;
    r.width = 5.0f;
    r.spacing = 2.5f;
    r.angle = 45.0f;
    ui.scriptDialog([](ScriptedDialog& d) {
        d.type(1266, "inf"); // kept at 3 mm like any size it refuses
        // Too large for a double, so it reads as infinity although the text is an ordinary number.
        d.type(1267, "1e999");
        d.type(1268, "nan");
        d.pressOk();
    });
    ui.scriptDialog([](ScriptedDialog& d) {
        d.type(1424, "-inf");
        d.pressOk();
    });
    ui.scriptDialog([](ScriptedDialog& d) { d.pressOk(); });
    ASSERT_EQ(editTextLook(ui, false, r), 1);
    EXPECT_FLOAT_EQ(r.height, 7.5f);
    EXPECT_FLOAT_EQ(r.width, 5.0f);
    EXPECT_FLOAT_EQ(r.spacing, 0.0f);
    EXPECT_FLOAT_EQ(r.angle, 0.0f);
}

// The record starts without italic, so the angle edits are blank until 1423 is clicked, which
// fills them with zeros. The untouched one then goes into the code as 0.0.
TEST_F(StyleTest, ItalicOffHidesTheAngles) {
    TextRecord r;
    r.text = "\x82\xa0\x82\xa2";
    r.height = r.width = 5.0f;
    ui.scriptDialog([](ScriptedDialog& d) {
        EXPECT_TRUE(d.isEnabled(1262));
        d.click(1262);
        d.pressOk();
    });
    ui.scriptDialog([](ScriptedDialog& d) {
        EXPECT_TRUE(d.isChecked(1422));
        EXPECT_EQ(d.text(1425), "");
        d.click(1423);
        EXPECT_EQ(d.text(1426), "0.000");
        d.type(1425, "15");
        d.pressOk();
    });
    ui.scriptDialog([](ScriptedDialog& d) { d.pressOk(); });
    ASSERT_EQ(editTextLook(ui, true, r), 1);
    EXPECT_EQ(r.direction, 1);
    EXPECT_EQ(r.first, italicCode(true, 15.0, 0.0));
}

TEST_F(StyleTest, NewMarkStartsFromTheCurrentStyleAndKeepsAValidMagnification) {
    // Needed because the fixture has just reset the current styles, and a new mark takes its
    // opening values from them. That is also why colour comes back as 3 although 0 is passed in.
    initCurrentStyles(); // defaults: shape 1, line 1, no white-out, x1.0, colour 3
    ui.scriptDialog([](ScriptedDialog& d) {
        EXPECT_TRUE(d.isChecked(1274));
        EXPECT_EQ(d.text(1291), "1.000");
        d.type(1291, "12"); // out of range: stays 1.0
        d.click(1290);      // 円
        d.click(1293);      // white-out
        d.click(1272);
        d.pressOk();
    });
    ui.scriptDialog([](ScriptedDialog& d) { d.pressOk(); });
    std::int32_t code = 0, colour = 0;
    ASSERT_EQ(enterNewMarkLook(ui, false, code, colour), 1);
    EXPECT_EQ(code, markStyleCode(1, 17, 2, 1.0));
    EXPECT_EQ(colour, 3);

    // Reopens the code just stored, to show that it decodes to the same controls, and that 2.5 is
    // accepted where 12 was refused.
    ui.scriptDialog([](ScriptedDialog& d) {
        EXPECT_TRUE(d.isChecked(1290));
        EXPECT_TRUE(d.isChecked(1293));
        EXPECT_TRUE(d.isChecked(1272));
        d.type(1291, "2.5");
        d.pressOk();
    });
    ui.scriptDialog([](ScriptedDialog& d) { d.pressOk(); });
    ASSERT_EQ(editMarkLook(ui, code, colour), 1);
    EXPECT_EQ(decodeMarkStyle(code).magnification, 2.5);
}

// The size limit is strict, so exactly 0.1 is refused and 4.0 stays, while the angle accepts a
// negative value.
TEST_F(StyleTest, SymbolPageRoundTripsSizeCodeAndAngle) {
    PointRecord r;
    r.first = symbolSizeCode(3, 4.0);
    r.second = 4;
    r.angle = 45.0f;
    ui.scriptDialog([](ScriptedDialog& d) {
        EXPECT_TRUE(d.isChecked(1493));
        EXPECT_EQ(d.text(1494), "4.000");
        EXPECT_EQ(d.text(1495), "45.000");
        d.click(1491);
        d.type(1494, "0.1"); // not above 0.1: kept
        d.type(1495, "-30");
        d.pressOk();
    });
    ui.scriptDialog([](ScriptedDialog& d) { d.pressOk(); });
    ASSERT_EQ(editSymbolLook(ui, false, r), 1);
    EXPECT_EQ(r.first, symbolSizeCode(1, 4.0));
    EXPECT_FLOAT_EQ(r.angle, -30.0f);
}

// Expected values are read from the options instead of written as numbers, so a changed default
// does not break this test. Line widths count from 1, so width 3 is entry 2, and the unknown
// number 7 falls back to the first entry.
TEST_F(StyleTest, CurrentStylesComeFromTheOptions) {
    initCurrentStyles();
    const CurrentStyles& s = currentStyles();
    EXPECT_TRUE(s.initialised);
    EXPECT_EQ(s.user.shape.paintCode, options().userShape.paintCode);
    EXPECT_EQ(s.category.arrow.arrowKind, options().categoryArrow.arrowKind);
    EXPECT_EQ(styleLineWidth(3), options().lineWidths[2]);
    EXPECT_EQ(styleLineWidth(7), options().lineWidths[0]);
    EXPECT_EQ(smallScaleThreshold(), options().transitionScale);
}

TEST_F(StyleTest, SymbolChoiceWithoutSymbolsCannotConfirm) {
    ui.scriptDialog([](ScriptedDialog& d) {
        EXPECT_EQ(d.listCount(1482), 0);
        EXPECT_FALSE(d.isEnabled(1481));
        // The page stays open after this press, so the script still has to cancel it; the call
        // then returns -1 for no choice.
        d.pressOk(); // disabled: nothing happens
        d.pressCancel();
    });
    EXPECT_EQ(chooseUserSymbol(ui), -1);
}

} // namespace
} // namespace solvane
