// The databases the command line works on: any data set in a plain database
// of cases, or the pesticide case base in the domain's database.
#pragma once
#include <iosfwd>
#include <memory>
#include <string>

#include "cbr/KerModelBase.h"
#include "domain/AquDataSet.h"
#include "optim/KerOptimBase.h"

namespace kerno {
class TTableFilter;
}

namespace aquarix::cli {

// File types as the framework numbers them.
enum TFileType : int { ftData = 1, ftTab = 2, ftCsv = 3, ftFolio = 4, ftSettings = 5 };

// The type named by --filetype/--from/--to (dat, tab, csv, folio, ker), else
// by the file's extension; a usage error when neither tells.
TFileType FileTypeOf(const std::string& path, const std::string& given);

// Whether a settings file's data reference may replace the data loaded: not
// when the user named the data file on the command line.
class TDataReference {
public:
    virtual ~TDataReference() = default;
    bool KeepData = false;
};

// The plain data set as the command line uses it: a settings file may keep
// the data the user named.
class TDataSet : public TPlainDataSet, public TDataReference {
public:
    void ReadSettingsKey(const std::string& key, const std::string& value) override;

protected:
    // The optimised model as a model file, variables included.
    void WriteOptimizedModel(std::ostream& F, kerno::TKernoModel& aModel) override;
};

// The data file a settings file refers to ("file" line), or empty.
std::string SettingsDataFile(const std::string& settingsFile, TFileType& type);
// Reads a settings file into the database's current model. With KeepData the
// data loaded stay whatever file the settings name.
void ReadSettings(kerno::TKernoModelBase& db, const std::string& settingsFile, bool keepData);

// Loads a data file of any type into a new process-wide database: the
// domain's for a case base file, a plain one otherwise; for a settings file
// the data file it names, with its model. Errors name the file; warnings go
// to standard error.
// With `read` the import's result is kept there and what it lost is left
// for the caller to tell (CheckNothingLost and the like).
std::unique_ptr<kerno::TKernoModelBase> OpenDataFile(const std::string& path, TFileType type,
                                                     const kerno::TImportOptions& options = {},
                                                     kerno::TImportResult* read = nullptr);
// Reads a file of any data type but settings into `db` (adding to its data)
// and prints how it was read and the import's warnings on standard error
// (without those of data lost when holdLost); errors name the file.
kerno::TImportResult ImportInto(kerno::TKerno& db, const std::string& path, TFileType type,
                                const kerno::TImportOptions& options, bool holdLost = false);

// Raises the error for an expression that does not compile or names what
// is no variable; `what` leads the message ("Expression", "Filter").
void CheckExpression(kerno::TTableFilter& f, const std::string& what);
// The same for the filter `text`, which must also be a condition.
void CheckFilter(kerno::TTableFilter& f, const std::string& text);

// Number of cases (unique records of "Records").
int CaseCount(const kerno::TKerno& db);
// A case's identification as the model window writes it: the full-ID values
// joined by ", ".
std::string CaseName(const kerno::TKerno& db, std::int32_t id);

}  // namespace aquarix::cli
