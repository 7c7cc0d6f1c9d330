// A small database for model tests: one case table keyed by "Case", linked
// from "Records", with data fields on "Records" and rows given as text.
#pragma once
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cbr/KerModelBase.h"
#include "core/KerTable.h"

namespace kerno::testing {

class TTestBase : public TKernoModelBase {
public:
    // Fields as (name, type text).
    explicit TTestBase(std::vector<std::pair<std::string, std::string>> fields) : FFields(std::move(fields)) {}

    void CreateTables() override {
        auto cases = std::make_unique<TKernoTable>("Cases");
        cases->AddUniqueField("Case", "", "Integer");
        TKernoTable* t = AddTable(std::move(cases));
        Records()->AddUniqueField("Case", "", "Integer", t);
        for (auto& [name, type] : FFields) Records()->AddAdditionalField(name, "", type);
    }

    // One row per case: values in field order, "" for none.
    void AddRows(std::initializer_list<std::vector<std::string>> rows) {
        for (const auto& row : rows) {
            const std::string id = std::to_string(++FLastCase);
            for (size_t j = 0; j < row.size() && j < FFields.size(); ++j)
                if (!row[j].empty()) {
                    const std::string data[] = {id, FFields[j].first, row[j]};
                    Records()->AddFullRecord(data);
                }
        }
        SetDataChanged(true);
    }

    TVariable* Var(const std::string& name) const { return GetVariable(name); }

private:
    std::vector<std::pair<std::string, std::string>> FFields;
    int FLastCase = 0;
};

inline std::unique_ptr<TConditionalVar> Cond(TVariable* v, const std::string& target, double weight = 1,
                                             TKerTransform tr = TrNone) {
    auto c = std::make_unique<TConditionalVar>(v);
    c->FValue->SetAsString(target);
    c->FWeight = weight;
    c->FTransformation = tr;
    return c;
}

}  // namespace kerno::testing
