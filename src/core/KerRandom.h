// The one process-wide random generator: bootstrap draws, the optimiser and
// the expression functions "random" and "randg" all draw from it, so a seed
// set once makes a whole run repeat.
#pragma once
#include <cstdint>

namespace kerno {

// Restarts the generator from a known state (tests, command line --seed);
// until then it is seeded from the clock.
void SetRandomSeed(std::uint64_t seed);
// Uniform in [0, 1); never returns 1.
double RandomUniform();
// Uniform whole number in 0..n-1; 0 when n <= 0.
int RandomInt(int n);
// Normal with the given mean and standard deviation.
double RandomGaussian(double mean, double sd);

}  // namespace kerno
