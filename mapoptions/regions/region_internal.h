#pragma once
// Shared between the files of the special-region module only.

#include "platform/types.h"

namespace solvane {

// The input buffers of the polyline commands (kRegionInputCapacity device points and as many
// world points); nullptr while the buffers are not allocated.
DevicePoint* regionDeviceInput();
PlanePoint* regionWorldInput();

} // namespace solvane
