#include "qflib/qf_sparse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Triplets {
    int n = 0;
    std::vector<double> a;
    std::vector<int> row, col;  // 1-based
    void add(int i, int j, double v)
    {
        row.push_back(i + 1);
        col.push_back(j + 1);
        a.push_back(v);
    }
    int nz() const { return int(a.size()); }
};

int call(const Triplets& t, const std::vector<double>& b, std::vector<double>& x)
{
    const int nz = t.nz();
    const int lw1 = 20 * (nz + 2 * t.n), lw2 = 80 * nz + 340 * t.n;
    int ierr = -1;
    x.assign(size_t(t.n), 0.0);
    QF_Sparse(&t.n, &nz, t.a.data(), t.row.data(), t.col.data(), b.data(), x.data(), &lw1, &lw2, &ierr);
    return ierr;
}

// 2-D five-point Laplacian on an m x m grid plus a random unsymmetric perturbation.
Triplets laplacian(int m, std::mt19937& rng)
{
    std::uniform_real_distribution<double> u(-0.3, 0.3);
    Triplets t;
    t.n = m * m;
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < m; ++j) {
            const int k = i * m + j;
            t.add(k, k, 4.0 + u(rng));
            if (i > 0) t.add(k, k - m, -1.0 + u(rng));
            if (i < m - 1) t.add(k, k + m, -1.0 + u(rng));
            if (j > 0) t.add(k, k - 1, -1.0 + u(rng));
            if (j < m - 1) t.add(k, k + 1, -1.0 + u(rng));
        }
    return t;
}

double residual(const Triplets& t, const std::vector<double>& b, const std::vector<double>& x)
{
    std::vector<double> r(b);
    for (int k = 0; k < t.nz(); ++k) r[size_t(t.row[size_t(k)] - 1)] -= t.a[size_t(k)] * x[size_t(t.col[size_t(k)] - 1)];
    double m = 0;
    for (double v : r) m = std::max(m, std::fabs(v));
    return m;
}

TEST(QFSparse, SolvesAndReusesThePatternAcrossValueChanges)
{
    std::mt19937 rng(7);
    Triplets t = laplacian(30, rng);
    std::vector<double> b(size_t(t.n)), x;
    for (auto& v : b) v = std::uniform_real_distribution<double>(-1, 1)(rng);
    ASSERT_EQ(call(t, b, x), QF_OK);
    EXPECT_LT(residual(t, b, x), 1e-10);

    // Same pattern, new values: the cached analysis must not leak the old values.
    for (auto& v : t.a) v *= 1.7;
    t.a[0] += 3.0;
    ASSERT_EQ(call(t, b, x), QF_OK);
    EXPECT_LT(residual(t, b, x), 1e-10);

    // A different pattern (one entry fewer) starts afresh.
    t.a.pop_back();
    t.row.pop_back();
    t.col.pop_back();
    ASSERT_EQ(call(t, b, x), QF_OK);
    EXPECT_LT(residual(t, b, x), 1e-10);
}

TEST(QFSparse, SystemsThatBarelyChangeAreSolvedForTheirOwnValues)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(-1, 1);
    Triplets t = laplacian(40, rng);
    std::vector<double> b(size_t(t.n)), x;
    for (auto& v : b) v = u(rng);
    ASSERT_EQ(call(t, b, x), QF_OK);
    // Rounding-sized changes, as between two Newton iterations of a linear problem: the
    // answer must solve the new system, not the old one, to the last digits.
    for (auto& v : t.a) v *= 1.0 + 1e-9 * u(rng);
    ASSERT_EQ(call(t, b, x), QF_OK);
    EXPECT_LT(residual(t, b, x), 1e-13);
    // Larger changes.
    for (auto& v : t.a) v *= 1.0 + 0.3 * u(rng);
    ASSERT_EQ(call(t, b, x), QF_OK);
    EXPECT_LT(residual(t, b, x), 1e-12);
    // The same pattern turned singular (an all-zero row) is refused.
    Triplets singular = t;
    for (int k = 0; k < singular.nz(); ++k)
        if (singular.row[size_t(k)] == 1) singular.a[size_t(k)] = 0.0;
    EXPECT_EQ(call(singular, b, x), QF_SINGULAR);
    ASSERT_EQ(call(t, b, x), QF_OK);
    EXPECT_LT(residual(t, b, x), 1e-12);
}

// The system solved on a thread of its own, which holds no earlier analysis or factors.
std::vector<double> freshSolution(const Triplets& t, const std::vector<double>& b)
{
    std::vector<double> x;
    int rc = -1;
    std::thread([&] { rc = call(t, b, x); }).join();
    EXPECT_EQ(rc, QF_OK);
    return x;
}

// max |a - b| / max |b|.
double relativeDifference(const std::vector<double>& a, const std::vector<double>& b)
{
    double d = 0, m = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        d = std::max(d, std::fabs(a[i] - b[i]));
        m = std::max(m, std::fabs(b[i]));
    }
    return d / m;
}

// Triplets without the entries `drop` says to leave out, as a Jacobian builder leaves out
// entries that came out as 0.
Triplets without(const Triplets& t, const std::vector<bool>& drop)
{
    Triplets out;
    out.n = t.n;
    for (int k = 0; k < t.nz(); ++k)
        if (!drop[size_t(k)]) out.add(t.row[size_t(k)] - 1, t.col[size_t(k)] - 1, t.a[size_t(k)]);
    return out;
}

TEST(QFSparse, PatternsThatLoseAndRegainEntriesSolveAsAFreshFactorisation)
{
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(-1, 1);
    const Triplets full = laplacian(25, rng);
    std::vector<double> b(size_t(full.n));
    for (auto& v : b) v = u(rng);
    std::vector<bool> someOff(size_t(full.nz()), false), othersOff(size_t(full.nz()), false);
    for (int k = 0; k < full.nz(); ++k) {
        if (full.row[size_t(k)] == full.col[size_t(k)]) continue;
        if (k % 7 == 0) someOff[size_t(k)] = true;
        if (k % 11 == 3) othersOff[size_t(k)] = true;
    }
    // An entry off the first pattern altogether: a new coupling between the two corners.
    Triplets grown = full;
    grown.add(0, full.n - 1, 0.25);

    struct Step {
        std::string name;
        Triplets t;
        double scale;  // of all values: 1 leaves the previous factors usable
    };
    const std::vector<Step> steps = {
        {"full pattern", full, 1.0},
        {"entries left out", without(full, someOff), 1.0},
        {"they come back", full, 1.0},
        {"others left out, values moved", without(full, othersOff), 1.6},
        {"an entry off the analysed pattern", grown, 1.6},
        {"back to the first pattern", full, 0.7},
    };
    std::vector<double> x;
    for (const Step& s : steps) {
        Triplets t = s.t;
        for (auto& v : t.a) v *= s.scale;
        ASSERT_EQ(call(t, b, x), QF_OK) << s.name;
        EXPECT_LT(relativeDifference(x, freshSolution(t, b)), 1e-12) << s.name;
        EXPECT_LT(residual(t, b, x), 1e-13) << s.name;
    }

    // A left-out entry counts as 0: leaving out a whole row makes the system singular
    // even on a pattern analysed with it.
    std::vector<bool> firstRow(size_t(full.nz()), false);
    for (int k = 0; k < full.nz(); ++k) firstRow[size_t(k)] = full.row[size_t(k)] == 1;
    ASSERT_EQ(call(full, b, x), QF_OK);
    EXPECT_EQ(call(without(full, firstRow), b, x), QF_SINGULAR);
}

TEST(QFSparse, WithoutReuseEveryCallStandsAlone)
{
    std::mt19937 rng(9);
    std::uniform_real_distribution<double> u(-1, 1);
    Triplets t = laplacian(20, rng);
    std::vector<double> b(size_t(t.n));
    for (auto& v : b) v = u(rng);
    std::vector<double> reused, alone;
    ASSERT_EQ(call(t, b, reused), QF_OK);
    for (auto& v : t.a) v *= 1.0 + 1e-9 * u(rng);
    ASSERT_EQ(call(t, b, reused), QF_OK);  // through the previous factors
    QF_SparseReuse(0);
    ASSERT_EQ(call(t, b, alone), QF_OK);
    QF_SparseReuse(1);
    // A fresh factorisation of the same system: the same answer, bit for bit.
    EXPECT_EQ(alone, freshSolution(t, b));
    EXPECT_LT(relativeDifference(reused, alone), 1e-12);
}

TEST(QFSparse, DuplicateEntriesAreSummed)
{
    Triplets t;
    t.n = 2;
    t.add(0, 0, 1.0);
    t.add(0, 0, 1.0);  // J = [[2, 1], [0, 4]]
    t.add(0, 1, 1.0);
    t.add(1, 1, 4.0);
    std::vector<double> x;
    ASSERT_EQ(call(t, {4.0, 8.0}, x), QF_OK);
    EXPECT_NEAR(x[0], 1.0, 1e-14);
    EXPECT_NEAR(x[1], 2.0, 1e-14);
}

TEST(QFSparse, FailuresAreReportedInTheErrorCell)
{
    struct Case {
        const char* name;
        Triplets t;
        std::vector<double> b;
        int expected;
    };
    auto make = [](int n, std::vector<std::tuple<int, int, double>> e) {
        Triplets t;
        t.n = n;
        for (auto [i, j, v] : e) t.add(i, j, v);
        return t;
    };
    const double inf = INFINITY;
    std::vector<Case> cases = {
        {"singular", make(2, {{0, 0, 1.0}, {0, 1, 1.0}, {1, 0, 2.0}, {1, 1, 2.0}}), {1, 1}, QF_SINGULAR},
        {"empty row", make(2, {{0, 0, 1.0}}), {1, 1}, QF_SINGULAR},
        {"row past n", make(2, {{0, 0, 1.0}, {2, 1, 1.0}}), {1, 1}, QF_BAD_INDEX},
        {"column zero", make(2, {{0, 0, 1.0}, {1, -1, 1.0}}), {1, 1}, QF_BAD_INDEX},
        {"infinite entry", make(1, {{0, 0, inf}}), {1}, QF_NOT_FINITE},
        {"nan right side", make(1, {{0, 0, 1.0}}), {NAN}, QF_NOT_FINITE},
        {"overflowing solution", make(1, {{0, 0, 1e-300}}), {1e300}, QF_NOT_FINITE},
        {"no unknowns", make(0, {}), {}, QF_BAD_SIZE},
    };
    for (auto& c : cases) {
        std::vector<double> x;
        EXPECT_EQ(call(c.t, c.b, x), c.expected) << c.name;
    }
    // A good system after failures still solves.
    std::vector<double> x;
    EXPECT_EQ(call(make(1, {{0, 0, 2.0}}), {3.0}, x), QF_OK);
    EXPECT_DOUBLE_EQ(x[0], 1.5);
}

}  // namespace
