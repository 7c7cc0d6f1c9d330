/*
 * Runs several sub-models as one model and merges their predictions into its own response
 * variables through CombineResults. FModels owns the sub-models. Wap, WapWithBootstrap,
 * CrossValidation, SaveModel and ReadModel each pass their work on to every sub-model in list
 * order. Two pieces of state are shared with the host and must be kept right. First, a sub-model
 * may be the host's current model, so it is released before it is freed. Second, a changed
 * selection is flagged on this model only and is handed to the sub-models before they predict.
 */
#include "cbr/CombineModel.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <vector>

#include "cbr/KerSettings.h"
#include "core/FileContent.h"
#include "core/KerRandom.h"
#include "core/ScopeGuard.h"

namespace kerno {

namespace {
// ReadModel compares the file's first line with this marker exactly, so the writer and the reader
// must use the same text.
const char* const kCombineHeader = CombinedModelMark;
const char* const kBlockEnd = "*** end ***";
}  // namespace

TCombineModel::TCombineModel(TModelHost& host) : TKernoModel(host) {}

// The host must not keep a pointer to this model or to any sub-model it is about to free, so the
// current model is cleared when it is either of them.
TCombineModel::~TCombineModel() {
    const TKernoModel* current = Host().CurrentModel();
    const bool mine = current == this || std::any_of(FModels.begin(), FModels.end(),
                                                     [&](const TKernoModel* m) { return m == current; });
    if (mine) Host().SetCurrentModel(nullptr);
}

void TCombineModel::PassOnChangedSelection() {
    // The flag is cleared only after every sub-model has been marked, so a second call does
    // nothing until the selection changes again.
    if (!FChangedSelection) return;
    for (auto* m : FModels) m->SetChangedselection(true);
    FChangedSelection = false;
}

void TCombineModel::ReleaseCurrent(const TKernoModel* aModel) {
    // The current model is handed back to this combined model rather than cleared, because this
    // model outlives the sub-model being freed.
    if (Host().CurrentModel() == aModel) Host().SetCurrentModel(this);
}

TKernoModel* TCombineModel::AddModel(std::unique_ptr<TKernoModel> aModel) {
    // A null model leaves the list unchanged and returns nullptr.
    if (!aModel) return nullptr;
    return FModels.Add(std::move(aModel));
}

void TCombineModel::SetModels(int index, std::unique_ptr<TKernoModel> Value) {
    if (!Value) return;
    // The old sub-model is released before AtFree frees it. The new one is inserted at the same
    // index, so the positions of the others do not shift.
    ReleaseCurrent(FModels.At(index));
    FModels.AtFree(index);
    FModels.Insert(index, std::move(Value));
}

// -1 is the value GetMaxCasesCount tests for.
double TCombineModel::GetCriticalDissimil() { return -1; }

int TCombineModel::GetMaxCasesCount(double aDissim) {
    if (FModels.Empty()) return 0;
    int result = 0;
    bool first = true;
    for (auto* m : FModels) {
        // With -1 each sub-model uses its own critical dissimilarity. For example, sub-models
        // giving 12, 8 and 15 cases yield 8.
        const int n = m->GetMaxCasesCount(aDissim == -1 ? m->GetCriticalDissimil() : aDissim);
        result = first ? n : std::min(result, n);
        first = false;
    }
    return result;
}

void TCombineModel::ResetModel() {
    TKernoModel::ResetModel();
    // Every sub-model is released as current before FreeAll frees them all.
    for (auto* m : FModels) ReleaseCurrent(m);
    FModels.FreeAll();
}

void TCombineModel::Wap() {
    PassOnChangedSelection();
    for (auto* m : FModels) m->Wap();
    CombineResults();
    FHasPrediction = true;
}

void TCombineModel::WapWithBootstrap() {
    // With no sub-models, or once the bootstrap is done, nothing happens until something resets
    // FHasBootstrapped.
    if (FModels.Empty() || FHasBootstrapped) return;
    Wap();
    const TAdvancedOptions& opt = Opt();
    const int n = FModels.Count();
    // The cases of every model are moved aside; the guard below puts them back, even if an
    // exception is thrown.
    TCaseList ownAside = std::move(SelectedCases);
    SelectedCases.clear();
    std::vector<TCaseList> aside(static_cast<size_t>(n));
    std::vector<int> draws(static_cast<size_t>(n), 0);
    for (int s = 0; s < n; ++s) {
        TKernoModel* m = FModels[s];
        aside[static_cast<size_t>(s)] = std::move(m->SelectedCases);
        m->SelectedCases.clear();
        const int nSel = CountSelected(aside[static_cast<size_t>(s)]);
        // The sample size is the rounded product of FNSelectedCases and BootFract, for example 40
        // × 0.5 = 20. With no selected case it is 0, so the redraw loop below, which waits for a
        // selected case, is never entered.
        const int k = nSel > 0 ? static_cast<int>(std::nearbyint(m->FNSelectedCases * opt.BootFract)) : 0;
        m->FNSelectedCases = k;
        draws[static_cast<size_t>(s)] = k;
    }
    {
        // Each model is marked as having a changed selection, so it selects its cases again at the
        // next prediction.
        ScopeGuard putBack([&] {
            SelectedCases = std::move(ownAside);
            for (int s = 0; s < n; ++s) FModels[s]->SelectedCases = std::move(aside[static_cast<size_t>(s)]);
            for (auto* m : FModels) m->SetChangedselection(true);
            SetChangedselection(true);
        });
        TCaseList temporary;
        for (std::uint32_t r = 0; r < opt.NBootstrap; ++r) {
            for (int s = 0; s < n; ++s) {
                TKernoModel* m = FModels[s];
                const TCaseList& pool = aside[static_cast<size_t>(s)];
                const int count = static_cast<int>(pool.size());
                temporary.clear();
                for (int i = 0; i < draws[static_cast<size_t>(s)]; ++i) {
                    TSelectedCase* drawn = nullptr;
                    // Cases are drawn with replacement; a case that is not selected is drawn
                    // again.
                    do drawn = pool[static_cast<size_t>(RandomInt(count))];
                    while (!drawn->FSelected);
                    temporary.push_back(drawn);
                }
                // The sample is swapped in to predict and then swapped back. The sub-model's list
                // is left empty, and the buffer is reused for the next draw.
                m->SelectedCases.swap(temporary);
                m->SortCases();
                m->PredictResponses();
                m->SelectedCases.swap(temporary);
            }
            CombineResults();
            // Each response variable records the combined prediction of repetition r.
            for (auto* rv : ResponseVars) rv->AddToBootstrap(static_cast<int>(r), opt.NBootstrap);
        }
    }
    // The bias-corrected limits measure the bootstrap against the prediction.
    Wap();
    // The limits come from the stored bootstrap values, using CL_p and LimitsRule.
    for (auto* rv : ResponseVars) rv->MakeCL(opt.CL_p, opt.LimitsRule);
    FHasBootstrapped = true;
}

double TCombineModel::CrossValidation() {
    FMeanAdjR2 = 0;
    FMinAdjR2 = 0;
    FLogLikelihood = 0;
    FFractionCorrect = 0;
    // With no sub-models, every measure stays at 0.
    if (FModels.Empty()) return GoodnessOfFit();
    PassOnChangedSelection();
    int withMean = 0;
    double minAdjR2 = MissingFloat();
    {
        TModelHost& host = Host();
        // The previous current model is restored even if a sub-model's cross-validation throws.
        ScopeGuard currentBack([&host, previous = host.CurrentModel()] { host.SetCurrentModel(previous); });
        for (auto* m : FModels) {
            host.SetCurrentModel(m);
            m->CrossValidation();
            // A sub-model without any fit has a missing mean; it cannot count.
            if (!IsMissingFloat(m->FMeanAdjR2)) {
                FMeanAdjR2 += m->FMeanAdjR2;
                ++withMean;
            }
            FLogLikelihood += m->FLogLikelihood;
            FFractionCorrect += m->FFractionCorrect;
            // The smallest FMinAdjR2 of any sub-model is kept; the first sub-model replaces the
            // missing start value.
            if (IsMissingFloat(minAdjR2) || m->FMinAdjR2 < minAdjR2) minAdjR2 = m->FMinAdjR2;
        }
    }
    // The mean adjusted R² is taken only over the sub-models that have one. For example, 0.6,
    // missing and 0.8 give 0.7. The fraction correct is divided by all sub-models, and the
    // log-likelihoods stay summed.
    FMeanAdjR2 = withMean > 0 ? FMeanAdjR2 / withMean : MissingFloat();
    FFractionCorrect /= FModels.Count();
    FMinAdjR2 = minAdjR2;
    return GoodnessOfFit();
}

void TCombineModel::SaveModel(std::ostream& F, bool SaveVariables) {
    F << kCombineHeader << "\r\n";
    TKernoModel::SaveModel(F, SaveVariables);
    F << kBlockEnd << "\r\n";
    for (auto* m : FModels) {
        m->SaveModel(F, SaveVariables);
        F << kBlockEnd << "\r\n";
    }
}

void TCombineModel::ReadModel(TFileContent* aFileContent, bool ReadFileList) {
    if (!aFileContent) return;
    // The model is reset first, so a missing or wrong header leaves it empty.
    ResetModel();
    if (aFileContent->Eof()) return;
    TFileContent& content = *aFileContent;
    if (content.ReadString() != kCombineHeader) return;
    // The first block is this model's own; every block after it is a sub-model.
    bool own = true;
    while (!content.Eof()) {
        // The scan runs forward to the line that ends the current block.
        int end = content.CurrentLine();
        while (end < content.Count() && content.Line(end) != kBlockEnd) ++end;
        // If the block has no end marker, reading jumps to the end and the block is dropped.
        if (end >= content.Count()) {
            content.SetCurrentLine(content.Count());
            break;
        }
        // The host's reset count taken here shows whether reading this block reloaded the data.
        const unsigned resets = Host().ModelResets();
        if (own) {
            ReadModelLines(*this, content, end, ReadFileList);
            own = false;
        } else {
            // Read aside and added whole: a sub-model in the list while its
            // block is read would go if the block reloads the data.
            auto sub = std::make_unique<TKernoModel>(Host());
            ReadModelLines(*sub, content, end, false);
            // Data reloaded by the block took every variable read before.
            if (Host().ModelResets() != resets) ResetModel();
            AddModel(std::move(sub));
        }
        // Reading resumes on the line after the end marker.
        content.SetCurrentLine(end + 1);
    }
    // The combined prediction is made by the next Wap.
    FHasPrediction = false;
}

}  // namespace kerno
