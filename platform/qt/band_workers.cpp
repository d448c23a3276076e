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

// Workers wait for a new generation of jobs, take band numbers from a shared counter and
// report when they are done.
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
        while (static_cast<int>(threads_.size()) < count - 1) threads_.emplace_back([this] { work(); });
        job_ = &job;
        count_ = count;
        next_ = 0;
        pending_ = count;
        ++generation_;
        lock.unlock();
        wake_.notify_all();
        // The caller takes bands too, so a busy machine that is slow to wake the workers costs
        // no more than drawing alone.
        lock.lock();
        takeBands(lock);
        done_.wait(lock, [this] { return pending_ == 0; });
        job_ = nullptr;
    }

private:
    void work() {
        std::uint64_t seen = 0;
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return stopping_ || (generation_ != seen && next_ < count_); });
            if (stopping_) return;
            seen = generation_;
            takeBands(lock);
        }
    }

    // Runs bands until none is left; called and returns with the lock held.
    void takeBands(std::unique_lock<std::mutex>& lock) {
        while (next_ < count_) {
            const int band = next_++;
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
    int next_ = 0;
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
