// What the variable dialogs ask of the stored values of one variable: the
// distinct texts it holds, and replacing one text by another everywhere.
#pragma once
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

// The variable's type through the checked type change (which may ask the
// user); when it changed, every stored value is made again in the new type
// from its text, and a text the new type does not take is dropped. Returns
// whether the type changed; marks the data changed then.
bool ChangeVariableType(TKerno& db, TVariable& aVariable, TValType aType);

}  // namespace kerno
