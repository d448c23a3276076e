#include "platform/qt/band_workers.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace solvane {

struct BandStream::State {
    int bands = 0;
    int threads = 1;
    std::function<void(int, int)> job;
    std::atomic<int> handedOver{0};
    // Parts drawn, per band: written by the thread that holds the band, read by anyone.
    std::unique_ptr<std::atomic<int>[]> drawn;
    std::atomic<bool> abandoned{false};
    // Under the pool's lock:
    std::vector<char> held; // a thread draws the band now
    int running = 0;        // bands held
};

namespace {

int defaultThreads() {
    if (const char* v = std::getenv("SOLVANE_DRAW_THREADS")) {
        const int n = std::atoi(v);
        if (n >= 1) return std::min(n, 64);
    }
    const unsigned cores = std::thread::hardware_concurrency();
    return static_cast<int>(std::clamp<unsigned>(cores, 1, 16));
}

int chosenThreads = 0;

// How long a worker looks for the next part of an open stream, and a waiting recorder for the
// last bands, before they sleep.
constexpr auto kWorkerSpin = std::chrono::microseconds(300);
constexpr auto kWaiterSpin = std::chrono::microseconds(2000);

// Polls done() until it holds (true) or the time is up (false).
template <typename Done> bool spinUntil(Done done, std::chrono::microseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        for (int i = 0; i < 64; ++i) {
            if (done()) return true;
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
        }
        if (std::chrono::steady_clock::now() >= end) return false;
        // On a machine with more threads ready than cores, the recorder (or anyone else) gets
        // this core instead of a thread that only looks.
        std::this_thread::yield();
    }
}

// Workers sleep until a part is handed over, then draw bands of every open stream until none
// is left to draw. A thread holds a band while it has parts to draw. It first takes the bands of
// its own number (band b belongs to thread b modulo the stream's threads; the caller is thread
// 0), so that the rows of a band are drawn on the same core part after part and redraw after
// redraw and stay in its cache (clearing rows that another core drew last costs more than
// drawing them); then the band furthest behind.
//
// The thread that records the list hands parts over without the lock unless a worker sleeps:
// taking it behind a dozen workers that look for bands cost more than drawing.
class Pool {
public:
    void open(BandStream::State* s) {
        std::lock_guard<std::mutex> lock(mutex_);
        while (static_cast<int>(threads_.size()) < s->threads - 1) {
            const int own = static_cast<int>(threads_.size()) + 1;
            threads_.emplace_back([this, own] { work(own); });
        }
        streams_.push_back(s);
    }

    void close(BandStream::State* s) {
        std::unique_lock<std::mutex> lock(mutex_);
        s->abandoned = true;
        ++waiting_;
        progress_.wait(lock, [s] { return s->running == 0; });
        --waiting_;
        streams_.erase(std::remove(streams_.begin(), streams_.end(), s), streams_.end());
    }

    void handOver(BandStream::State* s) {
        ++s->handedOver;
        ++handOvers_;
        // Workers look for parts a while before they sleep and wake the others, so this is
        // mostly the first part.
        if (sleeping_ > 0 && spinning_ == 0 && s->threads > 1) {
            { std::lock_guard<std::mutex> lock(mutex_); }
            wake_.notify_all();
        }
    }

    void waitFor(BandStream::State* s, int parts) {
        for (;;) {
            if (drawnByAll(*s) >= parts) return;
            std::unique_lock<std::mutex> lock(mutex_);
            if (s->abandoned) return;
            const int band = pick(*s, 0);
            if (band >= 0) {
                run(lock, *s, band, parts);
                continue;
            }
            // The last bands are being drawn: look for them a while before sleeping, which
            // would cost a wake-up when they are done.
            lock.unlock();
            if (spinUntil([&] { return drawnByAll(*s) >= parts; }, kWaiterSpin)) return;
            lock.lock();
            ++waiting_;
            if (drawnByAll(*s) < parts) progress_.wait(lock);
            --waiting_;
        }
    }

    static int drawnByAll(const BandStream::State& s) {
        int least = s.handedOver;
        for (int b = 0; b < s.bands; ++b) least = std::min(least, s.drawn[static_cast<size_t>(b)].load());
        return least;
    }

private:
    // A band of s that thread `own` may draw now, or -1; under the lock.
    static int pick(const BandStream::State& s, int own) {
        if (s.abandoned || own >= s.threads) return -1;
        const int ready = s.handedOver;
        int mine = -1, other = -1, mineDrawn = 0, otherDrawn = 0;
        for (int b = 0; b < s.bands; ++b) {
            const size_t i = static_cast<size_t>(b);
            const int drawn = s.drawn[i];
            if (s.held[i] || drawn >= ready) continue;
            if (b % s.threads == own) {
                if (mine < 0 || drawn < mineDrawn) mine = b, mineDrawn = drawn;
            } else if (other < 0 || drawn < otherDrawn) {
                other = b, otherDrawn = drawn;
            }
        }
        return mine >= 0 ? mine : other;
    }

    // Holds the band and draws its parts below `limit` as they come; called and returns with
    // the lock held.
    void run(std::unique_lock<std::mutex>& lock, BandStream::State& s, int band, int limit) {
        const size_t i = static_cast<size_t>(band);
        s.held[i] = 1;
        ++s.running;
        lock.unlock();
        for (;;) {
            const int part = s.drawn[i].load();
            if (part >= limit || part >= s.handedOver || s.abandoned) break;
            s.job(band, part);
            s.drawn[i] = part + 1;
            if (waiting_ > 0) {
                { std::lock_guard<std::mutex> wake(mutex_); }
                progress_.notify_all();
            }
        }
        lock.lock();
        s.held[i] = 0;
        --s.running;
        if (waiting_ > 0) progress_.notify_all();
    }

    // Finds a band to draw in the open streams; under the lock.
    bool runAny(std::unique_lock<std::mutex>& lock, int own) {
        for (BandStream::State* s : streams_) {
            const int band = pick(*s, own);
            if (band < 0) continue;
            run(lock, *s, band, std::numeric_limits<int>::max());
            return true; // streams_ may have changed meanwhile
        }
        return false;
    }

    void work(int own) {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            if (runAny(lock, own)) continue;
            if (!streams_.empty()) {
                // A list is still being handed over: its next part comes soon, and waking a
                // sleeping thread costs the recorder more than a part takes to record. The thread
                // that sees the part wakes those that slept meanwhile.
                const unsigned seen = handOvers_;
                ++spinning_;
                lock.unlock();
                const bool more = spinUntil([&] { return handOvers_ != seen; }, kWorkerSpin);
                lock.lock();
                --spinning_;
                if (more) {
                    if (sleeping_ > 0) wake_.notify_all();
                    continue;
                }
            }
            // Counted as sleeping before looking once more: a part handed over after that look
            // wakes this thread, one handed over before it is seen.
            ++sleeping_;
            if (!runAny(lock, own)) wake_.wait(lock);
            --sleeping_;
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;     // workers: a part was handed over
    std::condition_variable progress_; // waitFor and close: a part was drawn, a band let go
    std::vector<std::thread> threads_;
    std::vector<BandStream::State*> streams_; // open streams, oldest first
    std::atomic<unsigned> handOvers_{0};      // parts handed over by any stream
    std::atomic<int> sleeping_{0};
    std::atomic<int> spinning_{0}; // workers looking for the next part
    std::atomic<int> waiting_{0};
};

// Never destroyed: images kept in static storage may give up their streams after the end of
// main, and the workers only ever wait for work.
Pool& pool() {
    static Pool* p = new Pool;
    return *p;
}

} // namespace

int drawingThreads() {
    static const int fallback = defaultThreads();
    return chosenThreads > 0 ? chosenThreads : fallback;
}

void setDrawingThreads(int count) {
    chosenThreads = count > 0 ? std::min(count, 64) : 0;
}

BandStream::BandStream(int bands, int threads, std::function<void(int band, int part)> job)
    : state_(std::make_unique<State>()) {
    state_->bands = std::max(bands, 1);
    state_->threads = std::max(threads, 1);
    state_->job = std::move(job);
    state_->drawn = std::make_unique<std::atomic<int>[]>(static_cast<size_t>(state_->bands));
    state_->held.assign(static_cast<size_t>(state_->bands), 0);
    pool().open(state_.get());
}

BandStream::~BandStream() {
    abandon();
}

void BandStream::handOver() {
    pool().handOver(state_.get());
}

void BandStream::waitFor(int parts) {
    pool().waitFor(state_.get(), parts);
}

int BandStream::drawnByAll() const {
    return Pool::drawnByAll(*state_);
}

void BandStream::abandon() {
    if (state_) pool().close(state_.get());
}

} // namespace solvane
