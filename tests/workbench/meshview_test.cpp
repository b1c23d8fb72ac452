// The grid/segment switch with the meshing it starts, and the update step of the MESH
// page's side panels.
#include "workbench/meshview.h"

#include "geometry/viewmapping.h"
#include "mesh/meshjob.h"
#include "platform/numfmt.h"
#include "tests/support/figure.h"
#include "tests/workbench/workbenchkit.h"

#include <gtest/gtest.h>

namespace quav {
namespace {

using testing::FigureBuilder;
using testing::ScriptedSink;

// Runs the real job on the calling thread's behalf, as the dialog does, with a cancel
// that may be pressed before it starts.
class JobRunner : public MeshJobRunner {
public:
    // Counts the call, then runs a real TDelaunayMesh on a Progress local to this call and returns
    // the job's own outcome. The job is joined before returning, so it can no longer reach the
    // local Progress through the callback.
    MeshOutcome runMeshJob(Document& doc, MeshContext& mc) override
    {
        // Tests read this to tell whether switchMeshView reached the mesher at all: it stays 0
        // when the figure is refused before meshing.
        ++runs;
        Progress progress;
        TDelaunayMesh job(doc, mc, progress);
        // When cancelAtEnd is set, the callback sets the cancel flag the job reads. The cancelling
        // row then sees the whole switch fail even though the job ran.
        job.start([&progress, this] {
            if (cancelAtEnd) progress.cancel = true;  // a Cancel that came as the job ended
        });
        job.join();
        // The outcome is read only after join, once the job has finished writing it.
        return job.DelaunayMeshDone();
    }
    int runs = 0;
    bool cancelAtEnd = false;
};

// A unit square of four outline sides, `division` intervals each.
Document square(int division, int parmx = 1, int parmy = 1)
{
    FigureBuilder b;
    const int p0 = b.point(0, 0), p1 = b.point(1, 0), p2 = b.point(1, 1), p3 = b.point(0, 1);
    b.segment(p0, p1, division);
    b.segment(p1, p2, division);
    b.segment(p2, p3, division);
    b.segment(p3, p0, division);
    Document doc = b.finish();
    // Puts every point in group 0 and declares one group, so the figure counts as one region.
    for (RPoint& p : doc.P) p.group = 0;
    doc.nGroup = 1;
    // Both space coordinates are on by default, which is the case that goes through the job; the
    // line test below turns PARMY off and sees no job run.
    doc.g.PARMX = parmx;
    doc.g.PARMY = parmy;
    return doc;
}

TEST(MeshSwitch, MeshesASquareAndMarksTheDocument)
{
    ScriptedSink sink;
    Document doc = square(4);
    WindowState state;
    // changeLevel 0 and CanRedo 2 are set here so that the checks below show the switch raised the
    // level to 1 and cleared redo.
    doc.g.changeLevel = 0;
    doc.CanRedo = 2;
    JobRunner runner;
    EXPECT_TRUE(switchMeshView(doc, state, true, runner));
    EXPECT_EQ(runner.runs, 1);
    EXPECT_TRUE(state.meshView);
    EXPECT_EQ(doc.mesh_phase, 2);
    // A lower bound only; the exact triangle count is left to the mesher.
    EXPECT_GT(doc.CT.size(), 8u);
    EXPECT_TRUE(doc.g.changed);
    EXPECT_EQ(doc.g.changeLevel, 1);
    EXPECT_EQ(doc.CanRedo, 0);

    // With a mesh the switch only changes the view.
    const size_t triangles = doc.CT.size();
    // Switching off returns false. Switching back on with the mesh already there returns true
    // without a second run, so runs stays 1 and the triangles are kept.
    EXPECT_FALSE(switchMeshView(doc, state, false, runner));
    EXPECT_TRUE(switchMeshView(doc, state, true, runner));
    EXPECT_EQ(runner.runs, 1);
    EXPECT_EQ(doc.CT.size(), triangles);
    EXPECT_TRUE(sink.messages.empty());
}

TEST(MeshSwitch, ComesBackUpWhenTheFigureOrTheJobFails)
{
    struct Row {
        const char* name;
        std::function<void(Document&)> change;
        bool cancel;
        bool jobRuns;
    };
    const Row rows[] = {
        {"no figure at all", [](Document& d) { d = Document{}, d.g.PARMX = d.g.PARMY = 1; }, false, false},
        {"an open outline: its loose ends stay selected",
         [](Document& d) {
             // Drops the closing side p3-p0 and trims each end's segment list to match, leaving an
             // open chain whose ends are points 0 and 3.
             d.S.pop_back();
             d.P[3].segs = {2};
             d.P[0].segs = {0};
         },
         false, false},
        {"cancelled as the job ended", [](Document&) {}, true, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ScriptedSink sink;
        Document doc = square(2);
        r.change(doc);
        WindowState state;
        JobRunner runner;
        runner.cancelAtEnd = r.cancel;
        EXPECT_FALSE(switchMeshView(doc, state, true, runner));
        EXPECT_EQ(runner.runs, r.jobRuns ? 1 : 0);
        EXPECT_FALSE(state.meshView);
        // In every row, including the cancelled job, the phase stays 1 and no grid or triangles
        // are left behind.
        EXPECT_EQ(doc.mesh_phase, 1);
        EXPECT_TRUE(doc.GP.empty());
        EXPECT_TRUE(doc.CT.empty());
        EXPECT_FALSE(doc.g.changed);
        // Only the open-outline row has loose ends to check.
        if (std::string(r.name).find("open") != std::string::npos) {
            EXPECT_EQ(doc.P[0].selected + doc.P[3].selected, 2);
        }
    }
}

// The figure's own faults are shown by selection alone; a figure past the range that
// meshes is also named in a box with the mesher's caption, in qvs2dat's words.
TEST(MeshSwitch, AFigurePastTheRangeIsNamedInABox)
{
    const struct Row {
        const char* name;
        double dx;                 // the square moved to the right by this much
        std::vector<double> lone;  // a lone point's x and y, if any
        const char* message;       // the start of the box's text; none when empty
        std::vector<int> selectedP;
    } rows[] = {
        {"the unit square moved to x = 1e8", 1e8, {},
         "The figure lies too far from the origin for its size to be meshed: its points reach 1e+08 from the "
         "origin, more than 1e+07 times its size (1 across).",
         {1}},
        {"a lone point 1e31 away", 0.0, {1e31, 0.5},
         "The figure lies too far from the origin to be meshed: its points reach 1e+31 from it;", {4}},
        {"a lone point 1e8 away, 1e9 times the sides' spacing", 0.0, {-1e8, 0.2}, "", {4}},
        {"a lone point 1e20 away", 0.0, {1e20, 0.5}, "", {4}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ScriptedSink sink;
        FigureBuilder b;
        // The square is shifted right by dx, with ten intervals on each side.
        const int p0 = b.point(r.dx, 0), p1 = b.point(r.dx + 1, 0), p2 = b.point(r.dx + 1, 1), p3 = b.point(r.dx, 1);
        for (const auto& [from, to] : {std::pair{p0, p1}, {p1, p2}, {p2, p3}, {p3, p0}}) b.segment(from, to, 10);
        // Any lone point follows the four corners, so it gets index 4, the index these rows expect
        // selected.
        if (!r.lone.empty()) b.point(r.lone[0], r.lone[1]);
        Document doc = b.finish();
        doc.g.PARMX = doc.g.PARMY = 1;
        WindowState state;
        JobRunner runner;
        EXPECT_FALSE(switchMeshView(doc, state, true, runner));
        EXPECT_EQ(runner.runs, 0);
        EXPECT_EQ(doc.mesh_phase, 1);
        // An empty expected text means no box may appear at all.
        if (*r.message == '\0') {
            EXPECT_TRUE(sink.messages.empty());
        } else {
            ASSERT_EQ(sink.messages.size(), 1u);
            // rfind with position 0 returns 0 only when the message starts with the expected text.
            EXPECT_EQ(sink.messages[0].rfind(r.message, 0), 0u) << sink.messages[0];
            EXPECT_EQ(sink.captions[0], "Generate mesh");
        }
        std::vector<int> selectedP, selectedS;
        for (int i = 0; i < int(doc.P.size()); ++i)
            if (doc.P[i].selected) selectedP.push_back(i);
        for (int i = 0; i < int(doc.S.size()); ++i)
            if (doc.S[i].selected) selectedS.push_back(i);
        EXPECT_EQ(selectedP, r.selectedP);
        EXPECT_EQ(selectedS, std::vector<int>{});
    }
}

TEST(MeshSwitch, ALineProblemGetsItsGridWithoutTheJob)
{
    ScriptedSink sink;
    struct Row {
        const char* name;
        int division;
        bool made;
    };
    for (const Row& r : {Row{"three points and more", 2, true}, Row{"two points only", 1, false}}) {
        SCOPED_TRACE(r.name);
        FigureBuilder b;
        b.segment(b.point(0, 0), b.point(1, 0), r.division);
        Document doc = b.finish();
        doc.g.PARMX = 1;
        // With PARMY 0 the problem is one-dimensional: the grid is built directly and the job
        // never runs.
        doc.g.PARMY = 0;
        doc.P[1].group = 0;
        doc.nGroup = 1;
        WindowState state;
        JobRunner runner;
        EXPECT_EQ(switchMeshView(doc, state, true, runner), r.made);
        EXPECT_EQ(runner.runs, 0);
        EXPECT_EQ(doc.mesh_phase, r.made ? 2 : 1);
        // Division 2 gives three nodes on the line. The six expected entries fit three leading
        // entries before the nodes, the same GP layout lineDocument uses in the monitor tests.
        EXPECT_EQ(doc.GP.size(), r.made ? 6u : 0u);
    }
}

TEST(UpdateStep, FillsTheGridInTheFigureViewAndTheCountsInTheMeshView)
{
    ScriptedSink sink;
    Document doc = square(2);
    // The flag on point 1 must come back in selP once the panels update.
    doc.P[1].selected = 1;
    // A single outline object over all four sides is present for the figure view; it is cleared
    // before meshing.
    doc.O.resize(1);
    doc.O[0].segs = {0, 1, 2, 3};
    WindowState state;
    DomainPanels figure = updateDomainView(doc, state);
    EXPECT_EQ(doc.selP, std::vector<int>{1});
    // Three rows for the selected point, starting with its x coordinate.
    ASSERT_EQ(figure.rows.size(), 3u);
    EXPECT_EQ(figure.rows[0].key, "x");
    EXPECT_TRUE(figure.gridEnabled);
    EXPECT_EQ(figure.meshCounts, "");

    doc.O.clear();
    JobRunner runner;
    ASSERT_TRUE(switchMeshView(doc, state, true, runner));
    const DomainPanels mesh = updateDomainView(doc, state);
    EXPECT_TRUE(mesh.rows.empty());
    EXPECT_FALSE(mesh.gridEnabled);
    EXPECT_EQ(mesh.meshCounts,
              platform::format("%d Grids, %d Triangles", int(doc.GP.size()), int(doc.CT.size())));
    EXPECT_TRUE(doc.selP.empty() && doc.selS.empty() && doc.selO.empty())
        << "nothing of the figure can be deleted or moved from the mesh view";

    // Flipping the view back by hand shows that grid editing and empty counts depend on the view
    // alone, even though the mesh is still there.
    state.meshView = false;
    figure = updateDomainView(doc, state);
    EXPECT_TRUE(figure.gridEnabled);
    EXPECT_EQ(figure.meshCounts, "");
}

}  // namespace
}  // namespace quav
