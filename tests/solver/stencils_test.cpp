// Stencil selection and difference weights: exactness on polynomials, the geometric
// rules, small meshes, and the linear-time selection against the full-scan transcription.
#include "elementjobs.h"
#include "meshes.h"
#include "seljnt_reference.h"
#include "solver/stencils.h"

#include <gtest/gtest.h>

#include <string>

namespace quav::solver::testing {
namespace {

// Weights of all nodes of a mesh, in arrays of their own.
struct Weights {
    // One row of six slots per node, indexed 6*i+j in every array, which is the layout
    // StencilTable and dcoef use.
    std::vector<int> size, members;
    std::vector<double> wx, wy, wxx, wyy, wxy;
    explicit Weights(int n)
        : size(size_t(n)), members(size_t(6 * n)), wx(size_t(6 * n)), wy(size_t(6 * n)), wxx(size_t(6 * n)),
          wyy(size_t(6 * n)), wxy(size_t(6 * n))
    {
    }
    // dcoef writes through this table, and the tests read the results back from these vectors.
    StencilTable table() { return {size, members, wx, wy, wxx, wyy, wxy}; }
    // sum of w[6i+j] f(member j)
    template <typename F>
    double apply(const std::vector<double>& w, int i, F&& f) const
    {
        double s = 0;
        // Only the first size[i] slots are summed, so whatever the unused slots hold never counts.
        // Members are 0-based node indices.
        for (int j = 0; j < size[size_t(i)]; ++j) s += w[size_t(6 * i + j)] * f(members[size_t(6 * i + j)]);
        return s;
    }
};

// q = 1 + 2x - 3y + 0.5x^2 + 0.7xy - 1.1y^2 and its derivatives.
struct Quadratic {
    double operator()(double x, double y) const { return 1 + 2 * x - 3 * y + 0.5 * x * x + 0.7 * x * y - 1.1 * y * y; }
    double dx(double x, double y) const { return 2 + x + 0.7 * y; }
    double dy(double x, double y) const { return -3 + 0.7 * x - 2.2 * y; }
    // The second derivatives are constants, so a stencil that is exact for quadratics must give
    // these values at every node.
    static constexpr double dxx = 1.0, dyy = -2.2, dxy = 0.7;
};

int nodeAt(const TestMesh& m, double x, double y)
{
    for (int i = 0; i < m.size(); ++i)
        if (std::fabs(m.x[size_t(i)] - x) < 1e-12 && std::fabs(m.y[size_t(i)] - y) < 1e-12) return i;
    return -1;
}

TEST(Stencils, SquareGridInteriorKeepsSixPointsThatAreExactForQuadratics)
{
    const TestMesh m = squareMesh(4);
    const NodeMesh view = m.view();
    // On the four-cell unit square this is the centre node, well away from the boundary.
    const int node = nodeAt(m, 0.5, 0.5);
    StencilSelector selector(view);
    SeljntWork w;
    int size = 0, members[6];
    seljnt(selector, node, size, members, w);
    ASSERT_EQ(size, 6);
    EXPECT_NEAR(w.D, 4.0, 1e-12);  // four axis neighbours and one diagonal

    Weights weights(m.size());
    // Method 1 is the method whose boundary nodes keep the five-point polygon gradient in the
    // boundary test below.
    dcoef(view, weights.table(), 1);
    const Quadratic q;
    const auto f = [&](int j) { return q(m.x[size_t(j)], m.y[size_t(j)]); };
    // Every interior node of this mesh has a six-point stencil.
    for (int i = 0; i < m.size(); ++i) {
        // Nodes with a nonzero attribute are boundary nodes, which get other stencils.
        if (m.attribute[size_t(i)] != 0) continue;
        ASSERT_EQ(weights.size[size_t(i)], 6) << i;
        const double x = m.x[size_t(i)], y = m.y[size_t(i)];
        EXPECT_NEAR(weights.apply(weights.wx, i, f), q.dx(x, y), 1e-10) << i;
        EXPECT_NEAR(weights.apply(weights.wy, i, f), q.dy(x, y), 1e-10) << i;
        // The second-derivative weights grow like 1/h², so rounding error is larger here and the
        // tolerance is looser than for the gradients.
        EXPECT_NEAR(weights.apply(weights.wxx, i, f), q.dxx, 1e-9) << i;
        EXPECT_NEAR(weights.apply(weights.wyy, i, f), q.dyy, 1e-9) << i;
        EXPECT_NEAR(weights.apply(weights.wxy, i, f), q.dxy, 1e-9) << i;
    }
}

TEST(Stencils, JitteredMeshesStayExactForQuadraticsWhereverSixPointsAreKept)
{
    for (unsigned seed = 1; seed <= 4; ++seed) {
        // The mesh has 9 cells a side, 30% jitter and a seed per pass, and alternates its
        // diagonals on even seeds.
        const TestMesh m = squareMesh(9, 0.3, seed, seed % 2 == 0);
        Weights weights(m.size());
        dcoef(m.view(), weights.table(), 1);
        const Quadratic q;
        const auto f = [&](int j) { return q(m.x[size_t(j)], m.y[size_t(j)]); };
        int six = 0;
        for (int i = 0; i < m.size(); ++i) {
            // Only six-point stencils can be exact for quadratics, so fallback nodes are skipped.
            // The count checked below keeps the test from passing on too few nodes.
            if (m.attribute[size_t(i)] != 0 || weights.size[size_t(i)] != 6) continue;
            ++six;
            EXPECT_NEAR(weights.apply(weights.wxx, i, f), q.dxx, 1e-7) << seed << " " << i;
            EXPECT_NEAR(weights.apply(weights.wyy, i, f), q.dyy, 1e-7) << seed << " " << i;
            EXPECT_NEAR(weights.apply(weights.wxy, i, f), q.dxy, 1e-7) << seed << " " << i;
            EXPECT_NEAR(weights.apply(weights.wx, i, f), q.dx(m.x[size_t(i)], m.y[size_t(i)]), 1e-8);
        }
        EXPECT_GT(six, 40) << seed;
    }
}

// A linear function and its gradient.
double linear(double x, double y) { return 2.0 + 3.0 * x - 5.0 * y; }

TEST(Stencils, BoundaryNodeWithFiveListEntriesTakesThePolygonGradientUnlessElementForm)
{
    const TestMesh m = squareMesh(4);
    // This is the midpoint of the bottom edge. Its list begins with the node itself, as lists do
    // (see lineOfNodes), so five entries mean four neighbours.
    const int node = nodeAt(m, 0.5, 0.0);
    ASSERT_EQ(m.lists[size_t(node)].size(), 5u);
    const auto f = [&](int j) { return linear(m.x[size_t(j)], m.y[size_t(j)]); };
    for (const int method : {1, 2}) {
        Weights w(m.size());
        dcoef(m.view(), w.table(), method);
        SCOPED_TRACE(method);
        // Method 1 uses all five listed nodes and method 2 three points. Either one gives the
        // exact gradient of a linear function, and neither gives any second-derivative weight at
        // this boundary node.
        EXPECT_EQ(w.size[size_t(node)], method == 1 ? 5 : 3);
        EXPECT_NEAR(w.apply(w.wx, node, f), 3.0, 1e-12);
        EXPECT_NEAR(w.apply(w.wy, node, f), -5.0, 1e-12);
        for (int j = 0; j < 6; ++j) {
            EXPECT_EQ(w.wxx[size_t(6 * node + j)], 0.0);
            EXPECT_EQ(w.wyy[size_t(6 * node + j)], 0.0);
            EXPECT_EQ(w.wxy[size_t(6 * node + j)], 0.0);
        }
        if (method == 1) {
            // List entries are 1-based, so each member is its entry minus one.
            for (int j = 0; j < 5; ++j) EXPECT_EQ(w.members[size_t(6 * node + j)], m.lists[size_t(node)][size_t(j)] - 1);
        }
    }
}

// A boundary node with six neighbours in a half fan (seven list entries).
TestMesh halfFan()
{
    TestMesh m;
    m.x = {0.0};
    m.y = {0.0};
    for (int k = 0; k < 6; ++k) {
        // Six points on the upper unit semicircle at steps of π/5, from angle 0 to π, around the
        // centre at the origin.
        const double a = M_PI * k / 5.0;
        m.x.push_back(std::cos(a));
        m.y.push_back(std::sin(a));
    }
    std::vector<bool> boundary(7, true);
    for (int k = 0; k < 7; ++k) {
        const double len = std::hypot(m.x[size_t(k)], m.y[size_t(k)]);
        // The centre's normal points straight down (0, -1); every rim point's normal is radial.
        m.nx.push_back(k == 0 ? 0.0 : m.x[size_t(k)] / len);
        m.ny.push_back(k == 0 ? -1.0 : m.y[size_t(k)] / len);
        m.attribute.push_back(1);
    }
    // Five triangles fan out from the centre, so buildLists gives it a list of itself and six
    // neighbours.
    for (int k = 1; k < 6; ++k) m.triangles.push_back({0, k, k + 1});
    buildLists(m, boundary);
    return m;
}

TEST(Stencils, BoundaryNodeWithSevenListEntriesTakesThreePointsForEitherMethod)
{
    const TestMesh m = halfFan();
    ASSERT_EQ(m.lists[0].size(), 7u);
    const auto f = [&](int j) { return linear(m.x[size_t(j)], m.y[size_t(j)]); };
    for (const int method : {1, 2}) {
        Weights w(m.size());
        dcoef(m.view(), w.table(), method);
        EXPECT_EQ(w.size[0], 3);
        // The three points are the centre and the first two neighbours on its list.
        EXPECT_EQ(w.members[1], m.lists[0][1] - 1);
        EXPECT_EQ(w.members[2], m.lists[0][2] - 1);
        EXPECT_NEAR(w.apply(w.wx, 0, f), 3.0, 1e-12);
        EXPECT_NEAR(w.apply(w.wy, 0, f), -5.0, 1e-12);
    }
}

// Nodes on a line, plus optionally one node off it that the centre node lists last.
TestMesh lineOfNodes(int n, bool withOffNode)
{
    TestMesh m;
    for (int i = 0; i < n; ++i) {
        // For n = 9 the x coordinates run from -4 to 4, so the centre node 4 sits at x = 0. The
        // off node, index 9, sits at (0, 7).
        m.x.push_back(i - n / 2);
        m.y.push_back(0.0);
    }
    if (withOffNode) {
        m.x.push_back(0.0);
        m.y.push_back(7.0);
    }
    const int total = int(m.x.size());
    m.nx.assign(size_t(total), 0.0);
    m.ny.assign(size_t(total), 0.0);
    m.attribute.assign(size_t(total), 0);
    for (int i = 0; i < n; ++i) {
        // Lists are 1-based and start with the node itself, then the left and right neighbours
        // where they exist.
        std::vector<int> l{i + 1};
        if (i > 0) l.push_back(i);
        if (i + 1 < n) l.push_back(i + 2);
        if (withOffNode && i == n / 2) l.push_back(n + 1);
        m.lists.push_back(l);
    }
    // The off node lists only itself and the centre.
    if (withOffNode) m.lists.push_back({n + 1, n / 2 + 1});
    m.flatten();
    return m;
}

TEST(Stencils, CollinearNeighbourhoodFallsBackToThreePointsOrToTheNodeAlone)
{
    {
        const TestMesh m = lineOfNodes(9, false);
        StencilSelector selector(m.view());
        SeljntWork w;
        int size = 0, members[6];
        seljnt(selector, 4, size, members, w);
        // Every candidate lies on the line, so the determinant is zero. With no point off the line
        // the fallback keeps the node alone.
        EXPECT_EQ(w.D, 0.0);
        EXPECT_EQ(size, 1);  // nothing anywhere off the line
        EXPECT_EQ(members[0], 4);
    }
    {
        const TestMesh m = lineOfNodes(9, true);
        StencilSelector selector(m.view());
        SeljntWork w;
        int size = 0, members[6];
        seljnt(selector, 4, size, members, w);
        ASSERT_EQ(size, 3);
        EXPECT_EQ(members[1], 3);  // the first neighbour of the list
        EXPECT_EQ(members[2], 9);  // the one listed node off the line
        Weights weights(m.size());
        dcoef(m.view(), weights.table(), 1);
        const auto f = [&](int j) { return linear(m.x[size_t(j)], m.y[size_t(j)]); };
        // The points (0,0), (-1,0) and (0,7) pin down the gradient. The y part can only come from
        // the off node.
        EXPECT_NEAR(weights.apply(weights.wy, 4, f), -5.0, 1e-12);
    }
}

TEST(Stencils, MeshesSmallerThanTheCandidatePositionsAreHandled)
{
    // 4, 6 and 12 nodes: fewer than six, exactly six, fewer than twenty.
    for (const int cells : {1, 2, 3}) {
        const TestMesh m = cells == 2 ? squareMesh(2, 0.0, 1, false, 1) : squareMesh(cells);
        const int n = m.size();
        Weights w(n);
        dcoef(m.view(), w.table(), 1);
        const auto f = [&](int j) { return linear(m.x[size_t(j)], m.y[size_t(j)]); };
        for (int i = 0; i < n; ++i) {
            const ReferenceSelection ref = seljntFullScan(m.view(), i);
            // The full scan ranks at most n positions, so meshes below twenty nodes must not read
            // past the end.
            EXPECT_LE(int(ref.ranked.size()), n);
            EXPECT_GE(w.size[size_t(i)], 3) << n << " " << i;
            EXPECT_NEAR(w.apply(w.wx, i, f), 3.0, 1e-9) << n << " " << i;
            EXPECT_NEAR(w.apply(w.wy, i, f), -5.0, 1e-9) << n << " " << i;
        }
    }
    // A node whose list holds only itself still finds its plane among the nearest nodes.
    TestMesh m = squareMesh(1);
    // The node's list now holds only itself (entry 1 is node 0), so the first neighbour must come
    // from the ranking instead.
    m.lists[0] = {1};
    m.flatten();
    Weights w(m.size());
    dcoef(m.view(), w.table(), 1);
    // In the fallback the second point is the second ranked candidate, and the third is the first
    // ranked point off their line.
    EXPECT_EQ(w.size[0], 3);
    const auto f = [&](int j) { return linear(m.x[size_t(j)], m.y[size_t(j)]); };
    EXPECT_NEAR(w.apply(w.wx, 0, f), 3.0, 1e-12);
}

TEST(Stencils, OneDimensionalWeightsOnEqualSpacing)
{
    const TestMesh m = lineMesh(5);
    Weights w(5);
    dcoef1(m.view(), true, w.table());
    // Five nodes over the unit interval give a spacing of 0.25.
    const double h = 0.25;
    // Interior node 2: members (2, 1, 3).
    EXPECT_EQ(w.size[2], 3);
    // Node 2's slots start at 6*2 = 12: the node first, then its left and right neighbours.
    EXPECT_EQ(w.members[12], 2);
    EXPECT_EQ(w.members[13], 1);
    EXPECT_EQ(w.members[14], 3);
    EXPECT_NEAR(w.wx[12], 0.0, 1e-12);
    // The central difference gives ∓1/(2h) = ∓2 on the neighbours and 0 on the node itself.
    EXPECT_NEAR(w.wx[13], -1.0 / (2 * h), 1e-12);
    EXPECT_NEAR(w.wx[14], 1.0 / (2 * h), 1e-12);
    // The second difference gives 1/h² = 16 on each neighbour and -32 on the node.
    EXPECT_NEAR(w.wxx[12], -2.0 / (h * h), 1e-9);
    EXPECT_NEAR(w.wxx[13], 1.0 / (h * h), 1e-9);
    EXPECT_NEAR(w.wxx[14], 1.0 / (h * h), 1e-9);
}

TEST(Stencils, OneDimensionalWeightsAreExactForQuadraticsOnAGradedLine)
{
    // Graded spacing; both coordinates, ends included.
    for (const bool alongX : {true, false}) {
        TestMesh m = lineMesh(7);
        for (int i = 0; i < 7; ++i) {
            // The spacing (i/6)^1.4 is uneven and denser near 0, so equal-spacing formulas would
            // fail here.
            const double s = std::pow(i / 6.0, 1.4);
            m.x[size_t(i)] = alongX ? s : 0.0;
            m.y[size_t(i)] = alongX ? 0.0 : s;
        }
        Weights w(7);
        dcoef1(m.view(), alongX, w.table());
        const auto& c = alongX ? m.x : m.y;
        const auto q = [&](int j) { return 1.0 - 2.0 * c[size_t(j)] + 3.0 * c[size_t(j)] * c[size_t(j)]; };
        const auto& first = alongX ? w.wx : w.wy;
        const auto& second = alongX ? w.wxx : w.wyy;
        // The second-derivative slot of the other axis, like wxy, is expected to act as a
        // first-derivative weight: on 4c it must give 4.
        const auto& backward = alongX ? w.wyy : w.wxx;
        const auto lin = [&](int j) { return 4.0 * c[size_t(j)]; };
        for (int i = 0; i < 7; ++i) {
            SCOPED_TRACE(std::to_string(alongX) + " node " + std::to_string(i));
            // The derivative of 1 - 2c + 3c² is -2 + 6c and its second derivative is 6, checked at
            // the ends too.
            EXPECT_NEAR(w.apply(first, i, q), -2.0 + 6.0 * c[size_t(i)], 1e-10);
            EXPECT_NEAR(w.apply(second, i, q), 6.0, 1e-8);
            EXPECT_NEAR(w.apply(backward, i, lin), 4.0, 1e-10);
            EXPECT_NEAR(w.apply(w.wxy, i, lin), 4.0, 1e-10);
        }
    }
}

TEST(Stencils, NoCoordinateGivesTheFirstNodeItself)
{
    Weights w(1);
    dcoef0(w.table());
    // With no coordinate the table has one slot, the first node. It has weight 1 in wx, wy, wxx
    // and wyy and 0 in wxy.
    EXPECT_EQ(w.size[0], 1);
    EXPECT_EQ(w.wx[0], 1.0);
    EXPECT_EQ(w.wy[0], 1.0);
    EXPECT_EQ(w.wxx[0], 1.0);
    EXPECT_EQ(w.wyy[0], 1.0);
    EXPECT_EQ(w.wxy[0], 0.0);
}

struct SelectionCase {
    const char* name;
    int cells, cellsY;
    double jitter;
    unsigned seed;
    // The name becomes the test's suffix through the lambda at the end of
    // INSTANTIATE_TEST_SUITE_P.
    bool alternate;
};

class SelectionAgainstFullScan : public ::testing::TestWithParam<SelectionCase> {};

TEST_P(SelectionAgainstFullScan, GivesTheSameRankingAndStencils)
{
    const SelectionCase& c = GetParam();
    const TestMesh m = squareMesh(c.cells, c.jitter, c.seed, c.alternate, c.cellsY);
    const NodeMesh view = m.view();
    StencilSelector selector(view);
    SeljntWork w;
    for (int i = 0; i < m.size(); ++i) {
        const ReferenceSelection ref = seljntFullScan(view, i);
        std::vector<Candidate> ranked;
        selector.rank(i, ranked);
        ASSERT_EQ(ranked.size(), ref.ranked.size()) << i;
        for (size_t k = 0; k < ref.ranked.size(); ++k) {
            // The position and the ring label must both match, so ties in distance have to be
            // ordered as the full scan orders them.
            ASSERT_EQ(ranked[k].node, ref.ranked[k].node) << "node " << i << " position " << k;
            ASSERT_EQ(ranked[k].ring, ref.ranked[k].ring) << "node " << i << " position " << k;
        }
        // Ranked in two goes, as seljnt does, the ranking is the same.
        selector.rank(i, ranked, 6);
        ASSERT_EQ(ranked.size(), std::min<size_t>(6, ref.ranked.size())) << i;
        selector.rankRest(ranked);
        ASSERT_EQ(ranked.size(), ref.ranked.size()) << i;
        for (size_t k = 0; k < ref.ranked.size(); ++k) ASSERT_EQ(ranked[k].node, ref.ranked[k].node) << i;
        int size = 0, members[6];
        seljnt(selector, i, size, members, w);
        ASSERT_GE(w.candidates.size(), std::min<size_t>(6, ref.ranked.size())) << i;
        // seljnt may stop ranking early, but whatever it ranked must be a prefix of the full scan.
        for (size_t k = 0; k < w.candidates.size(); ++k) ASSERT_EQ(w.candidates[k].node, ref.ranked[k].node) << i;
        ASSERT_EQ(size, ref.size) << i;
        for (int k = 0; k < size; ++k) ASSERT_EQ(members[k], ref.members[k]) << "node " << i << " member " << k;
        if (size == 6) {
            // D is compared exactly, so the selector must compute the same determinant with the
            // same operations. It is compared only for six-point results, because the reference
            // also stores D for nodes that then fall back.
            ASSERT_EQ(w.D, ref.D) << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Meshes, SelectionAgainstFullScan,
    ::testing::Values(SelectionCase{"RegularWithTies", 14, -1, 0.0, 1, false},
                      SelectionCase{"AlternatingDiagonals", 13, -1, 0.0, 1, true},
                      SelectionCase{"Jittered", 12, -1, 0.35, 7, false},
                      SelectionCase{"JitteredAlternating", 11, -1, 0.4, 3, true},
                      SelectionCase{"StripBeyondRingThree", 60, 1, 0.0, 1, false},
                      SelectionCase{"JitteredStrip", 50, 2, 0.3, 5, true},
                      SelectionCase{"Wide", 40, 3, 0.0, 1, true},
                      SelectionCase{"Tiny", 2, 1, 0.0, 1, false},
                      SelectionCase{"Small", 3, 2, 0.2, 9, false}),
    [](const auto& row) { return std::string(row.param.name); });

// Threads share the nodes out and each ranks its own: the tables must be those of one
// thread, on a mesh large enough to give every thread boundary nodes and far candidates,
// and around a node whose fan is far larger than a neighbourhood usually is.
TEST(Stencils, ThreadsAndLargeFansGiveTheSameStencils)
{
    for (const TestMesh& m : {squareMesh(45, 0.3, 11, true), wheelMesh(150)}) {
        const NodeMesh view = m.view();
        for (const int method : {1, 2}) {
            Weights one(m.size()), three(m.size());
            // The last argument is the thread count. The results are compared for exact equality,
            // so no node's stencil may depend on how the nodes are split among threads.
            dcoef(view, one.table(), method, 1);
            dcoef(view, three.table(), method, 3);
            EXPECT_EQ(three.size, one.size);
            EXPECT_EQ(three.members, one.members);
            for (const auto& [a, b] : {std::pair{&one.wx, &three.wx}, {&one.wy, &three.wy}, {&one.wxx, &three.wxx},
                                       {&one.wyy, &three.wyy}, {&one.wxy, &three.wxy}})
                EXPECT_EQ(*b, *a);
        }
    }
    // The wheel's centre has every spoke in ring 1: its ranking against the full scan.
    const TestMesh wheel = wheelMesh(150);
    const NodeMesh view = wheel.view();
    StencilSelector selector(view);
    // Nodes 0, 1 and 151 of the 150-spoke wheel, ranked by both StencilSelector and the full scan.
    for (const int i : {0, 1, 151}) {
        std::vector<Candidate> ranked;
        selector.rank(i, ranked);
        const ReferenceSelection ref = seljntFullScan(view, i);
        ASSERT_EQ(ranked.size(), ref.ranked.size()) << i;
        for (size_t k = 0; k < ranked.size(); ++k) EXPECT_EQ(ranked[k].node, ref.ranked[k].node) << i << " " << k;
    }
}

}  // namespace
}  // namespace quav::solver::testing
