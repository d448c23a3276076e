/*
 * Drives a real CMainFrame over a CSolvaneDoc with Qt events and executeCommand, then checks the
 * state of its menus, toolbars, prompt line and panes. Tests register small lambdas as command
 * handlers in a route table that exists apart from the frame, so a handler can record what the
 * frame shows while its command runs. executeCommand returns after the handler has run, so such
 * records are checked at once. Triggered actions and key presses start their command later from
 * the event loop, and those tests wait for the result.
 */
#include "core/frame/command_frame.h"
#include "core/frame/prompts.h"
#include "qt_test_support.h"
#include "resources/command_ids.h"
#include "shell/commands/shell_commands.h"
#include "shell/window/main_frame.h"
#include "shell/window/solvane_doc.h"
#include "shell/window/solvane_view.h"
#include "tests/fixtures/temp_dir.h"

#include <QAction>
#include <QCursor>
#include <QEnterEvent>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <sstream>

namespace solvane {
namespace {

using solvane::testing::onNextModal;

class FrameTest : public ::testing::Test {
protected:
    // Handlers and exit hooks capture locals of the test body by reference, and those locals are
    // gone by now. Nothing may stay registered for the next test, which shares the same global
    // tables.
    void TearDown() override {
        frame.reset();
        clearCommandRoutes();
        setExitHooks({});
    }
    // Must run before the helpers that use frame. It waits until the window is exposed, so that
    // geometry and input can be relied on. A second call builds the new frame before the old one
    // is destroyed, unless the test resets frame first.
    CMainFrame& open(FrameSetup setup = {}) {
        frame = std::make_unique<CMainFrame>(doc, setup);
        frame->resize(1000, 700);
        frame->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
        return *frame;
    }
    static CommandEnd nothing(Ui&) { return CommandEnd::Nothing; }

    // The action at a path of menu texts, e.g. "ファイル/終了".
    QAction* menuAction(const QString& path) {
        // Each part selects an entry of the current level, whose submenu becomes the level for the
        // next part. The split is at the ASCII slash only, so a title with a full-width slash such
        // as "Ｈ／２Ｈ" stays one part.
        const QStringList parts = path.split('/');
        QList<QAction*> level = frame->menuBar()->actions();
        QAction* found = nullptr;
        for (const QString& part : parts) {
            found = nullptr;
            for (QAction* a : level)
                if (a->text() == part) found = a;
            // One missing part ends the search with null, which callers have to check before they
            // use the action.
            if (!found) return nullptr;
            if (found->menu()) level = found->menu()->actions();
        }
        return found;
    }

    // Declared before frame, so it is destroyed after it: the frame is built on this document.
    CSolvaneDoc doc;
    std::unique_ptr<CMainFrame> frame;
};

// Turns a toolbar into text that can be compared in one step: the command id from each action's
// data, or a bar for a separator, with single blanks between. Two separators in a row give "| |",
// so doubled gaps are checked as well.
std::string stripLayout(QToolBar* bar) {
    std::ostringstream out;
    bool first = true;
    for (QAction* a : bar->actions()) {
        if (!first) out << ' ';
        first = false;
        if (a->isSeparator())
            out << '|';
        else
            out << a->data().toInt();
    }
    return out.str();
}

TEST_F(FrameTest, MenuBarHoldsTheMenusInTheirPlaces) {
    open();
    QStringList titles;
    for (QAction* a : frame->menuBar()->actions()) titles << a->text();
    EXPECT_EQ(titles, (QStringList{"ファイル", "編集", "表示", "地図検索", "図上検索", "ユーザマップ",
                                   "カテゴリーマップ", "ＤＭ地形図編集", "影響日影図", "固有地域表示",
                                   "地図データ変換", "ヘルプ"}));
    const QList<QAction*> shadow = frame->topMenus()[kShadowMenuPosition]->actions();
    // Stops the test here if the menu is too short, because the next line indexes into it.
    ASSERT_GT(shadow.size(), kForecastItemPosition);
    EXPECT_EQ(shadow[kForecastItemPosition]->text(), "日影分布予想");

    struct Case {
        const char* path;
        int id;
    };
    // The arrow vertex entries have the same texts under the user map and the category map but
    // different ids, so only the full path tells them apart.
    const Case cases[] = {
        {"ファイル/終了", kCmdExit},
        {"ファイル/印刷", kCmdPrint},
        {"表示/表示レイヤ/保存レイヤ呼出し", kCmdLoadLayers},
        {"表示/表示モード/モノクロ表示", kCmdMonochromeMode},
        {"地図検索/町丁目検索/都下", kCmdTownBlockTama},
        {"ユーザマップ/矢線/頂点移動", kCmdUserArrowVertexMove},
        {"カテゴリーマップ/矢線/頂点移動", kCmdCategoryArrowVertexMove},
        {"カテゴリーマップ/ファイルからの入力", kCmdCategoryImport},
        {"影響日影図/縁線表示/敷地縁線表示/Ｈ／２Ｈ", kCmdShadowSiteEdgeH2H},
        {"影響日影図/縁線表示/主影響建物縁線表示/なし", kCmdShadowMainEdgeNone},
        {"影響日影図/日影分布予想/日影分布予想図", kCmdShadowForecast},
        {"固有地域表示/地域輪郭線修正/頂点同一化", kCmdRegionVertexJoin},
        {"地図データ変換/変換形式/拡張メタファイル（ＥＭＦ）", kCmdExportEmf},
        {"ヘルプ/Solvaneの製品説明", kCmdProductDescription},
    };
    for (const Case& c : cases) {
        QAction* a = menuAction(QString::fromUtf8(c.path));
        ASSERT_NE(a, nullptr) << c.path;
        EXPECT_EQ(a->data().toInt(), c.id) << c.path;
        // The menu must hold the same QAction object that commandAction returns, so that enabling
        // or greying a command by its id also changes its menu item.
        EXPECT_EQ(a, frame->commandAction(c.id)) << c.path;
    }
    EXPECT_EQ(frame->commandAction(kCmdPrint)->shortcut(), QKeySequence("Ctrl+P"));
}

TEST_F(FrameTest, ToolbarsHoldTheirButtonsAndSeparatorsInOrder) {
    open();
    // One string per toolbar in the form stripLayout writes. The ids are plain numbers instead of
    // kCmd names, so a changed value in the command ids fails here too.
    const char* expected[] = {
        "31001 | | 31004 31007 31010 | | 31303 | 31304 31407 | 31405 31406 | | 31101 31102 | 31206 | | 31210 "
        "31215",
        "31002 | | 31005 31008 31011 | | 31302 | 31103 31106 | 31401 31402 | | 31202 31203 | 31208 | | 31211 "
        "31214",
        "31003 | | 31006 31009 31012 | | 31301 | 31104 31105 | 31403 31404 | | 31201 31204 | 31205 | | 31212 "
        "31213",
    };
    for (int i = 0; i < 3; ++i) {
        QToolBar* bar = frame->toolbar(i);
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(stripLayout(bar), expected[i]);
        EXPECT_EQ(bar->iconSize(), QSize(16, 15));
        EXPECT_EQ(frame->toolBarArea(bar), Qt::TopToolBarArea);
        EXPECT_EQ(bar->allowedAreas(), Qt::AllToolBarAreas);
        for (QAction* a : bar->actions()) {
            if (a->isSeparator()) continue;
            EXPECT_FALSE(a->icon().pixmap(QSize(16, 15)).isNull()) << a->data().toInt();
        }
    }
    // Three rows: each toolbar starts a line of its own.
    EXPECT_TRUE(frame->toolBarBreak(frame->toolbar(1)));
    // The first toolbar opens the first row anyway, so a break is expected just before the other
    // two.
    EXPECT_TRUE(frame->toolBarBreak(frame->toolbar(2)));
}

TEST_F(FrameTest, HighlightedButtonShowsItsPromptAndToolTip) {
    open();
    // A command without a route is greyed, so it gets one before its button is hovered.
    registerCommand(kCmdCentreOn, nothing);
    QAction* centre = frame->commandAction(kCmdCentreOn);
    auto* button = qobject_cast<QToolButton*>(frame->toolbar(1)->widgetForAction(centre));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->toolTip(), "中心移動");
    // The enter event is sent straight to the button and handled before sendEvent returns, so the
    // message can be read at once and does not depend on where the real pointer is.
    QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), button->mapToGlobal(QPointF(4, 4)));
    QApplication::sendEvent(button, &enter);
    EXPECT_EQ(frame->promptBar()->currentMessage(), "地図の中心を指定された地点に移動します");
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button, &leave);
    EXPECT_TRUE(frame->promptBar()->currentMessage().isEmpty());

    // Menu items carry their prompt alone; an entry without a prompt shows the idle prompt.
    EXPECT_EQ(frame->commandAction(kCmdPointMap)->statusTip(), "指定点を中心とする地図を表示します");
    EXPECT_EQ(frame->commandAction(kCmdShadowForecast)->statusTip(), "日影分布予想図を作成します");
    EXPECT_EQ(frame->commandAction(kCmdPrintSetup)->statusTip(), "ﾌﾟﾘﾝﾀ/印刷ｵﾌﾟｼｮﾝの変更");
}

TEST_F(FrameTest, TheCommandsPromptOwnsThePromptLineWhileItRuns) {
    open();
    QAction* centre = frame->commandAction(kCmdCentreOn);
    auto* button = qobject_cast<QToolButton*>(frame->toolbar(1)->widgetForAction(centre));
    ASSERT_NE(button, nullptr);
    QString duringMessage, duringPrompt;
    // Two texts are recorded: the status bar's temporary message, which hovering sets, and the
    // frame's own prompt. The first must stay empty during the command, since a temporary message
    // hides the ordinary widgets of a QStatusBar.
    registerCommand(kCmdRedraw, [&](Ui& ui) {
        setPrompt(ui, "移動したい頂点をマウス左ボタンでクリックしてください");
        // The pointer passes over a button (the menu item chosen lay over it).
        QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), button->mapToGlobal(QPointF(4, 4)));
        QApplication::sendEvent(button, &enter);
        duringMessage = frame->promptBar()->currentMessage();
        duringPrompt = frame->promptText();
        return CommandEnd::Nothing;
    });
    // A hover text still shown when the command starts goes too.
    frame->promptBar()->showMessage(centre->statusTip());
    frame->executeCommand(kCmdRedraw);
    EXPECT_TRUE(duringMessage.isEmpty());
    EXPECT_EQ(duringPrompt, "移動したい頂点をマウス左ボタンでクリックしてください");

    // A result left on the prompt line lasts until the next command starts.
    registerCommand(kCmdCentreOn, [](Ui& ui) {
        setPrompt(ui, "地図の回転を戻しました");
        return CommandEnd::Nothing;
    });
    frame->executeCommand(kCmdCentreOn);
    EXPECT_EQ(frame->promptText(), "地図の回転を戻しました");
    registerCommand(kCmdCentreOn, nothing);
    frame->executeCommand(kCmdCentreOn);
    // The second handler sets no prompt, so the old result was removed by the start of the
    // command. The idle prompt is one blank, not an empty string.
    EXPECT_EQ(frame->promptText(), " ");
}

TEST_F(FrameTest, PromptOfAButtonLeftDuringTheCommandIsDroppedAfterIt) {
    open();
    registerCommand(kCmdCentreOn, nothing);
    QAction* centre = frame->commandAction(kCmdCentreOn);
    auto* button = qobject_cast<QToolButton*>(frame->toolbar(1)->widgetForAction(centre));
    ASSERT_NE(button, nullptr);
    const QString prompt = centre->statusTip();
    struct Case {
        QWidget* pointerOver;
        bool kept;
    };
    // Both rounds leave the same message and run the same command; only the pointer's place
    // differs. Over the view the message must be gone afterwards, over the button it must be
    // showing.
    for (const Case c : {Case{frame->view(), false}, Case{button, true}}) {
        QCursor::setPos(c.pointerOver->mapToGlobal(c.pointerOver->rect().center()));
        // What the highlight of the button left on the status bar.
        frame->promptBar()->showMessage(prompt);
        frame->executeCommand(kCmdCentreOn);
        // Lets work queued by the end of the command run before the message is read.
        QTest::qWait(20);
        EXPECT_EQ(frame->promptBar()->currentMessage(), c.kept ? prompt : QString());
    }
}

TEST_F(FrameTest, TriggeredCommandStartsOnceTheTriggerIsHandled) {
    // A command's input loop must not run inside the button's click: the pointer leaving the
    // button during the loop would not be tracked, and the button would keep its highlight.
    open();
    bool ran = false;
    registerCommand(kCmdRedraw, [&](Ui&) {
        ran = true;
        return CommandEnd::Nothing;
    });
    frame->commandAction(kCmdRedraw)->trigger();
    // Still false directly after trigger() returns: the command was queued, not called from inside
    // it. The event loop that QTRY_VERIFY spins then runs it.
    EXPECT_FALSE(ran);
    QTRY_VERIFY(ran);
}

TEST_F(FrameTest, UnroutedCommandsStayGreyedUntilRouted) {
    open();
    // The shell's own commands are routed by the frame and the application.
    registerShellCommands();
    for (int id : {kCmdExit, kCmdProductDescription, kCmdAbout})
        EXPECT_TRUE(frame->commandAction(id)->isEnabled());
    for (int id : {kCmdPointMap, kCmdZoomIn, kCmdShadowSite, kCmdPrint})
        EXPECT_FALSE(frame->commandAction(id)->isEnabled()) << id;
    // The route takes effect on the open frame at once, without a refresh call.
    registerCommand(kCmdZoomIn, nothing);
    EXPECT_TRUE(frame->commandAction(kCmdZoomIn)->isEnabled());
    frame->setCommandEnabled(kCmdZoomIn, false);
    EXPECT_FALSE(frame->commandAction(kCmdZoomIn)->isEnabled());
    // An action needs both a route and its enabled flag. The flag goes back to true first, so that
    // the greying after unregisterCommand can come from the missing route alone.
    frame->setCommandEnabled(kCmdZoomIn, true);
    unregisterCommand(kCmdZoomIn);
    EXPECT_FALSE(frame->commandAction(kCmdZoomIn)->isEnabled());
}

TEST_F(FrameTest, CategoryMenuAndForecastFollowTheSetup) {
    struct Case {
        int categories;
        bool forecast;
    };
    for (const Case c : {Case{0, false}, Case{2, true}}) {
        open(FrameSetup{c.categories, c.forecast});
        QAction* category = frame->topMenus()[kCategoryMenuPosition]->menuAction();
        QAction* forecast = frame->topMenus()[kShadowMenuPosition]->actions()[kForecastItemPosition];
        const bool usable = c.categories > 0;
        EXPECT_EQ(category->isEnabled(), usable);
        EXPECT_EQ(forecast->isEnabled(), c.forecast);
        // Starts as the opposite of the expected value, so the check fails if the handler never
        // runs.
        bool duringCommand = !usable;
        registerCommand(kCmdRedraw, [&](Ui&) {
            duringCommand = category->isEnabled();
            return CommandEnd::Nothing;
        });
        frame->executeCommand(kCmdRedraw);
        EXPECT_EQ(duringCommand, usable);
        EXPECT_EQ(category->isEnabled(), usable);
        // Destroyed here so that the next round's open() does not build its frame while this one
        // still exists.
        frame.reset();
    }
}

TEST_F(FrameTest, CommandDisablesButtonsAndBlocksTheMenuBarWithoutGreyingIt) {
    open();
    frame->setTopPaneText(0, "前の結果");
    // Zoom out needs a route, or its button would be grey even without a running command and the
    // check inside the handler would prove nothing.
    registerCommand(kCmdZoomOut, nothing);
    bool buttonEnabled = true, menuGreyed = true;
    QString paneText;
    registerCommand(kCmdRedraw, [&](Ui&) {
        buttonEnabled = frame->commandAction(kCmdZoomOut)->isEnabled();
        menuGreyed = !frame->topMenus()[0]->menuAction()->isEnabled();
        paneText = frame->topPaneText(0);
        // A click on the menu bar opens nothing while the command runs.
        const QRect title = frame->menuBar()->actionGeometry(frame->topMenus()[0]->menuAction());
        QTest::mouseClick(frame->menuBar(), Qt::LeftButton, {}, title.center());
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        return CommandEnd::Nothing;
    });
    frame->executeCommand(kCmdRedraw);
    EXPECT_FALSE(buttonEnabled);
    EXPECT_FALSE(menuGreyed);
    // The result of the previous command was cleared to one blank before the handler ran.
    EXPECT_EQ(paneText, " ");
    EXPECT_TRUE(frame->commandAction(kCmdZoomOut)->isEnabled());
    EXPECT_TRUE(frame->commandUiEnabled());
}

TEST_F(FrameTest, StatusPanesShowTheirTexts) {
    open();
    frame->ui().setPrompt("回転中心をクリックして下さい（右ボタンでキャンセル）");
    frame->ui().setTopPane(0, "移動距離：12.50 (m)");
    frame->ui().setTopPane(1, "縮尺：1/2500");
    EXPECT_EQ(frame->promptText(), "回転中心をクリックして下さい（右ボタンでキャンセル）");
    EXPECT_EQ(frame->topPaneText(0), "移動距離：12.50 (m)");
    EXPECT_EQ(frame->topPaneText(1), "縮尺：1/2500");
    EXPECT_EQ(frame->findChild<QWidget*>("scalePane")->width(), kScalePaneWidth);
    // The top bar lies above the view, the prompt line below it.
    EXPECT_LT(frame->topBar()->mapTo(frame.get(), QPoint(0, 0)).y(),
              frame->view()->mapTo(frame.get(), QPoint(0, 0)).y());
    // The y axis points down, so a greater value lies lower. The view's position is mapped to the
    // frame because y() alone is relative to a widget's direct parent.
    EXPECT_GT(frame->promptBar()->y(), frame->view()->mapTo(frame.get(), QPoint(0, 0)).y());
}

// Outside a command the arrow keys move the view as a gesture when the program says how; the
// scroll commands run when it does not.
TEST_F(FrameTest, ArrowKeysScrollThroughTheKeyScrollOrTheirCommands) {
    std::vector<int> ran;
    // Routes are registered before the frame exists, and the frame opened afterwards finds them.
    // Each handler copies its own id, while all share ran by reference.
    for (int id : {kCmdScrollLeft, kCmdScrollRight, kCmdScrollUp, kCmdScrollDown})
        registerCommand(id, [&ran, id](Ui&) {
            ran.push_back(id);
            return CommandEnd::Nothing;
        });
    open();
    frame->view()->setFocus();
    QTest::keyClick(frame->view(), Qt::Key_Right);
    QTRY_COMPARE(ran, std::vector<int>{kCmdScrollRight});

    std::vector<std::pair<int, int>> scrolled;
    // Returning true reports the key as handled, so the scroll command for it must not run.
    frame->setKeyScroll([&](int sx, int sy) {
        scrolled.emplace_back(sx, sy);
        return true;
    });
    ran.clear();
    for (auto key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down})
        QTest::keyClick(frame->view(), key);
    // Commands start from the event loop, so an empty list directly after the key presses would
    // prove nothing; the wait gives a wrongly queued one time to run.
    QTest::qWait(20);
    EXPECT_TRUE(ran.empty());
    // Up gives (0, 1) and down (0, -1): y grows upwards here, opposite to widget coordinates.
    EXPECT_EQ(scrolled, (std::vector<std::pair<int, int>>{{-1, 0}, {1, 0}, {0, 1}, {0, -1}}));
}

TEST_F(FrameTest, CtrlNAndCtrlOReachNewAndOpenWhichLoadNothing) {
    open();
    for (int id : {kCmdFileNew, kCmdFileOpen}) EXPECT_TRUE(isCommandRouted(id)) << id;
    solvane::testing::TempDir dir;
    const std::string chosen = dir.writeBytes("study.txt", "not a map");
    QString caption;
    // Has to be set before the key press: the dialog blocks in its own event loop, and only the
    // timer started here can reach it from inside.
    onNextModal([&](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        // A failed ASSERT leaves only this lambda; the test body goes on.
        ASSERT_NE(dialog, nullptr);
        caption = dialog->windowTitle();
        dialog->selectFile(QString::fromStdString(chosen));
        // accept() is protected in QFileDialog but public in QDialog, hence the cast to the base
        // class.
        static_cast<QDialog*>(dialog)->accept();
    });
    QTest::keyClick(frame.get(), Qt::Key_O, Qt::ControlModifier);
    QTRY_COMPARE(frame->windowTitle(), QString("study.txt - Solvane"));
    EXPECT_EQ(caption, "開く");
    EXPECT_EQ(doc.pathName(), QString::fromStdString(chosen));

    // A cancelled open keeps the document.
    onNextModal([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
    frame->executeCommand(kCmdFileOpen);
    EXPECT_EQ(frame->windowTitle(), "study.txt - Solvane");

    QTest::keyClick(frame.get(), Qt::Key_N, Qt::ControlModifier);
    QTRY_COMPARE(frame->windowTitle(), QString("Solvane"));
    EXPECT_TRUE(doc.pathName().isEmpty());
}

TEST_F(FrameTest, ExitAsksAboutDeletedObjectsThenCloses) {
    open();
    bool purged = false;
    // The hook asks through the Ui during exit, and its answer is kept in purged. Clicking Yes on
    // the box below should make messageBox return kIdYes.
    setExitHooks({[&](Ui& ui) {
        purged = ui.messageBox("削除されたユーザマップをファイルから抹消してよいですか", "Solvane",
                               kMbYesNo | kMbIconQuestion) == kIdYes;
    }});
    QString question;
    onNextModal([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        question = box->text();
        box->button(QMessageBox::Yes)->click();
    });
    frame->executeCommand(kCmdExit);
    QTRY_VERIFY(!frame->isVisible());
    EXPECT_EQ(question, "削除されたユーザマップをファイルから抹消してよいですか");
    EXPECT_TRUE(purged);
}

TEST_F(FrameTest, ClosingDuringAnInputLoopEndsTheLoopThenTheWindow) {
    open();
    int pumps = 0;
    bool loopEnded = false;
    registerCommand(kCmdCentreOn, [&](Ui& ui) {
        // The timer fires while the handler is inside pumpEvent, so the close request arrives in
        // the middle of the loop. pumpEvent must then return false, or the handler would never
        // return. With the frame as its context, the timer is dropped if the frame goes first.
        QTimer::singleShot(20, frame.get(), [&] { frame->close(); });
        while (ui.pumpEvent()) ++pumps;
        loopEnded = true;
        return CommandEnd::Nothing;
    });
    frame->executeCommand(kCmdCentreOn);
    EXPECT_TRUE(loopEnded);
    // The loop has ended by the time executeCommand returns, but the window may close slightly
    // later, so this is waited for.
    QTRY_VERIFY(!frame->isVisible());
}

} // namespace
} // namespace solvane
