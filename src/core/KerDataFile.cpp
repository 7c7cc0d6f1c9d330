// Stand-ins for the file formats of the database, raising "not available"
// until their readers and writers are linked in.
#include <ostream>

#include "core/FileContent.h"
#include "core/KerBase.h"
#include "core/KerTable.h"

namespace kerno {

namespace {
[[noreturn]] void NotAvailable(const char* what) { throw EKernoError(std::string(what) + " are not available"); }
}  // namespace

void TKernoTable::ReadAdditionalFields(TFileContent&) { NotAvailable("Data files"); }
void TKernoTable::ReadFields(TFileContent&) { NotAvailable("Data files"); }
void TKernoTable::WriteVariables(std::ostream&) { NotAvailable("Data files"); }
void TKernoTable::WriteRecords(std::ostream&) { NotAvailable("Data files"); }
void TKerno::ReadDataFile(const std::string&) { NotAvailable("Data files"); }
void TKerno::WriteDataFile(const std::string&) { NotAvailable("Data files"); }
void TKerno::ReadDelimData(const std::string&, char) { NotAvailable("Delimited files"); }
void TKerno::ReadBin(const std::string&) { NotAvailable("FOLIO files"); }

}  // namespace kerno
