// The lower bound of the grid points a mesh job holds: never above what the job really
// holds at its peak, so a figure within the limit is never refused by it, and close to it
// for refinement type 1, so a figure far beyond the limit is refused before the work.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "figures.h"
#include "mesh/meshjob.h"
#include "mesh/nodeestimate.h"
#include "mesh/paths.h"
#include "recorders.h"

namespace quav {
namespace {

struct JobRun {
    MeshOutcome outcome;
    std::size_t peak = 0;      // the most grid points the job held
    std::size_t estimate = 0;  // the estimate for the figure
};

// CheckPath and the mesh job on a copy of `figure` with the grid-point limit `limit`.
JobRun meshWithLimit(const Document& figure, std::size_t limit)
{
    Document doc = figure;
    MeshContext mc;
    mc.gridPointLimit = limit;
    std::string fault;
    EXPECT_EQ(CheckPath(doc, mc, &fault), 0) << fault;
    JobRun run;
    run.estimate = estimateGridPoints(doc, mc, boundarySpacing(doc)).total();
    Progress progress;
    TDelaunayMesh job(doc, mc, progress);
    job.Execute();
    run.outcome = job.DelaunayMeshDone();
    run.peak = mc.mostGridPoints;
    return run;
}

Document outlined(Document doc)
{
    testing::buildOutlines(doc);
    return doc;
}

struct FigureCase {
    const char* name;
    std::function<Document()> build;
};

// Figures under every refinement: the estimate is at most the peak, a limit at the peak
// lets the job finish, and a limit one below it refuses the mesh with the limit's message.
TEST(NodeEstimate, NeverAboveWhatTheJobHolds)
{
    std::vector<FigureCase> cases = {
        {"square of 20 divisions a side",
         [] { return outlined(testing::polygon({0, 1, 1, 0}, {0, 0, 1, 1}, {20, 20, 20, 20})); }},
        {"an L of unequal divisions",
         [] { return outlined(testing::polygon({0, 2, 2, 1, 1, 0}, {0, 0, 1, 1, 2, 2}, {24, 12, 12, 12, 12, 24})); }},
        {"a square with a square hole", [] {
             testing::FigureBuilder f;
             const double outer[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, hole[4][2] = {{0.3, 0.3}, {0.7, 0.3}, {0.7, 0.7}, {0.3, 0.7}};
             for (const auto* sq : {outer, hole}) {
                 const int first = static_cast<int>(f.doc().P.size());
                 for (int i = 0; i < 4; ++i) f.point(sq[i][0], sq[i][1]);
                 for (int i = 0; i < 4; ++i) f.segment(first + i, first + (i + 1) % 4, sq == outer ? 16 : 8);
             }
             return outlined(f.finish());
         }},
        {"a disc of four arcs", [] {
             testing::FigureBuilder f;
             const double at[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
             for (const auto& p : at) f.point(p[0], p[1]);
             for (int i = 0; i < 4; ++i) f.segment(i, (i + 1) % 4, 12, -1.0);
             return outlined(f.finish());
         }},
        {"a square with an inner border and a fixed point", [] {
             testing::FigureBuilder f;
             const int a = f.point(0, 0), b = f.point(1, 0), c = f.point(1, 1), d = f.point(0, 1);
             f.segment(a, b, 15), f.segment(b, c, 15), f.segment(c, d, 15), f.segment(d, a, 15);
             const int e = f.point(0.2, 0.5), g = f.point(0.8, 0.5);
             f.segment(e, g, 9, 0.0, 0.0, 0);
             f.point(0.5, 0.8);
             return outlined(f.finish());
         }},
    };
    std::mt19937 rng(4242);
    for (int round = 0; round < 6; ++round) {
        Document figure = testing::randomFigure(rng);
        testing::buildOutlines(figure);
        cases.push_back({"a random figure", [figure] { return figure; }});
    }
    testing::RecordingSink quiet;
    for (std::size_t i = 0; i < cases.size(); ++i)
        for (const int meshType : {0, 1, 2, 3}) {
            SCOPED_TRACE(std::string(cases[i].name) + " (" + std::to_string(i) + "), MESHTYPE " + std::to_string(meshType));
            Document figure = cases[i].build();
            figure.g.MESHTYPE = meshType;
            {
                MeshContext mc;
                if (CheckPath(figure, mc) != 0) continue;  // a random figure the check refuses
            }
            const JobRun unlimited = meshWithLimit(figure, kMaxGridPoints);
            ASSERT_EQ(unlimited.outcome.status, MeshStatus::Done) << unlimited.outcome.message;
            EXPECT_LE(unlimited.estimate, unlimited.peak);
            if (meshType == 1 && i < 5) {
                EXPECT_GE(unlimited.estimate, 0.9 * static_cast<double>(unlimited.peak));
            }
            const JobRun atThePeak = meshWithLimit(figure, unlimited.peak);
            EXPECT_EQ(atThePeak.outcome.status, MeshStatus::Done) << atThePeak.outcome.message;
            const JobRun below = meshWithLimit(figure, unlimited.peak - 1);
            EXPECT_EQ(below.outcome.status, MeshStatus::Failed);
            EXPECT_EQ(below.outcome.message, tooManyGridPointsText(unlimited.peak - 1));
        }
}

// A square of 300 divisions a side asks type 1 for a lattice of some 104,000 points; with
// a limit of 50,000 it is refused before the job makes a single grid point (it used to be
// refused when the lattice passed the limit, after the work).
TEST(NodeEstimate, AMeshCertainToPassTheLimitIsRefusedBeforeTheWork)
{
    const Document figure = outlined(testing::polygon({0, 1, 1, 0}, {0, 0, 1, 1}, {300, 300, 300, 300}));
    testing::RecordingSink sink;
    const JobRun run = meshWithLimit(figure, 50000);
    EXPECT_GT(run.estimate, 100000u);
    EXPECT_EQ(run.outcome.status, MeshStatus::Failed);
    EXPECT_EQ(run.outcome.message, "The mesh would have more than 50000 grid points; give the segments fewer divisions.");
    EXPECT_EQ(run.peak, 0u);
}

}  // namespace
}  // namespace quav
