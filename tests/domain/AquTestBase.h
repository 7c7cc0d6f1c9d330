// A small pesticide case base built in memory, declared the way a data file
// declares it: the substance, experiment and reference variables and the
// 5-class insecticide and herbicide effects, without the variables that the
// domain completes itself.
#pragma once
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "domain/AquBase.h"
#include "platform/Platform.h"

namespace aquarix::test {

// Switches that leave out or rename parts of the declaration, so tests can see how the domain
// meets an incomplete or odd case base; the defaults declare every variable under its usual name.
struct TCaseBaseOptions {
    bool withHenry = true;
    bool withDuration = true;
    bool withFish = true;                 // "(I) Fish"
    // The name of the toxicity variable; FillCaseBase must be given the same name to fill it.
    const char* hc50Name = "HC50";
    // Declares one more effect column under this misspelt name, while the regular columns are
    // still declared.
    bool misspeltMacrocrustacea = false;  // "(F) Macrocustacea" instead
};

// Adds one whole record from the values in order; these records read key, variable and value, or,
// for effects, substance, experiment, group and class.
inline void Put(kerno::TKernoTable* t, std::vector<std::string> values) { t->AddFullRecord(values); }

// Declares the variables only, with no records: substances in CaseVars1, experiments in CaseVars2,
// references, and one effect column per group of InsectGroups and HerbGroups. It must run before
// FillCaseBase, whose records name these variables.
inline void DeclareCaseBase(TAquarix& db, const TCaseBaseOptions& o = {}) {
    auto* s = db.CaseVars1();
    s->AddAdditionalField("FullName", "Name of substance", "String");
    s->AddAdditionalField(o.hc50Name, "Toxicity (ug/l)", "Float");
    s->AddAdditionalField("DT50", "Half-life (d)", "Float");
    if (o.withHenry) s->AddAdditionalField("Henry", "Henry constant", "Float");
    s->AddAdditionalField("Koc", "Koc", "Float");
    s->AddAdditionalField("Mode of action", "Mode of action", "String");
    s->AddAdditionalField("Molecule group", "Molecule group", "String");
    s->AddAdditionalField("Type_sub", "Type of substance", "String");
    auto* e = db.CaseVars2();
    e->AddAdditionalField("Conc", "Concentration (ug/l)", "Float");
    e->AddAdditionalField("Applic", "Applications", "Integer");
    if (o.withDuration) e->AddAdditionalField("Duration", "Interval (d)", "Float");
    e->AddAdditionalField("Hydrology", "Hydrology", "String");
    e->AddAdditionalField("Expos", "Exposure regime", "String");
    db.References()->AddAdditionalField("Reference", "Short reference", "String");
    db.References()->AddAdditionalField("Full reference", "Full reference", "Memo");
    for (const auto& g : InsectGroups)
        if (o.withFish || std::string(g.Name5) != "(I) Fish")
            db.Records()->AddAdditionalField(g.Name5, g.FullName, "String");
    for (const auto& g : HerbGroups) db.Records()->AddAdditionalField(g.Name5, g.FullName, "String");
    if (o.misspeltMacrocrustacea)
        db.Records()->AddAdditionalField("(F) Macrocustacea", "Effect on macrocrustacea", "String");
}

// Two substances with three experiments, and one substance without any.
inline void FillCaseBase(TAquarix& db, const char* hc50Name = "HC50") {
    auto* s = db.CaseVars1();
    // Keyed by CAS number; Betazine is left without a DT50, and Gammaconazole gets no experiment
    // or effect record.
    for (auto [cas, name, hc50, dt50, type] :
         {std::tuple{"111-11-1", "Alphafos", "2", "7", "Insecticide"},
          std::tuple{"222-22-2", "Betazine", "10", "", "Herbicide"},
          std::tuple{"333-33-3", "Gammaconazole", "50", "20", "Fungicide"}}) {
        Put(s, {cas, "FullName", name});
        Put(s, {cas, hc50Name, hc50});
        Put(s, {cas, "DT50", dt50});
        Put(s, {cas, "Type_sub", type});
        Put(s, {cas, "Mode of action", "Some mode"});
        Put(s, {cas, "Molecule group", "Some group"});
        Put(s, {cas, "Koc", "100"});
    }
    auto* e = db.CaseVars2();
    // 1: one pulse of 1 TU; 2: four applications of 2 TU every 7 days;
    // 3: continuous 30 TU of the herbicide (no DT50) for 14 days.
    for (auto [num, conc, applic, duration, ref] : {std::tuple{"1", "2", "1", "", "1"},
                                                    std::tuple{"2", "4", "4", "7", "1"},
                                                    std::tuple{"3", "300", "-1", "14", "2"}}) {
        Put(e, {num, "Conc", conc});
        Put(e, {num, "Applic", applic});
        Put(e, {num, "Duration", duration});
        Put(e, {num, "Hydrology", "Lentic"});
        // The exposure regime follows the application count: "1" gives single/pulse, and any other
        // count gives multiple/constant.
        Put(e, {num, "Expos", std::string(applic) == "1" ? "single/pulse" : "multiple/constant"});
        Put(e, {num, "RefNo", ref});
    }
    Put(db.References(), {"1", "Reference", "Example 2001"});
    Put(db.References(), {"2", "Reference", "Example 2005"});
    auto* r = db.Records();
    // Effect records carry the substance, the experiment number, the group column and the effect
    // class.
    Put(r, {"111-11-1", "1", "(I) Insects", "5"});
    Put(r, {"111-11-1", "1", "(I) Fish", "2"});
    Put(r, {"111-11-1", "1", "(I) Rotifers", "4"});
    Put(r, {"111-11-1", "2", "(I) Insects", "1"});
    Put(r, {"111-11-1", "2", "(I) Macrocrustacea", "3"});
    Put(r, {"222-22-2", "3", "(H) Molluscs", "2"});
    Put(r, {"222-22-2", "3", "(H) Phytoplankton", "4"});
}

}  // namespace aquarix::test
