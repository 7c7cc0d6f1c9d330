// The one process-wide random generator: bootstrap draws, the optimiser and
// the expression functions all draw from it, so a fixed seed repeats a run.
#pragma once
#include <cstdint>

namespace kerno {

// Restarts the generator from a known state (tests, command line --seed).
void SetRandomSeed(std::uint64_t seed);
// Uniform in [0, 1); never returns 1.
double RandomUniform();
// Uniform whole number in 0..n-1; 0 when n <= 0.
int RandomInt(int n);

}  // namespace kerno
