/*
 * Finds the case base in the installation's and the user's data folders and saves it. A save aimed
 * at the installation folder goes to a copy in the user's folder, which DefaultCaseBase prefers
 * once it exists. StoreSubstance writes a substance's entered values as rows keyed by its CAS
 * code.
 */
#include "domain/AquFiles.h"

#include <filesystem>
#include <system_error>

#include "core/KerBase.h"
#include "core/KerFile.h"
#include "core/KerTable.h"
#include "domain/AquBase.h"
#include "platform/Folders.h"
#include "platform/Platform.h"

namespace aquarix {

namespace fs = std::filesystem;
using kerno::Platform;

std::string InstalledCaseBase() { return kerno::DataFolder() + DefaultCaseBaseName; }

std::string UserCaseBase() { return kerno::UserDataFolder() + DefaultCaseBaseName; }

std::string DefaultCaseBase() {
    std::error_code ec;
    const std::string user = UserCaseBase();
    // The error_code overload: an unreadable path counts as no user copy instead of raising.
    return fs::is_regular_file(user, ec) ? user : InstalledCaseBase();
}

namespace {
// True for a file in the program's data folder, which belongs to the
// installation (read-only once installed, shared by every user).
bool InProgramFolder(const std::string& file) {
    std::error_code ec;
    const fs::path folder = fs::absolute(fs::path(file), ec).parent_path();
    // Folders are compared by equivalence, not by text; any error gives false, so the file is
    // written in place.
    return !ec && fs::equivalent(folder, fs::path(kerno::DataFolder()), ec) && !ec;
}
}  // namespace

std::string SaveCaseBase(kerno::TKerno& db) {
    std::string target = db.StrucFileName();
    if (target.empty()) throw kerno::EFileError("The case base has no file to be saved in");
    const bool copy = InProgramFolder(target);
    if (copy) {
        const std::string folder = kerno::UserDataFolder();
        std::error_code ec;
        fs::create_directories(folder, ec);
        if (ec) throw kerno::EFileError("Cannot create the folder \"" + folder + "\": " + ec.message());
        // Keeps the file name, so a file named DefaultCaseBaseName lands exactly where
        // UserCaseBase looks.
        target = folder + fs::path(target).filename().string();
    }
    db.SaveData(target, true);
    // The database's file name switches only after SaveData returns, so a failed save leaves the
    // installed file as its target.
    if (copy) {
        db.SetStrucFileName(target);
        Platform().ShowMessage("Your changes are saved in your own copy of the case base:\n" + target +
                               "\nThe program uses this copy from now on; the installed case base stays as it was.");
    }
    return target;
}

void StoreSubstance(TAquarix& db, const TSubstanceEntry& s) {
    auto put = [&](kerno::TVariable* v, const std::string& value) {
        // A missing variable or an empty text writes no row.
        if (!v || value.empty()) return;
        const std::string row[] = {s.CAS, v->Name(), value};
        db.CaseVars1()->AddFullRecord(row);
    };
    const std::string key[] = {s.CAS};
    db.CaseVars1()->AddFullID(key);
    put(db.VarFullName(), s.Name);
    put(db.VarDT50(), s.DT50);
    put(db.VarHC50(), s.HC50);
    put(db.VarHenry(), s.Henry);
    put(db.VarKoc(), s.Koc);
    put(db.VarModeofAction(), s.ModeOfAction);
    put(db.VarMolGroup(), s.MolGroup);
    put(db.VarTypeSub(), s.Type);
    db.SetDataChanged(true);
}

}  // namespace aquarix
