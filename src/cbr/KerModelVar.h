// The variables of a model in their three roles: conditional variables (the
// situation to predict), response variables (what is predicted) and
// selection criteria (which cases may be used).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cbr/KerCases.h"
#include "cbr/KerFit.h"
#include "cbr/KerTrans.h"
#include "cbr/ModelTypes.h"
#include "cbr/RegCore.h"
#include "core/KerAbstr.h"
#include "core/KerTypes.h"

namespace kerno {

class TKernoModel;
class TKernoTable;
class TVariable;

class TSelectedVar : public TKernoObject {
public:
    // Takes the variable's default transformation.
    explicit TSelectedVar(TVariable* aVariable);
    virtual void Assign(const TSelectedVar& aSelectedVar);

    double Trans(double aValue) const { return kerno::Trans(FTransformation, aValue); }
    double InvTrans(double aValue) const { return kerno::InvTrans(FTransformation, aValue); }
    TVariable* Variable() const { return FVariable; }

    TKerTransform FTransformation = TrNone;
    TVariable* FVariable = nullptr;
    bool FSelected = true;
};

class TConditionalVar : public TSelectedVar {
public:
    // An empty target value of the variable; the weight from its defaults.
    explicit TConditionalVar(TVariable* aVariable);
    static std::unique_ptr<TConditionalVar> CreateLike(const TConditionalVar& other);
    void Assign(const TSelectedVar& aSelectedVar) override;

    // A new variable (or one of another name) gets a fresh empty target.
    void SetVariable(TVariable* Value);
    TValue* Value() const { return FValue.get(); }
    double Weight() const { return FWeight; }
    void SetWeight(double w) { FWeight = w; }

    // Clears the statistics; a nominal variable switches to the category view
    // named by its target value.
    void Reset();
    void AddValu(double aValue);
    double Mean() const;
    double SD() const;
    double Standardize(const TKernoModel& CurModel, double aValue) const;
    // The coordinate of a raw value along this variable in every distance.
    double GetWeightedValue(const TKernoModel& CurModel, double aValue) const;

    double FWeight = 1;
    std::unique_ptr<TValue> FValue;
    double FSum = 0, FSumx2 = 0;
    std::int32_t FN = 0;
    double FMin = 99999, FMax = -99999;
    double FDum = 0;
};

class TResponseVar : public TSelectedVar {
public:
    explicit TResponseVar(TVariable* aVariable);
    static std::unique_ptr<TResponseVar> CreateLike(const TResponseVar& other);
    // Results and arrays are copied; FNCases and FMultStatRec are not.
    void Assign(const TSelectedVar& aSelectedVar) override;

    // One missing entry per case of the model's case list.
    void CreatePredObs(const TKernoModel& CurModel);
    // Entry Index: the case's ID, the current prediction and the case's
    // raw value of this variable.
    void AddPrediction(int Index, std::int32_t anID, double observed);
    // The store is (re)made with nBootstrap entries when its size differs.
    void AddToBootstrap(int index, std::uint32_t nBootstrap);
    // A prediction as its bootstrap store keeps it.
    static float BootstrapValue(double prediction);
    // The limits by the rule; the bias-corrected rule reads FPrediction.
    void MakeCL(double CL_p, TLimitsRule rule = cl_Percentile);
    void CalcAdjR2(TKernoModel& CurModel);
    // -1 when no binary prediction was counted.
    double FractionCorrect() const { return kerno::FractionCorrect(FNCorrect, -1); }

    double FPrediction = MissingFloat();
    double FCorrelation = -99;
    std::int32_t FNCases = 0;
    double FMinCL = 0, FMaxCL = 0;
    double FAdjR2 = 0;
    TConfusion FNCorrect{};
    std::vector<float> FBootstrapAr;  // empty until the first bootstrap
    std::vector<TPredObs> FPredObs;
    double FLogLikelihood = 0;
    TMultStatRec FMultStatRec;
};

class TSelectionVar : public TSelectedVar {
public:
    TSelectionVar(TVariable* aVariable, int AnOper);
    static std::unique_ptr<TSelectionVar> CreateRelative(TVariable* aVariable, int AnOper, double aMean,
                                                         double aRange);
    static std::unique_ptr<TSelectionVar> CreateClass(TVariable* aVariable, int AnOper, const std::string& aClass);
    static std::unique_ptr<TSelectionVar> CreateLike(const TSelectionVar& other);
    // A criterion without variable, joined by "and" (for a free condition).
    static std::unique_ptr<TSelectionVar> CreateLike();
    void Assign(const TSelectedVar& aSelectedVar) override;

    void AddClass(const std::string& aClass);
    bool IsNominal() const { return FClasses != nullptr; }
    const std::vector<std::string>* Classes() const { return FClasses.get(); }

    // Filter text without and with the leading operator. Converting a
    // relative criterion to bounds stores them in FMin and FMax.
    std::string CleanCondition();
    std::string Condition();

    bool ChangeInCrossVal() const;
    // The filter text of a criterion that follows the left-out case: the
    // open interval from its mean (the placeholder) divided by the range
    // factor to the mean times the factor. Empty when the criterion's text
    // has another form.
    std::string CrossValIntervalText() const;
    // The criterion in the user's words, with the variable's full name and
    // the numbers the filter compares with ("... within a factor 10 of 0.39,
    // from 0.039 to 3.9"); no placeholder or internal name.
    std::string Describe() const;
    // Whether the filter text of this criterion depends on a placeholder the
    // user never sees.
    bool HasPlaceholder() const { return !CrossValIntervalText().empty(); }
    // Placeholder name of this criterion's mean in a filter text.
    std::string GetMeanName() const;
    bool GetFilterVar(std::string& aName, double*& PVar);
    // Takes the value of record anID as class or mean when the criterion
    // follows cross-validation; returns whether it does.
    bool SetCrossVal(std::int32_t anID, TKernoTable& table);

    double FRelRange = MissingFloat();
    double FMeanValue = MissingFloat();
    double FMin = MissingFloat(), FMax = MissingFloat();
    std::unique_ptr<std::vector<std::string>> FClasses;
    std::string FCondition;
    TLogOper FOper = loNothing;
    bool FChangeInCrossVal = true;

private:
    std::uint32_t FMeanId;
};

// A number as filter text: 15 significant digits, "E" exponent.
std::string FilterNumberText(double x);

}  // namespace kerno
