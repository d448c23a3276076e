#pragma once
// The Ui of the window program: status panes, message boxes and dialogs, the event pump of the
// modal mouse input, cursors, menu and toolbar enabling, the view's backing image, the
// clipboard, program start and shell open.

#include "platform/ui.h"

#include <QPointer>
#include <deque>
#include <functional>

class QProgressDialog;
class QWidget;

namespace solvane {

class CMainFrame;
class CSolvaneView;

class QtUi : public Ui {
public:
    QtUi() = default;
    ~QtUi() override = default;

    void attach(CMainFrame* frame, CSolvaneView* view);

    // The input mailbox: receives the view's mouse events (position and code). During
    // pumpEvent the events are handed over one at a time, never two in one pump, so a click is
    // never overwritten by a following move.
    std::function<void(int x, int y, int code)> mouseSink;
    // Called by the view for every mouse event it forwards.
    void postMouse(int x, int y, int code);
    // Receives the view gestures (wheel, middle-button drag) while no command runs.
    std::function<void(int x, int y, int code)> idleGestureSink;
    // The text of the coordinate readout for a pointer position in the view ("" for none).
    std::function<std::string(int x, int y)> pointerReadout;
    bool pumping() const { return pumping_ > 0; }

    // Set when the main window is being closed: pumpEvent then returns false at once.
    void setClosing(bool closing) { closing_ = closing; }
    bool closing() const { return closing_; }

    void setPrompt(const std::string& text) override;
    void setInputHint(const std::string& text) override;
    void setTopPane(int pane, const std::string& text) override;
    int messageBox(const std::string& text, const std::string& caption, int kindAndIcon) override;
    int runDialog(const DialogTemplate& dialog, DialogHandler& handler) override;
    int runPropertySheet(const std::string& caption, const std::vector<PropertyPage>& pages) override;
    bool pumpEvent() override;
    void setCursor(CursorKind cursor) override;
    void movePointer(int x, int y) override;
    void enableCommandUi(bool enabled) override;
    void setCommandEnabled(int commandId, bool enabled) override;
    void setCommandChecked(int commandId, bool checked) override;
    void setCommandLabel(int commandId, const std::string& text, const std::string& toolTip) override;
    void invalidateView() override;
    void flushView() override;
    Device* screenDevice() override;
    bool copyViewToClipboard() override;
    bool copyViewRectToClipboard(const DeviceRect& rect) override;
    void beep() override;
    std::string chooseSaveFile(const std::string& caption, const std::string& initialPath,
                               const std::vector<std::string>& filters, int& selectedFilter) override;
    int startProgram(const std::string& program, const std::vector<std::string>& arguments) override;
    int openDocument(const std::string& path) override;
    bool chooseOpenFile(const std::string& caption, const std::string& filter, std::string& path) override;
    void beginProgress(const std::string& text, int total) override;
    bool stepProgress(int done) override;
    void endProgress() override;

    // The window that owns dialogs and message boxes.
    QWidget* dialogParent() const;

private:
    struct MouseEvent {
        int x, y, code;
    };
    QPointer<CMainFrame> frame_;
    QPointer<CSolvaneView> view_;
    std::deque<MouseEvent> pending_;
    int pumping_ = 0;
    QPointer<QProgressDialog> progress_;
    bool progressCancelled_ = false;
    bool closing_ = false;
};

// Message box of the classic kinds with a Qt message box: kind | icon in, MessageBoxResult out.
int showMessageBox(QWidget* parent, const std::string& text, const std::string& caption, int kindAndIcon);

} // namespace solvane
