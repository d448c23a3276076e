#pragma once
// A small pool of threads that run one job per horizontal band of an image and wait for all of
// them. The pool lives for the whole program; its size follows the machine's cores unless set.

#include <functional>

namespace solvane {

// Threads used for drawing into images: the number of cores (at most 16), or the value of
// SOLVANE_DRAW_THREADS when set, or what setDrawingThreads chose last. At least 1.
int drawingThreads();
// 0 goes back to the default above.
void setDrawingThreads(int count);

// Runs job(0) .. job(count - 1) on the pool's threads and the caller's, and returns when all
// have finished.
void runBandJobs(int count, const std::function<void(int band)>& job);

} // namespace solvane
