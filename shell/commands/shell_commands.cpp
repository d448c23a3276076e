/*
 * Answers the shell's own menu commands: it fills the product description list, shows the about
 * box, asks the exit question and replays the undo journal. registerShellCommands ties the command
 * ids to the run functions and installs observeCommand, which opens a journal entry when a framed
 * command starts and closes it when the command ends. Undo and redo share replayLast, and each of
 * its ways out refreshes the two menu items. The exit hooks are the state kept here; until
 * setExitHooks supplies them, confirmExit asks nothing.
 */
#include "shell/commands/shell_commands.h"

#include "core/frame/prompts.h"
#include "core/undo/undo.h"

#include "platform/files.h"
#include "platform/module_state.h"
#include "platform/text.h"
#include "resources/command_ids.h"
#include "resources/dialogs.h"

#include <cstddef>
#include <string_view>

namespace solvane {
namespace {

constexpr const char* kMessageCaption = "Solvane";
// The product description is read with a 128-byte line buffer: at most 127 bytes per list line.
constexpr std::size_t kLineBytes = 127;

ExitHooks& exitHooks() {
    // Made on first use, so the hooks exist whenever a caller or the state reset below reaches for
    // them.
    static ExitHooks hooks;
    return hooks;
}

// Length of the longest prefix of text of at most limit bytes that does not end inside a
// two-byte CP932 character.
std::size_t cutAtCharacter(std::string_view text, std::size_t limit) {
    std::size_t i = 0;
    while (i < text.size()) {
        // A lead byte that is the last byte of the text counts as one byte, so the step never runs
        // past the end.
        std::size_t step =
            (isCp932LeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size()) ? 2 : 1;
        // With a limit of 127 and only two-byte characters, i stops at 126, because the next step
        // would reach 128.
        if (i + step > limit) break;
        i += step;
    }
    return i;
}

// Splits one file line into list lines of at most kLineBytes bytes.
template <typename Add> bool addLine(std::string_view line, Add&& add) {
    // An empty file line still takes a list line; the loop below would add nothing for it.
    if (line.empty()) return add(line);
    while (!line.empty()) {
        // n is at least 1 here, since the limit is larger than any step, so the loop ends. 300
        // ASCII bytes become pieces of 127, 127 and 46.
        std::size_t n = cutAtCharacter(line, kLineBytes);
        if (!add(line.substr(0, n))) return false;
        line.remove_prefix(n);
    }
    return true;
}

class AboutHandler : public DialogHandler {};

} // namespace

void ProductDescriptionHandler::onInit(DialogContext& ctx) {
    ctx.listClear(kCtlProductList);
    auto content = readWholeFile(path_);
    if (!content) return;
    auto add = [&](std::string_view piece) {
        return ctx.listAdd(kCtlProductList, cp932ToUtf8Lossy(piece)) >= 0;
    };
    std::string_view rest(*content);
    while (!rest.empty()) {
        std::size_t lf = rest.find('\n');
        std::string_view line = rest.substr(0, lf);
        // Without a further line feed the rest becomes empty and the loop ends; a line feed at the
        // very end of the file therefore adds no empty last line.
        rest = lf == std::string_view::npos ? std::string_view() : rest.substr(lf + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!addLine(line, add)) {
            ctx.messageBox("リストボックスが作れません", kMessageCaption, kMbOk | kMbIconError);
            // Ending inside onInit keeps the dialog from being shown: the host checks for it
            // before it opens the window.
            ctx.end(kDialogCancel);
            return;
        }
    }
}

CommandEnd runProductDescription(Ui& ui) {
    ProductDescriptionHandler handler;
    ui.runDialog(kProductDescriptionDialog, handler);
    return CommandEnd::RefreshMetrics;
}

CommandEnd runAbout(Ui& ui) {
    AboutHandler handler;
    ui.runDialog(kAboutDialog, handler);
    return CommandEnd::Nothing;
}

void setExitHooks(ExitHooks hooks) {
    exitHooks() = std::move(hooks);
}

void confirmExit(Ui& ui) {
    const ExitHooks& hooks = exitHooks();
    if (!hooks.deletedObjects || hooks.deletedObjects() <= 0) return;
    int answer = ui.messageBox("削除されたユーザマップをファイルから抹消してよいですか", kMessageCaption,
                               kMbYesNo | kMbIconQuestion);
    if (answer == kIdYes && hooks.purge) hooks.purge();
}

namespace {

void observeCommand(Ui& ui, int id, bool starting) {
    // The replays get no entry of their own; they work on the entries that other commands left.
    if (id == kCmdUndo || id == kCmdRedo) return;
    if (starting) {
        beginUndoEntry(commandLabel(id));
        return;
    }
    endUndoEntry();
    refreshUndoCommands(ui);
}

// Undo or redo of the last entry, with its result on pane 0.
CommandEnd replayLast(Ui& ui, bool undo) {
    // Read before the replay, because afterwards the label may name another entry.
    const std::string label = undo ? undoLabel() : redoLabel();
    const int rc = undo ? undoLast() : redoLast();
    // Tested before the sign of rc, so that an empty journal gives a pane text and not the warning
    // box.
    if (rc == kUndoNothing) {
        setCommandText(ui, undo ? "元に戻す操作はありません" : "やり直す操作はありません");
        refreshUndoCommands(ui);
        return CommandEnd::Nothing;
    }
    if (rc < 0) {
        ui.messageBox(std::string(undo ? "元に戻せませんでした" : "やり直せませんでした") +
                          "（ユーザマップのファイルに書き込めません）",
                      undo ? "元に戻す" : "やり直し", kMbOk | kMbIconWarning);
        refreshUndoCommands(ui);
        return CommandEnd::Nothing;
    }
    setCommandText(ui, std::string(undo ? "元に戻しました: " : "やり直しました: ") + label);
    refreshUndoCommands(ui);
    return CommandEnd::Redraw;
}

} // namespace

CommandEnd runUndo(Ui& ui) {
    return replayLast(ui, true);
}

CommandEnd runRedo(Ui& ui) {
    return replayLast(ui, false);
}

void refreshUndoCommands(Ui& ui) {
    const bool undo = canUndo(), redo = canRedo();
    ui.setCommandEnabled(kCmdUndo, undo);
    ui.setCommandEnabled(kCmdRedo, redo);
    ui.setCommandLabel(kCmdUndo, undo ? "元に戻す: " + undoLabel() : std::string("元に戻す"),
                       undo ? std::string() : std::string("元に戻せる操作はまだありません"));
    ui.setCommandLabel(kCmdRedo, redo ? "やり直し: " + redoLabel() : std::string("やり直し"),
                       redo ? std::string() : std::string("やり直せる操作はありません"));
}

void registerShellCommands() {
    registerCommand(kCmdUndo, runUndo);
    registerCommand(kCmdRedo, runRedo);
    setCommandObserver("undo", observeCommand);
    registerCommand(kCmdProductDescription, runProductDescription);
    // The about box belongs to the application, outside the command frame.
    registerCommand(kCmdAbout, runAbout, kRouteUnframed);
}

namespace {
// Back to the state before start-up (tests run it around every case).
const StateReset kStateReset{"shell/commands", [] { exitHooks() = ExitHooks{}; }};
} // namespace

} // namespace solvane
