#pragma once
// The enhanced metafile export ("Zade.emf" in the work directory) and the clipboard copy of
// the view, both of the conversion range.
//
// The metafile shows the range at the current display scale: its frame is range width / scale
// x 1000 by range height / scale x 1000 millimetres. The map is drawn into it by the ordered
// redraw (without the pending range frame and without print decorations), the view set to the
// range for the time of the export. There is no reference printer: the drawing area is the
// range's rectangle of view pixels (the view's drawing area for the full screen), or, with a
// resolution given, the frame at that resolution.

#include "platform/types.h"
#include "platform/ui.h"
#include "core/frame/command_frame.h"

#include <string>

namespace solvane {

inline constexpr const char* kMetafileName = "Zade.emf";
inline constexpr int kMetafileMaxPixels = 20000; // per side

struct MetafileSize {
    int widthPixels = 0;
    int heightPixels = 0;
    double widthMm = 0.0; // the frame
    double heightMm = 0.0;
};

// The size of the metafile of the current conversion range (the full screen taken from the
// view as it is now). dotsPerMm above 0 gives the drawing area at that resolution. 0, or -1 when
// the range or the scale has no extent or a side would exceed kMetafileMaxPixels.
int metafileSize(double dotsPerMm, MetafileSize& out);

// Writes the metafile of the current conversion range to path. 0; -1 nothing to draw (see
// metafileSize); -2 the file cannot be written.
int exportMetafile(const std::string& path, double dotsPerMm = 0.0);
std::string metafilePath();

CommandEnd runMetafileExport(Ui& ui); // 30508
// The same into a file of the user's choice; both report the file written and its size.
CommandEnd runMetafileExportTo(Ui& ui, const std::string& path);
CommandEnd runClipboardCopy(Ui& ui);  // 30501
void registerMetafileCommands();

} // namespace solvane
