#include "geometry/validation.h"

#include <gtest/gtest.h>

#include "figure_support.h"
#include "geometry/figurecheck.h"
#include "geometry/figureundo.h"

using namespace quav;
using quav::testing::addPoint;
using quav::testing::addSegment;
using quav::testing::connect;
using quav::testing::RecordingSink;
using quav::testing::sameFigure;

namespace {

// Points 0 (0,0), 1 (4,0), 2 (2,2), 3 (2,-2), 4 (6,1); segment 0 joins 0-1 and segment 1
// joins 2-4. Point 0 is selected for a move, every point marked -2 as the move command does.
struct MoveTest : ::testing::Test {
    Document doc;
    RecordingSink sink;
    void SetUp() override
    {
        doc.GridEpsilon = 1e-8;
        addPoint(doc, 0, 0);
        addPoint(doc, 4, 0);
        addPoint(doc, 2, 2);
        addPoint(doc, 2, -2);
        addPoint(doc, 6, 1);
        connect(doc, 0, 1);
        connect(doc, 2, 4);
        for (RPoint& p : doc.P) p.mark = -2;
        doc.P[0].selected = 1;
    }
};

TEST_F(MoveTest, RejectedMovesReportTheFirstProblem)
{
    struct Case {
        const char* name;
        double x, y;
        const char* message;
    };
    const Case cases[] = {
        {"onto point 2", 2, 2, "There is a POINT at the coordinates."},
        {"onto segment 1", 4, 1.5, "The Point is on the Segment."},
        {"segment 0 through point 3", 0, -4, "There is a POINT on the Segment."},
        {"segment 0 across segment 1", 3, 3, "Crossing!"},
    };
    for (const Case& c : cases) {
        sink.messages.clear();
        EXPECT_FALSE(PointTotalCheck(doc, c.x, c.y, 0, false)) << c.name;
        EXPECT_EQ(sink.messages, std::vector<std::string>{c.message}) << c.name;
        EXPECT_EQ(doc.P[0].x, 0.0) << c.name;  // back at its old position
        EXPECT_EQ(doc.P[0].y, 0.0) << c.name;
    }
}

TEST_F(MoveTest, AcceptedMoveStaysAndItsOwnSegmentIsNotInTheWay)
{
    // (1, 0) lies on segment 0, which belongs to the moved point and is skipped.
    EXPECT_TRUE(PointTotalCheck(doc, 1, 0, 0, false));
    EXPECT_TRUE(sink.messages.empty());
    EXPECT_EQ(doc.P[0].x, 1.0);
    EXPECT_EQ(doc.P[0].mark, -1);
}

TEST_F(MoveTest, MirrorFlipsTheArcsOfSelectedSegments)
{
    doc.S[0].radius = 3.0;
    doc.S[0].selected = 1;
    EXPECT_TRUE(PointTotalCheck(doc, 0, 0.5, 0, true));
    EXPECT_EQ(doc.S[0].radius, -3.0);
    doc.S[0].selected = 0;
    EXPECT_TRUE(PointTotalCheck(doc, 0, 0.25, 0, true));
    EXPECT_EQ(doc.S[0].radius, -3.0);
}

TEST_F(MoveTest, SegmentsOfPointsBeingMovedAreSkipped)
{
    // Point 2 is moved too (still -2): segment 1 is not checked against the move of point 0.
    doc.P[2].selected = 1;
    EXPECT_TRUE(PointTotalCheck(doc, 3, 3, 0, false));
    // Once point 2 has had its turn (mark -1) the crossing counts.
    doc.P[0].x = 0;
    doc.P[0].y = 0;
    doc.P[2].mark = -1;
    sink.messages.clear();
    EXPECT_FALSE(PointTotalCheck(doc, 3, 3, 0, false));
    EXPECT_EQ(sink.messages, std::vector<std::string>{"Crossing!"});
}

TEST_F(MoveTest, TrialThroughMoveWorkLeavesFigureRingAndRedoAsTheyWere)
{
    for (RPoint& p : doc.P) p.mark = 0;
    FigureUndo undo;
    undo.PushFU(doc);
    doc.CanRedo = 3;
    const Document before = doc;
    undo.PushMW(doc);
    for (RPoint& p : doc.P) p.mark = -2;
    doc.S[0].selected = 1;
    doc.S[0].radius = 2.5;
    EXPECT_TRUE(PointTotalCheck(doc, 0, 1, 0, true));
    EXPECT_TRUE(undo.PopMW(doc));
    EXPECT_TRUE(sameFigure(doc, before));
    EXPECT_EQ(doc.CanRedo, 3);
    EXPECT_EQ(undo.figundoend, 1);
    EXPECT_EQ(undo.figundodataend, 1);
    EXPECT_EQ(undo.MoveWork.pointCount, 0);
    EXPECT_FALSE(undo.PopMW(doc));  // nothing held any more
    EXPECT_TRUE(sameFigure(doc, before));
}

TEST(SegmentTotalCheck, NewAndChangedSegments)
{
    Document doc;
    RecordingSink sink;
    doc.GridEpsilon = 1e-8;
    addPoint(doc, 0, 0);
    addPoint(doc, 4, 0);
    addPoint(doc, 2, 1);
    addPoint(doc, 2, -3);
    addPoint(doc, 2, 3);
    const int s = addSegment(doc, 0, 1);
    addSegment(doc, 3, 4);  // crosses segment 0 at (2, 0)
    // A segment is not compared with itself, and the crossing one is reported.
    EXPECT_FALSE(SegmentTotalCheck(doc, doc.S[s], s));
    EXPECT_EQ(sink.messages.back(), "Crossing!");
    doc.S.pop_back();
    for (RPoint& p : doc.P) p.segs.clear();
    doc.P[0].segs = {0};
    doc.P[1].segs = {0};
    EXPECT_TRUE(SegmentTotalCheck(doc, doc.S[s], s));
    // An arc of radius 2.5 over the chord 0-1 bulging up passes through (2, 1).
    RSegment arc = doc.S[s];
    arc.radius = 2.5;
    arc.division = 1;
    EXPECT_TRUE(SegmentTotalCheck(doc, arc, s));  // as one chord it misses the point
    arc.division = 2;
    EXPECT_FALSE(SegmentTotalCheck(doc, arc, s));
    EXPECT_EQ(sink.messages.back(), "There is a POINT on the Segment.");
    // The same test skips a point being moved.
    doc.P[2].selected = 1;
    doc.P[2].mark = -2;
    EXPECT_TRUE(SegmentTotalCheck(doc, arc, s));
}

TEST(NewConnection, MergesGroupsReusingTheHighestNumber)
{
    Document doc;
    RecordingSink sink;
    doc.GridEpsilon = 1e-8;
    for (int i = 0; i < 4; ++i) addPoint(doc, i, i * i);  // groups 0..3
    doc.P[0].selected = 1;
    connect(doc, 1, 2);  // group 2 joins group 1; points of group 3 take number 2
    EXPECT_EQ(doc.nGroup, 3);
    EXPECT_EQ(doc.P[1].group, 1);
    EXPECT_EQ(doc.P[2].group, 1);
    EXPECT_EQ(doc.P[3].group, 2);
    connect(doc, 3, 0);  // group 0 joins group 2; group 2 is the highest: it takes 0
    EXPECT_EQ(doc.nGroup, 2);
    EXPECT_EQ(doc.P[3].group, doc.P[0].group);
    EXPECT_TRUE(doc.O.empty());
    EXPECT_EQ(doc.P[0].selected, 1);  // no loop closed: the selection stays
    EXPECT_EQ(figureFault(doc), "");
}

}  // namespace
