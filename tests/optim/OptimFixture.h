// A small database with the optimisation side: one case table linked from
// "Records", data fields given by name and type, rows as text. The optimised
// model is written as "name<TAB>weight<TAB>transformation" lines.
#pragma once
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/KerTable.h"
#include "expr/ParseExpr.h"
#include "optim/KerOptimBase.h"

namespace kerno::testing {

// Test database on top of TKernoOptimBase. The constructor's name-and-type pairs become extra
// fields of Records, each added row becomes a new case, and WriteOptimizedModel counts its calls
// as well as writing the lines.
class TOptimTestBase : public TKernoOptimBase {
public:
    explicit TOptimTestBase(std::vector<std::pair<std::string, std::string>> fields) : FFields(std::move(fields)) {
        SetParserFactory([] { return std::make_unique<TExpressionParser>(); });
    }

    // Cases gets a unique integer Case field, which Records' own Case field links to. The named
    // fields come after it in the given order.
    void CreateTables() override {
        auto cases = std::make_unique<TKernoTable>("Cases");
        cases->AddUniqueField("Case", "", "Integer");
        TKernoTable* t = AddTable(std::move(cases));
        Records()->AddUniqueField("Case", "", "Integer", t);
        for (auto& [name, type] : FFields) Records()->AddAdditionalField(name, "", type);
    }

    // Case numbers start at 1 and rise with each call. Each non-empty cell becomes one record of
    // case number, field name and text. Empty cells add nothing, and cells past the last field are
    // dropped.
    void AddRow(const std::vector<std::string>& row) {
        const std::string id = std::to_string(++FLastCase);
        for (size_t j = 0; j < row.size() && j < FFields.size(); ++j)
            if (!row[j].empty()) {
                const std::string data[] = {id, FFields[j].first, row[j]};
                Records()->AddFullRecord(data);
            }
    }

    TVariable* Var(const std::string& name) const { return GetVariable(name); }
    int Saves() const { return FSaves; }

protected:
    void WriteOptimizedModel(std::ostream& F, TKernoModel& aModel) override {
        ++FSaves;
        for (auto* cv : aModel.ConditionalVars)
            F << cv->FVariable->Name() << '\t' << cv->FWeight << '\t' << int(cv->FTransformation) << '\n';
    }

private:
    std::vector<std::pair<std::string, std::string>> FFields;
    int FLastCase = 0;
    // Atomic so that Saves can be read on a different thread from the one writing the model.
    std::atomic<int> FSaves{0};
};

// Makes a condition on v with its target set from text and a weight of 1 unless another is given.
inline std::unique_ptr<TConditionalVar> Cond(TVariable* v, const std::string& target, double weight = 1) {
    auto c = std::make_unique<TConditionalVar>(v);
    c->FValue->SetAsString(target);
    c->FWeight = weight;
    return c;
}

// A directory under the system temporary path, made unique by process id and a running counter,
// and deleted with its contents when the object goes.
struct TTempDir {
    std::filesystem::path path;
    TTempDir() {
        static int counter = 0;
        path = std::filesystem::temp_directory_path() /
               ("aquarix-optim-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        std::filesystem::create_directories(path);
    }
    ~TTempDir() { std::filesystem::remove_all(path); }
    std::string File(const std::string& name) const { return (path / name).string(); }
};

// A file that cannot be opened yields no lines.
inline std::vector<std::string> ReadLines(const std::string& fileName) {
    std::ifstream in(fileName);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace kerno::testing
