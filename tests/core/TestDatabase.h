// A small case base: substances keyed by CAS, experiments keyed by Numrec
// (with a reference number read by value), references keyed by RefNo, and
// "Records" joining substance and experiment.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "FakeParser.h"
#include "core/KerBase.h"

namespace kerno::test {

class TTestDatabase : public TKerno {
public:
    TKernoTable* Substances = nullptr;
    TKernoTable* Experiments = nullptr;
    TKernoTable* References = nullptr;
    int Resets = 0;
    std::vector<bool> SelectionMarks;

    TTestDatabase() {
        SetParserFactory([] { return std::make_unique<FakeParser>(); });
    }
    void CreateTables() override {
        Substances = AddTable(std::make_unique<TKernoTable>("Substances"));
        Substances->AddUniqueField("CAS", "CAS number", "String");
        Experiments = AddTable(std::make_unique<TKernoTable>("Experiments"));
        Experiments->AddUniqueField("Numrec", "Experiment number", "Integer");
        References = AddTable(std::make_unique<TKernoTable>("References"));
        References->AddUniqueField("RefNo", "Reference number", "Integer");
        Records()->AddUniqueField("ID1", "Substance", "Integer", Substances);
        Records()->AddUniqueField("ID2", "Experiment", "Integer", Experiments);
        Substances->AddAdditionalField("HC50", "HC50,ug/l", "Float");
        Substances->AddAdditionalField("Name", "Substance name", "String");
        Experiments->AddAdditionalField("RefNo", "Reference", "Integer");
        References->AddAdditionalField("Author", "First author", "String");
        Records()->AddAdditionalField("Conc", "Concentration", "Float");
        Records()->AddAdditionalField("Hydrology", "Hydrology", "String");
    }
    void ResetModel() override { ++Resets; }
    void SetModelChangedSelection(bool changed) override { SelectionMarks.push_back(changed); }

    // Adds one datum by full ID; the last two texts are the name and value.
    bool Put(TKernoTable* t, std::vector<std::string> values) { return t->AddFullRecord(values); }
    std::int32_t Case(const std::string& cas, const std::string& numrec) {
        std::vector<std::string> v{cas, numrec};
        std::int32_t id = 0;
        return Records()->FindFullID(v, id) ? id : -1;
    }
};

}  // namespace kerno::test
