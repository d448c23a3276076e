#include "platform/qt/band_workers.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace solvane {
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

// Workers wait for a new generation of jobs, take bands and report when they are done. Each
// thread first takes the band of its own number (the caller band 0, worker k band k), so that
// the rows of a band are drawn on the same core redraw after redraw and stay in its cache
// (clearing rows that another core drew last costs more than drawing them); then any band
// nobody has taken yet.
class Pool {
public:
    ~Pool() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : threads_) t.join();
    }

    void run(int count, const std::function<void(int)>& job) {
        if (count <= 1) {
            if (count == 1) job(0);
            return;
        }
        std::lock_guard<std::mutex> one(runMutex_); // one set of bands at a time
        std::unique_lock<std::mutex> lock(mutex_);
        while (static_cast<int>(threads_.size()) < count - 1) {
            const int own = static_cast<int>(threads_.size()) + 1;
            threads_.emplace_back([this, own] { work(own); });
        }
        job_ = &job;
        count_ = count;
        next_ = 0;
        taken_.assign(static_cast<size_t>(count), false);
        pending_ = count;
        ++generation_;
        lock.unlock();
        wake_.notify_all();
        // The caller takes bands too, so a busy machine that is slow to wake the workers costs
        // no more than drawing alone.
        lock.lock();
        takeBands(lock, 0);
        done_.wait(lock, [this] { return pending_ == 0; });
        job_ = nullptr;
    }

private:
    void work(int own) {
        std::uint64_t seen = 0;
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return stopping_ || (generation_ != seen && next_ < count_); });
            if (stopping_) return;
            seen = generation_;
            takeBands(lock, own);
        }
    }

    // Runs bands until none is left, its own first; called and returns with the lock held.
    void takeBands(std::unique_lock<std::mutex>& lock, int own) {
        for (;;) {
            int band = -1;
            if (own < count_ && !taken_[static_cast<size_t>(own)]) {
                band = own;
            } else {
                while (next_ < count_ && taken_[static_cast<size_t>(next_)]) ++next_;
                if (next_ == count_) return;
                band = next_;
            }
            taken_[static_cast<size_t>(band)] = true;
            const std::function<void(int)>* job = job_;
            lock.unlock();
            (*job)(band);
            lock.lock();
            if (--pending_ == 0) done_.notify_all();
        }
    }

    std::mutex runMutex_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::vector<std::thread> threads_;
    const std::function<void(int)>* job_ = nullptr;
    int count_ = 0;
    int next_ = 0;            // no band below it is left
    std::vector<bool> taken_; // per band
    int pending_ = 0;
    std::uint64_t generation_ = 0;
    bool stopping_ = false;
};

Pool& pool() {
    static Pool p;
    return p;
}

} // namespace

int drawingThreads() {
    static const int fallback = defaultThreads();
    return chosenThreads > 0 ? chosenThreads : fallback;
}

void setDrawingThreads(int count) {
    chosenThreads = count > 0 ? std::min(count, 64) : 0;
}

void runBandJobs(int count, const std::function<void(int)>& job) {
    pool().run(count, job);
}

} // namespace solvane
