/*
 * Holds the numeric routines behind the built-in words and builds the list of those words. Each
 * routine takes one evaluation step, reads its operands through the step's argument pointers and
 * writes the step's Res. Most routines give NaN as soon as an operand is NaN, and Store turns
 * non-finite results from finite operands into EMathError. Whole-number operations round their
 * operands half to even, with a fast path below 2^52 and a long double fallback that checks range.
 * CreateBuiltInWords pairs each routine with a name, an arity and, for operators, a precedence
 * number.
 */
#include "expr/ParseFuncs.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <string>

#include "core/KerRandom.h"

namespace kerno {

namespace {

// Gives the slack of >=, <= and =. Near 1 a double's spacing is far larger, so the slack matters
// only for values close to zero: 1e-31 = 2e-31 holds.
constexpr long double Tolerance = 1e-30L;

// The smallest double not below the tolerance: for a double d, d < Tolerance
// exactly when d < DoubleTolerance, without an extended comparison.
const double DoubleTolerance = [] {
    const double t = static_cast<double>(Tolerance);
    // If rounding 1e-30L to double lands below it, the value steps up one ulp, so the double test
    // in DivFunc agrees exactly with the extended one.
    return t < Tolerance ? std::nextafter(t, 1.0) : t;
}();

// Reads operand i through its pointer; i must be below the step's argument count.
double Arg(const TExpressionRec* Rec, int i) { return *Rec->Args[i]; }

// The NaN check of most built-ins: any NaN among the first n arguments gives NaN.
bool NaNResult(TExpressionRec* Rec, int n) {
    // A true result means Res is already written and the calling routine must return at once.
    for (int i = 0; i < n; ++i)
        if (std::isnan(*Rec->Args[i])) {
            Rec->Res = ParserNaN();
            return true;
        }
    return false;
}

// Results that only pass a value through: any NaN becomes the canonical one.
void Put(TExpressionRec* Rec, double v) { Rec->Res = std::isnan(v) ? ParserNaN() : v; }

// A result that is not finite: NaN from numbers is an invalid operation, an
// infinity an overflow unless an argument was infinite already.
void StoreNonFinite(TExpressionRec* Rec, long double v, int n) {
    // Called only for a non-finite value. Any NaN throws, even from infinite operands (inf-inf).
    if (std::isnan(v)) throw EMathError(MsgInvalidOp);
    // An infinity passes through when one of the first n operands was already infinite (inf+1
    // gives inf); from finite operands it is an overflow: 1e308*10 throws.
    for (int i = 0; i < n; ++i)
        if (std::isinf(*Rec->Args[i])) {
            Rec->Res = v > 0 ? HUGE_VAL : -HUGE_VAL;
            return;
        }
    throw EMathError(MsgOverflow);
}

// A computed result. Arithmetic and the library functions work on doubles,
// as every step's result is one: the common case costs one finiteness test.
inline void Store(TExpressionRec* Rec, double v, int n) {
    if (std::isfinite(v)) [[likely]] {
        Rec->Res = v;
        return;
    }
    StoreNonFinite(Rec, v, n);
}

// The same for the few results computed in extended precision: beyond the
// double range is an overflow.
void Store(TExpressionRec* Rec, long double v, int n) {
    // A finite long double beyond DBL_MAX counts as an infinity of its sign. Where long double is
    // extended, fact(171), about 1.24e309, is finite in the loop but throws overflow here.
    if (std::isnan(v) || std::isinf(v) || std::fabs(v) > static_cast<long double>(DBL_MAX)) {
        StoreNonFinite(Rec, std::isnan(v) ? v : (v > 0 ? HUGE_VALL : -HUGE_VALL), n);
        return;
    }
    Rec->Res = static_cast<double>(v);
}

// Ties go to the even neighbour: 2.5 gives 2, 3.5 gives 4, and -2.5 gives -2 (floor -3 is odd).
// NaN comes back as NaN.
long double RoundHalfEven(long double x) {
    const long double fl = std::floor(x);
    const long double diff = x - fl;
    if (diff > 0.5L) return fl + 1;
    if (diff < 0.5L) return fl;
    return std::fmod(fl, 2.0L) == 0 ? fl : fl + 1;
}

// Round half to even without the library for the operands that whole-number
// operations usually see: below 2^52 a double's whole part and fraction are
// exact. False for larger values and NaN.
inline bool RoundSmall(double x, std::int64_t& r) {
    // Written as a negated test so that NaN also returns false.
    if (!(std::fabs(x) < 4503599627370496.0)) return false;
    // Truncates toward zero, so frac has the sign of x.
    const std::int64_t t = static_cast<std::int64_t>(x);
    const double frac = x - static_cast<double>(t);
    r = t;
    // 2.5: t=2 is even, so r stays 2. 3.5 gives 4. -3.5: t=-3 and frac=-0.5; t is odd (t&1 is 1 in
    // two's complement), so r=-4.
    if (frac > 0.5 || (frac == 0.5 && (t & 1)))
        ++r;
    else if (frac < -0.5 || (frac == -0.5 && (t & 1)))
        --r;
    return true;
}

inline std::int64_t RoundArg64(double x) {
    std::int64_t r = 0;
    // Values outside the fast range go to RoundToInt64, which throws for NaN and for values beyond
    // 64 bits.
    return RoundSmall(x, r) ? r : RoundToInt64(x);
}

inline std::int32_t RoundArg32(double x) {
    std::int64_t r = 0;
    // A small value outside 32 bits falls through to RoundToInt32, which throws a range error.
    if (RoundSmall(x, r) && r >= INT32_MIN && r <= INT32_MAX) return static_cast<std::int32_t>(r);
    return RoundToInt32(x);
}

void FactFunc(TExpressionRec* Rec) {
    if (NaNResult(Rec, 1)) return;
    // The operand is rounded, so fact(2.5) is fact(2)=2, and any n up to 1, negatives included,
    // gives 1.
    const std::int64_t n = RoundArg64(Arg(Rec, 0));
    long double f = 1;
    // Stops at the first infinite product, so a huge n cannot run for long.
    for (std::int64_t i = 2; i <= n; ++i) {
        f *= static_cast<long double>(i);
        if (std::isinf(f)) throw EMathError(MsgOverflow);
    }
    // The long double overload checks the product against the double range.
    Store(Rec, f, 1);
}

void IncFunc(TExpressionRec* Rec) {
    // Writes through the argument pointer, so the operand's storage itself grows by one and the
    // step returns the new value. A NaN operand is left unchanged.
    if (NaNResult(Rec, 1)) return;
    *Rec->Args[0] += 1;
    Rec->Res = *Rec->Args[0];
}

void DecFunc(TExpressionRec* Rec) {
    if (NaNResult(Rec, 1)) return;
    *Rec->Args[0] -= 1;
    Rec->Res = *Rec->Args[0];
}

void PercentFunc(TExpressionRec* Rec) {
    if (NaNResult(Rec, 1)) return;
    // Computed in long double: 50% gives 0.5.
    Store(Rec, static_cast<long double>(Arg(Rec, 0)) * 0.01L, 1);
}

void NegateFunc(TExpressionRec* Rec) {
    if (NaNResult(Rec, 1)) return;
    // Negation cannot overflow, so Store is not needed.
    Rec->Res = -Arg(Rec, 0);
}

void PlusFunc(TExpressionRec* Rec) {
    if (NaNResult(Rec, 1)) return;
    Rec->Res = Arg(Rec, 0);
}

void PowerFunc(TExpressionRec* Rec) {
    if (NaNResult(Rec, 2)) return;
    const double x = Arg(Rec, 0), y = Arg(Rec, 1);
    // Every negative base gives NaN, even with a whole exponent: (-2)^2 is NaN here, while
    // IntPowerFunc ("^@", intpower) handles it.
    if (x < 0) {
        Rec->Res = ParserNaN();
        return;
    }
    // 0^-1 throws zero divide, while 0^0 gives 1 through pow.
    if (x == 0 && y < 0) throw EMathError(MsgZeroDivide);
    Store(Rec, std::pow(x, y), 2);
}

void IntPowerFunc(TExpressionRec* Rec) {
    if (NaNResult(Rec, 2)) return;
    // The exponent is rounded to 32 bits, and a larger one throws a range error.
    const std::int32_t n = RoundArg32(Arg(Rec, 1));
    if (n == 2) {  // the common square, without the loop
        Store(Rec, Arg(Rec, 0) * Arg(Rec, 0), 1);
        return;
    }
    double base = Arg(Rec, 0), result = 1;
    // Negating in 64 bits gives INT32_MIN a positive magnitude.
    std::uint64_t e = n < 0 ? static_cast<std::uint64_t>(-static_cast<std::int64_t>(n)) : static_cast<std::uint64_t>(n);
    // Square and multiply: 3^5 with e=101b gives result=3, base=9, e=10b; then base=81, e=1; then
    // result=243.
    while (e) {
        if (e & 1) result *= base;
        e >>= 1;
        // The last square would never be used, so it is skipped.
        if (e) base *= base;
    }
    if (n < 0) {
        // A power of a non-zero base that underflowed has a reciprocal
        // beyond the range.
        if (result == 0) throw EMathError(Arg(Rec, 0) == 0 ? MsgZeroDivide : MsgOverflow);
        result = 1 / result;
    }
    // Only the base's infiniteness is passed, since n=1.
    Store(Rec, result, 1);
}

void MulFunc(TExpressionRec* Rec) {
    if (NaNResult(Rec, 2)) return;
    Store(Rec, Arg(Rec, 0) * Arg(Rec, 1), 2);
}

void DivFunc(TExpressionRec* Rec) {
    if (NaNResult(Rec, 2)) return;
    // Divisors smaller than 1e-30 in magnitude give NaN instead of throwing: both 1/0 and 1/1e-31
    // are NaN.
    if (std::fabs(Arg(Rec, 1)) < DoubleTolerance) {
        Rec->Res = ParserNaN();
        return;
    }
    Store(Rec, Arg(Rec, 0) / Arg(Rec, 1), 2);
}

void IntDivFunc(TExpressionRec* Rec) {
    if (NaNResult(Rec, 2)) return;
    // The operands round half to even and the quotient truncates toward zero: 7.5 div 2 is 8 div 2
    // = 4, and -7 div 2 is -3.
    const std::int64_t a = RoundArg64(Arg(Rec, 0)), b = RoundArg64(Arg(Rec, 1));
    if (b == 0) {
        Rec->Res = ParserNaN();
        return;
    }
    // INT64_MIN div -1 has no 64-bit result; the float holds it.
    Rec->Res = b == -1 ? -static_cast<double>(a) : static_cast<double>(a / b);
}

void ModFunc(TExpressionRec* Rec) {
    if (NaNResult(Rec, 2)) return;
    const std::int64_t a = RoundArg64(Arg(Rec, 0)), b = RoundArg64(Arg(Rec, 1));
    if (b == 0) {
        Rec->Res = ParserNaN();
        return;
    }
    // The remainder takes the dividend's sign (-7 mod 2 gives -1); a divisor of -1 always leaves
    // 0, so INT64_MIN % -1 is never computed.
    Rec->Res = b == -1 ? 0.0 : static_cast<double>(a % b);
}

void AddFunc(TExpressionRec* Rec) {
    if (NaNResult(Rec, 2)) return;
    Store(Rec, Arg(Rec, 0) + Arg(Rec, 1), 2);
}

void SubFunc(TExpressionRec* Rec) {
    if (NaNResult(Rec, 2)) return;
    Store(Rec, Arg(Rec, 0) - Arg(Rec, 1), 2);
}

void GreaterFunc(TExpressionRec* Rec) {
    if (NaNResult(Rec, 2)) return;
    // Strict comparisons take no tolerance, unlike >= and <=.
    Rec->Res = Arg(Rec, 0) > Arg(Rec, 1) ? 1 : 0;
}

void GreaterEqFunc(TExpressionRec* Rec) {
    if (NaNResult(Rec, 2)) return;
    // x plus the tolerance is compared in long double: 1e-31 >= 2e-31 is true.
    Rec->Res = static_cast<long double>(Arg(Rec, 0)) + Tolerance >= Arg(Rec, 1) ? 1 : 0;
}

void LessEqFunc(TExpressionRec* Rec) {
    if (NaNResult(Rec, 2)) return;
    Rec->Res = static_cast<long double>(Arg(Rec, 1)) + Tolerance >= Arg(Rec, 0) ? 1 : 0;
}

void LessFunc(TExpressionRec* Rec) {
    if (NaNResult(Rec, 2)) return;
    Rec->Res = Arg(Rec, 0) < Arg(Rec, 1) ? 1 : 0;
}

double Equal(double x, double y) {
    // Two NaNs are equal and one NaN is not, so = and <> always give 0 or 1, never NaN.
    const bool nx = std::isnan(x), ny = std::isnan(y);
    if (nx || ny) return nx && ny ? 1 : 0;
    // Equal infinities would give inf - inf; they are simply equal.
    if (x == y) return 1;
    return std::fabs(static_cast<long double>(x) - y) < Tolerance ? 1 : 0;
}

void EqualFunc(TExpressionRec* Rec) { Rec->Res = Equal(Arg(Rec, 0), Arg(Rec, 1)); }

void NotEqualFunc(TExpressionRec* Rec) { Rec->Res = 1 - Equal(Arg(Rec, 0), Arg(Rec, 1)); }

void NotFunc(TExpressionRec* Rec) {
    if (NaNResult(Rec, 1)) return;
    const std::int32_t n = RoundArg32(Arg(Rec, 0));
    // Flips the lowest bit of the low byte: 0 gives 1, 1 gives 0, 2 gives 3 and 256 gives 1.
    Rec->Res = static_cast<double>((n & 0xFF) ^ 1);
}

void OrFunc(TExpressionRec* Rec) {
    if (NaNResult(Rec, 2)) return;
    // A bitwise operation on the rounded operands: 5 or 2 gives 7, and for 0 and 1 it acts as a
    // logical or.
    Rec->Res = static_cast<double>(RoundArg64(Arg(Rec, 0)) | RoundArg64(Arg(Rec, 1)));
}

void AndFunc(TExpressionRec* Rec) {
    if (NaNResult(Rec, 2)) return;
    Rec->Res = static_cast<double>(RoundArg64(Arg(Rec, 0)) & RoundArg64(Arg(Rec, 1)));
}

void XorFunc(TExpressionRec* Rec) {
    if (NaNResult(Rec, 2)) return;
    Rec->Res = static_cast<double>(RoundArg64(Arg(Rec, 0)) ^ RoundArg64(Arg(Rec, 1)));
}

void AssignFunc(TExpressionRec* Rec) {
    // No NaN check: a NaN on the right is stored into the left operand's storage.
    const double y = Arg(Rec, 1);
    *Rec->Args[0] = y;
    Rec->Res = y;
}

void IsNaNFunc(TExpressionRec* Rec) { Rec->Res = std::isnan(Arg(Rec, 0)) ? 1 : 0; }

void RandomFunc(TExpressionRec* Rec) { Rec->Res = RandomUniform(); }

void RandGFunc(TExpressionRec* Rec) {
    if (NaNResult(Rec, 2)) return;
    Store(Rec, RandomGaussian(Arg(Rec, 0), Arg(Rec, 1)), 2);
}

void ExpFunc(TExpressionRec* Rec) {
    if (NaNResult(Rec, 1)) return;
    Store(Rec, std::exp(Arg(Rec, 0)), 1);
}

void IfFunc(TExpressionRec* Rec) {
    if (NaNResult(Rec, 2)) return;
    // Indexing rather than branching: a condition that changes from record to
    // record would defeat the branch predictor.
    const bool condition = (RoundArg64(Arg(Rec, 0)) & 0xFF) != 0;
    // True selects Args[1] and false Args[2]. Only two operands are NaN-checked, so a NaN in the
    // third matters only when it is chosen, and Put then passes it on.
    Put(Rec, *Rec->Args[2 - static_cast<int>(condition)]);
}

void SqrFunc(TExpressionRec* Rec) {
    if (NaNResult(Rec, 1)) return;
    const double x = Arg(Rec, 0);
    Store(Rec, x * x, 1);
}

void SqrtFunc(TExpressionRec* Rec) {
    if (NaNResult(Rec, 1)) return;
    const double x = Arg(Rec, 0);
    // -0 is not below 0, so sqrt(-0) goes to the library and keeps its sign.
    if (x < 0) {
        Rec->Res = ParserNaN();
        return;
    }
    Store(Rec, std::sqrt(x), 1);
}

void AbsFunc(TExpressionRec* Rec) {
    if (NaNResult(Rec, 1)) return;
    Rec->Res = std::fabs(Arg(Rec, 0));
}

void RoundFunc(TExpressionRec* Rec) {
    if (NaNResult(Rec, 1)) return;
    const double x = Arg(Rec, 0);
    std::int64_t r = 0;
    // Zero keeps its sign, as the whole numbers do.
    if (x != 0 && RoundSmall(x, r))
        Rec->Res = static_cast<double>(r);
    else
        Rec->Res = static_cast<double>(RoundHalfEven(x));
}

void TruncFunc(TExpressionRec* Rec) {
    if (NaNResult(Rec, 1)) return;
    Rec->Res = std::trunc(Arg(Rec, 0));
}

void LnFunc(TExpressionRec* Rec) {
    if (NaNResult(Rec, 1)) return;
    const double x = Arg(Rec, 0);
    // Zero and -0 both give NaN rather than an infinity.
    if (x <= 0) {
        Rec->Res = ParserNaN();
        return;
    }
    Store(Rec, std::log(x), 1);
}

void Log10Func(TExpressionRec* Rec) {
    if (NaNResult(Rec, 1)) return;
    const double x = Arg(Rec, 0);
    if (x <= 0) {
        Rec->Res = ParserNaN();
        return;
    }
    Store(Rec, std::log10(x), 1);
}

void LogNFunc(TExpressionRec* Rec) {
    if (NaNResult(Rec, 2)) return;
    // logN(x,y) is ln y / ln x: logN(2,8) is 3. A base of 1 or a y of 0 throws zero divide, and a
    // negative y throws invalid operation.
    const long double x = Arg(Rec, 0), y = Arg(Rec, 1);
    if (x <= 0) {
        Rec->Res = ParserNaN();
        return;
    }
    if (y < 0) throw EMathError(MsgInvalidOp);
    const long double lx = std::log(x);
    if (y == 0 || lx == 0) throw EMathError(MsgZeroDivide);
    Store(Rec, std::log(y) / lx, 2);
}

void MaxFunc(TExpressionRec* Rec) {
    const double x = Arg(Rec, 0), y = Arg(Rec, 1);
    // NaN is returned only when both operands are NaN: max(nan,3) gives 3. On a tie x is kept.
    if (std::isnan(x))
        Put(Rec, y);
    else
        Put(Rec, std::isnan(y) || x >= y ? x : y);
}

void MinFunc(TExpressionRec* Rec) {
    const double x = Arg(Rec, 0), y = Arg(Rec, 1);
    if (std::isnan(x))
        Put(Rec, y);
    else if (std::isnan(y))
        Put(Rec, x);
    else
        Put(Rec, x > y ? y : x);
}

// For routines written in long double, whose result goes through the extended Store.
template <long double (*F)(long double)>
void MathFunc(TExpressionRec* Rec) {
    if (NaNResult(Rec, 1)) return;
    Store(Rec, F(Arg(Rec, 0)), 1);
}

template <double (*F)(double)>
void DoubleFunc(TExpressionRec* Rec) {
    if (NaNResult(Rec, 1)) return;
    // A domain error becomes NaN in the library, which Store then throws as invalid operation:
    // arcsin(2) throws.
    Store(Rec, F(Arg(Rec, 0)), 1);
}

double Sin(double x) { return std::sin(x); }
double Cos(double x) { return std::cos(x); }
double Tan(double x) { return std::tan(x); }
double ArcSin(double x) { return std::asin(x); }
double ArcCos(double x) { return std::acos(x); }
double ArcTan(double x) { return std::atan(x); }
double Sinh(double x) { return std::sinh(x); }
double Cosh(double x) { return std::cosh(x); }
double Tanh(double x) { return std::tanh(x); }
double ArcSinh(double x) { return std::asinh(x); }
double ArcCosh(double x) { return std::acosh(x); }
long double DegToRad(long double x) { return x * 0.017453292519943295769L; }
long double RadToDeg(long double x) { return x * 57.295779513082320877L; }

void ArcTanhFunc(TExpressionRec* Rec) {
    if (NaNResult(Rec, 1)) return;
    const double x = Arg(Rec, 0);
    // arctanh(±1) throws zero divide; |x|>1 gives NaN, which Store throws.
    if (std::fabs(x) == 1) throw EMathError(MsgZeroDivide);
    Store(Rec, std::atanh(x), 1);
}

void ArcTan2Func(TExpressionRec* Rec) {
    if (NaNResult(Rec, 2)) return;
    Store(Rec, std::atan2(Arg(Rec, 0), Arg(Rec, 1)), 2);
}

}  // namespace

std::int64_t RoundToInt64(long double x) {
    std::int64_t small = 0;
    // The fast path needs x to be exactly a double below 2^52.
    if (static_cast<double>(x) == x && RoundSmall(static_cast<double>(x), small)) return small;
    const long double r = RoundHalfEven(x);
    // The bounds are the 64-bit range; NaN fails both of them and throws invalid operation.
    if (!(r >= -9223372036854775808.0L && r < 9223372036854775808.0L)) throw EMathError(MsgInvalidOp);
    return static_cast<std::int64_t>(r);
}

std::int32_t RoundToInt32(long double x) {
    std::int64_t small = 0;
    if (static_cast<double>(x) == x && RoundSmall(static_cast<double>(x), small) && small >= INT32_MIN &&
        small <= INT32_MAX)
        return static_cast<std::int32_t>(small);
    // Tested explicitly before rounding, so NaN is an invalid operation rather than a range error.
    if (std::isnan(x)) throw EMathError(MsgInvalidOp);
    const long double r = RoundHalfEven(x);
    // Beyond 32 bits is a range error, unlike the invalid-operation error of the 64-bit version.
    if (!(r >= -2147483648.0L && r <= 2147483647.0L)) throw EMathError(MsgRangeError);
    return static_cast<std::int32_t>(r);
}

// Words are returned in this order, and each name appears once, ignoring case.
std::vector<std::unique_ptr<TExprWord>> CreateBuiltInWords(char ArgSeparator) {
    std::vector<std::unique_ptr<TExprWord>> w;
    auto fn = [&w](const char* name, const char* descr, TDoubleFunc f, int n) {
        w.push_back(std::make_unique<TFunction>(name, descr, f, n));
    };
    auto oper = [&w](const char* name, TDoubleFunc f, int n, int prec) {
        w.push_back(std::make_unique<TFunction>(name, f, n, true, prec));
    };
    auto boolOper = [&w](const char* name, TDoubleFunc f, int n, int prec) {
        w.push_back(std::make_unique<TBooleanFunction>(name, f, n, true, prec));
    };

    w.push_back(std::make_unique<TLeftBracket>());
    w.push_back(std::make_unique<TRightBracket>());
    // The comma word takes the caller's separator, so it matches the parser's current argument
    // separator.
    w.push_back(std::make_unique<TComma>(std::string(1, ArgSeparator)));
    w.push_back(std::make_unique<TConstant>("pi", "pi = 3.1415926535897932385", 3.141592653589793));
    w.push_back(std::make_unique<TConstant>("nan", "Not a number, mathematical error in result", ParserNaN()));

    w.push_back(std::make_unique<TBooleanFunction>("isnan", "Is Not a Number (has error)?", &IsNaNFunc, 1));
    w.push_back(std::make_unique<TVaryingFunction>("random", "random number between 0 and 1", &RandomFunc, 0));

    oper("!", &FactFunc, 1, 10);
    oper("++", &IncFunc, 1, 5);
    oper("--", &DecFunc, 1, 5);
    oper("%", &PercentFunc, 1, 10);
    oper("-@", &NegateFunc, 1, 10);
    oper("+@", &PlusFunc, 1, 10);
    oper("^", &PowerFunc, 2, 20);
    oper("^@", &IntPowerFunc, 2, 20);
    oper("*", &MulFunc, 2, 30);
    oper("/", &DivFunc, 2, 30);
    oper("div", &IntDivFunc, 2, 30);
    oper("mod", &ModFunc, 2, 30);
    oper("+", &AddFunc, 2, 40);
    oper("-", &SubFunc, 2, 40);
    boolOper(">", &GreaterFunc, 2, 50);
    boolOper(">=", &GreaterEqFunc, 2, 50);
    boolOper("<=", &LessEqFunc, 2, 50);
    boolOper("<", &LessFunc, 2, 50);
    boolOper("<>", &NotEqualFunc, 2, 50);
    boolOper("=", &EqualFunc, 2, 50);
    // Shares EqualFunc with "=" but is registered with the precedence number 10 instead of 50.
    boolOper("in", &EqualFunc, 2, 10);
    boolOper("not", &NotFunc, 1, 60);
    boolOper("or", &OrFunc, 2, 70);
    boolOper("and", &AndFunc, 2, 70);
    boolOper("xor", &XorFunc, 2, 70);
    oper(":=", &AssignFunc, 2, 200);

    fn("exp", "the value of e raised to the power of x", &ExpFunc, 1);
    // Three operands, the only three-argument built-in; see IfFunc for how the third is chosen.
    fn("if", "if x=True(or 1) then y else z", &IfFunc, 3);
    w.push_back(std::make_unique<TVaryingFunction>("randg", "draw from normal distrib. (mean=x, sd =y)", &RandGFunc, 2));
    fn("sqr", "the square of a number (x*x)", &SqrFunc, 1);
    fn("sqrt", "the square root of a number", &SqrtFunc, 1);
    fn("abs", "absolute value", &AbsFunc, 1);
    fn("round", "round to the nearest integer", &RoundFunc, 1);
    fn("trunc", "truncates a real number to an integer", &TruncFunc, 1);
    fn("ln", "natural logarithm of x", &LnFunc, 1);
    fn("log10", "logarithm base 10 of x", &Log10Func, 1);
    fn("logN", "logarithm base x of y", &LogNFunc, 2);
    // "power" and "pow" share PowerFunc, so both give NaN for negative bases.
    fn("power", "power: x^y", &PowerFunc, 2);
    fn("pow", "power: x^y", &PowerFunc, 2);
    fn("intpower", "integer power: x^y", &IntPowerFunc, 2);
    fn("max", "the maximum of both arguments", &MaxFunc, 2);
    fn("min", "the minimum of both arguments", &MinFunc, 2);
    fn("sin", "sine of an angle in rad", &DoubleFunc<Sin>, 1);
    fn("cos", "cosine of an angle in rad", &DoubleFunc<Cos>, 1);
    fn("tan", "tangent of an angle in rad", &DoubleFunc<Tan>, 1);
    fn("arcsin", "inverse sine in rad", &DoubleFunc<ArcSin>, 1);
    fn("arccos", "inverse cosine in rad", &DoubleFunc<ArcCos>, 1);
    fn("arctan2", "inverse tangent (x/y) in rad", &ArcTan2Func, 2);
    fn("arctan", "inverse tangent in rad", &DoubleFunc<ArcTan>, 1);
    fn("sinh", "hyperbolic sine of an angle in rad", &DoubleFunc<Sinh>, 1);
    fn("cosh", "hyperbolic cosine of an angle in rad", &DoubleFunc<Cosh>, 1);
    fn("tanh", "hyperbolic tangent of an angle in rad", &DoubleFunc<Tanh>, 1);
    fn("arcsinh", "inverse hyperbolic sine in rad", &DoubleFunc<ArcSinh>, 1);
    fn("arccosh", "inverse hyperbolic cosine in rad", &DoubleFunc<ArcCosh>, 1);
    fn("arctanh", "inverse hyperbolic tangent in rad", &ArcTanhFunc, 1);
    fn("degtorad", "conversion of degrees to radians", &MathFunc<DegToRad>, 1);
    fn("radtodeg", "conversion of rad to degrees", &MathFunc<RadToDeg>, 1);
    return w;
}

}  // namespace kerno
