#include "core/KerRandom.h"

#include <chrono>
#include <cmath>

namespace kerno {

namespace {
struct TRandomState {
    std::mt19937_64 Generator{static_cast<std::uint64_t>(
        std::chrono::high_resolution_clock::now().time_since_epoch().count())};
    // Box-Muller gives two normal draws; the second waits here.
    bool HasSpare = false;
    double Spare = 0;
};

TRandomState& State() {
    static TRandomState state;
    return state;
}
}  // namespace

std::mt19937_64& RandomGenerator() { return State().Generator; }

void SetRandomSeed(std::uint64_t seed) {
    State().Generator.seed(seed);
    State().HasSpare = false;
}

// Built from the raw 64 bits rather than std::uniform_real_distribution so
// that a seed gives the same numbers with every standard library.
double RandomUniform() { return static_cast<double>(RandomGenerator()() >> 11) * 0x1.0p-53; }

double RandomGaussian(double mean, double sd) {
    TRandomState& s = State();
    double z;
    if (s.HasSpare) {
        s.HasSpare = false;
        z = s.Spare;
    } else {
        double u1;
        do u1 = RandomUniform();
        while (u1 <= 0.0);
        const double u2 = RandomUniform();
        const double r = std::sqrt(-2.0 * std::log(u1));
        const double angle = 2.0 * 3.14159265358979323846 * u2;
        z = r * std::cos(angle);
        s.Spare = r * std::sin(angle);
        s.HasSpare = true;
    }
    return mean + sd * z;
}

}  // namespace kerno
