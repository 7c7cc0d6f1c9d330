// What reading more data into a database changed: the cases it added, the
// cases whose values it changed and the variables it added, as the append of
// new data reports them.
#pragma once
#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace kerno {

class TKerno;

struct TAppendCount {
    int CasesAdded = 0;
    int CasesChanged = 0;
    std::vector<std::string> VariablesAdded;  // in name order
};

// The stored values of every case, taken before an import and compared with
// the data after it. Calculated values follow their inputs and are left out.
class TDataSnapshot {
public:
    explicit TDataSnapshot(TKerno& db);
    TAppendCount Compare(TKerno& db) const;

private:
    std::unordered_map<std::int32_t, std::string> FCases;
    std::set<std::string> FVariables;
};

}  // namespace kerno
