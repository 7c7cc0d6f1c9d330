// The case-based-reasoning model: its variables and options, the selection
// of usable cases, their distances to the target situation, prediction,
// bootstrap confidence limits and leave-one-out cross-validation.
#pragma once
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cbr/KerCases.h"
#include "cbr/KerCrossVal.h"
#include "cbr/KerFit.h"
#include "cbr/KerModelVar.h"
#include "cbr/KerNeighbours.h"
#include "cbr/ModelTypes.h"
#include "cbr/RegCore.h"
#include "core/KerParser.h"
#include "core/KerTable.h"
#include "core/IntVector.h"
#include "core/OObjects.h"

namespace kerno {

class TBootstrap;
class TFileContent;
class TFileList;
class TKernoModel;
class TKernoTable;
class TVariable;
struct TFontDesc;

// What a model needs of the database that holds it.
class TModelHost {
public:
    virtual ~TModelHost() = default;
    virtual TAdvancedOptions& AdvancedOptions() = 0;
    // Default method settings into the model (and options for the current one).
    virtual void ApplyModelDefaults(TKernoModel& aModel) = 0;
    // Installs the model's selection as the case table's filter.
    virtual void UseModel(TKernoModel& aModel) = 0;
    // The "Records" table; null before the database is built.
    virtual TKernoTable* CaseTable() = 0;
    virtual TRegressionCore& RegressionCore() = 0;
    virtual void WriteModelDebug(const std::string&) {}

    // What settings files need besides the model: the variables they name,
    // the recent files and window font they carry, the database's own lines.
    virtual TVariable* FindVariable(std::string_view) { return nullptr; }
    virtual TFileList* RecentFiles() { return nullptr; }
    virtual TFontDesc* WindowFont() { return nullptr; }
    virtual void WriteSettingsLines(std::ostream&) {}
    virtual void ReadSettingsLine(const std::string&, const std::string&) {}
    // Counts the resets of the current model by data changes: a reader that
    // sees it move knows that the variables it holds are gone.
    virtual unsigned ModelResets() const { return 0; }
    virtual TKernoModel* CurrentModel() { return nullptr; }
    // Null makes the database's own model current again.
    virtual void SetCurrentModel(TKernoModel*) {}
};

// A selection criterion that cannot select: its text does not compile, names
// what is no variable, or gives no truth value. Criterion is its position
// among the model's selection criteria, so that a reader can say where it
// came from.
class ESelectionError : public EExpressionError {
public:
    ESelectionError(int criterion, const std::string& message, std::size_t position = NoPosition,
                    std::string expression = {})
        : EExpressionError(message, position, std::move(expression)), Criterion(criterion) {}
    int Criterion;
};

// The method settings every new model starts with.
void SetDefaultMethods(TKernoModel& aModel);
// Removes the case table's filter and installs the model's selection (with
// its cross-validation placeholders bound) in its place. Raises
// ESelectionError for a criterion that cannot select.
void InstallModelFilter(TKernoTable& table, TKernoModel& aModel);

class TKernoModel : public TKernoObject {
public:
    explicit TKernoModel(TModelHost& host);
    ~TKernoModel() override;

    virtual double GetCriticalDissimil();
    virtual void Wap();
    virtual void WapWithBootstrap();
    // Leave-one-out over the cases; returns the goodness of fit.
    virtual double CrossValidation();
    virtual void ResetModel();
    // The settings-file lines of this model; SaveVariables adds its variables.
    virtual void SaveModel(std::ostream& F, bool SaveVariables);
    // Reads settings lines from the content's cursor to its end; ReadFileList
    // lets them set the recent-file list. Null reads nothing.
    virtual void ReadModel(TFileContent* aFileContent, bool ReadFileList);
    virtual int GetMaxCasesCount(double aDissim);

    void SetDefaults();
    bool Changedselection() const { return FChangedSelection; }
    // True also makes the prediction and the confidence limits stale.
    void SetChangedselection(bool value);
    // Only targets and the criteria's values changed since the last
    // selection, neither the data nor the model's variables: the next
    // prediction flags and weighs the cases that selection read instead of
    // reading them again. Also makes the prediction and the limits stale.
    void SetChangedTargets();
    bool HasPrediction() const { return FHasPrediction; }
    bool HasBootstrapped() const { return FHasBootstrapped; }
    double GoodnessOfFit() const;
    const std::string& Selection() const { return FSelection; }
    // After a prediction: why it rests on no case at all ("No case passes the
    // selection ..."), or empty when some case took part.
    std::string NoCaseReason() const;
    // Which goodness-of-fit measures mean something for the responses:
    // adjusted R2 for every response, log likelihood and fraction correct
    // only when a response is 0/1.
    bool HasBinaryResponse() const;
    bool GofMethodApplies(TGofMethod method) const;
    double CriticalDissimil() { return GetCriticalDissimil(); }
    const std::string& Title() const { return FTitle; }
    void SetTitle(std::string t) { FTitle = std::move(t); }
    TModelHost& Host() const { return FHost; }
    TAdvancedOptions& Opt() const { return FHost.AdvancedOptions(); }

    // The variable goes into the working list, a copy into the as-set list.
    void AddConditionalVar(std::unique_ptr<TConditionalVar> aCondVar);
    void AddSelectionVar(std::unique_ptr<TSelectionVar> aSelVar);
    // A nominal response is predicted as one response per category.
    void AddResponseVar(std::unique_ptr<TResponseVar> aRespVar);
    void AssignOptions(const TKernoModel& aModel);
    void Assign(const TKernoModel& aModel);
    void UpdateSelection();

    void SelectCases();
    void MakeSelectCases();
    void CalcDistances();
    void SortCases();
    // The cases a prediction weighs, selected anew when the selection changed,
    // with their distances, nearest first.
    void PrepareCases();
    // A prediction with bootstrap limits in two halves, so that a caller may
    // predict the repetitions while the model moves on: StartBootstrap
    // prepares the cases, draws every repetition (predicting some on the way
    // when their samples would hold too much memory) and makes the plain
    // prediction; FinishBootstrap gives the response variables the limits of
    // the predicted repetitions. WapWithBootstrap predicts them in between.
    std::unique_ptr<TBootstrap> StartBootstrap();
    void FinishBootstrap(TBootstrap& boot);
    // The plain prediction once a bootstrap (which works on copies of the
    // cases) is done: the cases are still the ones selected, weighed and
    // sorted, so they need no new selection. `nSelected` is the count of
    // selected cases before the bootstrap.
    void PredictAfterBootstrap(std::int32_t nSelected);
    bool GetCondition(const TSelectedCase& aCase, int I, double& Res) const;
    bool GetResponse(const TSelectedCase& aCase, int I, double& Res) const;
    int NumberOfNearestCases(int K) const;
    void CalcCorrelations();
    void PredictResponses();
    void LeaveOneOut();
    void ResetConditions();
    // Fits every response on the raw conditional values of all cases.
    void MultRegression();

    bool FChangedSelection = true;
    bool FHasBootstrapped = false;
    bool FHasPrediction = false;
    bool Owning = true;
    double FMeanAdjR2 = 0, FMinAdjR2 = 0;
    TConfusion FNCorrect{};
    double FFractionCorrect = 0;
    double FLogLikelihood = 0;
    std::string FSelection;
    std::string FTitle;
    TOCollection<TResponseVar> FOriginalRespVars;
    TOCollection<TConditionalVar> FOriginalCondVars;
    TOCollection<TSelectionVar> FOriginalSelVars;
    std::int32_t FNSelectedCases = 0;
    TPredictionMethod PredictionMethod = InverseDistance;
    TStandardize StandMethod = Normalize;
    TDissimilarity DissimilMethod = EuclideanDistance;
    std::int32_t NNearestPoints = 50;
    std::int32_t CritDissimPerc = 100;
    double DistPower = -2;
    double MinDistance = 5, MaxDistance = 10;
    TOCollection<TSelectionVar> SelectionVars;
    // The cases; SelectedCases is their working order (sorted by distance),
    // SelCases a fixed order for cross-validation.
    std::vector<std::unique_ptr<TSelectedCase>> FCaseStore;
    TCaseList SelectedCases;
    TCaseList SelCases;
    TOCollection<TConditionalVar> ConditionalVars;
    TOCollection<TResponseVar> ResponseVars;

private:
    friend void InstallModelFilter(TKernoTable& table, TKernoModel& aModel);
    friend class TBootstrap;
    TKernoTable& Table() const;
    // Takes the filter this model installed off the case table: it refers to
    // the criteria's mean values, which die with them.
    void ReleaseFilter();
    void ApplyFilterToCases();
    // SelectCases from the values it read last time, when the variables it
    // reads are still the same; else SelectCases.
    void SelectCasesAgain();
    // SelectedCases become the stored cases in the order of reading, every
    // one flagged and without a distance, as a new selection leaves them.
    void TakeStoredCases();
    // The end of a selection, once the cases are there: their flags.
    void FinishSelection();
    // Values of the response and conditional variables of one record into
    // FReadValues, missing where it has none; `paths` are FSlotOf's in the
    // case table (none for an empty slot).
    void ReadCaseValues(const std::vector<std::optional<TValuePath>>& paths, std::int32_t id);
    bool PassesFilter(std::int32_t id);
    // The criteria that follow cross-validation take the case's values.
    void SetCrossValCriteria(const TSelectedCase& aCase);
    // Raw target value of conditional variable j: the user's, or the
    // left-out case's during cross-validation.
    double TargetRaw(int j) const;
    void PrepareLeaveOneOut();
    // Working buffers of one left-out case; one set per worker thread.
    struct TLeftOutScratch {
        TNeighbourQuery Query;
        TWeightedMeans Means;
        std::vector<int> Summed;  // the cases in Means while a wider answer is sought
        int Reach = 0;  // the cases the last left-out case asked for
    };
    // The weighted-average prediction for one left-out case from its
    // nearest cases only, among nSel selected ones: one prediction and case
    // count per response into `predictions` and `nCases`. Reads the model
    // only, so that left-out cases can be predicted at once.
    void PredictLeftOut(const double* target, int nSel, const TCaseSelection& selection, TLeftOutScratch& s,
                        double* predictions, int* nCases) const;
    // The left-out cases over the worker threads, each with the cases
    // `selection` lets pass; the results go to the response variables in
    // case order afterwards.
    void LeaveOneOutAtOnce(const TCrossValSelection& selection);
    // One left-out case after the other, with the cases' flags set for each.
    void LeaveOneOutInTurn(const TCrossValSelection* selection, bool followsCrossVal, bool nearestOnly);
    void RecordLeftOut(int idx, const double* predictions, const int* nCases);
    void PredictWeightedAverage();
    void PredictByRegression();
    int NResponses() const { return ResponseVars.Count(); }

    TModelHost& FHost;
    bool FChangedTargets = false;
    const void* FInstalledFilter = nullptr;
    TIntVector<double> FTargets, FCaseValues, FRegY;
    const double* FLeftOutRaw = nullptr;
    // Cross-validation caches, made once per run: each case's weighted
    // position and transformed responses (missing where a case cannot be
    // used), by position in SelCases; then the working buffers of each
    // left-out case.
    TIntVector<double> FCoords, FTransResp;
    // Per case: no transformed response is missing.
    TIntVector<char> FRespComplete;
    TNeighbourSearch FSearch;
    std::vector<TLeftOutScratch> FScratch;
    TCrossValSelection FCrossValSelection;
    // Working space of the weighted-average predictor.
    TWeightedMeans FMeans;
    std::vector<double> FUsable;
    // The condition of each criterion as the installed filter joined them.
    std::vector<std::string> FInstalledConditions;
    std::vector<TVariable*> FSlotOf;
    std::vector<double> FReadValues;
};

}  // namespace kerno
