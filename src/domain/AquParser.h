// The expression parser of the pesticide case base: the framework's language
// plus the toxic-unit functions and the maxima of several effect classes.
#pragma once
#include <memory>

#include "expr/ParseExpr.h"

namespace aquarix {

// Adds twa, peak, max3, max4, max5, max7 and max8 to a parser.
void DefineDomainFunctions(kerno::TCustomExpressionParser& parser);

// A new parser with the domain functions; the domain database's factory.
std::unique_ptr<kerno::TExpressionParser> NewAquarixParser();

}  // namespace aquarix
