// The search bound to fields of a model: each parameter drives one field
// through a pointer, and a single whole-valued parameter remembers the
// values already tried.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "optim/CustomCRS.h"

namespace kerno {

// One parameter: a field it drives and the range it may take.
class TKernoPar {
public:
    // Note the order: maximum before minimum; swapped when aMax < aMin.
    TKernoPar(std::string aName, float aMax, float aMin);
    virtual ~TKernoPar() = default;

    virtual void SetValue(float value) = 0;
    virtual float GetValue() const = 0;

    const std::string& Name() const { return FName; }
    float Min() const { return FMin; }
    float Max() const { return FMax; }

protected:
    float FMin;
    float FMax;
    std::string FName;
};

class TDoublePar : public TKernoPar {
public:
    TDoublePar(double* anElement, std::string aName, float aMax, float aMin);
    // Stores x; a missing single becomes MissingFloat.
    void SetValue(float value) override;
    // The value as single; MissingFloat gives the missing single.
    float GetValue() const override;

private:
    double* FElement;
};

class TBytePar : public TKernoPar {
public:
    TBytePar(std::uint8_t* anElement, std::string aName, float aMax, float aMin);
    // Rounds to the nearest whole number (halves to even), within 0..255.
    void SetValue(float value) override;
    float GetValue() const override { return *FElement; }

private:
    std::uint8_t* FElement;
};

class TIntegerPar : public TKernoPar {
public:
    TIntegerPar(std::int32_t* anElement, std::string aName, float aMax, float aMin);
    // Rounds to the nearest whole number (halves to even).
    void SetValue(float value) override;
    float GetValue() const override { return static_cast<float>(*FElement); }

private:
    std::int32_t* FElement;
};

using TKernoParList = std::vector<std::unique_ptr<TKernoPar>>;

class TKerCRSObj : public TCustomCRSObj {
public:
    // Minimises into aGof by default; builds a population of 20 per parameter.
    TKerCRSObj(TKernoParList aParCollection, double* aGof);

    std::string GetParamName(int i) const override;
    void GetParamMinMax(int i, float& Min, float& Max) const override;
    void SetParamValue(int i, float value) override;
    float GetParamValue(int i) const override;
    int GetCount() const override { return static_cast<int>(ParCollection.size()); }

    const TKernoParList& GetParCollection() const { return ParCollection; }

    // Parameters `lower` and `upper` (which share their bounds) are the two
    // ends of an interval: a point that crosses them is evaluated, stored and
    // logged with the two values exchanged.
    void OrderPair(int lower, int upper);
    void ConstrainTrial() override;

protected:
    TKernoPar& Par(int i) const;

    TKernoParList ParCollection;

private:
    std::vector<std::pair<int, int>> FOrderedPairs;
};

// A value tried by TSingleDiscrete and what it scored.
struct TDiscrRec {
    std::int32_t key;
    float gof;
};

// For one whole-valued parameter: a value tried before is not evaluated
// again; its remembered goodness of fit is fed back to the search.
class TSingleDiscrete : public TKerCRSObj {
public:
    TSingleDiscrete(TKernoParList aParCollection, double* aGof);

    double Convergence() override;

    int ParArrayCount() const { return static_cast<int>(ParArray.size()); }
    const TDiscrRec& ParArrayAt(int i) const { return ParArray.at(static_cast<std::size_t>(i)); }

private:
    static std::int32_t KeyOf(float value);

    std::vector<TDiscrRec> ParArray;
    // First goodness of fit stored per key, for the look-up.
    std::unordered_map<std::int32_t, float> FTried;
};

// The search for a parameter list: none for an empty list, a TSingleDiscrete
// when the only parameter is whole-valued, else a TKerCRSObj.
std::unique_ptr<TKerCRSObj> NewCRSFor(TKernoParList aParCollection, double* aGof);

}  // namespace kerno
