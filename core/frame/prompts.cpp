/*
 * Looks up the user-visible texts of commands by id. Prompt, tool tip and idle text all come
 * through shellString, and an entry is cut at its first line feed into prompt and tip;
 * commandLabel walks the main menu instead.
 */
#include "core/frame/prompts.h"

#include "resources/menu.h"

#include <string_view>

#include "resources/command_ids.h"
#include "resources/string_table.h"

#include <algorithm>

namespace solvane {

std::optional<std::string> shellString(int id) {
    // The binary search needs kStringTable sorted by ascending id; for an absent id it lands on
    // the next larger entry or the end, hence the check below.
    auto it = std::lower_bound(kStringTable.begin(), kStringTable.end(), id,
                               [](const StringEntry& e, int value) { return e.id < value; });
    if (it == kStringTable.end() || it->id != id) return std::nullopt;
    return std::string(it->text);
}

std::optional<std::string> commandPrompt(int id) {
    auto text = shellString(id);
    if (!text) return std::nullopt;
    return text->substr(0, text->find('\n'));
}

std::optional<std::string> commandToolTip(int id) {
    auto text = shellString(id);
    if (!text) return std::nullopt;
    auto lf = text->find('\n');
    if (lf == std::string::npos) return std::nullopt;
    return text->substr(lf + 1);
}

std::string idlePrompt() {
    return shellString(kStrIdlePrompt).value_or(" ");
}

} // namespace solvane

namespace solvane {

std::string commandLabel(int id) {
    const char* text = nullptr;
    const char* top = nullptr;
    const char* currentTop = nullptr;
    int depth = 0;
    for (const MenuEntry& e : kMainMenu) {
        if (e.kind == MenuEntryKind::Popup) {
            // Only a popup at depth 0 names a top menu, so an item in a nested popup still gets
            // the outermost name.
            if (depth == 0) currentTop = e.text;
            ++depth;
        } else if (e.kind == MenuEntryKind::End) {
            --depth;
        } else if (e.kind == MenuEntryKind::Item && e.id == id) {
            text = e.text;
            top = currentTop;
        }
    }
    if (!text) return {};
    int same = 0;
    for (const MenuEntry& e : kMainMenu)
        if (e.kind == MenuEntryKind::Item && std::string_view(e.text) == text) ++same;
    if (same > 1 && top) return std::string(top) + "・" + text;
    return text;
}

} // namespace solvane
