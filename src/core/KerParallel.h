// Work split over the machine's cores. Results never depend on the number of
// threads: the work for each index writes its own slot, and the caller
// combines the slots in index order afterwards.
#pragma once
#include <functional>

namespace kerno {

// The most threads a setting may ask for.
inline constexpr int MaxThreadCount = 256;
// The threads parallel work may use, from the command line's --threads or
// the options; 0 means one per core. Above MaxThreadCount counts as it.
void SetThreadCount(int n);
// The number in effect, at least 1.
int ThreadCount();
// The threads ParallelFor would use for n pieces of work: ThreadCount(), but
// no more than n, at least 1, and 1 inside a piece of parallel work (work
// nested in a worker runs on that worker instead of multiplying threads).
int WorkersFor(int n);

// Runs work(index, worker) for every index in [0, n) on WorkersFor(n)
// threads, the calling thread being one of them, and waits for all. The worker
// number is below WorkersFor(n) and no two calls with the same number run at
// once, so scratch space kept per worker needs no lock. When a call throws, no
// new index starts and the exception of the lowest index that threw is raised
// here once the others have returned.
void ParallelFor(int n, const std::function<void(int index, int worker)>& work);

}  // namespace kerno
