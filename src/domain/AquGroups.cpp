/*
 * Defines, for each substance type, its table of organism groups, each row naming a 5-class effect
 * variable, its 3-class counterpart and a full name. It also lists the 5-class variables each
 * combined group is drawn from and builds expression texts from them: a cap at class 3 for the
 * 3-class form, and a maxN over a combined group's sources. The remaining functions turn full
 * names and variable names into captions for display.
 */
#include "domain/AquGroups.h"

#include <cctype>
#include <string_view>
#include <utility>

#include "core/KerStr.h"
#include "domain/AquProfile.h"

namespace aquarix {

// Each row is {Name5, Name3, FullName}. The Name5 strings are what the source lists below refer
// to, so they must keep exactly the same spelling.
const std::array<TEffectGroup, NInsectGroups> InsectGroups = {{
    {"(I) Algae and macrophytes", "(Is) Algae and macrophytes", "Effect on algae and macrophytes"},
    {"(I) Community metabolism", "(Is) Community metabolism", "Effect on community metabolism"},
    {"(I) Fish", "(Is) Fish", "Effect on fish"},
    {"(I) Insects", "(Is) Insects", "Effect on insects"},
    {"(I) Macrocrustacea", "(Is) Macrocrustacea", "Effect on macrocrustacea"},
    {"(I) Microcrustacea", "(Is) Microcrustacea", "Effect on microcrustacea"},
    {"(I) Other macro-invertebrates", "(Is) Other macro-invertebrates",
     "Effect on other macro-invertebrates"},
    {"(I) Rotifers", "(Is) Rotifers", "Effect on rotifers"},
}};

const std::array<TEffectGroup, NHerbGroups> HerbGroups = {{
    {"(H) Community metabolism", "(Hs) Community metabolism", "Effect on community metabolism"},
    {"(H) Fish and Tadpoles", "(Hs) Fish and Tadpoles", "Effect on fish and Tadpoles"},
    {"(H) Macrocrustaceans & Insects", "(Hs) Macrocrustaceans & Insects",
     "Effect on macrocrustaceans & insects"},
    {"(H) Macrophytes", "(Hs) Macrophytes", "Effect on macrophytes"},
    {"(H) Molluscs", "(Hs) Molluscs", "Effect on molluscs"},
    {"(H) Periphyton", "(Hs) Periphyton", "Effect on periphyton"},
    {"(H) Phytoplankton", "(Hs) Phytoplankton", "Effect on phytoplankton"},
    {"(H) Zooplankton", "(Hs) Zooplankton", "Effect on zooplankton"},
}};

const std::array<TEffectGroup, NFungGroups> FungGroups = {{
    {"(F) Microcrustacea", "(Fs) Microcrustacea", "Effect on microcrustacea"},
    {"(F) Macrocrustacea", "(Fs) Macrocrustacea", "Effect on macrocrustacea"},
    {"(F) Insecta", "(Fs) Insecta", "Effect on insecta"},
    {"(F) Other zooplankton taxa", "(Fs) Other zooplankton taxa",
     "Effect on other zooplankton taxa"},
    {"(F) Other macro-invertebrate taxa", "(Fs) Other macro-invertebrate taxa",
     "Effect on other macro-invertebrate taxa"},
    {"(F) Fish and tadpoles", "(Fs) Fish and tadpoles", "Effect on fish and tadpoles"},
    {"(F) Phytoplankton", "(Fs) Phytoplankton", "Effect on phytoplankton"},
    {"(F) Periphytic algae", "(Fs) Periphytic algae", "Effect on periphytic algae"},
    {"(F) Macrophytes", "(Fs) Macrophytes", "Effect on macrophytes"},
    {"(F) DO-pH metabolism", "(Fs) DO-pH metabolism", "Effect on DO-pH metabolism"},
    {"(F) Decomposition", "(Fs) Decomposition", "Effect on decomposition"},
}};

// Row i here is the combined group that CombinedSources(i) describes, so both must keep the same
// order: community, algae, fish, macro-invertebrates, zooplankton.
const std::array<TEffectGroup, NCombGroups> CombGroups = {{
    {"(C) Community metabolism", "(Cs) Community metabolism", "Effect on community metabolism"},
    {"(C) Algae and macrophytes", "(Cs) Algae and macrophytes", "Effect on algae and macrophytes"},
    {"(C) Fish and tadpoles", "(Cs) Fish and tadpoles", "Effect on fish and tadpoles"},
    {"(C) Macroinvertebrates", "(Cs) Macroinvertebrates", "Effect on macro-invertebrates"},
    {"(C) Zooplankton", "(Cs) Zooplankton", "Effect on zooplankton"},
}};

namespace {

// Every Name5 of the insecticide, herbicide and fungicide tables appears in exactly one of these
// five lists: 4 + 7 + 3 + 8 + 5 = 27 = 8 + 8 + 11. The case must match the tables, as in "(H) Fish
// and Tadpoles".
const char* const CommunitySources[] = {"(F) DO-pH metabolism", "(F) Decomposition",
                                        "(H) Community metabolism", "(I) Community metabolism"};
const char* const AlgaeSources[] = {"(F) Phytoplankton", "(F) Periphytic algae",
                                    "(F) Macrophytes",   "(H) Macrophytes",
                                    "(H) Periphyton",    "(H) Phytoplankton",
                                    "(I) Algae and macrophytes"};
const char* const FishSources[] = {"(F) Fish and tadpoles", "(H) Fish and Tadpoles", "(I) Fish"};
const char* const MacroSources[] = {"(F) Macrocrustacea",
                                    "(F) Insecta",
                                    "(F) Other macro-invertebrate taxa",
                                    "(H) Macrocrustaceans & Insects",
                                    "(H) Molluscs",
                                    "(I) Insects",
                                    "(I) Macrocrustacea",
                                    "(I) Other macro-invertebrates"};
const char* const ZooSources[] = {"(F) Microcrustacea", "(F) Other zooplankton taxa",
                                  "(H) Zooplankton", "(I) Microcrustacea", "(I) Rotifers"};

}  // namespace

std::span<const char* const> CombinedSources(int i) {
    switch (i) {
        case 0: return CommunitySources;
        case 1: return AlgaeSources;
        case 2: return FishSources;
        case 3: return MacroSources;
        case 4: return ZooSources;
        // An index outside 0 to 4 yields an empty span, and CombinedExpression then produces
        // "max0()".
        default: return {};
    }
}

// Classes 1 and 2 pass through and 3, 4 and 5 all become 3, which merges classes 4 and 5 into 3 as
// Name3 does. For v = 5 the result is 3; for v = 2 it is 2.
std::string ThreeClassExpression(const std::string& name5) {
    const std::string v = kerno::ValidName(name5);
    return "if(" + v + "<3," + v + ",3)";
}

// The function name carries the argument count. For i = 2 the result is "max3(f,h,i)", with f, h
// and i the identifier forms of the three fish sources in list order.
std::string CombinedExpression(int i) {
    const auto sources = CombinedSources(i);
    std::string text = "max" + std::to_string(sources.size()) + "(";
    for (std::size_t k = 0; k < sources.size(); ++k) {
        if (k > 0) text += ",";
        text += kerno::ValidName(sources[k]);
    }
    return text + ")";
}

std::string GroupCaption(const std::string& fullName) {
    std::string s = fullName;
    // The prefix is matched on a lower-case copy but erased from s, so the rest keeps its case.
    // For example, "EFFECT ON fish, larvae" becomes "Fish".
    const std::string lower = kerno::LowerCase(s);
    for (const std::string prefix : {"effects on ", "effect on "})
        if (lower.compare(0, prefix.size(), prefix) == 0) {
            s.erase(0, prefix.size());
            break;
        }
    if (const auto comma = s.find(','); comma != std::string::npos) s.resize(comma);
    if (!s.empty()) s[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
    return s;
}

std::string ReadableFullName(std::string fullName) {
    // "as toxical unit" must be replaced before the shorter "toxical unit", or it would come out
    // as "as toxic units". Each pattern is searched from the start until it is gone, and this ends
    // because neither replacement contains its pattern.
    for (const auto& [from, to] : {std::pair<std::string_view, std::string_view>{"as toxical unit", "in toxic units"},
                                   {"toxical unit", "toxic units"}})
        for (std::size_t at; (at = fullName.find(from)) != std::string::npos;) fullName.replace(at, from.size(), to);
    const auto wordChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    const std::string unit = ConcentrationUnit();
    // "ug/l" or "ug/L" is replaced only as a whole word, with no letter, digit or underscore just
    // before or after it. So "plug/l" and "ug/ls" stay unchanged, while "(ug/l)" is replaced.
    for (std::size_t at = 0; (at = fullName.find("ug/", at)) != std::string::npos;) {
        const std::size_t end = at + 4;
        // The condition end <= size guarantees that index at + 3 exists before it is read.
        const bool litre = end <= fullName.size() && (fullName[at + 3] == 'l' || fullName[at + 3] == 'L');
        if (litre && (at == 0 || !wordChar(fullName[at - 1])) && (end == fullName.size() || !wordChar(fullName[end]))) {
            fullName.replace(at, 4, unit);
            // The search skips past the inserted unit, so text inside the unit is never scanned
            // again.
            at += unit.size();
        } else {
            // The search resumes at the character after "ug/", so every pass moves forward.
            at = end - 1;
        }
    }
    return fullName;
}

std::string GroupDisplayName(const std::string& variable, const std::string& fullName) {
    if (!fullName.empty()) return GroupCaption(fullName);
    // The prefix is only stripped when the name starts with '(' and contains ") ". "(Is) Insects"
    // gives "Insects", while a name without ") " is returned whole.
    if (!variable.empty() && variable[0] == '(')
        if (const auto close = variable.find(") "); close != std::string::npos) return variable.substr(close + 2);
    return variable;
}

}  // namespace aquarix
