// The bundled example documents, compiled by qvs2dat and solved through the exported
// QVSolver, against their analytic solutions under mesh refinement.
//
// The meshes are made here and written into copies of the documents as their
// "$GRID_POINT" and "$CELL_TRIANGLE" blocks, laid out as the mesher lays them out, so
// the refinement does not depend on the mesher's choices; everything else (settings,
// scripts, boundary attributes) is the example's own, apart from the step settings the
// heat example is run with.
#include "boundsolver.h"
#include "platform/numfmt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <regex>

namespace quav::solver::testing {
namespace {

namespace fs = std::filesystem;

// A settings line "$NAME value" replaced.
std::string withSetting(std::string doc, const std::string& name, double value)
{
    const std::regex line("\\" + name + " [^\r\n]*");
    return std::regex_replace(doc, line, name + platform::format("   %.14E", value));
}

// The mesh's "$GRID_POINT" rows, every node of kind 2 with the mesh's attribute.
std::string meshGridRows(const TestMesh& m)
{
    return gridRows(m, [&m](int i) { return NodeMarks{2, m.attribute[size_t(i)]}; });
}

class Examples : public BoundSolver {
protected:
    static void SetUpTestSuite() { bindSolver("examples_config"); }

    // Compiles the document text with qvs2dat and solves the job; the final values of
    // variable 1 at the job's nodes, empty when a step failed.
    std::vector<double> solve(const std::string& name, const std::string& doc, int nodes)
    {
        const DocumentRun r = runDocument("examples_" + name, doc);
        if (r.compiled != 0) return {};
        EXPECT_EQ(r.cells.nerr, 0) << name;
        EXPECT_EQ(r.cells.iparm0[18], nodes) << name;
        EXPECT_TRUE(fs::exists(r.dir / "DOC.OUT")) << name;
        if (r.cells.isolve != 0) return {};
        return r.take(r.cells.o[13], size_t(nodes));  // ipphi1
    }
};

TEST_F(Examples, HeatEquationErrorFallsFourfoldWhenTheSpacingHalves)
{
    const std::string original = readText(fs::path(QUAV_SOURCE_DIR) / "examples" / "heat1d.QVS");
    ASSERT_FALSE(original.empty());
    // Crank-Nicolson with a small step, so that the spatial error 0.3025 h^2 at t = 0.1
    // dominates.
    std::string doc = withSetting(withSetting(original, "$ALPHA", 0.5), "$DELT", 2e-4);
    double previous = 0;
    for (const int nodes : {11, 21, 41}) {
        TestMesh m = lineMesh(nodes);
        m.attribute.back() = 2;
        const auto u = solve("heat" + std::to_string(nodes), withBlock(doc, "$GRID_POINT", meshGridRows(m)), nodes);
        ASSERT_EQ(u.size(), size_t(nodes));
        double err = 0;
        for (int i = 0; i < nodes; ++i)
            err = std::max(err, std::fabs(u[size_t(i)] - std::exp(-M_PI * M_PI * 0.1) * std::sin(M_PI * m.x[size_t(i)])));
        const double h = 1.0 / (nodes - 1);
        EXPECT_NEAR(err, 0.3025 * h * h, 0.06 * 0.3025 * h * h) << nodes;
        if (previous > 0) {
            EXPECT_GT(previous / err, 3.8) << nodes;
            EXPECT_LT(previous / err, 4.2) << nodes;
        }
        previous = err;
    }
}

TEST_F(Examples, PoissonErrorFallsWhenTheSpacingHalves)
{
    const std::string original = readText(fs::path(QUAV_SOURCE_DIR) / "examples" / "poisson2d.QVS");
    ASSERT_FALSE(original.empty());
    // Measured: 0.0130, 0.00322, 0.00080 (order 2.0) on the regular meshes; 0.0174,
    // 0.00445, 0.00101 on jittered ones.
    for (const double jitter : {0.0, 0.2}) {
        double previous = 0;
        for (const int cells : {8, 16, 32}) {
            const TestMesh m = squareMesh(cells, jitter, 11, jitter > 0);
            const std::string doc =
                withBlock(withBlock(original, "$GRID_POINT", meshGridRows(m)), "$CELL_TRIANGLE", triangleRows(m));
            const auto u = solve("poisson" + std::to_string(cells) + (jitter > 0 ? "j" : ""), doc, m.size());
            ASSERT_EQ(u.size(), size_t(m.size()));
            const double err = poissonMaxError(m, [&u](int i) { return u[size_t(i)]; });
            if (previous > 0) {
                EXPECT_GT(previous / err, jitter > 0 ? 3.0 : 3.8) << cells << " " << jitter;
            }
            previous = err;
        }
        EXPECT_LT(previous, jitter > 0 ? 1.5e-3 : 0.85e-3) << jitter;
    }
}

}  // namespace
}  // namespace quav::solver::testing
