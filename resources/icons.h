#pragma once
// Icons of the window shell as SVG documents: one 16 x 15 icon per toolbar command and the
// application icon.

#include <span>

namespace solvane {

struct CommandIcon {
    int id;
    const char* svg; // viewBox 0 0 16 15
};

extern const std::span<const CommandIcon> kToolbarIcons;
// The application icon (viewBox 0 0 32 32).
extern const char* const kApplicationIconSvg;

} // namespace solvane
