/*
 * Binds named model values of three storage types to the search, and builds the search used for
 * them. Each parameter converts floats to its storage: doubles carry missing values across, while
 * bytes and 32-bit integers round and clamp, and NaN leaves them unchanged. TKerCRSObj minimizes
 * by default and swaps ordered pairs after each new point. TSingleDiscrete remembers results by
 * rounded value when there is a single parameter, and NewCRSFor chooses between the two.
 */
#include "optim/KerCrs.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <utility>

#include "core/KerTypes.h"

namespace kerno {

namespace {
// Halves to even, as the current rounding mode does; NaN gives nothing.
bool RoundToWhole(float value, double low, double high, double& result) {
    if (std::isnan(value)) return false;
    result = std::clamp(std::nearbyint(static_cast<double>(value)), low, high);
    return true;
}
}  // namespace

TKernoPar::TKernoPar(std::string aName, float aMax, float aMin) : FMin(aMin), FMax(aMax), FName(std::move(aName)) {
    // Bounds given in reverse order are swapped, so Min never exceeds Max.
    if (aMax < aMin) std::swap(FMin, FMax);
}

TDoublePar::TDoublePar(double* anElement, std::string aName, float aMax, float aMin)
    : TKernoPar(std::move(aName), aMax, aMin), FElement(anElement) {}

void TDoublePar::SetValue(float value) {
    *FElement = IsMissingSingle(value) ? MissingFloat() : value;
}

float TDoublePar::GetValue() const {
    return IsMissingFloat(*FElement) ? MissingSingle() : static_cast<float>(*FElement);
}

TBytePar::TBytePar(std::uint8_t* anElement, std::string aName, float aMax, float aMin)
    : TKernoPar(std::move(aName), aMax, aMin), FElement(anElement) {}

void TBytePar::SetValue(float value) {
    double v;
    // A value of 300.4 is stored as 255 and -2 as 0, while a NaN leaves the byte untouched.
    if (RoundToWhole(value, 0, 255, v)) *FElement = static_cast<std::uint8_t>(v);
}

TIntegerPar::TIntegerPar(std::int32_t* anElement, std::string aName, float aMax, float aMin)
    : TKernoPar(std::move(aName), aMax, aMin), FElement(anElement) {}

void TIntegerPar::SetValue(float value) {
    double v;
    // The smallest integer is the missing Integer; keep clear of it.
    if (RoundToWhole(value, INT32_MIN + 1.0, INT32_MAX, v)) *FElement = static_cast<std::int32_t>(v);
}

TKerCRSObj::TKerCRSObj(TKernoParList aParCollection, double* aGof) : ParCollection(std::move(aParCollection)) {
    FGof = aGof;
    // Minimizing with 20 members per parameter, so 3 parameters give a population of 60.
    FMinimize = true;
    SetNVase(20);
}

TKernoPar& TKerCRSObj::Par(int i) const {
    if (i < 0 || i >= GetCount()) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "Parameter index (%d) out of range", i);
        throw EKernoError(buf);
    }
    return *ParCollection[static_cast<std::size_t>(i)];
}

std::string TKerCRSObj::GetParamName(int i) const {
    return Par(i).Name();
}

void TKerCRSObj::GetParamMinMax(int i, float& Min, float& Max) const {
    const TKernoPar& p = Par(i);
    Min = p.Min();
    Max = p.Max();
}

void TKerCRSObj::SetParamValue(int i, float value) {
    Par(i).SetValue(value);
}

float TKerCRSObj::GetParamValue(int i) const {
    return Par(i).GetValue();
}

void TKerCRSObj::OrderPair(int lower, int upper) {
    // Both indices are checked here, so a bad pair throws at once rather than during the search.
    Par(lower);
    Par(upper);
    FOrderedPairs.emplace_back(lower, upper);
}

void TKerCRSObj::ConstrainTrial() {
    for (const auto& [lower, upper] : FOrderedPairs) {
        const float a = GetParamValue(lower), b = GetParamValue(upper);
        // A missing end leaves nothing to order.
        if (std::isnan(a) || std::isnan(b) || a <= b) continue;
        // The two values are exchanged, so a trial with lower 5 and upper 3 becomes 3 and 5. Pairs
        // are handled in the order they were added.
        SetParamValue(lower, b);
        SetParamValue(upper, a);
    }
}

TSingleDiscrete::TSingleDiscrete(TKernoParList aParCollection, double* aGof)
    : TKerCRSObj(std::move(aParCollection), aGof) {
    ParArray.reserve(5000);
}

std::int32_t TSingleDiscrete::KeyOf(float value) {
    if (std::isnan(value)) return MissingInteger;
    return static_cast<std::int32_t>(std::clamp(std::nearbyint(static_cast<double>(value)), -2147483648.0, 2147483647.0));
}

double TSingleDiscrete::Convergence() {
    // The memory is keyed on one parameter; with more it would feed back
    // results of other parameter sets.
    if (GetCount() != 1 || FGof == nullptr) return TKerCRSObj::Convergence();

    if (!ParArray.empty()) {
        TDiscrRec& last = ParArray.back();
        last.gof = static_cast<float>(*FGof);
        // The value just evaluated is the last key recorded, and try_emplace keeps the first
        // result seen for a key.
        FTried.try_emplace(last.key, last.gof);
    }
    double result;
    std::int32_t key;
    // When the next point's key already has a result, that result is fed back as if evaluated and
    // the search moves on. After 10 passes, or when convergence reaches 0, the caller evaluates
    // the value even though it was tried.
    for (int passes = 1;; ++passes) {
        result = TKerCRSObj::Convergence();
        key = KeyOf(GetParamValue(0));
        auto tried = FTried.find(key);
        if (tried == FTried.end() || passes >= 10) break;
        *FGof = tried->second;
        if (result == 0) break;
    }
    // This entry's result is filled in on the next call, once the caller has evaluated the value.
    ParArray.push_back({key, 0.0f});
    return result;
}

std::unique_ptr<TKerCRSObj> NewCRSFor(TKernoParList aParCollection, double* aGof) {
    if (aParCollection.empty()) return nullptr;
    // A lone whole-number parameter takes the same values often, so it gets the search with the
    // result memory.
    if (aParCollection.size() == 1 && dynamic_cast<const TDoublePar*>(aParCollection.front().get()) == nullptr)
        return std::make_unique<TSingleDiscrete>(std::move(aParCollection), aGof);
    return std::make_unique<TKerCRSObj>(std::move(aParCollection), aGof);
}

}  // namespace kerno
