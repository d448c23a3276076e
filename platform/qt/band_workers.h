#pragma once
// A small pool of threads that draw the horizontal bands of an image side by side. The pool lives
// for the whole program; its size follows the machine's cores unless set.

#include <functional>
#include <memory>

namespace solvane {

// Threads used for drawing into images: the number of cores (at most 16), or the value of
// SOLVANE_DRAW_THREADS when set, or what setDrawingThreads chose last. At least 1.
int drawingThreads();
// 0 goes back to the default above.
void setDrawingThreads(int count);

// Bands drawing a list that is handed over in parts while it is still being made: job(band,
// part) draws part `part` into band `band`. A band draws its parts in order and on one thread at
// a time (it may carry its state from one part to the next); different bands are drawn side by
// side by the pool and by every thread that waits in waitFor. The streams of several images may
// be open at the same time.
class BandStream {
public:
    // threads: how many threads may draw its bands at the same time, the caller's included.
    BandStream(int bands, int threads, std::function<void(int band, int part)> job);
    // Abandons what is not drawn yet (see abandon).
    ~BandStream();
    BandStream(const BandStream&) = delete;
    BandStream& operator=(const BandStream&) = delete;

    // The next part (numbered from 0) is ready to be drawn; what it needs must be written before.
    void handOver();
    // Returns when every band has drawn the first `parts` parts, drawing bands on the calling
    // thread meanwhile (so that a pool slow to wake costs no more than drawing alone).
    void waitFor(int parts);
    // How many parts every band has drawn.
    int drawnByAll() const;
    // Starts no further job and returns when none of them runs any more; the parts not drawn
    // yet are left undrawn.
    void abandon();

    struct State;

private:
    std::unique_ptr<State> state_;
};

} // namespace solvane
