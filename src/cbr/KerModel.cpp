/*
 * Reads the usable cases of a model from its case table, flags those that pass the model's
 * selection, and measures their distance to the target situation. SelectCases, or SelectCasesAgain
 * when the slot variables are unchanged, fills FCaseStore. FCaseStore owns every case, and
 * SelectedCases and SelCases only point into it. Each case keeps one value per slot, response
 * variables first and conditional variables after them, so conditional j sits at index
 * NResponses() + j. FinishSelection then sets the flags through the table filter that
 * InstallModelFilter built. CalcDistances weighs only the flagged cases, and SortCases orders
 * SelectedCases by the distances it leaves.
 */
#include "cbr/KerModel.h"

#include <algorithm>
#include <cmath>

#include "core/FileContent.h"
#include "core/KerStr.h"
#include "core/KerTable.h"

namespace kerno {

// Sets only the method options; variables, selection and fit results are left as they were.
void SetDefaultMethods(TKernoModel& m) {
    m.DissimilMethod = EuclideanDistance;
    m.PredictionMethod = InverseDistance;
    m.StandMethod = Normalize;
    m.NNearestPoints = 50;
    m.DistPower = -2;
    m.MinDistance = 5;
    m.MaxDistance = 10;
    m.CritDissimPerc = 100;
}

namespace {

// "True" and "False" are how a criterion that passes every case or none is
// shown and saved; the expression language has no such words, so the filter
// gets a comparison that always or never holds.
std::string FilterCondition(const std::string& text) {
    // The text is trimmed and case is ignored only to spot the two words, so " True " becomes
    // "(1=1)", while "x>1" comes back untrimmed and unchanged.
    const std::string t = TrimText(text);
    if (SameText(t, "true")) return "(1=1)";
    if (SameText(t, "false")) return "(1=0)";
    return text;
}

}  // namespace

void InstallModelFilter(TKernoTable& table, TKernoModel& aModel) {
    // The old filter goes first, so if a criterion below throws, the table is left with no filter
    // and the model with nothing installed.
    table.SetTableFilter(nullptr);
    aModel.FInstalledFilter = nullptr;
    aModel.FInstalledConditions.clear();
    // UpdateSelection runs before the check so that an emptied criterion list leaves the table
    // with no filter.
    aModel.UpdateSelection();
    if (aModel.FSelection.empty()) return;
    auto filter = std::make_unique<TTableFilter>("", &table);
    for (auto* sv : aModel.SelectionVars) {
        std::string name;
        double* location = nullptr;
        // Only variables for which GetFilterVar yields a name and a location are defined; the
        // criteria below compile against this set.
        if (sv->GetFilterVar(name, location)) filter->DefineVariable(name, location);
    }
    // Each criterion is tried on its own: a filter that cannot be evaluated
    // would silently reject every case, and once joined, a criterion that is
    // no condition can pass for one ("(x>1) and x+1").
    std::string joined;
    for (int i = 0; i < aModel.SelectionVars.Count(); ++i) {
        TSelectionVar* sv = aModel.SelectionVars[i];
        const std::string text = sv->CleanCondition();
        const std::string condition = FilterCondition(text);
        filter->SetExpression(condition);
        // The message quotes the criterion as it was cleaned, not the "(1=1)" or "(1=0)" put in
        // its place.
        const std::string quoted = "The selection \"" + text + "\"";
        if (!filter->Compiled())
            throw ESelectionError(i, quoted + ": " + filter->ParseError(), filter->ParseErrorPosition(), text);
        if (!filter->Bound()) throw ESelectionError(i, quoted + " uses a name that is not a variable");
        try {
            filter->CheckCondition();
        } catch (const EExpressionError& e) {
            throw ESelectionError(i, quoted + ": " + e.what(), e.Position(), text);
        } catch (const EKernoError& e) {
            throw ESelectionError(i, quoted + ": " + e.what());
        }
        // UpdateSelection above gave the first criterion loNothing and every later one without an
        // operator loAnd, so the parts are joined in list order.
        joined += LogOperText(sv->FOper) + condition;
        aModel.FInstalledConditions.push_back(condition);
    }
    // The joined expression is compiled once more, and an error here is reported against the whole
    // selection text, not one criterion.
    filter->SetExpression(joined);
    if (!filter->Compiled())
        throw EKernoError("The selection \"" + aModel.FSelection + "\": " + filter->ParseError());
    // The pointer is kept before the table takes ownership, so that ReleaseFilter can tell this
    // filter from one installed later.
    aModel.FInstalledFilter = filter.get();
    table.SetTableFilter(std::move(filter));
}

TKernoTable& TKernoModel::Table() const {
    TKernoTable* table = FHost.CaseTable();
    if (!table) throw EKernoError("The database has no case table");
    return *table;
}

void TKernoModel::ReleaseFilter() {
    if (!FInstalledFilter) return;
    TKernoTable* table = FHost.CaseTable();
    // The table's filter is removed only while it is still this model's; the model's pointer is
    // cleared either way.
    if (table && table->TableFilter() == FInstalledFilter) table->SetTableFilter(nullptr);
    FInstalledFilter = nullptr;
}

TKernoModel::TKernoModel(TModelHost& host) : FHost(host) { FHost.ApplyModelDefaults(*this); }

TKernoModel::~TKernoModel() { ReleaseFilter(); }

void TKernoModel::SetDefaults() { FHost.ApplyModelDefaults(*this); }

void TKernoModel::SetChangedselection(bool value) {
    // Setting false only clears the flag, while setting true also makes the prediction and the
    // bootstrap stale.
    FChangedSelection = value;
    if (value) {
        FHasBootstrapped = false;
        FHasPrediction = false;
    }
}

void TKernoModel::SetChangedTargets() {
    FChangedTargets = true;
    FHasBootstrapped = false;
    FHasPrediction = false;
}

double TKernoModel::GoodnessOfFit() const {
    switch (Opt().GofMethod) {
    case gof_MeanAdjR2: return FMeanAdjR2;
    case gof_MinAdjR2: return FMinAdjR2;
    case gof_LogLikelihood: return FLogLikelihood;
    case gof_FractionCorrect: return FFractionCorrect;
    // A method that has no value here yields -9999.
    default: return -9999;
    }
}

void TKernoModel::AddConditionalVar(std::unique_ptr<TConditionalVar> aCondVar) {
    // The copy is taken before the variable is moved into the working list.
    FOriginalCondVars.Add(TConditionalVar::CreateLike(*aCondVar));
    ConditionalVars.Add(std::move(aCondVar));
}

void TKernoModel::AddSelectionVar(std::unique_ptr<TSelectionVar> aSelVar) {
    FOriginalSelVars.Add(TSelectionVar::CreateLike(*aSelVar));
    SelectionVars.Add(std::move(aSelVar));
}

void TKernoModel::AddResponseVar(std::unique_ptr<TResponseVar> aRespVar) {
    TVariable* var = aRespVar->FVariable;
    // A nominal variable with categories is split: each category view that is a TVariable becomes
    // its own response, and views of any other type are skipped. A three-category variable thus
    // gives three working responses but a single as-set entry.
    TCategoryList* categories = var && var->IsNominal() ? var->Categories() : nullptr;
    if (categories) {
        for (int i = 0; i < categories->Count(); ++i)
            if (auto* view = dynamic_cast<TVariable*>(categories->View(i)))
                ResponseVars.Add(std::make_unique<TResponseVar>(view));
    } else {
        ResponseVars.Add(TResponseVar::CreateLike(*aRespVar));
    }
    FOriginalRespVars.Add(std::move(aRespVar));
}

void TKernoModel::AssignOptions(const TKernoModel& m) {
    StandMethod = m.StandMethod;
    DissimilMethod = m.DissimilMethod;
    PredictionMethod = m.PredictionMethod;
    NNearestPoints = m.NNearestPoints;
    DistPower = m.DistPower;
    MinDistance = m.MinDistance;
    MaxDistance = m.MaxDistance;
    CritDissimPerc = m.CritDissimPerc;
}

// Fit results and options are copied before ResetModel frees the variables and cases. Responses
// are copied directly rather than through AddResponseVar, so categories already split in m are not
// split again.
void TKernoModel::Assign(const TKernoModel& m) {
    FMeanAdjR2 = m.FMeanAdjR2;
    FMinAdjR2 = m.FMinAdjR2;
    FNCorrect = m.FNCorrect;
    FFractionCorrect = m.FFractionCorrect;
    FLogLikelihood = m.FLogLikelihood;
    FSelection.clear();
    FNSelectedCases = m.FNSelectedCases;
    AssignOptions(m);
    ResetModel();
    for (auto* rv : m.ResponseVars) ResponseVars.Add(TResponseVar::CreateLike(*rv));
    for (auto* rv : m.FOriginalRespVars) FOriginalRespVars.Add(TResponseVar::CreateLike(*rv));
    for (auto* cv : m.ConditionalVars) AddConditionalVar(TConditionalVar::CreateLike(*cv));
    for (auto* sv : m.SelectionVars) AddSelectionVar(TSelectionVar::CreateLike(*sv));
    UpdateSelection();
    // The cases are copied into this model's own store, in m's current order of SelectedCases.
    for (const auto* c : m.SelectedCases) {
        auto copy = std::make_unique<TSelectedCase>();
        copy->Assign(*c);
        SelectedCases.push_back(copy.get());
        FCaseStore.push_back(std::move(copy));
    }
    SetChangedselection(true);
}

void TKernoModel::ResetModel() {
    // The filter is released before the selection criteria are freed, since it refers to their
    // values.
    ReleaseFilter();
    SelCases.clear();
    SelectedCases.clear();
    FCaseStore.clear();
    SelectionVars.FreeAll();
    ConditionalVars.FreeAll();
    ResponseVars.FreeAll();
    FOriginalRespVars.FreeAll();
    FOriginalCondVars.FreeAll();
    FOriginalSelVars.FreeAll();
}

void TKernoModel::UpdateSelection() {
    FSelection.clear();
    bool first = true;
    // Operators are normalised as the string is rebuilt: criteria with operators [or, nothing, or]
    // become [nothing, and, or].
    for (auto* sv : SelectionVars) {
        if (first)
            sv->FOper = loNothing;
        else if (sv->FOper == loNothing)
            sv->FOper = loAnd;
        first = false;
        FSelection += sv->Condition();
    }
}

// By record ID as the table reads, which leaves its cursor alone: variables
// of the case table, of linked tables and category views alike.
void TKernoModel::ReadCaseValues(const std::vector<std::optional<TValuePath>>& paths, std::int32_t id) {
    for (size_t slot = 0; slot < paths.size(); ++slot) {
        double x = 0;
        // A slot with no path, or whose read fails, is set to the missing value.
        FReadValues[slot] = paths[slot] && paths[slot]->GetAsDouble(id, x) ? x : MissingFloat();
    }
}

void TKernoModel::SelectCases() {
    SelCases.clear();
    SelectedCases.clear();
    FCaseStore.clear();
    TKernoTable& table = Table();
    // Every unique record is read unfiltered; the selection only sets the flags later, in
    // FinishSelection.
    table.SetFiltered(false);
    for (auto* cv : ConditionalVars) cv->Reset();

    const int nResp = NResponses();
    const int nCond = ConditionalVars.Count();
    FSlotOf.clear();
    for (auto* rv : ResponseVars) FSlotOf.push_back(rv->FVariable);
    for (auto* cv : ConditionalVars) FSlotOf.push_back(cv->FVariable);
    FReadValues.assign(FSlotOf.size(), MissingFloat());
    // Nothing changes the tables' fields while the cases are read.
    std::vector<std::optional<TValuePath>> paths;
    for (const TVariable* var : FSlotOf)
        paths.push_back(var ? std::optional<TValuePath>(std::in_place, table, *var) : std::nullopt);
    for (const auto* rec : table.UniqueRecords()) {
        const std::int32_t id = rec->ID();
        ReadCaseValues(paths, id);
        bool qualifies = true;
        for (int j = 0; j < nCond && qualifies; ++j) {
            TConditionalVar* cv = ConditionalVars[j];
            const double x = FReadValues[static_cast<size_t>(nResp + j)];
            // The case is dropped when a conditional has no variable, or its raw or transformed
            // value is missing. The loop stops at the first such failure, so FDum is added to the
            // statistics only for cases that are kept.
            if (!cv->FVariable || IsMissingFloat(x) || IsMissingFloat(cv->Trans(x))) qualifies = false;
            cv->FDum = x;
        }
        if (!qualifies) continue;
        bool anyResponse = false;
        // At least one response must have a variable and a value.
        for (int r = 0; r < nResp && !anyResponse; ++r)
            anyResponse = ResponseVars[r]->FVariable && !IsMissingFloat(FReadValues[static_cast<size_t>(r)]);
        if (!anyResponse) continue;
        std::vector<double> values(FReadValues.begin(), FReadValues.end());
        for (int r = 0; r < nResp; ++r)
            if (!ResponseVars[r]->FVariable) values[static_cast<size_t>(r)] = MissingFloat();
        auto c = std::make_unique<TSelectedCase>(id, std::move(values));
        SelectedCases.push_back(c.get());
        FCaseStore.push_back(std::move(c));
        // Conditional statistics are summed over the stored cases only, in the order of reading.
        for (auto* cv : ConditionalVars) cv->AddValu(cv->FDum);
    }
    FinishSelection();
}

void TKernoModel::SelectCasesAgain() {
    // A nominal target chooses the category view that is read.
    for (auto* cv : ConditionalVars) cv->Reset();
    const int nResp = NResponses();
    const int nCond = ConditionalVars.Count();
    // Reuse needs the same slot count and the very same variable in each slot. Adding a
    // conditional changes the count, so every case is read again.
    bool sameVariables = FSlotOf.size() == static_cast<size_t>(nResp + nCond);
    for (int r = 0; r < nResp && sameVariables; ++r)
        sameVariables = FSlotOf[static_cast<size_t>(r)] == ResponseVars[r]->FVariable;
    for (int j = 0; j < nCond && sameVariables; ++j)
        sameVariables = FSlotOf[static_cast<size_t>(nResp + j)] == ConditionalVars[j]->FVariable;
    if (!sameVariables) {
        SelectCases();
        return;
    }
    SelCases.clear();
    Table().SetFiltered(false);
    // The statistics are summed in the order of reading again.
    TakeStoredCases();
    for (const auto* c : SelectedCases)
        for (int j = 0; j < nCond; ++j) ConditionalVars[j]->AddValu(c->FVarArray[static_cast<size_t>(nResp + j)]);
    FinishSelection();
}

void TKernoModel::TakeStoredCases() {
    SelectedCases.clear();
    for (const auto& c : FCaseStore) {
        c->FSelected = true;
        c->FDistance = -1;
        SelectedCases.push_back(c.get());
    }
}

void TKernoModel::FinishSelection() {
    ApplyFilterToCases();
    FHost.WriteModelDebug("SelCases:");
    // The debug output lists each case as its ID and its flag, 1 or 0.
    for (const auto* c : SelectedCases)
        FHost.WriteModelDebug(std::to_string(c->GetID()) + " - " + (c->FSelected ? "1" : "0"));
    // Clears this model's flag: the selection just made is its own.
    FChangedSelection = false;
}

bool TKernoModel::HasBinaryResponse() const {
    return std::any_of(ResponseVars.begin(), ResponseVars.end(),
                       [](const auto* rv) { return rv->Variable() && rv->Variable()->isBinary(); });
}

bool TKernoModel::GofMethodApplies(TGofMethod method) const {
    // Log likelihood and fraction correct apply only with a binary response; any method outside
    // the four listed never applies.
    if (method == gof_LogLikelihood || method == gof_FractionCorrect) return HasBinaryResponse();
    return method == gof_MeanAdjR2 || method == gof_MinAdjR2;
}

std::string TKernoModel::NoCaseReason() const {
    for (const auto* c : SelectedCases)
        if (c->FSelected) return {};
    // A selection that no case passes is told apart from a case base with no usable case at all.
    if (SelectedCases.empty()) return "No case has a value for every conditional variable and a response";
    // A criterion that follows the new situation compares with a placeholder
    // the user never typed: say in words what the selection asked for.
    const bool placeholder =
        std::any_of(SelectionVars.begin(), SelectionVars.end(), [](const auto& v) { return v->HasPlaceholder(); });
    if (!placeholder) return "No case passes the selection \"" + FSelection + "\"";
    std::string asked;
    for (const auto& v : SelectionVars) {
        // The first criterion's operator is never used, since nothing has been written before it.
        if (!asked.empty()) asked += v->FOper == loOr ? ", or " : v->FOper == loXor ? ", or else " : ", and ";
        asked += v->Describe();
    }
    return "No case in the case base passes the selection: " + asked +
           ". Widen the range factor of a criterion, or leave a criterion out of the selection.";
}

bool TKernoModel::PassesFilter(std::int32_t id) {
    TKernoTable& table = Table();
    TTableFilter* filter = table.TableFilter();
    // With no filter on the table, every case passes.
    return !filter || filter->HasID(id);
}

void TKernoModel::ApplyFilterToCases() {
    TKernoTable& table = Table();
    // With neither a model selection nor a table filter text, the flags stay as the read left
    // them.
    if (FSelection.empty() && table.Filter().empty()) return;
    table.SetFiltered(true);
    for (auto* c : SelectedCases) c->FSelected = PassesFilter(c->GetID());
    table.SetFiltered(false);
}

// A copy of the pointers, so sorting SelectedCases later leaves this order alone.
void TKernoModel::MakeSelectCases() { SelCases = SelectedCases; }

double TKernoModel::TargetRaw(int j) const {
    // During cross-validation FLeftOutRaw holds the left-out case's raw values, indexed by
    // conditional.
    if (FLeftOutRaw) return FLeftOutRaw[j];
    const TValue* v = ConditionalVars[j]->FValue.get();
    return v && !v->Missing() ? v->AsFloat() : MissingFloat();
}

void TKernoModel::CalcDistances() {
    const int nResp = NResponses();
    const int nCond = ConditionalVars.Count();
    FTargets.resize(nCond);
    FCaseValues.resize(nCond);
    // Targets are weighted once, then each flagged case is weighted and compared with them. With
    // 10 cases of which 7 pass, FNSelectedCases becomes 7 and the other three get distance -1.
    for (int j = 0; j < nCond; ++j)
        FTargets[j] = ConditionalVars[j]->GetWeightedValue(*this, TargetRaw(j));
    FNSelectedCases = 0;
    for (auto* c : SelectedCases) {
        if (!c->FSelected) {
            c->FDistance = -1;
            continue;
        }
        ++FNSelectedCases;
        for (int j = 0; j < nCond; ++j)
            FCaseValues[j] = ConditionalVars[j]->GetWeightedValue(*this, c->FVarArray[static_cast<size_t>(nResp + j)]);
        c->FDistance = Dissimilarity(DissimilMethod, FCaseValues.data(), FTargets.data(), nCond);
    }
}

void TKernoModel::SortCases() { kerno::SortCases(SelectedCases); }

bool TKernoModel::GetCondition(const TSelectedCase& aCase, int I, double& Res) const {
    Res = aCase.FVarArray.at(static_cast<size_t>(NResponses() + I));
    return true;
}

bool TKernoModel::GetResponse(const TSelectedCase& aCase, int I, double& Res) const {
    Res = aCase.FVarArray.at(static_cast<size_t>(I));
    return !IsMissingFloat(Res);
}

int TKernoModel::NumberOfNearestCases(int K) const {
    return kerno::NumberOfNearestCases(SelectedCases, FNSelectedCases, K);
}

double TKernoModel::GetCriticalDissimil() { return kerno::CriticalDissimil(SelectedCases, CritDissimPerc); }

int TKernoModel::GetMaxCasesCount(double aDissim) { return MaxCasesCount(SelectedCases, aDissim); }

void TKernoModel::CalcCorrelations() {
    for (int r = 0; r < NResponses(); ++r) {
        TResponseVar* rv = ResponseVars[r];
        // A correlation is computed only for responses flagged as selected.
        if (rv->FSelected) rv->FCorrelation = ErrorDistanceCorrelation(SelectedCases, r, rv->FPrediction);
    }
}

}  // namespace kerno
