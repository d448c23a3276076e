/*
 * Runs shell dialogs and commands against ScriptedUi, which plays the user's part from queued
 * answers and records messages, labels and enabled states. The product description tests write a
 * CP932 text file, open the dialog on it and compare the list items. The other two tests install
 * hooks or commands in process-wide registries, drive them, and clear them again, because the
 * installed lambdas refer to local variables.
 */
#include "platform/test/scripted_ui.h"
#include "resources/command_ids.h"
#include "shell/commands/shell_commands.h"
#include "core/frame/command_frame.h"
#include "core/undo/undo.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace solvane {
namespace {

namespace fs = std::filesystem;

class ProductDescriptionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The name has no test name in it, so tests in one process reuse the folder; TearDown has
        // to empty it for the test that expects no file.
        dir = fs::temp_directory_path() / ("solvane_prod_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        path = (dir / "svnprod.txt").string();
    }
    void TearDown() override { fs::remove_all(dir); }
    // Binary mode keeps CR and LF as given. The temporary stream closes at the end of the
    // statement, so the bytes are written before a dialog opens.
    void write(const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
    // Opens the dialog with the handler and returns it for inspection.
    std::vector<std::string> listed(bool refuse = false) {
        ProductDescriptionHandler handler(path);
        std::vector<std::string> items;
        // Queued before runDialog and run once the dialog is open, so it sees the list that onInit
        // filled. If onInit closes the dialog, the script is skipped and items stays empty.
        ui.scriptDialog([&](ScriptedDialog& d) {
            for (int i = 0; i < d.listCount(kCtlProductList); ++i)
                items.push_back(d.listItem(kCtlProductList, i));
            scriptRan = true;
            d.pressOk();
        });
        DialogTemplate t;
        t.id = kDlgProductDescription;
        t.controls = {{kCtlProductList, ControlKind::ListBox, "", 0, 0, 10, 10, 0}};
        if (refuse) {
            // A list that refuses items from the start.
            class Refusing : public DialogHandler {
            public:
                // Wraps the real handler so that the refusal is in force before its onInit adds
                // the first line. The cast relies on ScriptedUi passing a ScriptedDialog as the
                // context.
                explicit Refusing(ProductDescriptionHandler& h) : h_(h) {}
                void onInit(DialogContext& ctx) override {
                    static_cast<ScriptedDialog&>(ctx).refuseListAdd = true;
                    h_.onInit(ctx);
                }
                ProductDescriptionHandler& h_;
            } refusing(handler);
            result = ui.runDialog(t, refusing);
        } else {
            result = ui.runDialog(t, handler);
        }
        return items;
    }
    fs::path dir;
    std::string path;
    ScriptedUi ui;
    bool scriptRan = false;
    int result = 0;
};

TEST_F(ProductDescriptionTest, ListsTheLinesConvertedFromCp932) {
    // "地図" in CP932, a CRLF line, an empty line and a last line without a line feed.
    write("Solvane\r\n\x92\x6e\x90\x7d\n\nend");
    EXPECT_EQ(listed(), (std::vector<std::string>{"Solvane", "地図", "", "end"}));
    EXPECT_EQ(result, kDialogOk);
}

// The limit counts CP932 bytes: a 64th two-byte character would make 129, so it moves whole to the
// next item, leaving 70 - 63 = 7 there.
TEST_F(ProductDescriptionTest, LongLinesContinueWithoutSplittingACharacter) {
    std::string line = "A";
    for (int i = 0; i < 70; ++i) line += "\x92\x6e"; // 1 + 140 bytes
    write(line + "\n");
    auto items = listed();
    ASSERT_EQ(items.size(), 2u);
    // 1 + 63 characters = 127 bytes fit the buffer; the rest follows on the next line.
    EXPECT_EQ(
        items[0], "A" + [] {
            std::string s;
            for (int i = 0; i < 63; ++i) s += "地";
            return s;
        }());
    EXPECT_EQ(items[1], "地地地地地地地");
}

TEST_F(ProductDescriptionTest, MissingFileGivesAnEmptyList) {
    EXPECT_TRUE(listed().empty());
    EXPECT_TRUE(ui.messages.empty());
}

// Two lines are written but one message is expected, so the handler has to stop at the first
// refusal.
TEST_F(ProductDescriptionTest, RefusedLineShowsTheMessageAndClosesTheDialog) {
    write("one\ntwo\n");
    listed(true);
    // The handler closed the dialog while it opened: the user's script never ran.
    EXPECT_FALSE(scriptRan);
    EXPECT_EQ(result, kDialogCancel);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "リストボックスが作れません");
}

TEST(ExitQuestion, AskedOnlyWhenObjectsWereDeletedAndPurgesOnYes) {
    struct Case {
        int deleted;
        int answer;
        bool asked;
        bool purged;
    };
    // The first case queues a yes as well, which shows that with nothing deleted the purge depends
    // on the count and not on the answer.
    const Case cases[] = {{0, kIdYes, false, false}, {3, kIdYes, true, true}, {3, kIdNo, true, false}};
    for (const Case& c : cases) {
        bool purged = false;
        // The hooks refer to this round's c and purged, so each round installs new ones and the
        // empty set after the loop removes the last.
        setExitHooks({[&] { return c.deleted; }, [&] { purged = true; }});
        ScriptedUi ui;
        ui.answerMessageBox(c.answer);
        confirmExit(ui);
        EXPECT_EQ(!ui.messages.empty(), c.asked);
        if (c.asked) {
            EXPECT_EQ(ui.messages[0].text, "削除されたユーザマップをファイルから抹消してよいですか");
        }
        EXPECT_EQ(purged, c.purged);
    }
    setExitHooks({});
    ScriptedUi ui;
    confirmExit(ui); // without hooks: nothing to ask
    EXPECT_TRUE(ui.messages.empty());
}

// Commands leave one journal entry each, named after their menu item; the edit menu says what
// it will take back or make again, greys what it cannot, and a failing step is reported.
TEST(UndoCommands, MenuNamesTheEntryAndUndoRedoReplayIt) {
    clearCommandRoutes();
    resetUndo();
    registerShellCommands();
    int value = 0;
    bool refuse = false;
    registerCommand(kCmdUserShapePolygon, [&](Ui&) {
        value = 1;
        // The first function undoes and the second redoes, each returning 0 for success. With
        // refuse set, undo returns -1 before touching value, as a failed file write would.
        recordUndoStep({[&] { return refuse ? -1 : (value = 0, 0); }, [&] { return value = 1, 0; }});
        return CommandEnd::Redraw;
    });
    ScriptedUi ui;
    // No command has run yet, so the menu state is brought up to date by hand; after the commands
    // below it is already current.
    refreshUndoCommands(ui);
    EXPECT_FALSE(ui.commandEnabled[kCmdUndo]);
    EXPECT_EQ(ui.commandLabels[kCmdUndo].second, "元に戻せる操作はまだありません");

    ASSERT_EQ(runCommand(ui, kCmdUserShapePolygon), 0);
    EXPECT_TRUE(ui.commandEnabled[kCmdUndo]);
    EXPECT_EQ(ui.commandLabels[kCmdUndo].first, "元に戻す: ユーザマップ・多角形入力");

    ASSERT_EQ(runCommand(ui, kCmdUndo), 0);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(ui.topPane[0], "元に戻しました: ユーザマップ・多角形入力");
    EXPECT_FALSE(ui.commandEnabled[kCmdUndo]);
    EXPECT_EQ(ui.commandLabels[kCmdRedo].first, "やり直し: ユーザマップ・多角形入力");
    ASSERT_EQ(runCommand(ui, kCmdRedo), 0);
    EXPECT_EQ(value, 1);

    refuse = true;
    // runCommand returns 0 even though the step failed: the failure reaches the user as a message,
    // and the entry stays in the journal for another try.
    ASSERT_EQ(runCommand(ui, kCmdUndo), 0);
    EXPECT_EQ(value, 1);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "元に戻せませんでした（ユーザマップのファイルに書き込めません）");
    EXPECT_TRUE(canUndo());
    // The route and the journal entry still hold lambdas that refer to value and refuse, so both
    // are cleared before those go out of scope.
    clearCommandRoutes();
    setCommandObserver("undo", nullptr);
    resetUndo();
}

} // namespace
} // namespace solvane
