// The adapter from the solver's coordinate-form Jacobian to UMFPACK.
//
// Newton iterations of one run assemble the Jacobian with the same sparsity pattern again
// and again (the stencils do not change within a run), and often with almost the same
// values: a linear problem's finite-difference Jacobian changes only by rounding between
// iterations, and a time step's Jacobian is the previous step's while the step length
// stays. So a call keeps, per thread:
//   - the triplet-to-column map and UMFPACK's symbolic analysis while the pattern repeats
//     (a call whose rows and columns equal the cached ones only scatters its values);
//   - the last numeric factorisation. A call first tries it: x = LU_old^-1 F, refined by
//     r = F - J x, x += LU_old^-1 r with the new J, and accepts x once the normwise
//     backward error |r| / (|J| |x| + |F|) is at most 1e-14, the accuracy of a fresh
//     factorisation. Refinement that does not shrink r tenfold per step (values that
//     changed too much) is abandoned after at most three steps and J is factorised anew.
// So every accepted x satisfies J x = F for the J of this call, whichever factorisation
// produced it.
//
// Ordering: a Jacobian whose diagonal is structurally complete (every equation depends on
// its own unknown, as in every difference-form system) is analysed with UMFPACK's
// symmetric strategy, AMD on the pattern of J + J^T with diagonal pivots preferred; its
// automatic choice would take the unsymmetric strategy for such matrices as soon as
// boundary rows break the pattern's symmetry, which doubles the factorisation time of a
// two-dimensional problem. Other matrices keep the automatic choice.
#include "qflib/qf_sparse.h"

#include <suitesparse/umfpack.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr double kAcceptedBackwardError = 1e-14;
constexpr int kRefinementSteps = 3;

struct PatternCache {
    int n = 0;
    std::vector<int> rows, cols;   // the 0-based triplets the cache was built from
    std::vector<int> Ap, Ai, map;  // compressed columns and entry -> slot map
    void* symbolic = nullptr;
    void* numeric = nullptr;       // the last factorisation, of the values in Ax
    std::vector<double> Ax;

    void dropNumeric()
    {
        if (numeric) umfpack_di_free_numeric(&numeric);
        numeric = nullptr;
    }
    void clear()
    {
        dropNumeric();
        if (symbolic) umfpack_di_free_symbolic(&symbolic);
        symbolic = nullptr;
        n = 0;
        rows.clear();
        cols.clear();
    }
    ~PatternCache() { clear(); }
};

thread_local PatternCache cache;

bool samePattern(int n, int nz, const int* irow, const int* jcol)
{
    if (cache.n != n || int(cache.rows.size()) != nz || !cache.symbolic) return false;
    for (int k = 0; k < nz; ++k)
        if (cache.rows[size_t(k)] != irow[k] - 1 || cache.cols[size_t(k)] != jcol[k] - 1) return false;
    return true;
}

bool fullDiagonal(int n)
{
    for (int j = 0; j < n; ++j) {
        const auto first = cache.Ai.begin() + cache.Ap[size_t(j)], last = cache.Ai.begin() + cache.Ap[size_t(j) + 1];
        if (std::find(first, last, j) == last) return false;
    }
    return true;
}

int rebuildPattern(int n, int nz, const int* irow, const int* jcol)
{
    cache.clear();
    cache.rows.resize(size_t(nz));
    cache.cols.resize(size_t(nz));
    for (int k = 0; k < nz; ++k) {
        cache.rows[size_t(k)] = irow[k] - 1;
        cache.cols[size_t(k)] = jcol[k] - 1;
    }
    cache.Ap.assign(size_t(n) + 1, 0);
    cache.Ai.assign(size_t(std::max(nz, 1)), 0);
    cache.map.assign(size_t(std::max(nz, 1)), 0);
    std::vector<double> ones(size_t(std::max(nz, 1)), 1.0), Ax(size_t(std::max(nz, 1)));
    int status = umfpack_di_triplet_to_col(n, n, nz, cache.rows.data(), cache.cols.data(), ones.data(),
                                           cache.Ap.data(), cache.Ai.data(), Ax.data(), cache.map.data());
    if (status != UMFPACK_OK) {
        cache.clear();
        return QF_FAILED;
    }
    double control[UMFPACK_CONTROL];
    umfpack_di_defaults(control);
    if (fullDiagonal(n)) control[UMFPACK_STRATEGY] = UMFPACK_STRATEGY_SYMMETRIC;
    status = umfpack_di_symbolic(n, n, cache.Ap.data(), cache.Ai.data(), nullptr, &cache.symbolic, control, nullptr);
    if (status < 0 || cache.symbolic == nullptr) {
        cache.clear();
        return QF_FAILED;
    }
    cache.n = n;
    return QF_OK;
}

double maxAbs(const std::vector<double>& v)
{
    double m = 0.0;
    for (const double a : v) m = std::max(m, std::fabs(a));
    return m;
}

// r = b - A x for the compressed columns (Ap, Ai, Ax).
void residual(int n, const std::vector<double>& Ax, const double* b, const std::vector<double>& x,
              std::vector<double>& r)
{
    r.assign(b, b + n);
    for (int j = 0; j < n; ++j)
        for (int p = cache.Ap[size_t(j)]; p < cache.Ap[size_t(j) + 1]; ++p)
            r[size_t(cache.Ai[size_t(p)])] -= Ax[size_t(p)] * x[size_t(j)];
}

// The system A x = b with the factorisation of the previous call, refined against A.
// True when x reached the accepted backward error.
bool solveWithPreviousFactors(int n, const std::vector<double>& Ax, const double* b, std::vector<double>& x)
{
    double control[UMFPACK_CONTROL];
    umfpack_di_defaults(control);
    control[UMFPACK_IRSTEP] = 0;
    x.assign(size_t(n), 0.0);
    if (umfpack_di_solve(UMFPACK_A, cache.Ap.data(), cache.Ai.data(), cache.Ax.data(), x.data(), b, cache.numeric,
                         control, nullptr) != UMFPACK_OK)
        return false;
    // |A|_inf: the largest row sum.
    std::vector<double> rowSum(size_t(n), 0.0);
    for (int j = 0; j < n; ++j)
        for (int p = cache.Ap[size_t(j)]; p < cache.Ap[size_t(j) + 1]; ++p)
            rowSum[size_t(cache.Ai[size_t(p)])] += std::fabs(Ax[size_t(p)]);
    const double normA = maxAbs(rowSum), normB = maxAbs(std::vector<double>(b, b + n));
    std::vector<double> r, dx(static_cast<size_t>(n));
    double previous = INFINITY;
    for (int step = 0;; ++step) {
        residual(n, Ax, b, x, r);
        const double normR = maxAbs(r);
        if (!std::isfinite(normR)) return false;
        if (normR <= kAcceptedBackwardError * (normA * maxAbs(x) + normB)) return true;
        if (step == kRefinementSteps || !(normR <= 0.1 * previous)) return false;
        previous = normR;
        if (umfpack_di_solve(UMFPACK_A, cache.Ap.data(), cache.Ai.data(), cache.Ax.data(), dx.data(), r.data(),
                             cache.numeric, control, nullptr) != UMFPACK_OK)
            return false;
        for (int i = 0; i < n; ++i) x[size_t(i)] += dx[size_t(i)];
    }
}

int solve(int n, int nz, const double* a, const int* irow, const int* jcol, const double* b, double* x)
{
    if (n < 1 || nz < 0) return QF_BAD_SIZE;
    for (int k = 0; k < nz; ++k) {
        if (irow[k] < 1 || irow[k] > n || jcol[k] < 1 || jcol[k] > n) return QF_BAD_INDEX;
        if (!std::isfinite(a[k])) return QF_NOT_FINITE;
    }
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(b[i])) return QF_NOT_FINITE;

    if (!samePattern(n, nz, irow, jcol)) {
        if (const int rc = rebuildPattern(n, nz, irow, jcol); rc != QF_OK) return rc;
    }
    const int nnz = cache.Ap[size_t(n)];
    std::vector<double> Ax(size_t(std::max(nnz, 1)), 0.0);
    for (int k = 0; k < nz; ++k) Ax[size_t(cache.map[size_t(k)])] += a[k];

    std::vector<double> sol;
    if (cache.numeric && solveWithPreviousFactors(n, Ax, b, sol)) {
        std::memcpy(x, sol.data(), sizeof(double) * size_t(n));
        return QF_OK;
    }
    cache.dropNumeric();

    void* numeric = nullptr;
    int status = umfpack_di_numeric(cache.Ap.data(), cache.Ai.data(), Ax.data(), cache.symbolic, &numeric, nullptr,
                                    nullptr);
    if (status != UMFPACK_OK) {
        if (numeric) umfpack_di_free_numeric(&numeric);
        return status == UMFPACK_WARNING_singular_matrix ? QF_SINGULAR : QF_FAILED;
    }
    sol.assign(size_t(n), 0.0);
    status = umfpack_di_solve(UMFPACK_A, cache.Ap.data(), cache.Ai.data(), Ax.data(), sol.data(), b, numeric, nullptr,
                              nullptr);
    if (status != UMFPACK_OK) {
        umfpack_di_free_numeric(&numeric);
        return status == UMFPACK_WARNING_singular_matrix ? QF_SINGULAR : QF_FAILED;
    }
    cache.numeric = numeric;
    cache.Ax = std::move(Ax);
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(sol[size_t(i)])) return QF_NOT_FINITE;
    std::memcpy(x, sol.data(), sizeof(double) * size_t(n));
    return QF_OK;
}

}  // namespace

extern "C" void QF_Sparse(const int* n, const int* nz, const double* a, const int* irow, const int* jcol,
                          const double* b, double* x, const int* /*lw1*/, const int* /*lw2*/, int* ierr)
{
    int rc = QF_BAD_SIZE;
    if (n && nz && a && irow && jcol && b && x) {
        try {
            rc = solve(*n, *nz, a, irow, jcol, b, x);
        } catch (...) {
            rc = QF_FAILED;
        }
    }
    if (ierr) *ierr = rc;
}
