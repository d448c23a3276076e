/*
 * Runs dialog templates and message boxes through the Qt host with a scripted user, and checks
 * what the handlers hear and what the calls return. Since the calls that open a modal window block
 * until it closes, each script is handed to onNextModal beforehand and acts from inside the call.
 * Scripts find controls by template id, and store what they see in locals that the test checks
 * after the call has returned. ScaleHandler and kScaleDialog serve several of the tests; others
 * bring small handlers of their own.
 */
#include "core/frame/command_frame.h"
#include "qt_test_support.h"
#include "resources/command_ids.h"
#include "resources/dialogs.h"
#include "shell/commands/shell_commands.h"
#include "shell/window/dialog_host.h"
#include "shell/window/main_frame.h"
#include "shell/window/qt_ui.h"
#include "shell/window/solvane_app.h"
#include "shell/window/solvane_doc.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace solvane {
namespace {

using solvane::testing::onNextModal;

// kOk is the id of a button in the template, separate from kDialogOk, which is what the handler
// passes to end() and the run returns.
enum { kEdit = 1012, kOk = 1011, kRadioA = 1101, kRadioB = 1102, kCheck = 1103, kList = 1104 };

// Positions and sizes are in dialog units, which toPixels converts with the dialog's font. The two
// ids after the controls name the buttons that lead to onOk and onCancel; pressing kOk therefore
// does not show up in onCommand.
const DialogTemplate kScaleDialog{
    104,
    "縮尺母数設定",
    160,
    90,
    {
        {-1, ControlKind::Label, "縮尺 ：  １／", 8, 10, 40, 8, 0},
        {kEdit, ControlKind::Edit, "", 50, 8, 60, 12, 0},
        {-1, ControlKind::GroupBox, "種別", 6, 24, 100, 30, 0},
        {kRadioA, ControlKind::Radio, "標準時", 12, 34, 40, 10, 0},
        {kRadioB, ControlKind::Radio, "真太陽時", 56, 34, 44, 10, 0},
        {kCheck, ControlKind::CheckBox, "印刷する", 12, 58, 60, 10, 0},
        {kList, ControlKind::ListBox, "", 110, 24, 44, 40, 0},
        {kOk, ControlKind::DefaultButton, "OK", 20, 72, 50, 14, 0},
        {kDialogCancel, ControlKind::Button, "Cancel", 90, 72, 50, 14, 0},
    },
    kOk,
    kDialogCancel,
};

// Accepts a scale denominator from 50 to 300000; refuses anything else with a message.
class ScaleHandler : public DialogHandler {
public:
    // Filling the controls here must not count as user action: the first test expects none of
    // these calls in commands.
    void onInit(DialogContext& ctx) override {
        ctx.setText(kEdit, "2500");
        ctx.setChecked(kRadioA, true);
        for (const char* item : {"８時", "９時", "１０時"}) ctx.listAdd(kList, item);
    }
    // The list's text is read during the command, so selected holds the row that was current when
    // the handler was told.
    void onCommand(DialogContext& ctx, int id) override {
        commands.push_back(id);
        if (id == kList) selected = ctx.text(kList);
    }
    // Only end() closes the dialog. The refusing path returns without it, so the user can correct
    // the entry, and value and radioB change only when the entry is accepted.
    void onOk(DialogContext& ctx) override {
        char* end = nullptr;
        const std::string text = ctx.text(kEdit);
        const double s = std::strtod(text.c_str(), &end);
        // strtod stops at the first character it cannot use, so "2500m" leaves end on the m and is
        // refused. Both limits are accepted themselves: 49 fails, 50 and 300000 pass.
        if (text.empty() || *end != '\0' || s < 50 || s > 300000) {
            ctx.messageBox("縮尺母数の設定が不適切です", "", kMbOk | kMbIconWarning);
            return;
        }
        value = s;
        radioB = ctx.isChecked(kRadioB);
        ctx.end(kDialogOk);
    }
    void onCancel(DialogContext& ctx) override {
        cancelled = true;
        ctx.end(kDialogCancel);
    }
    std::vector<int> commands;
    std::string selected;
    double value = 0;
    bool radioB = false;
    bool cancelled = false;
};

// Gives null when the dialog has no child of this widget type under the id's name, so asking for
// the wrong type fails just as a wrong id does.
template <typename T> T* control(QWidget* dialog, int id) {
    return dialog->findChild<T*>(QtDialogHost::controlName(id));
}

TEST(DialogHost, ScriptedUserDrivesTheHandlerThroughValidation) {
    ScaleHandler handler;
    QString refusal;
    bool layoutChecked = false;
    onNextModal([&](QWidget* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "縮尺母数設定");
        auto* edit = control<QLineEdit>(dialog, kEdit);
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->text(), "2500");
        EXPECT_EQ(edit->geometry(), QtDialogHost::toPixels(dialog->font(), 50, 8, 60, 12));
        EXPECT_EQ(dialog->size(), QtDialogHost::toPixels(dialog->font(), 0, 0, 160, 90).size());
        layoutChecked = true;

        // The radio buttons form one group; the handler hears the user's clicks only.
        EXPECT_TRUE(control<QRadioButton>(dialog, kRadioA)->isChecked());
        // Turning B on must turn A off without a second command: kRadioB appears once in the
        // expected list and kRadioA not at all.
        control<QRadioButton>(dialog, kRadioB)->click();
        EXPECT_FALSE(control<QRadioButton>(dialog, kRadioA)->isChecked());
        control<QCheckBox>(dialog, kCheck)->click();
        // Changing the row reaches onCommand like a click does; row 1 is the second item added in
        // onInit.
        control<QListWidget>(dialog, kList)->setCurrentRow(1);

        // One below the lower limit, to draw the refusal; the second try uses the upper limit
        // itself. Neither setText is expected to reach onCommand.
        edit->setText("49");
        // The script for the message box must be in place before OK is clicked, as that click does
        // not return while the box is open.
        onNextModal(
            [&](QWidget* box) {
                refusal = qobject_cast<QMessageBox*>(box)->text();
                qobject_cast<QMessageBox*>(box)->button(QMessageBox::Ok)->click();
            },
            dialog);
        control<QPushButton>(dialog, kOk)->click(); // returns when the message box is closed
        EXPECT_TRUE(dialog->isVisible());
        edit->setText("300000");
        control<QPushButton>(dialog, kOk)->click();
    });
    // A failed ASSERT inside the script leaves only the script, not the test, so layoutChecked
    // shows that it got past the layout part.
    const int result = QtDialogHost::run(nullptr, kScaleDialog, handler);
    EXPECT_TRUE(layoutChecked);
    EXPECT_EQ(result, kDialogOk);
    EXPECT_EQ(refusal, "縮尺母数の設定が不適切です");
    EXPECT_EQ(handler.value, 300000);
    EXPECT_TRUE(handler.radioB);
    // The order is that of the script's actions.
    EXPECT_EQ(handler.commands, (std::vector<int>{kRadioB, kCheck, kList}));
    EXPECT_EQ(handler.selected, "９時");
}

// The result alone could come from the host closing the dialog by itself; cancelled proves that
// onCancel was asked.
TEST(DialogHost, EscapeTakesTheCancelPath) {
    ScaleHandler handler;
    onNextModal([](QWidget* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
    EXPECT_EQ(QtDialogHost::run(nullptr, kScaleDialog, handler), kDialogCancel);
    EXPECT_TRUE(handler.cancelled);
}

// The flag is set on a copy, so the shared template stays as it is for the other tests. The
// position is taken while the dialog is open and compared with the corner of the window's client
// area in screen coordinates.
TEST(DialogHost, TopLeftDialogsOpenAtTheWindowsCorner) {
    QWidget window;
    window.setGeometry(120, 80, 600, 400);
    window.show();
    DialogTemplate topLeft = kScaleDialog;
    topLeft.atTopLeft = true;
    ScaleHandler handler;
    QPoint opened;
    onNextModal([&](QWidget* dialog) {
        opened = dialog->pos();
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    QtDialogHost::run(&window, topLeft, handler);
    EXPECT_EQ(opened, window.mapToGlobal(QPoint(0, 0)));
}

// No script is waiting here: if the dialog were shown after onInit had ended it, nobody would
// close it and the run would block.
TEST(DialogHost, HandlerThatEndsWhileOpeningNeverShowsTheDialog) {
    struct Closing : DialogHandler {
        void onInit(DialogContext& ctx) override { ctx.end(kDialogCancel); }
    } handler;
    EXPECT_EQ(QtDialogHost::run(nullptr, kScaleDialog, handler), kDialogCancel);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// The first OK finds page a willing and page b not, so the sheet stays open on tab 1. The script
// then makes b accept, and the second OK closes the sheet, which brings b.oks to 2.
TEST(DialogHost, PropertySheetClosesOnlyWhenEveryPageAccepts) {
    struct Page : DialogHandler {
        bool accept = false;
        int oks = 0;
        void onOk(DialogContext& ctx) override {
            ++oks;
            if (accept) ctx.end(kDialogOk);
        }
    };
    // The pages have no buttons of their own; the sheet's single OK button asks their handlers.
    DialogTemplate first{201, "線", 100, 60, {{1, ControlKind::CheckBox, "太線", 5, 5, 50, 10, 0}}, 1, 2};
    DialogTemplate second{202, "色", 100, 60, {{1, ControlKind::Edit, "", 5, 5, 50, 12, 0}}, 1, 2};
    Page a, b;
    a.accept = true;
    onNextModal([&](QWidget* sheet) {
        auto* tabs = sheet->findChild<QTabWidget*>();
        ASSERT_EQ(tabs->count(), 2);
        EXPECT_EQ(tabs->tabText(1), "色");
        auto* ok = sheet->findChild<QPushButton*>("sheetOk");
        ok->click();
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_EQ(tabs->currentIndex(), 1); // stays on the page that refused
        b.accept = true;
        ok->click();
    });
    EXPECT_EQ(QtDialogHost::runSheet(nullptr, "スタイル", {{&first, &a}, {&second, &b}}), kDialogOk);
    EXPECT_EQ(b.oks, 2);
}

// The file is looked for in the current directory, so the test moves into a directory of its own
// and back again at the end.
TEST(DialogHost, ProductDescriptionCommandListsTheFile) {
    namespace fs = std::filesystem;
    const fs::path previous = fs::current_path();
    // The process id keeps test processes running at the same time out of each other's directory.
    const fs::path dir = fs::temp_directory_path() / ("solvane_window_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::current_path(dir);
    // Binary mode keeps the CR LF pairs as written. The six escaped bytes are three CP932
    // characters of two bytes each; the list must show them converted and without line ends. The
    // unnamed stream closes at the end of the statement, so the file is complete before the
    // command reads it.
    std::ofstream("svnprod.txt", std::ios::binary) << "Solvane\r\n\x93\xfa\x89\x65\x90\x7d\r\n"; // 日影図
    {
        // The frame refers to the document and is declared after it, so it is destroyed first. The
        // block ends both before the directory is removed.
        CSolvaneDoc doc;
        CMainFrame frame(doc, FrameSetup{});
        frame.show();
        registerShellCommands();
        QStringList items;
        QString caption;
        onNextModal([&](QWidget* dialog) {
            caption = dialog->windowTitle();
            auto* list = control<QListWidget>(dialog, kCtlProductList);
            for (int i = 0; i < list->count(); ++i) items << list->item(i)->text();
            control<QPushButton>(dialog, 1)->click();
        });
        frame.executeCommand(kCmdProductDescription);
        EXPECT_EQ(caption, "文書表示");
        EXPECT_EQ(items, (QStringList{"Solvane", "日影図"}));
        clearCommandRoutes();
    }
    fs::current_path(previous);
    fs::remove_all(dir);
}

} // namespace
} // namespace solvane

namespace solvane {
namespace {

// Each row gives a kind, the buttons it must offer, the one pressed and the expected answer.
// Escape on a Yes/No box, which has no Cancel, must answer No.
TEST(MessageBoxes, ClassicKindsOfferTheirButtonsAndAnswers) {
    struct Case {
        int kind;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton press; // NoButton: Escape
        int answer;
    };
    const Case cases[] = {
        {kMbOk | kMbIconInformation, QMessageBox::Ok, QMessageBox::Ok, kDialogOk},
        {kMbOkCancel, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel, kDialogCancel},
        {kMbYesNo | kMbIconQuestion, QMessageBox::Yes | QMessageBox::No, QMessageBox::No, kIdNo},
        {kMbYesNo, QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton, kIdNo},
        {kMbYesNoCancel, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes, kIdYes},
    };
    for (const Case& c : cases) {
        QMessageBox::StandardButtons offered;
        QString title;
        onNextModal([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr);
            // Copied out while the box is open, because it can no longer be asked once
            // showMessageBox has returned.
            offered = box->standardButtons();
            title = box->windowTitle();
            if (c.press == QMessageBox::NoButton)
                QTest::keyClick(box, Qt::Key_Escape);
            else
                box->button(c.press)->click();
        });
        EXPECT_EQ(showMessageBox(nullptr, "本文", "", c.kind), c.answer) << c.kind;
        EXPECT_EQ(offered, c.buttons) << c.kind;
        // The title passed was empty, so the program's name has to appear in its place.
        EXPECT_EQ(title, "Solvane");
    }
}

// Qt's own dialogs and the templates' framework buttons read Japanese.
TEST(DialogHost, CommonDialogsSpeakJapanese) {
    ASSERT_TRUE(installJapaneseTranslation());
    QStringList buttons;
    onNextModal([&](QWidget* box) {
        // Button texts carry an ampersand before the shortcut letter. It is removed, and the check
        // below compares beginnings only, since a translation may add the letter in brackets after
        // the word.
        for (QPushButton* b : box->findChildren<QPushButton*>())
            buttons << b->text().remove(QLatin1Char('&'));
        QTest::keyClick(box, Qt::Key_Escape);
    });
    // With a Cancel button on offer, Escape means cancel rather than No.
    EXPECT_EQ(showMessageBox(nullptr, "保存しますか", "", kMbYesNoCancel | kMbIconQuestion), kDialogCancel);
    buttons.sort();
    for (const char* expected : {"はい", "いいえ", "キャンセル"})
        EXPECT_TRUE(std::any_of(buttons.begin(), buttons.end(),
                                [&](const QString& b) { return b.startsWith(QString::fromUtf8(expected)); }))
            << expected << " in " << buttons.join(QLatin1Char(',')).toStdString();

    QString cancelText;
    ScaleHandler handler;
    onNextModal([&](QWidget* dialog) {
        // The template labels this button "Cancel" in English, so the Japanese text shows that the
        // host replaced the label.
        cancelText = control<QPushButton>(dialog, 2)->text();
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    QtDialogHost::run(nullptr, kScaleDialog, handler);
    EXPECT_EQ(cancelText, QStringLiteral("キャンセル"));

    QFileDialog files(nullptr, QStringLiteral("名前を付けて書出"));
    // A native file dialog has no Qt child widgets to search; Qt's own one has its button box
    // without being shown.
    files.setOption(QFileDialog::DontUseNativeDialog);
    const QDialogButtonBox* box = files.findChild<QDialogButtonBox*>();
    ASSERT_NE(box, nullptr);
    const QPushButton* cancel = box->button(QDialogButtonBox::Cancel);
    ASSERT_NE(cancel, nullptr);
    EXPECT_TRUE(cancel->text().remove(QLatin1Char('&')).startsWith(QStringLiteral("キャンセル")))
        << cancel->text().toStdString();
}

} // namespace
} // namespace solvane
