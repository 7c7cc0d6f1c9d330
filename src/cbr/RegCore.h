// Ordinary least squares on a fixed predictor store: the fit itself and its
// statistics. The models' regression predictors call it directly; the
// regression component of the statistics layer adds the summary texts.
#pragma once
#include <array>
#include <memory>

namespace kerno {

using XVector = std::array<long double, 101>;

struct TMultStatRec {
    int n = 0;
    int k = 0;
    long double r = 0, R2 = 0, FStat = 0, RMSE = 0, MSE = 0, MSR = 0, SSE = 0, SSR = 0, SST = 0, S2 = 0, S = 0;
    XVector Beta{}, SeBeta{}, TValue{};
    int DFModel = 0, DFError = 0, DFTotal = 0;
};

class TRegressionCore {
public:
    static constexpr int MaxRows = 5000;
    static constexpr int MaxColumns = 100;  // column 0 is the intercept

    TRegressionCore();
    virtual ~TRegressionCore() = default;

    // Column 0 to 1.0; callers then fill columns 1..k.
    void MVPrepare();
    // Raises when the row or column lies outside the store.
    void SetX(int row, int column, double value);
    double X(int row, int column) const { return PRegressData[Offset(row, column)]; }

    // Fits y (rows 0..n-1) on columns 0..k. Predictors that are constant are
    // dropped (their coefficients stay 0); data that fail the check or a
    // constant y give the intercept-only result.
    void MVRegression(const double* y, TMultStatRec& Stat, int n, int k);

    bool Prepared = false;
    bool ScanData = true;

private:
    static std::size_t Offset(int row, int column) {
        return static_cast<std::size_t>(column) * MaxRows + static_cast<std::size_t>(row);
    }
    // Removes constant columns (marking them in `dropped`) and judges
    // whether a fit is possible; k becomes the count of kept columns.
    bool CheckData(int n, int& k, std::array<bool, MaxColumns>& dropped);

    std::unique_ptr<double[]> PRegressData;
    // X'X and its inverse, allocated once so that a fit allocates nothing.
    using Matrix = std::array<std::array<long double, MaxColumns>, MaxColumns>;
    struct TWork {
        Matrix A, Inv;
    };
    std::unique_ptr<TWork> FWork;
};

}  // namespace kerno
