// The one process-wide random generator: bootstrap draws, the optimiser and
// the expression functions "random" and "randg" all draw from it, so a seed
// set once makes a whole run repeat.
#pragma once
#include <cstdint>
#include <random>

namespace kerno {

// Seeded from the clock on first use.
std::mt19937_64& RandomGenerator();
void SetRandomSeed(std::uint64_t seed);
// Uniform in [0, 1).
double RandomUniform();
// Normal with the given mean and standard deviation.
double RandomGaussian(double mean, double sd);

}  // namespace kerno
