#include "core/KerValues.h"

#include <algorithm>
#include <set>

#include "core/KerBase.h"
#include "core/KerTable.h"

namespace kerno {

namespace {
int KeyFieldIndex(const TKernoTable& table, const TVariable& v) {
    for (int i = 0; i < table.UniqueFields().Count(); ++i)
        if (table.UniqueFields().At(i) == &v) return i;
    return -1;
}
}  // namespace

std::vector<std::string> DistinctValueTexts(const TVariable& aVariable, bool plain) {
    std::set<std::string> texts;
    const TKernoTable* table = aVariable.Table();
    if (!table) return {};
    const int key = KeyFieldIndex(*table, aVariable);
    if (key >= 0) {
        for (auto* rec : table->UniqueRecIDs())
            if (!rec->KeyText(key).empty()) texts.insert(rec->KeyText(key));
    } else {
        for (auto* rec : table->Records()) {
            TValue* v = rec->Value();
            if (!v || v->Parent() != &aVariable || v->Missing()) continue;
            texts.insert(plain ? v->AsStringNoProt() : v->AsString());
        }
    }
    return {texts.begin(), texts.end()};
}

int ReplaceValueTexts(TKerno& db, TVariable& aVariable, const std::string& oldText, const std::string& newText) {
    if (oldText == newText) return 0;
    TKernoTable* table = aVariable.Table();
    if (!table || KeyFieldIndex(*table, aVariable) >= 0) return 0;
    db.CheckChangesAllowed();
    int changed = 0;
    for (auto* rec : table->Records()) {
        TValue* v = rec->Value();
        if (!v || v->Parent() != &aVariable || v->IsProtected() || v->Missing() || v->AsString() != oldText) continue;
        v->SetAsString(newText);
        ++changed;
    }
    // An ordinal variable's values refer to their category by position: its
    // list keeps its entries.
    TCategoryList* cats = aVariable.Categories();
    if (cats && cats->Sorted() && cats->IndexOf(oldText) >= 0) {
        const auto left = DistinctValueTexts(aVariable, false);
        if (std::find(left.begin(), left.end(), oldText) == left.end()) cats->Delete(cats->IndexOf(oldText));
    }
    if (changed > 0) db.SetDataChanged(true);
    return changed;
}

bool ChangeVariableType(TKerno& db, TVariable& aVariable, TValType aType) {
    TKernoTable* table = aVariable.Table();
    const TValType old = aVariable.ValueType();
    if (!table || aType == old) return false;
    db.CheckChangesAllowed();
    aVariable.SetValueType(aType);
    if (aVariable.ValueType() == old) return false;
    if (KeyFieldIndex(*table, aVariable) < 0) {
        std::vector<std::pair<std::int32_t, std::string>> data;
        for (auto* rec : table->Records()) {
            TValue* v = rec->Value();
            if (v && v->Parent() == &aVariable && !v->Missing()) data.emplace_back(rec->ID(), v->AsString());
        }
        for (const auto& [id, text] : data) {
            std::vector<std::string> values;
            if (!table->GetFullID(id, values)) continue;
            values.push_back(aVariable.Name());
            values.push_back({});
            table->AddFullRecord(values);  // the old value goes
            values.back() = text;
            table->AddFullRecord(values);  // and comes back in the new type
        }
    }
    db.SetDataChanged(true);
    return true;
}

}  // namespace kerno
