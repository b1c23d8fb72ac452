/*
 * Tests the run context. They check the spacing of the error and warning markers, how file names
 * take a new extension, and what a finished run leaves behind. HeatRun writes the heat1d fixture
 * into a temporary folder, builds a RunContext from a call on that path and runs the job. A test
 * then reads the work area through field() and point() and runs groups of the compiled code with
 * calequ. Another test replaces the context's renameFile hook so that one scratch file vanishes at
 * its rename.
 */
#include "jobdata.h"
#include "platform/paths.h"
#include "runcells.h"
#include "solver/context.h"
#include "solver/run.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace quav::solver::testing {
namespace {

TEST(RunContext, MarkersKeepTheirSpacing)
{
    // Codes 2, 3, 5 and 10 get two spaces on each side of the code; the other codes listed here
    // get one.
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
    // Only the text after the last dot of the file name is replaced. A dot in a folder name, as in
    // "/w.d/job", is left alone, and a name with no extension gets one appended.
    EXPECT_EQ(platform::changeExtension("/w/job.Q$DAT", ".LOG"), "/w/job.LOG");
    EXPECT_EQ(platform::changeExtension("/w/my.job.DAT", ".RST"), "/w/my.job.RST");
    EXPECT_EQ(platform::changeExtension("/w.d/job", ".OUT"), "/w.d/job.OUT");
    EXPECT_EQ(platform::changeExtension("job", ".PRM"), "job.PRM");
}

// A run of the heat job in this process, kept for its context.
struct HeatRun : RunCells {
    std::string path = ::testing::TempDir() + "context_heat/HEAT.Q$DAT";
    // The member must be constructed before the body runs. It is replaced once the job file
    // exists.
    RunContext ctx{RunCall{}};

    HeatRun() : RunCells(4096)
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        // The fixture is written before call(path) builds the context from it.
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
        // u is 1.25 at every node, so the sub variable s = u*2 must read 2.5.
        r[c.work.ipphi] = 1.25;
        calequ(c.code, kGroupAssume, pt, f, c.eval);
        // a = 2*x: at node 4, where x is 1.0, the local holds 2.0.
        EXPECT_EQ(r[c.work.ipvar], 2.0 * f.x[size_t(node)]);
        calequ(c.code, kGroupSubVariable, pt, f, c.eval);
        EXPECT_EQ(r[c.work.ipsphd], 2.5);
    }
    // Initial: u - SIN(pi x) into the residual slice the caller gives.
    double res = 0.0;
    EvalPoint pt = c.point(2);
    // The Initial group writes into whatever slice pt.res points at, so it must be set first.
    pt.res = &res;
    // With u = 1.0, the residual u - SIN(pi x) is near zero only where SIN(pi x) is 1, which for x
    // in [0, 1] means node 2 lies at x = 0.5.
    r[c.work.ipphi] = 1.0;
    calequ(c.code, kGroupInitial, pt, f, c.eval);
    EXPECT_NEAR(res, 0.0, 1e-14);
}

// A scratch file that goes in the moment between the look before the renames and its own
// rename (another program removes it): the renames stop there, and the log says which
// files are this run's and which an earlier run's.
TEST(RunContext, AScratchFileGoneAtItsRenameStopsTheRenamesAndIsSaid)
{
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(::testing::TempDir()) / "context_gone";
    // The folder is cleared so that files from an earlier test run cannot count as this run's.
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string path = (dir / "HEAT.Q$DAT").string();
    std::ofstream(path, std::ios::binary) << jobFixture("heat1d.DAT");
    // These three files stand for an earlier run's results, each holding the text "earlier".
    for (const char* name : {"HEAT.RST", "HEAT.OUT", "HEAT.QVO"}) std::ofstream(dir / name, std::ios::binary) << "earlier";
    const auto text = [&dir](const char* name) {
        std::ifstream in(dir / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };

    RunCells cells(4096);
    RunContext ctx(cells.call(path));
    ctx.renameFile = [](const std::string& from, const std::string& to) {
        // The scratch .Q$OUT file is deleted just before its own rename, so that rename fails.
        // Every other file is renamed normally.
        if (from.ends_with(".Q$OUT")) fs::remove(from);
        return std::rename(from.c_str(), to.c_str());
    };
    runJob(ctx);
    // isolve 12 matches the E0012 marker in the log, and nerr counts that single error.
    EXPECT_EQ(cells.isolve, 12);
    EXPECT_EQ(cells.nerr, 1);
    EXPECT_TRUE(text("HEAT.LOG").ends_with(" !  E0012  !\r\n"
                                           "  HEAT.Q$OUT is gone: this run's results are lost\r\n"
                                           "  HEAT.OUT, HEAT.QVO are not this run's: they stay as an earlier run left them\r\n"
                                           "  HEAT.RST is this run's\r\n"
                                           "  this run's other files stay in HEAT.Q$ASC\r\n"))
        << text("HEAT.LOG");
    // HEAT.RST was renamed before the failure, so it holds this run's restart data. OUT and QVO
    // keep the earlier text.
    EXPECT_TRUE(text("HEAT.RST").starts_with("QUAV RESTART FILE"));
    EXPECT_EQ(text("HEAT.OUT"), "earlier");
    EXPECT_EQ(text("HEAT.QVO"), "earlier");
    EXPECT_TRUE(fs::exists(dir / "HEAT.Q$ASC"));
}

}  // namespace
}  // namespace quav::solver::testing
