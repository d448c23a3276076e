#pragma once
// Look-ups in the string table of the window shell.

#include <optional>
#include <string>

namespace solvane {

// The whole string table entry for id, or nullopt.
std::optional<std::string> shellString(int id);
// The status-bar prompt of a command: its entry up to the first line feed, or nullopt when the
// table has no entry (the frame then shows the idle prompt).
std::optional<std::string> commandPrompt(int id);
// The tool tip: the text after the first line feed, or nullopt.
std::optional<std::string> commandToolTip(int id);
// The name of a command as its menu item reads; an item text that the menu holds twice gets
// the name of its top menu before it ("カテゴリーマップ・多角形入力"). "" for an id without item.
std::string commandLabel(int id);
// The idle prompt (a single blank).
std::string idlePrompt();

} // namespace solvane
