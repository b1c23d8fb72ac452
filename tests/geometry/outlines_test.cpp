#include "geometry/outlines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "figure_support.h"
#include "geometry/figurecheck.h"
#include "geometry/validation.h"

using namespace quav;
using quav::testing::addPoint;
using quav::testing::addSegment;
using quav::testing::connect;
using quav::testing::RecordingSink;

namespace {

std::vector<int> sorted(std::vector<int> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

struct OutlineTest : ::testing::Test {
    Document doc;
    RecordingSink sink;
    void SetUp() override { doc.GridEpsilon = 1e-8; }
    void TearDown() override { EXPECT_EQ(figureFault(doc), ""); }
};

TEST_F(OutlineTest, ClosingATriangleAppendsOneSelectedOutline)
{
    const int a = addPoint(doc, 0, 0), b = addPoint(doc, 0, 2), c = addPoint(doc, 2, 0);
    connect(doc, a, b);
    connect(doc, b, c);
    EXPECT_TRUE(doc.O.empty());
    doc.P[a].selected = 1;
    const int last = connect(doc, c, a, 5);
    ASSERT_EQ(doc.O.size(), 1u);
    const ROutline& o = doc.O[0];
    EXPECT_EQ(o.segs.front(), last);
    EXPECT_EQ(sorted(o.segs), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(doc.RegSegR, doc.RegSegL);
    EXPECT_EQ(doc.RegAreaR, doc.RegAreaL);
    // c -> a -> b -> c runs clockwise.
    EXPECT_DOUBLE_EQ(o.area, 2.0);
    EXPECT_EQ(o.region, 5);
    EXPECT_EQ(o.selected, 1);
    EXPECT_EQ(doc.P[a].selected, 0);  // the figure's selection was cleared
    // Label position: handles weighted by chord length.
    const double l = std::sqrt(8.0);
    EXPECT_NEAR(o.x, (0.0 * 2 + 1.0 * l + 1.0 * 2) / (4 + l), 1e-12);
    EXPECT_NEAR(o.y, (1.0 * 2 + 1.0 * l + 0.0 * 2) / (4 + l), 1e-12);
    EXPECT_TRUE(sink.messages.empty());
}

struct SquareTest : OutlineTest {
    int p[4];
    void SetUp() override
    {
        OutlineTest::SetUp();
        p[0] = addPoint(doc, 0, 0);
        p[1] = addPoint(doc, 0, 2);
        p[2] = addPoint(doc, 2, 2);
        p[3] = addPoint(doc, 2, 0);
        for (int i = 0; i < 4; ++i) connect(doc, p[i], p[(i + 1) % 4], 3);
        doc.O[0].label = "A1";
    }
};

TEST_F(SquareTest, ADiagonalSplitsTheSquare)
{
    ASSERT_EQ(doc.O.size(), 1u);
    EXPECT_DOUBLE_EQ(std::fabs(doc.O[0].area), 4.0);
    const int d = connect(doc, p[0], p[2], 7);
    ASSERT_EQ(doc.O.size(), 2u);
    EXPECT_EQ(doc.O[0].label, "A1");  // rewritten in place
    EXPECT_EQ(doc.O[1].label, "");
    EXPECT_EQ(doc.O[0].segs, doc.RegSegR);
    EXPECT_EQ(doc.O[1].segs, doc.RegSegL);
    EXPECT_DOUBLE_EQ(std::fabs(doc.O[0].area), 2.0);
    EXPECT_DOUBLE_EQ(std::fabs(doc.O[1].area), 2.0);
    EXPECT_LT(doc.O[0].area * doc.O[1].area, 0.0);
    EXPECT_EQ(doc.O[0].region, 7);
    EXPECT_EQ(doc.O[1].region, 7);
    for (const ROutline& o : doc.O) {
        EXPECT_EQ(o.segs.size(), 3u);
        EXPECT_EQ(o.segs.front(), d);
    }
}

TEST_F(SquareTest, ATriangleOutsideASideIsANewOutline)
{
    const std::vector<int> before = doc.O[0].segs;
    const int p5 = addPoint(doc, 3, 1);
    connect(doc, p[2], p5);
    const int closing = connect(doc, p5, p[3], 4);
    ASSERT_EQ(doc.O.size(), 2u);
    EXPECT_EQ(doc.O[0].segs, before);
    EXPECT_EQ(sorted(doc.O[1].segs), sorted({2, closing - 1, closing}));
    EXPECT_DOUBLE_EQ(std::fabs(doc.O[1].area), 1.0);
    EXPECT_EQ(doc.O[1].region, 4);
}

TEST_F(SquareTest, ASpurIsNotPartOfTheOutline)
{
    const int inner = addPoint(doc, 0.5, 1.0);
    connect(doc, p[0], inner);  // spur into the face
    const int d = connect(doc, p[1], p[3]);  // a chord that passes the spur's free end
    ASSERT_EQ(doc.O.size(), 2u);
    for (const ROutline& o : doc.O) {
        EXPECT_EQ(std::count(o.segs.begin(), o.segs.end(), 4), 0);
        EXPECT_EQ(o.segs.size(), 3u);
        EXPECT_EQ(o.segs.front(), d);
    }
}

TEST_F(SquareTest, AnIslandOnABridgeIsWalkedAroundAndTheBridgeListedTwice)
{
    const int a = addPoint(doc, 0.5, 0.5), b = addPoint(doc, 1.0, 0.5), c = addPoint(doc, 0.5, 1.0);
    const int bridge = connect(doc, p[0], a);
    connect(doc, a, b);
    connect(doc, b, c);
    connect(doc, c, a);
    ASSERT_EQ(doc.O.size(), 2u);
    const ROutline* ring = &doc.O[0];
    const ROutline* island = &doc.O[1];
    if (ring->segs.size() < island->segs.size()) std::swap(ring, island);
    EXPECT_EQ(island->segs.size(), 3u);
    EXPECT_NEAR(std::fabs(island->area), 0.125, 1e-12);
    EXPECT_EQ(ring->segs.size(), 9u);
    EXPECT_EQ(std::count(ring->segs.begin(), ring->segs.end(), bridge), 2);
    EXPECT_NEAR(std::fabs(ring->area), 4.0 - 0.125, 1e-12);
    // The ring does not contain the island's inside.
    const int ringIndex = int(ring - doc.O.data());
    const int islandIndex = int(island - doc.O.data());
    EXPECT_FALSE(isInbound(doc, 0.6, 0.6, ringIndex));
    EXPECT_TRUE(isInbound(doc, 0.6, 0.6, islandIndex));
    EXPECT_TRUE(isInbound(doc, 1.5, 1.5, ringIndex));
    EXPECT_EQ(innermostOutline(doc, 0.6, 0.6), islandIndex);
    EXPECT_EQ(innermostOutline(doc, 1.5, 1.5), ringIndex);
    EXPECT_EQ(innermostOutline(doc, 3, 3), -1);
}

TEST_F(SquareTest, MustBeFixedPtFollowsTheOutlines)
{
    const int free = addPoint(doc, 5, 5), other = addPoint(doc, 6, 5);
    connect(doc, free, other);
    EXPECT_TRUE(MustBeFixedPt(doc, p[0]));
    EXPECT_FALSE(MustBeFixedPt(doc, free));
    EXPECT_FALSE(MustBeFixedPt(doc, addPoint(doc, 9, 9)));
}

TEST_F(OutlineTest, ArcsOverCollinearEndPointsMakeARealRegion)
{
    const int a = addPoint(doc, 0, 0), b = addPoint(doc, 2, 0), c = addPoint(doc, 4, 0);
    connect(doc, a, b, 0, 1.0, 8);  // half circles bulging up
    connect(doc, b, c, 0, 1.0, 8);
    connect(doc, c, a, 2, 2.0, 8);  // a large half circle bulging down
    EXPECT_TRUE(sink.messages.empty());
    ASSERT_EQ(doc.O.size(), 1u);
    // Three inscribed half polygons of 8 chords: 4 r^2 sin(pi/8) each.
    const double expected = 4.0 * std::sin(kPi / 8) * (1.0 + 1.0 + 4.0);
    EXPECT_NEAR(std::fabs(doc.O[0].area), expected, 1e-8);
    EXPECT_TRUE(isInbound(doc, 1.0, 0.5, 0));
    EXPECT_TRUE(isInbound(doc, 2.0, -1.5, 0));
    EXPECT_FALSE(isInbound(doc, 2.0, 0.5, 0));
}

TEST_F(OutlineTest, ArcsTurnWhereTheirChordsDo)
{
    // A half circle from o to e bulging upwards over the triangle o, q, e, and a segment
    // from o to m under the arc whose direction lies between the arc's chord o-e and the
    // arc's first chord at o. Closing m-e divides the region in two: the cap under the arc
    // and the triangle with the sliver o, m, e. Walks that took the arc to leave o along
    // its chord o-e would trace the wrong faces.
    const int o = addPoint(doc, 0, 0), e = addPoint(doc, 4, 0), m = addPoint(doc, 1, 0.5),
              q = addPoint(doc, 0, -3);
    connect(doc, o, q);
    connect(doc, q, e);
    connect(doc, o, e, 0, 2.0, 16);
    ASSERT_EQ(doc.O.size(), 1u);
    connect(doc, o, m);
    connect(doc, m, e);
    EXPECT_TRUE(sink.messages.empty());
    ASSERT_EQ(doc.O.size(), 2u);
    const double halfDisc = 8.0 * 4.0 * std::sin(kPi / 16);  // 16 chords of radius 2
    EXPECT_NEAR(std::fabs(doc.O[0].area), 6.0 + 1.0, 1e-9);  // the right side of m -> e
    EXPECT_NEAR(std::fabs(doc.O[1].area), halfDisc - 1.0, 1e-9);
    EXPECT_EQ(doc.O[0].segs.size(), 4u);
    EXPECT_EQ(doc.O[1].segs.size(), 3u);
}

TEST_F(SquareTest, AnArcDrawnAsItsChordFindsTheFaceItDivides)
{
    // A coarse arc (one chord) from an inner point to a corner, bulging out past the side
    // a-b: its handle lies outside the square, the chord it stands for inside.
    const int m = addPoint(doc, 0.5, 1.0);
    connect(doc, p[0], m);
    const int arc = connect(doc, m, p[1], 0, 0.6, 1);
    EXPECT_LT(doc.S[arc].hx, 0.0);
    EXPECT_TRUE(sink.messages.empty());
    ASSERT_EQ(doc.O.size(), 2u);
    std::vector<double> areas{std::fabs(doc.O[0].area), std::fabs(doc.O[1].area)};
    std::sort(areas.begin(), areas.end());
    EXPECT_DOUBLE_EQ(areas[0], 0.5);  // a, m, b
    EXPECT_DOUBLE_EQ(areas[1], 3.5);
}

TEST_F(OutlineTest, IsInboundFollowsTheChordsOfAnArc)
{
    const int a = addPoint(doc, 0, 0), b = addPoint(doc, 0, 2), c = addPoint(doc, 2, 2), d = addPoint(doc, 2, 0);
    connect(doc, a, b);
    connect(doc, b, c);
    connect(doc, c, d);
    // The closing side is a half circle bulging out of the square, below it.
    const int s = connect(doc, d, a, 0, 1.0, 1);
    ASSERT_EQ(doc.O.size(), 1u);
    EXPECT_LT(doc.S[s].hy, 0.0);
    EXPECT_TRUE(isInbound(doc, 1, 1, 0));
    EXPECT_FALSE(isInbound(doc, 3, 1, 0));
    EXPECT_FALSE(isInbound(doc, 1, -0.5, 0));  // between the arc and its chord
    doc.S[s].division = 8;
    EXPECT_TRUE(isInbound(doc, 1, -0.5, 0));
    EXPECT_FALSE(isInbound(doc, 1, -1.1, 0));
    EXPECT_FALSE(isInbound(doc, 0, 0, 0));  // on a corner: undefined angle, not inside
}

TEST(Innermost, SmallestAbsoluteAreaWhicheverWayTheLoopsRun)
{
    Document doc;
    doc.GridEpsilon = 1e-8;
    const int p0 = addPoint(doc, 0, 0), p1 = addPoint(doc, 10, 0), p2 = addPoint(doc, 10, 10), p3 = addPoint(doc, 0, 10);
    const int q0 = addPoint(doc, 4, 4), q1 = addPoint(doc, 4, 6), q2 = addPoint(doc, 6, 6), q3 = addPoint(doc, 6, 4);
    ROutline big, small;
    // The big square anticlockwise (negative), the small one clockwise (positive).
    big.segs = {addSegment(doc, p0, p1), addSegment(doc, p1, p2), addSegment(doc, p2, p3),
                addSegment(doc, p3, p0)};
    small.segs = {addSegment(doc, q0, q1), addSegment(doc, q1, q2), addSegment(doc, q2, q3),
                  addSegment(doc, q3, q0)};
    big.area = loopArea(doc, big.segs);
    small.area = loopArea(doc, small.segs);
    EXPECT_DOUBLE_EQ(big.area, -100.0);
    EXPECT_DOUBLE_EQ(small.area, 4.0);
    doc.O = {big, small};
    EXPECT_EQ(innermostOutline(doc, 5, 5), 1);
    EXPECT_EQ(innermostOutline(doc, 1, 1), 0);
    doc.O = {small, big};
    EXPECT_EQ(innermostOutline(doc, 5, 5), 0);
    // Equal magnitudes: the earlier outline.
    doc.O = {big, big};
    EXPECT_EQ(innermostOutline(doc, 5, 5), 0);
}

TEST_F(OutlineTest, NoOutlineAroundADividingSegmentIsReported)
{
    // A square drawn with raw segments has no outline; a diagonal divides a face that has
    // none.
    const int a = addPoint(doc, 0, 0), b = addPoint(doc, 0, 2), c = addPoint(doc, 2, 2), d = addPoint(doc, 2, 0);
    for (auto [u, v] : {std::pair{a, b}, {b, c}, {c, d}, {d, a}}) addSegment(doc, u, v);
    for (RPoint& pt : doc.P) pt.group = 0;
    doc.nGroup = 1;
    const int diag = addSegment(doc, a, c);
    EXPECT_FALSE(createOutline(doc, diag, 1));
    EXPECT_EQ(sink.messages, std::vector<std::string>{"Please contact QUAV support."});
    EXPECT_TRUE(doc.O.empty());
}

}  // namespace
