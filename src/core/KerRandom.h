// The one process-wide random generator: bootstrap draws, the optimiser and
// the expression functions "random" and "randg" all draw from it, so a seed
// set once makes a whole run repeat.
#pragma once
#include <cstdint>
#include <memory>
#include <span>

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

// Many whole numbers in a row, the same as RandomInt would give one by one,
// with the generator held meanwhile.
class TRandomDraws {
public:
    TRandomDraws();
    ~TRandomDraws();
    TRandomDraws(const TRandomDraws&) = delete;
    TRandomDraws& operator=(const TRandomDraws&) = delete;
    int Int(int n);
    // As many Int(n) in a row as `out` holds.
    void Ints(int n, std::span<std::int32_t> out);
};

// The generator's state at its making, for going back to when numbers drawn
// ahead of their use are not used after all.
class TRandomCheckpoint {
public:
    TRandomCheckpoint();
    ~TRandomCheckpoint();
    TRandomCheckpoint(const TRandomCheckpoint&) = delete;
    TRandomCheckpoint& operator=(const TRandomCheckpoint&) = delete;
    void Restore() const;

private:
    struct TSaved;
    std::unique_ptr<TSaved> FSaved;
};

}  // namespace kerno
