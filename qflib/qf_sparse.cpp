// The adapter from the solver's coordinate-form Jacobian to UMFPACK.
//
// Newton iterations of one run assemble the Jacobian with the same sparsity pattern again
// and again (the stencils do not change within a run), so the expensive parts that depend
// only on the pattern are kept per thread: the triplet-to-column map and UMFPACK's symbolic
// analysis (its fill-reducing ordering). A call first checks its input; when the row and
// column arrays equal the cached ones it only scatters the new values through the map and
// refactors numerically. Cost per repeated call: O(nz) for the check and scatter plus the
// numeric factorisation and solve.
#include "qflib/qf_sparse.h"

#include <suitesparse/umfpack.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

struct PatternCache {
    int n = 0;
    std::vector<int> rows, cols;   // the 0-based triplets the cache was built from
    std::vector<int> Ap, Ai, map;  // compressed columns and entry -> slot map
    void* symbolic = nullptr;

    void clear()
    {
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
    status = umfpack_di_symbolic(n, n, cache.Ap.data(), cache.Ai.data(), nullptr, &cache.symbolic,
                                 nullptr, nullptr);
    if (status < 0 || cache.symbolic == nullptr) {
        cache.clear();
        return QF_FAILED;
    }
    cache.n = n;
    return QF_OK;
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

    void* numeric = nullptr;
    int status = umfpack_di_numeric(cache.Ap.data(), cache.Ai.data(), Ax.data(), cache.symbolic, &numeric,
                                    nullptr, nullptr);
    if (status != UMFPACK_OK) {
        if (numeric) umfpack_di_free_numeric(&numeric);
        return status == UMFPACK_WARNING_singular_matrix ? QF_SINGULAR : QF_FAILED;
    }
    std::vector<double> sol(static_cast<size_t>(n));
    status = umfpack_di_solve(UMFPACK_A, cache.Ap.data(), cache.Ai.data(), Ax.data(), sol.data(), b, numeric,
                              nullptr, nullptr);
    umfpack_di_free_numeric(&numeric);
    if (status != UMFPACK_OK) return status == UMFPACK_WARNING_singular_matrix ? QF_SINGULAR : QF_FAILED;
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
