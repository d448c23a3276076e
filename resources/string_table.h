#pragma once
// The string table of the window shell: the status-bar prompt of every command (for toolbar
// and framework commands followed by "\n" and the tool tip), the document-template strings,
// the application title, the idle prompt and the status-bar indicator texts. UTF-8.

#include <span>

namespace solvane {

struct StringEntry {
    int id;
    const char* text;
};

// Sorted by id, each id once.
extern const std::span<const StringEntry> kStringTable;

} // namespace solvane
