/*
 * Runs a controlled random search over a population of parameter sets that the caller evaluates
 * one at a time. Each Convergence call records the result left in the goodness-of-fit reference
 * for the values last written, then writes the next values to try. The first VaseSize calls fill
 * the members with random points. Later calls replace the worst member whenever a result beats it,
 * and write a trial reflected through the centroid of a random subset. The indices of the best and
 * worst members are kept up to date. Ranking reorders the members on demand, and a text log gets
 * one line per evaluation.
 */
#include "optim/CustomCRS.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <limits>
#include <numeric>
#include <system_error>

#include "core/KerRandom.h"
#include "core/KerStr.h"
#include "core/KerTypes.h"

namespace kerno {

namespace {
// The population size is the parameter count times the members per parameter, clamped to these
// bounds: 3 parameters at 20 each give 60 members, 1 parameter at 5 gives 8, and 2000 parameters
// at 20 are cut to 30000.
constexpr int MinVaseSize = 8;
constexpr int MaxVaseSize = 30000;
// Reflections tried for one trial before the last attempt's values are kept.
constexpr int MaxAttempts = 100;

// Sixteen characters hold any 32-bit int with its sign, so to_chars cannot run out of room.
std::string IntText(int value) {
    char buf[16];
    char* end = std::to_chars(buf, buf + sizeof buf, value).ptr;
    return std::string(buf, end);
}

bool UsableBounds(float A, float B) {
    return std::isfinite(A) && std::isfinite(B);
}

// A tab or line break in a name would shift the log's columns.
std::string LogSafe(std::string text) {
    for (char& c : text)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    return text;
}
}  // namespace

TCustomCRSObj::TCustomCRSObj() : LastConvergence(MissingFloat()) {}

TCustomCRSObj::~TCustomCRSObj() {
    CloseLog();
}

std::string TCustomCRSObj::GetParamName(int i) const {
    return "par" + IntText(i);
}

void TCustomCRSObj::SetNVase(int Value) {
    FnVase = std::max(Value, 5);
    Reset();
}

double TCustomCRSObj::FailedGof() const {
    // Minimizing, the largest double is the worst possible value; maximizing, the lowest is. A
    // real result equal to it would be taken for a failure.
    return FMinimize ? std::numeric_limits<double>::max() : std::numeric_limits<double>::lowest();
}

void TCustomCRSObj::BuildPopulation() {
    CheckParams();
    // A negative count is treated as none, and with no parameters the population stays empty
    // rather than taking the minimum size.
    int count = std::max(GetCount(), 0);
    // The product is formed in 64 bits, so a large count times FnVase cannot overflow before
    // clamping.
    long long n = static_cast<long long>(count) * FnVase;
    int size = count == 0 ? 0 : static_cast<int>(std::clamp<long long>(n, MinVaseSize, MaxVaseSize));
    // Storage is reallocated and zeroed only when its shape changes. Otherwise old members remain
    // and are overwritten as the search refills them.
    if (count != ParCount || size != FVaseSize) {
        ParCount = count;
        FVaseSize = size;
        FVaseGof.assign(static_cast<std::size_t>(size), 0.0);
        FVasePar.assign(static_cast<std::size_t>(size) * static_cast<std::size_t>(count), 0.0f);
    }
    MeanSet.assign(static_cast<std::size_t>(size), false);
}

void TCustomCRSObj::Reset() {
    BuildPopulation();
    MaxVase = 0;
    MinVase = 0;
    FIter = 0;
    FSorted = false;
    LastConvergence = MissingFloat();
    if (ParCount == 0) return;
    // These random values become member 0, and the caller evaluates them before the first
    // Convergence call records their result.
    RandomPoint();
    CopyParamsTo(0);
}

void TCustomCRSObj::RandomPoint() {
    for (int i = 0; i < ParCount; ++i) {
        float A, B;
        GetParamMinMax(i, A, B);
        // A parameter without bounds keeps its value.
        if (!UsableBounds(A, B)) continue;
        SetParamValue(i, static_cast<float>(A + RandomUniform() * (static_cast<double>(B) - A)));
    }
    ConstrainTrial();
}

void TCustomCRSObj::CopyParamsTo(int k) {
    for (int i = 0; i < ParCount; ++i) FVasePar[Offset(k) + static_cast<std::size_t>(i)] = GetParamValue(i);
    FSorted = false;
}

void TCustomCRSObj::CopyMemberToParams(int k) {
    for (int i = 0; i < ParCount; ++i) SetParamValue(i, VasePar(k, i));
}

bool TCustomCRSObj::MapIntoBounds(double& u, double A, double B) {
    // NaN fails every comparison, so without this check it would pass through unmapped and be
    // accepted.
    if (std::isnan(u)) return false;
    // With A = 0 and B = 10 the margin is 0.05. Then u = -3 becomes 7/201 ≈ 0.035, u = -10 becomes
    // exactly 0, and u = -11 becomes -1/201, which is rejected.
    double margin = 0.005 * (B - A);
    if (u < A + margin)
        u = A - (2 * A - B - u) / 201;
    else if (u > B - margin)
        u = B - (2 * B - A - u) / 201;
    return !(u < A || u > B);
}

void TCustomCRSObj::MakeTrialPoint() {
    TryTrialPoints();
    ConstrainTrial();
}

void TCustomCRSObj::TryTrialPoints() {
    const int N = FVaseSize;
    for (int attempt = 0; attempt < MaxAttempts; ++attempt) {
        // m lies in 2..N-3, and each member then joins the subset with chance (m-1)/N. For N = 40
        // and m = 11 about 10 members are averaged. At most N-2 are taken, so at least two stay
        // outside.
        int m = static_cast<int>(RandomUniform() * (N - 4)) + 2;
        std::fill(MeanSet.begin(), MeanSet.end(), false);
        int j = 0;
        for (int k = 0; k < N && j < N - 2; ++k) {
            if (static_cast<int>(RandomUniform() * N) + 1 < m) {
                MeanSet[static_cast<std::size_t>(k)] = true;
                ++j;
            }
        }
        // An empty subset would divide by zero, so one of the first N-1 members is taken instead.
        if (j == 0) {
            MeanSet[static_cast<std::size_t>(RandomUniform() * (N - 1))] = true;
            j = 1;
        }
        // s counts only among the N-j members outside the subset, so the reflected member is never
        // one being averaged.
        int s = static_cast<int>(RandomUniform() * (N - j));
        int reflected = 0;
        for (int k = 0, outside = 0; k < N; ++k) {
            if (MeanSet[static_cast<std::size_t>(k)]) continue;
            if (outside++ == s) {
                reflected = k;
                break;
            }
        }

        // One parameter that cannot be mapped discards the whole attempt. Values already written
        // for earlier parameters are overwritten by the next attempt, or stay after the last.
        bool ok = true;
        for (int i = 0; i < ParCount && ok; ++i) {
            float A, B;
            GetParamMinMax(i, A, B);
            if (!UsableBounds(A, B)) continue;
            double c = 0;
            for (int k = 0; k < N; ++k)
                if (MeanSet[static_cast<std::size_t>(k)]) c += VasePar(k, i);
            c /= j;
            // This is the reflection through the centroid: c = 4 and a member value of 7 give u =
            // 1.
            double u = 2 * c - VasePar(reflected, i);
            if (MapIntoBounds(u, A, B))
                SetParamValue(i, static_cast<float>(u));
            else
                ok = false;
        }
        if (ok) return;
    }
}

double TCustomCRSObj::Convergence() {
    // With no parameters any stored population is emptied and there is nothing to measure.
    if (GetCount() <= 0) {
        if (ParCount != 0) BuildPopulation();
        LastConvergence = MissingFloat();
        return LastConvergence;
    }
    if (FGof == nullptr) throw EKernoError("The search has no goodness-of-fit reference");
    if (ParCount != GetCount()) {
        // The values evaluated were never written by this search.
        Reset();
        return LastConvergence;
    }

    const double raw = *FGof;
    // The log line describes the values just evaluated, so it is built before any new values are
    // written.
    std::string line = IntText(FIter) + '\t';
    for (int i = 0; i < ParCount; ++i) {
        float v = GetParamValue(i);
        line += FormatGeneral(6, IsMissingSingle(v) ? MissingFloat() : v) + '\t';
    }
    line += FormatGeneral(6, raw) + '\n';

    // A missing or non-finite result ranks below everything, so it is the
    // first to be replaced and never counts as the optimum.
    const double g = std::isfinite(raw) ? raw : FailedGof();
    double result = MissingFloat();
    // While filling, member FIter already holds the values just evaluated, copied when they were
    // drawn. Only its result is stored here, and the best and worst indices follow along.
    if (FIter < FVaseSize) {
        FVaseGof[static_cast<std::size_t>(FIter)] = g;
        FSorted = false;
        if (FIter == 0) {
            MaxVase = 0;
            MinVase = 0;
        } else if (IsBetter(g, VaseGof(MaxVase))) {
            MaxVase = FIter;
        } else if (IsBetter(VaseGof(MinVase), g)) {
            MinVase = FIter;
        }
        ++FIter;
        RandomPoint();
        // Once the last member is filled, the new random point is not stored. The next call
        // evaluates it, and it competes for the worst member's place like any trial.
        if (FIter < FVaseSize) CopyParamsTo(FIter);
    } else {
        // A result better than the worst replaces it. The parameters still hold the evaluated
        // values, so they are copied in before new ones are drawn.
        if (IsBetter(g, VaseGof(MinVase))) {
            CopyParamsTo(MinVase);
            FVaseGof[static_cast<std::size_t>(MinVase)] = g;
            if (IsBetter(g, VaseGof(MaxVase))) MaxVase = MinVase;
            // The worst member is found again by a full scan starting from the best, since any
            // other member may now be the worst.
            MinVase = MaxVase;
            for (int k = 0; k < FVaseSize; ++k)
                if (IsBetter(VaseGof(MinVase), VaseGof(k))) MinVase = k;
        }
        MakeTrialPoint();
        ++FIter;
        double best = VaseGof(MaxVase), worst = VaseGof(MinVase);
        // Convergence is the relative spread between best and worst: minimizing with best 2.0 and
        // worst 2.5 gives 0.25. It stays missing when the best is nearly zero or either end is a
        // failed evaluation.
        if (std::fabs(best) >= 1e-6 && best != FailedGof() && worst != FailedGof())
            result = std::fabs((best - worst) / best);
    }
    LastConvergence = result;
    // Logged last, so that a failing log loses no evaluation.
    WriteLog(line);
    return result;
}

double TCustomCRSObj::BestGof() const {
    if (FIter == 0 || FGof == nullptr || FVaseSize == 0) return 0;
    double g = VaseGof(MaxVase);
    return g == FailedGof() ? MissingFloat() : g;
}

double TCustomCRSObj::BestPar(int N) const {
    if (FIter == 0 || FGof == nullptr || N < 0 || N >= ParCount) return 0;
    return VasePar(MaxVase, N);
}

void TCustomCRSObj::SetBestPars() {
    if (FIter == 0 || FVaseSize == 0) return;
    CopyMemberToParams(MaxVase);
    // The reference receives the best result, or missing when that result is a failure, so it
    // matches the values just written.
    if (FGof != nullptr) *FGof = BestGof();
}

void TCustomCRSObj::RankPopulation() {
    // Every store into a member clears FSorted, so ranking is redone only after a change.
    if (FSorted) return;
    const int filled = FilledCount();
    // Only filled members take part: the one being filled keeps its place.
    std::vector<int> order(static_cast<std::size_t>(filled));
    std::iota(order.begin(), order.end(), 0);
    // stable_sort keeps members with equal results in their current order.
    std::stable_sort(order.begin(), order.end(), [this](int a, int b) { return IsBetter(VaseGof(a), VaseGof(b)); });
    std::vector<double> gofs(FVaseGof.begin(), FVaseGof.begin() + filled);
    std::vector<float> pars(FVasePar.begin(), FVasePar.begin() + static_cast<std::ptrdiff_t>(Offset(filled)));
    for (int k = 0; k < filled; ++k) {
        int from = order[static_cast<std::size_t>(k)];
        FVaseGof[static_cast<std::size_t>(k)] = gofs[static_cast<std::size_t>(from)];
        std::copy_n(pars.begin() + static_cast<std::ptrdiff_t>(Offset(from)), ParCount,
                    FVasePar.begin() + static_cast<std::ptrdiff_t>(Offset(k)));
    }
    // After ranking, the best member is first and the worst is last of the filled ones, so both
    // indices are reset to those positions.
    if (filled > 0) {
        MaxVase = 0;
        MinVase = filled - 1;
    }
    FSorted = true;
}

double TCustomCRSObj::NthBestGOF(int NthBest) {
    if (FIter == 0 || FGof == nullptr || NthBest < 0 || NthBest >= FilledCount()) return 0;
    // Ranking moves members, so an index obtained earlier, for example from GetMaxVase, may no
    // longer name the same member.
    RankPopulation();
    double g = VaseGof(NthBest);
    return g == FailedGof() ? MissingFloat() : g;
}

double TCustomCRSObj::NthBestPar(int NthBest, int N) {
    if (FIter == 0 || FGof == nullptr || NthBest < 0 || NthBest >= FilledCount() || N < 0 || N >= ParCount)
        return 0;
    RankPopulation();
    return VasePar(NthBest, N);
}

void TCustomCRSObj::SetNthBestPars(int NthBest) {
    if (FIter == 0 || NthBest < 0 || NthBest >= FilledCount()) return;
    RankPopulation();
    CopyMemberToParams(NthBest);
    if (FGof != nullptr) *FGof = NthBestGOF(NthBest);
}

double TCustomCRSObj::GetCurrentMinParam(int i) const {
    double m = 1e30;
    if (i < 0 || i >= ParCount) return m;
    for (int k = 0; k < FilledCount(); ++k)
        if (VasePar(k, i) < m) m = VasePar(k, i);
    return m;
}

double TCustomCRSObj::GetCurrentMaxParam(int i) const {
    double m = -1e30;
    if (i < 0 || i >= ParCount) return m;
    for (int k = 0; k < FilledCount(); ++k)
        if (VasePar(k, i) > m) m = VasePar(k, i);
    return m;
}

void TCustomCRSObj::CloseLog() {
    if (FTextFile != nullptr) std::fclose(FTextFile);
    FTextFile = nullptr;
}

void TCustomCRSObj::SetFileName(const std::string& Value) {
    CloseLog();
    FFileName.clear();
    if (Value.empty()) return;
    // Mode "w" replaces any existing file of that name.
    FTextFile = std::fopen(Value.c_str(), "w");
    if (FTextFile == nullptr) {
        // errno is read at once, before another call can change it.
        std::string reason = std::error_code(errno, std::generic_category()).message();
        throw EKernoError("Cannot create the log file \"" + Value + "\": " + reason);
    }
    FFileName = Value;
    std::string header = "iter\t";
    // Header names come from GetCount, the derived class's current parameters, not from ParCount.
    for (int i = 0; i < GetCount(); ++i) header += LogSafe(GetParamName(i)) + '\t';
    header += "goodness-of-fit\n";
    WriteLog(header);
}

void TCustomCRSObj::WriteLog(const std::string& text) {
    if (FTextFile == nullptr) return;
    // errno is cleared so that a stale value is not reported for a failure that did not set it.
    errno = 0;
    if (std::fputs(text.c_str(), FTextFile) == EOF || std::fflush(FTextFile) == EOF) {
        std::string reason = errno != 0 ? std::error_code(errno, std::generic_category()).message() : "write failed";
        std::string name = FFileName;
        // Stop logging: one report of the failure, and the search can go on.
        CloseLog();
        FFileName.clear();
        throw EKernoError("Cannot write to the log file \"" + name + "\": " + reason);
    }
}

}  // namespace kerno
