/*
 * Checks the parallel loop helpers. ParallelFor hands each index to a callback together with a
 * worker number, and WorkersFor reports how many workers a loop of a given size gets under the
 * SetThreadCount setting. An error thrown by a piece comes back to the caller. Each test pins the
 * thread count with a scope object so the tests after it start from the default setting.
 */
#include "core/KerParallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

using namespace kerno;

namespace {

// On exit it calls SetThreadCount(0), after which ThreadCount() is at least one, so a failed
// assertion cannot leave a fixed count behind for other tests.
struct ThreadCountScope {
    explicit ThreadCountScope(int n) { SetThreadCount(n); }
    ~ThreadCountScope() { SetThreadCount(0); }
};

}  // namespace

TEST(Parallel, EveryIndexRunsOnceOnItsOwnWorker) {
    for (int threads : {1, 2, 7}) {
        ThreadCountScope scope(threads);
        const int n = 1000;
        const int workers = WorkersFor(n);
        EXPECT_EQ(workers, threads);
        std::vector<int> runs(n, 0);
        // Plain counters per worker: a worker running two pieces at once
        // would show as a race under the thread sanitizer.
        std::vector<long> perWorker(static_cast<size_t>(workers), 0);
        ParallelFor(n, [&](int i, int w) {
            ASSERT_GE(w, 0);
            ASSERT_LT(w, workers);
            ++runs[static_cast<size_t>(i)];
            perWorker[static_cast<size_t>(w)] += i;
        });
        long total = 0;
        for (long s : perWorker) total += s;
        // Indices 0 to 999 sum to 1000 * 999 / 2 = 499500, whichever workers ran them.
        EXPECT_EQ(total, static_cast<long>(n) * (n - 1) / 2) << threads;
        for (int r : runs) ASSERT_EQ(r, 1) << threads;
    }
}

TEST(Parallel, WorkersFollowTheSettingAndNestedWorkStaysOnItsWorker) {
    ThreadCountScope scope(4);
    EXPECT_EQ(ThreadCount(), 4);
    // With four threads, three pieces get three workers and zero pieces still get one.
    EXPECT_EQ(WorkersFor(3), 3);
    EXPECT_EQ(WorkersFor(0), 1);
    std::atomic<int> nestedWorkers{0};
    // A loop started inside a worker gets one worker, so four pieces add up to 4, not 16.
    ParallelFor(4, [&](int, int) { nestedWorkers.fetch_add(WorkersFor(100)); });
    EXPECT_EQ(nestedWorkers.load(), 4);
    SetThreadCount(0);
    EXPECT_GE(ThreadCount(), 1);
}

TEST(Parallel, TheLowestFailingIndexIsRaisedAfterAllStop) {
    for (int threads : {1, 2, 7}) {
        ThreadCountScope scope(threads);
        try {
            ParallelFor(200, [&](int i, int) {
                // Two pieces fail, and whichever thread throws first, the caller must see the
                // error of index 37.
                if (i == 37 || i == 120) throw std::runtime_error("piece " + std::to_string(i));
            });
            FAIL() << "no exception";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "piece 37") << threads;
        }
    }
}
