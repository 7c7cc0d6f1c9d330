// The model settings file: one "key,value,..." line per option, variable,
// criterion, recent file and database setting. The same lines serve the model
// file, the configuration file and the optimised model, and one block each
// for the models of a combined model.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "cbr/KerModel.h"
#include "core/FileContent.h"

namespace kerno {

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

// A text kept whole in one settings field: "%", ",", braces, control
// characters and blanks at either end become "%" and two hexadecimal digits.
// Decoding leaves a "%" that is not followed by two such digits as it is.
std::string EncodeSettingsText(std::string_view text);
std::string DecodeSettingsText(std::string_view text);

// The first line of a combined model's settings file.
inline constexpr const char* CombinedModelMark = "*** combinemodel ***";

// The settings text as written to a file: SaveModel's lines with a line near
// the top ("kver") that says a check line ends the file, and that check line
// ("kchk", the number of lines before it and a digest of them), so that a
// reader can tell a whole file from one cut short or changed. Readers that
// know neither key pass over both. In a combined model's file the first line
// stays its mark.
std::string ModelSettingsText(TKernoModel& aModel, bool SaveVariables);
std::string SealSettingsText(std::string_view text);
// Raises EKernoError naming the file and the line when the text announces a
// check line and does not end with a matching one, when it is cut within its
// first line, when it is empty, or when a "{" opens a comment that never
// ends (which would hide the rest of the file). Older files without the
// announcement pass.
void CheckSettingsText(std::string_view text, const std::string& aFileName);
// The file's lines for ReadModel, after CheckSettingsText. A missing file
// gives an empty content.
TFileContent ReadSettingsFile(const std::string& aFileName);
// The data file a settings file refers to (its last "file" line), or empty;
// `type` gets the file type the line gives (1, the data file, without one).
std::string SettingsDataFile(const std::string& settingsFile, int& type);

// Reads the lines of one model from the content's cursor up to (not
// including) line `endLine`, as TKernoModel::ReadModel does, and leaves the
// cursor there. A malformed line raises an error naming file and line; the
// lines before it stay in effect.
void ReadModelLines(TKernoModel& aModel, TFileContent& content, int endLine, bool ReadFileList);

// Writes the model's settings to the file; the old file is replaced only
// when the new one was written whole.
void SaveModelFile(TKernoModel& aModel, const std::string& aFileName, bool SaveVariables);

}  // namespace kerno
