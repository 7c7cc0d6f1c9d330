// Evaluation is the inner loop of filters and calculated variables: once an
// expression is compiled, running it must not touch the heap.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "expr/ParseExpr.h"

// The replacements below pair malloc with free, which GCC cannot see through
// once they are inlined into code that uses new and delete.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace {
std::atomic<bool> Counting{false};
std::atomic<long> Allocations{0};
}  // namespace

void* operator new(std::size_t size) {
    if (Counting) ++Allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// The library's temporary buffers (stable_sort) use the nothrow form; it must
// come from malloc too, as the deletes above free everything with free.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (Counting) ++Allocations;
    return std::malloc(size ? size : 1);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace kerno {
namespace {

TEST(ExpressionEvaluation, AllocatesNothing) {
    TExpressionParser p;
    p.SetOptimize(false);
    double x = 1;
    std::string name = "abc";
    p.DefineVariable("x", &x);
    p.DefineStringVariable("name", &name);
    p.DefineStringFunction("len", "length", [](const std::string& a, const std::string&) {
        return static_cast<double>(a.size());
    });
    const int idx = p.AddExpression(
        "if(x > 0.5 and name in 'abc,def', max(sqrt(x), x^2) + len(name) * (3 div 2) - ln(x + 1), -x) + y");
    std::vector<TGeneratedVariable*> vars;
    p.GetGeneratedVars(vars);
    ASSERT_EQ(vars.size(), 1u);
    vars[0]->SetNumber(0.25);
    const double first = p.GetResults(idx);
    const int cmp = p.AddExpression("x > 1.5");

    Allocations = 0;
    Counting = true;
    double sum = 0;
    for (int i = 0; i < 100; ++i) {
        x = 1 + i * 0.01;
        sum += p.EvaluateCurrent();
        sum += p.GetAsBoolean(cmp) ? 1 : 0;
        sum += p.GetResults(p.AddExpression("X > 1.5"));
    }
    Counting = false;
    EXPECT_EQ(Allocations, 0);
    EXPECT_GT(sum, 0);
    x = 1;
    EXPECT_EQ(p.GetResults(idx), first);
    EXPECT_EQ(p.ExpressionCount(), 2);
}

}  // namespace
}  // namespace kerno
