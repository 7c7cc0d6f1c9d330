/*
 * Snapshots a database's variable names and, for each unique case, one text of its key and stored
 * values; Compare later rebuilds those texts from the current data and counts cases added, cases
 * whose text differs, and variable names not seen before.
 */
#include "core/KerAppend.h"

#include "core/KerBase.h"
#include "core/KerTable.h"

namespace kerno {

namespace {

// A case's key and stored values as one text; equal texts, equal data.
std::string CaseText(TKerno& db, std::int32_t id) {
    TKernoTable* records = db.Records();
    std::string text = records->GetFullIDName(id, "\x1F");
    std::string value;
    for (auto* v : db.AllVariables()) {
        // Calculated fields are skipped, and so is any variable GetAsExactString gives no value
        // for, so that variable adds nothing to the text.
        if (v->CalculatedField() || !records->GetAsExactString(id, v, value)) continue;
        text += '\x1E';
        text += v->Name();
        text += '\x1F';
        text += value;
    }
    return text;
}

}  // namespace

TDataSnapshot::TDataSnapshot(TKerno& db) {
    for (auto* v : db.AllVariables()) FVariables.insert(v->Name());
    for (auto* rec : db.Records()->UniqueRecIDs()) FCases.emplace(rec->ID(), CaseText(db, rec->ID()));
}

TAppendCount TDataSnapshot::Compare(TKerno& db) const {
    TAppendCount count;
    for (auto* v : db.AllVariables())
        if (!FVariables.contains(v->Name())) count.VariablesAdded.push_back(v->Name());
    // A case that was in the snapshot but is gone now is not counted at all.
    for (auto* rec : db.Records()->UniqueRecIDs()) {
        auto before = FCases.find(rec->ID());
        if (before == FCases.end())
            ++count.CasesAdded;
        else if (before->second != CaseText(db, rec->ID()))
            ++count.CasesChanged;
    }
    return count;
}

}  // namespace kerno
