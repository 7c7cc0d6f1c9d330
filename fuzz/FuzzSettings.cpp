#include <sstream>
#include <string>

#include "FuzzTargets.h"
#include "SettingsFixture.h"
#include "cbr/CombineModel.h"
#include "cbr/KerSettings.h"
#include "core/FileContent.h"
#include "core/KerTypes.h"
#include "expr/ParseExpr.h"
#include "platform/Platform.h"

namespace aquarix::fuzz {

namespace {

// Takes the first sub-model's predictions; the rule does not matter here.
class TFirstCombine : public kerno::TCombineModel {
public:
    using TCombineModel::TCombineModel;
    void CombineResults() override {}
};

void ReadAndWrite(kerno::TKernoModel& model, const std::string& text) {
    // The check a file passes before it is read takes any text.
    try {
        kerno::CheckSettingsText(text, "fuzz.ker");
    } catch (const kerno::EKernoError&) {
    }
    kerno::TFileContent content = kerno::TFileContent::FromText(text, "fuzz.ker");
    try {
        model.ReadModel(&content, false);
    } catch (const kerno::EKernoError&) {
    }
    // What was read can be saved and read again.
    std::ostringstream out;
    try {
        model.SaveModel(out, true);
    } catch (const kerno::EKernoError&) {
        return;
    }
    // Sealed as a file is, it passes its own check.
    const std::string sealed = kerno::SealSettingsText(out.str());
    try {
        kerno::CheckSettingsText(sealed, "again.ker");
    } catch (const kerno::EKernoError&) {
        // Only a text that opens a comment it never closes may fail.
        if (sealed.find('{') == std::string::npos) __builtin_trap();
    }
    kerno::TFileContent again = kerno::TFileContent::FromText(sealed, "again.ker");
    try {
        model.ReadModel(&again, false);
    } catch (const kerno::EKernoError&) {
    }
}

}  // namespace

int FuzzSettings(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    kerno::TScopedHeadless ui;
    auto db = kerno::testing::SettingsBase();
    db->SetParserFactory([] { return kerno::NewExpressionParser(); });
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] & 1) {
        TFirstCombine combined(*db);
        ReadAndWrite(combined, text);
    } else {
        ReadAndWrite(*db->Model(), text);
    }
    return 0;
}

}  // namespace aquarix::fuzz
