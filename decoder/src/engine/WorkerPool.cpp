#include "engine/WorkerPool.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>

namespace aledec {
namespace {

// Nice steps for priority -1 and +1.
constexpr int kNiceStep = 5;

thread_local bool tInsidePool = false;

// How long a thread polls for the next round or the end of one before it
// sleeps: longer than the gap between the demodulator's sections, far
// shorter than a block.
constexpr auto kSpinTime = std::chrono::microseconds(100);

// Polls ready() until it holds or kSpinTime has passed; true when it held.
template <typename Ready>
bool spinUntil(const Ready &ready) {
    const auto until = std::chrono::steady_clock::now() + kSpinTime;
    for (;;) {
        for (int i = 0; i < 64; ++i) {
            if (ready())
                return true;
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
        }
        if (std::chrono::steady_clock::now() >= until)
            return false;
    }
}

// Moves the calling thread's nice value by delta; failures are ignored.
void adjustOwnNice(int delta) {
    if (delta == 0)
        return;
    const auto tid = static_cast<id_t>(syscall(SYS_gettid));
    errno = 0;
    const int current = getpriority(PRIO_PROCESS, tid);
    if (current == -1 && errno != 0)
        return;
    (void)setpriority(PRIO_PROCESS, tid, std::clamp(current + delta, -20, 19));
}

} // namespace

WorkerPool::WorkerPool(int64_t threadCount, int64_t priority)
    : priority_(static_cast<int>(std::clamp<int64_t>(priority, -1, 1))), callerWorks_(priority_ == 0) {
    const auto count = static_cast<std::size_t>(std::clamp<int64_t>(threadCount, kMinThreads, kMaxThreads));
    const std::size_t workers = callerWorks_ ? count - 1 : count;
    threads_.reserve(workers);
    try {
        for (std::size_t i = 0; i < workers; ++i)
            threads_.emplace_back([this] { workerLoop(); });
    } catch (...) {
        // Fewer threads than asked if the system refuses more; none at all is
        // fatal unless the caller works too.
        if (threads_.empty() && !callerWorks_)
            throw;
    }
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        announcedRound_.fetch_add(1, std::memory_order_release);
    }
    wake_.notify_all();
    for (auto &t : threads_)
        t.join();
}

void WorkerPool::runShare() {
    // Called with mutex_ held; takes indices one at a time until none are left.
    while (next_ < count_) {
        const std::size_t i = next_++;
        const auto *fn = fn_;
        mutex_.unlock();
        try {
            (*fn)(i);
        } catch (...) {
            mutex_.lock();
            if (!error_)
                error_ = std::current_exception();
            next_ = count_; // stop handing out work after a failure
            continue;
        }
        mutex_.lock();
    }
}

void WorkerPool::workerLoop() {
    tInsidePool = true;
    adjustOwnNice(-priority_ * kNiceStep);
    uint64_t seenRound = 0;
    for (;;) {
        spinUntil([&] { return announcedRound_.load(std::memory_order_acquire) != seenRound; });
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [&] { return stopping_ || round_ != seenRound; });
        if (stopping_)
            return;
        seenRound = round_;
        ++busyWorkers_;
        runShare();
        if (--busyWorkers_ == 0 && next_ >= count_) {
            roundDone_.store(true, std::memory_order_release);
            done_.notify_all();
        }
    }
}

void WorkerPool::parallelFor(std::size_t n, const std::function<void(std::size_t)> &fn) {
    if (n == 0)
        return;
    if (tInsidePool || n == 1 || threads_.empty()) {
        for (std::size_t i = 0; i < n; ++i)
            fn(i);
        return;
    }
    std::unique_lock lock(mutex_);
    fn_ = &fn;
    count_ = n;
    next_ = 0;
    error_ = nullptr;
    ++round_;
    roundDone_.store(false, std::memory_order_relaxed);
    announcedRound_.store(round_, std::memory_order_release);
    lock.unlock();
    wake_.notify_all();
    lock.lock();
    if (callerWorks_) {
        tInsidePool = true; // a nested call from fn runs inline here too
        runShare();
        tInsidePool = false;
    }
    if (next_ < count_ || busyWorkers_ != 0) {
        lock.unlock();
        spinUntil([&] { return roundDone_.load(std::memory_order_acquire); });
        lock.lock();
        done_.wait(lock, [&] { return next_ >= count_ && busyWorkers_ == 0; });
    }
    fn_ = nullptr;
    count_ = 0;
    next_ = 0;
    if (auto error = std::exchange(error_, nullptr))
        std::rethrow_exception(error);
}

ParallelFor WorkerPool::asParallelFor() {
    return [this](std::size_t n, const std::function<void(std::size_t)> &fn) { parallelFor(n, fn); };
}

} // namespace aledec
