#include "domain/AquMixture.h"

#include <algorithm>
#include <ostream>

#include "core/KerStr.h"
#include "core/KerTypes.h"

namespace aquarix {

std::string MixtureLine(const TMixtureSubstance& s) {
    return s.FullName + '\t' + s.ToxicUnitsText + '\t' + s.CAS + '\t' + s.TypeSub + '\t' +
           s.ModeOfAction + '\t' + s.Concentration;
}

std::vector<TModeGroup> GroupByModeOfAction(std::span<const TMixtureSubstance> substances) {
    std::vector<TModeGroup> groups;
    for (const auto& s : substances) {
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

std::string GroupModelTitle(const std::string& mode, double TU) {
    return "MOA = " + mode + "; TU = " + kerno::FormatGeneral(15, TU);
}

std::string MixtureModelTitle(const std::string& toxicUnitVariable, double total) {
    return "Combined effect of all substances; total " + toxicUnitVariable + " = " +
           kerno::FormatGeneral(15, total);
}

void WriteMixtureLines(std::ostream& F, const std::vector<std::string>& lines) {
    for (const auto& line : lines) F << "linl," << line << "\r\n";
}

std::vector<std::string> ReadMixtureLines(const kerno::TFileContent& content) {
    std::vector<std::string> lines;
    for (int i = 0; i < content.Count(); ++i) {
        const std::string& line = content.Line(i);
        const auto comma = line.find(',');
        if (comma == std::string::npos) continue;
        if (kerno::TrimText(line.substr(0, comma)) != "linl") continue;
        lines.push_back(kerno::TrimText(line.substr(comma + 1)));
    }
    return lines;
}

std::vector<TClassPrediction> CombineClassPredictions(
    const std::vector<std::vector<TClassPrediction>>& subModels) {
    if (subModels.empty()) return {};
    const std::size_t c = subModels.front().size();
    for (const auto& s : subModels)
        if (s.size() != c) throw kerno::EKernoError("Sub-models predict different classes");
    std::vector<TClassPrediction> combined(c);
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

}  // namespace aquarix
