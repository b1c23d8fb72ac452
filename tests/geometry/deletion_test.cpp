/*
 * Tests deleteSegment and deletePoint on a Document's points P, segments S, outlines O and point
 * group numbers. Deleting an element moves the last one into the freed slot and rewrites every
 * reference to it: segment ends, point and outline segment lists, selection lists. When a deletion
 * disconnects points, the detached part gets the number nGroup, which is then incremented; numbers
 * that fall out of use are not reused. The fixture's teardown requires that figureFault finds
 * nothing and that no message was recorded after each test.
 */
#include "geometry/deletion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "figure_support.h"
#include "geometry/figurecheck.h"
#include "geometry/outlines.h"

using namespace quav;
using quav::testing::addPoint;
using quav::testing::addSegment;
using quav::testing::connect;
using quav::testing::RecordingSink;

namespace {

struct DeletionTest : ::testing::Test {
    Document doc;
    RecordingSink sink;
    int p[4] = {};
    void SetUp() override { doc.GridEpsilon = 1e-8; }
    // Every test must leave a consistent figure and produce no user messages.
    void TearDown() override
    {
        EXPECT_EQ(figureFault(doc), "");
        EXPECT_TRUE(sink.messages.empty());
    }
    // Square (0,0) (0,2) (2,2) (2,0) with its outline; segments 0..3.
    void square()
    {
        p[0] = addPoint(doc, 0, 0);
        p[1] = addPoint(doc, 0, 2);
        p[2] = addPoint(doc, 2, 2);
        p[3] = addPoint(doc, 2, 0);
        for (int i = 0; i < 4; ++i) connect(doc, p[i], p[(i + 1) % 4], 3);
    }
};

// The diagonal splits the square into two outlines; with the triangle that makes three. The merged
// outline takes region 2 from O[1], loses the label, is selected, and keeps the orientation of the
// earlier O[0]. Segments: 4 sides + diagonal + 3 triangle sides - 1 = 7.
TEST_F(DeletionTest, RemovingTheSharedDiagonalMergesTwoOutlines)
{
    square();
    const int diagonal = connect(doc, p[0], p[2], 7);
    const int t0 = addPoint(doc, 5, 0), t1 = addPoint(doc, 5, 1), t2 = addPoint(doc, 6, 0);
    connect(doc, t0, t1);
    connect(doc, t1, t2);
    const int lastSeg = connect(doc, t2, t0, 4);
    ASSERT_EQ(doc.O.size(), 3u);
    doc.O[0].region = 9;
    doc.O[1].region = 2;
    doc.O[0].label = "kept?";
    const double earlierSign = doc.O[0].area;
    const std::vector<int> triangle = doc.O[2].segs;

    deleteSegment(doc, diagonal);
    ASSERT_EQ(doc.O.size(), 2u);
    // The far triangle moved into slot 0 and was renumbered: its last segment took the
    // diagonal's index.
    std::vector<int> renamed = triangle;
    // The triangle's last segment was the highest index, so it takes the freed index of the
    // diagonal.
    std::replace(renamed.begin(), renamed.end(), lastSeg, diagonal);
    EXPECT_EQ(doc.O[0].segs, renamed);
    const ROutline& merged = doc.O[1];
    EXPECT_EQ(merged.region, 2);
    EXPECT_EQ(merged.label, "");
    EXPECT_EQ(merged.selected, 1);
    EXPECT_GT(merged.area * earlierSign, 0.0);
    EXPECT_DOUBLE_EQ(std::fabs(merged.area), 4.0);
    EXPECT_EQ(merged.segs.size(), 4u);
    EXPECT_EQ(doc.S.size(), 7u);
}

// The three remaining sides still join all four points, so no group is split.
TEST_F(DeletionTest, RemovingASideOfTheOnlyOutlineRemovesIt)
{
    square();
    const int groups = doc.nGroup;
    deleteSegment(doc, 1);
    EXPECT_TRUE(doc.O.empty());
    EXPECT_EQ(doc.nGroup, groups);
    for (const RPoint& pt : doc.P) EXPECT_EQ(pt.group, doc.P[0].group);
}

// The spur's far end is cut off alone, so it gets number n and nGroup becomes n + 1; the square's
// points keep g.
TEST_F(DeletionTest, RemovingASpurGivesItsEndANewGroup)
{
    square();
    const int inner = addPoint(doc, 0.5, 1.0);
    const int spur = connect(doc, p[0], inner);
    const std::vector<ROutline> before = doc.O;
    const int g = doc.P[p[0]].group;
    const int n = doc.nGroup;
    deleteSegment(doc, spur);
    ASSERT_EQ(doc.O.size(), 1u);
    EXPECT_EQ(doc.O[0].segs, before[0].segs);
    EXPECT_EQ(doc.P[inner].group, n);
    EXPECT_EQ(doc.nGroup, n + 1);
    for (int i : p) EXPECT_EQ(doc.P[i].group, g);
}

// The segment's start keeps group 0; the end becomes group 1.
TEST_F(DeletionTest, TwoPointGroupSplitsStartKeepsItsNumber)
{
    const int a = addPoint(doc, 0, 0), b = addPoint(doc, 1, 0);
    const int s = connect(doc, a, b);
    ASSERT_EQ(doc.nGroup, 1);
    deleteSegment(doc, s);
    EXPECT_EQ(doc.P[a].group, 0);
    EXPECT_EQ(doc.P[b].group, 1);
    EXPECT_EQ(doc.nGroup, 2);
}

// Two lone points hold groups 0 and 1; deleting one leaves nGroup at 2.
TEST_F(DeletionTest, DeletingALonePointLeavesItsGroupNumberFree)
{
    addPoint(doc, 0, 0);
    addPoint(doc, 1, 0);
    deletePoint(doc, 1);
    EXPECT_EQ(doc.nGroup, 2);
    EXPECT_EQ(doc.P.size(), 1u);
}

// Deleting the element with the highest index moves nothing, so the test expects selection and
// point lists to stay exactly as they were.
TEST_F(DeletionTest, LastElementsRenumberNothing)
{
    square();
    const int extra = addPoint(doc, 5, 5);
    const int s = connect(doc, p[3], extra);
    doc.selS = {0, s};
    doc.selP = {0, extra};
    const std::vector<int> lists0 = doc.P[0].segs;
    deleteSegment(doc, s);
    EXPECT_EQ(doc.selS, (std::vector<int>{0, s}));
    EXPECT_EQ(doc.P[0].segs, lists0);
    deletePoint(doc, extra);
    EXPECT_EQ(doc.selP, (std::vector<int>{0, extra}));
    EXPECT_EQ(doc.P.size(), 4u);
}

TEST_F(DeletionTest, DeletingPointTwoOfFiveMovesPointFour)
{
    for (int i = 0; i < 5; ++i) addPoint(doc, i, i % 2);
    connect(doc, 0, 4);
    connect(doc, 4, 3);
    doc.P[4].selected = 1;
    doc.selP = {1, 4};
    deletePoint(doc, 2);
    ASSERT_EQ(doc.P.size(), 4u);
    EXPECT_EQ(doc.P[2].x, 4.0);
    EXPECT_EQ(doc.P[2].selected, 1);
    EXPECT_EQ(doc.S[0].end, 2);
    EXPECT_EQ(doc.S[1].start, 2);
    EXPECT_EQ(doc.selP, (std::vector<int>{1, 2}));
}

// The diagonal has index 4, the last; deleting side 3 moves it into slot 3, so selS {4, 1} becomes
// {3, 1}, and p0's list, which lost side 3 and had the diagonal renamed, holds 3 exactly once.
TEST_F(DeletionTest, RenumberingRewritesEveryReferenceToTheLastSegment)
{
    square();
    connect(doc, p[0], p[2]);
    const int last = int(doc.S.size()) - 1;
    doc.selS = {last, 1};
    deleteSegment(doc, 3);  // a side shared by no other outline: that half goes
    EXPECT_EQ(doc.selS, (std::vector<int>{3, 1}));
    ASSERT_EQ(doc.O.size(), 1u);
    EXPECT_NE(std::find(doc.O[0].segs.begin(), doc.O[0].segs.end(), 3), doc.O[0].segs.end());
    EXPECT_EQ(std::count(doc.P[p[0]].segs.begin(), doc.P[p[0]].segs.end(), 3), 1);
}

// Removing p1 takes its two sides with it, which opens the outline.
TEST_F(DeletionTest, DeletingAPointDeletesWhatIsLeftAtIt)
{
    square();
    deletePoint(doc, p[1]);
    EXPECT_TRUE(doc.O.empty());
    EXPECT_EQ(doc.S.size(), 2u);
    EXPECT_EQ(doc.P.size(), 3u);
}

// The square with a triangle island inside, joined to corner p0 by a bridge.
struct IslandTest : DeletionTest {
    int a = 0, b = 0, c = 0, bridge = 0;
    void SetUp() override
    {
        DeletionTest::SetUp();
        square();
        a = addPoint(doc, 0.5, 0.5);
        b = addPoint(doc, 1.0, 0.5);
        c = addPoint(doc, 0.5, 1.0);
        bridge = connect(doc, p[0], a);
        connect(doc, a, b);
        connect(doc, b, c);
        connect(doc, c, a, 6);
        ASSERT_EQ(doc.O.size(), 2u);
    }
    // The island is the outline with three segments.
    int islandOutline() const { return doc.O[0].segs.size() == 3 ? 0 : 1; }
};

// The rim keeps its four sides, area 4, region, label and centre (1, 1); the island's points are
// cut off and become group n.
TEST_F(IslandTest, DeletingTheBridgeKeepsTheRimAndFreesTheIsland)
{
    const int island = islandOutline();
    const int ring = 1 - island;
    const int regionOfRing = doc.O[ring].region;
    doc.O[ring].label = "ring";
    const int n = doc.nGroup;
    deleteSegment(doc, bridge);
    ASSERT_EQ(doc.O.size(), 2u);
    EXPECT_EQ(doc.O[ring].segs.size(), 4u);
    EXPECT_DOUBLE_EQ(std::fabs(doc.O[ring].area), 4.0);
    EXPECT_EQ(doc.O[ring].region, regionOfRing);
    EXPECT_EQ(doc.O[ring].label, "ring");
    EXPECT_NEAR(doc.O[ring].x, 1.0, 1e-12);
    EXPECT_NEAR(doc.O[ring].y, 1.0, 1e-12);
    EXPECT_EQ(doc.O[island].segs.size(), 3u);
    // The island is a group of its own now.
    EXPECT_EQ(doc.nGroup, n + 1);
    EXPECT_EQ(doc.P[a].group, n);
    EXPECT_NE(doc.P[p[0]].group, doc.P[a].group);
    EXPECT_EQ(innermostOutline(doc, 0.6, 0.6), island);
    EXPECT_EQ(innermostOutline(doc, 1.5, 1.5), ring);
}

// Nine segments: four sides, three island sides and the second bridge twice. Area 4 - 0.125 leaves
// out the island triangle of 0.5 x 0.5 / 2.
TEST_F(IslandTest, MergingAroundABridgedIslandWalksTheWholeFace)
{
    // A second bridge divides the ring in two; deleting the first merges them back into a
    // ring that walks around the island along the second bridge.
    const int second = connect(doc, p[2], c);
    ASSERT_EQ(doc.O.size(), 3u);
    deleteSegment(doc, bridge);
    ASSERT_EQ(doc.O.size(), 2u);
    const ROutline& ring = doc.O.back();
    // If the second bridge had the highest index, it now holds the first bridge's old index.
    const int renamed = second == int(doc.S.size()) ? bridge : second;
    EXPECT_EQ(std::count(ring.segs.begin(), ring.segs.end(), renamed), 2);
    EXPECT_EQ(ring.segs.size(), 9u);
    EXPECT_NEAR(std::fabs(ring.area), 4.0 - 0.125, 1e-12);
    EXPECT_EQ(innermostOutline(doc, 1.5, 1.5), int(doc.O.size()) - 1);
    EXPECT_EQ(innermostOutline(doc, 0.6, 0.6), 0);
}

// Points and segments are added by hand, all in group 0 with nGroup set to 1; deleting segment 0
// regroups 199,999 points. A walk that recursed once per point could overflow the call stack here.
TEST(GroupWalk, ALongChainDoesNotExhaustTheStack)
{
    Document doc;
    constexpr int n = 200000;
    for (int i = 0; i < n; ++i) {
        RPoint pt;
        pt.x = i;
        doc.P.push_back(pt);
    }
    for (int i = 0; i + 1 < n; ++i) addSegment(doc, i, i + 1);
    doc.nGroup = 1;
    deleteSegment(doc, 0);
    EXPECT_EQ(doc.nGroup, 2);
    EXPECT_EQ(doc.P[0].group, 0);
    EXPECT_EQ(doc.P[1].group, 1);
    EXPECT_EQ(doc.P[n - 1].group, 1);
}

}  // namespace
