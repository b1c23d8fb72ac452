// The MESH page's Edit commands and view buttons: Delete, Undo, Redo, Select All, the
// selection view and the reset view.
#include "workbench/figureedit.h"

#include "geometry/drawing.h"
#include "geometry/figurecheck.h"
#include "geometry/viewmapping.h"
#include "tests/support/figure.h"
#include "tests/workbench/workbenchkit.h"

#include <gtest/gtest.h>

namespace quav {
namespace {

using testing::FigureBuilder;
using testing::ScriptedSink;

// A chain 0 - 1 - 2 - 3 along y = 0, one group.
struct Chain {
    // Four points at x 0 to 3 joined by three type 1 segments. The groups are forced to 0 and
    // nGroup to 1 after finish, and the view is fitted once so GridEpsilon and co1.scale are set.
    Chain()
    {
        for (int i = 0; i < 4; ++i) b.point(i, 0);
        for (int i = 0; i < 3; ++i) b.segment(i, i + 1, 1, 0.0, 0.0, 0);
        Document& d = b.finish();
        for (RPoint& p : d.P) p.group = 0;
        d.nGroup = 1;
        state.co1 = RCoord(400, 400);
        updateScaleData(d, state.co1);
    }
    Document& doc() { return b.doc(); }
    // Setting the flags alone is not enough. rebuildSelectionLists refreshes selP and the other
    // lists that the commands read.
    void select(std::vector<int> points, std::vector<int> segments)
    {
        for (const int p : points) doc().P[size_t(p)].selected = 1;
        for (const int s : segments) doc().S[size_t(s)].selected = 1;
        rebuildSelectionLists(doc());
    }

    FigureBuilder b;
    WindowState state;
};

// Segment 0 goes first. Point 1 then goes with its remaining segment 1, leaving points 0, 2 and 3
// and segment 2. figureFault returning "" shows the figure is still consistent.
TEST(DeleteCommand, TakesSelectedSegmentsThenSelectedPointsWithTheirSegments)
{
    ScriptedSink sink;
    Chain c;
    c.select({1}, {0});  // a point and one of its segments
    ASSERT_TRUE(deleteSelection(c.doc(), c.state));
    EXPECT_EQ(c.doc().P.size(), 3u);
    EXPECT_EQ(c.doc().S.size(), 1u) << "segment 0 once, then the point with segment 1";
    EXPECT_EQ(figureFault(c.doc()), "");
    // Deleting also drops mesh_phase to 1 and marks the document changed.
    EXPECT_EQ(c.doc().mesh_phase, 1);
    EXPECT_TRUE(c.doc().g.changed);
    EXPECT_EQ(c.state.figureUndo.figundodataend, 1) << "one undo step for the whole deletion";
    // Undo restores all four points and three segments in one step. Redo repeats the whole
    // deletion.
    ASSERT_TRUE(undoFigure(c.doc(), c.state));
    EXPECT_EQ(c.doc().P.size(), 4u);
    EXPECT_EQ(c.doc().S.size(), 3u);
    ASSERT_TRUE(redoFigure(c.doc(), c.state));
    EXPECT_EQ(c.doc().S.size(), 1u);
    EXPECT_TRUE(sink.questions.empty());
}

// mesh_phase 2 makes the deletion ask first. No returns false, keeps the point and the mesh, and
// records no undo step.
TEST(DeleteCommand, WithAMeshAsksAndNoKeepsEverything)
{
    ScriptedSink sink;
    Chain c;
    c.doc().mesh_phase = 2;
    c.select({3}, {});
    sink.answers = {Answer::No};
    EXPECT_FALSE(deleteSelection(c.doc(), c.state));
    EXPECT_EQ(sink.questions, std::vector<std::string>{"You should remesh again, OK?"});
    EXPECT_EQ(c.doc().P.size(), 4u);
    EXPECT_EQ(c.doc().mesh_phase, 2);
    EXPECT_FALSE(c.state.figureUndo.canUndo());
}

// A mesh made after the deletion belongs to the three-point figure. Undo asks before bringing back
// the four-point one.
TEST(FigureUndo, ReplacingTheFigureDiscardsTheMeshItWasMeshedFrom)
{
    ScriptedSink sink;
    Chain c;
    c.select({3}, {});
    ASSERT_TRUE(deleteSelection(c.doc(), c.state));
    c.doc().mesh_phase = 2;  // meshed after the deletion
    c.doc().g.changeLevel = 0;
    c.state.meshView = true;
    // The first No refuses the undo and keeps three points. The second undo's Yes restores four
    // points, drops the mesh, sets changeLevel 1 and leaves the mesh view.
    sink.answers = {Answer::No, Answer::Yes};
    EXPECT_FALSE(undoFigure(c.doc(), c.state));
    EXPECT_EQ(c.doc().P.size(), 3u);
    ASSERT_TRUE(undoFigure(c.doc(), c.state));
    EXPECT_EQ(c.doc().P.size(), 4u);
    EXPECT_EQ(c.doc().mesh_phase, 1) << "the mesh belongs to the other figure";
    EXPECT_EQ(c.doc().g.changeLevel, 1);
    EXPECT_FALSE(c.state.meshView) << "nothing left to show in the mesh view";
}

// Outside the mesh view, Select All marks points, segments and outlines but no grid point. In the
// mesh view it marks the grid points.
TEST(SelectAll, MarksTheFigureOrTheGridPointsOfTheViewShown)
{
    Chain c;
    c.doc().O.resize(1);
    c.doc().GP.resize(4);
    selectAllOnCanvas(c.doc(), c.state);
    EXPECT_EQ(c.doc().P[3].selected + c.doc().S[2].selected + c.doc().O[0].selected, 3);
    EXPECT_EQ(c.doc().GP[3].selected, 0);
    c.state.meshView = true;
    selectAllOnCanvas(c.doc(), c.state);
    EXPECT_EQ(c.doc().GP[3].selected, 1);
}

// selectionView needs two or more selected points or segments. A selected outline adds nothing, so
// one point plus an outline returns false and leaves the scale as it was.
TEST(SelectionView, ZoomsToAtLeastTwoSelectedPointsOrSegmentsAndResetRestores)
{
    Chain c;
    const double wholeScale = c.state.co1.scale;
    c.select({0}, {});
    c.doc().O.resize(1);
    c.doc().O[0].selected = 1;
    rebuildSelectionLists(c.doc());
    EXPECT_FALSE(selectionView(c.doc(), c.state)) << "one point; outlines do not count";
    EXPECT_EQ(c.state.co1.scale, wholeScale);

    // Points 0 and 1 span 1 of the chain's 3, so the fitted scale triples. GridEpsilon drops from
    // 3e-8 to 1e-8.
    c.select({0, 1}, {});
    ASSERT_TRUE(selectionView(c.doc(), c.state));
    EXPECT_EQ(c.doc().P[2].excluded, 1);
    // Segment 0 joins the two selected points, yet it is hidden because it is not selected itself.
    EXPECT_EQ(c.doc().S[0].excluded, 1) << "segments not selected are hidden too";
    EXPECT_EQ(c.doc().P[1].excluded, 0);
    EXPECT_DOUBLE_EQ(c.state.co1.scale, 3.0 * wholeScale) << "fitted to the two points, a third of the chain";
    EXPECT_EQ(c.doc().GridEpsilon, 1e-8);
    rebuildSelectionLists(c.doc());
    // Point 2 is excluded, so its selected flag is ignored and selP keeps only 0 and 1.
    c.doc().P[2].selected = 1;
    rebuildSelectionLists(c.doc());
    EXPECT_EQ(c.doc().selP, (std::vector<int>{0, 1})) << "hidden points are never listed";

    // resetView clears every excluded flag and fits the whole chain again, which brings back the
    // first scale and 3e-8.
    resetView(c.doc(), c.state);
    EXPECT_EQ(c.doc().P[2].excluded, 0);
    EXPECT_EQ(c.doc().S[0].excluded, 0);
    EXPECT_DOUBLE_EQ(c.state.co1.scale, wholeScale);
    EXPECT_DOUBLE_EQ(c.doc().GridEpsilon, 3e-8);
}

}  // namespace
}  // namespace quav
