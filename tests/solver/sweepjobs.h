// The element-form job that the sweep tests share: a run on the disc of four rings whose
// context is then swept again and again from chosen values.
#pragma once

#include "elementjobs.h"
#include "jobwriter.h"
#include "qflib/qf_sparse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>

namespace quav::solver::testing {

using GroupCode = std::function<void(Code&)>;

// `nvar` unknowns that the Initial group sets to u, `residual` as the Equation group (it
// stores its own residuals) and `sub`, when given, as the Sub Variable group; two
// temporaries and three locals. Run to its end, so that every array is in place.
inline std::unique_ptr<InProcessRun> runDiscJob(int nvar, int boundaryAttribute, const GroupCode& residual,
                                                const GroupCode& sub)
{
    const TestMesh mesh = discMesh(4, boundaryAttribute);
    TestJob job;
    job.mesh = mesh;
    job.nvar = nvar;
    job.nsub = sub ? 1 : 0;
    job.ntemp = 2;
    job.nsym = 3;
    job.METHOD = 2;
    job.PARMX = job.PARMY = 1;
    job.IPRN = 0;
    job.DELT = 0.25;
    Code initial(job.constants);
    for (int k = 1; k <= nvar; ++k) initial.u(k).residual(k);
    job.setGroup(kGroupInitial, initial);
    Code equation(job.constants);
    residual(equation);
    job.setGroup(kGroupEquation, equation);
    if (sub) {
        Code subGroup(job.constants);
        sub(subGroup);
        job.setGroup(kGroupSubVariable, subGroup);
    }
    auto run = std::make_unique<InProcessRun>(testFolder(), withTables(job.text(), discTables(mesh)), 1 << 22);
    run->run();
    return run;
}

// The Equation group's level at alpha 0.75, its iterate and previous values drawn from
// [0.5, 1.5) with `seed`.
inline NewtonLevel randomEquationLevel(RunContext& c, unsigned seed)
{
    NewtonLevel lv = levelOf(c, kGroupEquation, 0.75);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> value(0.5, 1.5);
    for (int i = 0; i < c.p.nn * c.p.nvar; ++i) {
        lv.u1[i] = value(rng);
        const_cast<double*>(lv.u0)[i] = value(rng);
    }
    return lv;
}

// What a sweep leaves: its triplets, the residuals, the sub variables, the temporaries and
// locals, and the count of evaluation errors.
struct SweepOutcome : SweepTriplets {
    std::vector<double> F, sub, tmp, loc;
    int evalErrors = 0;

    void capture(RunContext& c, const NewtonLevel& lv, const MatrixEntries& m)
    {
        cut(m);
        F.assign(c.real(c.work.ipf), c.real(c.work.ipf) + c.p.nn * c.p.nvar);
        sub.assign(lv.sub, lv.sub + c.p.nn * c.p.nsub);
        tmp.assign(c.real(c.work.iptemp), c.real(c.work.iptemp) + c.p.ntemp);
        loc.assign(c.real(c.work.ipvar), c.real(c.work.ipvar) + c.p.nsym);
        evalErrors = c.eval.evalErrors;
    }
};

// Two sweeps that must agree bit for bit on all they leave.
inline void expectSameOutcome(const SweepOutcome& a, const SweepOutcome& b)
{
    EXPECT_EQ(a.rows, b.rows);
    EXPECT_EQ(a.cols, b.cols);
    EXPECT_TRUE(sameBits(a.values, b.values));
    EXPECT_TRUE(sameBits(a.F, b.F));
    EXPECT_TRUE(sameBits(a.sub, b.sub));
    EXPECT_TRUE(sameBits(a.tmp, b.tmp));
    EXPECT_TRUE(sameBits(a.loc, b.loc));
    EXPECT_EQ(a.evalErrors, b.evalErrors);
}

// `then` runs when the condition on the stack rounds to nonzero.
inline void ifThen(Code& c, const GroupCode& then)
{
    Code block(*c.constants);
    then(block);
    c.b.jump(bc::JumpIfFalse, block.b.size());
    c.b.bytes.insert(c.b.bytes.end(), block.b.bytes.begin(), block.b.bytes.end());
}

// The diffusion example's equations: second derivatives inside, the normal flux (the
// gradient and the normal, normalFluxOnWalls) where ATTRIBUTE(1) rounds to 1, chosen by
// the node's attribute; the residual kept in local 1, stored on every path before it is read.
inline void normalFluxOnWalls(Code& c)
{
    c.c(1).call(bc::ATTRIBUTE).c(1).op(bc::RoundEqual);
    ifThen(c, [](Code& then) {
        then.c(3).call(bc::ATTRIBUTE).push(bc::StateX).op(bc::Multiply).c(4).call(bc::ATTRIBUTE)
            .push(bc::StateY).op(bc::Multiply).op(bc::Add).store(bc::Local, 1);
    });
}

inline void diffusionWithFlux(Code& c)
{
    c.push(bc::StateT).push(bc::StateX2).push(bc::StateY2).op(bc::Add).op(bc::Subtract).store(bc::Local, 1);
    normalFluxOnWalls(c);
    c.push(bc::Local, 1).residual();
}

// A local read before it is stored, and a temporary stored only in part of the domain and
// read everywhere: what an evaluation reads depends on the evaluations before it.
inline void readBeforeStored(Code& c)
{
    c.push(bc::Local, 2).c(1e-3).op(bc::Multiply).push(bc::Temporary, 1).op(bc::Add).push(bc::StateT).op(bc::Add)
        .push(bc::StateY2).op(bc::Subtract).residual();
    c.c(2.0).x().op(bc::Multiply).call(bc::AINT).store(bc::Local, 2);
    c.x().c(0.25).op(bc::Greater);
    ifThen(c, [](Code& then) { then.c(0.125).store(bc::Temporary, 1); });
}

// One assembly sweep, made by make(m) on the level's integral pass, from the same run-wide
// values each time (temporaries 0.25, locals 0.5); what it leaves into s.
template <class Make>
void sweepInto(SweepOutcome& s, RunContext& c, const NewtonLevel& lv, const Make& make)
{
    std::fill(c.real(c.work.iptemp), c.real(c.work.iptemp) + c.p.ntemp, 0.25);
    std::fill(c.real(c.work.ipvar), c.real(c.work.ipvar) + c.p.nsym, 0.5);
    c.eval.evalErrors = 0;
    MatrixEntries m = s.open(c.kmatrx);
    {
        const IntegralPass pass(c.eval.integrals, lv.u1);
        make(m);
    }
    s.capture(c, lv, m);
}

// u_t = u_xx + u_yy on the square from u = x, two steps of 0.01, trace level `iprt`. The
// Equation group keeps the residual in local 1, and `extra` may change it before it is stored.
inline std::string squareDiffusionJob(const GroupCode& extra, int iprt)
{
    TestJob job;
    job.mesh = squareMesh(8, 0.2, 5, true);
    job.METHOD = 2;
    job.PARMX = job.PARMY = 1;
    job.IPRT = iprt;
    job.IPRN = 1;
    job.nsym = 2;
    job.DELT = 0.01;
    job.LMAX = 4;
    job.times = {0.02};
    Code initial(job.constants);
    initial.u().x().op(bc::Subtract).residual();
    job.setGroup(kGroupInitial, initial);
    Code code(job.constants);
    code.push(bc::StateT).push(bc::StateX2).push(bc::StateY2).op(bc::Add).op(bc::Subtract).store(bc::Local, 1);
    extra(code);
    code.push(bc::Local, 1).residual();
    job.setGroup(kGroupEquation, code);
    return job.text();
}

// Runs the job from a fresh sparse solver: the factors one run leaves would serve the next.
inline void runFresh(InProcessRun& run)
{
    QF_SparseReuse(0);
    QF_SparseReuse(1);
    run.run();
}

// Two runs that must leave the same log, codes, counts and result files.
inline void expectSameRunOutput(const InProcessRun& a, const InProcessRun& b)
{
    EXPECT_EQ(a.file(".LOG"), b.file(".LOG"));
    EXPECT_EQ(a.isolve, b.isolve);
    EXPECT_EQ(a.nwrn, b.nwrn);
    EXPECT_EQ(a.nerr, b.nerr);
    for (const char* extension : {".OUT", ".RST", ".QVO"}) EXPECT_EQ(a.file(extension), b.file(extension));
}

}  // namespace quav::solver::testing
