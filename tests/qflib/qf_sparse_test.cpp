#include "qflib/qf_sparse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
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
