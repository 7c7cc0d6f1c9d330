// The model settings file: one "key,value,..." line per option, variable,
// criterion, recent file and database setting. The same lines serve the model
// file, the configuration file and the optimised model, and one block each
// for the models of a combined model.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "cbr/KerModel.h"

namespace kerno {

class TFileContent;

// The windows' font as the settings file keeps it; the GUI applies it.
struct TFontDesc {
    std::int32_t Size = 9;
    std::string Name = "Arial";
    std::int32_t Color = 0;
    bool Bold = false, Italic = false, Underline = false, StrikeOut = false;

    // "b", "i", "u", "s" for each style set, in that order.
    std::string StyleLetters() const;
    // Clears the style and sets each style whose letter occurs.
    void SetStyleLetters(std::string_view letters);
    bool operator==(const TFontDesc&) const = default;
};

// The 23-character real form: a blank or "-", d.dddddddddddddd, "E", the
// exponent's sign and four digits; a missing value is "Nan" right-aligned.
std::string SettingsRealText(double x);

// Reads the lines of one model from the content's cursor up to (not
// including) line `endLine`, as TKernoModel::ReadModel does, and leaves the
// cursor there. A malformed line raises an error naming file and line; the
// lines before it stay in effect.
void ReadModelLines(TKernoModel& aModel, TFileContent& content, int endLine, bool ReadFileList);

// Writes the model's settings to the file; the old file is replaced only
// when the new one was written whole.
void SaveModelFile(TKernoModel& aModel, const std::string& aFileName, bool SaveVariables);

}  // namespace kerno
