#pragma once
// The three toolbar strips of the main window, left to right; 0 stands for a separator.

#include <span>

namespace solvane {

inline constexpr int kToolbarSeparator = 0;
inline constexpr int kToolbarCount = 3;
inline constexpr int kToolbarButtonWidth = 16;
inline constexpr int kToolbarButtonHeight = 15;

struct ToolbarStrip {
    int resourceId;    // 2, 3, 4
    const char* title; // shown when the toolbar floats
    std::span<const int> buttons;
};

extern const ToolbarStrip kToolbarStrips[kToolbarCount];

} // namespace solvane
