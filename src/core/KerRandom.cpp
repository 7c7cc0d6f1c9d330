#include "core/KerRandom.h"

#include <chrono>
#include <mutex>
#include <random>

namespace kerno {

namespace {
// An optimisation run draws on its worker thread while the GUI may draw too.
std::mutex& RandomMutex() {
    static std::mutex m;
    return m;
}
std::mt19937_64& Engine() {
    static std::mt19937_64 engine(
        static_cast<std::uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count()));
    return engine;
}
}  // namespace

void SetRandomSeed(std::uint64_t seed) {
    std::lock_guard lock(RandomMutex());
    Engine().seed(seed);
}

double RandomUniform() {
    std::lock_guard lock(RandomMutex());
    // 53 random bits scaled by 2^-53: exactly representable, strictly below 1.
    return static_cast<double>(Engine()() >> 11) * 0x1.0p-53;
}

int RandomInt(int n) {
    if (n <= 0) return 0;
    std::lock_guard lock(RandomMutex());
    std::uniform_int_distribution<int> dist(0, n - 1);
    return dist(Engine());
}

}  // namespace kerno
