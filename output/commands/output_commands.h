#pragma once
// The map data conversion: its commands and its connections to the rest of the program.

#include "core/frame/command_frame.h"
#include "platform/ui.h"

namespace solvane {

// The range frame in the ordered redraw and the conversion range's reset after every view
// change (the navigation's hook). Calling it again changes nothing.
void registerOutputSteps();
// Routes the conversion range commands (30502, 30503, 30506, 30507, 30509) and the conversion
// formats (30501 clipboard, 30504 and 30505 PostScript, 30508 metafile).
void registerOutputCommands();

// "名前を付けて書出…" (30510): the file dialog offers the work directory's "Zade.eps" and the
// three formats; the format follows the filter chosen (or the name's extension), then the
// export runs as its own command does, into the chosen file.
CommandEnd runExportAs(Ui& ui);

} // namespace solvane
