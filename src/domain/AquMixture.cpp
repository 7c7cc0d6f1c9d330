/*
 * Computes each mixture substance's toxic units under one shared exposure scheme and keeps the
 * mixture table as tab-separated lines, written to settings files behind "linl,". Substances are
 * grouped by mode of action, one group model is built per mode with BuildGroupModel, and after
 * every group model has predicted, CombineResults merges their class probabilities into the
 * combined model, group by group. The first sub-model's prediction is the starting distribution
 * the others push towards worse classes.
 */
#include "domain/AquMixture.h"

#include <algorithm>
#include <ostream>

#include "cbr/KerModel.h"
#include "core/KerStr.h"
#include "domain/AquBase.h"
#include "domain/AquModel.h"
#include "core/KerTypes.h"

namespace aquarix {

double ConcentrationOfPeak(double HC50, double peak) { return HC50 * peak; }

TToxicUnits MixtureInputUnits(const TMixtureInput& s, const TExposureScheme& scheme) {
    const double missing = kerno::MissingFloat();
    // Even when the toxic units are missing, the result keeps the scheme's number of applications.
    const TToxicUnits none{missing, missing, missing, missing, scheme.NApplications};
    // Written as !(HC50 > 1e-30), the test also rejects zero and negative HC50 values.
    if (kerno::IsMissingFloat(s.HC50) || !(s.HC50 > 1e-30) || kerno::IsMissingFloat(s.Concentration)) return none;
    // A copy of the scheme gets this substance's concentration, so the scheme shared by all
    // substances is not altered.
    TExposureScheme own = scheme;
    own.Concentration = s.Concentration;
    TToxicUnits tu = ComputeToxicUnits(own, s.HC50, s.DT50);
    // A typed peak replaces only Peak; both time-weighted averages still come from the
    // concentration.
    if (!kerno::IsMissingFloat(s.TypedPeak)) tu.Peak = s.TypedPeak;
    return tu;
}

double UnitsOfKind(const TToxicUnits& tu, TToxicUnitKind kind) {
    // Any kind other than tu_TWA7 or tu_TWA21 selects Peak.
    return kind == tu_TWA7 ? tu.TWA7 : kind == tu_TWA21 ? tu.TWA21 : tu.Peak;
}

std::string MixtureLine(const TMixtureSubstance& s) {
    // ParseMixtureLine reads the fields in this same order. The numeric ToxicUnits is not written;
    // it is parsed back from its text.
    return s.FullName + '\t' + s.ToxicUnitsText + '\t' + s.CAS + '\t' + s.TypeSub + '\t' +
           s.ModeOfAction + '\t' + s.Concentration;
}

TMixtureSubstance ParseMixtureLine(const std::string& line) {
    std::vector<std::string> f;
    size_t pos = 0;
    for (;;) {
        const size_t tab = line.find('\t', pos);
        // An empty line still yields one empty field, and a trailing tab yields a final empty
        // field.
        f.push_back(line.substr(pos, tab == std::string::npos ? std::string::npos : tab - pos));
        if (tab == std::string::npos) break;
        pos = tab + 1;
    }
    // The fields are padded with empty ones to six, and any fields beyond six are dropped.
    f.resize(6);
    // The fields fill the struct in declaration order. ToxicUnits stays missing unless the second
    // field parses as a number.
    TMixtureSubstance s{f[0], f[1], kerno::MissingFloat(), f[2], f[3], f[4], f[5]};
    if (auto tu = kerno::ParseNumber(f[1])) s.ToxicUnits = *tu;
    return s;
}

std::vector<TModeGroup> GroupByModeOfAction(std::span<const TMixtureSubstance> substances) {
    std::vector<TModeGroup> groups;
    for (const auto& s : substances) {
        // The list stays sorted by CompareText, because each new mode is inserted at its
        // lower_bound. A mode equal by SameText adds to the existing group, which keeps the first
        // spelling seen.
        auto it = std::lower_bound(groups.begin(), groups.end(), s.ModeOfAction,
                                   [](const TModeGroup& g, const std::string& m) {
                                       return kerno::CompareText(g.ModeOfAction, m) < 0;
                                   });
        if (it != groups.end() && kerno::SameText(it->ModeOfAction, s.ModeOfAction))
            it->ToxicUnits += s.ToxicUnits;
        else
            groups.insert(it, TModeGroup{s.ModeOfAction, s.ToxicUnits});
    }
    return groups;
}

double TotalToxicUnits(std::span<const TMixtureSubstance> substances) {
    if (substances.empty()) return kerno::MissingFloat();
    // Missing values are rejected here, before any of them can be added into a group sum.
    for (const auto& s : substances)
        if (kerno::IsMissingFloat(s.ToxicUnits)) return kerno::MissingFloat();
    double total = 0;
    for (const auto& g : GroupByModeOfAction(substances)) total += g.ToxicUnits;
    return total;
}

TMixtureToxicUnits MixtureToxicUnits(std::span<const TMixtureInput> inputs, const TExposureScheme& scheme,
                                     TToxicUnitKind kind) {
    TMixtureToxicUnits result;
    for (const auto& in : inputs) {
        const double tu = UnitsOfKind(MixtureInputUnits(in, scheme), kind);
        // A substance whose units cannot be computed keeps the missing value, formatted as text
        // like any other. The typed concentration text goes into the Concentration field.
        result.Substances.push_back({in.FullName, kerno::FormatGeneral(4, tu), tu, in.CAS, in.TypeSub,
                                     in.ModeOfAction, in.ConcentrationText});
    }
    result.Total = TotalToxicUnits(result.Substances);
    return result;
}

std::string CommonSubstanceType(std::span<const std::string> types) {
    if (types.empty()) return {};
    for (const auto& t : types)
        if (!kerno::SameText(t, types.front())) return CombinedType;
    return types.front();
}

std::string GroupModelTitle(const std::string& mode, double TU) {
    return "MOA = " + mode + "; TU = " + kerno::FormatGeneral(5, TU);
}

std::string MixtureModelTitle(const std::string& toxicUnitVariable, double total) {
    return "Combined effect of all substances; total " + toxicUnitVariable + " = " +
           kerno::FormatGeneral(5, total);
}

void WriteMixtureLines(std::ostream& F, const std::vector<std::string>& lines) {
    // Lines end in "\r\n". ReadMixtureLines trims what follows the comma, so leading and trailing
    // spaces of a line do not survive a round trip.
    for (const auto& line : lines) F << "linl," << line << "\r\n";
}

std::vector<std::string> ReadMixtureLines(const kerno::TFileContent& content) {
    std::vector<std::string> lines;
    for (int i = 0; i < content.Count(); ++i) {
        const std::string& line = content.Line(i);
        const auto comma = line.find(',');
        // Lines without a comma, or whose trimmed first field is not "linl", are skipped.
        if (comma == std::string::npos) continue;
        if (kerno::TrimText(line.substr(0, comma)) != "linl") continue;
        lines.push_back(kerno::TrimText(line.substr(comma + 1)));
    }
    return lines;
}

// Starts from sub-model 0's probabilities. For each further sub-model and each class j, from the
// worst class down, every lower class k gives up the fraction x = P(class j) of its current mass
// to class j. The total is kept, since each t is subtracted and added. Example: combined {0.5,
// 0.5} with a sub-model {0.6, 0.4} gives t = 0.5 × 0.4 = 0.2, so the result is {0.3, 0.7}.
std::vector<TClassPrediction> CombineClassPredictions(
    const std::vector<std::vector<TClassPrediction>>& subModels) {
    if (subModels.empty()) return {};
    const std::size_t c = subModels.front().size();
    for (const auto& s : subModels)
        if (s.size() != c) throw kerno::EKernoError("Sub-models predict different classes");
    std::vector<TClassPrediction> combined(c);
    // N is a running minimum that is never reset, neither between classes nor between sub-models.
    // If sub-model 0 has NCases {10, 20, 5}, visited from class 2 down, every class gets 5.
    int N = 999999;
    for (std::size_t j = c; j-- > 0;) {
        combined[j].P = subModels[0][j].P;
        N = std::min(N, subModels[0][j].NCases);
        combined[j].NCases = N;
    }
    for (std::size_t s = 1; s < subModels.size(); ++s) {
        for (std::size_t j = c; j-- > 0;) {
            const double x = subModels[s][j].P;
            for (std::size_t k = j; k-- > 0;) {
                const double t = combined[k].P * x;
                combined[k].P -= t;
                combined[j].P += t;
            }
            N = std::min(N, subModels[s][j].NCases);
            combined[j].NCases = N;
        }
    }
    return combined;
}

void BuildGroupModel(TAquarix& db, kerno::TKernoModel& model, const std::string& mode, double TU,
                     const TMixtureChoice& choice) {
    // The model is reset first, so nothing of a previous group's setup remains.
    model.ResetModel();
    model.SetTitle(GroupModelTitle(mode, TU));
    AddFeatures(db, model, choice.WeightItems(), choice.SelectItems(), TU, [&](const TFeature& f) -> std::string {
        switch (f.Source) {
        case TFeatureSource::ToxicUnits: return kerno::FormatGeneral(15, TU);
        // The feature is recognized by its address in Features: only the mode-of-action feature
        // gets the mode, and any other substance feature gets an empty value.
        case TFeatureSource::Substance: return &f == &Features[wh_Mode_of_action] ? mode : std::string();
        case TFeatureSource::Hydrology: return choice.Hydrology;
        case TFeatureSource::Exposure: return choice.Exposure;
        }
        return {};
    });
    AddEffectResponses(db, model, choice.TypeSub, choice.NEffectClasses);
    model.SetChangedselection(true);
}

void CombineResults(const std::vector<kerno::TKernoModel*>& subModels,
                    kerno::TKernoModel& combined) {
    if (subModels.empty()) return;
    auto find = [](const kerno::TKernoModel& m, const std::string& displayName) {
        for (auto* r : m.ResponseVars)
            if (r->Variable() && r->Variable()->DisplayName() == displayName) return r;
        throw kerno::EKernoError("Response \"" + displayName + "\" missing in a sub-model");
    };
    // The combined model's responses, grouped by the variable whose classes
    // they are.
    const int n = combined.ResponseVars.Count();
    // Consecutive responses that share a variable name form one run, the classes of one response
    // variable, and each run is combined on its own. A variable whose classes are not adjacent
    // would form separate runs.
    for (int first = 0; first < n;) {
        const kerno::TVariable* v = combined.ResponseVars[first]->Variable();
        const std::string parent = v ? v->Name() : std::string();
        int last = first + 1;
        while (last < n && combined.ResponseVars[last]->Variable() &&
               combined.ResponseVars[last]->Variable()->Name() == parent)
            ++last;
        std::vector<std::vector<TClassPrediction>> classes;
        for (auto* sub : subModels) {
            std::vector<TClassPrediction> c;
            for (int j = first; j < last; ++j) {
                // The class is found in each sub-model by its variable's display name. If a
                // sub-model lacks it, the call raises and the combined model is left partly
                // updated.
                const auto* r = find(*sub, combined.ResponseVars[j]->Variable()->DisplayName());
                c.push_back({r->FPrediction, r->FNCases});
            }
            classes.push_back(std::move(c));
        }
        // CombineClassPredictions raises if the sub-models return different numbers of classes for
        // this run.
        const auto result = CombineClassPredictions(classes);
        for (int j = first; j < last; ++j) {
            combined.ResponseVars[j]->FPrediction = result[static_cast<std::size_t>(j - first)].P;
            combined.ResponseVars[j]->FNCases = result[static_cast<std::size_t>(j - first)].NCases;
        }
        first = last;
    }
}

std::array<bool, wh_Count> TMixtureChoice::WeightItems() const {
    // The value-initialized array leaves every item that a mixture does not use false.
    std::array<bool, wh_Count> items{};
    items[wh_Toxic_unit] = WeightToxicUnits;
    items[wh_Mode_of_action] = WeightModeOfAction;
    items[wh_Hydrology] = WeightHydrology;
    items[wh_Exposure] = WeightExposure;
    return items;
}

std::array<bool, sel_Count> TMixtureChoice::SelectItems() const {
    std::array<bool, sel_Count> items{};
    items[sel_Nearby_toxic_unit] = SelectNearbyToxicUnits;
    items[sel_Mode_of_action] = SelectModeOfAction;
    items[sel_Hydrology] = SelectHydrology;
    items[sel_Exposure] = SelectExposure;
    return items;
}

// Only the four items per list that a mixture uses are read from the arrays.
void TMixtureChoice::SetItems(const std::array<bool, wh_Count>& weigh, const std::array<bool, sel_Count>& select) {
    WeightToxicUnits = weigh[wh_Toxic_unit];
    WeightModeOfAction = weigh[wh_Mode_of_action];
    WeightHydrology = weigh[wh_Hydrology];
    WeightExposure = weigh[wh_Exposure];
    SelectNearbyToxicUnits = select[sel_Nearby_toxic_unit];
    SelectModeOfAction = select[sel_Mode_of_action];
    SelectHydrology = select[sel_Hydrology];
    SelectExposure = select[sel_Exposure];
}

}  // namespace aquarix
