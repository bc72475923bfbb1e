/*
 * Shares a job's indexes between the calling thread and the workers, under one mutex that is
 * released while an item runs. run publishes the job, bumps the generation to wake workers, and
 * drains alongside them.
 */
#include "BenchPool.h"

namespace alebench {

BenchPool::BenchPool(int threads)
{
    // Starts at 1 because the caller of run is the remaining thread.
    for (int i = 1; i < threads; ++i)
        threads_.emplace_back([this] { worker(); });
}

BenchPool::~BenchPool()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    for (auto &t : threads_)
        t.join();
}

// Takes items of the current job until none is left.
void BenchPool::drain()
{
    std::unique_lock lock(mutex_);
    while (job_ && next_ < count_) {
        const std::size_t i = next_++;
        const auto *job = job_;
        lock.unlock();
        (*job)(i);
        lock.lock();
        if (++finished_ == count_)
            done_.notify_all();
    }
}

void BenchPool::worker()
{
    unsigned seen = 0;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
            if (stop_)
                return;
            seen = generation_;
        }
        drain();
    }
}

void BenchPool::run(std::size_t n, const std::function<void(std::size_t)> &fn)
{
    if (n == 0)
        return;
    {
        std::lock_guard lock(mutex_);
        job_ = &fn;
        count_ = n;
        next_ = 0;
        finished_ = 0;
        ++generation_;
    }
    wake_.notify_all();
    drain();
    std::unique_lock lock(mutex_);
    // An empty queue only means every item was taken; fn must stay alive until the last one
    // finishes.
    done_.wait(lock, [&] { return finished_ == count_; });
    job_ = nullptr;
}

} // namespace alebench
