// The examples of the element form and the field built-ins: each document is meshed from
// its figure and compiled by qvs2dat, solved through the exported QVSolver and checked
// against its analytic answer; refinements change only the segments' divisions.
#include "boundsolver.h"
#include "platform/numfmt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using namespace quav::solver::testing;

std::string example(const std::string& name)
{
    return readText(fs::path(QUAV_SOURCE_DIR) / "examples" / name);
}

// The document with every segment divided into `division` parts (field 5 of the
// "$SEG_LINE" rows, columns 78 to 83).
std::string withDivision(const std::string& doc, int division)
{
    std::istringstream in(doc);
    std::string out, line;
    bool inSegments = false;
    while (std::getline(in, line)) {
        if (line.rfind("$SEG_LINE", 0) == 0) inSegments = true;
        else if (line.rfind("$END", 0) == 0) inSegments = false;
        else if (inSegments && line.size() > 84) line.replace(78, 6, quav::platform::format("%6d", division));
        out += line + "\n";
    }
    return out;
}

// What a run leaves: its codes, the nodes and the final values of the state and sub
// variables, node-major.
struct Solved {
    int isolve = -1, nerr = -1, nn = 0, nvar = 0, nsub = 0;
    std::vector<double> x, y, u, sub;
    fs::path dir;
};

class ElementExamples : public BoundSolver {
protected:
    static void SetUpTestSuite() { bindSolver("element_examples_config"); }

    // Meshes and compiles the document with qvs2dat and solves the job.
    Solved solve(const std::string& name, const std::string& doc)
    {
        Solved s;
        const DocumentRun r = runDocument("element_examples_" + name, doc);
        s.dir = r.dir;
        if (r.compiled != 0) return s;
        s.isolve = r.cells.isolve;
        s.nerr = r.cells.nerr;
        s.nn = r.cells.iparm0[18];
        s.nvar = r.cells.iparm0[20];
        s.nsub = r.cells.iparm0[21];
        s.x = r.take(r.cells.o[1], size_t(s.nn));
        s.y = r.take(r.cells.o[2], size_t(s.nn));
        s.u = r.take(r.cells.o[13], size_t(s.nn * s.nvar));    // ipphi1
        s.sub = r.take(r.cells.o[15], size_t(s.nn * s.nsub));  // ipsphi
        return s;
    }
};

// The unit disc of four arcs: INTEGRAL2 of 1 is the area of the mesh's inscribed polygon
// of n boundary points, n/2 sin(2 pi/n), and INTEGRAL1 of 1 its perimeter, 2n sin(pi/n),
// both within 1 % of the circle's; doubling the divisions quarters both errors.
TEST_F(ElementExamples, DiscIntegralsApproachTheCircle)
{
    const std::string doc = example("disc.QVS");
    ASSERT_FALSE(doc.empty());
    double previousArea = 0, previousRim = 0;
    for (const int division : {12, 24}) {
        const Solved s = solve("disc" + std::to_string(division), withDivision(doc, division));
        ASSERT_EQ(s.isolve, 0);
        ASSERT_EQ(s.nsub, 2);
        const double n = 4.0 * division;
        const double area = s.sub[0], rim = s.sub[1];
        for (int i = 0; i < s.nn; ++i) {
            EXPECT_EQ(s.sub[size_t(2 * i)], area) << i;
            EXPECT_EQ(s.sub[size_t(2 * i + 1)], rim) << i;
        }
        EXPECT_NEAR(area, M_PI, 0.01 * M_PI);
        EXPECT_NEAR(rim, 2 * M_PI, 0.01 * 2 * M_PI);
        EXPECT_NEAR(area, n / 2 * std::sin(2 * M_PI / n), 1e-12) << division;
        EXPECT_NEAR(rim, 2 * n * std::sin(M_PI / n), 1e-12) << division;
        if (previousArea > 0) {
            EXPECT_NEAR((M_PI - previousArea) / (M_PI - area), 4.0, 0.05);
            EXPECT_NEAR((2 * M_PI - previousRim) / (2 * M_PI - rim), 4.0, 0.05);
        }
        previousArea = area;
        previousRim = rim;
    }
}

// The records of the plain-text result file: time and the values of every node.
struct Record {
    double t = 0;
    std::vector<std::vector<double>> values;  // per node: state variables, then sub variables
};

std::vector<Record> readRecords(const fs::path& qvo)
{
    std::istringstream in(readText(qvo));
    std::string line;
    std::getline(in, line);
    int parmx = 0, parmy = 0, nvar = 0, nsub = 0, nn = 0;
    std::sscanf(line.c_str(), "%d,%d,%d,%d,%d", &parmx, &parmy, &nvar, &nsub, &nn);
    for (int i = 0; i < nn; ++i) std::getline(in, line);
    if (parmx > 0 && parmy > 0) {
        std::getline(in, line);
        const int m = std::atoi(line.c_str());
        for (int k = 0; k < m; ++k) std::getline(in, line);
    }
    std::vector<Record> records;
    while (std::getline(in, line) && !line.empty() && line != "\r") {
        Record r;
        r.t = std::strtod(line.c_str(), nullptr);
        for (int i = 0; i < nn && std::getline(in, line); ++i) {
            std::vector<double> v;
            for (int k = 0; k < nvar + nsub; ++k)
                v.push_back(std::strtod(line.substr(size_t(22 * k), 22).c_str(), nullptr));
            r.values.push_back(v);
        }
        records.push_back(r);
    }
    return records;
}

// The square filled through its inlet x = 0 (u = 1) with walls elsewhere: u depends on x
// alone, and the amount in the square is 1 - sum 8/((2n+1)^2 pi^2) exp(-(2n+1)^2 pi^2 t/4).
double filled(double t)
{
    double sum = 0;
    for (int n = 0; n < 200; ++n) {
        const double k = (2 * n + 1) * M_PI;
        sum += 8 / (k * k) * std::exp(-k * k * t / 4);
    }
    return 1 - sum;
}

TEST_F(ElementExamples, DiffusionKeepsWhatTheInletDelivers)
{
    const std::string doc = example("diffusion2d.QVS");
    ASSERT_FALSE(doc.empty());
    const Solved s = solve("diffusion", doc);
    ASSERT_EQ(s.isolve, 0);
    const auto records = readRecords(s.dir / "DOC.QVO");
    ASSERT_GE(records.size(), 21u);  // every step from t = 0 to 2
    double previous = -1, worst = 0;
    for (const Record& r : records) {
        const double total = r.values[0][1];
        for (const auto& node : r.values) EXPECT_EQ(node[1], total) << r.t;
        EXPECT_GE(total, previous) << r.t;
        if (r.t >= 0.1) worst = std::max(worst, std::fabs(total - filled(r.t)));
        previous = total;
    }
    EXPECT_LT(worst, 0.02);  // measured 0.015 (backward Euler, 100 nodes)
    EXPECT_NEAR(records.back().t, 2.0, 1e-12);
    // By t = 2 the transient is its slowest mode alone, exp(-pi^2 t / 4) (the next decays
    // nine times as fast). The fully implicit step dt = 0.02 slows it to
    // (1 + pi^2 dt / 4)^(-t / dt), 12.5 % more than exact at t = 2; the mesh moves its rate
    // by about pi^2 h^2 / 48, h^2 / (6 dt) = 0.13 of the step's share at h = 1/8. The
    // bounds are the step's error with half added: 0.0011 for the total, 0.0017 for the
    // profile (measured 0.0005 and 0.0008), where u = 1 everywhere (the steady state)
    // misses by 0.0058 and 0.0092.
    const double t = 2.0, dt = 0.02, rate = M_PI * M_PI / 4;
    const double lag = std::pow(1 + rate * dt, -t / dt) * std::exp(rate * t) - 1;
    const double slowest = std::exp(-rate * t);
    EXPECT_NEAR(records.back().values[0][1], filled(t), 1.5 * lag * 8 / (M_PI * M_PI) * slowest);
    // The last profile: u depends on x alone.
    worst = 0;
    for (int i = 0; i < s.nn; ++i) {
        double exact = 1;
        for (int n = 0; n < 50; ++n) {
            const double k = (2 * n + 1) * M_PI;
            exact -= 4 / k * std::sin(k * s.x[size_t(i)] / 2) * std::exp(-k * k * t / 4);
        }
        worst = std::max(worst, std::fabs(s.u[size_t(i)] - exact));
    }
    EXPECT_LT(worst, 1.5 * lag * 4 / M_PI * slowest);
}

double poissonError(const Solved& s)
{
    double err = 0;
    for (int i = 0; i < s.nn; ++i)
        err = std::max(err, std::fabs(s.u[size_t(i)] - std::sin(M_PI * s.x[size_t(i)]) *
                                                           std::sin(M_PI * s.y[size_t(i)])));
    return err;
}

// A mesh of the unit square as the mesher lays it out in a document: three placeholder
// grid points, then the nodes (neighbours as grid indices, own node left out), then the
// triangles; boundary nodes carry `boundaryAttribute`.
std::string squareMeshBlocks(const std::string& doc, const TestMesh& m, int boundaryAttribute)
{
    const std::string grid = gridRows(m, [&](int i) {
        const bool boundary = m.attribute[size_t(i)] > 0;
        return NodeMarks{boundary ? 2 : 1, boundary ? boundaryAttribute : 0};
    });
    return withBlock(withBlock(doc, "$GRID_POINT", grid), "$CELL_TRIANGLE", triangleRows(m));
}

// The Poisson examples in the element form, on meshes of 8, 16 and 32 cells a side laid
// into the documents (so the refinement is exact), and as the mesher meshes the figure.
TEST_F(ElementExamples, PoissonErrorFallsWhenTheSpacingHalves)
{
    struct Case {
        const char* document;
        bool toElementForm;  // switch METHOD 1 to 2
        int boundaryAttribute;
        double jitter;
        double minimumRatio, maximumRatio;  // of the errors per halving
    };
    // poisson2d_fem.QVS holds its boundary by attribute 1000: order 2 (measured 0.0323,
    // 0.00804, 0.00201 on the regular meshes). poisson2d.QVS, switched to the element form
    // as it stands, by attribute 1, which makes the boundary rows weighted means of u over
    // the boundary fans: order 1 (0.101, 0.0501, 0.0248).
    const Case cases[] = {{"poisson2d_fem.QVS", false, 1000, 0.0, 3.8, 4.2}, {"poisson2d.QVS", true, 1, 0.0, 1.9, 2.1}};
    for (const Case& c : cases) {
        std::string doc = example(c.document);
        ASSERT_FALSE(doc.empty());
        if (c.toElementForm) doc = std::regex_replace(doc, std::regex("\\$METHOD 1"), "$METHOD 2");
        double previous = 0;
        for (const int cells : {8, 16, 32}) {
            const auto mesh = squareMesh(cells, c.jitter, 11, c.jitter > 0);
            const std::string name = std::string(c.document) + std::to_string(cells) + (c.jitter > 0 ? "j" : "");
            const Solved s = solve(name, squareMeshBlocks(doc, mesh, c.boundaryAttribute));
            ASSERT_EQ(s.isolve, 0);
            ASSERT_EQ(s.nn, mesh.size());
            const double err = poissonError(s);
            if (previous > 0) {
                EXPECT_GT(previous / err, c.minimumRatio) << name;
                EXPECT_LT(previous / err, c.maximumRatio) << name;
            }
            previous = err;
        }
    }
    // Meshed from the figure's ten divisions a side (measured 0.0107).
    const Solved s = solve("poisson2d_fem_meshed", example("poisson2d_fem.QVS"));
    ASSERT_EQ(s.isolve, 0);
    EXPECT_GT(s.nn, 100);
    EXPECT_LT(poissonError(s), 0.02);
}

}  // namespace
