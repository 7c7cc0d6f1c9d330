/*
 * Models the three roles a variable plays in a model, over a shared base that holds the variable,
 * its transformation and a selected flag. A conditional variable is cleared by Reset and fed
 * transformed values through AddValu; Standardize and GetWeightedValue then scale a raw value by
 * the model's standardisation and the weight. A response variable keeps one prediction per case in
 * FPredObs and one per bootstrap run in FBootstrapAr; MakeCL and CalcAdjR2 summarise them
 * afterwards. A selection criterion turns bounds, a relative range or a class list into filter
 * text. Under cross-validation its mean stands in that text as a per-object placeholder, which
 * SetCrossVal updates for each left-out case. Each CreateLike copies through Assign.
 */
#include "cbr/KerModelVar.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>

#include "cbr/KerModel.h"
#include "core/KerStr.h"
#include "core/KerTable.h"

namespace kerno {

namespace {
// Spreads and means at or below this count as zero.
constexpr double kTiny = 1e-30;
bool Present(double v) { return !IsMissingFloat(v); }

bool SameText(const std::string& a, const std::string& b) { return CompareText(a, b) == 0; }
}  // namespace

std::string FilterNumberText(double x) {
    std::string s = FormatGeneral(15, x);
    const auto e = s.find('e');
    // Text without an exponent is returned as formatted.
    if (e == std::string::npos) return s;
    // 1e-30 reads as 1E-30: no plus sign, no leading zeros in the exponent.
    std::string mantissa = s.substr(0, e), exponent = s.substr(e + 1);
    std::string sign;
    if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-')) {
        if (exponent[0] == '-') sign = "-";
        exponent.erase(0, 1);
    }
    // The leading zeros go, but at least one digit stays. An exponent of "-05" becomes sign "-"
    // and "5", giving "1E-5"; an exponent of "00" keeps "0".
    exponent.erase(0, std::min(exponent.find_first_not_of('0'), exponent.size() - 1));
    return mantissa + "E" + sign + exponent;
}

TSelectedVar::TSelectedVar(TVariable* aVariable) : FVariable(aVariable) {
    // Without a variable the transformation stays TrNone.
    if (aVariable) FTransformation = aVariable->Defaults.Transformation;
}

void TSelectedVar::Assign(const TSelectedVar& a) {
    FSelected = a.FSelected;
    FVariable = a.FVariable;
    FTransformation = a.FTransformation;
}

TConditionalVar::TConditionalVar(TVariable* aVariable) : TSelectedVar(aVariable) {
    if (aVariable) {
        FValue = aVariable->CreateValue("");
        FWeight = aVariable->Defaults.Weight;
    }
}

std::unique_ptr<TConditionalVar> TConditionalVar::CreateLike(const TConditionalVar& other) {
    auto v = std::make_unique<TConditionalVar>(other.FVariable);
    v->Assign(other);
    return v;
}

void TConditionalVar::Assign(const TSelectedVar& aSelectedVar) {
    TSelectedVar::Assign(aSelectedVar);
    // The argument must be a TConditionalVar; a reference dynamic_cast throws std::bad_cast
    // otherwise.
    const auto& o = dynamic_cast<const TConditionalVar&>(aSelectedVar);
    FValue.reset();
    // The target is rebuilt from the source's text for this object's variable rather than shared;
    // a source without a value gives an empty target.
    if (FVariable) FValue = FVariable->CreateValue(o.FValue ? o.FValue->AsString() : std::string());
    FWeight = o.FWeight;
    FSum = o.FSum;
    FSumx2 = o.FSumx2;
    FN = o.FN;
    FMin = o.FMin;
    FMax = o.FMax;
}

void TConditionalVar::SetVariable(TVariable* Value) {
    // Even the same variable gets a fresh target when the target's parent carries another name;
    // otherwise the existing target is kept.
    const bool otherName = FValue && Value && FValue->Parent() && FValue->Parent()->Name() != Value->Name();
    if (Value == FVariable && !otherName) return;
    FVariable = Value;
    FValue = Value ? Value->CreateValue("") : nullptr;
}

void TConditionalVar::Reset() {
    FN = 0;
    FSum = 0;
    FSumx2 = 0;
    FMin = 99999;
    FMax = -99999;
    // The statistics are cleared for every variable; only a nominal variable with a target and
    // categories goes on to switch view.
    if (!FVariable || !FVariable->IsNominal() || !FValue) return;
    TCategoryList* categories = FVariable->Categories();
    if (!categories) return;
    const int index = categories->IndexOf(FValue->AsStringNoCat());
    if (index < 0) return;
    // When the category's view is a TVariable, both the variable and the target's parent move to
    // it; otherwise both stay as they were.
    if (auto* view = dynamic_cast<TVariable*>(categories->View(index))) {
        FVariable = view;
        FValue->SetParent(view);
    }
}

void TConditionalVar::AddValu(double aValue) {
    // The statistics are of transformed values, and a value that is missing after transformation
    // is not counted.
    const double t = Trans(aValue);
    if (IsMissingFloat(t)) return;
    ++FN;
    FSum += t;
    FSumx2 += t * t;
    if (t < FMin) FMin = t;
    if (t > FMax) FMax = t;
}

double TConditionalVar::Mean() const { return FN <= 0 ? MissingFloat() : FSum / FN; }

double TConditionalVar::SD() const {
    if (FN < 2) return MissingFloat();
    // This is the sample variance with n-1. For the values 1, 2 and 3: Sum 6, Sumx2 14, (14 -
    // 36/3) / 2 = 1, so SD is 1.
    const double var = (FSumx2 - FSum * FSum / FN) / (FN - 1);
    // Rounding can leave a tiny negative sum for equal values.
    return std::sqrt(std::max(var, 0.0));
}

double TConditionalVar::Standardize(const TKernoModel& CurModel, double t) const {
    if (IsMissingFloat(t)) return t;
    switch (CurModel.StandMethod) {
    case Normalize: {
        const double sd = SD();
        // A spread at or below kTiny gives a missing value instead of a division by about zero.
        // With mean 5 and SD 2, t = 9 becomes 2.
        if (IsMissingFloat(sd) || sd <= kTiny) return MissingFloat();
        return (t - Mean()) / sd;
    }
    case MinMax:
        if (std::abs(FMax - FMin) <= kTiny) return MissingFloat();
        // FMin maps to 0 and FMax to 1. With min 2 and max 6, t = 5 becomes 0.75.
        return (t - FMin) / (FMax - FMin);
    // Any other method leaves the transformed value as it is.
    default: return t;
    }
}

double TConditionalVar::GetWeightedValue(const TKernoModel& CurModel, double aValue) const {
    // A missing value at any stage passes through unweighted. A standardised 0.75 with weight 2
    // gives 1.5.
    const double s = Standardize(CurModel, Trans(aValue));
    return IsMissingFloat(s) ? s : s * FWeight;
}

TResponseVar::TResponseVar(TVariable* aVariable) : TSelectedVar(aVariable) {}

std::unique_ptr<TResponseVar> TResponseVar::CreateLike(const TResponseVar& other) {
    auto v = std::make_unique<TResponseVar>(other.FVariable);
    v->Assign(other);
    return v;
}

void TResponseVar::Assign(const TSelectedVar& aSelectedVar) {
    TSelectedVar::Assign(aSelectedVar);
    const auto& o = dynamic_cast<const TResponseVar&>(aSelectedVar);
    // Every result and both arrays are copied, so the copy no longer depends on the source.
    FPrediction = o.FPrediction;
    FCorrelation = o.FCorrelation;
    FMinCL = o.FMinCL;
    FMaxCL = o.FMaxCL;
    FNCorrect = o.FNCorrect;
    FAdjR2 = o.FAdjR2;
    FLogLikelihood = o.FLogLikelihood;
    FBootstrapAr = o.FBootstrapAr;
    FPredObs = o.FPredObs;
}

void TResponseVar::CreatePredObs(const TKernoModel& CurModel) {
    // One entry per case, so that every case position of the cross-validation
    // has its slot (filtered cases keep missing entries).
    FPredObs.assign(CurModel.SelectedCases.size(), TPredObs{0, MissingFloat(), MissingFloat()});
}

void TResponseVar::AddPrediction(int Index, std::int32_t anID, double observed) {
    // A negative index is ignored, and an index past the end grows the list with missing entries.
    // With size 3, Index 5 gives size 6, with entries 3 and 4 missing.
    if (Index < 0) return;
    if (Index >= static_cast<int>(FPredObs.size()))
        FPredObs.resize(static_cast<size_t>(Index) + 1, TPredObs{0, MissingFloat(), MissingFloat()});
    auto& po = FPredObs[static_cast<size_t>(Index)];
    po.ID = anID;
    // This stores FPrediction as it is at the call, so the case's prediction must be made first.
    po.Prediction = FPrediction;
    po.Observed = observed;
}

void TResponseVar::AddToBootstrap(int index, std::uint32_t nBootstrap) {
    // A store from a run with another repetition count would leave stale
    // entries behind; it is made afresh.
    if (FBootstrapAr.size() != nBootstrap) FBootstrapAr.assign(nBootstrap, 0.0f);
    // After sizing, an index outside the store is ignored. With nBootstrap 100, index 100 writes
    // nothing.
    if (index < 0 || index >= static_cast<int>(FBootstrapAr.size())) return;
    FBootstrapAr[static_cast<size_t>(index)] = BootstrapValue(FPrediction);
}

float TResponseVar::BootstrapValue(double prediction) {
    // A missing double becomes the single-precision missing marker rather than a plain cast.
    return IsMissingFloat(prediction) ? MissingSingle() : static_cast<float>(prediction);
}

void TResponseVar::MakeCL(double CL_p, TLimitsRule rule) {
    const auto cl = kerno::MakeCL(FBootstrapAr, CL_p, rule, FPrediction);
    FMinCL = cl.MinCL;
    FMaxCL = cl.MaxCL;
}

void TResponseVar::CalcAdjR2(TKernoModel& CurModel) {
    const bool binary = FVariable && FVariable->isBinary();
    // The count of conditional variables is passed as the number of predictors.
    const auto fit = CalcResponseFit(FPredObs, binary, static_cast<int>(CurModel.ConditionalVars.Count()));
    if (binary) {
        FNCorrect = fit.NCorrect;
        FLogLikelihood = fit.LogLikelihood;
        for (int a = 0; a < 2; ++a)
            for (int b = 0; b < 2; ++b) CurModel.FNCorrect[a][b] += FNCorrect[a][b];
    }
    // Without observed values the earlier FAdjR2 is kept.
    if (fit.HasObserved) FAdjR2 = fit.AdjR2;
}

namespace {
// Each criterion takes the next id, from 1 upward; the atomic counter keeps ids distinct across
// threads.
std::atomic<std::uint32_t> gNextMeanId{1};
}

TSelectionVar::TSelectionVar(TVariable* aVariable, int AnOper)
    : TSelectedVar(aVariable), FMeanId(gNextMeanId++) {
    // Operator codes from 0 to 3 map onto TLogOper; any other code becomes loNothing.
    FOper = AnOper >= 0 && AnOper <= 3 ? static_cast<TLogOper>(AnOper) : loNothing;
    // Only a nominal variable gets a class list, and the list's presence is what IsNominal and the
    // filter forms test.
    if (aVariable && aVariable->IsNominal()) FClasses = std::make_unique<std::vector<std::string>>();
}

std::unique_ptr<TSelectionVar> TSelectionVar::CreateRelative(TVariable* aVariable, int AnOper, double aMean,
                                                             double aRange) {
    auto v = std::make_unique<TSelectionVar>(aVariable, AnOper);
    v->FMeanValue = aMean;
    v->FRelRange = aRange;
    return v;
}

std::unique_ptr<TSelectionVar> TSelectionVar::CreateClass(TVariable* aVariable, int AnOper,
                                                          const std::string& aClass) {
    auto v = std::make_unique<TSelectionVar>(aVariable, AnOper);
    v->AddClass(aClass);
    return v;
}

std::unique_ptr<TSelectionVar> TSelectionVar::CreateLike(const TSelectionVar& other) {
    auto v = std::make_unique<TSelectionVar>(other.FVariable, other.FOper);
    v->Assign(other);
    return v;
}

std::unique_ptr<TSelectionVar> TSelectionVar::CreateLike() { return std::make_unique<TSelectionVar>(nullptr, loAnd); }

void TSelectionVar::Assign(const TSelectedVar& aSelectedVar) {
    TSelectedVar::Assign(aSelectedVar);
    // The argument must be a TSelectionVar. Whether a class list exists follows this object's own
    // variable, and FMeanId is not copied, so the copy keeps its own placeholder name.
    const auto& o = dynamic_cast<const TSelectionVar&>(aSelectedVar);
    FOper = o.FOper;
    FRelRange = o.FRelRange;
    FMeanValue = o.FMeanValue;
    FMin = o.FMin;
    FMax = o.FMax;
    if (FClasses && o.FClasses)
        for (const auto& c : *o.FClasses) AddClass(c);
    FCondition = o.FCondition;
    FChangeInCrossVal = o.FChangeInCrossVal;
}

void TSelectionVar::AddClass(const std::string& aClass) {
    if (!FClasses) return;
    // A class chosen twice would count twice against the category total.
    for (const auto& c : *FClasses)
        if (SameText(c, aClass)) return;
    FClasses->push_back(aClass);
}

std::string TSelectionVar::CleanCondition() {
    // A free condition overrides every other form.
    if (!FCondition.empty()) return FCondition;
    const std::string name = FVariable ? FVariable->ValidName() : std::string();
    if (FClasses) {
        const TCategoryList* categories = FVariable ? FVariable->Categories() : nullptr;
        const int C = categories ? categories->Count() : 0;
        const int c = static_cast<int>(FClasses->size());
        if (c == C) return "True";
        if (c == 0) return "False";
        std::string text;
        // The shorter form is chosen. With 5 categories and 4 chosen, 5 < 7, so the one unchosen
        // category is excluded by text. With 2 chosen, the chosen ones are listed.
        if (C < 2 * c - 1) {
            for (int i = 0; i < C; ++i) {
                const std::string& category = categories->Text(i);
                if (std::any_of(FClasses->begin(), FClasses->end(),
                                [&](const std::string& k) { return SameText(k, category); }))
                    continue;
                if (!text.empty()) text += " and ";
                text += "(" + name + "<>'" + category + "')";
            }
            return text;
        }
        for (const auto& k : *FClasses) {
            if (!text.empty()) text += " or ";
            // Chosen classes are compared by category index; a class missing from the categories
            // gives -1.
            const int p = categories ? categories->IndexOf(k) : -1;
            text += "(" + name + "=" + std::to_string(p) + ")";
        }
        // The parentheses appear only around two or more terms, so the leading operator applies to
        // the whole group.
        return c > 1 ? "(" + text + ")" : text;
    }
    if (Present(FRelRange) && Present(FMeanValue)) {
        // A mean below kTiny sets only the upper bound to kTiny. Otherwise, unless the criterion
        // follows cross-validation, mean 0.39 with factor 10 stores the bounds 0.039 and 3.9.
        if (FMeanValue < kTiny) {
            FMax = kTiny;
        } else if (ChangeInCrossVal()) {
            return CrossValIntervalText();
        } else {
            FMin = FMeanValue / FRelRange;
            FMax = FMeanValue * FRelRange;
        }
    }
    // Crossed bounds select nothing, and no bounds select everything.
    if (Present(FMin) && Present(FMax) && FMin > FMax) return "False";
    if (!Present(FMin) && !Present(FMax)) return "True";
    std::string text;
    if (Present(FMin)) text = "(" + name + ">" + FilterNumberText(FMin) + ")";
    if (Present(FMax)) {
        if (!text.empty()) text += " and ";
        text += "(" + name + "<" + FilterNumberText(FMax) + ")";
    }
    return text;
}

std::string TSelectionVar::CrossValIntervalText() const {
    // Only a relative numeric criterion that follows cross-validation with a mean of at least
    // kTiny has this form, which matches the branch in CleanCondition.
    if (!FCondition.empty() || FClasses || !ChangeInCrossVal() || FMeanValue < kTiny) return {};
    const std::string name = FVariable ? FVariable->ValidName() : std::string();
    const std::string f = FilterNumberText(FRelRange);
    const std::string m = GetMeanName();
    // For variable x, factor 10 and id 1 this gives "(x>MEAN0001/10) and (x<MEAN0001*10)".
    return "(" + name + ">" + m + "/" + f + ") and (" + name + "<" + m + "*" + f + ")";
}

std::string TSelectionVar::Condition() { return LogOperText(FOper) + CleanCondition(); }

bool TSelectionVar::ChangeInCrossVal() const {
    if (!FChangeInCrossVal) return false;
    // A class criterion follows cross-validation only with exactly one class, since SetCrossVal
    // replaces the list with a single class.
    if (FClasses) return FClasses->size() == 1;
    return Present(FMeanValue) && Present(FRelRange);
}

std::string TSelectionVar::Describe() const {
    if (!FCondition.empty()) return "the condition " + FCondition;
    const std::string name = !FVariable ? std::string("the criterion")
                             : FVariable->FullName().empty() ? FVariable->Name()
                                                             : FVariable->FullName();
    auto number = [](double x) { return FormatGeneral(5, x); };
    if (FClasses) {
        if (FClasses->empty()) return name + " in no class";
        std::string list;
        for (const auto& k : *FClasses) list += (list.empty() ? "\"" : "\" or \"") + k;
        return name + " " + list + "\"";
    }
    if (Present(FRelRange) && Present(FMeanValue)) {
        std::string text = name + " within a factor " + number(FRelRange) + " of " + number(FMeanValue);
        const double low = FMeanValue / FRelRange, high = FMeanValue * FRelRange;
        // The from-to part is left out when a bound is not finite, such as a factor of 0, or when
        // the mean is below kTiny.
        if (std::isfinite(low) && std::isfinite(high) && FMeanValue >= kTiny)
            text += ", from " + number(low) + " to " + number(high);
        return text;
    }
    if (Present(FMin) && Present(FMax)) return name + " from " + number(FMin) + " to " + number(FMax);
    if (Present(FMin)) return name + " above " + number(FMin);
    if (Present(FMax)) return name + " below " + number(FMax);
    return name + " of any value";
}

std::string TSelectionVar::GetMeanName() const {
    char buf[16];
    // The id is written as at least four hex digits, so id 26 gives "MEAN001a". The buffer holds
    // any 32-bit id.
    std::snprintf(buf, sizeof buf, "%04x", static_cast<unsigned>(FMeanId));
    return std::string("MEAN") + buf;
}

bool TSelectionVar::GetFilterVar(std::string& aName, double*& PVar) {
    if (!ChangeInCrossVal()) return false;
    aName = GetMeanName();
    // PVar points into this object and stays valid only while the criterion lives. SetCrossVal
    // writes through the same field, so the filter sees the left-out case's value.
    PVar = &FMeanValue;
    return true;
}

bool TSelectionVar::SetCrossVal(std::int32_t anID, TKernoTable& table) {
    if (!ChangeInCrossVal()) return false;
    std::string text;
    // An unreadable value still returns true, and the earlier class or mean is kept.
    if (!FVariable || !table.GetAsString(anID, FVariable, text, false)) return true;
    if (FClasses) {
        // The class list becomes the record's single value; text that is not a number leaves the
        // mean unchanged.
        FClasses->assign(1, text);
    } else if (auto x = ParseDouble(text)) {
        FMeanValue = *x;
    }
    return true;
}

}  // namespace kerno
