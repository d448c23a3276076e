#pragma once
// Ui: what the program logic needs of the window system. The Qt window implements it;
// tests use ScriptedUi (platform/test).

#include "platform/dialog.h"
#include "platform/types.h"

#include <string>
#include <vector>

namespace solvane {

class Device;

// Message box kinds and results (the classic button sets and answers).
// Plain int constants so that a kind and an icon combine with |.
inline constexpr int kMbOk = 0, kMbOkCancel = 1, kMbYesNoCancel = 3, kMbYesNo = 4;
inline constexpr int kMbIconNone = 0, kMbIconError = 0x10, kMbIconQuestion = 0x20, kMbIconWarning = 0x30,
                     kMbIconInformation = 0x40;
// Message box answers besides kDialogOk and kDialogCancel (platform/dialog.h).
inline constexpr int kIdYes = 6, kIdNo = 7;

enum class CursorKind { Arrow, Cross, Wait };

// Mouse event codes posted by the view into the input mailbox.
enum MouseCode { kMouseNone = 0, kMouseLeft = 1, kMouseRight = 2, kMouseLeftModified = 3, kMouseMove = 10 };
// Events beyond the buttons, posted into the same mailbox: the Esc key ends the running input
// cancelled; the view gestures (middle-button drag and the wheel, one notch per event) move the
// map, also under a running input.
enum InputKeyCode {
    kInputEscape = 20,
    kGesturePanStart = 21, // middle button pressed at (x, y)
    kGesturePan = 22,      // pointer at (x, y) with the middle button held
    kGestureWheelIn = 23,  // one wheel notch away from the user, pointer at (x, y)
    kGestureWheelOut = 24, // one notch towards the user
};
inline bool isViewGesture(int code) {
    return code >= kGesturePanStart && code <= kGestureWheelOut;
}

// One page of a property sheet: a template and its handler.
struct PropertyPage {
    const DialogTemplate* page = nullptr;
    DialogHandler* handler = nullptr;
};

class Ui {
public:
    virtual ~Ui() = default;

    // Status texts (UTF-8). The bottom bar shows prompts; the top bar has pane 0
    // (command results and refusals) and pane 1 (the scale).
    virtual void setPrompt(const std::string& text) = 0;
    // How the running input ends ("右クリックで確定、Escで取消"), shown beside the prompt; " "
    // when no input runs.
    virtual void setInputHint(const std::string& text) { (void)text; }
    virtual void setTopPane(int pane, const std::string& text) = 0;

    // kind | icon; returns a MessageBoxResult.
    virtual int messageBox(const std::string& text, const std::string& caption, int kindAndIcon) = 0;

    // Runs a modal dialog; kDialogOk only when it ended through its OK path.
    virtual int runDialog(const DialogTemplate& dialog, DialogHandler& handler) = 0;
    virtual int runPropertySheet(const std::string& caption, const std::vector<PropertyPage>& pages) = 0;

    // Modal mouse input: dispatches one pending event (waiting for it). Mouse events of the
    // view arrive through the input mailbox. Returns false when the application is closing,
    // so input loops end cancelled.
    virtual bool pumpEvent() = 0;

    virtual void setCursor(CursorKind cursor) = 0;
    // Moves the pointer to a position relative to the view's client area.
    virtual void movePointer(int x, int y) = 0;

    // Menus and toolbars.
    virtual void enableCommandUi(bool enabled) = 0;
    virtual void setCommandEnabled(int commandId, bool enabled) = 0;
    virtual void setCommandChecked(int commandId, bool checked) = 0;
    // The text of a command's menu item, and the tool tip that says why it is greyed ("" none).
    virtual void setCommandLabel(int commandId, const std::string& text, const std::string& toolTip) {
        (void)commandId, (void)text, (void)toolTip;
    }

    // The view: request a full repaint, or flush what was drawn into the backing image.
    virtual void invalidateView() = 0;
    virtual void flushView() = 0;
    // The device that draws into the view's backing image outside the paint cycle.
    virtual Device* screenDevice() = 0;

    virtual bool copyViewToClipboard() = 0;
    // The pixels of rect (view client coordinates, right and bottom exclusive) as a bitmap on the
    // clipboard. False when the bitmap cannot be made; a Ui without a clipboard of its own refuses.
    virtual bool copyViewRectToClipboard(const DeviceRect& rect) {
        (void)rect;
        return false;
    }
    // The save-file dialog: the chosen path, or "" when cancelled. filters are "名前 (*.ext)"
    // entries; selectedFilter receives the index of the one chosen.
    virtual std::string chooseSaveFile(const std::string& caption, const std::string& initialPath,
                                       const std::vector<std::string>& filters, int& selectedFilter) {
        (void)caption, (void)initialPath, (void)filters;
        selectedFilter = -1;
        return {};
    }
    // The warning sound.
    virtual void beep() {}
    // Starts a program by path with arguments, without a shell. 0 on success.
    virtual int startProgram(const std::string& program, const std::vector<std::string>& arguments) = 0;
    // Opens a document with the desktop's associated application. 0 on success.
    virtual int openDocument(const std::string& path) = 0;

    // The open-file dialog (UTF-8). filter lists the choices as "Name (*.ext *.ext2)", separated by
    // ";;". True with the chosen path; false when cancelled or when the Ui has no file dialog.
    virtual bool chooseOpenFile(const std::string& caption, const std::string& filter, std::string& path) {
        (void)caption, (void)filter, (void)path;
        return false;
    }
    // A modal progress dialog for long work: begin with the number of steps, then report each
    // step (false once the user asked to cancel), then end.
    virtual void beginProgress(const std::string& text, int total) { (void)text, (void)total; }
    virtual bool stepProgress(int done) {
        (void)done;
        return true;
    }
    virtual void endProgress() {}
};

} // namespace solvane
