/*
 * TCaseBase extends TAquarix with a count of listed analogous cases, kept in the settings under
 * the key cNca. The file also opens case-base files and reads substance records from the case
 * table. OpenCaseBase opens the file, checks its type and completes its variables with FindVars
 * before handing it out. Substances builds one record per unique case, with unreadable fields as
 * empty text or a missing number; FindSubstance and CasesPerSubstance look substances up by CAS
 * number.
 */
#include "cli/CliCaseBase.h"

#include <cctype>
#include <vector>

#include "cbr/KerSettings.h"
#include "cli/CliCommon.h"
#include "core/FileContent.h"
#include "core/KerFile.h"
#include "core/KerStr.h"
#include "core/KerTable.h"
#include "core/KerTypes.h"
#include "optim/RegComp2.h"

namespace aquarix::cli {

void TCaseBase::WriteOptimizedModel(std::ostream& F, kerno::TKernoModel& aModel) {
    F << kerno::ModelSettingsText(aModel, true);
}

TCaseBase::TCaseBase() = default;

// The base class's references are written first. cNca follows only once a count has been set, in
// the same "\r\n" line ends.
void TCaseBase::WriteDataFileRef(std::ostream& F) {
    TAquarix::WriteDataFileRef(F);
    // Readers that do not know the key pass over it.
    if (FListedCases) F << "cNca, " << *FListedCases << "\r\n";
}

int TCaseBase::ListedCases(bool given, int value) {
    // A given value always replaces the stored count; a default only fills an empty one. A file
    // with cNca 20 and an ungiven default of 10 returns 20.
    if (given || !FListedCases) FListedCases = value;
    return *FListedCases;
}

void TCaseBase::ReadSettingsKey(const std::string& key, const std::string& value) {
    // With KeepData the file key is skipped and never reaches the base reader.
    if (KeepData && kerno::SameText(key, "file")) return;
    // The key is trimmed but compared case-sensitively, unlike "file".
    if (kerno::TrimText(key) == "cNca") {
        const auto n = kerno::ParseNumber(kerno::TrimText(value));
        // Only whole numbers from 0 to 1e6 pass, so "12.5", "-1" and text that is not a number are
        // refused. The range test comes before the int cast, keeping the cast in range.
        if (!n || *n < 0 || *n > 1e6 || *n != static_cast<int>(*n))
            throw kerno::EKernoError("the number of analogous cases (cNca) must be a whole number from 0, not \"" +
                                     kerno::TrimText(value) + "\"");
        FListedCases = static_cast<int>(*n);
        return;
    }
    TAquarix::ReadSettingsKey(key, value);
}

void KeepUntilExit(std::unique_ptr<TCaseBase> db) {
    // Never destroyed, on purpose: see the header.
    static auto* kept = new std::vector<TCaseBase*>;
    // The pointer is released into a vector that is itself never freed, so no kept case base is
    // ever destroyed before the process ends.
    kept->push_back(db.release());
}

std::unique_ptr<TCaseBase> OpenCaseBase(const std::string& path) {
    auto data = OpenDataFile(path, ftData);
    auto* caseBase = dynamic_cast<TCaseBase*>(data.get());
    // When the cast fails, data still owns the object and frees it as the exception leaves.
    if (!caseBase) throw kerno::EKernoError(path + " is not a usable case base: its first line does not mark an AQUARIX data file");
    data.release();
    auto db = std::unique_ptr<TCaseBase>(caseBase);
    bool complete = false;
    try {
        // FindVars errors are rethrown with the path in front, and a false result is refused too.
        complete = db->FindVars();
    } catch (const kerno::EKernoError& e) {
        throw kerno::EKernoError(path + " is not a usable case base: " + e.what());
    }
    if (!complete) throw kerno::EKernoError(path + " is not a usable case base: One or more variables not found");
    // Completing the case base is not a change the user made.
    db->SetDataChanged(false);
    return db;
}

namespace {

std::string Text(TCaseBase& db, std::int32_t id, kerno::TVariable* v) {
    std::string s;
    // A missing variable or a failed read gives an empty text; Number gives a missing float in the
    // same cases.
    if (!v || !db.CaseVars1()->GetAsString(id, v, s, false)) return {};
    return s;
}

double Number(TCaseBase& db, std::int32_t id, kerno::TVariable* v) {
    double d = 0;
    if (!v || !db.CaseVars1()->GetAsDouble(id, v, d)) return kerno::MissingFloat();
    return d;
}

}  // namespace

std::vector<TSubstance> Substances(TCaseBase& db) {
    std::vector<TSubstance> list;
    for (auto* rec : db.CaseVars1()->UniqueRecords()) {
        const std::int32_t id = rec->ID();
        TSubstance s;
        s.ID = id;
        // The first key text of each unique record is taken as its CAS number.
        s.CAS = rec->KeyText(0);
        s.Name = Text(db, id, db.VarFullName());
        s.Type = Text(db, id, db.VarTypeSub());
        s.ModeOfAction = Text(db, id, db.VarModeofAction());
        s.MoleculeGroup = Text(db, id, db.VarMolGroup());
        s.HC50 = Number(db, id, db.VarHC50());
        s.DT50 = Number(db, id, db.VarDT50());
        s.Koc = Number(db, id, db.VarKoc());
        s.Henry = Number(db, id, db.VarHenry());
        list.push_back(std::move(s));
    }
    return list;
}

TSubstance FindSubstance(TCaseBase& db, const std::string& cas) {
    const std::string wanted = kerno::TrimText(cas);
    // The whole substance list is rebuilt on each call. The wanted text is trimmed, but the error
    // quotes it as given.
    for (auto& s : Substances(db))
        if (kerno::SameText(s.CAS, wanted)) return s;
    throw kerno::EKernoError("Unknown substance: no CAS number \"" + cas +
                             "\" in the case base (aquarix substances lists them)");
}

std::map<std::string, int> CasesPerSubstance(TCaseBase& db) {
    std::map<std::string, int> count;
    kerno::TKernoTable* records = db.Records();
    for (auto* rec : records->UniqueRecIDs()) {
        std::string cas;
        // CAS numbers are counted upper-cased, so different cases of one number share a count.
        // Records whose CAS cannot be read are not counted, and without a CAS variable the map
        // stays empty.
        if (db.VarCas() && records->GetAsString(rec->ID(), db.VarCas(), cas, false)) ++count[kerno::UpperCase(cas)];
    }
    return count;
}

}  // namespace aquarix::cli
