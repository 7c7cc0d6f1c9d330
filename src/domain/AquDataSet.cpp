/*
 * Sets up the plain data set, and decides whether an opened file goes to the case-base database or
 * to a plain data set.
 */
#include "domain/AquDataSet.h"

#include <memory>
#include <ostream>

#include "core/KerFile.h"
#include "core/KerStr.h"
#include "core/KerTable.h"
#include "expr/ParseExpr.h"

namespace aquarix {

TPlainDataSet::TPlainDataSet() {
    SetParserFactory([] { return kerno::NewExpressionParser(); });
}

void TPlainDataSet::CreateTables() {
    auto cases = std::make_unique<kerno::TKernoTable>("Cases");
    cases->AddUniqueField("Case", "Case", "String");
    kerno::TKernoTable* t = AddTable(std::move(cases));
    // The records get a Case field tied to the Cases table, so each record is one case.
    Records()->AddUniqueField("Case", "Case", "String", t);
}

void TPlainDataSet::WriteFileHeader(std::ostream& F) { F << "#001 KERNO data file\r\n"; }

bool IsCaseBaseFile(const std::string& path) {
    // The mark is on the first line: the rest is read once, by the database.
    return kerno::UpperCase(kerno::FirstContentLine(path)).find("AQUARIX") != std::string::npos;
}

// Only file types 1 and 6 are tested; the mark is matched case-insensitively anywhere in the first
// content line.
bool OpensAsCaseBase(const std::string& path, int fileType) {
    return (fileType == 1 || fileType == 6) && IsCaseBaseFile(path);
}

}  // namespace aquarix
