#pragma once
// A Ui for tests: dialogs are answered by scripts, mouse input comes from a queue,
// and every status text and message box is recorded.

#include "platform/device.h"
#include "platform/ui.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace solvane {

class ScriptedDialog;

// A dialog script acts on the open dialog as a user would.
using DialogScript = std::function<void(ScriptedDialog&)>;

// State of one open scripted dialog, seen by the script and by the handler.
class ScriptedDialog : public DialogContext {
public:
    ScriptedDialog(const DialogTemplate& t, DialogHandler& h, class ScriptedUi& ui);

    // What a user does.
    void type(int id, const std::string& text); // replaces the edit's text
    void click(int id);             // buttons, check boxes, radios; OK and Cancel end through the handler
    void select(int id, int index); // list or combo selection
    void pressOk() { click(template_.okId); }
    void pressCancel() { click(template_.cancelId); }

    // DialogContext
    std::string text(int id) const override;
    void setText(int id, const std::string& utf8) override;
    bool isChecked(int id) const override;
    void setChecked(int id, bool checked) override;
    void setEnabled(int id, bool enabled) override;
    bool isEnabled(int id) const override;
    void setVisible(int id, bool visible) override;
    bool isVisible(int id) const;
    void listClear(int id) override;
    int listAdd(int id, const std::string& utf8) override;
    int listCount(int id) const override;
    std::string listItem(int id, int index) const;
    int listSelection(int id) const override;
    void setListSelection(int id, int index) override;
    void setListPicture(int id, int index, const std::vector<PictureLine>& picture) override {
        pictures[{id, index}] = picture;
    }
    // The pictures given to list items, by (list id, item index).
    std::map<std::pair<int, int>, std::vector<PictureLine>> pictures;
    void end(int result) override;
    int messageBox(const std::string& text, const std::string& caption, int kind) override;

    bool ended() const { return result_ != 0; }
    int result() const { return result_; }
    const DialogTemplate& dialogTemplate() const { return template_; }
    // Set by a test to make listAdd fail.
    bool refuseListAdd = false;

private:
    struct ControlState {
        ControlKind kind = ControlKind::Label;
        std::string text;
        bool checked = false;
        bool enabled = true;
        bool visible = true;
        std::vector<std::string> items;
        int selection = -1;
    };
    ControlState& state(int id);
    const ControlState* find(int id) const;
    // Clears every radio of the group of id: the radios next to it in the template.
    void uncheckRadioGroup(int id);

    const DialogTemplate& template_;
    DialogHandler& handler_;
    ScriptedUi& ui_;
    std::map<int, ControlState> controls_;
    int result_ = 0;
};

class ScriptedUi : public Ui {
public:
    ScriptedUi();
    ~ScriptedUi() override;

    // Scripts are used in order; each answers the next dialog opened. A dialog opened
    // without a script is cancelled.
    void scriptDialog(DialogScript script) { dialogScripts_.push_back(std::move(script)); }
    // Answers to message boxes, in order; without one the box answers kDialogOk.
    void answerMessageBox(int result) { messageAnswers_.push_back(result); }
    // Mouse events delivered one per pumpEvent to the mouse sink (the input mailbox).
    void queueMouse(int x, int y, int code) { mouse_.push_back({x, y, code}); }
    std::function<void(int x, int y, int code)> mouseSink;
    // The device returned by screenDevice(); tests may set their own.
    void setScreenDevice(Device* device) { screen_ = device; }

    struct ShownMessage {
        std::string text, caption;
        int kind;
    };
    std::vector<ShownMessage> messages;
    std::vector<std::string> prompts;
    std::vector<std::string> hints; // input hints in the order shown
    std::string topPane[2];
    std::vector<int> dialogsOpened;
    std::vector<CursorKind> cursors;
    std::vector<DevicePoint> pointerMoves;
    std::vector<std::pair<std::string, std::vector<std::string>>> startedPrograms;
    std::vector<std::string> openedDocuments;
    int startProgramResult = 0;
    int openDocumentResult = 0;
    bool commandUiEnabled = true;
    std::map<int, bool> commandEnabled;
    std::map<int, bool> commandChecked;
    std::map<int, std::pair<std::string, std::string>> commandLabels; // text and tool tip
    int invalidations = 0;
    int clipboardCopies = 0;                // whole-view copies
    std::vector<DeviceRect> clipboardRects; // copies of a part of the view
    bool clipboardResult = true;            // what the clipboard copies answer
    int beeps = 0;
    int flushes = 0;
    bool closing = false; // pumpEvent returns false once set or once the mouse queue is empty
    // Answers to the open-file dialogs, in order; an empty answer (or none left) cancels.
    std::vector<std::string> fileAnswers;
    std::vector<std::string> fileCaptions;
    // Progress: the texts begun, the steps reported, and the step at which the user cancels (0: never).
    std::vector<std::string> progressTexts;
    std::vector<int> progressSteps;
    int cancelProgressAt = 0;
    int progressOpen = 0;

    // Ui
    void setPrompt(const std::string& text) override { prompts.push_back(text); }
    void setInputHint(const std::string& text) override { hints.push_back(text); }
    void setTopPane(int pane, const std::string& text) override {
        if (pane >= 0 && pane < 2) topPane[pane] = text;
    }
    int messageBox(const std::string& text, const std::string& caption, int kindAndIcon) override;
    int runDialog(const DialogTemplate& dialog, DialogHandler& handler) override;
    int runPropertySheet(const std::string& caption, const std::vector<PropertyPage>& pages) override;
    bool pumpEvent() override;
    void setCursor(CursorKind cursor) override { cursors.push_back(cursor); }
    void movePointer(int x, int y) override { pointerMoves.push_back({x, y}); }
    void enableCommandUi(bool enabled) override { commandUiEnabled = enabled; }
    void setCommandEnabled(int id, bool enabled) override { commandEnabled[id] = enabled; }
    void setCommandChecked(int id, bool checked) override { commandChecked[id] = checked; }
    void setCommandLabel(int id, const std::string& text, const std::string& toolTip) override {
        commandLabels[id] = {text, toolTip};
    }
    void invalidateView() override { ++invalidations; }
    void flushView() override { ++flushes; }
    Device* screenDevice() override { return screen_; }
    bool copyViewToClipboard() override {
        ++clipboardCopies;
        return clipboardResult;
    }
    bool copyViewRectToClipboard(const DeviceRect& rect) override {
        clipboardRects.push_back(rect);
        return clipboardResult;
    }
    void beep() override { ++beeps; }
    // The answer of the next save-file dialog: a path and the filter index ("" cancels).
    std::string saveFileAnswer;
    int saveFilterAnswer = 0;
    std::vector<std::string> saveFileQuestions; // the initial paths offered
    std::string chooseSaveFile(const std::string&, const std::string& initialPath,
                               const std::vector<std::string>&, int& selectedFilter) override {
        saveFileQuestions.push_back(initialPath);
        selectedFilter = saveFileAnswer.empty() ? -1 : saveFilterAnswer;
        return saveFileAnswer;
    }
    int startProgram(const std::string& program, const std::vector<std::string>& arguments) override {
        startedPrograms.push_back({program, arguments});
        return startProgramResult;
    }
    bool chooseOpenFile(const std::string& caption, const std::string&, std::string& path) override {
        return nextFile(caption, path);
    }
    void beginProgress(const std::string& text, int) override {
        progressTexts.push_back(text);
        ++progressOpen;
    }
    bool stepProgress(int done) override {
        progressSteps.push_back(done);
        return cancelProgressAt <= 0 || done < cancelProgressAt;
    }
    void endProgress() override { --progressOpen; }
    int openDocument(const std::string& path) override {
        openedDocuments.push_back(path);
        return openDocumentResult;
    }

    std::string lastMessage() const { return messages.empty() ? std::string() : messages.back().text; }
    std::string lastPrompt() const { return prompts.empty() ? std::string() : prompts.back(); }

private:
    struct MouseEvent {
        int x, y, code;
    };
    bool nextFile(const std::string& caption, std::string& path) {
        fileCaptions.push_back(caption);
        if (fileAnswers.empty()) return false;
        path = fileAnswers.front();
        fileAnswers.erase(fileAnswers.begin());
        return !path.empty();
    }
    std::deque<DialogScript> dialogScripts_;
    std::deque<int> messageAnswers_;
    std::deque<MouseEvent> mouse_;
    Device* screen_ = nullptr;
    std::unique_ptr<Device> ownScreen_;
};

} // namespace solvane
