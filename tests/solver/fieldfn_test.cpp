// The field built-ins: line, boundary and area integrals of known functions, upwind
// derivatives and their choice of points, and numbers out of range as evaluation errors.
#include "machine.h"
#include "meshes.h"
#include "solver/fieldfn.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <vector>

namespace quav::solver::testing {
namespace {

// Values of one function at the coordinates s, as variable 2 of two (variable 1 holds
// garbage, so a wrong column shows).
std::vector<double> secondOfTwo(const std::vector<double>& s, const std::function<double(double)>& f)
{
    std::vector<double> v;
    for (const double x : s) {
        v.push_back(1e6 + x);
        v.push_back(f(x));
    }
    return v;
}

struct LineIntegralCase {
    const char* name;
    std::vector<double> s;
    std::function<double(double)> f;
    double a, b;
    // INTEGRAL and INTEGRAL0: none for an evaluation error, NaN for not checked.
    std::optional<double> quadratic, linear;
};

void PrintTo(const LineIntegralCase& c, std::ostream* os) { *os << c.name; }

const std::vector<double> kOdd{0.0, 0.1, 0.35, 0.6, 1.0};
const std::vector<double> kEven{-1.0, -0.5, 0.0, 0.2, 0.7, 1.0};
const auto square = [](double x) { return 3 * x * x - x + 2; };
const auto line = [](double x) { return 4 * x - 1; };
// Integrals from a to b of the two functions.
double squareFrom(double a, double b) { return (b * b * b - a * a * a) - (b * b - a * a) / 2 + 2 * (b - a); }
double lineFrom(double a, double b) { return 2 * (b * b - a * a) - (b - a); }

class LineIntegrals : public ::testing::TestWithParam<LineIntegralCase> {};

TEST_P(LineIntegrals, MatchTheExactIntegral)
{
    const LineIntegralCase& c = GetParam();
    const auto values = secondOfTwo(c.s, c.f);
    const int n = int(c.s.size());
    const FieldValue q = sigma(values, 2, 2, n, c.s, c.a, c.b);
    const FieldValue l = sigma0(values, 2, 2, n, c.s, c.a, c.b);
    for (const auto& [got, expected] : {std::pair{q, c.quadratic}, std::pair{l, c.linear}}) {
        if (expected && std::isnan(*expected)) continue;
        ASSERT_EQ(got.has_value(), expected.has_value());
        if (got) {
            EXPECT_NEAR(*got, *expected, 1e-13);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LineIntegrals,
    ::testing::Values(
        // A quadratic is exact over panels of two intervals, and over the last interval of
        // an even count too; a linear function is exact for both.
        LineIntegralCase{"QuadraticOddCount", kOdd, square, 0.0, 1.0, squareFrom(0, 1), NAN},
        LineIntegralCase{"QuadraticEvenCount", kEven, square, -1.0, 1.0, squareFrom(-1, 1), NAN},
        LineIntegralCase{"QuadraticInsidePanels", kEven, square, -0.8, 0.9, squareFrom(-0.8, 0.9), NAN},
        LineIntegralCase{"LinearOdd", kOdd, line, 0.05, 0.95, lineFrom(0.05, 0.95), lineFrom(0.05, 0.95)},
        LineIntegralCase{"LinearEven", kEven, line, -2.0, 0.3, lineFrom(-1, 0.3), lineFrom(-1, 0.3)},
        // Reversed bounds: the negative integral with INTEGRAL, 0 with INTEGRAL0.
        LineIntegralCase{"Reversed", kOdd, line, 0.9, 0.2, -lineFrom(0.2, 0.9), 0.0},
        LineIntegralCase{"EqualBounds", kOdd, square, 0.4, 0.4, 0.0, 0.0},
        LineIntegralCase{"OutsideTheLine", kOdd, square, 1.5, 3.0, 0.0, 0.0},
        LineIntegralCase{"TwoNodes", {0.0, 2.0}, line, 0.5, 1.5, lineFrom(0.5, 1.5), lineFrom(0.5, 1.5)},
        LineIntegralCase{"OneNode", {0.0}, line, -1.0, 1.0, 0.0, 0.0},
        // Coincident abscissae in a panel that [a, b] reaches give no quadratic; the linear
        // rule skips the empty interval.
        LineIntegralCase{"CoincidentAbscissae", {0.0, 0.5, 0.5, 0.8, 1.0}, line, 0.0, 1.0, std::nullopt,
                         lineFrom(0, 1)}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(LineIntegrals, AVariableOrANodeCountOutOfRangeIsAnError)
{
    const auto values = secondOfTwo(kOdd, line);
    for (const int k : {0, 3})
        EXPECT_FALSE(sigma(values, 2, k, 5, kOdd, 0, 1).has_value()) << k;
    EXPECT_FALSE(sigma0(values, 2, 2, 6, kOdd, 0, 1).has_value());
    EXPECT_FALSE(sigma(values, 3, 2, 5, kOdd, 0, 1).has_value());  // values too short for 3 per node
}

// Nodes: a unit square's corners (0..3), and two points further away (4, 5).
const std::vector<double> kX{0, 1, 1, 0, 0, 0}, kY{0, 0, 1, 1, 5, 6};

TEST(BoundaryIntegral, FollowsEachChainAndNeverItsGaps)
{
    // Chain 1: 1 -> 2 -> 3 (ends negated), chain 2: 5 -> 6.
    const std::vector<int> table{1, 2, -3, 5, 6};
    const std::vector<double> ones(6, 1.0);
    EXPECT_DOUBLE_EQ(*sigma1(ones, 1, 1, kX, kY, table), 3.0);
    // The trapezoidal rule is exact for x + 2y along straight edges.
    std::vector<double> f;
    for (size_t i = 0; i < kX.size(); ++i) f.push_back(kX[i] + 2 * kY[i]);
    EXPECT_DOUBLE_EQ(*sigma1(f, 1, 1, kX, kY, table), 0.5 + 2.0 + 11.0);
    EXPECT_DOUBLE_EQ(*sigma1(ones, 1, 1, kX, kY, std::vector<int>{3}), 0.0);
    EXPECT_DOUBLE_EQ(*sigma1(ones, 1, 1, kX, kY, std::vector<int>{}), 0.0);
}

TEST(AreaIntegral, IsAreaTimesTheMeanOfTheVertexValues)
{
    std::vector<double> f;  // linear: the mean of the vertices is the exact mean
    for (size_t i = 0; i < kX.size(); ++i) f.push_back(1 + kX[i] - 3 * kY[i]);
    const std::vector<int> unitSquare{1, 2, 3, 1, 3, 4};
    EXPECT_DOUBLE_EQ(*integral2(f, 1, 1, kX, kY, unitSquare), 1 + 0.5 - 1.5);
    const std::vector<int> clockwise{3, 2, 1};
    EXPECT_DOUBLE_EQ(*integral2(f, 1, 1, kX, kY, clockwise), 0.5 * (-1 + 2 + 1) / 3.0);
    EXPECT_DOUBLE_EQ(*integral2(f, 1, 1, kX, kY, std::vector<int>{}), 0.0);
}

TEST(IntegrationTables, BadNumbersAreErrorsNeverReads)
{
    const std::vector<double> ones(6, 1.0);
    const std::vector<int> ends{3, 3, 6}, items{1, 2, 3, 4, 5, 6};
    struct Case {
        int t;
        size_t entries;  // of the table, or SIZE_MAX for no table
    };
    for (const Case c : {Case{1, 3}, Case{2, 0}, Case{3, 3}, Case{0, SIZE_MAX}, Case{4, SIZE_MAX}}) {
        const auto e = integrationTable(ends, items, c.t);
        ASSERT_EQ(e.has_value(), c.entries != SIZE_MAX) << c.t;
        if (e) {
            EXPECT_EQ(e->size(), c.entries) << c.t;
        }
    }
    EXPECT_FALSE(integrationTable(std::vector<int>{7}, items, 1).has_value());  // ends beyond the items
    for (const std::vector<int>& bad : {std::vector<int>{1, 7}, std::vector<int>{1, 0}, std::vector<int>{-7, 1, 0},
                                        std::vector<int>{1, int(0x80000000)}})
        EXPECT_FALSE(sigma1(ones, 1, 1, kX, kY, bad).has_value()) << bad[1];
    for (const std::vector<int>& bad : {std::vector<int>{1, 2, 7}, std::vector<int>{0, 1, 2}, std::vector<int>{1, 2}})
        EXPECT_FALSE(integral2(ones, 1, 1, kX, kY, bad).has_value()) << bad.size();
    EXPECT_FALSE(integral2(ones, 1, 2, kX, kY, std::vector<int>{1, 2, 3}).has_value());  // no variable 2
    EXPECT_FALSE(attrib(1, 0, 6, 0, 0, kX, kY, 6).has_value());
    EXPECT_FALSE(attrib(1, 0, -1, 0, 0, kX, kY, 6).has_value());
}

// The unit square meshed 4 x 4; node 12 is its centre.
struct Grid {
    TestMesh m = squareMesh(4);
    std::vector<double> values;
    UpwindPoints points;

    explicit Grid(const std::function<double(double, double)>& f)
    {
        for (int i = 0; i < m.size(); ++i) values.push_back(f(m.x[size_t(i)], m.y[size_t(i)]));
    }
    FieldValue at(int node, double vx, double vy, bool yDerivative)
    {
        return upwind(points, values, 1, m.lists[size_t(node)], m.x, m.y, 1, vx, vy, node, m.nx[size_t(node)],
                      m.ny[size_t(node)], yDerivative);
    }
};

TEST(Upwind, TakesTheSectorThatHoldsTheUpstreamDirection)
{
    Grid g([](double x, double y) { return x * x + y; });
    const int centre = 12;
    ASSERT_EQ(g.m.x[centre], 0.5);
    const auto offset = [&](int p) { return std::pair{g.m.x[size_t(p)] - 0.5, g.m.y[size_t(p)] - 0.5}; };
    for (int k = 0; k < 16; ++k) {
        const double angle = 2 * M_PI * (k + 0.3) / 16, vx = std::cos(angle), vy = std::sin(angle);
        ASSERT_TRUE(g.at(centre, vx, vy, false).has_value());
        EXPECT_EQ(g.points.p0, centre);
        // -v lies between the directions to P1 and P2.
        const auto [x1, y1] = offset(g.points.p1);
        const auto [x2, y2] = offset(g.points.p2);
        const double turn = x1 * y2 - y1 * x2;
        EXPECT_GE((x1 * -vy - y1 * -vx) * turn, 0.0) << k;
        EXPECT_GE((-vx * y2 - -vy * x2) * turn, 0.0) << k;
    }
    // Straight along x: the neighbour behind, and one beside it on that side or across.
    ASSERT_TRUE(g.at(centre, 1.0, 0.0, false).has_value());
    EXPECT_LE(std::max(g.m.x[size_t(g.points.p1)], g.m.x[size_t(g.points.p2)]), 0.5);
    EXPECT_LT(std::min(g.m.x[size_t(g.points.p1)], g.m.x[size_t(g.points.p2)]), 0.5);
    // The backward difference of x^2 from the upstream side.
    EXPECT_NEAR(*g.at(centre, 1.0, 0.0, false), 0.75, 1e-12);
    EXPECT_NEAR(*g.at(centre, -1.0, 0.0, false), 1.25, 1e-12);
    EXPECT_NEAR(*g.at(centre, 1.0, 0.0, true), 1.0, 1e-12);
}

TEST(Upwind, IsExactForAPlaneAtEveryNodeAndVelocity)
{
    Grid g([](double x, double y) { return 2 - 3 * x + 5 * y; });
    for (int i = 0; i < g.m.size(); ++i)
        for (const auto& [vx, vy] :
             {std::pair{1.0, 0.0}, std::pair{-0.2, 0.7}, std::pair{0.0, -1.0}, std::pair{0.0, 0.0}}) {
            const FieldValue dx = g.at(i, vx, vy, false), dy = g.at(i, vx, vy, true);
            ASSERT_TRUE(dx && dy) << i;
            EXPECT_NEAR(*dx, -3.0, 1e-12) << i;
            EXPECT_NEAR(*dy, 5.0, 1e-12) << i;
        }
}

TEST(Upwind, ZeroVelocityTakesTheNodesOwnDefaultPoints)
{
    Grid g([](double x, double y) { return x * y; });
    const auto& centre = g.m.lists[12];
    // Another node first, with a velocity: its points must not carry over.
    ASSERT_TRUE(g.at(6, 1.0, 1.0, false).has_value());
    ASSERT_TRUE(g.at(12, 0.0, 0.0, false).has_value());
    EXPECT_EQ(g.points.p0, 12);
    EXPECT_EQ(g.points.p1, centre.back() - 1);  // the last neighbour ...
    EXPECT_EQ(g.points.p2, centre[1] - 1);      // ... and the first
    // On the boundary: the last two neighbours.
    const auto& bottom = g.m.lists[2];
    ASSERT_TRUE(g.at(2, 0.0, 0.0, false).has_value());
    EXPECT_EQ(g.points.p1, bottom[bottom.size() - 2] - 1);
    EXPECT_EQ(g.points.p2, bottom.back() - 1);
}

TEST(Upwind, AtTheBoundaryTakesTheUpstreamEndOfTheList)
{
    Grid g([](double x, double) { return x * x; });
    const int bottom = 2;  // (0.5, 0): its list runs from (0.75, 0) round to (0.25, 0)
    ASSERT_EQ(g.m.y[bottom], 0.0);
    // Flow along the wall: upstream is the side it comes from.
    ASSERT_TRUE(g.at(bottom, 1.0, 0.0, false).has_value());
    EXPECT_LT(g.m.x[size_t(g.points.p1)] + g.m.x[size_t(g.points.p2)], 1.0);
    ASSERT_TRUE(g.at(bottom, -1.0, 0.0, false).has_value());
    EXPECT_GT(g.m.x[size_t(g.points.p1)] + g.m.x[size_t(g.points.p2)], 1.0);
}

TEST(Upwind, FindsTheSectorWhenTheDotProductRoundsAboveOne)
{
    // The unit vector of (2.62, 1.21) has a dot product with itself of 1 + 2^-52: the
    // upstream direction lies exactly on the first neighbour.
    const std::vector<double> x{0.0, 2.62, -1.0, 0.5}, y{0.0, 1.21, 1.0, -2.0};
    const std::vector<int> list{1, 2, 3, 4};
    EXPECT_EQ(getupw(list, x, y, -2.62, -1.21), 1);
    EXPECT_EQ(getupw(list, x, y, 0.0, 0.0), 0);
    EXPECT_EQ(getupw(std::vector<int>{1, 2}, x, y, 1.0, 0.0), 0);
    EXPECT_EQ(getupw(std::vector<int>{1, 2, 9}, x, y, 1.0, 0.0), 0);
}

TEST(Upwind, DegenerateOrOutOfRangeInputIsAnError)
{
    UpwindPoints points;
    const std::vector<double> x{0, 1, 2, 0}, y{0, 0, 0, 1}, values{1, 2, 3, 4};
    // Three points on one line.
    EXPECT_FALSE(upwind(points, values, 1, std::vector<int>{1, 2, 3}, x, y, 1, 1, 0, 0, 0, 0, false).has_value());
    EXPECT_TRUE(upwind(points, values, 1, std::vector<int>{1, 2, 4}, x, y, 1, 1, 0, 0, 0, 0, false).has_value());
    EXPECT_FALSE(upwind(points, values, 1, std::vector<int>{1, 2}, x, y, 1, 1, 0, 0, 0, 0, false).has_value());
    EXPECT_FALSE(upwind(points, values, 1, std::vector<int>{1, 2, 5}, x, y, 1, 1, 0, 0, 0, 0, false).has_value());
    EXPECT_FALSE(upwind(points, values, 1, std::vector<int>{1, 2, 4}, x, y, 2, 1, 0, 0, 0, 0, false).has_value());
    EXPECT_FALSE(upwind(points, values, 1, std::vector<int>{1, 2, 4}, x, y, 1, 1, 0, 4, 0, 0, false).has_value());
}

// In the interpreter: a number out of range is an evaluation error named after the
// built-in, with the result 0.
TEST(FieldBuiltins, OutOfRangeNumbersAreEvaluationErrors)
{
    struct Case {
        const char* function;
        int builtin;
        std::vector<double> args;
    };
    const Case cases[] = {
        {"INTEGRAL1", bc::INTEGRAL1, {1, 2}},     // no table 2
        {"INTEGRAL2", bc::INTEGRAL2, {1, 0}},     // no table 0
        {"INTEGRAL2", bc::INTEGRAL2, {2, 1}},     // no variable 2
        {"INTEGRAL", bc::INTEGRAL, {3, 0, 1}},    // no variable 3
        {"INTEGRAL0", bc::INTEGRAL0, {0, 0, 1}},  // no variable 0
        {"UPWINDX", bc::UPWINDX, {1, 1, 0}},      // three points on one line
        {"UPWINDY", bc::UPWINDY, {5, 1, 0}},
    };
    const std::vector<int> ends1{2}, items1{1, 2}, ends2{3}, items2{1, 2, 3};
    for (const Case& c : cases) {
        Machine m;
        m.field.gdp1 = ends1;
        m.field.grid1 = items1;
        m.field.gdp2 = ends2;
        m.field.grid2 = items2;
        const double r = m.eval(c.args, [&](CodeBuilder& b) {
            for (size_t k = 0; k < c.args.size(); ++k) b.push(bc::Constant, int(k + 1));
            b.call(c.builtin);
        });
        EXPECT_EQ(r, 0.0) << c.function;
        EXPECT_EQ(m.st.evalErrors, 1) << c.function;
        const std::string log = m.logText();
        EXPECT_NE(log.find(std::string(", function:") + c.function + "\r\n"), std::string::npos) << log;
    }
}

TEST(FieldBuiltins, ValuesReachTheStack)
{
    {
        // The machine's three nodes on the line y = 1 with values 1.5, 2.5, 3.5.
        Machine m;
        const std::vector<int> ends{2}, items{1, 3};
        m.field.gdp1 = ends;
        m.field.grid1 = items;
        EXPECT_DOUBLE_EQ(m.eval({1, 1}, [](CodeBuilder& b) {
            b.push(bc::Constant, 1).push(bc::Constant, 2).call(bc::INTEGRAL1);
        }), 0.75 * 2.5);
        EXPECT_EQ(m.st.evalErrors, 0);
    }
    Machine m;
    // INTEGRAL0 of 1.5, 2.5, 3.5 at x = 0, 0.25, 0.75 along x (the point's normal is 0,
    // so |ny| <= |nx| picks y, which is 1 everywhere: nothing to integrate).
    EXPECT_EQ(m.eval({1, 0, 1}, [](CodeBuilder& b) {
        b.push(bc::Constant, 1).push(bc::Constant, 2).push(bc::Constant, 3).call(bc::INTEGRAL0);
    }), 0.0);
    EXPECT_EQ(m.st.evalErrors, 0);
    Machine along;
    along.y = {0.0, 0.25, 0.75};
    EXPECT_DOUBLE_EQ(along.eval({1, 0, 0.75}, [](CodeBuilder& b) {
        b.push(bc::Constant, 1).push(bc::Constant, 2).push(bc::Constant, 3).call(bc::INTEGRAL0);
    }), 0.25 * 2.0 + 0.5 * 3.0);
    EXPECT_EQ(along.st.evalErrors, 0);
}

}  // namespace
}  // namespace quav::solver::testing
