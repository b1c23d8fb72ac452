// The Newton iteration inside whole runs: damping, convergence, the log lines, the matrix
// dump, the matrix buffer, and the failures it reports.
#include "jobwriter.h"
#include "qflib/qf_sparse.h"
#include "solver/newton.h"
#include "tests/support/environment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <regex>

namespace quav::solver::testing {
namespace {

// A small heat job with a log: five nodes, two steps of 0.05; u starts at 0, so the
// initial solve has work to do.
TestJob smallHeat()
{
    TestJob j = heatJob(5, 1.0, 0.05);
    j.groups[size_t(kGroupAssume - 1)].clear();
    j.IPRN = 1;
    j.IPRT = 2;
    j.EPS = 1e-6;
    return j;
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        out.push_back(l);
    }
    return out;
}

// The damping shown in the "L=" lines of the first solve.
std::vector<std::string> firstSolveDamping(const std::string& log)
{
    std::vector<std::string> out;
    for (const auto& l : lines(log)) {
        if (l.starts_with("* time")) break;
        if (l.starts_with("L=")) out.push_back(l.substr(9, 8));
    }
    return out;
}

TEST(Newton, DampingRisesTowardOneOrStaysFixed)
{
    TestJob j = smallHeat();
    j.OMEGA = 0.5;
    j.LMAX = 10;
    j.EPS = 1e-14;
    InProcessRun rising(testFolder() + "a", j.text());
    rising.run();
    const auto d = firstSolveDamping(rising.file(".LOG"));
    ASSERT_GE(d.size(), 4u);
    EXPECT_EQ(d[0], "(0.5000)");
    EXPECT_EQ(d[1], "(0.6500)");
    EXPECT_EQ(d[2], "(0.7550)");
    EXPECT_EQ(d[3], "(0.8285)");

    j.OMEGA = -0.5;
    InProcessRun fixed(testFolder() + "b", j.text());
    fixed.run();
    for (const auto& v : firstSolveDamping(fixed.file(".LOG"))) EXPECT_EQ(v, "(0.5000)");
}

TEST(Newton, LinearProblemConvergesInTheSecondIteration)
{
    InProcessRun r(testFolder(), smallHeat().text());
    r.run();
    EXPECT_EQ(r.isolve, 0);
    EXPECT_EQ(r.nwrn, 0);
    const std::string log = r.file(".LOG");
    // The initial solve and two steps, two iterations each; the report names the new time,
    // the step and the values at nodes 0, 1, 3 and 4.
    const std::regex report(R"(\* time = *([0-9.E+-]+), dt = *([0-9.E+-]+) \(repeated +2 times\))");
    int reports = 0;
    for (const auto& l : lines(log))
        if (std::regex_match(l, report)) ++reports;
    EXPECT_EQ(reports, 3);
    EXPECT_NE(log.find("* time =  1.0000000E-01, dt =  5.0000000E-02 (repeated     2 times)\r\n* [  1]   "),
              std::string::npos);
    EXPECT_EQ(r.istep, 2);
}

TEST(Newton, NoConvergenceWarnsAndGoesOn)
{
    TestJob j = smallHeat();
    j.OMEGA = -0.1;  // a constant tenth of each correction: far from converged after ten
    j.LMAX = 10;
    InProcessRun r(testFolder(), j.text());
    r.run();
    EXPECT_EQ(r.isolve, 0);
    EXPECT_EQ(r.nwrn, 3);  // the initial solve and both steps
    const std::string log = r.file(".LOG");
    EXPECT_NE(log.find("\r\n ?  W0011  ?   TIME= 5.0000E-02, ERROR= "), std::string::npos) << log;
    EXPECT_NE(log.find("(repeated    10 times)"), std::string::npos);
    EXPECT_NE(log.find("Job finished normally."), std::string::npos);
}

TEST(Newton, ErrorsOfManyVariablesWrapInTheLog)
{
    // Six independent variables: five errors per "L=" line, four per W0011 line.
    TestJob j;
    j.mesh = lineMesh(3);
    j.nvar = 6;
    j.IPRT = 2;
    j.LMAX = 1;
    j.DELT = 1.0;
    Code initial(j.constants);
    for (int k = 1; k <= 6; ++k) initial.u(k).c(k).op(bc::Subtract).residual(k);
    j.setGroup(kGroupInitial, initial);
    InProcessRun r(testFolder(), j.text());
    r.run();
    const auto l = lines(r.file(".LOG"));
    size_t at = 0;
    while (at < l.size() && !l[at].starts_with("L=")) ++at;
    ASSERT_LT(at + 4, l.size());
    EXPECT_TRUE(std::regex_match(l[at], std::regex(R"(L=     1 \(1\.0000\): ( [0-9.E+-]{11}){5})"))) << l[at];
    EXPECT_TRUE(std::regex_match(l[at + 1], std::regex(R"( {19} [0-9.E+-]{11})"))) << l[at + 1];
    EXPECT_TRUE(std::regex_match(l[at + 2], std::regex(R"( \?  W0011  \?   TIME= 0\.0000E\+00, ERROR=( [0-9.E+-]{9}){4})")))
        << l[at + 2];
    EXPECT_TRUE(std::regex_match(l[at + 3], std::regex(R"( {39}( [0-9.E+-]{9}){2})"))) << l[at + 3];
}

TEST(Newton, PrintLevelThreeDumpsTheFirstMatrixAndStops)
{
    for (const int iprt : {3, 13}) {
        TestJob j = smallHeat();
        j.IPRT = iprt;
        InProcessRun r(testFolder() + std::to_string(iprt), j.text());
        r.run();
        EXPECT_EQ(r.isolve, 0);
        EXPECT_EQ(r.istop, 2);
        const auto l = lines(r.file(".LOG"));
        // The first matrix is the initial solve's, u - sin(pi x): its diagonal.
        const auto dump = std::find(l.begin(), l.end(), "*** matrix information nz=       5, kmatrx=      50");
        ASSERT_NE(dump, l.end()) << r.file(".LOG");
        for (int k = 1; k <= 5; ++k)
            EXPECT_TRUE(std::regex_match(*(dump + k), std::regex(platform::format("%8d:%6d%6d", k, k, k) +
                                                                 R"(   (1\.0000000E\+00|9\.9999999E-01))")))
                << *(dump + k);
        EXPECT_EQ(dump + 6, l.end());  // stopped: nothing follows, no final line
        EXPECT_FALSE(r.exists(".OUT"));
    }
}

TEST(Newton, MatrixBufferHoldsExactlyItsCapacity)
{
    InProcessRun r(testFolder(), smallHeat().text());
    r.run();
    RunContext& c = *r.ctx;
    // Boundary rows hold their diagonal, inner rows three entries: 1 + 3 * 3 + 1.
    const std::int64_t nz = c.stats.nz;
    ASSERT_EQ(nz, 11);
    NewtonLevel level;
    level.u0 = c.real(c.work.ipphi0);
    level.u1 = c.real(c.work.ipphi1);
    level.sub = c.real(c.work.ipsphi);
    level.t0 = 0.1;
    level.dt = 0.05;
    c.kmatrx = nz;
    EXPECT_EQ(solver(c, level), NewtonConverged);
    c.kmatrx = nz - 1;
    EXPECT_EQ(solver(c, level), NewtonFailed);
}

TEST(Newton, FailuresEndTheRunWithTheirCodes)
{
    struct Case {
        const char* name;
        int code;
        const char* log;
    };
    // The equation of the step: a branch that skips the residual for x > 0.6; an
    // infinite residual; both against the working heat equation of smallHeat().
    const Case cases[] = {
        {"skipped", 9, " ! E0009 !\r\n  the Jacobian matrix is singular\r\n"},
        {"infinite", 22, " ! E0022 !\r\n  a residual or a Jacobian entry is not a finite number\r\n"},
        {"evaluation", 21, " !  E0021  !\r\n  evaluation errors in the last Newton iteration\r\n"},
    };
    const quav::testing::EnvironmentGuard env("XDG_CONFIG_HOME", ::testing::TempDir() + "newton_no_settings");
    for (const auto& c : cases) {
        TestJob j = smallHeat();
        if (std::string(c.name) == "skipped") {
            Code block(j.constants);
            block.push(bc::StateT).push(bc::StateX2).op(bc::Subtract).residual();
            Code eq(j.constants);
            eq.x().c(0.6).op(bc::Less);
            eq.b.jump(bc::JumpIfFalse, block.b.size());
            eq.b.bytes.insert(eq.b.bytes.end(), block.b.bytes.begin(), block.b.bytes.end());
            j.setGroup(kGroupEquation, eq);        } else if (std::string(c.name) == "infinite") {
            Code eq(j.constants);
            eq.u().c(1000.0).call(bc::EXP).op(bc::Subtract).residual();
            j.setGroup(kGroupEquation, eq);
        } else {
            Code init(j.constants);
            init.u().c(-1.0).call(bc::SQRT).op(bc::Subtract).residual();
            j.setGroup(kGroupInitial, init);
        }
        InProcessRun r(testFolder() + c.name, j.text());
        r.run();
        EXPECT_EQ(r.isolve, c.code) << c.name;
        EXPECT_EQ(r.nerr, 1) << c.name;
        EXPECT_TRUE(r.file(".LOG").ends_with(c.log)) << c.name << "\n" << r.file(".LOG");
        EXPECT_FALSE(r.exists(".OUT")) << c.name;
        EXPECT_TRUE(r.exists(".Q$OUT")) << c.name;
    }
}

// Two variables on a line: u follows sin(20 t + 3 x) and v = MAX(u, 0). The entry of v's
// row in u's column is 1 while u > 0 and comes out exactly 0 (left out) while u < 0, so
// the Jacobian's pattern changes from iteration to iteration as the nodes change sign,
// back and forth. Reusing the sparse solver's analysis and factors must not change what
// the run computes.
TEST(Newton, APatternThatLosesAndRegainsEntriesGivesTheSameRunWithAndWithoutReuse)
{
    TestJob j;
    j.mesh = lineMesh(9);
    j.nvar = 2;
    j.IPRN = 1;
    j.IPRT = 1;
    j.DELT = 0.05;
    j.EPS = 1e-10;
    j.times = {1.0};
    Code initial(j.constants);
    initial.u(1).residual(1).u(2).residual(2);
    Code equation(j.constants);
    equation.u(1).c(20.0).t().op(bc::Multiply).c(3.0).x().op(bc::Multiply).op(bc::Add).call(bc::SIN)
        .op(bc::Subtract).residual(1);
    equation.u(2).u(1).c(0.0).call(bc::MAX).op(bc::Subtract).residual(2);
    j.setGroup(kGroupInitial, initial);
    j.setGroup(kGroupEquation, equation);

    InProcessRun reused(testFolder() + "reused", j.text());
    reused.run();
    QF_SparseReuse(0);
    InProcessRun alone(testFolder() + "alone", j.text());
    alone.run();
    QF_SparseReuse(1);
    ASSERT_EQ(reused.isolve, 0);
    ASSERT_EQ(alone.isolve, 0);

    const auto& nz = reused.ctx->stats.nzEach;
    ASSERT_FALSE(nz.empty());
    EXPECT_GT(std::count(nz.begin(), nz.end(), nz.back()), 1);  // patterns come back
    EXPECT_NE(*std::min_element(nz.begin(), nz.end()), *std::max_element(nz.begin(), nz.end()));
    EXPECT_EQ(nz, alone.ctx->stats.nzEach);

    for (int i = 0; i < 9; ++i)
        for (int k = 0; k < 2; ++k) EXPECT_NEAR(reused.u(i, k), alone.u(i, k), 1e-14) << "node " << i << " var " << k;
    const auto repeated = [](const std::string& log) {
        std::vector<std::string> out;
        for (const auto& l : lines(log))
            if (l.starts_with("* time")) out.push_back(l);
        return out;
    };
    EXPECT_EQ(repeated(reused.file(".LOG")), repeated(alone.file(".LOG")));
}

TEST(Newton, GetdifIsTheLargestRelativeDifference)
{
    const double a[] = {1.0, 10.0, 2.0, 20.0, 3.0, 30.0};
    const double b[] = {1.5, 10.0, 2.0, 24.0, 4.0, 30.0};
    // variable 0: max |a-b| = 1 over max |b| = 4; variable 1: 4 over 30.
    EXPECT_DOUBLE_EQ(getdif(2, 3, a, b), 0.25);
    const double zero[] = {0.0, 0.0};
    const double two[] = {2.0, -3.0};
    EXPECT_DOUBLE_EQ(getdif(1, 2, two, zero), 3.0);  // all of b zero: the plain difference
    EXPECT_EQ(getdif(0, 2, two, zero), 0.0);
}

}  // namespace
}  // namespace quav::solver::testing
