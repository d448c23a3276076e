#pragma once
// The main window: the menu bar and the three toolbars built from the resource tables, the
// prompt line at the bottom, the top status bar with its two panes above the view, and the
// message map that sends every command id through the command frame.

#include "shell/window/qt_ui.h"

#include <QMainWindow>
#include <QString>
#include <map>
#include <set>
#include <vector>

class QAction;
class QComboBox;
class QKeyEvent;
class QLabel;
class QMenu;
class QStatusBar;
class QToolBar;

namespace solvane {

class CSolvaneDoc;
class CSolvaneView;

struct FrameSetup {
    // The number of defined categories; 0 or less keeps the menu "カテゴリーマップ" greyed.
    int categoryCount = 0;
    // Whether the companion forecast program is there; without it "日影分布予想" is greyed.
    bool forecastProgramPresent = false;
};

// Positions in the menu bar and in the shadow menu that the frame greys.
inline constexpr int kCategoryMenuPosition = 6;
inline constexpr int kShadowMenuPosition = 8;
inline constexpr int kForecastItemPosition = 8;
inline constexpr int kScalePaneWidth = 180;
inline constexpr const char* kForecastProgram = "Varivaro.exe";

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    CMainFrame(CSolvaneDoc& document, const FrameSetup& setup, QWidget* parent = nullptr);
    ~CMainFrame() override;

    QtUi& ui() { return ui_; }
    CSolvaneView* view() const { return view_; }
    // The arrow keys outside a command: scroll(sx, sy) with -1, 0 or 1 along the view's axes (x
    // right, y up) moves the view as a gesture and returns true; without it, or when it returns
    // false, the keys run the scroll commands.
    void setKeyScroll(std::function<bool(int sx, int sy)> scroll) { keyScroll_ = std::move(scroll); }
    CSolvaneDoc& document() const { return document_; }

    // Status texts.
    void setPromptText(const QString& text);
    QString promptText() const;
    void setTopPaneText(int pane, const QString& text);
    // How the running input ends, beside the prompt.
    void setInputHintText(const QString& text);
    QString inputHintText() const;
    // The live coordinates of the pointer, and whether they are on the world geodetic system.
    QString readoutText() const;
    void setReadoutWorldGeodetic(bool world);
    bool readoutWorldGeodetic() const { return readoutWorld_; }
    QString topPaneText(int pane) const;
    QStatusBar* promptBar() const { return promptBar_; }
    QStatusBar* topBar() const { return topBar_; }

    // Toolbars and menu bar during a command: the toolbar buttons are disabled, the menu bar
    // takes no input (without being greyed); the category menu stays greyed without categories.
    void setCommandUiEnabled(bool enabled);
    bool commandUiEnabled() const { return commandUiEnabled_; }
    // An explicit enable state for one command (routed commands only ever become enabled).
    void setCommandEnabled(int id, bool enabled);
    void setCommandChecked(int id, bool checked);
    // The item's text and the tool tip shown while it is greyed.
    void setCommandLabel(int id, const QString& text, const QString& toolTip);

    // The action of a menu item or toolbar button; nullptr for an unknown id.
    QAction* commandAction(int id) const;
    QToolBar* toolbar(int index) const;
    const std::vector<QMenu*>& topMenus() const { return topMenus_; }
    bool categoryMenuUsable() const { return setup_.categoryCount > 0; }

    // Runs the command of id (what a menu item, button or accelerator does).
    void executeCommand(int id);

    // The framework's new (57600) and open (57601): neither loads anything, since the map lives
    // in the data tree; open asks for a file with the open-file dialog and names the window
    // after it. Both repaint the view.
    void newDocument();
    void openDocument();

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // While a command runs its prompt owns the prompt line: hover texts of buttons and menu items
    // are not shown over it.
    bool event(QEvent* event) override;

private:
    void buildMenus();
    void buildToolbars();
    void buildStatusBars();
    QAction* makeAction(int id, const QString& text);
    void refreshCommandState(int id);
    void refreshAllCommandStates();
    // After a command: clears a highlight prompt whose button or item is no longer under the
    // pointer.
    void dropStaleHoverPrompt();
    void updateReadout(int x, int y);
    // Esc during a command's input, and the navigation keys while no command runs.
    bool handleKey(QKeyEvent* event);

    CSolvaneDoc& document_;
    FrameSetup setup_;
    QtUi ui_;
    CSolvaneView* view_ = nullptr;
    std::function<bool(int, int)> keyScroll_;
    QStatusBar* promptBar_ = nullptr;
    QLabel* promptLabel_ = nullptr;
    QStatusBar* topBar_ = nullptr;
    QLabel* panes_[2] = {nullptr, nullptr};
    QLabel* hintLabel_ = nullptr;
    QLabel* readoutLabel_ = nullptr;
    QComboBox* datumBox_ = nullptr;
    bool readoutWorld_ = false;
    int readoutX_ = -1, readoutY_ = -1;
    std::vector<QMenu*> topMenus_;
    std::vector<QToolBar*> toolbars_;
    std::map<int, QAction*> actions_;
    std::set<int> toolbarIds_;
    std::set<int> disabledIds_;
    std::map<int, bool> checkedIds_;
    bool commandUiEnabled_ = true;
    bool closePending_ = false;
};

} // namespace solvane
