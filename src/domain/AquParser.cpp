/*
 * Registers the pesticide functions on an expression parser: the time-weighted average and peak of
 * repeated applications, and maxima of 3 to 8 values. Each callback reads its arguments through
 * the record's argument pointers and writes Res. Store turns any NaN into the parser's own NaN and
 * raises an overflow for an infinite result from finite input.
 */
#include "domain/AquParser.h"

#include <cmath>

#include "domain/AquExposure.h"

namespace aquarix {

using kerno::TExpressionRec;

namespace {

// Results are handed back as the parser's canonical NaN; an infinite result
// from finite arguments is an overflow, as for the built-ins.
void Store(TExpressionRec* Rec, double v, int nArgs) {
    if (std::isnan(v)) {
        Rec->Res = kerno::ParserNaN();
        return;
    }
    if (std::isinf(v)) {
        bool infiniteArgument = false;
        // Overflow is only raised when every argument was finite, so an infinite input may pass
        // its infinity through to the result.
        for (int i = 0; i < nArgs; ++i) infiniteArgument |= std::isinf(*Rec->Args[i]);
        if (!infiniteArgument) throw kerno::EMathError(kerno::MsgOverflow);
    }
    Rec->Res = v;
}

double Arg(const TExpressionRec* Rec, int i) { return *Rec->Args[i]; }

void PeakFunc(TExpressionRec* Rec) {
    Store(Rec, PeakOfApplications(Arg(Rec, 0), Arg(Rec, 1), Arg(Rec, 2), Arg(Rec, 3)), 4);
}

void TwaFunc(TExpressionRec* Rec) {
    Store(Rec,
          TwaOfApplications(Arg(Rec, 0), Arg(Rec, 1), Arg(Rec, 2), Arg(Rec, 3), Arg(Rec, 4)), 5);
}

template <int N>
void MaxFunc(TExpressionRec* Rec) {
    double values[N];
    for (int i = 0; i < N; ++i) values[i] = Arg(Rec, i);
    // Maxima write their result directly, without going through Store.
    Rec->Res = MaxOfPresent(values);
}

}  // namespace

void DefineDomainFunctions(kerno::TCustomExpressionParser& parser) {
    // The argument count given to each function matches how many Args its callback reads, for
    // example 5 for twa and 4 for peak.
    parser.DefineFunction("twa", "time weighted average", 5, TwaFunc);
    parser.DefineFunction("peak", "max peak", 4, PeakFunc);
    parser.DefineFunction("max3", "max of 3 values", 3, MaxFunc<3>);
    parser.DefineFunction("max4", "max of 4 values", 4, MaxFunc<4>);
    parser.DefineFunction("max5", "max of 5 values", 5, MaxFunc<5>);
    parser.DefineFunction("max7", "max of 7 values", 7, MaxFunc<7>);
    parser.DefineFunction("max8", "max of 8 values", 8, MaxFunc<8>);
}

std::unique_ptr<kerno::TExpressionParser> NewAquarixParser() {
    auto parser = std::make_unique<kerno::TExpressionParser>();
    DefineDomainFunctions(*parser);
    return parser;
}

}  // namespace aquarix
