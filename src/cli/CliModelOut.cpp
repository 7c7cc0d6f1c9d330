/*
 * Turns a model that the run functions have already computed into reports, each with JSON data and
 * text tables. PredictionReport serves predict and bootstrap, and CrossValidationReport runs after
 * CrossValidation, using GoodnessOfFitJson for one of its entries. Values that do not apply are
 * written as JSON null rather than left out, so the keys stay the same from run to run, while the
 * text tables show empty cells or leave rows out.
 */
#include "cli/CliModelOut.h"

#include "cbr/KerModel.h"
#include "core/KerStr.h"
#include "core/KerTable.h"

namespace aquarix::cli {

namespace {

// p is a fraction, scaled by 100 before formatting, so 0.05 labels the 5 percent limit.
std::string PercentLabel(double p) { return kerno::FormatGeneral(3, p * 100) + "% CL"; }

}  // namespace

// The header always shows both limit columns. With clp = 0.05 they read "5% CL" for the low limit
// and "95% CL" for the high one. Without limits, the JSON limit fields are null, the cells are
// empty, and outside_limits is false.
TReport PredictionReport(const kerno::TKernoModel& model, bool limits, bool samples) {
    TReport r;
    const double clp = model.Opt().CL_p;
    r.Data["title"] = model.Title();
    r.Data["n_selected"] = model.FNSelectedCases;
    r.Data["cl_p"] = limits ? JsonNumber(clp) : Json(nullptr);
    r.Data["n_bootstrap"] = limits ? Json(model.Opt().NBootstrap) : Json(nullptr);
    r.Data["limits_rule"] = limits ? Json(kerno::LimitsRuleName(model.Opt().LimitsRule)) : Json(nullptr);
    r.Data["limits"] = limits ? Json(kerno::LimitsDescription(clp, model.Opt().LimitsRule)) : Json(nullptr);
    Json list = Json::array();
    TTextTable table;
    table.Title = model.Title();
    table.Header = {"Variable", "Prediction", PercentLabel(clp), PercentLabel(1 - clp), "N"};
    for (auto* rv : model.ResponseVars) {
        const std::string name = rv->Variable()->DisplayName();
        Json item = {{"variable", name},
                     {"prediction", JsonNumber(rv->FPrediction)},
                     {"n_cases", rv->FNCases},
                     {"cl_low", limits ? JsonNumber(rv->FMinCL) : Json(nullptr)},
                     {"cl_high", limits ? JsonNumber(rv->FMaxCL) : Json(nullptr)},
                     {"outside_limits", limits && kerno::OutsideLimits(rv->FPrediction, rv->FMinCL, rv->FMaxCL)}};
        if (samples) {
            Json values = Json::array();
            // Each bootstrap sample the model marks as missing is written as the MissingFloat
            // value instead of its raw float.
            for (float v : rv->FBootstrapAr) values.push_back(JsonNumber(kerno::IsMissingSingle(v) ? kerno::MissingFloat() : v));
            item["bootstrap"] = std::move(values);
        }
        list.push_back(std::move(item));
        table.Rows.push_back({name, Cell(rv->FPrediction, 3), limits ? Cell(rv->FMinCL, 3) : "",
                              limits ? Cell(rv->FMaxCL, 3) : "", std::to_string(rv->FNCases)});
    }
    r.Data["responses"] = std::move(list);
    r.Tables.push_back(std::move(table));
    return r;
}

Json GoodnessOfFitJson(const kerno::TKernoModel& model) {
    // A measure of 0/1 data says nothing of a continuous response: no value.
    const bool applies = model.GofMethodApplies(model.Opt().GofMethod);
    return {{"method", kerno::GofMethodName(model.Opt().GofMethod)},
            {"value", applies ? JsonNumber(model.GoodnessOfFit()) : Json(nullptr)}};
}

TReport CrossValidationReport(const kerno::TKernoModel& model) {
    TReport r;
    r.Data["title"] = model.Title();
    r.Data["mean_adj_r2"] = JsonNumber(model.FMeanAdjR2);
    r.Data["min_adj_r2"] = JsonNumber(model.FMinAdjR2);
    // Log likelihood and fraction correct are reported only for a binary response. Otherwise they
    // are null in the JSON and left out of the measures table.
    const bool binary = model.HasBinaryResponse();
    r.Data["log_likelihood"] = binary ? JsonNumber(model.FLogLikelihood) : Json(nullptr);
    r.Data["fraction_correct"] = binary ? JsonNumber(model.FFractionCorrect) : Json(nullptr);
    r.Data["goodness_of_fit"] = GoodnessOfFitJson(model);
    TTextTable measures;
    measures.Title = model.Title();
    measures.Header = {"Measure", "Value"};
    measures.Rows = {{"Mean adj. R2", Cell(model.FMeanAdjR2, 5)}, {"Min. adj. R2", Cell(model.FMinAdjR2, 5)}};
    if (binary) {
        measures.Rows.push_back({"Log likelihood", Cell(model.FLogLikelihood, 5)});
        measures.Rows.push_back({"Fraction correct", Cell(model.FFractionCorrect, 5)});
    }
    const kerno::TGofMethod method = model.Opt().GofMethod;
    measures.Rows.push_back({"Goodness of fit (" + kerno::GofMethodName(method) + ")",
                             model.GofMethodApplies(method) ? Cell(model.GoodnessOfFit(), 5)
                                                            : std::string("not for a continuous response")});
    // The second table has no title and lists the adjusted R2 of each response variable.
    TTextTable responses;
    responses.Header = {"Variable", "Adj. R2"};
    Json list = Json::array();
    for (auto* rv : model.ResponseVars) {
        const std::string name = rv->Variable()->DisplayName();
        list.push_back({{"variable", name}, {"adj_r2", JsonNumber(rv->FAdjR2)}});
        responses.Rows.push_back({name, Cell(rv->FAdjR2, 5)});
    }
    r.Data["responses"] = std::move(list);
    r.Tables.push_back(std::move(measures));
    r.Tables.push_back(std::move(responses));
    return r;
}

}  // namespace aquarix::cli
