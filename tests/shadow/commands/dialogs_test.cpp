/*
 * Runs the shadow dialogs' handlers through a scripted UI and checks what each leaves behind: the
 * dialog's return code and the values in the shadow study. Most tests walk a table of typed texts:
 * a loop resets the stored value, the script types and confirms, then code and value are compared.
 * Refused input is expected to end with kDialogCancel and to leave the old value in place. The
 * study and the solar time mode are global, so the fixture resets them before each test.
 */
#include "shadow/commands/shadow_commands.h"
#include "shadow/commands/shadow_dialogs.h"
#include "shadow/study/shadow_study.h"

#include "platform/test/scripted_ui.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace solvane {
namespace {

class ShadowDialogs : public ::testing::Test {
protected:
    // The expectations on untouched state, such as main heights of 0.0, diagram kind 0 and
    // standard time being checked, rest on this reset; values left by an earlier test would
    // otherwise show through.
    void SetUp() override {
        clearShadowStudy();
        setSolarTimeMode(0);
    }
    void TearDown() override { releaseShadowStudy(); }

    // Runs a dialog whose script types the texts into the edits and presses OK.
    int typeAndConfirm(const DialogTemplate& t, DialogHandler& handler,
                       const std::vector<std::pair<int, std::string>>& texts) {
        // The script is only queued here and plays inside runDialog, so it must be set before that
        // call. The lambda holds its own copy of texts.
        ui.scriptDialog([texts](ScriptedDialog& d) {
            for (const auto& [id, text] : texts) d.type(id, text);
            d.pressOk();
        });
        return ui.runDialog(t, handler);
    }

    static std::vector<std::string> items(const ScriptedDialog& d, int list) {
        std::vector<std::string> out;
        for (int i = 0; i < d.listCount(list); ++i) out.push_back(d.listItem(list, i));
        return out;
    }

    ScriptedUi ui;
};

TEST(DialogNumbers, EditTextsReadAsTheirLeadingNumber) {
    struct Case {
        const char* text;
        double decimal;
        int integer;
    };
    // The two readers stop at different places: "1e2" is 100.0 as a decimal, but the integer
    // reader stops at the e and gives 1. Text without a leading number gives 0, and so do the
    // words inf and nan, full-width digits and the overflowing decimal "1e999". The integer reader
    // clamps instead: eleven nines become 2147483647, the largest 32-bit value.
    const Case cases[] = {
        {"12.5", 12.5, 12},   {"  7", 7.0, 7},
        {"-3.25", -3.25, -3}, {"0.1", 0.1, 0},
        {"12.5m", 12.5, 12},  {"1e2", 100.0, 1},
        {"2e", 2.0, 2},       {".5", 0.5, 0},
        {"", 0.0, 0},         {"abc", 0.0, 0},
        {"inf", 0.0, 0},      {"nan", 0.0, 0},
        {"1e999", 0.0, 1},    {"１２", 0.0, 0},
        {"0x10", 0.0, 0},     {"99999999999", 99999999999.0, 2147483647},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(dialogDecimal(c.text), c.decimal) << c.text;
        EXPECT_EQ(dialogInteger(c.text), c.integer) << c.text;
    }
}

TEST_F(ShadowDialogs, PlannedHeightNeedsAtLeastOneTenthOfAMetre) {
    struct Case {
        const char* text;
        bool accepted;
    };
    // The bound itself is accepted: "0.1" passes and "0.09" does not. The empty text and "inf"
    // both read as 0, so they are refused for the same reason as "0".
    const Case cases[] = {{"0.1", true}, {"35", true},  {"0.09", false}, {"0", false},
                          {"", false},   {"-5", false}, {"inf", false}};
    PlannedHeightHandler handler;
    // On a cleared study the edit opens empty instead of showing "0".
    ui.scriptDialog([](ScriptedDialog& d) { EXPECT_EQ(d.text(kCtlPlannedHeight), ""); });
    ui.runDialog(plannedHeightDialog(), handler);
    for (const Case& c : cases) {
        // Without this reset the refused "0.09" would find the 35 stored by the row before it, and
        // the check for 0.0 would fail.
        setPlannedHeight(0.0);
        const int result = typeAndConfirm(plannedHeightDialog(), handler, {{kCtlPlannedHeight, c.text}});
        EXPECT_EQ(result, c.accepted ? kDialogOk : kDialogCancel) << c.text;
        EXPECT_DOUBLE_EQ(shadowSettings().plannedHeight, c.accepted ? dialogDecimal(c.text) : 0.0) << c.text;
    }
    // Refusal is silent: the return code is the only sign of it.
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(ShadowDialogs, BuildingHeightsShowOneRowPerBuildingAndNeedEveryHeightAboveZero) {
    // Rows beyond the count are disabled and empty; the others show their label and "0".
    BuildingHeightsHandler ten(kMainBuildings, 10);
    ui.scriptDialog([](ScriptedDialog& d) {
        // A one-digit number is followed by a space, so "1 " takes as many characters as "10" and
        // the rest of the label lines up.
        EXPECT_EQ(d.text(kCtlBuildingLabelFirst), "影響建物1 の高さ(m)");
        EXPECT_EQ(d.text(kCtlBuildingLabelFirst + 9), "影響建物10の高さ(m)");
        EXPECT_EQ(d.text(kCtlBuildingHeightFirst + 9), "0");
        d.pressOk(); // the untouched "0" is no height
    });
    EXPECT_EQ(ui.runDialog(buildingHeightsDialog(), ten), kDialogCancel);

    BuildingHeightsHandler three(kSurroundingBuildings, 3);
    ui.scriptDialog([](ScriptedDialog& d) {
        EXPECT_EQ(d.text(kCtlBuildingLabelFirst + 2), "影響建物3 の高さ(m)");
        EXPECT_TRUE(d.isEnabled(kCtlBuildingHeightFirst + 2));
        // Rows count from zero, so a count of 3 enables rows 0 to 2 and leaves rows 3 to 9
        // disabled.
        for (int row = 3; row < 10; ++row) {
            EXPECT_FALSE(d.isEnabled(kCtlBuildingLabelFirst + row)) << row;
            EXPECT_FALSE(d.isEnabled(kCtlBuildingHeightFirst + row)) << row;
            EXPECT_EQ(d.text(kCtlBuildingHeightFirst + row), "") << row;
        }
    });
    ui.runDialog(buildingHeightsDialog(), three);

    struct Case {
        std::vector<std::string> heights;
        bool accepted;
    };
    // One bad height refuses the whole dialog. The bad value sits once in the middle and once at
    // the end, so a check of the first row alone would not pass.
    const Case cases[] = {
        {{"10", "12.5", "0.5"}, true}, {{"10", "0", "3"}, false}, {{"10", "3", "-1"}, false}};
    for (const Case& c : cases) {
        // Zeroes the three heights so that the 12.5 and 0.5 checked below can only come from this
        // run.
        surroundingHeightsArray()[0] = surroundingHeightsArray()[1] = surroundingHeightsArray()[2] = 0.0;
        const int result = typeAndConfirm(buildingHeightsDialog(), three,
                                          {{kCtlBuildingHeightFirst, c.heights[0]},
                                           {kCtlBuildingHeightFirst + 1, c.heights[1]},
                                           {kCtlBuildingHeightFirst + 2, c.heights[2]}});
        // The second height differs in the three cases (12.5, 0 and 3), so printing it is enough
        // to identify a failing one.
        EXPECT_EQ(result, c.accepted ? kDialogOk : kDialogCancel) << c.heights[1];
        if (c.accepted) {
            EXPECT_DOUBLE_EQ(shadowSettings().surroundingHeights[1], 12.5);
            EXPECT_DOUBLE_EQ(shadowSettings().surroundingHeights[2], 0.5);
        }
        EXPECT_DOUBLE_EQ(shadowSettings().mainHeights[0], 0.0); // the other kind is untouched
    }
}

TEST_F(ShadowDialogs, CliffHeightsNeedNoNegativeAndOneRise) {
    struct Case {
        const char* start;
        const char* end;
        bool accepted;
    };
    // Either end may be zero as long as the other is above it, and an empty edit counts as 0, so
    // "" with "3" passes. A negative end is refused even when the other is positive, as with "-1"
    // and "2".
    const Case cases[] = {{"2", "0", true}, {"0", "1.5", true}, {"", "3", true},     {"0", "0", false},
                          {"", "", false},  {"-1", "2", false}, {"2", "-0.5", false}};
    for (const Case& c : cases) {
        setCliffHeights(0.0, 0.0);
        CliffHeightsHandler handler;
        const int result =
            typeAndConfirm(cliffHeightsDialog(), handler, {{kCtlCliffStart, c.start}, {kCtlCliffEnd, c.end}});
        EXPECT_EQ(result, c.accepted ? kDialogOk : kDialogCancel) << c.start << " " << c.end;
        // The dialog's heights land in pendingCliff. After a refusal both must still be the 0.0
        // set at the top of the loop.
        const CliffHeights& pending = shadowStudy().pendingCliff;
        EXPECT_DOUBLE_EQ(pending.startDiff, c.accepted ? dialogDecimal(c.start) : 0.0);
        EXPECT_DOUBLE_EQ(pending.endDiff, c.accepted ? dialogDecimal(c.end) : 0.0);
    }
}

TEST_F(ShadowDialogs, DateAcceptsTheDaysOfEachMonthWithLeapDayInAnyYear) {
    struct Case {
        const char* month;
        const char* day;
        bool accepted;
    };
    // The dialog asks for no year, so February always has 29 days. Month "3.7" is read by its
    // integer part and stored as 3. An empty day reads as 0 and is refused just as "0" is.
    const Case cases[] = {
        {"2", "29", true}, {"2", "30", false}, {"4", "31", false},  {"4", "30", true},  {"12", "31", true},
        {"1", "31", true}, {"9", "31", false}, {"13", "1", false},  {"0", "10", false}, {"6", "0", false},
        {"", "", false},   {"12", "", false},  {"3.7", "21", true},
    };
    for (const Case& c : cases) {
        // June 21 serves as the known old date for refused rows. The pane is cleared as well,
        // because the text written for the accepted 2/29 would otherwise still be there when 2/30
        // expects none.
        setShadowDate(6, 21);
        ui.topPane[0].clear();
        ShadowDateHandler handler(ui);
        const int result =
            typeAndConfirm(shadowDateDialog(), handler, {{kCtlShadowMonth, c.month}, {kCtlShadowDay, c.day}});
        EXPECT_EQ(result, c.accepted ? kDialogOk : kDialogCancel) << c.month << "/" << c.day;
        if (c.accepted) {
            EXPECT_EQ(shadowSettings().month, dialogInteger(c.month));
            EXPECT_EQ(shadowSettings().day, dialogInteger(c.day));
            EXPECT_EQ(ui.topPane[0], "日影日付が設定されました");
        } else {
            // The old date stays, without a message.
            EXPECT_EQ(shadowSettings().month, 6);
            EXPECT_EQ(shadowSettings().day, 21);
            EXPECT_EQ(ui.topPane[0], "");
        }
    }
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(ShadowDialogs, SolarTimeRadioButtonsApplyAtOnceEvenWhenTheDateIsRefused) {
    ShadowDateHandler handler(ui);
    ui.scriptDialog([](ScriptedDialog& d) {
        EXPECT_TRUE(d.isChecked(kCtlStandardTime));
        EXPECT_FALSE(d.isChecked(kCtlTrueSolarTime));
        d.click(kCtlTrueSolarTime);
        // Checked inside the script, before OK is pressed, which shows that the click itself
        // changes the mode. April 31 then makes OK fail without undoing it.
        EXPECT_EQ(solarTimeMode(), 1);
        d.type(kCtlShadowMonth, "4");
        d.type(kCtlShadowDay, "31");
        d.pressOk();
    });
    EXPECT_EQ(ui.runDialog(shadowDateDialog(), handler), kDialogCancel);
    EXPECT_EQ(solarTimeMode(), 1);

    // The next opening shows the mode; going back and cancelling keeps standard time.
    ui.scriptDialog([](ScriptedDialog& d) {
        EXPECT_TRUE(d.isChecked(kCtlTrueSolarTime));
        EXPECT_FALSE(d.isChecked(kCtlStandardTime));
        // Cancel does not roll the mode back: it goes from 1 to 0 on this click and stays 0 after
        // the dialog closes.
        d.click(kCtlStandardTime);
        d.pressCancel();
    });
    EXPECT_EQ(ui.runDialog(shadowDateDialog(), handler), kDialogCancel);
    EXPECT_EQ(solarTimeMode(), 0);
}

TEST_F(ShadowDialogs, DiagramConditionListsTheTableOfItsKindAndChoosesTheSelection) {
    DiagramConditionHandler heights(1);
    ui.scriptDialog([](ScriptedDialog& d) {
        EXPECT_EQ(d.text(kCtlDiagramLabel), "高度の選択");
        const std::vector<std::string> list = items(d, kCtlDiagramList);
        ASSERT_EQ(list.size(), 14u);
        EXPECT_EQ(list.front(), "0 (m)");
        EXPECT_EQ(list[11], "12 (m)");
        EXPECT_EQ(list.back(), "20 (m)");
        EXPECT_EQ(d.listSelection(kCtlDiagramList), -1);
        // The row index is not the height: row 11 is 12 m, row 12 is 15 m and row 13 is 20 m.
        // Choosing row 12 must therefore store 15, which a handler storing the index would miss.
        d.select(kCtlDiagramList, 12);
        d.pressOk();
    });
    EXPECT_EQ(ui.runDialog(diagramConditionDialog(), heights), kDialogOk);
    EXPECT_EQ(shadowSettings().diagramKind, 1);
    EXPECT_EQ(shadowSettings().diagramValue1, 15);

    // Kind 2 lists hours. Confirming without a selection must cancel before anything is stored, so
    // the kind 1 chosen above survives.
    DiagramConditionHandler hours(2);
    ui.scriptDialog([](ScriptedDialog& d) {
        EXPECT_EQ(d.text(kCtlDiagramLabel), "時刻の選択");
        const std::vector<std::string> list = items(d, kCtlDiagramList);
        ASSERT_EQ(list.size(), 9u);
        EXPECT_EQ(list.front(), "8 (時)");
        EXPECT_EQ(list.back(), "16 (時)");
        d.pressOk(); // nothing selected
    });
    EXPECT_EQ(ui.runDialog(diagramConditionDialog(), hours), kDialogCancel);
    EXPECT_EQ(shadowSettings().diagramKind, 1); // unchanged
}

TEST_F(ShadowDialogs, TimeHeightNeedsASelectionInBothLists) {
    TimeHeightHandler handler;
    ui.scriptDialog([](ScriptedDialog& d) {
        EXPECT_EQ(items(d, kCtlTimeList).size(), 9u);
        EXPECT_EQ(items(d, kCtlHeightList).size(), 14u);
        // Only the time is chosen, so OK is refused and the kind stays at the 0 of a cleared
        // study.
        d.select(kCtlTimeList, 4);
        d.pressOk();
    });
    EXPECT_EQ(ui.runDialog(timeHeightDialog(), handler), kDialogCancel);
    EXPECT_EQ(shadowSettings().diagramKind, 0);

    ui.scriptDialog([](ScriptedDialog& d) {
        d.select(kCtlTimeList, 4);
        d.select(kCtlHeightList, 13);
        d.pressOk();
    });
    EXPECT_EQ(ui.runDialog(timeHeightDialog(), handler), kDialogOk);
    EXPECT_EQ(shadowSettings().diagramKind, 3);
    // Kind 3 keeps the hour in the first value and the height in the second. Time row 4 is 8 + 4 =
    // 12 o'clock, and height row 13 is the last plane, 20 m.
    EXPECT_EQ(shadowSettings().diagramValue1, 12);
    EXPECT_EQ(shadowSettings().diagramValue2, 20);
}

TEST_F(ShadowDialogs, AListThatCannotBeFilledShowsTheMessageAndCancels) {
    DiagramConditionHandler diagram(2);
    TimeHeightHandler timeHeight;
    const std::pair<const DialogTemplate*, DialogHandler*> dialogs[] = {{&diagramConditionDialog(), &diagram},
                                                                        {&timeHeightDialog(), &timeHeight}};
    for (const auto& [t, handler] : dialogs) {
        // Messages pile up in ui, so they are cleared to count those of one dialog. The time and
        // height dialog has two lists but must still show a single message.
        ui.messages.clear();
        // The dialog is built by hand instead of through runDialog because refuseListAdd has to be
        // set before onInit fills the lists.
        ScriptedDialog d(*t, *handler, ui);
        d.refuseListAdd = true;
        handler->onInit(d);
        EXPECT_EQ(d.result(), kDialogCancel) << t->id;
        ASSERT_EQ(ui.messages.size(), 1u) << t->id;
        EXPECT_EQ(ui.messages[0].text, "リストボックスが作れません");
        // Only the low four bits, which hold the button set, are compared; flags in higher bits do
        // not matter here.
        EXPECT_EQ(ui.messages[0].kind & 0xf, kMbOk);
    }
}

} // namespace
} // namespace solvane
