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
#include <random>
#include <tuple>

namespace quav::solver::testing {
namespace {

// A METHOD 2 job whose initial solve is u = 0 (done at once) and whose Equation group,
// never run by the job itself, holds the residual under test.
TestJob probeJob(const TestMesh& mesh, bool twoD, const std::function<void(Code&)>& residual, int nvar = 1)
{
    TestJob j;
    j.mesh = mesh;
    j.nvar = nvar;
    j.METHOD = 2;
    j.PARMX = twoD || mesh.x.back() != mesh.x.front() ? 1 : 0;
    j.PARMY = twoD || j.PARMX == 0 ? 1 : 0;
    j.IPRN = 0;
    j.ascii = 0;
    j.DELT = 0.25;
    Code initial(j.constants);
    for (int k = 1; k <= nvar; ++k) initial.u(k).residual(k);
    j.setGroup(kGroupInitial, initial);
    Code equation(j.constants);
    residual(equation);
    if (nvar == 1) equation.residual();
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

void PrintTo(const TriangleCase& c, std::ostream* os) { *os << c.name; }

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
                     [](double A, const double* x, const double*) {
                         return ruleOfLinear(A, 1 - x[0], 1 - x[1], 1 - x[2]);
                     },
                     false},
        TriangleCase{"SecondDerivatives",
                     [](Code& c) {
                         c.push(bc::StateX2).c(10.0).push(bc::StateY2).op(bc::Multiply).op(bc::Add)
                             .c(100.0).push(bc::StateXY).op(bc::Multiply).op(bc::Add);
                     },
                     [](double x, double y) { return 1.5 * x * x + 0.5 * y * y - 2.0 * x * y + x; }, zero,
                     [](double A, const double*, const double*) { return (3.0 + 10.0 * 1.0 - 100.0 * 2.0) * A / 3.0; },
                     true}),
    [](const auto& row) { return std::string(row.param.name); });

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
            EXPECT_NEAR(p.residual(node), (j == 3 ? c.nx : c.ny) * A / 3.0, 1e-15)
                << c.what << ", ATTRIBUTE(" << j << ")";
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
                if (i > 0) size += x - mesh.x[size_t(i - 1)];
                if (i + 1 < mesh.size()) size += mesh.x[size_t(i + 1)] - x;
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

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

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
        LineCase{"SlopeAlongX", true,
                 [](Code& c) { c.push(bc::StateX).c(7.0).push(bc::StateY).op(bc::Multiply).op(bc::Add); },
                 [](int i, int n, double h) {
                     return (i + 1 < n ? (2 * s(i, h) + h) * h / 2 : 0.0) + (i > 0 ? (2 * s(i, h) - h) * h / 2 : 0.0);
                 }},
        LineCase{"SlopeAlongY", false,
                 [](Code& c) { c.push(bc::StateY).c(7.0).push(bc::StateX).op(bc::Multiply).op(bc::Add); },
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
    [](const auto& row) { return std::string(row.param.name); });

// The rows of node i as the element form defines them, one full evaluation of the
// element residual per perturbed unknown: the node, then every node of its neighbours'
// lists, each once.
std::vector<std::tuple<int, int, double>> plainRows(RunContext& c, const NewtonLevel& lv, int node,
                                                    std::vector<double>& base)
{
    const int nvar = c.p.nvar;
    base.assign(size_t(nvar), 0.0);
    std::vector<double> pert(static_cast<size_t>(nvar));
    EXPECT_TRUE(calfem(c, lv, node, base.data()));
    const NodeMesh mesh = c.mesh();
    std::vector<int> influence{node};
    const auto list = mesh.list(node);
    for (size_t k = 1; k < list.size(); ++k)
        for (const int g : mesh.list(list[k] - 1))
            if (std::find(influence.begin(), influence.end(), g - 1) == influence.end()) influence.push_back(g - 1);
    std::vector<std::tuple<int, int, double>> rows;
    for (const int m : influence)
        for (int k = 0; k < nvar; ++k) {
            double& cell = lv.u1[nvar * m + k];
            const double v = cell, h = std::max(c.p.DELP, std::fabs(v * c.p.DELP));
            cell = v + h;
            calfem(c, lv, node, pert.data());
            cell = v;
            for (int e = 0; e < nvar; ++e) {
                const double d = (pert[size_t(e)] - base[size_t(e)]) / h;
                if (std::fabs(d) > 1e-20) rows.emplace_back(nvar * node + e + 1, nvar * m + k + 1, d);
            }
        }
    return rows;
}

struct RowsCase {
    const char* name;
    std::function<TestMesh()> mesh;
    bool twoD;
    int nvar;
    std::function<void(Code&)> residual;  // stores its own residuals when nvar > 1
    std::function<void(Code&)> sub;       // the Sub Variable group, or none
    bool tables;                          // the disc's integration tables
    int widestRow = 0;                    // entries the widest row has at least
};

void PrintTo(const RowsCase& c, std::ostream* os) { *os << c.name; }

class ElementRows : public ::testing::TestWithParam<RowsCase> {};

// jacob2 evaluates again only the points a perturbation reaches and shares points that
// are one evaluation; its rows must be exactly those of a full evaluation per unknown.
TEST_P(ElementRows, MatchAFullEvaluationPerPerturbedUnknown)
{
    const RowsCase& rc = GetParam();
    const TestMesh mesh = rc.mesh();
    TestJob job = probeJob(mesh, rc.twoD, rc.residual, rc.nvar);
    job.nsub = rc.sub ? 1 : 0;
    job.nsym = 2;
    job.LMAX = 1;
    if (rc.sub) {
        Code sub(job.constants);
        rc.sub(sub);
        job.setGroup(kGroupSubVariable, sub);
    }
    const std::string text = rc.tables ? withTables(job.text(), discTables(mesh)) : job.text();
    InProcessRun run(testFolder(), text, 1 << 22);
    run.run();
    RunContext& c = *run.ctx;
    ASSERT_EQ(c.p.nn, mesh.size());
    NewtonLevel lv = levelOf(c, kGroupEquation, 0.75);
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> value(0.5, 1.5);
    for (int i = 0; i < c.p.nn * c.p.nvar; ++i) {
        lv.u1[i] = value(rng);
        const_cast<double*>(lv.u0)[i] = value(rng);
    }
    std::vector<double> F(size_t(c.p.nn * c.p.nvar)), base;
    std::vector<double> values(4096);
    std::vector<int> rows(4096), cols(4096);
    int entries = 0;
    std::int64_t widest = 0;
    for (int i = 0; i < c.p.nn; ++i) {
        const auto expected = plainRows(c, lv, i, base);
        MatrixEntries m;
        m.values = values.data();
        m.rows = rows.data();
        m.cols = cols.data();
        m.capacity = std::int64_t(values.size());
        ASSERT_TRUE(jacob2(c, lv, i, m)) << c.failureDetail;
        ASSERT_EQ(m.nz, std::int64_t(expected.size())) << "node " << i;
        for (size_t k = 0; k < expected.size(); ++k)
            EXPECT_EQ(std::make_tuple(rows[k], cols[k], values[k]), expected[k]) << "node " << i << " entry " << k;
        const double* f = c.real(c.work.ipf) + c.p.nvar * i;
        for (int e = 0; e < c.p.nvar; ++e) EXPECT_EQ(f[e], base[size_t(e)]) << "node " << i;
        entries += int(m.nz);
        widest = std::max(widest, m.nz);
    }
    EXPECT_GT(entries, c.p.nn);
    EXPECT_GE(widest, rc.widestRow);
}

INSTANTIATE_TEST_SUITE_P(
    Equations, ElementRows,
    ::testing::Values(
        RowsCase{"SecondDerivatives", [] { return squareMesh(5, 0.25, 9, true); }, true, 1,
                 [](Code& c) {
                     c.push(bc::StateT).push(bc::StateX2).push(bc::StateY2).op(bc::Add).u().op(bc::Multiply)
                         .op(bc::Subtract).push(bc::StateXY).op(bc::Add);
                 },
                 nullptr, false},
        RowsCase{"GradientOfTwoVariables", [] { return squareMesh(4, 0.2, 4); }, true, 2,
                 [](Code& c) {
                     c.push(bc::StateT).u(2).push(bc::StateX).op(bc::Multiply).op(bc::Add).push(bc::StateY2, 2)
                         .op(bc::Subtract).residual(1);
                     c.u(2).u().push(bc::StateY).op(bc::Multiply).op(bc::Subtract).x().push(bc::StateT, 2)
                         .op(bc::Multiply).op(bc::Add).residual(2);
                 },
                 nullptr, false},
        RowsCase{"CollapsedBoundary",
                 [] {
                     TestMesh m = squareMesh(5, 0.2, 2);
                     for (int& a : m.attribute) a = a > 0 ? 1000 : 0;
                     return m;
                 },
                 true, 1,
                 [](Code& c) {
                     c.c(1.0).call(bc::ATTRIBUTE).c(0.5).op(bc::Greater).u().op(bc::Multiply).push(bc::StateX2)
                         .op(bc::Add).push(bc::StateY).u().op(bc::Multiply).op(bc::Add);
                 },
                 nullptr, false},
        RowsCase{"UpwindAndAreaIntegral", [] { return discMesh(3); }, true, 1,
                 [](Code& c) {
                     c.u().c(1.0).c(1.0).c(0.5).call(bc::UPWINDX).op(bc::Add).c(1.0).c(1.0).call(bc::INTEGRAL2)
                         .u().op(bc::Multiply).op(bc::Add);
                 },
                 nullptr, true},
        RowsCase{"BoundaryIntegralThroughASubVariable", [] { return discMesh(3); }, true, 1,
                 [](Code& c) { c.push(bc::StateT).push(bc::Sub).op(bc::Subtract).push(bc::StateX2).op(bc::Add); },
                 [](Code& c) { c.c(1.0).c(1.0).call(bc::INTEGRAL1).u().op(bc::Multiply).store(bc::Sub); }, true},
        RowsCase{"SubVariableForOutputOnly", [] { return discMesh(3); }, true, 1,
                 [](Code& c) { c.push(bc::StateT).push(bc::StateY2).op(bc::Subtract); },
                 [](Code& c) { c.c(1.0).c(1.0).call(bc::INTEGRAL2).store(bc::Sub); }, true},
        RowsCase{"Line", [] { return lineMesh(9); }, false, 1,
                 [](Code& c) {
                     c.push(bc::StateT).push(bc::StateX2).op(bc::Subtract).push(bc::StateY2).u().op(bc::Multiply)
                         .op(bc::Add).push(bc::StateXY).op(bc::Add).push(bc::StateX).op(bc::Add);
                 },
                 nullptr, false},
        // The centre has 60 neighbours; its neighbours' lists reach 121 nodes.
        RowsCase{"HighValence", [] { return wheelMesh(60); }, true, 1,
                 [](Code& c) {
                     c.push(bc::StateX2).push(bc::StateY2).op(bc::Add).u().u().op(bc::Multiply).op(bc::Add);
                 },
                 nullptr, false, 101}),
    [](const auto& row) { return std::string(row.param.name); });

struct PoissonCase {
    const char* name;
    double jitter;
    int boundaryAttribute;
    double minimumRatio, maximumRatio;  // of the errors per halving of the spacing
    double finestError;                 // bound on the error on the finest mesh
};

void PrintTo(const PoissonCase& c, std::ostream* os) { *os << c.name; }

class ElementPoisson : public ::testing::TestWithParam<PoissonCase> {};

// The Poisson problem solved with the element form. With attribute 1000 the boundary rows
// are the nodes' own u = 0 and the error falls fourfold per halving; with attribute 1
// they are the weighted mean of u over the boundary nodes' fans, which holds the boundary
// values only to O(h), and the error falls twofold.
TEST_P(ElementPoisson, ErrorFallsWhenTheSpacingHalves)
{
    const PoissonCase& pc = GetParam();
    double previous = 0.0, err = 0.0;
    for (const int cells : {8, 16, 32}) {
        const TestMesh mesh = squareMesh(cells, pc.jitter, 11, pc.jitter > 0);
        InProcessRun r(testFolder() + std::to_string(cells), poissonElementJob(mesh, pc.boundaryAttribute).text(),
                       1 << 22);
        r.run();
        ASSERT_EQ(r.isolve, 0) << cells;
        EXPECT_EQ(r.istep, 2) << cells;  // linear: exact first correction
        err = poissonMaxError(mesh, [&r](int i) { return r.u(i); });
        if (previous > 0) {
            EXPECT_GT(previous / err, pc.minimumRatio) << cells;
            EXPECT_LT(previous / err, pc.maximumRatio) << cells;
        }
        previous = err;
    }
    EXPECT_LT(err, pc.finestError);
}

INSTANTIATE_TEST_SUITE_P(
    Boundaries, ElementPoisson,
    // Measured: 0.0323, 0.00804, 0.00201 (order 2.0) and 0.0424, 0.0103, 0.00195 (order
    // 2.0 to 2.4) with attribute 1000; 0.101, 0.0501, 0.0248 (order 1.0) with attribute 1.
    ::testing::Values(PoissonCase{"Collapsed", 0.0, 1000, 3.8, 4.2, 2.1e-3},
                      PoissonCase{"CollapsedJittered", 0.2, 1000, 3.5, 5.5, 2.1e-3},
                      PoissonCase{"MeanOverTheFan", 0.0, 1, 1.9, 2.1, 0.026}),
    [](const auto& row) { return std::string(row.param.name); });

// Every METHOD but 1 runs the element form; without the work arrays that the layout
// gives METHOD 2 alone, it needs none of them.
TEST(ElementForm, AnyMethodButOneIsTheElementForm)
{
    const TestMesh mesh = squareMesh(6, 0.2, 4);
    std::vector<double> solution[2];
    for (const int method : {2, 3}) {
        TestJob j = poissonElementJob(mesh);
        j.METHOD = method;
        InProcessRun r(testFolder() + std::to_string(method), j.text());
        r.run();
        ASSERT_EQ(r.isolve, 0) << method;
        EXPECT_EQ(r.ctx->p.METHOD, method);
        for (int i = 0; i < mesh.size(); ++i) solution[method - 2].push_back(r.u(i));
    }
    for (int i = 0; i < mesh.size(); ++i) EXPECT_NEAR(solution[1][size_t(i)], solution[0][size_t(i)], 1e-12) << i;
}

// A node without any element of nonzero size has no element residual: the solve fails
// (here the initial solve, E0007) and the log names the node.
TEST(ElementForm, ANodeWithoutElementsEndsTheRun)
{
    TestMesh mesh = squareMesh(2);
    // Node 10, at (2, 2), lists only itself: it lies in no triangle.
    mesh.x.push_back(2.0);
    mesh.y.push_back(2.0);
    mesh.nx.push_back(0.0);
    mesh.ny.push_back(0.0);
    mesh.attribute.push_back(0);
    mesh.lists.push_back({mesh.size()});
    mesh.flatten();
    TestJob j = poissonElementJob(mesh);
    j.IPRN = 1;
    InProcessRun r(testFolder(), j.text());
    r.run();
    EXPECT_EQ(r.isolve, 7);
    EXPECT_NE(r.file(".LOG").find("node 10 has no element of nonzero size"), std::string::npos) << r.file(".LOG");
}

}  // namespace
}  // namespace quav::solver::testing
