// Whole runs against analytic solutions, with the convergence order under refinement.
#include "jobwriter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quav::solver::testing {
namespace {

double heatError(const TestJob& j, const std::string& folder)
{
    InProcessRun r(folder, j.text());
    r.run();
    EXPECT_EQ(r.isolve, 0);
    EXPECT_EQ(r.nerr, 0);
    EXPECT_EQ(r.ctx->t, 0.1);
    double err = 0.0;
    for (int i = 0; i < j.mesh.size(); ++i)
        err = std::max(err, std::fabs(r.u(i) - std::exp(-M_PI * M_PI * 0.1) * std::sin(M_PI * j.mesh.x[size_t(i)])));
    return err;
}

TEST(Accuracy, HeatEquationErrorFallsFourfoldWhenTheSpacingHalves)
{
    // Crank-Nicolson with a small step: the spatial error, t (lambda - lambda_h)
    // exp(-lambda t) ~ 0.3025 h^2 at t = 0.1, dominates.
    double previous = 0.0;
    for (const int nodes : {11, 21, 41}) {
        const double h = 1.0 / (nodes - 1);
        const double err = heatError(heatJob(nodes, 0.5, 2e-4), testFolder() + std::to_string(nodes));
        EXPECT_NEAR(err, 0.3025 * h * h, 0.05 * 0.3025 * h * h) << nodes;
        if (previous > 0) {
            EXPECT_GT(previous / err, 3.8) << nodes;
            EXPECT_LT(previous / err, 4.2) << nodes;
        }
        previous = err;
    }
}

TEST(Accuracy, BackwardEulerHeatErrorFallsWithTheStep)
{
    // Fully implicit: the time error, about t lambda^2 dt / 2 exp(-lambda t) = 1.815 dt,
    // dominates on a fine grid.
    const double e1 = heatError(heatJob(41, 1.0, 2e-3), testFolder() + "a");
    const double e2 = heatError(heatJob(41, 1.0, 1e-3), testFolder() + "b");
    EXPECT_NEAR(e1 / e2, 2.0, 0.15);
    EXPECT_NEAR(e2, 1.815e-3, 0.2e-3);
}

double poissonError(const TestMesh& mesh, const std::string& folder, int* iterations = nullptr)
{
    const TestJob j = poissonJob(mesh);
    InProcessRun r(folder, j.text(), 1 << 22);
    r.run();
    EXPECT_EQ(r.isolve, 0);
    EXPECT_EQ(r.nerr, 0);
    if (iterations) *iterations = r.istep;
    return poissonMaxError(mesh, [&r](int i) { return r.u(i); });
}

struct PoissonCase {
    const char* name;
    double jitter;
    bool alternate;
    double minimumRatio, maximumRatio;  // of the errors per halving of the spacing
    double finestError;                 // bound on the error on the finest mesh
};

class PoissonAccuracy : public ::testing::TestWithParam<PoissonCase> {};

TEST_P(PoissonAccuracy, ErrorFallsWhenTheSpacingHalves)
{
    const PoissonCase& c = GetParam();
    double previous = 0.0, err = 0.0;
    for (const int cells : {8, 16, 32}) {
        int iterations = 0;
        err = poissonError(squareMesh(cells, c.jitter, 11, c.alternate), testFolder() + std::to_string(cells),
                           &iterations);
        EXPECT_EQ(iterations, 2) << cells;  // linear: exact first correction, second below EPS
        if (previous > 0) {
            EXPECT_GT(previous / err, c.minimumRatio) << cells;
            EXPECT_LT(previous / err, c.maximumRatio) << cells;
        }
        previous = err;
    }
    EXPECT_LT(err, c.finestError);
}

INSTANTIATE_TEST_SUITE_P(Meshes, PoissonAccuracy,
                         // Measured: 0.0130, 0.00322, 0.00080 on the regular meshes (order 2.0);
                         // 0.0174, 0.00445, 0.00101 on the jittered ones (order 2.0 to 2.1).
                         ::testing::Values(PoissonCase{"Regular", 0.0, false, 3.8, 4.2, 0.85e-3},
                                           PoissonCase{"Jittered", 0.2, true, 3.0, 5.0, 1.5e-3}),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace quav::solver::testing
