#include "cli/CliEffects.h"

#include <algorithm>

#include "cbr/KerModel.h"
#include "core/KerStr.h"
#include "core/KerTable.h"

namespace aquarix::cli {

std::vector<std::string> ClassLabels(int nClasses) {
    if (nClasses == 5)
        return {"no effect", "slight effect", "clear effect - recovery <8 weeks", "clear effect - recovery unknown",
                "clear effect - recovery >8 weeks"};
    return {"no effect", "slight effect", "clear effect"};
}

std::vector<TGroupResult> GroupResults(const kerno::TKernoModel& model, int nClasses, bool limits) {
    std::vector<TGroupResult> groups;
    const double missing = kerno::MissingFloat();
    for (auto* original : model.FOriginalRespVars) {
        const kerno::TVariable* v = original->Variable();
        if (!v) continue;
        TGroupResult g;
        g.Variable = v->Name();
        g.Name = GroupCaption(v->FullName());
        g.P.assign(static_cast<size_t>(nClasses), missing);
        g.Low = g.P;
        g.High = g.P;
        // The group's responses are its class indicators: views of the
        // variable whose category is the class number.
        for (auto* rv : model.ResponseVars) {
            const kerno::TVariable* cv = rv->Variable();
            if (!cv || cv->Name() != g.Variable) continue;
            auto c = kerno::ParseNumber(cv->CurrentCategory());
            if (!c || *c < 1 || *c > nClasses) continue;
            const auto i = static_cast<size_t>(*c - 1);
            g.P[i] = rv->FPrediction;
            if (limits) {
                g.Low[i] = rv->FMinCL;
                g.High[i] = rv->FMaxCL;
            }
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
                        {"cl_high", NumberList(g.High)}});
    return list;
}

TTextTable GroupsTable(const std::vector<TGroupResult>& groups, int nClasses, bool limits) {
    TTextTable t;
    t.Header = {"Effect on", "n"};
    for (int c = 1; c <= nClasses; ++c) t.Header.push_back("class " + std::to_string(c) + (limits ? " (CL)" : ""));
    for (const auto& g : groups) {
        std::vector<std::string> row = {g.Name, std::to_string(g.NCases)};
        for (size_t c = 0; c < g.P.size(); ++c) {
            std::string cell = Cell(g.P[c], 3);
            if (limits && !cell.empty()) cell += " (" + Cell(g.Low[c], 2) + "-" + Cell(g.High[c], 2) + ")";
            row.push_back(cell);
        }
        t.Rows.push_back(std::move(row));
    }
    return t;
}

void AnalogousCases(TCaseBase& db, kerno::TKernoModel& model, int count, Json& json, TTextTable& table) {
    json = Json::array();
    table.Title = "Most analogous cases";
    table.Header = {"#", "Dissim.", "CAS", "Substance", "Conc", "Peak TU", "TWA7 TU", "TWA21 TU", "Hydrology",
                    "Exposure", "Reference", "Observed classes"};
    const int browsable = model.GetMaxCasesCount(model.GetCriticalDissimil());
    count = std::min(count, browsable);
    kerno::TKernoTable* records = db.Records();
    auto text = [&](std::int32_t id, kerno::TVariable* v) {
        std::string s;
        if (!v || !records->GetAsString(id, v, s, false)) return std::string();
        return s;
    };
    auto number = [&](std::int32_t id, kerno::TVariable* v) {
        double d = 0;
        if (!v || !records->GetAsDouble(id, v, d)) return kerno::MissingFloat();
        return d;
    };
    int order = 0;
    for (const kerno::TSelectedCase* c : model.SelectedCases) {
        if (order >= count) break;
        if (!c->FSelected) continue;
        ++order;
        const std::int32_t id = c->GetID();
        Json effects = Json::object();
        std::string observed;
        for (auto* original : model.FOriginalRespVars) {
            kerno::TVariable* v = original->Variable();
            if (!v) continue;
            auto cls = kerno::ParseNumber(text(id, v));
            effects[v->Name()] = cls ? Json(static_cast<int>(*cls)) : Json(nullptr);
            observed += (observed.empty() ? "" : " ") + (cls ? std::to_string(static_cast<int>(*cls)) : "-");
        }
        const double conc = number(id, db.VarConc()), peak = number(id, db.VarPeak()),
                     twa7 = number(id, db.VarTWA7()), twa21 = number(id, db.VarTWA21());
        json.push_back({{"order", order},
                        {"dissimilarity", JsonNumber(c->FDistance)},
                        {"cas", text(id, db.VarCas())},
                        {"name", text(id, db.VarFullName())},
                        {"conc", JsonNumber(conc)},
                        {"peak", JsonNumber(peak)},
                        {"twa7", JsonNumber(twa7)},
                        {"twa21", JsonNumber(twa21)},
                        {"hydrology", text(id, db.VarHydrology())},
                        {"exposure", text(id, db.VarExposure())},
                        {"reference", text(id, db.VarReference())},
                        {"effects", std::move(effects)}});
        table.Rows.push_back({std::to_string(order), Cell(c->FDistance, 3), text(id, db.VarCas()),
                              text(id, db.VarFullName()), Cell(conc, 4), Cell(peak, 3), Cell(twa7, 3), Cell(twa21, 3),
                              text(id, db.VarHydrology()), text(id, db.VarExposure()), text(id, db.VarReference()),
                              observed});
    }
}

}  // namespace aquarix::cli
