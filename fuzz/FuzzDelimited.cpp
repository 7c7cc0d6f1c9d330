/*
 * Runs delimited text through the case base's import and export, with the first input byte
 * standing in for the choices a user would make. Mask 0x01 sets the scripted missing-value text,
 * 0x02 the read format and the export separator, and 0x04 the export flag. The higher bits steer
 * TFuzzDialogs' answers, and the rest of the input is the file. The fuzz dialogs replace the
 * installed ones for the import, and the earlier ones are put back afterwards.
 */
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "FuzzTargets.h"
#include "core/KerDelim.h"
#include "core/KerTypes.h"
#include "platform/Platform.h"

namespace aquarix::fuzz {

namespace {

// Answers the questions about unknown columns from the input's first byte, so
// that adding, renaming and skipping columns are all reached.
class TFuzzDialogs : public kerno::TDelimDialogs {
public:
    explicit TFuzzDialogs(unsigned mode) : mode_(mode) {}
    kerno::TUnknownVarChoice AskUnknownVariable(const std::string&) override {
        static const kerno::TUnknownVarChoice choices[] = {
            kerno::TUnknownVarChoice::Add,     kerno::TUnknownVarChoice::AddAll,
            kerno::TUnknownVarChoice::Rename,  kerno::TUnknownVarChoice::Skip,
            kerno::TUnknownVarChoice::SkipAll, kerno::TUnknownVarChoice::Cancel};
        // Renaming asks again for the new name; bound the loop as a user would.
        if (++asked_ > 8) return kerno::TUnknownVarChoice::Skip;
        // asked_ is counted before it is used, so the answers start one past mode: with mode 5 the
        // first is choices[0], Add, then AddAll, then Rename. After eight questions in one import,
        // every answer is Skip.
        return choices[(mode_ + asked_) % 6];
    }
    std::optional<kerno::TNewVariableAnswer> NewVariable(const std::string& name, kerno::TValType proposed,
                                                         const std::vector<std::string>& tables) override {
        kerno::TNewVariableAnswer answer;
        answer.Name = name;
        answer.FullName = name;
        // Takes values from 0 to tables.size(), one past the last table; with mode 0x18 and two
        // tables, 3 % 3 gives 0.
        answer.Table = static_cast<int>((mode_ >> 3) % (tables.size() + 1));
        answer.Type = (mode_ & 0x40) ? kerno::vt_string : proposed;
        return answer;
    }
    std::optional<std::string> RenameVariable(const std::string& name, const std::vector<std::string>& known) override {
        if (known.empty()) return std::nullopt;
        return (mode_ & 0x80) ? known[name.size() % known.size()] : name + "_2";
    }

private:
    unsigned mode_;
    int asked_ = 0;
};

}  // namespace

int FuzzDelimited(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const unsigned mode = data[0];
    kerno::TScopedHeadless ui;
    ui->ScriptedInputs = {(mode & 1) ? std::optional<std::string>("NA") : std::optional<std::string>()};
    auto previous = kerno::InstallDelimDialogs(std::make_unique<TFuzzDialogs>(mode));
    const std::string file = WriteInputFile(data + 1, size - 1, ".txt");
    auto db = NewFuzzDatabase();
    try {
        db->ReadData(file, (mode & 2) ? 2 : 3);
        // Whatever was imported can be exported.
        db->SaveDelimited(file + ".out", (mode & 2) ? '\t' : ',', (mode & 4) != 0);
    } catch (const kerno::EKernoError&) {
    }
    kerno::InstallDelimDialogs(std::move(previous));
    return 0;
}

}  // namespace aquarix::fuzz
