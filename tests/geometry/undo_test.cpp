#include "geometry/figureundo.h"

#include <gtest/gtest.h>

#include "figure_support.h"

using namespace quav;
using quav::testing::addPoint;
using quav::testing::sameFigure;

namespace {

// An edit as the editor makes it: a snapshot first, then the change. Figure k has k points.
void edit(FigureUndo& undo, Document& doc)
{
    undo.PushFU(doc);
    addPoint(doc, double(doc.P.size()), 0);
}

struct State {
    int start, end, dataend, canRedo, points;
};

void expectState(const FigureUndo& u, const Document& doc, const State& s, const char* step)
{
    EXPECT_EQ(u.figundostart, s.start) << step;
    EXPECT_EQ(u.figundoend, s.end) << step;
    EXPECT_EQ(u.figundodataend, s.dataend) << step;
    EXPECT_EQ(doc.CanRedo, s.canRedo) << step;
    EXPECT_EQ(int(doc.P.size()), s.points) << step;
}

TEST(FigureUndo, WorkedSequence)
{
    Document doc;
    FigureUndo u;
    edit(u, doc);
    expectState(u, doc, {0, 1, 1, 0, 1}, "edit 1");
    edit(u, doc);
    expectState(u, doc, {0, 2, 2, 0, 2}, "edit 2");
    edit(u, doc);
    expectState(u, doc, {0, 3, 3, 0, 3}, "edit 3");
    EXPECT_TRUE(u.UndoFU(doc));
    expectState(u, doc, {0, 2, 4, 1, 2}, "undo");
    EXPECT_TRUE(u.UndoFU(doc));
    expectState(u, doc, {0, 1, 4, 2, 1}, "undo");
    EXPECT_TRUE(u.RedoFU(doc));
    expectState(u, doc, {0, 2, 4, 1, 2}, "redo");
    doc.P[0].x = 42;  // F2'
    u.PushFU(doc);
    expectState(u, doc, {0, 3, 3, 0, 2}, "new edit");
    EXPECT_FALSE(u.RedoFU(doc));
    EXPECT_EQ(u.fu[2].pointCopy[0].x, 42.0);  // the restored slot was overwritten
}

TEST(FigureUndo, RedoReturnsToTheFigureAfterTheLastEdit)
{
    Document doc;
    FigureUndo u;
    for (int i = 0; i < 3; ++i) edit(u, doc);
    doc.P[1].selected = 1;
    doc.P[1].segs = {7, 9};
    const Document after = doc;
    ASSERT_TRUE(u.UndoFU(doc));
    EXPECT_EQ(doc.P.size(), 2u);
    ASSERT_TRUE(u.RedoFU(doc));
    EXPECT_TRUE(sameFigure(doc, after));
    EXPECT_FALSE(u.RedoFU(doc));  // the newest snapshot is current
    EXPECT_EQ(doc.CanRedo, 0);
}

TEST(FigureUndo, UndoPastTheOldestSnapshotIsRefused)
{
    Document doc;
    FigureUndo u;
    EXPECT_FALSE(u.canUndo());
    EXPECT_FALSE(u.UndoFU(doc));  // an empty ring
    expectState(u, doc, {0, 0, 0, 0, 0}, "fresh");
    for (int i = 0; i < 3; ++i) edit(u, doc);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(u.UndoFU(doc));
    EXPECT_TRUE(doc.P.empty());
    EXPECT_FALSE(u.UndoFU(doc));
    expectState(u, doc, {0, 0, 4, 3, 0}, "at the oldest");
}

TEST(FigureUndo, AFullRingDropsTheOldestAndStopsAtTheNewOldest)
{
    Document doc;
    FigureUndo u;
    for (int i = 0; i < 30; ++i) edit(u, doc);
    expectState(u, doc, {0, 0, 30, 0, 30}, "30 pushes");
    edit(u, doc);
    expectState(u, doc, {1, 1, 30, 0, 31}, "31st push");
    for (int i = 0; i < 9; ++i) edit(u, doc);
    // Figure 40 is current; the undo that saves it drops one more, leaving 29 steps back.
    int undone = 0;
    while (u.UndoFU(doc)) {
        ++undone;
        ASSERT_EQ(int(doc.P.size()), 40 - undone);
    }
    EXPECT_EQ(undone, 29);
    EXPECT_EQ(doc.P.size(), 11u);
    int redone = 0;
    while (u.RedoFU(doc)) ++redone;
    EXPECT_EQ(redone, 29);
    EXPECT_EQ(doc.P.size(), 40u);
    // Past the newest snapshot lies the oldest slot: refused even with a stray redo count.
    doc.CanRedo = 1;
    EXPECT_FALSE(u.RedoFU(doc));
    EXPECT_EQ(doc.P.size(), 40u);
}

TEST(FigureUndo, EmptyListsAreRestoredEmptyNotFromStaleSlots)
{
    Document doc;
    FigureUndo u;
    addPoint(doc, 1, 1);
    doc.O.push_back(ROutline{});
    doc.path.push_back(RPath{});
    u.PushFU(doc);  // slot 0 holds a figure with a point, an outline and a path
    u.reset();
    doc.P.clear();
    doc.O.clear();
    doc.path.clear();
    doc.nGroup = 0;
    u.PushFU(doc);  // slot 0 now holds the empty figure
    addPoint(doc, 2, 2);
    doc.O.push_back(ROutline{});
    ASSERT_TRUE(u.UndoFU(doc));
    EXPECT_TRUE(doc.P.empty());
    EXPECT_TRUE(doc.O.empty());
    EXPECT_TRUE(doc.path.empty());
    EXPECT_EQ(doc.nGroup, 0);
    EXPECT_EQ(u.fu[0].pointCount, 0);
}

TEST(FigureUndo, TheMeshIsNeverTouched)
{
    Document doc;
    FigureUndo u;
    edit(u, doc);
    doc.GP.resize(5);
    doc.CT.resize(2);
    doc.mesh_phase = 2;
    doc.selP = {0};
    ASSERT_TRUE(u.UndoFU(doc));
    EXPECT_EQ(doc.GP.size(), 5u);
    EXPECT_EQ(doc.CT.size(), 2u);
    EXPECT_EQ(doc.mesh_phase, 2);
    EXPECT_EQ(doc.selP, std::vector<int>{0});
    // Meshing clears the redo count: redo is refused from then on.
    doc.CanRedo = 0;
    EXPECT_FALSE(u.RedoFU(doc));
}

TEST(FigureUndo, SnapshotsAreDeepCopies)
{
    Document doc;
    FigureUndo u;
    addPoint(doc, 0, 0);
    doc.P[0].segs = {1, 2};
    ROutline o;
    o.segs = {3};
    o.label = "L";
    doc.O.push_back(o);
    u.PushFU(doc);
    doc.P[0].segs.push_back(5);
    doc.O[0].label = "changed";
    EXPECT_EQ(u.fu[0].pointCopy[0].segs, (std::vector<int>{1, 2}));
    EXPECT_EQ(u.fu[0].outlineCopy[0].label, "L");
}

}  // namespace
