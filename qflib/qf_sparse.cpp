// The adapter from the solver's coordinate-form Jacobian to UMFPACK.
//
// Newton iterations of one run assemble the Jacobian with the same sparsity pattern again
// and again (the stencils do not change within a run), and often with almost the same
// values: a linear problem's finite-difference Jacobian changes only by rounding between
// iterations, and a time step's Jacobian is the previous step's while the step length
// stays. The pattern does not repeat exactly, though: the row builders leave out every
// entry whose difference quotient comes out below 1e-20, and a neighbour whose weight is
// small against the residual's size gives exactly 0 in one iteration and a tiny number in
// the next. So a call keeps, per thread:
//   - the last numeric factorisation, and tries it first: x = LU_old^-1 F, refined by
//     r = F - J x, x += LU_old^-1 r with the new J (taken straight from the call's
//     entries, whatever their pattern), and accepts x once the normwise backward error
//     |r| / (|J| |x| + |F|) is at most 1e-14, the accuracy of a fresh factorisation.
//     Refinement that does not shrink r tenfold per step (values that changed too much)
//     is abandoned after at most three steps and J is factorised anew;
//   - the analysed pattern (compressed columns, rows sorted in each column) and UMFPACK's
//     symbolic analysis of it, for the factorisations. A call whose entries all fall on
//     the analysed pattern reuses the analysis: its values are scattered into the
//     analysed slots (each found by a binary search in its column, a few entries long)
//     and the slots it leaves out hold 0. A call with entries off the pattern is analysed
//     anew: on the union of the two patterns when most of its entries were on the old
//     one (a Newton run whose pattern flickers settles on the union), on its own pattern
//     otherwise; a pattern that fills less than half of the analysed one is analysed on
//     its own too, so a small system never pays for a large one's fill. Nothing of the
//     call's triplets is kept: the look-up costs far less than a factorisation, and at
//     hundreds of thousands of unknowns copies of them would weigh tens of megabytes
//     while UMFPACK needs its memory most.
// So every accepted x satisfies J x = F for the J of this call, whichever factorisation
// produced it; the factorisation is redone only when the values have moved, and the
// analysis only when a factorisation is due and the pattern has grown.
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
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr double kAcceptedBackwardError = 1e-14;
constexpr int kRefinementSteps = 3;

struct PatternCache {
    bool enabled = true;
    int n = 0;
    std::vector<int> Ap, Ai;       // the analysed pattern, rows sorted in each column
    // The rows and columns of the last call factorised on it, as a count and a hash: a call
    // that repeats them keeps the analysis whatever share of the pattern it fills.
    int factorisedNz = -1;
    std::uint64_t factorisedHash = 0;
    void* symbolic = nullptr;
    void* numeric = nullptr;       // the last factorisation, of an n x n matrix
    int numericN = 0;

    void dropNumeric()
    {
        if (numeric) umfpack_di_free_numeric(&numeric);
        numeric = nullptr;
        numericN = 0;
    }
    void dropSymbolic()
    {
        if (symbolic) umfpack_di_free_symbolic(&symbolic);
        symbolic = nullptr;
        n = 0;
        factorisedNz = -1;
        std::vector<int>().swap(Ap);
        std::vector<int>().swap(Ai);
    }
    void clear()
    {
        dropNumeric();
        dropSymbolic();
    }
    ~PatternCache() { clear(); }
};

thread_local PatternCache cache;

// The slot of (row, col) in the analysed pattern, or -1.
int slotOf(int row, int col)
{
    const auto first = cache.Ai.begin() + cache.Ap[size_t(col)], last = cache.Ai.begin() + cache.Ap[size_t(col) + 1];
    const auto at = std::lower_bound(first, last, row);
    return at != last && *at == row ? int(at - cache.Ai.begin()) : -1;
}

std::uint64_t hashTriplets(int nz, const int* irow, const int* jcol)
{
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (int k = 0; k < nz; ++k) {
        h = (h ^ std::uint32_t(irow[k])) * 0x100000001b3ULL;
        h = (h ^ std::uint32_t(jcol[k])) * 0x100000001b3ULL;
    }
    return h;
}

// The call's values scattered into the analysed pattern of order n, in entry order
// (duplicates add up), into Ax; the number of entries without a slot.
int scatterIntoPattern(int n, int nz, const double* a, const int* irow, const int* jcol, std::vector<double>& Ax)
{
    Ax.assign(size_t(std::max(cache.Ap[size_t(n)], 1)), 0.0);
    int missing = 0;
    for (int k = 0; k < nz; ++k) {
        const int slot = slotOf(irow[k] - 1, jcol[k] - 1);
        if (slot < 0) ++missing;
        else Ax[size_t(slot)] += a[k];
    }
    return missing;
}

bool fullDiagonal(int n)
{
    for (int j = 0; j < n; ++j)
        if (slotOf(j, j) < 0) return false;
    return true;
}

// Analyses the call's pattern, joined with the analysed one when `keepOld`.
int rebuildPattern(int n, int nz, const int* irow, const int* jcol, bool keepOld)
{
    std::vector<int> rows, cols;
    const size_t old = keepOld && cache.n == n && !cache.Ap.empty() ? size_t(cache.Ap[size_t(n)]) : 0;
    rows.reserve(size_t(nz) + old);
    cols.reserve(size_t(nz) + old);
    for (int k = 0; k < nz; ++k) {
        rows.push_back(irow[k] - 1);
        cols.push_back(jcol[k] - 1);
    }
    if (old > 0) {
        for (int j = 0; j < n; ++j)
            for (int p = cache.Ap[size_t(j)]; p < cache.Ap[size_t(j) + 1]; ++p) {
                rows.push_back(cache.Ai[size_t(p)]);
                cols.push_back(j);
            }
    }
    cache.dropSymbolic();
    cache.Ap.assign(size_t(n) + 1, 0);
    cache.Ai.assign(std::max(rows.size(), size_t(1)), 0);
    // The pattern alone: the values are scattered by slotOf, in entry order.
    int status = umfpack_di_triplet_to_col(n, n, int(rows.size()), rows.data(), cols.data(), nullptr,
                                           cache.Ap.data(), cache.Ai.data(), nullptr, nullptr);
    std::vector<int>().swap(rows);
    std::vector<int>().swap(cols);
    if (status != UMFPACK_OK) {
        cache.dropSymbolic();
        return QF_FAILED;
    }
    cache.Ai.resize(size_t(std::max(cache.Ap[size_t(n)], 1)));
    cache.Ai.shrink_to_fit();
    double control[UMFPACK_CONTROL];
    umfpack_di_defaults(control);
    if (fullDiagonal(n)) control[UMFPACK_STRATEGY] = UMFPACK_STRATEGY_SYMMETRIC;
    status = umfpack_di_symbolic(n, n, cache.Ap.data(), cache.Ai.data(), nullptr, &cache.symbolic, control, nullptr);
    if (status < 0 || cache.symbolic == nullptr) {
        cache.dropSymbolic();
        return QF_FAILED;
    }
    cache.n = n;
    return QF_OK;
}

double maxAbs(const double* v, int n)
{
    double m = 0.0;
    for (int i = 0; i < n; ++i) m = std::max(m, std::fabs(v[i]));
    return m;
}

// The call's matrix as it came, in coordinate form (duplicates add up).
struct Entries {
    int nz;
    const double* a;
    const int* irow;  // 1-based
    const int* jcol;  // 1-based
};

// r = b - A x.
void residual(int n, const Entries& A, const double* b, const std::vector<double>& x, std::vector<double>& r)
{
    r.assign(b, b + n);
    for (int k = 0; k < A.nz; ++k) r[size_t(A.irow[k] - 1)] -= A.a[k] * x[size_t(A.jcol[k] - 1)];
}

// The system A x = b with the factorisation of an earlier call, refined against A.
// True when x reached the accepted backward error.
bool solveWithPreviousFactors(int n, const Entries& A, const double* b, std::vector<double>& x)
{
    double control[UMFPACK_CONTROL];
    umfpack_di_defaults(control);
    control[UMFPACK_IRSTEP] = 0;  // the matrix arguments are then not read
    x.assign(size_t(n), 0.0);
    if (umfpack_di_solve(UMFPACK_A, nullptr, nullptr, nullptr, x.data(), b, cache.numeric, control, nullptr) !=
        UMFPACK_OK)
        return false;
    // |A|_inf: the largest row sum (of the entries' magnitudes, duplicates apart: a bound).
    std::vector<double> rowSum(size_t(n), 0.0);
    for (int k = 0; k < A.nz; ++k) rowSum[size_t(A.irow[k] - 1)] += std::fabs(A.a[k]);
    const double normA = maxAbs(rowSum.data(), n), normB = maxAbs(b, n);
    std::vector<double> r, dx(static_cast<size_t>(n));
    double previous = INFINITY;
    for (int step = 0;; ++step) {
        residual(n, A, b, x, r);
        const double normR = maxAbs(r.data(), n);
        if (!std::isfinite(normR)) return false;
        if (normR <= kAcceptedBackwardError * (normA * maxAbs(x.data(), n) + normB)) return true;
        if (step == kRefinementSteps || !(normR <= 0.1 * previous)) return false;
        previous = normR;
        if (umfpack_di_solve(UMFPACK_A, nullptr, nullptr, nullptr, dx.data(), r.data(), cache.numeric, control,
                             nullptr) != UMFPACK_OK)
            return false;
        for (int i = 0; i < n; ++i) x[size_t(i)] += dx[size_t(i)];
    }
}

int solve(int n, const Entries& A, const double* b, double* x)
{
    if (n < 1 || A.nz < 0) return QF_BAD_SIZE;
    for (int k = 0; k < A.nz; ++k) {
        if (A.irow[k] < 1 || A.irow[k] > n || A.jcol[k] < 1 || A.jcol[k] > n) return QF_BAD_INDEX;
        if (!std::isfinite(A.a[k])) return QF_NOT_FINITE;
    }
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(b[i])) return QF_NOT_FINITE;

    if (!cache.enabled) cache.clear();
    std::vector<double> sol;
    if (cache.numeric && cache.numericN == n && solveWithPreviousFactors(n, A, b, sol)) {
        std::memcpy(x, sol.data(), sizeof(double) * size_t(n));
        return QF_OK;
    }
    cache.dropNumeric();

    // The analysis is kept for the rows and columns it was last factorised with, and for a
    // call whose entries all fall on its pattern and fill at least half of it.
    std::vector<double> Ax;
    const bool analysed = cache.n == n && cache.symbolic;
    const std::uint64_t hash = hashTriplets(A.nz, A.irow, A.jcol);
    const int missing = analysed ? scatterIntoPattern(n, A.nz, A.a, A.irow, A.jcol, Ax) : A.nz;
    const bool repeated = analysed && missing == 0 && cache.factorisedNz == A.nz && cache.factorisedHash == hash;
    if (!repeated && (!analysed || missing > 0 || 2 * std::int64_t(A.nz) < std::int64_t(cache.Ap[size_t(n)]))) {
        std::vector<double>().swap(Ax);
        const bool keepOld = missing > 0 && 4 * std::int64_t(missing) <= std::int64_t(A.nz);
        if (const int rc = rebuildPattern(n, A.nz, A.irow, A.jcol, keepOld); rc != QF_OK) return rc;
        if (scatterIntoPattern(n, A.nz, A.a, A.irow, A.jcol, Ax) != 0) return QF_FAILED;
    }
    cache.factorisedNz = A.nz;
    cache.factorisedHash = hash;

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
    cache.numericN = n;
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(sol[size_t(i)])) return QF_NOT_FINITE;
    std::memcpy(x, sol.data(), sizeof(double) * size_t(n));
    return QF_OK;
}

}  // namespace

extern "C" void QF_SparseReuse(int enable)
{
    cache.enabled = enable != 0;
    if (!cache.enabled) cache.clear();
}

extern "C" void QF_Sparse(const int* n, const int* nz, const double* a, const int* irow, const int* jcol,
                          const double* b, double* x, const int* /*lw1*/, const int* /*lw2*/, int* ierr)
{
    int rc = QF_BAD_SIZE;
    if (n && nz && a && irow && jcol && b && x) {
        try {
            rc = solve(*n, Entries{*nz, a, irow, jcol}, b, x);
        } catch (...) {
            rc = QF_FAILED;
        }
        if (!cache.enabled) cache.clear();
    }
    if (ierr) *ierr = rc;
}
