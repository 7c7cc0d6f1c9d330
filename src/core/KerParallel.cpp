/*
 * Keeps the thread-count setting and spreads an index range over threads. ParallelFor hands out
 * indices from one shared atomic counter, so each thread takes the next unclaimed index until all
 * are taken or one call has thrown, and the calling thread works as worker 0. A thread-local flag
 * marks threads running such work, so WorkersFor gives 1 there and nested loops run inline.
 */
#include "core/KerParallel.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace kerno {

namespace {

std::atomic<int> gThreadCount{0};
thread_local bool tInsideWork = false;

int CoreCount() {
    const unsigned cores = std::thread::hardware_concurrency();
    // hardware_concurrency may report 0 when unknown, which counts as one core; more cores than
    // MaxThreadCount are capped to it.
    return cores == 0 ? 1 : static_cast<int>(std::min(cores, static_cast<unsigned>(MaxThreadCount)));
}

}  // namespace

void SetThreadCount(int n) { gThreadCount.store(std::clamp(n, 0, MaxThreadCount)); }

int ThreadCount() {
    const int n = gThreadCount.load();
    return n > 0 ? n : CoreCount();
}

int WorkersFor(int n) {
    if (tInsideWork || n <= 1) return 1;
    return std::min(ThreadCount(), n);
}

void ParallelFor(int n, const std::function<void(int index, int worker)>& work) {
    if (n <= 0) return;
    const int workers = WorkersFor(n);
    std::atomic<int> next{0};
    std::atomic<bool> failed{false};
    std::mutex errorLock;
    // INT_MAX lets the first throw always be kept; a later one replaces it only with a lower
    // index.
    int errorIndex = INT_MAX;
    std::exception_ptr error;
    auto run = [&](int worker) {
        // Restored afterwards, because run(0) executes on the caller, which may itself be a worker
        // of an outer loop.
        const bool wasInside = tInsideWork;
        tInsideWork = true;
        for (;;) {
            if (failed.load(std::memory_order_relaxed)) break;
            const int i = next.fetch_add(1, std::memory_order_relaxed);
            if (i >= n) break;
            try {
                work(i, worker);
            } catch (...) {
                std::lock_guard<std::mutex> lock(errorLock);
                if (i < errorIndex) {
                    errorIndex = i;
                    error = std::current_exception();
                }
                failed.store(true, std::memory_order_relaxed);
            }
        }
        tInsideWork = wasInside;
    };
    std::vector<std::thread> threads;
    threads.reserve(static_cast<std::size_t>(workers - 1));
    try {
        for (int w = 1; w < workers; ++w) threads.emplace_back(run, w);
    } catch (...) {
        // No thread to be had: the ones started and this one do the work.
    }
    run(0);
    for (auto& t : threads) t.join();
    // Raised only after every thread has joined, as they all use these locals by reference.
    if (error) std::rethrow_exception(error);
}

}  // namespace kerno
