/*
 * Fits ordinary least squares on a column-major store of up to MaxRows by MaxColumns doubles whose
 * column 0 is the intercept. Callers set column 0 to ones with MVPrepare, fill columns 1..k with
 * SetX, then call MVRegression. When ScanData is set, CheckData first drops constant columns by
 * shifting later ones left. The fit builds X'X and X'y in long double and inverts X'X by
 * Gauss-Jordan in work matrices allocated once. Coefficients, standard errors and t values are
 * written back at the caller's column positions, and non-finite arithmetic raises EKernoError.
 */
#include "cbr/RegCore.h"

#include <cmath>
#include <string>

#include "core/KerTypes.h"

namespace kerno {

namespace {
bool Finite(long double v) { return std::isfinite(v); }
}  // namespace

// The trailing () value-initialises all 5000 × 100 doubles to 0, so cells no caller has set read
// as 0.
TRegressionCore::TRegressionCore()
    : PRegressData(new double[std::size_t(MaxRows) * MaxColumns]()), FWork(std::make_unique<TWork>()) {}

void TRegressionCore::MVPrepare() {
    // Every row gets the 1.0, not only the first n, so later fits of any size find the intercept
    // column ready.
    for (int i = 0; i < MaxRows; ++i) PRegressData[Offset(i, 0)] = 1.0;
    Prepared = true;
}

void TRegressionCore::SetX(int row, int column, double value) {
    // The message counts MaxColumns - 1 variables because column 0 is kept for the intercept.
    if (row < 0 || row >= MaxRows || column < 0 || column >= MaxColumns)
        throw EKernoError("Regression data out of range: at most " + std::to_string(MaxRows) + " cases and " +
                          std::to_string(MaxColumns - 1) + " variables");
    PRegressData[Offset(row, column)] = value;
}

bool TRegressionCore::CheckData(int n, int& k, std::array<bool, MaxColumns>& dropped) {
    // This rejects more predictors than cases and more than MaxRows cases.
    if (k >= MaxRows || n < k || n >= MaxRows + 1) return false;
    if (k < 0 || k >= MaxColumns) return false;
    std::array<long double, MaxColumns> S{}, Q{};
    // Sums and squares are only formed for 3 <= n < MaxRows and 1 <= k < n. Otherwise S and Q stay
    // 0, every column below counts as constant and is dropped, k ends at 0 and the check fails.
    if (n >= 3 && n < MaxRows && k >= 1 && k <= MaxColumns - 1 && k < n) {
        for (int j = 1; j <= k; ++j) {
            long double s = 0;
            for (int i = 0; i < n; ++i) s += X(i, j);
            long double q = 0;
            // Q is the sum of squared deviations from the column mean, so a column 2, 2, 2 gives 0
            // and is dropped below.
            const long double mean = s / n;
            for (int i = 0; i < n; ++i) q += (X(i, j) - mean) * (X(i, j) - mean);
            // A non-finite sum means an overflow or a NaN among the values, and the fit is
            // abandoned by throwing.
            if (!Finite(s) || !Finite(q)) throw EKernoError("Error occurred in  CheckData");
            S[j] = s;
            Q[j] = q;
        }
    }
    int Z = 0;
    // Z counts the caller's columns whose sum is near zero (|S| < 0.01); two or more fail the
    // check. It is counted before any column is dropped.
    for (int j = 1; j <= k; ++j)
        if (std::abs(S[j]) < 0.01L) ++Z;
    const int callerK = k;
    // Dropping column j shifts only the columns above it, which have already been examined, so
    // lower indexes still match the caller's. Example: with k = 3 and columns 1 and 3 constant, j
    // = 3 drops without a shift, j = 2 stays, and j = 1 moves column 2 into 1, leaving k = 1 and
    // dropped = {1, 3}.
    for (int j = callerK; j >= 1; --j) {
        if (std::abs(Q[j]) >= 0.01L) continue;
        // Walking down, column j has not moved yet: it is the caller's j.
        dropped[j] = true;
        for (int m = j; m < k; ++m) {
            // Rows 0..n-1 move together with S and Q, so the pair test below sees only kept
            // columns.
            for (int i = 0; i < n; ++i) PRegressData[Offset(i, m)] = PRegressData[Offset(i, m + 1)];
            S[m] = S[m + 1];
            Q[m] = Q[m + 1];
        }
        --k;
    }
    int P = 0;
    // Any two kept columns whose sums lie within 1 of each other, such as 10.2 and 10.9, make the
    // check fail.
    for (int a = 1; a <= k; ++a)
        for (int b = a + 1; b <= k; ++b)
            if (std::abs(S[b] - S[a]) < 1) ++P;
    return k >= 1 && Z < 2 && P == 0;
}

void TRegressionCore::MVRegression(const double* y, TMultStatRec& Stat, int n, int k) {
    // Stat is reset first, so the intercept-only path leaves every field it does not set at 0.
    Stat = TMultStatRec{};
    std::array<bool, MaxColumns> dropped{};
    const int callerK = k;
    bool ok = true;
    // Without ScanData only the sizes are checked: constant columns are not removed and no column
    // is marked dropped.
    if (ScanData)
        ok = CheckData(n, k, dropped);
    else
        ok = k >= 1 && k < MaxColumns && n > k && n <= MaxRows;
    // yy is y'y. The residual sum of squares is later taken as y'y minus beta'X'y rather than by
    // summing residuals.
    long double yy = 0, sst = 0;
    if (ok) {
        long double sum = 0;
        for (int i = 0; i < n; ++i) {
            sum += y[i];
            yy += static_cast<long double>(y[i]) * y[i];
        }
        const long double mean = sum / n;
        for (int i = 0; i < n; ++i) sst += (y[i] - mean) * (y[i] - mean);
        if (!Finite(sst)) throw EKernoError("Error occurred in  CheckData");
    }
    // This gives the intercept-only result: Beta[0] is the mean of y, or 0 for n = 0. Stat.k is
    // the kept count, which CheckData may have lowered, whereas a full fit reports the caller's k.
    if (!ok || sst <= 1e-30L) {
        long double sum = 0;
        for (int i = 0; i < n; ++i) sum += y[i];
        Stat.n = n;
        Stat.k = k;
        Stat.Beta[0] = n > 0 ? sum / n : 0;
        Stat.DFModel = k;
        Stat.DFError = n - 1 - k;
        Stat.DFTotal = n - 1;
        return;
    }

    // m counts the kept predictors plus the intercept, and only the compacted columns 0..k enter
    // the fit.
    const int m = k + 1;
    Matrix& A = FWork->A;
    Matrix& Inv = FWork->Inv;
    std::array<long double, MaxColumns> b{};
    // A becomes X'X, Inv starts as the identity, and b becomes X'y.
    for (int r = 0; r < m; ++r) {
        for (int c = 0; c < m; ++c) {
            long double s = 0;
            for (int i = 0; i < n; ++i) s += static_cast<long double>(X(i, r)) * X(i, c);
            A[r][c] = s;
            Inv[r][c] = r == c ? 1 : 0;
        }
        long double s = 0;
        for (int i = 0; i < n; ++i) s += static_cast<long double>(X(i, r)) * y[i];
        b[r] = s;
    }
    // Gauss-Jordan on the diagonal, no row exchanges.
    for (int p = 0; p < m; ++p) {
        // No rows are exchanged, so a zero or non-finite diagonal entry raises instead.
        const long double pivot = A[p][p];
        if (pivot == 0 || !Finite(pivot)) throw EKernoError("Error div by 0 inverting matrices.");
        // The pivot row is scaled to a leading 1, and column p is then cleared from every other
        // row. After m passes A is the identity and Inv holds (X'X)^-1.
        for (int c = 0; c < m; ++c) {
            A[p][c] /= pivot;
            Inv[p][c] /= pivot;
        }
        for (int r = 0; r < m; ++r) {
            if (r == p) continue;
            const long double f = A[r][p];
            if (f == 0) continue;
            for (int c = 0; c < m; ++c) {
                A[r][c] -= f * A[p][c];
                Inv[r][c] -= f * Inv[p][c];
            }
        }
    }
    for (int r = 0; r < m; ++r)
        for (int c = 0; c < m; ++c)
            if (!Finite(Inv[r][c])) throw EKernoError("Error div by 0 inverting matrices.");

    std::array<long double, MaxColumns> beta{};
    long double fitted = 0;
    // beta = Inv·b, and fitted accumulates beta'X'y, so y'y - fitted is the residual sum of
    // squares.
    for (int r = 0; r < m; ++r) {
        long double s = 0;
        for (int c = 0; c < m; ++c) s += Inv[r][c] * b[c];
        beta[r] = s;
        fitted += s * b[r];
    }
    TMultStatRec st;
    st.SST = sst;
    st.SSE = yy - fitted;
    // Rounding can make the subtraction slightly negative, so it is clamped at 0.
    if (st.SSE < 0) st.SSE = 0;
    st.SSR = st.SST - st.SSE;
    st.R2 = st.SSR / st.SST;
    if (st.R2 > 0) st.r = std::sqrt(st.R2);
    st.DFModel = k;
    st.DFError = n - 1 - k;
    st.DFTotal = n - 1;
    // DFError is n - 1 - k, so n = 10 with k = 3 gives 6. A fit with n = k + 1 leaves 0 and
    // raises.
    if (st.DFError <= 0) throw EKernoError("Error computing regression coefficients");
    st.MSR = st.SSR / st.DFModel;
    st.MSE = st.SSE / st.DFError;
    st.RMSE = std::sqrt(st.MSE);
    // F = (R2/k) / ((1 - R2)/(n - k - 1)); R2 0.5, k 2 and n 13 give 0.25 / 0.05 = 5. A perfect
    // fit gets 99999 instead of dividing by zero.
    st.FStat = std::abs(1 - st.R2) < 1e-30L ? 99999 : (st.R2 / k) / ((1 - st.R2) / (n - k - 1));
    st.S2 = st.MSE;
    st.S = std::sqrt(st.S2);
    // Kept coefficients go back to the caller's predictor positions.
    int kept = 0;
    // pos walks the caller's positions while kept walks the compacted columns. With callerK = 3
    // and column 2 dropped, positions 0, 1 and 3 take kept columns 0, 1 and 2, and position 2
    // stays 0.
    for (int pos = 0; pos <= callerK; ++pos) {
        if (pos > 0 && dropped[pos]) continue;
        const long double var = Inv[kept][kept];
        // A coefficient's standard error is the square root of its diagonal entry of (X'X)^-1
        // times RMSE.
        const long double se = std::sqrt(var) * st.RMSE;
        if (!Finite(se) || !Finite(beta[kept]) || var < 0)
            throw EKernoError("Error computing regression coefficients");
        st.Beta[pos] = beta[kept];
        st.SeBeta[pos] = se;
        // A zero standard error gives a t value of 99999 instead of a division by zero.
        st.TValue[pos] = se == 0 ? 99999 : beta[kept] / se;
        ++kept;
    }
    if (!Finite(st.FStat) || !Finite(st.SSE) || !Finite(st.R2))
        throw EKernoError("Error computing regression coefficients");
    st.n = n;
    st.k = callerK;
    Stat = st;
}

}  // namespace kerno
