#pragma once
// The map data conversion: its commands and its connections to the rest of the program.

namespace solvane {

// The range frame in the ordered redraw and the conversion range's reset after every view
// change (the navigation's hook). Calling it again changes nothing.
void registerOutputSteps();
// Routes the conversion range commands (30502, 30503, 30506, 30507, 30509) and the conversion
// formats (30501 clipboard, 30504 and 30505 PostScript, 30508 metafile).
void registerOutputCommands();

} // namespace solvane
