// The worker pool behind the demodulator's ParallelFor.
#include "engine/WorkerPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace aledec {
namespace {

// Checks WorkerPool through its results alone. Each test builds its own pool, counts index runs in
// atomics because several threads may write them, and reads the counts once parallelFor has
// returned, so that call must not return before its last index is done. Thread counts outside 1 to
// 20 are expected to be clamped: -5 gives 1 and 64 gives 20.
TEST(EngineWorkerPool, RunsEveryIndexOnceAndClampsThreadCount) {
    struct Case {
        int64_t threads;
        int expectedThreads;
    };
    for (const Case c : {Case{0, 1}, Case{1, 1}, Case{3, 3}, Case{64, 20}, Case{-5, 1}}) {
        WorkerPool pool(c.threads, 0);
        EXPECT_EQ(pool.threadCount(), c.expectedThreads);
        // With n = 0 the body must not run at all, and with 1 or 7 the larger pools have more
        // threads than indices.
        for (std::size_t n : {0u, 1u, 7u, 1000u}) {
            std::vector<std::atomic<int>> hits(n);
            pool.parallelFor(n, [&](std::size_t i) { hits[i].fetch_add(1); });
            for (std::size_t i = 0; i < n; ++i)
                ASSERT_EQ(hits[i].load(), 1) << "index " << i << " of " << n;
        }
    }
}

TEST(EngineWorkerPool, CallerTakesPartOnlyAtItsOwnPriority) {
    // One thread at priority 0 is the caller alone; at another priority the
    // caller never runs an index (its nice value is not the pool's).
    struct Case {
        int64_t threads;
        int64_t priority;
        bool allOnCaller;
        bool noneOnCaller;
    };
    for (const Case c : {Case{1, 0, true, false}, Case{1, -1, false, true}, Case{4, 1, false, true}}) {
        WorkerPool pool(c.threads, c.priority);
        std::atomic<int> onCaller{0};
        const auto caller = std::this_thread::get_id();
        pool.parallelFor(200, [&](std::size_t) {
            if (std::this_thread::get_id() == caller)
                onCaller.fetch_add(1);
        });
        if (c.allOnCaller) {
            EXPECT_EQ(onCaller.load(), 200) << c.threads << " threads, priority " << c.priority;
        }
        if (c.noneOnCaller) {
            EXPECT_EQ(onCaller.load(), 0) << c.threads << " threads, priority " << c.priority;
        }
    }
}

TEST(EngineWorkerPool, NestedCallsRunInlineAndErrorsReachTheCaller) {
    WorkerPool pool(4, -1);
    EXPECT_EQ(pool.priority(), -1);
    const ParallelFor parallelFor = pool.asParallelFor();
    std::atomic<int> total{0};
    // The inner call starts while the pool is busy with the outer one, so waiting for free workers
    // could hang. 8 outer times 5 inner runs give 40.
    parallelFor(8, [&](std::size_t) { parallelFor(5, [&](std::size_t) { total.fetch_add(1); }); });
    EXPECT_EQ(total.load(), 40);

    // At priority -1 the caller runs no index, so the exception has to be carried over from a
    // worker thread; left uncaught there it would end the process.
    EXPECT_THROW(pool.parallelFor(100,
                                  [](std::size_t i) {
                                      if (i == 37)
                                          throw std::runtime_error("fault");
                                  }),
                 std::runtime_error);
    // The pool stays usable after a failed round.
    std::atomic<int> after{0};
    pool.parallelFor(10, [&](std::size_t) { after.fetch_add(1); });
    EXPECT_EQ(after.load(), 10);
}

} // namespace
} // namespace aledec
