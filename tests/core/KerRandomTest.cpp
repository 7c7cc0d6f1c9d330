// The generator gives the numbers of the standard library's 64-bit Mersenne
// twister: a seed means the same draws as in every earlier version.
#include "core/KerRandom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

using namespace kerno;

namespace {

// What each call makes of the standard engine's numbers.
struct TReference {
    std::mt19937_64 Engine;
    bool HasSpare = false;
    double Spare = 0;
    explicit TReference(std::uint64_t seed) : Engine(seed) {}
    double Uniform() { return static_cast<double>(Engine() >> 11) * 0x1.0p-53; }
    int Int(int n) { return n <= 0 ? 0 : static_cast<int>(Uniform() * n); }
    double Gaussian(double mean, double sd) {
        double z;
        if (HasSpare) {
            HasSpare = false;
            z = Spare;
        } else {
            double u1;
            do u1 = Uniform();
            while (u1 <= 0.0);
            const double u2 = Uniform();
            const double r = std::sqrt(-2.0 * std::log(u1));
            const double angle = 2.0 * 3.14159265358979323846 * u2;
            z = r * std::cos(angle);
            Spare = r * std::sin(angle);
            HasSpare = true;
        }
        return mean + sd * z;
    }
};

}  // namespace

TEST(RandomGenerator, SameNumbersAsTheStandardMersenneTwister) {
    for (std::uint64_t seed : {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{5489}, std::uint64_t{0xFFFFFFFFFFFFFFFF},
                               std::uint64_t{1702345678901234567}}) {
        SCOPED_TRACE(std::to_string(seed));
        SetRandomSeed(seed);
        TReference ref(seed);
        // Long enough to renew the state many times, with every kind of call
        // in between.
        for (int round = 0; round < 40; ++round) {
            ASSERT_EQ(RandomUniform(), ref.Uniform());
            for (int n : {1, 2, 7, 1000, 2147483647, 0, -3}) ASSERT_EQ(RandomInt(n), ref.Int(n));
            ASSERT_EQ(RandomGaussian(2, 3), ref.Gaussian(2, 3));
            {
                TRandomDraws draws;
                for (int i = 0; i < 211; ++i) ASSERT_EQ(draws.Int(493), ref.Int(493));
            }
        }
    }
}

TEST(RandomGenerator, ManyWholeNumbersAtOnceAsOneByOne) {
    SetRandomSeed(17);
    TReference ref(17);
    // Runs shorter and longer than a block of the state, from every offset.
    for (std::size_t length : {0, 1, 2, 311, 312, 313, 1000, 5001}) {
        for (int n : {1, 7, 493, 2147483647, 0, -3}) {
            SCOPED_TRACE(std::to_string(length) + " of " + std::to_string(n));
            ASSERT_EQ(RandomUniform(), ref.Uniform());
            std::vector<std::int32_t> drawn(length, -1);
            {
                TRandomDraws draws;
                draws.Ints(n, drawn);
            }
            for (std::int32_t d : drawn) ASSERT_EQ(d, ref.Int(n));
        }
    }
    ASSERT_EQ(RandomUniform(), ref.Uniform());
}

TEST(RandomGenerator, CheckpointGivesTheSameNumbersAgain) {
    SetRandomSeed(3);
    for (int i = 0; i < 300; ++i) RandomUniform();  // the state renews in between
    const TRandomCheckpoint checkpoint;
    std::vector<double> first;
    for (int i = 0; i < 1000; ++i) first.push_back(RandomUniform());
    checkpoint.Restore();
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(RandomUniform(), first[static_cast<size_t>(i)]) << i;
}
