// Where the case base lives: the one installed with the program, which is
// never written, and the user's own copy, made the first time a change must
// be saved. The windows and the command line read the same file.
#pragma once
#include <string>

namespace kerno {
class TKerno;
}

namespace aquarix {

class TAquarix;

// The case base installed with the program.
std::string InstalledCaseBase();
// The user's copy of it, whether or not it exists yet.
std::string UserCaseBase();
// The case base the program opens by default: the user's copy when there is
// one, else the installed one.
std::string DefaultCaseBase();

// Saves the database to its case base file. A file in the program's data
// folder is not written: the user's data folder gets a copy under the same
// name, which becomes the database's file from then on, and the user is told
// once. Returns the file written.
std::string SaveCaseBase(kerno::TKerno& db);

// A substance as the user enters it; empty texts are left out.
struct TSubstanceEntry {
    std::string CAS, Name, HC50, DT50, Henry, Koc, ModeOfAction, MolGroup, Type;
};
// Adds the substance to the case base, or updates the one with that CAS code,
// and marks the data changed.
void StoreSubstance(TAquarix& db, const TSubstanceEntry& s);

}  // namespace aquarix
