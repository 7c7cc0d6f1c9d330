// Any data set besides the case base: a plain database whose cases are the
// records of one table, for the command line and the windows alike.
#pragma once
#include <iosfwd>
#include <string>

#include "optim/KerOptimBase.h"

namespace aquarix {

// A plain database for any data set: each case is one record keyed by the
// text "Case".
class TPlainDataSet : public kerno::TKernoOptimBase {
public:
    TPlainDataSet();
    void CreateTables() override;
    // Without a header line the reader would take the first section for one.
    void WriteFileHeader(std::ostream& F) override;
    // A spreadsheet's rows are the cases, whatever their first column holds.
    bool NumbersImportRows() const override { return true; }
};

// True when the file's first line marks the domain's data file.
bool IsCaseBaseFile(const std::string& path);
// Whether a file opened as that type (the framework's numbering: 1 data file,
// 6 any file) holds the case base, which the domain's database reads; any
// other data go into a plain data set.
bool OpensAsCaseBase(const std::string& path, int fileType);

}  // namespace aquarix
