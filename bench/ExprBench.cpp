// Evaluating one compiled expression per record, as calculated variables and
// filters do, over a million records: our parser with the values written into
// its words (the table host) or into defined variables (the model host),
// muparser with defined variables, and the formula compiled as C++ (the
// limit). bench/expr.sh runs it and prints the medians and ratios.
#include <benchmark/benchmark.h>
#include <muParser.h>

#include <cmath>
#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include "expr/ParseExpr.h"

namespace {

constexpr std::size_t Records = 1'000'000;

struct TData {
    std::vector<double> X, Y;
    TData() : X(Records), Y(Records) {
        std::mt19937_64 gen(20261213);
        std::uniform_real_distribution<double> x(0.01, 5.0), y(-3.0, 3.0);
        for (std::size_t i = 0; i < Records; ++i) {
            X[i] = x(gen);
            Y[i] = y(gen);
        }
    }
};

const TData& Data() {
    static const TData data;
    return data;
}

// Each formula in our language, in muparser's, and as C++.
struct TBranch {
    static constexpr const char* Ours = "if(x>2, ln(x)*y^2, sqrt(abs(y)))";
    static constexpr const char* Mu = "x>2 ? ln(x)*y^2 : sqrt(abs(y))";
    static double Native(double x, double y) { return x > 2 ? std::log(x) * y * y : std::sqrt(std::fabs(y)); }
};

struct TRational {
    static constexpr const char* Ours = "(x*y + 3.5) / (1 + x^2) - 0.25*y";
    static constexpr const char* Mu = "(x*y + 3.5) / (1 + x^2) - 0.25*y";
    static double Native(double x, double y) { return (x * y + 3.5) / (1 + x * x) - 0.25 * y; }
};

struct TFilter {
    static constexpr const char* Ours = "((x>1) and (y<0.5)) or (x<0.2)";
    static constexpr const char* Mu = "(x>1 && y<0.5) || x<0.2";
    static double Native(double x, double y) { return ((x > 1 && y < 0.5) || x < 0.2) ? 1 : 0; }
};

template <class F>
double NativeSum() {
    const auto& d = Data();
    double sum = 0;
    for (std::size_t i = 0; i < Records; ++i) sum += F::Native(d.X[i], d.Y[i]);
    return sum;
}

void Finish(benchmark::State& state, double sum, double expected) {
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(Records));
    state.counters["checksum"] = sum;
    // A formula that reads differently in one language would make the
    // comparison meaningless.
    if (std::fabs(sum - expected) > 1e-9 * std::fabs(expected) + 1e-9) state.SkipWithError("results differ from C++");
}

kerno::TGeneratedVariable* Word(kerno::TExpressionParser& p, const std::string& name) {
    std::vector<kerno::TGeneratedVariable*> words;
    p.GetGeneratedVars(words);
    for (auto* w : words)
        if (w->Name() == name) return w;
    return nullptr;
}

// The table host: the parser made words for x and y, the host writes each
// record's values into them.
template <class F>
void BM_OursWords(benchmark::State& state) {
    const auto& d = Data();
    kerno::TExpressionParser p;
    p.AddExpression(F::Ours);
    kerno::TGeneratedVariable* x = Word(p, "x");
    kerno::TGeneratedVariable* y = Word(p, "y");
    double sum = 0;
    for (auto _ : state) {
        sum = 0;
        for (std::size_t i = 0; i < Records; ++i) {
            x->SetValue(d.X[i]);
            y->SetValue(d.Y[i]);
            sum += p.EvaluateCurrent();
        }
        benchmark::DoNotOptimize(sum);
    }
    Finish(state, sum, NativeSum<F>());
}

// The model host: x and y are defined as the host's own floats.
template <class F>
void BM_OursDefined(benchmark::State& state) {
    const auto& d = Data();
    kerno::TExpressionParser p;
    double xv = 0, yv = 0;
    p.DefineVariable("x", &xv);
    p.DefineVariable("y", &yv);
    p.AddExpression(F::Ours);
    double sum = 0;
    for (auto _ : state) {
        sum = 0;
        for (std::size_t i = 0; i < Records; ++i) {
            xv = d.X[i];
            yv = d.Y[i];
            sum += p.EvaluateCurrent();
        }
        benchmark::DoNotOptimize(sum);
    }
    Finish(state, sum, NativeSum<F>());
}

template <class F>
void BM_MuParser(benchmark::State& state) {
    const auto& d = Data();
    mu::Parser p;
    double xv = 0, yv = 0;
    p.DefineVar("x", &xv);
    p.DefineVar("y", &yv);
    p.SetExpr(F::Mu);
    double sum = 0;
    for (auto _ : state) {
        sum = 0;
        for (std::size_t i = 0; i < Records; ++i) {
            xv = d.X[i];
            yv = d.Y[i];
            sum += p.Eval();
        }
        benchmark::DoNotOptimize(sum);
    }
    Finish(state, sum, NativeSum<F>());
}

template <class F>
void BM_Native(benchmark::State& state) {
    const auto& d = Data();
    double sum = 0;
    for (auto _ : state) {
        sum = 0;
        for (std::size_t i = 0; i < Records; ++i) {
            sum += F::Native(d.X[i], d.Y[i]);
        }
        benchmark::DoNotOptimize(sum);
    }
    Finish(state, sum, NativeSum<F>());
}

#define EXPR_BENCH(F)                                                           \
    BENCHMARK_TEMPLATE(BM_OursWords, F)->Unit(benchmark::kMillisecond);   \
    BENCHMARK_TEMPLATE(BM_OursDefined, F)->Unit(benchmark::kMillisecond); \
    BENCHMARK_TEMPLATE(BM_MuParser, F)->Unit(benchmark::kMillisecond);    \
    BENCHMARK_TEMPLATE(BM_Native, F)->Unit(benchmark::kMillisecond)

EXPR_BENCH(TBranch);
EXPR_BENCH(TRational);
EXPR_BENCH(TFilter);

}  // namespace

BENCHMARK_MAIN();
