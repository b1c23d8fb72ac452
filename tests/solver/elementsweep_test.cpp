// The element-form rows of a Newton iteration shared out between threads must be those of
// one thread bit for bit: the triplets in their order, the residuals, the sub variables,
// what the run-wide arrays and the point arrays hold after the sweep, and a whole run's
// log and files. Equations whose evaluations depend on their order (a value read before it
// is stored, a trace) stay on one thread; a sweep in which an evaluation meets an error is
// made again on one thread, so the lines and counts come out in order.
#include "sweepjobs.h"
#include "solver/elementform.h"
#include "solver/elementsweep.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>

namespace quav::solver::testing {
namespace {

struct Sweep : SweepOutcome {
    std::vector<double> point;
    int threaded = 0;
};

// One assembly sweep on `threads` threads, from the same run-wide values each time.
Sweep sweep(RunContext& c, const NewtonLevel& lv, int threads)
{
    double* point = c.real(c.work.ipphi);
    std::fill(point, point + c.p.nvar, -1.0);
    std::fill(lv.sub, lv.sub + c.p.nn * c.p.nsub, 3.0);
    c.sweepThreads = threads;
    c.stats.sweepsThreaded = 0;
    Sweep s;
    sweepInto(s, c, lv, [&](MatrixEntries& m) { EXPECT_TRUE(elementSweep(c, lv, m)) << c.failureDetail; });
    s.point.assign(point, point + c.p.nvar);
    s.threaded = c.stats.sweepsThreaded;
    return s;
}

struct SweepCase {
    const char* name;
    bool shareable;
    std::function<void(Code&)> residual;  // stores its own residual
    std::function<void(Code&)> sub;       // the Sub Variable group, or none
};

void PrintTo(const SweepCase& c, std::ostream* os) { *os << c.name; }

class ThreadedSweepCases : public ::testing::TestWithParam<SweepCase> {};

TEST_P(ThreadedSweepCases, SweepIsTheSameOnOneAndThreeThreads)
{
    const SweepCase& sc = GetParam();
    const auto run = runDiscJob(1, 1, sc.residual, sc.sub);
    ASSERT_EQ(run->isolve, 0) << run->file(".LOG");
    RunContext& c = *run->ctx;
    EXPECT_EQ(sweepShareable(c.code, kGroupSubVariable, kGroupEquation), sc.shareable);
    NewtonLevel lv = randomEquationLevel(c, 29);
    // The node setups are kept from one sweep to the next: the Initial group's sweep makes
    // them for equations that do not read the gradient, the next sweep makes them again,
    // and the last sweep, from none kept, must be the same.
    NewtonLevel initialLevel = lv;
    initialLevel.residualGroup = kGroupInitial;
    c.nodeSetups.reset();
    sweep(c, initialLevel, 3);
    const Sweep one = sweep(c, lv, 1);
    const Sweep three = sweep(c, lv, 3);
    c.nodeSetups.reset();
    const Sweep fresh = sweep(c, lv, 1);
    EXPECT_EQ(fresh.rows, one.rows);
    EXPECT_EQ(fresh.cols, one.cols);
    EXPECT_TRUE(sameBits(fresh.values, one.values));
    EXPECT_TRUE(sameBits(fresh.F, one.F));
    EXPECT_EQ(one.threaded, 0);
    EXPECT_EQ(three.threaded, sc.shareable ? 1 : 0);
    expectSameOutcome(three, one);
    EXPECT_TRUE(sameBits(three.point, one.point));
}

INSTANTIATE_TEST_SUITE_P(
    Equations, ThreadedSweepCases,
    ::testing::Values(
        // The diffusion example: a local stored on every path before it is read, the normal
        // flux on the boundary; the sub variable an area integral the residual does not read.
        SweepCase{"LocalStoredFirst", true, diffusionWithFlux,
                  [](Code& s) { s.c(1).c(1).call(bc::INTEGRAL2).store(bc::Sub); }},
        // Temporaries and a local stored only by the first nodes and only at some points,
        // never read: after the sweep they hold what the last store in node order left,
        // which no thread but the first made. The state variable stored too.
        SweepCase{"StoresInPartOfTheNodes", true,
                  [](Code& c) {
                      c.push(bc::StateT).push(bc::StateX2).op(bc::Subtract).push(bc::StateY2).op(bc::Subtract)
                          .residual();
                      c.c(2).call(bc::ATTRIBUTE).c(6).op(bc::Less);
                      ifThen(c, [](Code& then) {
                          then.x().c(2).call(bc::ATTRIBUTE).op(bc::Multiply).store(bc::Temporary, 1);
                          then.push(bc::StateX).store(bc::Local, 3);
                      });
                      c.y().c(0.0).op(bc::Greater);
                      ifThen(c, [](Code& then) { then.u().c(2.0).op(bc::Multiply).store(bc::State); });
                  },
                  nullptr},
        // A sub variable the residual reads, with an integral: it runs at every point.
        SweepCase{"IntegralAtThePoints", true,
                  [](Code& c) {
                      c.push(bc::StateT).push(bc::Sub).c(1e-2).op(bc::Multiply).op(bc::Add).push(bc::StateX2)
                          .op(bc::Subtract).push(bc::StateY2).op(bc::Subtract).residual();
                  },
                  [](Code& s) {
                      s.c(1).c(1).call(bc::INTEGRAL2).u().u().op(bc::Multiply).op(bc::Add).store(bc::Sub);
                  }},
        // A local read before it is stored, and a temporary stored only in part of the
        // domain and read everywhere: each evaluation reads what the one before left.
        SweepCase{"ReadBeforeStored", false, readBeforeStored, nullptr},
        // A local stored on one branch only, then read.
        SweepCase{"StoredOnOneBranch", false,
                  [](Code& c) {
                      c.x().c(0.0).op(bc::Greater);
                      ifThen(c, [](Code& then) { then.u().store(bc::Local, 1); });
                      c.push(bc::StateT).push(bc::Local, 1).op(bc::Add).push(bc::StateX2).op(bc::Subtract)
                          .residual();
                  },
                  nullptr}),
    [](const auto& row) { return std::string(row.param.name); });

// `then` when the condition on the stack rounds to nonzero, `otherwise` when not.
void ifElse(Code& c, const GroupCode& then, const GroupCode& otherwise)
{
    Code first(*c.constants), second(*c.constants);
    then(first);
    otherwise(second);
    first.b.jump(bc::Jump, second.b.size());
    c.b.jump(bc::JumpIfFalse, first.b.size());
    c.b.bytes.insert(c.b.bytes.end(), first.b.bytes.begin(), first.b.bytes.end());
    c.b.bytes.insert(c.b.bytes.end(), second.b.bytes.begin(), second.b.bytes.end());
}

struct GradientCase {
    const char* name;
    GroupCode residual;
    double attribute;
    bool reads;
};

void PrintTo(const GradientCase& c, std::ostream* os) { *os << c.name; }

class GradientReadCases : public ::testing::TestWithParam<GradientCase> {};

// Which paths a node's attribute leaves open, and whether one of them reads u_x or u_y.
TEST_P(GradientReadCases, ReadsTheGradientOnlyWhereAPathLeads)
{
    const GradientCase& gc = GetParam();
    const auto run = runDiscJob(1, 1, gc.residual, nullptr);
    ASSERT_EQ(run->isolve, 0) << run->file(".LOG");
    RunContext& c = *run->ctx;
    EXPECT_EQ(readsGradientWith(c.code.group(kGroupEquation), c.point(0).cons, gc.attribute), gc.reads);
}

const auto storeLocal = [](Code& c) { c.u().store(bc::Local, 1); };
const auto readX = [](Code& c) { c.push(bc::StateX).store(bc::Local, 1); };
const auto residualOfLocal = [](Code& c) { c.push(bc::Local, 1).residual(); };

// u_x read where `condition` (it pushes a truth value) holds.
GroupCode readXWhen(const GroupCode& condition)
{
    return [condition](Code& c) {
        storeLocal(c);
        condition(c);
        ifThen(c, readX);
        residualOfLocal(c);
    };
}

// attribute(1) >= 1000: a fixed value, otherwise u_x: both arms of the jumps.
const GroupCode inletOrGradient = [](Code& c) {
    c.c(1).call(bc::ATTRIBUTE).c(1000).op(bc::GreaterEq);
    ifElse(c, storeLocal, readX);
    residualOfLocal(c);
};
// Arithmetic on the attribute is followed: u_x where 2 * attribute(1) = 4.
const GroupCode doubledAttribute =
    readXWhen([](Code& c) { c.c(1).call(bc::ATTRIBUTE).c(2).op(bc::Multiply).c(4).op(bc::Equal); });

INSTANTIATE_TEST_SUITE_P(
    Attributes, GradientReadCases,
    ::testing::Values(
        GradientCase{"FluxBranchInside", diffusionWithFlux, 0, false},
        GradientCase{"FluxBranchOnTheBoundary", diffusionWithFlux, 1, true},
        GradientCase{"FluxBranchAtTheInlet", diffusionWithFlux, 1000, false},
        GradientCase{"ElseArmTaken", inletOrGradient, 3, true},
        GradientCase{"ThenArmTaken", inletOrGradient, 1000, false},
        GradientCase{"FoldedArithmetic", doubledAttribute, 2, true},
        GradientCase{"FoldedArithmeticElsewhere", doubledAttribute, 3, false},
        // What the attribute does not fix opens both arms: a coordinate, the normal
        // (ATTRIBUTE(3)), a quotient (which can fail, so it is not computed ahead).
        GradientCase{"ConditionOnX", readXWhen([](Code& c) { c.x().c(0.5).op(bc::Greater); }), 0, true},
        GradientCase{"ConditionOnTheNormal",
                     readXWhen([](Code& c) { c.c(3).call(bc::ATTRIBUTE).c(0.0).op(bc::Greater); }), 0, true},
        GradientCase{"ConditionOnAQuotient",
                     readXWhen([](Code& c) { c.c(1).call(bc::ATTRIBUTE).c(2).op(bc::Divide).c(1).op(bc::Less); }),
                     5, true},
        GradientCase{"UnconditionalRead", [](Code& c) { c.push(bc::StateY).residual(); }, 0, true},
        GradientCase{"NoRead", [](Code& c) { c.push(bc::StateT).push(bc::StateX2).op(bc::Subtract).residual(); },
                     1, false}),
    [](const auto& row) { return std::string(row.param.name); });

// Twins found per node from its attribute: the boundary's points read the gradient, the
// others do not, so inside a fan the points at one place are one evaluation. The triplets,
// residuals and sub variables are those of the sweep that evaluates every point of every
// element on its own, on one thread and on three, with a third fewer evaluations (on this
// small disc a third of the nodes lie on the boundary). Equations that store a temporary
// at the points (the result files show it) keep every evaluation: all they leave is the same.
TEST(ThreadedSweep, TwinsByAttributeLeaveTheRowsAsTheyAre)
{
    const GroupCode withTemporary = [](Code& c) {
        c.x().store(bc::Temporary, 1);
        diffusionWithFlux(c);
    };
    for (const auto& [equation, twins] : {std::pair{GroupCode(diffusionWithFlux), true}, std::pair{withTemporary, false}}) {
        SCOPED_TRACE(twins ? "twins" : "no twins");
        const auto run =
            runDiscJob(1, 1, equation, [](Code& s) { s.c(1).c(1).call(bc::INTEGRAL2).store(bc::Sub); });
        ASSERT_EQ(run->isolve, 0) << run->file(".LOG");
        RunContext& c = *run->ctx;
        const NewtonLevel lv = randomEquationLevel(c, 31);
        const auto sweepWith = [&](bool allowed, int threads, std::int64_t& evaluated) {
            c.twinsByAttribute = allowed;
            c.nodeSetups.reset();
            c.stats.pointsEvaluated = 0;
            const Sweep s = sweep(c, lv, threads);
            evaluated = c.stats.pointsEvaluated;
            return s;
        };
        std::int64_t each = 0, one = 0, three = 0;
        const Sweep separate = sweepWith(false, 1, each);
        for (const auto& [threads, evaluated] : {std::pair{1, &one}, std::pair{3, &three}}) {
            const Sweep twinned = sweepWith(true, threads, *evaluated);
            EXPECT_EQ(twinned.rows, separate.rows) << threads;
            EXPECT_EQ(twinned.cols, separate.cols) << threads;
            EXPECT_TRUE(sameBits(twinned.values, separate.values)) << threads;
            EXPECT_TRUE(sameBits(twinned.F, separate.F)) << threads;
            EXPECT_TRUE(sameBits(twinned.sub, separate.sub)) << threads;
            EXPECT_EQ(twinned.evalErrors, 0);
            if (!twins) expectSameOutcome(twinned, separate);
        }
        EXPECT_EQ(one, three);
        if (twins) EXPECT_LT(3 * one, 2 * each);
        else EXPECT_EQ(one, each);
    }
}

// A diffusion run on the square: the equations as given, on one thread and on three.
struct ThreadedRuns {
    InProcessRun one, three;

    explicit ThreadedRuns(const GroupCode& equation)
        : one(testFolder() + "one", squareDiffusionJob(equation, 2), 1 << 22),
          three(testFolder() + "three", squareDiffusionJob(equation, 2), 1 << 22)
    {
        one.threads = 1;
        three.threads = 3;
        runFresh(one);
        runFresh(three);
    }

    void expectSameOutput() const { expectSameRunOutput(three, one); }
};

TEST(ThreadedSweep, RunIsTheSameOnOneAndThreeThreads)
{
    const ThreadedRuns runs([](Code&) {});
    EXPECT_EQ(runs.one.ctx->stats.sweepsThreaded, 0);
    EXPECT_EQ(runs.three.ctx->stats.sweepsThreaded, runs.three.ctx->stats.newtonIterations);
    runs.expectSameOutput();
}

// Left of x = 0.3 the square root of a negative number: one evaluation error (a W0013 line
// and one warning) per point evaluated there. The sweeps that meet them are made again on
// one thread, so the lines and counts are those of one thread.
TEST(ThreadedSweep, EvaluationErrorsComeOutInOrder)
{
    const ThreadedRuns runs([](Code& equation) {
        equation.x().c(0.3).op(bc::Less);
        ifThen(equation, [](Code& then) {
            then.x().c(0.3).op(bc::Subtract).call(bc::SQRT).c(1e-9).op(bc::Multiply).push(bc::Local, 1).op(bc::Add)
                .store(bc::Local, 1);
        });
    });
    EXPECT_NE(runs.one.file(".LOG").find("W0013"), std::string::npos) << runs.one.file(".LOG");
    // (the initial values' sweeps are shared out)
    EXPECT_LT(runs.three.ctx->stats.sweepsThreaded, runs.three.ctx->stats.newtonIterations);
    runs.expectSameOutput();
}

// Whole runs with the boundary's flux: with twins by attribute and without, the same log
// and files; with evaluation errors inside, the sweeps that meet them are made again
// evaluating every point, so the lines and counts are those of the run without.
TEST(ThreadedSweep, TwinsByAttributeLeaveTheRunAsItIs)
{
    const GroupCode flux = normalFluxOnWalls;
    const GroupCode errorsInside = [&](Code& equation) {
        flux(equation);
        equation.x().c(0.3).op(bc::Less);
        ifThen(equation, [](Code& then) {
            then.x().c(0.3).op(bc::Subtract).call(bc::SQRT).c(1e-9).op(bc::Multiply).push(bc::Local, 1).op(bc::Add)
                .store(bc::Local, 1);
        });
    };
    for (const auto& [name, equation] : {std::pair{"flux", flux}, std::pair{"errors", errorsInside}}) {
        SCOPED_TRACE(name);
        InProcessRun twinned(testFolder() + name + "-twinned", squareDiffusionJob(equation, 2), 1 << 22);
        InProcessRun separate(testFolder() + name + "-separate", squareDiffusionJob(equation, 2), 1 << 22);
        twinned.threads = separate.threads = 1;
        separate.twinsByAttribute = false;
        runFresh(twinned);
        runFresh(separate);
        // (with errors every sweep is made again evaluating every point)
        if (name == std::string("flux")) {
            EXPECT_LT(twinned.ctx->stats.pointsEvaluated, separate.ctx->stats.pointsEvaluated);
        }
        expectSameRunOutput(twinned, separate);
    }
}

// A trace of u on the boundary: the equations stay on one thread.
TEST(ThreadedSweep, TracesComeOutInOrder)
{
    const ThreadedRuns runs([](Code& equation) {
        equation.c(1).call(bc::ATTRIBUTE).c(0.5).op(bc::Greater);
        ifThen(equation, [](Code& then) { then.u().op(bc::Print); });
    });
    EXPECT_NE(runs.one.file(".LOG").find("Group=equation"), std::string::npos) << runs.one.file(".LOG");
    // (the initial values' sweeps are shared out)
    EXPECT_LT(runs.three.ctx->stats.sweepsThreaded, runs.three.ctx->stats.newtonIterations);
    runs.expectSameOutput();
}

}  // namespace
}  // namespace quav::solver::testing
