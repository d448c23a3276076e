#pragma once
// Shared between the files of the clipping module only.

#include "platform/types.h"

namespace solvane {

// The device input buffer of the polygon commands (kClipInputCapacity points); nullptr while the
// buffers are not allocated.
DevicePoint* clipInputBuffer();

} // namespace solvane
