#pragma once
// A small persistent thread pool offering the decoder's ParallelFor, so the
// benchmark measures the demodulator rather than thread start-up.

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace alebench {

class BenchPool {
public:
    explicit BenchPool(int threads);
    ~BenchPool();
    BenchPool(const BenchPool &) = delete;
    BenchPool &operator=(const BenchPool &) = delete;

    void run(std::size_t n, const std::function<void(std::size_t)> &fn);

private:
    void worker();
    void drain();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::vector<std::thread> threads_;
    const std::function<void(std::size_t)> *job_ = nullptr;
    std::size_t count_ = 0;
    std::size_t next_ = 0;
    std::size_t finished_ = 0;
    unsigned generation_ = 0;
    bool stop_ = false;
};

} // namespace alebench
