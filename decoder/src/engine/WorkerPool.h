#pragma once
// A fixed set of worker threads that run index ranges for the demodulator
// (the ParallelFor of Demodulator.h). Priority -1/0/1 lowers, keeps or raises
// the workers' nice value; a refused change (no permission) is ignored.
// At priority 0 the thread calling parallelFor is one of the threadCount
// threads and takes indices too (threadCount - 1 workers), instead of waiting
// on a core of its own while the workers compete for the rest; at another
// priority every one of the threadCount threads is a worker at that priority
// and the caller only waits.

#include "engine/Demodulator.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace aledec {

class WorkerPool {
public:
    static constexpr int kMinThreads = 1;
    static constexpr int kMaxThreads = 20;
    static constexpr int kDefaultThreads = 4;

    // threadCount is clamped to 1..20, priority to -1..1.
    WorkerPool(int64_t threadCount, int64_t priority);
    ~WorkerPool();
    WorkerPool(const WorkerPool &) = delete;
    WorkerPool &operator=(const WorkerPool &) = delete;

    int threadCount() const { return static_cast<int>(threads_.size()) + (callerWorks_ ? 1 : 0); }
    int priority() const { return priority_; }

    // Runs fn(i) for every i in [0, n) and returns when all have run; the
    // first exception thrown by fn is rethrown here. A call made from inside
    // fn runs inline on that thread. One caller at a time.
    void parallelFor(std::size_t n, const std::function<void(std::size_t)> &fn);

    // parallelFor bound to this pool, for the demodulator.
    ParallelFor asParallelFor();

private:
    void workerLoop();
    void runShare();

    std::vector<std::thread> threads_;
    int priority_ = 0;
    bool callerWorks_ = false; // the caller of parallelFor takes indices too

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    bool stopping_ = false;
    uint64_t round_ = 0; // bumped for every parallelFor call
    const std::function<void(std::size_t)> *fn_ = nullptr;
    std::size_t count_ = 0;
    std::size_t next_ = 0;        // next index to hand out
    std::size_t busyWorkers_ = 0; // workers inside the current round
    std::exception_ptr error_;

    // Mirrors of round_ and of "the round is done", read without the mutex:
    // workers and the caller spin on them briefly before sleeping, so the
    // short parallel sections of the demodulator do not wait for wake-ups.
    std::atomic<uint64_t> announcedRound_{0};
    std::atomic<bool> roundDone_{true};
};

} // namespace aledec
