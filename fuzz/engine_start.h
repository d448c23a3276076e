#pragma once
// For the fuzz targets that draw: the engine started once per process as the program starts
// it, on a copy of a tiny tree (SOLVANE_FUZZ_TREE, else the tree the seed corpora were made
// from), drawing on a recording device. The copy is removed when the process ends.

#include "platform/test/recording_device.h"

namespace solvane::fuzz {

// The device the engine draws on; aborts when the engine cannot start (nothing would be tested).
RecordingDevice& startedEngine();

} // namespace solvane::fuzz
