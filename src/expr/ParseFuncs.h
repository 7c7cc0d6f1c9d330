// The built-in constants, operators and functions of the expression language.
#pragma once
#include <memory>
#include <vector>

#include "expr/ParseClass.h"

namespace kerno {

// Every built-in word in registration order: brackets, the argument
// separator, pi, nan, then the functions with the operators after "random".
std::vector<std::unique_ptr<TExprWord>> CreateBuiltInWords(char ArgSeparator);

// Whole-number operations round half to even into 64 bits; a value out of
// range is an invalid operation.
std::int64_t RoundToInt64(long double x);
// The same into 32 bits; out of range is a range error.
std::int32_t RoundToInt32(long double x);

}  // namespace kerno
