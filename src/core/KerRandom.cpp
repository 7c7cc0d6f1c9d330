#include "core/KerRandom.h"

#include <chrono>
#include <cmath>
#include <mutex>
#include <random>

namespace kerno {

namespace {
struct TRandomState {
    std::mutex Lock;  // an optimisation run draws on its worker thread
    std::mt19937_64 Generator{
        static_cast<std::uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count())};
    // Box-Muller gives two normal draws; the second waits here.
    bool HasSpare = false;
    double Spare = 0;
};

TRandomState& State() {
    static TRandomState state;
    return state;
}

// Built from the raw 64 bits rather than the standard distributions so that a
// seed gives the same numbers with every standard library.
double Uniform(TRandomState& s) { return static_cast<double>(s.Generator() >> 11) * 0x1.0p-53; }
}  // namespace

void SetRandomSeed(std::uint64_t seed) {
    TRandomState& s = State();
    std::lock_guard lock(s.Lock);
    s.Generator.seed(seed);
    s.HasSpare = false;
}

double RandomUniform() {
    TRandomState& s = State();
    std::lock_guard lock(s.Lock);
    return Uniform(s);
}

int RandomInt(int n) {
    if (n <= 0) return 0;
    TRandomState& s = State();
    std::lock_guard lock(s.Lock);
    return static_cast<int>(Uniform(s) * n);
}

TRandomDraws::TRandomDraws() { State().Lock.lock(); }

TRandomDraws::~TRandomDraws() { State().Lock.unlock(); }

int TRandomDraws::Int(int n) { return n <= 0 ? 0 : static_cast<int>(Uniform(State()) * n); }

struct TRandomCheckpoint::TSaved {
    std::mt19937_64 Generator;
    bool HasSpare;
    double Spare;
};

TRandomCheckpoint::TRandomCheckpoint() {
    TRandomState& s = State();
    std::lock_guard lock(s.Lock);
    FSaved = std::make_unique<TSaved>(TSaved{s.Generator, s.HasSpare, s.Spare});
}

TRandomCheckpoint::~TRandomCheckpoint() = default;

void TRandomCheckpoint::Restore() const {
    TRandomState& s = State();
    std::lock_guard lock(s.Lock);
    s.Generator = FSaved->Generator;
    s.HasSpare = FSaved->HasSpare;
    s.Spare = FSaved->Spare;
}

double RandomGaussian(double mean, double sd) {
    TRandomState& s = State();
    std::lock_guard lock(s.Lock);
    double z;
    if (s.HasSpare) {
        s.HasSpare = false;
        z = s.Spare;
    } else {
        double u1;
        do u1 = Uniform(s);
        while (u1 <= 0.0);
        const double u2 = Uniform(s);
        const double r = std::sqrt(-2.0 * std::log(u1));
        const double angle = 2.0 * 3.14159265358979323846 * u2;
        z = r * std::cos(angle);
        s.Spare = r * std::sin(angle);
        s.HasSpare = true;
    }
    return mean + sd * z;
}

}  // namespace kerno
