// The element form: the residual of a node integrated over its elements, its quadrature
// against exact integrals, the normals and the collapsed points, the Jacobian rows
// against a plain transcription, and whole runs against analytic solutions.
#include "elementjobs.h"
#include "jobwriter.h"
#include "solver/elementform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace quav::solver::testing {
namespace {

// A METHOD 2 job whose initial solve is u = 0 (done at once) and whose Equation group,
// never run by the job itself, holds the residual under test.
TestJob probeJob(const TestMesh& mesh, bool twoD, const std::function<void(Code&)>& residual)
{
    TestJob j;
    j.mesh = mesh;
    j.METHOD = 2;
    j.PARMX = twoD || mesh.x.back() != mesh.x.front() ? 1 : 0;
    j.PARMY = twoD || j.PARMX == 0 ? 1 : 0;
    j.IPRN = 0;
    j.ascii = 0;
    j.DELT = 0.25;
    Code initial(j.constants);
    initial.u().residual();
    j.setGroup(kGroupInitial, initial);
    Code equation(j.constants);
    residual(equation);
    equation.residual();
    j.setGroup(kGroupEquation, equation);
    return j;
}

// A finished probe run whose iterate is g and previous level g - dt h at every node.
struct Probe {
    InProcessRun run;
    NewtonLevel lv;

    Probe(const std::string& folder, const TestJob& job, const std::function<double(double, double)>& g,
          const std::function<double(double, double)>& h)
        : run(folder, job.text())
    {
        run.run();
        EXPECT_EQ(run.isolve, 0);
        RunContext& c = *run.ctx;
        lv = levelOf(c, kGroupEquation);
        for (int i = 0; i < c.p.nn; ++i) {
            const double x = job.mesh.x[size_t(i)], y = job.mesh.y[size_t(i)];
            lv.u1[i] = g(x, y);
            const_cast<double*>(lv.u0)[i] = g(x, y) - lv.dt * h(x, y);
        }
    }

    double residual(int node)
    {
        double r = NAN;
        EXPECT_TRUE(calfem(*run.ctx, lv, node, &r));
        return r;
    }
};

double area(const TestMesh& m, const std::array<int, 3>& t)
{
    const auto X = [&](int k) { return m.x[size_t(t[size_t(k)])]; };
    const auto Y = [&](int k) { return m.y[size_t(t[size_t(k)])]; };
    return 0.5 * std::fabs((X(1) - X(0)) * (Y(2) - Y(0)) - (X(2) - X(0)) * (Y(1) - Y(0)));
}

// True when every node of i's list (i included) is an interior node.
bool deepInside(const TestMesh& m, int i)
{
    for (const int g : m.lists[size_t(i)])
        if (m.nx[size_t(g - 1)] != 0.0 || m.ny[size_t(g - 1)] != 0.0) return false;
    return true;
}

struct TriangleCase {
    const char* name;
    std::function<void(Code&)> residual;
    std::function<double(double, double)> g, h;  // iterate and time derivative
    // The contribution of triangle (i, a, b) of area A with vertices (x, y).
    std::function<double(double A, const double* x, const double* y)> exact;
    bool secondDerivative;  // exact only where every vertex has a six-point stencil
};

// What the rule (vertices A/12, edge midpoints A/4) gives for N_i times a linear f over
// triangle (i, a, b): N_i is 1 at i, 1/2 at the midpoints of i's two edges, 0 elsewhere.
double ruleOfLinear(double A, double fi, double fa, double fb)
{
    return A / 12.0 * fi + A / 8.0 * ((fi + fa) / 2.0 + (fi + fb) / 2.0);
}

const auto zero = [](double, double) { return 0.0; };
const auto plane = [](double x, double y) { return 1.0 + 2.0 * x + 3.0 * y; };

class TriangleQuadrature : public ::testing::TestWithParam<TriangleCase> {};

// The point values of a linear field (and a quadratic's second derivatives) are exact, so
// every node's element residual is the rule's sum over the triangles of its fan: r A / 3
// for a constant r, the exact integral for a residual that is constant per triangle.
TEST_P(TriangleQuadrature, EveryNodeSumsTheRuleOverItsFan)
{
    const TriangleCase& tc = GetParam();
    const TestMesh mesh = squareMesh(6, 0.25, 3, true);
    Probe p(testFolder(), probeJob(mesh, true, tc.residual), tc.g, tc.h);
    int checked = 0;
    for (int i = 0; i < mesh.size(); ++i) {
        if (tc.secondDerivative && !deepInside(mesh, i)) continue;
        double expected = 0.0;
        for (const auto& t : mesh.triangles) {
            const auto at = std::find(t.begin(), t.end(), i);
            if (at == t.end()) continue;
            const int k = int(at - t.begin());
            const int v[3] = {t[size_t(k)], t[size_t((k + 1) % 3)], t[size_t((k + 2) % 3)]};
            double x[3], y[3];
            for (int c = 0; c < 3; ++c) {
                x[c] = mesh.x[size_t(v[c])];
                y[c] = mesh.y[size_t(v[c])];
            }
            expected += tc.exact(area(mesh, t), x, y);
        }
        EXPECT_NEAR(p.residual(i), expected, 1e-13 * (1 + std::fabs(expected))) << "node " << i;
        ++checked;
    }
    EXPECT_GE(checked, 9);
}

INSTANTIATE_TEST_SUITE_P(
    Residuals, TriangleQuadrature,
    ::testing::Values(
        // A constant r gives r A / 3 per triangle.
        TriangleCase{"Constant", [](Code& c) { c.c(2.5); }, zero, zero,
                     [](double A, const double*, const double*) { return 2.5 * A / 3.0; }, false},
        TriangleCase{"Value", [](Code& c) { c.u(); }, plane, zero,
                     [](double A, const double* x, const double* y) {
                         return ruleOfLinear(A, plane(x[0], y[0]), plane(x[1], y[1]), plane(x[2], y[2]));
                     },
                     false},
        TriangleCase{"Coordinates", [](Code& c) { c.x().c(2.0).y().op(bc::Multiply).op(bc::Subtract); }, zero, zero,
                     [](double A, const double* x, const double* y) {
                         return ruleOfLinear(A, x[0] - 2 * y[0], x[1] - 2 * y[1], x[2] - 2 * y[2]);
                     },
                     false},
        TriangleCase{"GradientX", [](Code& c) { c.push(bc::StateX); }, plane, zero,
                     [](double A, const double*, const double*) { return 2.0 * A / 3.0; }, false},
        TriangleCase{"GradientY", [](Code& c) { c.push(bc::StateY); }, plane, zero,
                     [](double A, const double*, const double*) { return 3.0 * A / 3.0; }, false},
        TriangleCase{"TimeDerivative", [](Code& c) { c.push(bc::StateT); }, plane,
                     [](double x, double) { return 1.0 - x; },
                     [](double A, const double* x, const double*) { return ruleOfLinear(A, 1 - x[0], 1 - x[1], 1 - x[2]); },
                     false},
        TriangleCase{"SecondDerivatives",
                     [](Code& c) {
                         c.push(bc::StateX2).c(10.0).push(bc::StateY2).op(bc::Multiply).op(bc::Add)
                             .c(100.0).push(bc::StateXY).op(bc::Multiply).op(bc::Add);
                     },
                     [](double x, double y) { return 1.5 * x * x + 0.5 * y * y - 2.0 * x * y + x; }, zero,
                     [](double A, const double*, const double*) { return (3.0 + 10.0 * 1.0 - 100.0 * 2.0) * A / 3.0; },
                     true}),
    [](const auto& info) { return std::string(info.param.name); });

// The normal the equations see: the node's own, but the edge normal on the first and the
// last triangle of a boundary node's open fan; one triangle takes its first edge's.
TEST(ElementForm, BoundaryTrianglesSeeTheNormalsOfTheirBoundaryEdges)
{
    const TestMesh mesh = squareMesh(4);  // diagonals from (i, j) to (i + 1, j + 1)
    const double A = 0.5 / 16.0;
    struct Case {
        const char* what;
        double x, y;
        double nx, ny;  // expected integral of N_i nx and N_i ny, in units of A / 3
    };
    const Case cases[] = {
        {"corner with two triangles: bottom edge, then left edge", 0.0, 0.0, -1.0, -1.0},
        {"corner with one triangle: its first edge, the right side", 1.0, 0.0, 1.0, 0.0},
        {"bottom edge: every triangle the node's own", 0.5, 0.0, 0.0, -3.0},
        {"interior: no normal", 0.5, 0.5, 0.0, 0.0},
    };
    for (const int j : {3, 4}) {
        Probe p(testFolder() + std::to_string(j), probeJob(mesh, true, [j](Code& c) { c.c(j).call(bc::ATTRIBUTE); }),
                zero, zero);
        for (const Case& c : cases) {
            int node = -1;
            for (int i = 0; i < mesh.size(); ++i)
                if (mesh.x[size_t(i)] == c.x && mesh.y[size_t(i)] == c.y) node = i;
            ASSERT_GE(node, 0);
            EXPECT_NEAR(p.residual(node), (j == 3 ? c.nx : c.ny) * A / 3.0, 1e-15) << c.what << ", ATTRIBUTE(" << j << ")";
        }
    }
}

// From attribute 1000 on, every point of a node's elements is the node itself: its
// residual is its own residual times the size of its elements.
TEST(ElementForm, AttributeThousandPutsEveryPointOnTheNode)
{
    TestMesh plane2 = squareMesh(4, 0.2, 5);
    TestMesh line = lineMesh(6);
    for (TestMesh* m : {&plane2, &line})
        for (int& a : m->attribute) a = a > 0 ? 1000 : 999;
    const auto residual = [](Code& c) { c.x().c(3.0).y().op(bc::Multiply).op(bc::Add).u().op(bc::Add); };
    const auto g = [](double x, double y) { return x * x + y; };
    for (const bool twoD : {true, false}) {
        const TestMesh& mesh = twoD ? plane2 : line;
        Probe p(testFolder() + (twoD ? "2" : "1"), probeJob(mesh, twoD, residual), g, zero);
        for (int i = 0; i < mesh.size(); ++i) {
            const double x = mesh.x[size_t(i)], y = mesh.y[size_t(i)];
            double size = 0.0;
            if (twoD) {
                for (const auto& t : mesh.triangles)
                    if (std::find(t.begin(), t.end(), i) != t.end()) size += area(mesh, t);
            } else {
                size = (i > 0 ? x - mesh.x[size_t(i - 1)] : 0.0) + (i + 1 < mesh.size() ? mesh.x[size_t(i + 1)] - x : 0.0);
            }
            const double own = x + 3 * y + g(x, y);
            if (mesh.attribute[size_t(i)] >= 1000) {
                EXPECT_NEAR(p.residual(i), own * size, 1e-14) << (twoD ? "2-D" : "1-D") << " node " << i;
            } else if (twoD) {
                EXPECT_GT(std::fabs(p.residual(i) - own * size / 3.0), 1e-6) << "node " << i;  // a true integral
            }
        }
    }
}

struct LineCase {
    const char* name;
    bool alongX;
    std::function<void(Code&)> residual;
    // Exact element residual of node i of n equally spaced nodes s_i = i h along the line,
    // for the iterate u = s^2 (absent coordinate 0).
    std::function<double(int i, int n, double h)> exact;
};

double s(int i, double h) { return i * h; }
// The share of node i in the line's length: h/2 at the ends, h between.
double share(int i, int n, double h) { return (i == 0 || i == n - 1) ? h / 2 : h; }

class LineQuadrature : public ::testing::TestWithParam<LineCase> {};

// One-dimensional runs integrate over the line elements (i, i+1) and (i, i-1); the
// derivatives of the absent coordinate are the node's one-sided differences.
TEST_P(LineQuadrature, EveryNodeGetsItsLineElements)
{
    const LineCase& lc = GetParam();
    const int n = 6;
    const double h = 1.0 / (n - 1);
    TestMesh mesh = lineMesh(n);
    if (!lc.alongX) {
        std::swap(mesh.x, mesh.y);
        std::swap(mesh.nx, mesh.ny);
    }
    const auto g = [&](double x, double y) { return lc.alongX ? x * x : y * y; };
    Probe p(testFolder(), probeJob(mesh, false, lc.residual), g, zero);
    for (int i = 0; i < n; ++i) EXPECT_NEAR(p.residual(i), lc.exact(i, n, h), 1e-14) << "node " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Residuals, LineQuadrature,
    ::testing::Values(
        LineCase{"ConstantAlongX", true, [](Code& c) { c.c(4.0); },
                 [](int i, int n, double h) { return 4.0 * share(i, n, h); }},
        LineCase{"ConstantAlongY", false, [](Code& c) { c.c(4.0); },
                 [](int i, int n, double h) { return 4.0 * share(i, n, h); }},
        // The slope of each element: (s_i + s_j); the other first derivative is 0.
        LineCase{"SlopeAlongX", true, [](Code& c) { c.push(bc::StateX).c(7.0).push(bc::StateY).op(bc::Multiply).op(bc::Add); },
                 [](int i, int n, double h) {
                     return (i + 1 < n ? (2 * s(i, h) + h) * h / 2 : 0.0) + (i > 0 ? (2 * s(i, h) - h) * h / 2 : 0.0);
                 }},
        LineCase{"SlopeAlongY", false, [](Code& c) { c.push(bc::StateY).c(7.0).push(bc::StateX).op(bc::Multiply).op(bc::Add); },
                 [](int i, int n, double h) {
                     return (i + 1 < n ? (2 * s(i, h) + h) * h / 2 : 0.0) + (i > 0 ? (2 * s(i, h) - h) * h / 2 : 0.0);
                 }},
        // The second derivative along the line: 2 everywhere, the three-point formula
        // holding at the ends too.
        LineCase{"CurvatureAlongX", true, [](Code& c) { c.push(bc::StateX2); },
                 [](int i, int n, double h) { return 2.0 * share(i, n, h); }},
        // The absent coordinate: the node's backward difference (forward at the first node).
        LineCase{"BackwardAcrossX", true, [](Code& c) { c.push(bc::StateY2); },
                 [](int i, int n, double h) {
                     const double d = i > 0 ? (2 * s(i, h) - h) : (2 * s(i, h) + h);
                     return d * share(i, n, h);
                 }},
        LineCase{"BackwardAcrossY", false, [](Code& c) { c.push(bc::StateX2); },
                 [](int i, int n, double h) {
                     const double d = i > 0 ? (2 * s(i, h) - h) : (2 * s(i, h) + h);
                     return d * share(i, n, h);
                 }},
        // The mixed derivative: the node's forward difference (backward at the last node).
        LineCase{"ForwardMixed", true, [](Code& c) { c.push(bc::StateXY); },
                 [](int i, int n, double h) {
                     const double d = i + 1 < n ? (2 * s(i, h) + h) : (2 * s(i, h) - h);
                     return d * share(i, n, h);
                 }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quav::solver::testing
