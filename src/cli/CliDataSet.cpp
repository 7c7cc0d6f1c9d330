/*
 * Opens data files for the command line and adds to them. FileTypeOf picks a file type from an
 * explicit name or from the extension. OpenDataFile either follows a settings file to the data
 * file it names and then reads the settings over that data, or creates a case-base or plain
 * database and imports the file through ImportInto. During that settings read, ReadSettings sets
 * KeepData, so TDataSet skips the settings' "file" key. ReadSettings and ImportInto both rethrow
 * framework errors with the file path in front, unless the message already contains that path.
 */
#include "cli/CliDataSet.h"

#include <algorithm>
#include <fstream>
#include <iostream>
#include <ostream>

#include "cbr/KerSettings.h"
#include "cli/CliCaseBase.h"
#include "cli/CliCommon.h"
#include "core/FileContent.h"
#include "core/KerFile.h"
#include "core/KerStr.h"
#include "core/KerTable.h"
#include "optim/RegComp2.h"

namespace aquarix::cli {

void TDataSet::WriteOptimizedModel(std::ostream& F, kerno::TKernoModel& aModel) {
    F << kerno::ModelSettingsText(aModel, true);
}

TFileType FileTypeOf(const std::string& path, const std::string& given) {
    // An explicit type is lower-cased before it is compared, so "TSV" maps to ftTab. The extension
    // is compared exactly as Extension returns it.
    const std::string kind = given.empty() ? Extension(path) : kerno::LowerCase(given);
    if (kind == "dat") return ftData;
    if (kind == "tab" || kind == "txt" || kind == "tsv") return ftTab;
    if (kind == "csv") return ftCsv;
    if (kind == "folio" || kind == "bin") return ftFolio;
    if (kind == "ker") return ftSettings;
    // An unknown explicit type is a usage error. An unknown extension falls through and is read as
    // a data file.
    if (!given.empty()) throw TUsageError("unknown file type \"" + given + "\" (dat, tab, csv, folio or ker)");
    // As with "All files" in the open dialog: any other name is a data file.
    return ftData;
}

void TDataSet::ReadSettingsKey(const std::string& key, const std::string& value) {
    // While KeepData is set, a "file" key in any letter case is dropped, so the data already
    // loaded stay. Every other key goes to the plain data set.
    if (KeepData && kerno::SameText(key, "file")) return;
    TPlainDataSet::ReadSettingsKey(key, value);
}

std::string SettingsDataFile(const std::string& settingsFile, TFileType& type) {
    // The framework reports the type through an int that starts at ftData. The int is then cast
    // back to TFileType for the caller.
    int read = ftData;
    std::string path = kerno::SettingsDataFile(settingsFile, read);
    type = static_cast<TFileType>(read);
    return path;
}

void ReadSettings(kerno::TKernoModelBase& db, const std::string& settingsFile, bool keepData) {
    RequireFile(settingsFile);
    // Only a database that also derives from TDataReference, such as TDataSet, gets the flag. Any
    // other database reads the settings with its own handling of "file".
    auto* ref = dynamic_cast<TDataReference*>(&db);
    if (ref) ref->KeepData = keepData;
    try {
        db.ReadModelFile(settingsFile, false);
    } catch (const kerno::EKernoError& e) {
        // The flag is cleared before rethrowing, so a later settings read on this database does
        // not keep data by mistake.
        if (ref) ref->KeepData = false;
        const std::string what = e.what();
        // A message that already names the file is rethrown unchanged. Any other message becomes
        // "path: message", so the path is never prefixed twice.
        if (what.find(settingsFile) != std::string::npos) throw;
        throw kerno::EKernoError(settingsFile + ": " + what);
    }
    if (ref) ref->KeepData = false;
}

namespace {

std::unique_ptr<kerno::TKernoModelBase> NewDatabase(const std::string& path, TFileType type) {
    if (OpensAsCaseBase(path, type)) return kerno::MakeDatabase<TCaseBase>();
    return kerno::MakeDatabase<TDataSet>();
}

}  // namespace

kerno::TImportResult ImportInto(kerno::TKerno& db, const std::string& path, TFileType type,
                                const kerno::TImportOptions& options, bool holdLost) {
    try {
        kerno::TImportResult read = db.ReadData(path, type, options);
        if (!read.Found.empty()) std::cerr << "aquarix: " << read.Found << '\n';
        // What the import left out is told, and the data it took are used.
        for (const auto& warning : read.Warnings) {
            // With holdLost, a warning that also appears in Lost is not printed here and is left
            // for the caller. All other warnings are printed.
            if (holdLost && std::find(read.Lost.begin(), read.Lost.end(), warning) != read.Lost.end()) continue;
            std::cerr << "aquarix: " << warning << '\n';
        }
        return read;
    } catch (const kerno::EKernoError& e) {
        const std::string what = e.what();
        if (what.find(path) != std::string::npos) throw;
        throw kerno::EKernoError(path + ": " + what);
    }
}

std::unique_ptr<kerno::TKernoModelBase> OpenDataFile(const std::string& path, TFileType type,
                                                     const kerno::TImportOptions& options,
                                                     kerno::TImportResult* read) {
    RequireFile(path);
    if (type == ftSettings) {
        TFileType dataType = ftData;
        const std::string data = SettingsDataFile(path, dataType);
        if (data.empty()) throw kerno::EKernoError(path + ": the settings file names no data file");
        // The named data file is opened with default import options and without a result pointer.
        // The caller's options and read therefore apply only to non-settings files.
        auto db = OpenDataFile(data, dataType);
        // Passing keepData as true lets the settings' model apply to the data just loaded without
        // the "file" key replacing that data.
        ReadSettings(*db, path, true);
        return db;
    }
    auto db = NewDatabase(path, type);
    // A caller that asks for the result also takes on reporting the lost data, so holdLost is true
    // exactly when read is given.
    kerno::TImportResult result = ImportInto(*db, path, type, options, read != nullptr);
    if (read) *read = std::move(result);
    db->SetStrucFileName(path);
    db->SetStrucFileType(type);
    // The fresh import is marked as unchanged data, not as an edit.
    db->SetDataChanged(false);
    return db;
}

// Counts distinct record IDs, so a case that spans several records counts once.
int CaseCount(const kerno::TKerno& db) { return db.Records()->UniqueRecIDs().Count(); }

std::string CaseName(const kerno::TKerno& db, std::int32_t id) {
    std::string name = db.Records()->GetFullIDName(id, ", ");
    // Strips one trailing separator. For example, "A, B, " becomes "A, B", while "A, B" is left as
    // it is.
    if (name.size() >= 2 && name.compare(name.size() - 2, 2, ", ") == 0) name.resize(name.size() - 2);
    return name;
}

}  // namespace aquarix::cli
