#include "core/KerRandom.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>

#if defined(__x86_64__) && defined(__GNUC__)
#define KERNO_WIDE_RENEW 1
#else
#define KERNO_WIDE_RENEW 0
#endif

namespace kerno {

namespace {
// The 64-bit Mersenne twister: the numbers of std::mt19937_64 for the same
// seed, its state renewed and tempered a block at a time in plain loops, as
// a bootstrap draws millions of numbers in a row.
class TMersenneTwister64 {
public:
    explicit TMersenneTwister64(std::uint64_t s) { seed(s); }
    void seed(std::uint64_t s) {
        FState[0] = s;
        for (int i = 1; i < N; ++i)
            FState[i] = 6364136223846793005ULL * (FState[i - 1] ^ (FState[i - 1] >> 62)) + static_cast<std::uint64_t>(i);
        FNext = N;
    }
    std::uint64_t operator()() {
        if (FNext == N) Renew();
        return FOut[FNext++];
    }
    // Hands the next `count` numbers to `take` in order, a block at a time.
    template <class TTake>
    void Take(std::size_t count, TTake take) {
        while (count > 0) {
            if (FNext == N) Renew();
            const std::size_t k = std::min(count, static_cast<std::size_t>(N - FNext));
            const std::uint64_t* const block = FOut + FNext;
            FNext += static_cast<int>(k);
            count -= k;
            for (std::size_t i = 0; i < k; ++i) take(block[i]);
        }
    }

private:
    static constexpr int N = 312, M = 156;
    static std::uint64_t Twist(std::uint64_t high, std::uint64_t low, std::uint64_t far) {
        const std::uint64_t y = (high & 0xFFFFFFFF80000000ULL) | (low & 0x7FFFFFFFULL);
        return far ^ (y >> 1) ^ ((0 - (y & 1)) & 0xB5026F5AA96619E9ULL);
    }
    // Kept out of line, so that the rest of a draw is inlined where it is
    // made. Processors with wider vectors take a version made for them, of
    // the same integer steps (chosen here rather than by the loader, which
    // a sanitiser's runtime does not survive).
    [[gnu::noinline]] void Renew() {
#if KERNO_WIDE_RENEW
        static const bool wide = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
        if (wide) {
            RenewWide();
            return;
        }
#endif
        RenewSteps();
    }
#if KERNO_WIDE_RENEW
    [[gnu::target("avx2")]] void RenewWide() { RenewSteps(); }
#endif
    [[gnu::always_inline]] void RenewSteps() {
        for (int i = 0; i < N - M; ++i) FState[i] = Twist(FState[i], FState[i + 1], FState[i + M]);
        // The last word twists with the renewed first: a copy of it behind
        // the last makes the second half one loop of even length, which the
        // compiler turns into vector code as the first.
        FState[N] = FState[0];
        for (int i = N - M; i < N; ++i) FState[i] = Twist(FState[i], FState[i + 1], FState[i + M - N]);
        for (int i = 0; i < N; ++i) {
            std::uint64_t z = FState[i];
            z ^= (z >> 29) & 0x5555555555555555ULL;
            z ^= (z << 17) & 0x71D67FFFEDA60000ULL;
            z ^= (z << 37) & 0xFFF7EEE000000000ULL;
            FOut[i] = z ^ (z >> 43);
        }
        FNext = 0;
    }
    std::uint64_t FState[N + 1]{};
    std::uint64_t FOut[N];
    int FNext = N;
};

struct TRandomState {
    std::mutex Lock;  // an optimisation run draws on its worker thread
    TMersenneTwister64 Generator{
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

int TRandomDraws::Int(int n) {
    std::int32_t drawn = 0;
    Ints(n, {&drawn, 1});
    return drawn;
}

// Uniform(s) * n with the two factors of a power of two and n multiplied
// first, which is exact, so the product rounds just the same.
void TRandomDraws::Ints(int n, std::span<std::int32_t> out) {
    if (n <= 0) {
        std::fill(out.begin(), out.end(), 0);
        return;
    }
    const double scale = 0x1.0p-53 * n;
    std::int32_t* next = out.data();
    State().Generator.Take(out.size(), [&](std::uint64_t x) {
        *next++ = static_cast<std::int32_t>(static_cast<double>(x >> 11) * scale);
    });
}

struct TRandomCheckpoint::TSaved {
    TMersenneTwister64 Generator;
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
