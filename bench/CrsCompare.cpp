// Our controlled random search beside NLopt's CRS2 with local mutation on
// the same test functions, box and evaluation budget, over several seeds:
// the best value reached (median and worst over the seeds) and the number of
// evaluations each needed to come within 1e-3 and 1e-6 of the optimum.
// Both run with their default population (ours 20 per parameter, NLopt's
// 10 * (n + 1)) and start from the same random point.
#include <nlopt.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/KerRandom.h"
#include "optim/KerCrs.h"

namespace {

constexpr int NSeeds = 11;
constexpr int Budgets[] = {2000, 10000};
constexpr double Targets[] = {1e-3, 1e-6};

// The optimum is 0 for every function; the shift keeps the sphere's minimum
// off the centre of the box, where a centroid would find it for free.
double ShiftedSphere(const double* x, int n) {
    static const double shift[] = {1.3, -0.7, 2.1, -1.6};
    double s = 0;
    for (int i = 0; i < n; ++i) s += (x[i] - shift[i]) * (x[i] - shift[i]);
    return s;
}

double Rosenbrock(const double* x, int n) {
    double s = 0;
    for (int i = 0; i + 1 < n; ++i)
        s += 100 * (x[i + 1] - x[i] * x[i]) * (x[i + 1] - x[i] * x[i]) + (1 - x[i]) * (1 - x[i]);
    return s;
}

struct TProblem {
    const char* name;
    int dim;
    double lo, hi;
    double (*f)(const double*, int);
};

// What one run leaves: the best value and when each target was first met
// (0 when never).
struct TRun {
    double best = std::numeric_limits<double>::infinity();
    int evaluations = 0;
    int reached[std::size(Targets)] = {};

    void Record(double f) {
        ++evaluations;
        best = std::min(best, f);
        for (std::size_t t = 0; t < std::size(Targets); ++t)
            if (reached[t] == 0 && f <= Targets[t]) reached[t] = evaluations;
    }
};

std::vector<double> StartPoint(const TProblem& p) {
    std::vector<double> x(static_cast<std::size_t>(p.dim));
    for (double& v : x) v = p.lo + kerno::RandomUniform() * (p.hi - p.lo);
    return x;
}

TRun RunOurs(const TProblem& p, int budget, unsigned seed) {
    kerno::SetRandomSeed(seed);
    std::vector<double> x = StartPoint(p);
    double gof = 0;
    kerno::TKernoParList pars;
    for (int i = 0; i < p.dim; ++i)
        pars.push_back(std::make_unique<kerno::TDoublePar>(&x[static_cast<std::size_t>(i)], "x" + std::to_string(i),
                                                           static_cast<float>(p.hi), static_cast<float>(p.lo)));
    kerno::TKerCRSObj crs(std::move(pars), &gof);
    TRun run;
    while (run.evaluations < budget) {
        gof = p.f(x.data(), p.dim);
        run.Record(gof);
        crs.Convergence();
    }
    return run;
}

struct TNloptData {
    const TProblem* p;
    TRun* run;
};

double NloptObjective(unsigned n, const double* x, double*, void* data) {
    auto* d = static_cast<TNloptData*>(data);
    double f = d->p->f(x, static_cast<int>(n));
    d->run->Record(f);
    return f;
}

TRun RunNlopt(const TProblem& p, int budget, unsigned seed) {
    kerno::SetRandomSeed(seed);
    std::vector<double> x = StartPoint(p);
    nlopt_srand(seed);
    TRun run;
    TNloptData data{&p, &run};
    nlopt_opt opt = nlopt_create(NLOPT_GN_CRS2_LM, static_cast<unsigned>(p.dim));
    std::vector<double> lo(x.size(), p.lo), hi(x.size(), p.hi);
    nlopt_set_lower_bounds(opt, lo.data());
    nlopt_set_upper_bounds(opt, hi.data());
    nlopt_set_min_objective(opt, NloptObjective, &data);
    nlopt_set_maxeval(opt, budget);
    double f = 0;
    nlopt_optimize(opt, x.data(), &f);
    nlopt_destroy(opt);
    return run;
}

double Median(std::vector<double> v) {
    if (v.empty()) return std::numeric_limits<double>::quiet_NaN();
    std::sort(v.begin(), v.end());
    std::size_t m = v.size() / 2;
    return v.size() % 2 == 1 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// "k/N med" for the runs that met the target.
std::string Reached(const std::vector<TRun>& runs, std::size_t t) {
    std::vector<double> when;
    for (const TRun& r : runs)
        if (r.reached[t] > 0) when.push_back(r.reached[t]);
    char buf[48];
    if (when.empty())
        std::snprintf(buf, sizeof buf, "%2d/%d      -", 0, NSeeds);
    else
        std::snprintf(buf, sizeof buf, "%2zu/%d %6.0f", when.size(), NSeeds, Median(when));
    return buf;
}

}  // namespace

int main() {
    const TProblem problems[] = {
        {"sphere", 2, -5, 5, ShiftedSphere},
        {"sphere", 4, -5, 5, ShiftedSphere},
        {"rosenbrock", 2, -2.048, 2.048, Rosenbrock},
        {"rosenbrock", 4, -2.048, 2.048, Rosenbrock},
    };
    std::printf("Best value (optimum 0): median and worst over %d seeds; runs reaching 1e-3 / 1e-6\n", NSeeds);
    std::printf("and the median evaluations they needed (within the budget).\n\n");
    std::printf("%-10s %2s %-6s %6s %10s %10s %15s %15s\n", "function", "n", "search", "budget", "median", "worst",
                "to 1e-3", "to 1e-6");
    for (const TProblem& p : problems) {
        for (int budget : Budgets) {
            for (int which = 0; which < 2; ++which) {
                std::vector<TRun> runs;
                std::vector<double> best;
                for (unsigned seed = 1; seed <= NSeeds; ++seed) {
                    runs.push_back(which == 0 ? RunOurs(p, budget, seed) : RunNlopt(p, budget, seed));
                    best.push_back(runs.back().best);
                }
                std::printf("%-10s %2d %-6s %6d %10.2e %10.2e %15s %15s\n", p.name, p.dim,
                            which == 0 ? "ours" : "nlopt", budget, Median(best),
                            *std::max_element(best.begin(), best.end()), Reached(runs, 0).c_str(),
                            Reached(runs, 1).c_str());
            }
        }
    }
    return 0;
}
