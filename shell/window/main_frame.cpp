/*
 * Builds the main window from menu, accelerator and toolbar tables and leads menu items, buttons,
 * shortcuts and plain keys into executeCommand, which runs one command at a time. Each trigger is
 * queued, so the command starts from the event loop and not inside the click or key that caused
 * it. While a command runs, the window passes mouse input and Esc on to it, holds back hover texts
 * and puts off closing until it ends. Whether an action is enabled is worked out anew from the
 * routing, a set of disabled ids and one flag for the whole command interface.
 */
#include "shell/window/main_frame.h"

#include "core/frame/command_frame.h"
#include "core/frame/prompts.h"
#include "resources/command_ids.h"
#include "resources/menu.h"
#include "resources/toolbars.h"
#include "shell/commands/shell_commands.h"
#include "shell/window/command_icons.h"
#include "shell/window/solvane_doc.h"
#include "shell/window/solvane_view.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QTranslator>
#include <QVBoxLayout>

namespace solvane {

CMainFrame::CMainFrame(CSolvaneDoc& document, const FrameSetup& setup, QWidget* parent)
    : QMainWindow(parent), document_(document), setup_(setup) {
    setObjectName(QStringLiteral("mainFrame"));
    setWindowTitle(document_.frameTitle());
    setWindowIcon(applicationIcon());
    setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks);

    // QMainWindow has a single status bar, at the bottom, so the upper one is a child of the
    // central widget. The view takes the stretch and so gets the remaining height.
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    topBar_ = new QStatusBar(central);
    topBar_->setObjectName(QStringLiteral("topStatusBar"));
    topBar_->setSizeGripEnabled(false);
    layout->addWidget(topBar_);
    view_ = new CSolvaneView(central);
    view_->setObjectName(QStringLiteral("view"));
    layout->addWidget(view_, 1);
    setCentralWidget(central);

    // Needs view_, so the central widget is built first.
    ui_.attach(this, view_);
    view_->setMouseForward([this](int x, int y, int code) {
        ui_.postMouse(x, y, code);
        updateReadout(x, y);
    });
    setClientMetricsSource([this] { return view_->clientMetrics(); });

    // Menus come before toolbars because makeAction replaces the entry in actions_: the
    // accelerators are then bound to the menu's own actions, which show the key beside the item,
    // and not to a toolbar action of the same id. buildStatusBars fills topBar_, created above.
    buildMenus();
    buildToolbars();
    buildStatusBars();

    registerCommand(
        kCmdExit,
        [this](Ui& ui) {
            // The close is queued so that closeEvent runs from the event loop after this handler
            // has returned, not in the middle of it.
            confirmExit(ui);
            QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
            return CommandEnd::Nothing;
        },
        kRouteUnframed);
    // New and open belong to the application framework and run outside the command frame.
    registerCommand(
        kCmdFileNew,
        [this](Ui&) {
            newDocument();
            return CommandEnd::Nothing;
        },
        kRouteUnframed);
    registerCommand(
        kCmdFileOpen,
        [this](Ui&) {
            openDocument();
            return CommandEnd::Nothing;
        },
        kRouteUnframed);
    // From here on a change of route updates its action. Routes registered earlier, such as the
    // three above, reached no listener, so the full refresh at the end of the constructor picks
    // them up.
    setRouteListener([this](int id) { refreshCommandState(id); });
    // Input loops still running when the application quits end cancelled.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { ui_.setClosing(true); });
    // Esc and the navigation keys act wherever the focus is in the window.
    qApp->installEventFilter(this);
    refreshAllCommandStates();
}

// The listener, the metrics source and the three handlers capture this, so they must be gone
// before the members are. The listener goes first, so the unregister calls below cannot lead back
// into refreshCommandState.
CMainFrame::~CMainFrame() {
    setRouteListener(nullptr);
    setClientMetricsSource(nullptr);
    unregisterCommand(kCmdExit);
    unregisterCommand(kCmdFileNew);
    unregisterCommand(kCmdFileOpen);
}

void CMainFrame::newDocument() {
    document_.newDocument();
    setWindowTitle(document_.frameTitle());
    requestRedraw(ui_);
}

void CMainFrame::openDocument() {
    // The toolkit's own texts of the dialog (column heads, tool tips) in Japanese while it is open.
    QTranslator toolkitTexts;
    const bool translated =
        toolkitTexts.load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
        QCoreApplication::installTranslator(&toolkitTexts);
    // Takes the translator out again on every way out of the function, the early return included.
    // Being declared after toolkitTexts and before the dialog, it runs when the dialog is already
    // destroyed and the translator still exists. A null pointer means nothing was installed.
    struct RemoveTranslator {
        QTranslator* translator;
        ~RemoveTranslator() {
            if (translator) QCoreApplication::removeTranslator(translator);
        }
    } remove{translated ? &toolkitTexts : nullptr};
    QFileDialog dialog(this, QStringLiteral("開く"));
    // Qt's own dialog is needed here: the translator reaches the texts Qt draws itself, not those
    // of a desktop's file dialog.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilter(QStringLiteral("すべてのファイル (*)"));
    // The window's texts are Japanese whatever translations the toolkit has installed.
    dialog.setLabelText(QFileDialog::LookIn, QStringLiteral("ファイルの場所:"));
    dialog.setLabelText(QFileDialog::FileName, QStringLiteral("ファイル名:"));
    dialog.setLabelText(QFileDialog::FileType, QStringLiteral("ファイルの種類:"));
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("開く(&O)"));
    dialog.setLabelText(QFileDialog::Reject, QStringLiteral("キャンセル"));
    // Cancelling, or accepting without a file, leaves the document and the title as they were.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    document_.openDocument(dialog.selectedFiles().constFirst());
    setWindowTitle(document_.frameTitle());
    requestRedraw(ui_);
}

// Makes a new action on every call, also for an id that already has one. The newest is the one
// commandAction returns; an older one stays in the menu it was added to.
QAction* CMainFrame::makeAction(int id, const QString& text) {
    auto* action = new QAction(text, this);
    action->setObjectName(QStringLiteral("cmd%1").arg(id));
    action->setData(id);
    const auto prompt = commandPrompt(id);
    action->setStatusTip(QString::fromStdString(prompt ? *prompt : idlePrompt()));
    if (auto tip = commandToolTip(id)) action->setToolTip(QString::fromStdString(*tip));
    // The command starts once the click or key that triggered it has been handled to its end:
    // its input loop then runs with the button released and the menu closed, so the pointer's
    // way out of the button is tracked like any other.
    connect(action, &QAction::triggered, this, [this, id] {
        QMetaObject::invokeMethod(
            this, [this, id] { executeCommand(id); }, Qt::QueuedConnection);
    });
    actions_[id] = action;
    return action;
}

// Walks the flat table with a stack of open menus: Popup pushes, End pops, and items go to the
// menu on top. Popup, Item, Popup, Item, End, End thus gives one menu holding an item and a
// submenu. Items, separators and Ends outside a popup are ignored. Only popups opened on an empty
// stack enter topMenus_, so its index is the position on the menu bar, which the greying below
// relies on.
void CMainFrame::buildMenus() {
    QMenuBar* bar = menuBar();
    bar->installEventFilter(this);
    std::vector<QMenu*> stack;
    for (const MenuEntry& e : kMainMenu) {
        switch (e.kind) {
        case MenuEntryKind::Popup: {
            const QString text = QString::fromUtf8(e.text);
            QMenu* menu = stack.empty() ? bar->addMenu(text) : stack.back()->addMenu(text);
            // The edit menu's greyed items say why in their tool tips.
            menu->setToolTipsVisible(stack.empty() && topMenus_.size() == 1);
            // The tool tip test above runs before this push, so a size of 1 there means the second
            // top-level menu.
            if (stack.empty()) topMenus_.push_back(menu);
            stack.push_back(menu);
            break;
        }
        case MenuEntryKind::Item:
            if (!stack.empty()) stack.back()->addAction(makeAction(e.id, QString::fromUtf8(e.text)));
            break;
        case MenuEntryKind::Separator:
            if (!stack.empty()) stack.back()->addSeparator();
            break;
        case MenuEntryKind::End:
            if (!stack.empty()) stack.pop_back();
            break;
        }
    }
    // setShortcut replaces an earlier key, so an id listed twice in the table keeps the last one.
    for (const Accelerator& a : kAccelerators) {
        QAction* action = commandAction(a.id);
        if (!action) {
            // Keys of commands that have no menu item act on the whole window.
            action = makeAction(a.id, QString());
            // A shortcut fires only for an action that belongs to a widget; without a menu item,
            // the window itself has to hold it.
            addAction(action);
        }
        action->setShortcut(QKeySequence(QString::fromLatin1(a.keys)));
        action->setShortcutContext(Qt::WindowShortcut);
    }
    if (static_cast<int>(topMenus_.size()) > kCategoryMenuPosition) {
        QAction* category = topMenus_[kCategoryMenuPosition]->menuAction();
        category->setEnabled(categoryMenuUsable());
        // A greyed item says why.
        if (!categoryMenuUsable()) {
            const QString why = QStringLiteral("カテゴリーが定義されていません（category.def）");
            category->setToolTip(why);
            category->setStatusTip(why);
        }
    }
    if (static_cast<int>(topMenus_.size()) > kShadowMenuPosition) {
        QMenu* shadow = topMenus_[kShadowMenuPosition];
        const auto items = shadow->actions();
        // The position counts separators too, since a menu keeps them in its action list. The size
        // check guards the index against a shorter menu table.
        if (items.size() > kForecastItemPosition) {
            items[kForecastItemPosition]->setEnabled(setup_.forecastProgramPresent);
            if (!setup_.forecastProgramPresent) {
                const QString why = QStringLiteral("日影分布予想プログラム（%1）が見つかりません")
                                        .arg(QString::fromLatin1(kForecastProgram));
                items[kForecastItemPosition]->setToolTip(why);
                items[kForecastItemPosition]->setStatusTip(why);
                shadow->setToolTipsVisible(true);
            }
        }
    }
}

void CMainFrame::buildToolbars() {
    for (int i = 0; i < kToolbarCount; ++i) {
        const ToolbarStrip& strip = kToolbarStrips[i];
        // A break before each bar but the first gives every toolbar its own row.
        if (i > 0) addToolBarBreak(Qt::TopToolBarArea);
        auto* bar = new QToolBar(QString::fromUtf8(strip.title), this);
        bar->setObjectName(QStringLiteral("toolbar%1").arg(strip.resourceId));
        bar->setIconSize(QSize(kToolbarButtonWidth, kToolbarButtonHeight));
        bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
        bar->setAllowedAreas(Qt::AllToolBarAreas);
        bar->setMovable(true);
        bar->setFloatable(true);
        for (int id : strip.buttons) {
            if (id == kToolbarSeparator) {
                bar->addSeparator();
                continue;
            }
            const auto tip = commandToolTip(id);
            // The tool tip also serves as the action's text; a command without one shows its id
            // number instead.
            QAction* action = makeAction(id, QString::fromStdString(tip.value_or(std::to_string(id))));
            action->setIcon(commandIcon(id));
            // Marks the id as one that refreshCommandState greys while the command interface is
            // switched off.
            toolbarIds_.insert(id);
            bar->addAction(action);
        }
        addToolBar(Qt::TopToolBarArea, bar);
        toolbars_.push_back(bar);
    }
}

void CMainFrame::buildStatusBars() {
    promptBar_ = statusBar();
    promptBar_->setObjectName(QStringLiteral("promptBar"));
    promptLabel_ = new QLabel(QStringLiteral(" "), promptBar_);
    promptLabel_->setObjectName(QStringLiteral("promptPane"));
    // Plain text keeps a prompt containing something like <b> from being read as markup.
    promptLabel_->setTextFormat(Qt::PlainText);
    // An ordinary status bar widget is hidden while the bar shows a temporary message, such as a
    // hover text. That is why executeCommand, event and dropStaleHoverPrompt clear messages. The
    // hint, coordinate and datum widgets are added as permanent ones and stay visible.
    promptBar_->addWidget(promptLabel_, 1);

    panes_[0] = new QLabel(QStringLiteral(" "), topBar_);
    panes_[0]->setObjectName(QStringLiteral("commandPane"));
    panes_[1] = new QLabel(QStringLiteral(" "), topBar_);
    panes_[1]->setObjectName(QStringLiteral("scalePane"));
    panes_[1]->setFixedWidth(kScalePaneWidth);
    for (QLabel* pane : panes_) {
        pane->setTextFormat(Qt::PlainText);
        pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        pane->setMargin(1);
    }
    topBar_->addWidget(panes_[0], 1);
    topBar_->addPermanentWidget(panes_[1]);

    hintLabel_ = new QLabel(QStringLiteral(" "), promptBar_);
    hintLabel_->setObjectName(QStringLiteral("inputHintPane"));
    hintLabel_->setTextFormat(Qt::PlainText);
    promptBar_->addPermanentWidget(hintLabel_);
    readoutLabel_ = new QLabel(QStringLiteral(" "), promptBar_);
    readoutLabel_->setObjectName(QStringLiteral("coordinatePane"));
    readoutLabel_->setTextFormat(Qt::PlainText);
    readoutLabel_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    readoutLabel_->setMinimumWidth(560);
    promptBar_->addPermanentWidget(readoutLabel_);
    datumBox_ = new QComboBox(promptBar_);
    datumBox_->setObjectName(QStringLiteral("datumChoice"));
    datumBox_->addItem(QStringLiteral("日本測地系"));
    datumBox_->addItem(QStringLiteral("世界測地系"));
    datumBox_->setToolTip(QStringLiteral("緯度経度の測地系"));
    datumBox_->setFocusPolicy(Qt::NoFocus);
    // Connected after the items are added, because the first item added to an empty box changes
    // the current index and would call the slot during construction. Index 1 is the world datum.
    connect(datumBox_, &QComboBox::currentIndexChanged, this,
            [this](int index) { setReadoutWorldGeodetic(index == 1); });
    promptBar_->addPermanentWidget(datumBox_);
}

void CMainFrame::setInputHintText(const QString& text) {
    if (hintLabel_) hintLabel_->setText(text);
}

QString CMainFrame::inputHintText() const {
    return hintLabel_ ? hintLabel_->text() : QString();
}

QString CMainFrame::readoutText() const {
    return readoutLabel_ ? readoutLabel_->text() : QString();
}

// Reached both from the box and from code. With the box at 0 and world true, setCurrentIndex(1)
// calls this method again through the signal; the index then matches, so the inner call does not
// set it once more and the recursion ends.
void CMainFrame::setReadoutWorldGeodetic(bool world) {
    readoutWorld_ = world;
    if (datumBox_ && datumBox_->currentIndex() != (world ? 1 : 0)) datumBox_->setCurrentIndex(world ? 1 : 0);
    if (readoutX_ >= 0) updateReadout(readoutX_, readoutY_);
}

// The position is stored before the checks, so that later refreshes can repeat the readout without
// a mouse event, for example after a change of datum or scale. Callers doing so skip a negative
// readoutX_.
void CMainFrame::updateReadout(int x, int y) {
    readoutX_ = x;
    readoutY_ = y;
    if (!readoutLabel_ || !ui_.pointerReadout) return;
    const std::string text = ui_.pointerReadout(x, y);
    readoutLabel_->setText(text.empty() ? QStringLiteral(" ") : QString::fromStdString(text));
}

void CMainFrame::setPromptText(const QString& text) {
    if (promptLabel_) promptLabel_->setText(text);
}

QString CMainFrame::promptText() const {
    return promptLabel_ ? promptLabel_->text() : QString();
}

// Pane 0 is the command pane, pane 1 the scale pane; other indexes are ignored. buildStatusBars
// must have run before.
void CMainFrame::setTopPaneText(int pane, const QString& text) {
    if (pane >= 0 && pane < 2) panes_[pane]->setText(text);
    // The scale pane changes when a redraw took a new scale: the pointer readout shows it too.
    if (pane == 1 && readoutX_ >= 0) updateReadout(readoutX_, readoutY_);
}

QString CMainFrame::topPaneText(int pane) const {
    return (pane >= 0 && pane < 2) ? panes_[pane]->text() : QString();
}

QAction* CMainFrame::commandAction(int id) const {
    auto it = actions_.find(id);
    return it == actions_.end() ? nullptr : it->second;
}

QToolBar* CMainFrame::toolbar(int index) const {
    return (index >= 0 && index < static_cast<int>(toolbars_.size())) ? toolbars_[index] : nullptr;
}

// Combines three separate conditions: the command is routed, it is not in disabledIds_, and, for a
// toolbar command, the command interface is on. Keeping them apart lets each change without losing
// the others: a button disabled by setCommandEnabled stays grey when a running command switches
// the interface off and on again.
void CMainFrame::refreshCommandState(int id) {
    QAction* action = commandAction(id);
    if (!action) return;
    bool enabled = isCommandRouted(id) && disabledIds_.count(id) == 0;
    if (toolbarIds_.count(id)) {
        enabled = enabled && commandUiEnabled_;
        // A button greyed by a running command says so.
        if (const auto tip = commandToolTip(id)) {
            const QString base = QString::fromStdString(*tip);
            action->setToolTip(commandUiEnabled_ ? base
                                                 : base + QStringLiteral("（コマンドの実行中：Escで取消）"));
        }
    }
    action->setEnabled(enabled);
}

void CMainFrame::refreshAllCommandStates() {
    for (const auto& [id, action] : actions_) refreshCommandState(id);
}

// Only toolbar commands are refreshed, as refreshCommandState applies the flag to no others. The
// menus are blocked differently: eventFilter swallows the menu bar's mouse and key events while
// the flag is off.
void CMainFrame::setCommandUiEnabled(bool enabled) {
    commandUiEnabled_ = enabled;
    for (int id : toolbarIds_) refreshCommandState(id);
    // The category menu keeps the greying it got at creation.
    if (static_cast<int>(topMenus_.size()) > kCategoryMenuPosition)
        topMenus_[kCategoryMenuPosition]->menuAction()->setEnabled(categoryMenuUsable());
}

void CMainFrame::setCommandEnabled(int id, bool enabled) {
    // The choice is recorded even if the id has no action yet; refreshCommandState then returns
    // early, and a later refresh applies it.
    if (enabled)
        disabledIds_.erase(id);
    else
        disabledIds_.insert(id);
    refreshCommandState(id);
}

void CMainFrame::setCommandChecked(int id, bool checked) {
    QAction* action = commandAction(id);
    if (!action) return;
    // Remembered because Qt toggles a checkable action on each click; executeCommand uses this
    // value to undo the toggle. Calling setChecked does not emit triggered, so no command starts
    // from here.
    checkedIds_[id] = checked;
    action->setCheckable(true);
    action->setChecked(checked);
}

void CMainFrame::setCommandLabel(int id, const QString& text, const QString& toolTip) {
    QAction* action = commandAction(id);
    if (!action) return;
    action->setText(text);
    action->setToolTip(toolTip.isEmpty() ? text : toolTip);
}

void CMainFrame::executeCommand(int id) {
    // A checkable button shows the state its command sets, not the toggle of the click.
    if (auto it = checkedIds_.find(id); it != checkedIds_.end()) {
        // Stored state false, click toggles to true, this sets false again; the command may then
        // change it through setCommandChecked. It comes before the running check so that a click
        // refused there is undone as well.
        if (QAction* action = commandAction(id)) action->setChecked(it->second);
    }
    // A running command can pump events, so a second queued trigger may arrive in the meantime. It
    // is dropped, not kept for later.
    if (commandRunning()) return;
    // Commands use the engine: the frame being drawn off the event loop stops first.
    view_->stopDrawing();
    // What the last command left on the prompt line belongs to it; the new one starts clean.
    if (promptBar_) promptBar_->clearMessage();
    setPromptText(QStringLiteral(" "));
    runCommand(ui_, id);
    // The view may have moved under a pointer that did not.
    if (readoutX_ >= 0) updateReadout(readoutX_, readoutY_);
    // Deferred so that the event loop gets a turn and the hover state can settle before it is
    // checked.
    QTimer::singleShot(0, this, &CMainFrame::dropStaleHoverPrompt);
    // Set by closeEvent when the close request came during the command. The close is repeated from
    // the event loop, after this call has returned.
    if (closePending_) QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void CMainFrame::dropStaleHoverPrompt() {
    // A button that was disabled while the pointer left it keeps its highlight prompt on the
    // status bar, which would hide the prompt line and the messages the command left there.
    const QString shown = promptBar_ ? promptBar_->currentMessage() : QString();
    if (shown.isEmpty() || QApplication::activePopupWidget()) return;
    const QWidget* under = QApplication::widgetAt(QCursor::pos());
    // The pointer still rests on the widget the text belongs to, so the message is a current one
    // and stays.
    if (under && under->statusTip() == shown) return;
    // promptBar_ is not null here: without it, shown would be empty and the method would have
    // returned.
    promptBar_->clearMessage();
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    if (commandRunning()) {
        // Inside a command's input loop: end the loop first, then close.
        ui_.setClosing(true);
        // executeCommand reads this once runCommand returns and asks for the close again, so the
        // user need not repeat it.
        closePending_ = true;
        event->ignore();
        return;
    }
    event->accept();
}

void CMainFrame::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    // While the window is minimized, the metrics from before stay in force.
    if (!isMinimized()) refreshClientMetrics(ui_);
}

bool CMainFrame::event(QEvent* event) {
    // A hover text would cover the prompt line during a command. Returning true keeps the event
    // from QMainWindow, which would show it on the status bar.
    if (event->type() == QEvent::StatusTip && commandRunning()) {
        if (promptBar_) promptBar_->clearMessage();
        return true;
    }
    return QMainWindow::event(event);
}

// Returns true when the key is used up; with false it goes on to the widget that was to receive
// it. Dialogs, popups and other active windows keep their keys. During a command only Esc counts,
// and only while input is being pumped; otherwise plain keys scroll or zoom.
bool CMainFrame::handleKey(QKeyEvent* event) {
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) return false;
    if (QApplication::activeWindow() != this) return false;
    const int key = event->key();
    if (commandRunning()) {
        // Esc ends the running input as its cancel gesture does.
        if (key != Qt::Key_Escape || !ui_.pumping()) return false;
        // Esc is posted as an input at the pointer's place in view coordinates, which may lie
        // outside the view.
        const QPoint at = view_->mapFromGlobal(QCursor::pos());
        ui_.postMouse(at.x(), at.y(), kInputEscape);
        return true;
    }
    // Combinations with these modifiers are left to shortcuts. Shift is not in the mask, since
    // many keyboards need it for plus, and the keypad modifier is not either, so keypad keys work
    // too.
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    // Typing into a field of a toolbar or dock keeps its keys.
    QWidget* focus = QApplication::focusWidget();
    if (qobject_cast<QLineEdit*>(focus) || qobject_cast<QAbstractSpinBox*>(focus)) return false;
    if (keyScroll_) {
        // Right and Up count as positive: Up calls keyScroll_(0, 1), Left calls keyScroll_(-1, 0).
        // If the callback returns false, the arrow falls through to the scroll commands below.
        const int sx = key == Qt::Key_Left ? -1 : key == Qt::Key_Right ? 1 : 0;
        const int sy = key == Qt::Key_Down ? -1 : key == Qt::Key_Up ? 1 : 0;
        if ((sx != 0 || sy != 0) && keyScroll_(sx, sy)) return true;
    }
    int id = 0;
    switch (key) {
    case Qt::Key_Left:
        id = kCmdScrollLeft;
        break;
    case Qt::Key_Right:
        id = kCmdScrollRight;
        break;
    case Qt::Key_Up:
        id = kCmdScrollUp;
        break;
    case Qt::Key_Down:
        id = kCmdScrollDown;
        break;
    case Qt::Key_Plus:
    // On layouts where plus is Shift and equals, this lets the key zoom in without Shift.
    case Qt::Key_Equal:
        id = kCmdZoomIn;
        break;
    case Qt::Key_Minus:
        id = kCmdZoomOut;
        break;
    case Qt::Key_Home:
        id = kCmdWholeMap;
        break;
    default:
        return false;
    }
    // Without a route, or with the interface off, the key is not consumed and the focused widget
    // still gets it.
    if (!isCommandRouted(id) || !commandUiEnabled_) return false;
    // As from a menu item: the command runs once the key has been handled.
    QMetaObject::invokeMethod(
        this, [this, id] { executeCommand(id); }, Qt::QueuedConnection);
    return true;
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
    // Installed on the application, the filter sees events for all its objects. The widget check
    // makes the cast valid and skips the window object that Qt hands a key to before the widget.
    // The window check leaves out keys typed in dialogs and other top-level windows.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this) {
        if (handleKey(static_cast<QKeyEvent*>(event))) return true;
    }
    // With the interface off, the bar must not open menus by mouse or key. Other events, such as
    // painting and resizing, pass, so it still draws normally.
    if (watched == menuBar() && !commandUiEnabled_) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
            return true;
        default:
            break;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace solvane
