// The mesh job: refinement choice, the pipeline on the test figures, progress, cancel and
// failure, and the mesh command around it.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "figures.h"
#include "geometry/outlines.h"
#include "job_figures.h"
#include "mesh/meshjob.h"
#include "mesh/paths.h"
#include "mesh_checker.h"
#include "recorders.h"

namespace quav {
namespace {

using testing::checkMesh;
using testing::RecordingProgress;
using testing::RecordingSink;

// Records like RecordingProgress and sets the cancel flag when the caption `at` is shown
// (or, with an empty caption, at the position report number `afterPositions`).
class CancellingProgress : public RecordingProgress {
public:
    // An empty `at` switches the trigger from captions to position reports. Since the base call
    // runs first, the count includes the current report, so afterPositions 2 sets the flag at the
    // second report.
    CancellingProgress(std::string at, std::size_t afterPositions = 0) : at_(std::move(at)), after_(afterPositions) {}
    void caption(std::string_view text) override
    {
        RecordingProgress::caption(text);
        // The caption is recorded before the flag is set, so a test can see which caption
        // triggered the cancel.
        if (!at_.empty() && text == at_) cancel = true;
    }
    void position(int percent) override
    {
        RecordingProgress::position(percent);
        // Only the exact count triggers, so the flag is set once and later reports leave it as it
        // is.
        if (at_.empty() && positions.size() == after_) cancel = true;
    }

private:
    std::string at_;
    std::size_t after_;
};

// CheckPath runs before the job is built so the context it fills is ready for the job. EXPECT
// rather than ASSERT lets the helper still return an outcome. join waits for the worker before
// DelaunayMeshDone reads the result.
MeshOutcome runJob(Document& doc, Progress& progress)
{
    MeshContext mc;
    EXPECT_EQ(CheckPath(doc, mc), 0);
    TDelaunayMesh job(doc, mc, progress);
    job.start();
    job.join();
    return job.DelaunayMeshDone();
}

// The point table, the triangle table and both integral tables must all be empty when no mesh is
// kept.
void expectNoMesh(const Document& doc)
{
    EXPECT_TRUE(doc.GP.empty());
    EXPECT_TRUE(doc.CT.empty());
    EXPECT_TRUE(doc.Integ1.empty());
    EXPECT_TRUE(doc.Integ2.empty());
}

TEST(MeshJob, ChoosesTheRefinementByMeshType)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        int meshType;
        double divmin, divmax;
        Refinement expected;
    } cases[] = {
        {"none", 3, 0.1, 1.0, Refinement::None},
        {"type 2 asked for", 2, 1.0, 1.0, Refinement::Type2},
        {"type 1 asked for", 1, 0.1, 1.0, Refinement::Type1},
        {"automatic, ratio 0.6", 0, 0.6, 1.0, Refinement::Type1},
        {"automatic, ratio 0.5 exactly", 0, 0.5, 1.0, Refinement::Type2},
        {"automatic, ratio 0/0", 0, 0.0, 0.0, Refinement::Type2},
        {"automatic, NaN spacing", 0, nan, 1.0, Refinement::Type2},
        {"any other value is automatic", 7, 0.9, 1.0, Refinement::Type1},
        {"negative value is automatic", -1, 0.2, 1.0, Refinement::Type2},
    };
    for (const Case& c : cases) EXPECT_EQ(chooseRefinement(c.meshType, c.divmin, c.divmax), c.expected) << c.name;
}

TEST(MeshJob, EveryTestFigureMeshesSoundly)
{
    // Only the explicit types are run here; the automatic type is covered by the table above.
    for (int meshType : {1, 2, 3}) {
        for (testing::NamedFigure& f : testing::jobFigures()) {
            SCOPED_TRACE(f.name + ", mesh type " + std::to_string(meshType));
            Document& doc = f.doc;
            doc.g.MESHTYPE = meshType;
            RecordingProgress progress;
            const MeshOutcome out = meshFigure(doc, &progress);
            ASSERT_EQ(out.status, MeshStatus::Done) << out.message;
            EXPECT_EQ(doc.mesh_phase, 2);
            for (const std::string& fault : checkMesh(doc, nullptr, {})) ADD_FAILURE() << fault;
            // Points with a negative source and kind 1 or 3 are counted as the ones refinement
            // added. Type 3 must add none, and types 1 and 2 must add some.
            const auto refined = std::count_if(doc.GP.begin(), doc.GP.end(), [](const RGridPoint& p) {
                return p.source < 0 && (p.kind == 1 || p.kind == 3);
            });
            if (meshType == 3)
                EXPECT_EQ(refined, 0);
            else
                EXPECT_GT(refined, 0);
            // Every triangle is in the table of the outline around it, once.
            std::size_t tabled = 0;
            // Each table lists its triangles as triples of grid-point indices, so the number of
            // triples must equal the number of triangles.
            for (const RIntegral& t : doc.Integ2) tabled += t.items.size() / 3;
            EXPECT_EQ(tabled, doc.CT.size());
            for (const RIntegral& table : doc.Integ2)
                for (std::size_t k = 0; k + 2 < table.items.size(); k += 3) {
                    const RGridPoint &a = doc.GP[table.items[k]], &b = doc.GP[table.items[k + 1]],
                                     &c = doc.GP[table.items[k + 2]];
                    // The centroid lies strictly inside its triangle, so the innermost outline
                    // around it names the table the triangle belongs in.
                    const int o = innermostOutline(doc, (a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3);
                    ASSERT_GE(o, 0);
                    EXPECT_EQ(doc.O[o].label, table.name);
                }
            // Interior and fixed points have a closed ring and no normal; boundary points
            // a unit normal.
            for (std::size_t i = 3; i < doc.GP.size(); ++i) {
                const RGridPoint& p = doc.GP[i];
                const double n = std::hypot(p.nx, p.ny);
                if (p.kind == 2)  // on an inner border meshed on both sides it has none
                    EXPECT_TRUE(n == 0.0 || std::fabs(n - 1.0) < 1e-12) << i;
                else
                    EXPECT_EQ(n, 0.0) << i;
                // Every point must have at least two neighbours, whatever its kind.
                EXPECT_GE(p.nbrs.size(), 2u) << i;
            }
        }
    }
}

TEST(MeshJob, TypeOneProgressAndCaptions)
{
    Document doc = testing::unitSquare(4);
    doc.g.MESHTYPE = 1;
    RecordingProgress progress;
    ASSERT_EQ(runJob(doc, progress).status, MeshStatus::Done);
    // Type 1 has no boundary-cell phase, so there are exactly three captions, in this order.
    EXPECT_EQ(progress.captions, (std::vector<std::string>{"rough mesh", "insert grid point", "correct grid point"}));
    // Rough mesh 0..3 and 4; lattice columns at 0.2165, 0.4330, 0.6495, 0.8660 of the side;
    // smoothing passes from 90 in steps of a half; 95.
    const std::vector<int> head = {0, 1, 2, 3, 4, 22, 41, 59, 78};
    ASSERT_GT(progress.positions.size(), head.size());
    EXPECT_EQ(std::vector<int>(progress.positions.begin(), progress.positions.begin() + head.size()), head);
    const std::vector<int> passes = {90, 90, 91, 91, 92, 92, 93, 93, 94, 94};
    // The smoothing reports lie between the head and the final 95. Only a prefix of the expected
    // passes is compared, so smoothing may stop early but never reports out of this order or runs
    // more than ten reports.
    const std::vector<int> smoothing(progress.positions.begin() + head.size(), progress.positions.end() - 1);
    ASSERT_LE(smoothing.size(), passes.size());
    EXPECT_EQ(smoothing, std::vector<int>(passes.begin(), passes.begin() + smoothing.size()));
    EXPECT_EQ(progress.positions.back(), 95);
}

TEST(MeshJob, TypeTwoProgressAndCaptions)
{
    Document doc = testing::unitSquare(10);
    doc.g.MESHTYPE = 2;
    RecordingProgress progress;
    ASSERT_EQ(runJob(doc, progress).status, MeshStatus::Done);
    EXPECT_EQ(progress.captions, (std::vector<std::string>{"rough mesh", "Create boundary cell", "insert grid point",
                                                           "correct grid point"}));
    const std::vector<int>& p = progress.positions;
    // 4 appears twice: once where the rough mesh ends and once where the boundary cells begin.
    const std::vector<int> head = {0, 1, 2, 3, 4, 4, 14, 24, 34};
    ASSERT_GT(p.size(), head.size());
    EXPECT_EQ(std::vector<int>(p.begin(), p.begin() + head.size()), head);
    // Splitting: never backwards, 45 to 90, ending at 90.
    std::size_t i = head.size();
    int last = 0;
    // The splitting reports are scanned up to the first 90. The ASSERT below fails if no 90 came
    // at all.
    for (; i < p.size() && p[i] != 90; ++i) {
        EXPECT_GE(p[i], 45);
        EXPECT_GE(p[i], last);
        last = p[i];
    }
    ASSERT_LT(i, p.size());
    ++i;  // the 90 that ends the splitting
    const std::vector<int> passes = {90, 90, 91, 92, 92, 93, 94, 94, 95, 96};
    const std::vector<int> smoothing(p.begin() + i, p.end() - 1);
    ASSERT_LE(smoothing.size(), passes.size());
    EXPECT_EQ(smoothing, std::vector<int>(passes.begin(), passes.begin() + smoothing.size()));
    // Smoothing reports can rise above 90, yet type 2 ends on a final report of 90.
    EXPECT_EQ(p.back(), 90);
}

TEST(MeshJob, MeshTypeThreeKeepsTheRoughMesh)
{
    Document doc = testing::unitSquare(3);
    doc.g.MESHTYPE = 3;
    RecordingProgress progress;
    ASSERT_EQ(runJob(doc, progress).status, MeshStatus::Done);
    // Type 3 stops after the rough mesh, at 4, with no refinement captions.
    EXPECT_EQ(progress.positions.back(), 4);
    EXPECT_EQ(progress.captions, std::vector<std::string>{"rough mesh"});
    // Three leading entries, plus four sides of three divisions each, give 12 boundary points and
    // no inner ones.
    EXPECT_EQ(doc.GP.size(), 3u + 12u);
    for (std::size_t i = 3; i < doc.GP.size(); ++i) {
        EXPECT_EQ(doc.GP[i].kind, 2);
        EXPECT_NEAR(std::hypot(doc.GP[i].nx, doc.GP[i].ny), 1.0, 1e-15);
    }
    ASSERT_EQ(doc.Integ2.size(), 1u);
    EXPECT_EQ(doc.Integ2[0].name, "area");
    // The single "area" table holds three indices for every triangle.
    EXPECT_EQ(doc.Integ2[0].items.size(), 3 * doc.CT.size());
}

TEST(MeshJob, CancelAtAnyPointLeavesNoMesh)
{
    struct Case {
        const char* name;
        const char* caption;  // cancel when this caption is shown; "" = at a position report
        std::size_t afterPositions;
        int meshType;
    } cases[] = {
        {"during the rough mesh", "", 2, 1},
        {"while inserting the lattice", "insert grid point", 0, 1},
        {"while smoothing", "correct grid point", 0, 1},
        {"while making boundary cells", "Create boundary cell", 0, 2},
        {"while splitting long edges", "insert grid point", 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document doc = testing::unitSquare(6);
        doc.g.MESHTYPE = c.meshType;
        // A table left from before the run must also be gone after a cancel, not only what the job
        // made.
        doc.Integ2.push_back(RIntegral{"stale", {3, 4, 5}});
        CancellingProgress progress(c.caption, c.afterPositions);
        EXPECT_EQ(runJob(doc, progress).status, MeshStatus::Cancelled);
        expectNoMesh(doc);
        // Phase 1 after a cancel, against 2 after a finished mesh, as the failure cases also show.
        EXPECT_EQ(doc.mesh_phase, 1);
        ASSERT_FALSE(progress.positions.empty());
        // A cancelled run must not send the closing report, which would be 90 or more.
        EXPECT_LT(progress.positions.back(), 90) << "no final position after a cancel";
    }
}

// The quality pass reports positions above the 95 that refinement type 1 ends with, and a
// cancel there leaves no mesh either.
TEST(MeshJob, CancelDuringTheQualityPassLeavesNoMesh)
{
    class CancelAbove95 : public RecordingProgress {
    public:
        void position(int percent) override
        {
            RecordingProgress::position(percent);
            if (percent > 95) cancel = true;
        }
    };
    Document doc = testing::unitSquare(1);
    // One side of 400 divisions against sides of one gives the quality pass enough work to report
    // positions between 95 and 100.
    doc.S[0].division = 400;
    doc.g.MESHTYPE = 1;
    CancelAbove95 progress;
    EXPECT_EQ(runJob(doc, progress).status, MeshStatus::Cancelled);
    expectNoMesh(doc);
    EXPECT_EQ(doc.mesh_phase, 1);
    ASSERT_FALSE(progress.positions.empty());
    EXPECT_GT(progress.positions.back(), 95);
    EXPECT_LT(progress.positions.back(), 100);
}

TEST(MeshJob, CancelAfterTheLastPhaseStillDiscardsTheMesh)
{
    Document doc = testing::unitSquare(4);
    MeshContext mc;
    ASSERT_EQ(CheckPath(doc, mc), 0);
    RecordingProgress progress;
    TDelaunayMesh job(doc, mc, progress);
    // Execute runs the whole job synchronously, so the outcome is fixed before the flag is set
    // below.
    job.Execute();  // on this thread
    ASSERT_EQ(job.outcome().status, MeshStatus::Done);
    ASSERT_FALSE(doc.Integ2.empty());
    // DelaunayMeshDone reads the cancel flag itself, so a cancel arriving after the work finished
    // still turns Done into Cancelled and clears the tables.
    progress.cancel = true;  // pressed while the tables were made
    EXPECT_EQ(job.DelaunayMeshDone().status, MeshStatus::Cancelled);
    expectNoMesh(doc);
}

TEST(MeshJob, StartClearsAnEarlierCancelAndReportsTheEnd)
{
    Document doc = testing::unitSquare(4);
    MeshContext mc;
    ASSERT_EQ(CheckPath(doc, mc), 0);
    RecordingProgress progress;
    // A flag left set must not cancel the new run, because start clears it.
    progress.cancel = true;  // left over from an earlier run
    std::atomic<int> finished{0};
    TDelaunayMesh job(doc, mc, progress);
    // The callback must run exactly once, when the job ends.
    job.start([&] { ++finished; });
    job.join();
    EXPECT_EQ(finished.load(), 1);
    EXPECT_EQ(job.DelaunayMeshDone().status, MeshStatus::Done);
    EXPECT_FALSE(doc.CT.empty());
}

TEST(MeshJob, AFailedJobLeavesNoTables)
{
    // A closed path of two segments on one line: the figure has no height.
    testing::FigureBuilder f;
    const int a = f.point(0, 0), b = f.point(1, 0);
    // Both segments join the same two points, so the closed path encloses no area.
    f.segment(a, b, 2);
    f.segment(b, a, 2);
    Document doc = f.finish();
    // Tables from before the run must be removed by a failure as well.
    doc.Integ1.push_back(RIntegral{"old", {3, 4}});
    doc.Integ2.push_back(RIntegral{"old", {3, 4, 5}});
    RecordingSink sink;
    RecordingProgress progress;
    const MeshOutcome out = runJob(doc, progress);
    EXPECT_EQ(out.status, MeshStatus::Failed);
    EXPECT_FALSE(out.message.empty());
    // The sink records the messages reported during the run; the failure must report exactly one.
    EXPECT_EQ(sink.messages.size(), 1u);
    expectNoMesh(doc);
}

TEST(MeshJob, ANewMeshReplacesEveryTable)
{
    Document doc = testing::unitSquare(4);
    // The tag names the Integ1 table for that side. With four divisions the side has five points,
    // hence five items.
    doc.S[0].tag = "bottom";
    doc.Integ1.push_back(RIntegral{"old", {7, 8}});
    doc.Integ2.push_back(RIntegral{"old", {3, 4, 5}});
    ASSERT_EQ(meshFigure(doc, nullptr).status, MeshStatus::Done);
    ASSERT_EQ(doc.Integ1.size(), 1u);
    EXPECT_EQ(doc.Integ1[0].name, "bottom");
    EXPECT_EQ(doc.Integ1[0].items.size(), 5u);
    ASSERT_EQ(doc.Integ2.size(), 1u);
    EXPECT_EQ(doc.Integ2[0].name, "area");
}

TEST(MeshCommand, MarksTheDocumentOrRefusesAFaultyFigure)
{
    Document doc = testing::unitSquare(4);
    // Meshing must mark the document changed, raise changeLevel from 0 to 1 and clear CanRedo.
    doc.g.changeLevel = 0;
    doc.CanRedo = 1;
    ASSERT_EQ(meshFigure(doc, nullptr).status, MeshStatus::Done);
    EXPECT_EQ(doc.mesh_phase, 2);
    EXPECT_TRUE(doc.g.changed);
    EXPECT_EQ(doc.g.changeLevel, 1);
    EXPECT_EQ(doc.CanRedo, 0);

    // An outline that does not close: one fault, nothing meshed.
    testing::FigureBuilder f;
    const int a = f.point(0, 0), b = f.point(1, 0), c = f.point(1, 1);
    f.segment(a, b);
    f.segment(b, c);
    Document open = f.finish();
    const MeshOutcome out = meshFigure(open, nullptr);
    EXPECT_EQ(out.status, MeshStatus::Failed);
    // Point 2 is c, the free end of the open chain a-b-c.
    EXPECT_EQ(out.message, "The figure cannot be meshed: point 2 ends an outline that does not close.");
    EXPECT_TRUE(open.GP.empty());
    EXPECT_EQ(open.mesh_phase, 1);
}

TEST(MeshStatsTest, CountsAndAnglesOfARightTriangleMesh)
{
    // The first three entries are placeholders and are not counted as nodes. Points 3, 4 and 5
    // form a right isosceles triangle, whose angles are 45, 45 and 90 degrees.
    Document doc = testing::handMesh({{9, 9}, {9, 9}, {9, 9}, {0, 0}, {1, 0}, {0, 1}}, {{3, 4, 5}});
    const MeshStats st = meshStats(doc);
    EXPECT_EQ(st.nodes, 3u);
    EXPECT_EQ(st.triangles, 1u);
    EXPECT_NEAR(st.minAngle, 45.0, 1e-12);
    EXPECT_NEAR(st.maxAngle, 90.0, 1e-12);
}

}  // namespace
}  // namespace quav
