#include "jobdata.h"
#include "platform/paths.h"
#include "runcells.h"
#include "solver/context.h"
#include "solver/run.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace quav::solver::testing {
namespace {

TEST(RunContext, MarkersKeepTheirSpacing)
{
    const std::vector<std::pair<int, const char*>> errors{{2, " !  E0002  !"}, {3, " !  E0003  !"},
                                                          {5, " !  E0005  !"}, {10, " !  E0010  !"},
                                                          {8, " ! E0008 !"},   {9, " ! E0009 !"},
                                                          {22, " ! E0022 !"},  {99, " ! E0099 !"}};
    for (const auto& [code, text] : errors) EXPECT_EQ(errorMarker(code), text);
    EXPECT_EQ(warningMarker(4), " ?  W0004  ?");
    EXPECT_EQ(warningMarker(12), " ?  W0012  ?");
}

TEST(RunContext, FileTableNamesReplaceTheExtension)
{
    EXPECT_EQ(platform::changeExtension("/w/job.Q$DAT", ".LOG"), "/w/job.LOG");
    EXPECT_EQ(platform::changeExtension("/w/my.job.DAT", ".RST"), "/w/my.job.RST");
    EXPECT_EQ(platform::changeExtension("/w.d/job", ".OUT"), "/w.d/job.OUT");
    EXPECT_EQ(platform::changeExtension("job", ".PRM"), "job.PRM");
}

// A run of the heat job in this process, kept for its context.
struct HeatRun : RunCells {
    std::string path = ::testing::TempDir() + "context_heat/HEAT.Q$DAT";
    RunContext ctx{RunCall{}};

    HeatRun() : RunCells(4096)
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << jobFixture("heat1d.DAT");
        ctx = RunContext(call(path));
        runJob(ctx);
    }
};

TEST(RunContext, WorkAreaFeedsTheInterpreter)
{
    HeatRun run;
    ASSERT_EQ(run.isolve, 0);
    RunContext& c = run.ctx;
    EXPECT_EQ(c.total, 360);
    EXPECT_EQ(c.kmatrx, 50);
    const EvalField f = c.field();
    ASSERT_EQ(f.nnodes, 5);
    EXPECT_EQ(f.x[4], 1.0);
    EXPECT_EQ(f.gdp1.size(), 1u);
    EXPECT_EQ(f.grid1.size(), 5u);
    EXPECT_EQ(f.grid2.size(), 0u);
    EXPECT_EQ(f.tend, 0.1);

    double* r = c.area.real.data();
    for (int node = 0; node < 5; ++node) {
        // Assume: a = 2*x into the local; Sub Variable: s = u*2 into the point's sub variable.
        const EvalPoint pt = c.point(node);
        EXPECT_EQ(pt.xp, f.x[size_t(node)]);
        ASSERT_FALSE(pt.neighbours.empty());
        EXPECT_EQ(pt.neighbours[0], node + 1);
        r[c.work.ipphi] = 1.25;
        calequ(c.code, kGroupAssume, pt, f, c.eval);
        EXPECT_EQ(r[c.work.ipvar], 2.0 * f.x[size_t(node)]);
        calequ(c.code, kGroupSubVariable, pt, f, c.eval);
        EXPECT_EQ(r[c.work.ipsphd], 2.5);
    }
    // Initial: u - SIN(pi x) into the residual slice the caller gives.
    double res = 0.0;
    EvalPoint pt = c.point(2);
    pt.res = &res;
    r[c.work.ipphi] = 1.0;
    calequ(c.code, kGroupInitial, pt, f, c.eval);
    EXPECT_NEAR(res, 0.0, 1e-14);
}

}  // namespace
}  // namespace quav::solver::testing
