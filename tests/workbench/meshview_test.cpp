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
    MeshOutcome runMeshJob(Document& doc, MeshContext& mc) override
    {
        ++runs;
        Progress progress;
        TDelaunayMesh job(doc, mc, progress);
        job.start([&progress, this] {
            if (cancelAtEnd) progress.cancel = true;  // a Cancel that came as the job ended
        });
        job.join();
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
    for (RPoint& p : doc.P) p.group = 0;
    doc.nGroup = 1;
    doc.g.PARMX = parmx;
    doc.g.PARMY = parmy;
    return doc;
}

TEST(MeshSwitch, MeshesASquareAndMarksTheDocument)
{
    ScriptedSink sink;
    Document doc = square(4);
    WindowState state;
    doc.g.changeLevel = 0;
    doc.CanRedo = 2;
    JobRunner runner;
    EXPECT_TRUE(switchMeshView(doc, state, true, runner));
    EXPECT_EQ(runner.runs, 1);
    EXPECT_TRUE(state.meshView);
    EXPECT_EQ(doc.mesh_phase, 2);
    EXPECT_GT(doc.CT.size(), 8u);
    EXPECT_TRUE(doc.g.changed);
    EXPECT_EQ(doc.g.changeLevel, 1);
    EXPECT_EQ(doc.CanRedo, 0);

    // With a mesh the switch only changes the view.
    const size_t triangles = doc.CT.size();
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
        EXPECT_EQ(doc.mesh_phase, 1);
        EXPECT_TRUE(doc.GP.empty());
        EXPECT_TRUE(doc.CT.empty());
        EXPECT_FALSE(doc.g.changed);
        if (std::string(r.name).find("open") != std::string::npos) {
            EXPECT_EQ(doc.P[0].selected + doc.P[3].selected, 2);
        }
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
        doc.g.PARMY = 0;
        doc.P[1].group = 0;
        doc.nGroup = 1;
        WindowState state;
        JobRunner runner;
        EXPECT_EQ(switchMeshView(doc, state, true, runner), r.made);
        EXPECT_EQ(runner.runs, 0);
        EXPECT_EQ(doc.mesh_phase, r.made ? 2 : 1);
        EXPECT_EQ(doc.GP.size(), r.made ? 6u : 0u);
    }
}

TEST(UpdateStep, FillsTheGridInTheFigureViewAndTheCountsInTheMeshView)
{
    ScriptedSink sink;
    Document doc = square(2);
    doc.P[1].selected = 1;
    doc.O.resize(1);
    doc.O[0].segs = {0, 1, 2, 3};
    WindowState state;
    DomainPanels figure = updateDomainView(doc, state);
    EXPECT_EQ(doc.selP, std::vector<int>{1});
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

    state.meshView = false;
    figure = updateDomainView(doc, state);
    EXPECT_TRUE(figure.gridEnabled);
    EXPECT_EQ(figure.meshCounts, "");
}

}  // namespace
}  // namespace quav
