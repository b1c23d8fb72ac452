// The line grid of a problem along one coordinate.
#include <gtest/gtest.h>

#include <cmath>

#include "figures.h"
#include "geometry/predicates.h"
#include "mesh/grid1d.h"
#include "mesh/meshjob.h"

namespace quav {
namespace {

using testing::FigureBuilder;

Document lineProblem(FigureBuilder& f, bool alongX)
{
    Document doc = f.finish();
    testing::buildOutlines(doc);  // joins the points into groups as the editor does
    doc.g.PARMX = alongX ? 1 : 0;
    doc.g.PARMY = alongX ? 0 : 1;
    return doc;
}

std::vector<std::pair<double, double>> positions(const Document& doc)
{
    std::vector<std::pair<double, double>> out;
    for (std::size_t i = 3; i < doc.GP.size(); ++i) out.push_back({doc.GP[i].x, doc.GP[i].y});
    return out;
}

TEST(GridFor1D, TwoSegmentsAlongX)
{
    // Drawn right to left: C-B with division 3, then B-A with division 2; B is shared.
    FigureBuilder f;
    const int a = f.point(0, 0, 11), b = f.point(1, 0, 12), c = f.point(3, 0, 13);
    f.segment(c, b, 3, 0.0, 0.0, 1, 21);
    f.segment(b, a, 2, 0.0, 0.0, 1, 22);
    Document doc = lineProblem(f, true);
    doc.Integ1.push_back(RIntegral{"old", {3}});
    doc.Integ2.push_back(RIntegral{"old", {3, 4, 5}});
    MeshContext mc;
    GridFor1D(doc, mc);

    ASSERT_EQ(doc.GP.size(), 9u);
    for (int i = 0; i < 3; ++i) {
        const RGridPoint& p = doc.GP[i];
        EXPECT_TRUE(p.x == 1.0 && p.y == 1.0 && p.kind == 0 && p.attribute == 0 && p.source == -1 && p.nbrs.empty());
    }
    const std::vector<std::pair<double, double>> expected = {{0, 0}, {0.5, 0}, {1, 0}, {5.0 / 3, 0}, {7.0 / 3, 0}, {3, 0}};
    const std::vector<std::pair<double, double>> got = positions(doc);
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t k = 0; k < got.size(); ++k) {
        EXPECT_NEAR(got[k].first, expected[k].first, 1e-15) << k;
        EXPECT_EQ(got[k].second, 0.0);
    }
    const int sources[] = {a, -1, b, -1, -1, c};
    const int attributes[] = {11, 22, 12, 21, 21, 13};  // end points their own region, the rest their segment's
    for (int k = 0; k < 6; ++k) {
        const RGridPoint& p = doc.GP[3 + k];
        EXPECT_EQ(p.source, sources[k]) << k;
        EXPECT_EQ(p.attribute, attributes[k]) << k;
        EXPECT_EQ(p.kind, 2);
        EXPECT_EQ(p.nx, 0.0);
        EXPECT_TRUE(std::signbit(p.nx)) << "a negative zero";
        EXPECT_EQ(p.ny, 1.0);
    }
    EXPECT_EQ(doc.GP[3].nbrs, (std::vector<int>{4, 5}));
    for (int i = 4; i <= 7; ++i) EXPECT_EQ(doc.GP[i].nbrs, (std::vector<int>{i - 1, i + 1}));
    EXPECT_EQ(doc.GP[8].nbrs, (std::vector<int>{6, 7}));
    EXPECT_NEAR(mc.divmax, 2.0 / 3, 1e-15);
    EXPECT_DOUBLE_EQ(mc.divmin, 0.5);
    EXPECT_TRUE(doc.CT.empty());
    EXPECT_TRUE(doc.Integ1.empty());
    EXPECT_TRUE(doc.Integ2.empty());
}

TEST(GridFor1D, AlongYWithBiasAndAnArcDividedAlongItsChord)
{
    FigureBuilder f;
    const int a = f.point(0, 0), b = f.point(0, 2), c = f.point(0, 4);
    f.segment(a, b, 2, 0.0, 0.5);   // bias 0.5: the middle point at 0.75 of the way
    f.segment(b, c, 2, -3.0, 0.0);  // an arc: divided along its chord
    Document doc = lineProblem(f, false);
    MeshContext mc;
    GridFor1D(doc, mc);
    const std::vector<std::pair<double, double>> expected = {{0, 0}, {0, 2 * calcGridPoint(0.5, 0.5)}, {0, 2}, {0, 3}, {0, 4}};
    EXPECT_EQ(positions(doc), expected);
    for (std::size_t i = 3; i < doc.GP.size(); ++i) {
        EXPECT_EQ(doc.GP[i].nx, -1.0);
        EXPECT_EQ(doc.GP[i].ny, 0.0);
    }
    EXPECT_DOUBLE_EQ(mc.divmax, 1.5);
    EXPECT_DOUBLE_EQ(mc.divmin, 0.5);
}

TEST(GridFor1D, CoincidenceAmongTheGridPointsOnly)
{
    struct Case {
        const char* name;
        std::vector<std::pair<double, double>> points;
        std::vector<std::array<int, 2>> segments;  // division 2 each
        std::vector<std::pair<double, double>> expected;
    } cases[] = {
        // The placeholders at (1, 1) are no grid points of the line.
        {"an end point at (1, 1)", {{1, 1}, {3, 1}}, {{0, 1}}, {{1, 1}, {2, 1}, {3, 1}}},
        // Two segments drawn over each other give each position once.
        {"segments on top of each other", {{0, 0}, {2, 0}}, {{0, 1}, {1, 0}}, {{0, 0}, {1, 0}, {2, 0}}},
    };
    for (const Case& c : cases) {
        FigureBuilder f;
        for (auto [x, y] : c.points) f.point(x, y);
        for (auto [s, e] : c.segments) f.segment(s, e, 2);
        Document doc = lineProblem(f, true);
        MeshContext mc;
        GridFor1D(doc, mc);
        EXPECT_EQ(positions(doc), c.expected) << c.name;
    }
}

TEST(GridFor1D, EqualKeysKeepTheExchangeOrder)
{
    // Keys (x) as generated: 0, 1, then 2, 2, 2 along a vertical segment and 1.5 last.
    // The exchange sort moves 1.5 into the first place with key 2 and the point from that
    // place to the last: (2, 0.5), (2, 1), (2, 0) end the line.
    FigureBuilder f;
    const int a = f.point(0, 0), b = f.point(1, 0), c = f.point(2, 0), d = f.point(2, 1), e = f.point(1.5, 1);
    f.segment(a, b, 1);
    f.segment(c, d, 2);
    f.segment(d, e, 1);
    Document doc = lineProblem(f, true);
    MeshContext mc;
    GridFor1D(doc, mc);
    const std::vector<std::pair<double, double>> expected = {{0, 0}, {1, 0}, {1.5, 1}, {2, 0.5}, {2, 1}, {2, 0}};
    EXPECT_EQ(positions(doc), expected);
}

TEST(GridFor1D, FewerThanThreePointsMakeNoLine)
{
    FigureBuilder f;
    f.segment(f.point(0, 0), f.point(1, 0), 1);
    Document doc = lineProblem(f, true);
    MeshContext mc;
    GridFor1D(doc, mc);
    ASSERT_EQ(doc.GP.size(), 5u);
    for (const RGridPoint& p : doc.GP) EXPECT_TRUE(p.nbrs.empty());

    // The mesh command refuses it and leaves no grid.
    const MeshOutcome out = meshFigure(doc, nullptr);
    EXPECT_EQ(out.status, MeshStatus::Failed);
    EXPECT_TRUE(doc.GP.empty());
    EXPECT_EQ(doc.mesh_phase, 1);
}

TEST(GridFor1D, TheMeshCommandBuildsTheLine)
{
    FigureBuilder f;
    f.segment(f.point(0, 0), f.point(1, 0), 4);
    Document doc = lineProblem(f, true);
    ASSERT_EQ(meshFigure(doc, nullptr).status, MeshStatus::Done);
    EXPECT_EQ(doc.GP.size(), 8u);
    EXPECT_EQ(doc.mesh_phase, 2);
}

}  // namespace
}  // namespace quav
