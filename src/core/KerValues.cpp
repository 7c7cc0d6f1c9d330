/*
 * Works on the values of one variable across its table: it lists their distinct texts, renames one
 * text everywhere and changes the variable's type. The three type-change functions share
 * TextForType. CountTypeChange sorts each value into kept, rounded or dropped, TypeChangeQuestion
 * turns those counts into a question, and ChangeVariableType asks it, sets the type and rewrites
 * each value through the table. A variable among the table's unique fields is a key: its texts
 * come from the unique record IDs, it is never renamed, and its type change skips both the
 * question and the rewrite.
 */
#include "core/KerValues.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "core/KerBase.h"
#include "core/FileContent.h"
#include "core/KerStr.h"
#include "core/KerTable.h"
#include "platform/Platform.h"

namespace kerno {

namespace {
// Returns the variable's position among the table's unique fields, matched by address; -1 means
// the variable is not a key.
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
            // Records of other variables and missing values are passed over; plain picks
            // AsStringNoProt over AsString.
            if (!v || v->Parent() != &aVariable || v->Missing()) continue;
            texts.insert(plain ? v->AsStringNoProt() : v->AsString());
        }
    }
    return {texts.begin(), texts.end()};
}

int ReplaceValueTexts(TKerno& db, TVariable& aVariable, const std::string& oldText, const std::string& newText) {
    if (oldText == newText) return 0;
    TKernoTable* table = aVariable.Table();
    // When the texts are equal, the variable has no table or it is a key, nothing changes and 0 is
    // returned.
    if (!table || KeyFieldIndex(*table, aVariable) >= 0) return 0;
    db.CheckChangesAllowed();
    int changed = 0;
    for (auto* rec : table->Records()) {
        TValue* v = rec->Value();
        // Protected values are left alone even when their text matches, and a match needs the
        // whole AsString text.
        if (!v || v->Parent() != &aVariable || v->IsProtected() || v->Missing() || v->AsString() != oldText) continue;
        v->SetAsString(newText);
        ++changed;
    }
    // An ordinal variable's values refer to their category by position: its
    // list keeps its entries.
    TCategoryList* cats = aVariable.Categories();
    // A category is deleted only from a sorted list, and only when no value still shows oldText,
    // such as a protected one the loop skipped.
    if (cats && cats->Sorted() && cats->IndexOf(oldText) >= 0) {
        const auto left = DistinctValueTexts(aVariable, false);
        if (std::find(left.begin(), left.end(), oldText) == left.end()) cats->Delete(cats->IndexOf(oldText));
    }
    if (changed > 0) db.SetDataChanged(true);
    return changed;
}

std::optional<std::string> TextForType(const std::string& text, TValType aType, bool& rounded) {
    rounded = false;
    // An encrypted text is passed on as it is, untrimmed, whatever the type.
    if (IsEncrypted(text)) return text;
    const std::string t = TrimText(text);
    switch (aType) {
        case vt_float:
        case vt_Calculated:
            if (ParseNumber(t)) return t;
            if (SameText(t, "True")) return std::string("1");
            if (SameText(t, "False")) return std::string("0");
            return std::nullopt;
        case vt_integer: {
            if (ParseInteger(t)) return t;
            std::optional<double> x = ParseNumber(t);
            if (!x) {
                if (SameText(t, "True")) return std::string("1");
                if (SameText(t, "False")) return std::string("0");
                return std::nullopt;
            }
            // nearbyint follows the current rounding mode; in the default mode 2.5 gives 2 and 3.5
            // gives 4, and both are marked rounded.
            const double r = std::nearbyint(*x);
            // The bound leaves out INT32_MIN, the MissingInteger value, and the negated test also
            // turns NaN away.
            if (!(r >= -2147483647.0 && r <= 2147483647.0)) return std::nullopt;
            rounded = r != *x;
            return std::to_string(static_cast<long long>(r));
        }
        case vt_Boolean: {
            if (SameText(t, "True") || SameText(t, "False")) return t;
            std::optional<double> x = ParseNumber(t);
            // Only 0 and 1 are taken as numbers, so "1.0" becomes "1" and "2" cannot be held.
            if (x && (*x == 0 || *x == 1)) return std::string(*x == 0 ? "0" : "1");
            return std::nullopt;
        }
        default:
            return text;
    }
}

TTypeChangeCount CountTypeChange(const TVariable& aVariable, TValType aType) {
    TTypeChangeCount count;
    TKernoTable* table = aVariable.Table();
    if (!table) return count;
    for (auto* rec : table->Records()) {
        TValue* v = rec->Value();
        if (!v || v->Parent() != &aVariable || v->Missing()) continue;
        // Protected values count as kept without being tried against the new type.
        if (v->IsProtected()) {
            ++count.Kept;
            continue;
        }
        bool rounded = false;
        if (!TextForType(v->AsExactString(), aType, rounded))
            ++count.Dropped;
        else if (rounded)
            ++count.Rounded;
        else
            ++count.Kept;
    }
    return count;
}

std::string TypeChangeQuestion(const TVariable& aVariable, TValType aType) {
    const TTypeChangeCount count = CountTypeChange(aVariable, aType);
    // An empty text tells the caller that no value would be rounded or dropped.
    if (count.Rounded == 0 && count.Dropped == 0) return {};
    auto values = [](int n) { return std::to_string(n) + (n == 1 ? " value" : " values"); };
    std::string text = "Changing \"" + aVariable.Name() + "\" from " + ValueTypeText(aVariable.ValueType()) + " to " +
                       ValueTypeText(aType) + ": " + values(count.Kept) + " come over as they are";
    if (count.Rounded > 0) text += ", " + values(count.Rounded) + " would be rounded";
    if (count.Dropped > 0) text += ", " + values(count.Dropped) + " cannot be held and would be deleted";
    return text + ". Change the type?";
}

bool ChangeVariableType(TKerno& db, TVariable& aVariable, TValType aType) {
    TKernoTable* table = aVariable.Table();
    const TValType old = aVariable.ValueType();
    // False means nothing was done: there is no table, the type is the same, the question was
    // declined, or SetValueType did not take the type.
    if (!table || aType == old) return false;
    db.CheckChangesAllowed();
    const bool key = KeyFieldIndex(*table, aVariable) >= 0;
    if (!key) {
        // The user hears what the change would do to the values before it
        // is done; a change that keeps every value asks nothing.
        const std::string question = TypeChangeQuestion(aVariable, aType);
        if (!question.empty() && Platform().AskYesNo("Change variable type", question) != TDialogAnswer::Yes)
            return false;
    }
    aVariable.SetValueType(aType, key);
    if (aVariable.ValueType() == old) return false;
    if (!key) {
        // Values are gathered by record ID first, so the rewrite below does not walk the records
        // that AddFullRecord is changing.
        std::vector<std::pair<std::int32_t, std::string>> data;
        for (auto* rec : table->Records()) {
            TValue* v = rec->Value();
            if (v && v->Parent() == &aVariable && !v->Missing()) data.emplace_back(rec->ID(), v->AsExactString());
        }
        for (auto& [id, text] : data) {
            // What the new type holds comes over exactly (1.0 as 1), numbers
            // rounded where the type asks it; the rest goes, as counted before.
            bool rounded = false;
            std::optional<std::string> converted = TextForType(text, aVariable.ValueType(), rounded);
            text = converted ? *converted : std::string();
            std::vector<std::string> values;
            // A record whose full ID cannot be found keeps its old value.
            if (!table->GetFullID(id, values)) continue;
            values.push_back(aVariable.Name());
            // An empty last entry after the full ID and variable name clears the value; a text
            // that could not be converted stops there and is lost.
            values.push_back({});
            table->AddFullRecord(values);  // the old value goes
            if (text.empty()) continue;
            values.back() = text;
            table->AddFullRecord(values);  // and comes back in the new type
        }
    }
    db.SetDataChanged(true);
    return true;
}

}  // namespace kerno
