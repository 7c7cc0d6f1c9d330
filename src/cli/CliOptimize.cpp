// Optimising a model's weights and settings, and stepwise forward selection,
// on any data set. An optimisation (all conditions at once, or stepwise as the
// optimisation window offers it) runs on the optimiser's worker while this
// thread shows progress; Ctrl+C ends it cleanly with the best model so far.
// A stepwise selection shows progress after each candidate, and Ctrl+C ends
// it after the candidate being judged, with the report so far.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <memory>
#include <utility>

#include "cbr/KerModel.h"
#include "cli/CliCommands.h"
#include "cli/CliDataSet.h"
#include "cli/CliModelOut.h"
#include "core/FileContent.h"
#include "core/KerAbstr.h"
#include "core/KerStr.h"
#include "core/KerTable.h"
#include "core/ScopeGuard.h"
#include "optim/KerOptim.h"
#include "optim/KerOptimBase.h"

namespace aquarix::cli {

namespace {

std::atomic<bool> Interrupted{false};

// A second Ctrl+C ends the program at once.
extern "C" void OnInterrupt(int) {
    Interrupted = true;
    std::signal(SIGINT, SIG_DFL);
}

// SIGINT asks the run to stop for as long as the guard returned lives.
auto CatchInterrupt() {
    Interrupted = false;
    return kerno::ScopeGuard([previous = std::signal(SIGINT, OnInterrupt)] { std::signal(SIGINT, previous); });
}

// "0,2,5" or "all" into a set of positions.
kerno::TPositionSet Positions(const std::string& option, const std::string& text) {
    kerno::TPositionSet set;
    const std::string all = kerno::TrimText(text);
    if (all.empty()) return set;
    if (kerno::SameText(all, "all")) {
        set.set();
        return set;
    }
    size_t pos = 0;
    while (pos <= all.size()) {
        size_t comma = all.find(',', pos);
        if (comma == std::string::npos) comma = all.size();
        const std::string item = kerno::TrimText(all.substr(pos, comma - pos));
        pos = comma + 1;
        auto v = kerno::ParseNumber(item);
        if (!v || *v < 0 || *v > 255 || *v != static_cast<int>(*v))
            throw TUsageError(option + ": \"" + item + "\" is not a position from 0 to 255 (or all)");
        set.set(static_cast<size_t>(*v));
    }
    return set;
}

struct TOptimizeOptions : TModelFileOptions {
    std::string Weights, Ranges, Out, Log;
    bool Nearest = false, Power = false, MinDistance = false, MaxDistance = false, Dissimilarity = false,
         Standardisation = false, Transformations = false, Stepwise = false;
    int Evaluations = kerno::TKernoOptimBase::MaxEvaluations;
};

// What the optimisation window would vary, from the options.
kerno::TOptimizeRec OptimizeRecOf(const TOptimizeOptions& o) {
    kerno::TOptimizeRec rec;
    rec.OptWeights = Positions("--weights", o.Weights);
    rec.OptRange = Positions("--ranges", o.Ranges);
    rec.OptNNearestPoints = o.Nearest;
    rec.OptDistPower = o.Power;
    rec.OptMin = o.MinDistance;
    rec.OptMax = o.MaxDistance;
    rec.OptDissimil = o.Dissimilarity;
    rec.OptStandardize = o.Standardisation;
    rec.OptTrans = o.Transformations;
    if (rec.OptWeights.none() && rec.OptRange.none() && !o.Nearest && !o.Power && !o.MinDistance && !o.MaxDistance &&
        !o.Dissimilarity && !o.Standardisation && !o.Transformations)
        throw TUsageError(
            "nothing to optimise: give --weights, --ranges, --nearest, --power, --min-distance, --max-distance, "
            "--dissimilarity, --standardisation or --transformations");
    return rec;
}

// A position past the model's last variable or criterion optimises nothing:
// most likely a typing error. "all" stands for every one there is.
void CheckPositions(const std::string& option, const std::string& text, const kerno::TPositionSet& set, int count,
                    const char* what) {
    if (kerno::SameText(kerno::TrimText(text), "all")) return;
    for (int i = std::max(count, 0); i < 256; ++i)
        if (set.test(static_cast<std::size_t>(i)))
            throw TUsageError(option + ": the model has " + std::to_string(count) + " " + what +
                              (count > 0 ? " (positions 0 to " + std::to_string(count - 1) + ")" : std::string()) +
                              ", so there is no position " + std::to_string(i));
}

void CheckAgainstModel(const TOptimizeOptions& o, const kerno::TOptimizeRec& rec, const kerno::TKernoModel& m) {
    CheckPositions("--weights", o.Weights, rec.OptWeights, m.ConditionalVars.Count(), "conditional variables");
    CheckPositions("--ranges", o.Ranges, rec.OptRange, m.SelectionVars.Count(), "selection criteria");
    if ((o.Power || o.MinDistance || o.MaxDistance) && !kerno::DistanceSettingsApply(m))
        throw TUsageError("--power, --min-distance and --max-distance shape inverse-distance weights only; the model "
                          "predicts by " +
                          kerno::PredictionMethodName(m.PredictionMethod));
}

Json ModelSettingsJson(kerno::TKernoModel& model, TTextTable& table) {
    Json cond = Json::array(), sel = Json::array();
    table.Header = {"Condition", "Weight", "Transformation", "Range factor"};
    for (auto* c : model.ConditionalVars) {
        const std::string name = c->Variable() ? c->Variable()->DisplayName() : std::string();
        cond.push_back({{"variable", name},
                        {"weight", JsonNumber(c->FWeight)},
                        {"transformation", kerno::TransformName(c->FTransformation)}});
        table.Rows.push_back({name, Cell(c->FWeight, 4), kerno::TransformName(c->FTransformation), ""});
    }
    for (auto* s : model.SelectionVars) {
        const std::string name = s->Variable() ? s->Variable()->DisplayName() : s->FCondition;
        sel.push_back({{"variable", name}, {"range_factor", JsonNumber(s->FRelRange)}});
        table.Rows.push_back({name, "", "", Cell(s->FRelRange, 4)});
    }
    return {{"conditional", std::move(cond)},
            {"selection", std::move(sel)},
            {"n_nearest", model.NNearestPoints},
            {"dist_power", JsonNumber(model.DistPower)},
            {"min_distance", JsonNumber(model.MinDistance)},
            {"max_distance", JsonNumber(model.MaxDistance)},
            {"dissimilarity", kerno::DissimilarityName(model.DissimilMethod)},
            {"standardisation", kerno::StandardizeName(model.StandMethod)}};
}

TReport RunOptimize(const TCommand& cmd, const TOptimizeOptions& o) {
    if (o.Evaluations < 1) throw TUsageError("--evaluations must be at least 1");
    const kerno::TOptimizeRec rec = OptimizeRecOf(o);

    // From here on Ctrl+C stops the run, also while the data are read.
    const auto interruptible = CatchInterrupt();
    auto base = LoadModel(cmd, o);
    auto* db = dynamic_cast<kerno::TKernoOptimBase*>(base.get());
    if (!db) throw kerno::EKernoError("This database cannot be optimised");
    CheckAgainstModel(o, rec, *db->Model());
    // As in the optimisation window, one condition leaves nothing to select.
    const bool stepwise = o.Stepwise && kerno::StepwiseApplies(*db->Model());
    // The search log is written only where the user asks for it; the search
    // flushes every row, so a stopped run keeps its log.
    db->SetOptimLogFileName(o.Log);
    // The run itself writes no model: --out is written below, once the run
    // has ended as it should, so that a failed run leaves no model behind
    // that looks like its result.
    db->SetSaveFileName("");

    TProgress progress;
    // The limit is applied on the worker itself, between two evaluations; the
    // loop below only shows progress and may see the run late. A stepwise run
    // applies it to every candidate: the candidate is cut short, the
    // selection goes on.
    const int limit = o.Evaluations;
    auto cut = std::make_shared<std::pair<int, int>>(-1, -1);
    db->SetProgressObserver([db, limit, cut](const kerno::TOptimProgress& p) {
        if (p.Iteration < limit || p.Converged) return;
        if (!p.Stepwise) {
            db->TerminateOptimize();
        } else if (std::make_pair(p.Step, p.SubStep) != *cut) {
            *cut = {p.Step, p.SubStep};
            db->SuspendOptimize();
        }
    });
    if (stepwise)
        db->OptimStepForward(rec);
    else
        db->OptimizeInThread(rec);
    bool stopped = false, limited = false;
    std::uint64_t seen = 0;
    for (;;) {
        const kerno::TOptimProgress p = db->WaitForProgress(
            [&](const kerno::TOptimProgress& q) { return q.Sequence != seen || Interrupted.load(); });
        seen = p.Sequence;
        if (!p.Active || p.Finished) break;
        progress.Show((stepwise ? "model " + std::to_string(p.Step) + "." + std::to_string(p.SubStep) + "  " : "") +
                      "evaluation " + std::to_string(p.Iteration) + "  goodness of fit " + Cell(p.Gof, 5) +
                      "  best " + Cell(p.BestGof, 5));
        if (Interrupted.load() || (!stepwise && p.Iteration >= o.Evaluations)) {
            stopped = Interrupted.load();
            limited = !stopped;
            db->TerminateOptimize();
            break;
        }
    }
    // Ctrl+C before the worker's first report must stop it too.
    if (Interrupted.load() && !stopped) {
        stopped = true;
        limited = false;
        db->TerminateOptimize();
    }
    db->WaitOptimize();
    db->SetProgressObserver({});
    progress.Done();
    const kerno::TOptimProgress last = db->Progress();
    if (!stopped && !stepwise && last.Iteration >= o.Evaluations) limited = true;
    if (!last.Error.empty())
        throw kerno::EKernoError("Optimisation ended early: " + last.Error +
                                 (o.Out.empty() ? std::string()
                                                : "\nNo model was written to " + o.Out +
                                                      ": it would hold a partly optimised model"));

    kerno::TKernoModel* best = db->OptimizedModel();
    if (!best) throw kerno::EKernoError("The optimisation kept no model");
    if (!o.Out.empty()) db->SaveOptimizedAs(o.Out);
    TReport r;
    TTextTable table;
    const std::string title = db->Model()->Title();
    table.Title = "Optimised model" + (title.empty() ? std::string() : ": " + title);
    r.Data["title"] = title;
    r.Data["method"] = stepwise ? "stepwise" : "enter all";
    r.Data["interrupted"] = stopped;
    r.Data["goodness_of_fit"] = {{"method", kerno::GofMethodName(best->Opt().GofMethod)},
                                 {"value", JsonNumber(last.BestGof)}};
    r.Data["model"] = ModelSettingsJson(*best, table);
    r.Data["out"] = o.Out.empty() ? Json(nullptr) : Json(o.Out);
    r.Data["log"] = o.Log.empty() ? Json(nullptr) : Json(o.Log);
    const std::string gof =
        "best goodness of fit (" + kerno::GofMethodName(best->Opt().GofMethod) + ") " + Cell(last.BestGof, 5);
    if (stepwise) {
        // The report of every candidate, as the stepwise window shows it; the
        // model kept is the optimum of the last candidate.
        const kerno::TStepForward& sf = *db->Stepforward();
        int candidates = 0;
        for (int step = 0; step < sf.NSteps(); ++step) candidates += sf.GetNSubSteps(step);
        Json lines = Json::array();
        for (const std::string& line : db->StepLines()) {
            lines.push_back(line);
            r.Text += line + "\n";
        }
        r.Data["steps"] = sf.NSteps();
        r.Data["candidates"] = candidates;
        r.Data["report"] = std::move(lines);
        r.Text += "\n" + std::to_string(candidates) + " candidates" + (stopped ? ", stopped by the user" : "") +
                  "; last candidate's " + gof;
    } else {
        r.Data["evaluations"] = last.Iteration;
        r.Data["converged"] = last.Converged;
        r.Data["evaluation_limit"] = limited;
        r.Text = std::to_string(last.Iteration) + " evaluations" +
                 (last.Converged ? ", converged" : stopped ? ", stopped by the user" : ", evaluation limit reached") +
                 "; " + gof;
    }
    r.Text += (o.Out.empty() ? std::string() : "\nSaved to " + o.Out) + "\n";
    r.Tables.push_back(std::move(table));
    return r;
}

TReport RunStepwise(const TCommand& cmd, const TModelFileOptions& o) {
    const auto interruptible = CatchInterrupt();
    auto base = LoadModel(cmd, o);
    auto* db = dynamic_cast<kerno::TKernoOptimBase*>(base.get());
    if (!db) throw kerno::EKernoError("This database cannot run a stepwise selection");
    TProgress progress;
    double best = kerno::MissingFloat();
    const bool completed = db->WAPStepforward([&](const kerno::TStepForward& step) {
        const double gof = step.GetModel(step.Step(), step.Substep())->GoodnessOfFit();
        if (kerno::IsMissingFloat(best) || gof > best) best = gof;
        progress.Show("step " + std::to_string(step.Step()) + ", candidate " + std::to_string(step.Substep() + 1) +
                      " of " + std::to_string(step.GetNSubSteps(step.Step())) + "  goodness of fit " + Cell(gof, 5) +
                      "  best " + Cell(best, 5));
        return !Interrupted.load();
    });
    progress.Done();
    std::vector<std::string> lines;
    db->Stepforward()->WriteWAPResults(lines);
    TReport r;
    r.Data["interrupted"] = !completed;
    Json list = Json::array();
    for (const auto& l : lines) {
        r.Text += l + "\n";
        list.push_back(l);
    }
    r.Data["title"] = db->Model()->Title();
    r.Data["steps"] = db->Stepforward()->NSteps();
    r.Data["best_goodness_of_fit"] = JsonNumber(db->Stepforward()->BestGof());
    r.Data["report"] = std::move(list);
    return r;
}

}  // namespace

void AddOptimizeCommands(CLI::App& model, TCommandList& commands) {
    {
        auto o = std::make_shared<TOptimizeOptions>();
        TCommand& cmd = NewCommand(model, commands, "optimize",
                                   "Optimise weights and settings by controlled random search (Ctrl+C stops "
                                   "and keeps the best model so far)");
        AddModelFileOptions(*cmd.App, *o);
        cmd.App->add_option("--weights", o->Weights, "Weights to optimise: positions of conditional variables, or all");
        cmd.App->add_option("--ranges", o->Ranges, "Range factors to optimise: positions of criteria, or all");
        cmd.App->add_flag("--nearest", o->Nearest, "Optimise the number of nearest cases");
        cmd.App->add_flag("--power", o->Power, "Optimise the distance power");
        cmd.App->add_flag("--min-distance", o->MinDistance, "Optimise the minimum distance");
        cmd.App->add_flag("--max-distance", o->MaxDistance, "Optimise the maximum distance");
        cmd.App->add_flag("--dissimilarity", o->Dissimilarity, "Optimise the dissimilarity measure");
        cmd.App->add_flag("--standardisation", o->Standardisation, "Optimise the standardisation method");
        cmd.App->add_flag("--transformations", o->Transformations, "Optimise the transformations");
        cmd.App->add_flag("--stepwise", o->Stepwise,
                          "Optimise the conditions one after another by stepwise forward selection "
                          "(--evaluations then limits each candidate)");
        cmd.App->add_option("--evaluations", o->Evaluations, "Stop after this many evaluations");
        cmd.App->add_option("--out", o->Out, "Write the optimised model to this settings file");
        cmd.App->add_option("--log", o->Log,
                            "Write the search log to this file as the run goes: tab-separated, a row per "
                            "evaluation (with --stepwise, of the last candidate)");
        cmd.Run = [o](TCommand& c) { return RunOptimize(c, *o); };
    }
    {
        auto o = std::make_shared<TModelFileOptions>();
        TCommand& cmd = NewCommand(model, commands, "stepwise",
                                   "Stepwise forward selection of the conditions, judged by cross-validation (Ctrl+C "
                                   "stops after the candidate being judged and reports the selection so far)");
        AddModelFileOptions(*cmd.App, *o);
        cmd.Run = [o](TCommand& c) { return RunStepwise(c, *o); };
    }
}

}  // namespace aquarix::cli
