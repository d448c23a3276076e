#include "shell/commands/shell_commands.h"

#include "platform/module_state.h"

#include "platform/files.h"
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
    static ExitHooks hooks;
    return hooks;
}

// Length of the longest prefix of text of at most limit bytes that does not end inside a
// two-byte CP932 character.
std::size_t cutAtCharacter(std::string_view text, std::size_t limit) {
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t step =
            (isCp932LeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size()) ? 2 : 1;
        if (i + step > limit) break;
        i += step;
    }
    return i;
}

// Splits one file line into list lines of at most kLineBytes bytes.
template <typename Add> bool addLine(std::string_view line, Add&& add) {
    if (line.empty()) return add(line);
    while (!line.empty()) {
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
        rest = lf == std::string_view::npos ? std::string_view() : rest.substr(lf + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!addLine(line, add)) {
            ctx.messageBox("リストボックスが作れません", kMessageCaption, kMbOk | kMbIconError);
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

void registerShellCommands() {
    registerCommand(kCmdProductDescription, runProductDescription);
    // The about box belongs to the application, outside the command frame.
    registerCommand(kCmdAbout, runAbout, kRouteUnframed);
}

namespace {
// Back to the state before start-up (tests run it around every case).
const StateReset kStateReset{"shell/commands", [] { exitHooks() = ExitHooks{}; }};
} // namespace

} // namespace solvane
