// Sharing point evaluations between the triangles and the nodes of an element-form sweep
// (PointMemo) must change nothing: the rows, residuals and sub variables of a sweep, the
// run's log (trace lines, evaluation errors and their counts, in their order) and its
// result files are the same bit for bit with sharing and without, for equations that read
// the gradient, the node, the field, and run-wide values before they store them.
#include "sweepjobs.h"
#include "solver/elementform.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>

namespace quav::solver::testing {
namespace {

using Sharing = RunContext::PointSharing;

struct Sweep : SweepOutcome {
    std::int64_t shared = 0;
};

// One assembly sweep in node order, from the same run-wide values each time.
Sweep sweep(RunContext& c, const NewtonLevel& lv, Sharing sharing)
{
    c.sharePoints = sharing;
    c.stats.pointsShared = 0;
    Sweep s;
    sweepInto(s, c, lv, [&](MatrixEntries& m) {
        ElementRows rows(c, lv);
        for (int i = 0; i < c.p.nn; ++i) EXPECT_TRUE(rows.rows(i, m)) << c.failureDetail;
    });
    s.shared = c.stats.pointsShared;
    return s;
}

struct MemoCase {
    const char* name;
    int nvar;
    int boundaryAttribute;
    std::function<void(Code&)> residual;  // stores its own residuals
    std::function<void(Code&)> sub;       // the Sub Variable group, or none
};

void PrintTo(const MemoCase& c, std::ostream* os) { *os << c.name; }

class PointSharingCases : public ::testing::TestWithParam<MemoCase> {};

TEST_P(PointSharingCases, SweepIsTheSameWithAndWithoutSharing)
{
    const MemoCase& mc = GetParam();
    const auto run = runDiscJob(mc.nvar, mc.boundaryAttribute, mc.residual, mc.sub);
    ASSERT_EQ(run->isolve, 0) << run->file(".LOG");
    RunContext& c = *run->ctx;
    NewtonLevel lv = randomEquationLevel(c, 17);
    const Sweep plain = sweep(c, lv, Sharing::never);
    const Sweep shared = sweep(c, lv, Sharing::always);
    EXPECT_EQ(plain.shared, 0);
    EXPECT_GT(shared.shared, 0) << "nothing was shared: the case tests nothing";
    expectSameOutcome(shared, plain);
}

INSTANTIATE_TEST_SUITE_P(
    Equations, PointSharingCases,
    ::testing::Values(
        // The diffusion example's residual: second derivatives inside, the normal flux (the
        // gradient and the normal) on the boundary, chosen by the node's attribute.
        MemoCase{"GradientOnTheBoundary", 1, 1, diffusionWithFlux, nullptr},
        // Collapsed boundary nodes, elementary functions.
        MemoCase{"CollapsedAndElementary", 1, 1000,
                 [](Code& c) {
                     c.push(bc::StateT).push(bc::StateX2).op(bc::Subtract).u().call(bc::EXP).u().call(bc::SIN)
                         .op(bc::Multiply).op(bc::Add).push(bc::StateXY).call(bc::ATAN).op(bc::Add).residual();
                 },
                 nullptr},
        // A local read before it is stored, and temporaries: what an evaluation reads
        // depends on the evaluations before it.
        MemoCase{"RunWideValuesReadBeforeStored", 1, 1, readBeforeStored, nullptr},
        // The node itself: its number and its spacing along x.
        MemoCase{"NodeNumber", 1, 1,
                 [](Code& c) {
                     c.push(bc::StateT).c(2).call(bc::ATTRIBUTE).c(1e-3).op(bc::Multiply).u().op(bc::Multiply)
                         .op(bc::Add).c(6).call(bc::SYSTEM).op(bc::Add).push(bc::StateX2).op(bc::Subtract).residual();
                 },
                 nullptr},
        // A sub variable the residual reads, with an area integral: the field.
        MemoCase{"IntegralAtThePoints", 1, 1,
                 [](Code& c) {
                     c.push(bc::StateT).push(bc::Sub).c(1e-2).op(bc::Multiply).op(bc::Add).push(bc::StateX2)
                         .op(bc::Subtract).push(bc::StateY2).op(bc::Subtract).residual();
                 },
                 [](Code& s) {
                     s.c(1).c(1).call(bc::INTEGRAL2).u().u().op(bc::Multiply).op(bc::Add).store(bc::Sub);
                 }},
        // Two variables coupled through each other's gradient.
        MemoCase{"TwoVariables", 2, 1,
                 [](Code& c) {
                     c.push(bc::StateT, 1).push(bc::StateX2, 1).op(bc::Subtract).push(bc::StateY, 2)
                         .op(bc::Add).residual(1);
                     c.push(bc::StateT, 2).push(bc::StateY2, 2).op(bc::Subtract).u(1).u(2).op(bc::Multiply)
                         .op(bc::Add).residual(2);
                 },
                 nullptr}),
    [](const auto& row) { return std::string(row.param.name); });

// A whole run whose equations trace values on the boundary and meet evaluation errors in
// part of the square leaves the same log, lines and counts in the same order, and the
// same files, whether point evaluations are shared or not.
TEST(PointSharing, LogAndFilesAreTheSameWithAndWithoutSharing)
{
    const std::string job = squareDiffusionJob(
        [](Code& equation) {
            // Left of x = 0.3 the square root of a negative number: one evaluation error per
            // point evaluated there.
            equation.x().c(0.3).op(bc::Less);
            ifThen(equation, [](Code& then) {
                then.x().c(0.3).op(bc::Subtract).call(bc::SQRT).c(1e-9).op(bc::Multiply).push(bc::Local, 1)
                    .op(bc::Add).store(bc::Local, 1);
            });
            // On the boundary a trace of u.
            equation.c(1).call(bc::ATTRIBUTE).c(0.5).op(bc::Greater);
            ifThen(equation, [](Code& then) { then.u().op(bc::Print).u().x().op(bc::Subtract).store(bc::Local, 1); });
        },
        1);
    InProcessRun plain(testFolder() + "plain", job, 1 << 22);
    plain.sharing = Sharing::never;
    runFresh(plain);
    InProcessRun shared(testFolder() + "shared", job, 1 << 22);
    shared.sharing = Sharing::always;
    runFresh(shared);
    EXPECT_GT(shared.ctx->stats.pointsShared, 0);
    const std::string log = plain.file(".LOG");
    EXPECT_NE(log.find("W0013"), std::string::npos) << log;
    EXPECT_NE(log.find("Group=equation"), std::string::npos) << log;
    expectSameRunOutput(shared, plain);
}

}  // namespace
}  // namespace quav::solver::testing
