#pragma once
// The menu bar of the main window as a flat table: a Popup entry opens a (sub-)menu, the
// entries up to its matching End belong to it. Items carry their command id. UTF-8 texts.

#include <span>

namespace solvane {

enum class MenuEntryKind { Popup, Item, Separator, End };

struct MenuEntry {
    MenuEntryKind kind;
    int id;           // command id of an Item, 0 otherwise
    const char* text; // Popup and Item texts; nullptr for Separator and End
};

extern const std::span<const MenuEntry> kMainMenu;

// Keyboard accelerators of the main window.
struct Accelerator {
    int id;
    const char* keys; // portable key sequence text, e.g. "Ctrl+P"
};

extern const std::span<const Accelerator> kAccelerators;

} // namespace solvane
