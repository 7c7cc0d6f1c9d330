// The gradient sweep: the current model predicted again at a series of toxic
// units of the new situation, all else kept. The gradient window and the
// command line share it.
#pragma once
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "core/KerTypes.h"

namespace kerno {
class TConditionalVar;
class TKernoModel;
class TSelectionVar;
}  // namespace kerno

namespace aquarix {

class TAquarix;

inline constexpr int GradientDefaultSteps = 10;

// Every step recomputed a factor 2 apart, step Start equal to Value. Start
// may lie beyond the steps (the doubling is then only extrapolated).
void SetLogTU(std::vector<double>& TU, int Start, double Value);
// n steps doubling from `from`.
std::vector<double> DoublingSteps(int n, double from);
// The window's first steps: 0.0125 to 6.4 toxic units.
std::vector<double> DefaultGradientSteps();

// The target and criterion a sweep moves, with their values before it.
struct TGradientTarget {
    kerno::TConditionalVar* ToxUnitCondVar = nullptr;
    kerno::TSelectionVar* ToxUnitSelVar = nullptr;
    double OldTu = kerno::MissingFloat();
    double OldMean = kerno::MissingFloat();
};

// The last conditional variable on a toxic-unit variable and the last
// criterion on the database's toxic-unit variable of the current model.
// Raises "No toxic unit found" when there is neither.
TGradientTarget FindGradientTarget(TAquarix& db);

// One organism group at one step: per class 1 to 5 (index 0 to 4) the
// prediction and its confidence limits, MissingFloat where the model has no
// prediction for the class (limits also without bootstrap).
struct TGradientGroup {
    std::string Variable;  // the group's variable, e.g. "(I) Fish"
    std::string FullName;
    int NCases = 0;
    std::array<double, 5> Pred, Pred5, Pred95;
};

struct TGradientStep {
    double TU = 0;
    std::vector<TGradientGroup> Groups;  // the model's chosen responses in order
};

// Raised when the progress callback asks to stop.
class EGradientStopped : public kerno::EKernoError {
public:
    EGradientStopped() : kerno::EKernoError("The gradient computation was stopped") {}
};

// Called after each step with the steps done and the steps in all; false
// stops the sweep.
using TGradientProgress = std::function<bool(int done, int steps)>;

// Puts the target and criterion back and predicts plainly once more, when
// Restore is called or, after a failure, on destruction.
class TGradientRestore {
public:
    TGradientRestore(kerno::TKernoModel& model, const TGradientTarget& target);
    ~TGradientRestore();
    TGradientRestore(const TGradientRestore&) = delete;
    TGradientRestore& operator=(const TGradientRestore&) = delete;
    void Restore();

private:
    void PutBack();
    kerno::TKernoModel& model_;
    TGradientTarget target_;
    bool oldTuMissing_ = true;
    bool done_ = false;
};

// The current model at each toxic-unit value of TU. The model's target and
// criterion come back afterwards, also after a failure or a stop, and the
// model ends with a plain prediction as before the sweep.
std::vector<TGradientStep> GradientSweep(TAquarix& db, const std::vector<double>& TU, bool limits,
                                         const TGradientProgress& progress = {});

// The model's groups with its current prediction.
std::vector<TGradientGroup> GradientGroups(const kerno::TKernoModel& model, bool limits);

}  // namespace aquarix
