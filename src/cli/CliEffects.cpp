/*
 * Turns a fitted model's predictions into what the effects subcommands print. GroupResults walks
 * the model's original response variables, one organism group each, and fills per-class
 * probabilities from those response views whose current category is a class number. GroupsJson,
 * GroupsTable and GroupsCsvTable then render that same vector as JSON, as an aligned table, or as
 * one CSV row per group and class. LimitsJson describes the confidence rule only when limits were
 * computed. AnalogousCases lists the model's nearest cases with their observed class per group, in
 * the order of the model's groups.
 */
#include "cli/CliEffects.h"

#include <algorithm>

#include "cbr/KerModel.h"
#include "core/KerStr.h"
#include "core/KerTable.h"
#include "domain/AquReport.h"

namespace aquarix::cli {

// Any count other than 5 gets the three labels, so 4 or 0 also yields three; the labels only line
// up with the class columns when nClasses is 3 or 5.
std::vector<std::string> ClassLabels(int nClasses) {
    if (nClasses == 5)
        return {"no effect", "slight effect", "clear effect - recovery <8 weeks", "clear effect - recovery unknown",
                "clear effect - recovery >8 weeks"};
    return {"no effect", "slight effect", "clear effect"};
}

std::vector<TGroupResult> GroupResults(const kerno::TKernoModel& model, int nClasses, bool limits) {
    std::vector<TGroupResult> groups;
    // Every class slot starts as the missing marker, so a class with no matching response view
    // stays missing in P, Low and High.
    const double missing = kerno::MissingFloat();
    for (auto* original : model.FOriginalRespVars) {
        const kerno::TVariable* v = original->Variable();
        if (!v) continue;
        TGroupResult g;
        g.Variable = v->Name();
        g.Name = GroupDisplayName(v->Name(), v->FullName());
        g.P.assign(static_cast<size_t>(nClasses), missing);
        // Low and High copy the missing-filled P, so all three vectors have nClasses slots even
        // when limits is false and nothing is written into them.
        g.Low = g.P;
        g.High = g.P;
        g.Outside.assign(static_cast<size_t>(nClasses), false);
        // The group's responses are its class indicators: views of the
        // variable whose category is the class number.
        for (auto* rv : model.ResponseVars) {
            const kerno::TVariable* cv = rv->Variable();
            if (!cv || cv->Name() != g.Variable) continue;
            // The class comes from parsing the view's current category text. A non-numeric
            // category, or one outside 1..nClasses, is skipped rather than written out of range.
            // For example, category "2" with nClasses 3 fills slot 1.
            auto c = kerno::ParseNumber(cv->CurrentCategory());
            if (!c || *c < 1 || *c > nClasses) continue;
            const auto i = static_cast<size_t>(*c - 1);
            g.P[i] = rv->FPrediction;
            // Without limits, Low, High and Outside keep their initial missing or false values.
            if (limits) {
                g.Low[i] = rv->FMinCL;
                g.High[i] = rv->FMaxCL;
                g.Outside[i] = kerno::OutsideLimits(rv->FPrediction, rv->FMinCL, rv->FMaxCL);
            }
            // NCases keeps the largest case count among the group's class views, not their sum.
            g.NCases = std::max(g.NCases, static_cast<int>(rv->FNCases));
        }
        groups.push_back(std::move(g));
    }
    return groups;
}

namespace {

Json NumberList(const std::vector<double>& values) {
    Json list = Json::array();
    for (double v : values) list.push_back(JsonNumber(v));
    return list;
}

}  // namespace

Json GroupsJson(const std::vector<TGroupResult>& groups) {
    Json list = Json::array();
    for (const auto& g : groups)
        list.push_back({{"variable", g.Variable},
                        {"name", g.Name},
                        {"n_cases", g.NCases},
                        {"p", NumberList(g.P)},
                        {"cl_low", NumberList(g.Low)},
                        {"cl_high", NumberList(g.High)},
                        {"outside_limits", g.Outside}});
    return list;
}

Json LimitsJson(const kerno::TKernoModel& model, bool limits) {
    // Without limits the result is JSON null, so the key is still present but carries no rule.
    if (!limits) return nullptr;
    const kerno::TAdvancedOptions& o = model.Opt();
    return {{"rule", kerno::LimitsRuleName(o.LimitsRule)},
            {"cl_p", JsonNumber(o.CL_p)},
            {"description", kerno::LimitsDescription(o.CL_p, o.LimitsRule)}};
}

TTextTable GroupsTable(const std::vector<TGroupResult>& groups, int nClasses, bool limits) {
    TTextTable t;
    t.Header = {"Effect on", "n"};
    // There is one column per class. With limits the header adds "(CL)" and each cell carries the
    // low-high range after the probability.
    for (int c = 1; c <= nClasses; ++c) t.Header.push_back("class " + std::to_string(c) + (limits ? " (CL)" : ""));
    for (const auto& g : groups) {
        std::vector<std::string> row = {g.Name, std::to_string(g.NCases)};
        for (size_t c = 0; c < g.P.size(); ++c) {
            std::string cell = Cell(g.P[c], 3);
            // The range is appended only to a non-empty probability cell, so a class whose cell is
            // empty stays blank even when limits are on.
            if (limits && !cell.empty()) cell += " (" + Cell(g.Low[c], 2) + "-" + Cell(g.High[c], 2) + ")";
            row.push_back(cell);
        }
        t.Rows.push_back(std::move(row));
    }
    return t;
}

TTextTable GroupsCsvTable(const std::vector<TGroupResult>& groups) {
    TTextTable t;
    // The bounds checks on Low and High let those vectors be shorter than P; the missing positions
    // get an empty field instead of an out-of-range read.
    t.Header = {"group", "class", "p", "cl_low", "cl_high"};
    for (const auto& g : groups)
        for (size_t c = 0; c < g.P.size(); ++c)
            t.Rows.push_back({g.Name, std::to_string(c + 1), CsvNumber(g.P[c]),
                              c < g.Low.size() ? CsvNumber(g.Low[c]) : std::string(),
                              c < g.High.size() ? CsvNumber(g.High[c]) : std::string()});
    return t;
}

void AnalogousCases(TCaseBase& db, kerno::TKernoModel& model, int count, Json& json, TTextTable& table) {
    json = Json::array();
    table.Title = "Most analogous cases";
    table.Header = {"#", "Dissim.", "CAS", "Substance", "Conc (" + ConcentrationUnit() + ")", "Peak TU",
                    "TWA7 TU", "TWA21 TU", "Hydrology", "Exposure", "Reference", "Observed classes"};
    // Names are collected in the order of the model's original response variables, so entry g of
    // each case's Observed list is matched to the g-th group. Observed entries beyond the number
    // of groups are dropped.
    std::vector<std::string> groups;
    for (auto* original : model.FOriginalRespVars)
        if (original->Variable()) groups.push_back(original->Variable()->Name());
    for (const TReportCase& c : AnalogousCaseList(db, model, count)) {
        Json effects = Json::object();
        std::string observed;
        for (size_t g = 0; g < c.Observed.size() && g < groups.size(); ++g) {
            const int cls = c.Observed[g];
            // A class of 0 or below means no observation. JSON gets null and the table a dash, so
            // Observed {2, 0, 1} prints "2 - 1".
            effects[groups[g]] = cls > 0 ? Json(cls) : Json(nullptr);
            observed += (observed.empty() ? "" : " ") + (cls > 0 ? std::to_string(cls) : "-");
        }
        json.push_back({{"order", c.Order},
                        {"dissimilarity", JsonNumber(c.Dissimilarity)},
                        {"cas", c.CAS},
                        {"name", c.Name},
                        {"conc", JsonNumber(c.Conc)},
                        {"peak", JsonNumber(c.Peak)},
                        {"twa7", JsonNumber(c.TWA7)},
                        {"twa21", JsonNumber(c.TWA21)},
                        {"hydrology", c.Hydrology},
                        {"exposure", c.Exposure},
                        {"reference", c.Reference},
                        {"effects", std::move(effects)}});
        table.Rows.push_back({std::to_string(c.Order), Cell(c.Dissimilarity, 3), c.CAS, c.Name, Cell(c.Conc, 4),
                              Cell(c.Peak, 3), Cell(c.TWA7, 3), Cell(c.TWA21, 3), c.Hydrology, c.Exposure,
                              c.Reference, observed});
    }
}

}  // namespace aquarix::cli
