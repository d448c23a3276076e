/*
 * Checks the command texts and the tables that depend on them. One string per id holds the prompt
 * and, after a line feed, the tool tip; the first tests cover that split and the raw strings. The
 * later ones walk the string table, the menu and the toolbars to keep their ids and texts
 * consistent.
 */
#include "resources/command_ids.h"
#include "resources/icons.h"
#include "resources/menu.h"
#include "resources/string_table.h"
#include "resources/toolbars.h"
#include "core/frame/prompts.h"

#include <gtest/gtest.h>

#include <set>

namespace solvane {
namespace {

TEST(Prompts, PromptAndToolTipAreSplitAtTheFirstLineFeed) {
    struct Case {
        int id;
        std::optional<std::string> prompt, tip;
    };
    // A text without a line feed has a prompt but no tip, and an unknown id such as 31207 has
    // neither. The idle prompt is a single space, which counts as a text.
    const Case cases[] = {
        {kCmdCentreOn, "地図の中心を指定された地点に移動します", "中心移動"},
        {kCmdNavigationRates, "地図の拡大、縮小、移動の割合を設定します", "拡大、縮小、移動割合の設定"},
        {kCmdPointMap, "指定点を中心とする地図を表示します", std::nullopt},
        {kCmdAbout, "Solvaneのバージョンを表示します", "ﾊﾞｰｼﾞｮﾝ情報"},
        {kStrIdlePrompt, " ", std::nullopt},
        {31207, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(commandPrompt(c.id), c.prompt) << c.id;
        EXPECT_EQ(commandToolTip(c.id), c.tip) << c.id;
    }
    EXPECT_EQ(idlePrompt(), " ");
}

TEST(Prompts, DocumentTemplateStringsHaveSevenFields) {
    auto text = shellString(kStrDocumentTemplate);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, "Solvane\nSolvane\nSolvane Document\n\n\nSolvane.Document\nSolvane Document");
}

TEST(Prompts, StringTableIsSortedWithoutDuplicates) {
    // Strictly less rejects both a wrong order and a repeated id. Starting at 1 also keeps an
    // empty table from being indexed.
    for (size_t i = 1; i < kStringTable.size(); ++i) EXPECT_LT(kStringTable[i - 1].id, kStringTable[i].id);
}

// Every command the user can reach has its prompt; every button also a tool tip and an icon.
TEST(Prompts, EveryMenuItemAndButtonHasItsTexts) {
    // Shared by the menu and the toolbars, so an id that stands in both fails as well.
    std::set<int> seen;
    // Popup entries open a level and End entries close one; the depth may not drop below 0 and
    // must finish at 0.
    int depth = 0;
    for (const MenuEntry& e : kMainMenu) {
        if (e.kind == MenuEntryKind::Popup) ++depth;
        if (e.kind == MenuEntryKind::End) --depth;
        ASSERT_GE(depth, 0);
        if (e.kind != MenuEntryKind::Item) continue;
        EXPECT_TRUE(seen.insert(e.id).second) << "menu id twice: " << e.id;
        EXPECT_TRUE(commandPrompt(e.id)) << e.id;
        if (e.id < 57000) {
            EXPECT_FALSE(commandToolTip(e.id)) << e.id;
        }
    }
    EXPECT_EQ(depth, 0);
    std::set<int> icons;
    for (const CommandIcon& icon : kToolbarIcons) icons.insert(icon.id);
    for (const ToolbarStrip& strip : kToolbarStrips) {
        for (int id : strip.buttons) {
            // The separator is no command: it has no texts to check, and a repeated one would fail
            // the duplicate check.
            if (id == kToolbarSeparator) continue;
            EXPECT_TRUE(seen.insert(id).second) << "id twice: " << id;
            EXPECT_TRUE(commandPrompt(id)) << id;
            EXPECT_TRUE(commandToolTip(id)) << id;
            EXPECT_TRUE(icons.count(id)) << id;
        }
    }
}

} // namespace
} // namespace solvane
