// What the variable dialogs ask of the stored values of one variable: the
// distinct texts it holds, and replacing one text by another everywhere.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "core/KerTypes.h"

namespace kerno {

class TKerno;
class TVariable;

// The distinct texts of the variable's stored values in sorted order (a key
// field: its key texts). Protected values give their protected text unless
// `plain`.
std::vector<std::string> DistinctValueTexts(const TVariable& aVariable, bool plain);

// Writes newText into every stored value of the variable whose text is
// oldText (filters play no part) and takes oldText out of its categories;
// marks the data changed when anything changed. Protected values and key
// fields are left alone. Returns the number of values written.
int ReplaceValueTexts(TKerno& db, TVariable& aVariable, const std::string& oldText, const std::string& newText);

// The variable's type, after asking the user when values would be rounded
// or deleted (TypeChangeQuestion; a key variable gets the type's own
// question); when it changed, every stored value is made again in the new type
// from its text, and a text the new type does not take is dropped. Returns
// whether the type changed; marks the data changed then.
bool ChangeVariableType(TKerno& db, TVariable& aVariable, TValType aType);

// What a change of the variable's type would do to its stored values: how
// many come over as they are (1.0 to Integer 1), how many only rounded (2.5
// to Integer 3) and how many the new type cannot hold at all ("abc" to
// Float). Protected values count as kept. Nothing changes.
struct TTypeChangeCount {
    int Kept = 0;
    int Rounded = 0;
    int Dropped = 0;
};
TTypeChangeCount CountTypeChange(const TVariable& aVariable, TValType aType);
// The question to ask before such a change, with those counts; empty when
// every value comes over as it is.
std::string TypeChangeQuestion(const TVariable& aVariable, TValType aType);

// A stored value's text as a value of type aType: the text itself when that
// type takes it, a number rounded for Integer; nullopt when it cannot be
// held. `rounded` tells whether it was rounded.
std::optional<std::string> TextForType(const std::string& text, TValType aType, bool& rounded);

}  // namespace kerno
