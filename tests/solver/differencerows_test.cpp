// The difference-form rows of a sweep against a plain transcription of their definition:
// for every node, all point values formed afresh from the stencil (prmval) and both
// groups run by calequ, on the iterate and after every perturbed unknown. The sweep forms
// only the values the groups read and only what a perturbation reaches, so its residuals,
// sub variables and entries must still be those, bit for bit.
#include "elementjobs.h"
#include "jobwriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <tuple>

namespace quav::solver::testing {
namespace {

struct Rows {
    std::vector<std::tuple<int, int, double>> entries;
    std::vector<double> F, sub;
};

// The rows of every node, each value and evaluation made as the definition makes it.
Rows plainRows(RunContext& c, const NewtonLevel& lv)
{
    const int nvar = c.p.nvar, nsub = c.p.nsub;
    const StencilTable st = c.stencils();
    const NodeValues nv{c.real(c.work.ipphi),  c.real(c.work.ipphx),  c.real(c.work.ipphy), c.real(c.work.ippht),
                        c.real(c.work.ipphxx), c.real(c.work.ipphyy), c.real(c.work.ipphxy)};
    const EvalField fld = c.field(lv.u1);
    Rows r;
    r.F.assign(size_t(c.p.nn * nvar), 0.0);
    r.sub.assign(size_t(c.p.nn * nsub), 0.0);
    std::vector<double> pert(static_cast<size_t>(nvar)), scratch(static_cast<size_t>(std::max(nsub, 1)));
    for (int i = 0; i < c.p.nn; ++i) {
        EvalPoint pt = c.point(i);
        pt.dt = lv.dt;
        const auto evaluate = [&](double* sub, double* res) {
            pt.t = prmval(st, i, nvar, lv.u0, lv.u1, lv.t0, lv.dt, lv.alpha, nv);
            pt.sub = sub;
            pt.res = res;
            std::fill(res, res + nvar, 0.0);
            calequ(c.code, lv.subGroup, pt, fld, c.eval);
            calequ(c.code, lv.residualGroup, pt, fld, c.eval);
        };
        double* base = r.F.data() + size_t(nvar * i);
        evaluate(r.sub.data() + size_t(nsub * i), base);
        for (int j = 0; j < st.size[size_t(i)]; ++j)
            for (int k = 0; k < nvar; ++k) {
                const int column = nvar * st.members[size_t(6 * i + j)] + k;
                double& cell = lv.u1[column];
                const double v = cell, h = std::max(c.p.DELP, std::fabs(v * c.p.DELP));
                cell = v + h;
                evaluate(scratch.data(), pert.data());
                cell = v;
                for (int e = 0; e < nvar; ++e) {
                    const double d = (pert[size_t(e)] - base[e]) / h;
                    if (std::fabs(d) > 1e-20) r.entries.emplace_back(nvar * i + e + 1, column + 1, d);
                }
            }
    }
    return r;
}

Rows sweepRows(RunContext& c, const NewtonLevel& lv)
{
    Rows r;
    SweepTriplets t;
    MatrixEntries m = t.open(c.kmatrx);
    DifferenceRows sweep(c, lv);
    for (int i = 0; i < c.p.nn; ++i) sweep.rows(i, m);
    for (std::int64_t k = 0; k < m.nz; ++k) r.entries.emplace_back(t.rows[size_t(k)], t.cols[size_t(k)], t.values[size_t(k)]);
    r.F.assign(c.real(c.work.ipf), c.real(c.work.ipf) + c.p.nn * c.p.nvar);
    r.sub.assign(lv.sub, lv.sub + c.p.nn * c.p.nsub);
    return r;
}

std::uint64_t bits(double v)
{
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

struct RowsCase {
    const char* name;
    int nvar;
    bool twoD;
    std::function<void(Code&)> residual;  // stores its own residuals
    std::function<void(Code&)> sub;       // the Sub Variable group, or none
};

void PrintTo(const RowsCase& c, std::ostream* os) { *os << c.name; }

class DifferenceRowsCases : public ::testing::TestWithParam<RowsCase> {};

TEST_P(DifferenceRowsCases, MatchAFullEvaluationPerPerturbedUnknown)
{
    const RowsCase& rc = GetParam();
    TestJob job;
    job.mesh = rc.twoD ? squareMesh(5, 0.25, 3, true) : lineMesh(9);
    job.nvar = rc.nvar;
    job.nsub = rc.sub ? 1 : 0;
    job.nsym = 2;
    job.PARMX = 1;
    job.PARMY = rc.twoD ? 1 : 0;
    job.IPRN = 0;
    job.DELT = 0.25;
    Code initial(job.constants);
    for (int k = 1; k <= rc.nvar; ++k) initial.u(k).residual(k);
    job.setGroup(kGroupInitial, initial);
    Code equation(job.constants);
    rc.residual(equation);
    job.setGroup(kGroupEquation, equation);
    if (rc.sub) {
        Code sub(job.constants);
        rc.sub(sub);
        job.setGroup(kGroupSubVariable, sub);
    }
    InProcessRun run(testFolder(), job.text(), 1 << 22);
    run.run();
    RunContext& c = *run.ctx;
    ASSERT_EQ(run.isolve, 0);
    NewtonLevel lv = levelOf(c, kGroupEquation, 0.75);
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> value(0.5, 1.5);
    for (int i = 0; i < c.p.nn * c.p.nvar; ++i) {
        lv.u1[i] = value(rng);
        const_cast<double*>(lv.u0)[i] = value(rng);
    }
    const Rows expected = plainRows(c, lv);
    const Rows got = sweepRows(c, lv);
    ASSERT_EQ(got.entries.size(), expected.entries.size());
    for (size_t k = 0; k < got.entries.size(); ++k) {
        EXPECT_EQ(std::get<0>(got.entries[k]), std::get<0>(expected.entries[k])) << k;
        EXPECT_EQ(std::get<1>(got.entries[k]), std::get<1>(expected.entries[k])) << k;
        EXPECT_EQ(bits(std::get<2>(got.entries[k])), bits(std::get<2>(expected.entries[k]))) << k;
    }
    for (size_t k = 0; k < got.F.size(); ++k) EXPECT_EQ(bits(got.F[k]), bits(expected.F[k])) << "F " << k;
    for (size_t k = 0; k < got.sub.size(); ++k) EXPECT_EQ(bits(got.sub[k]), bits(expected.sub[k])) << "sub " << k;
    EXPECT_GT(got.entries.size(), size_t(c.p.nn));
}

INSTANTIATE_TEST_SUITE_P(
    Equations, DifferenceRowsCases,
    ::testing::Values(
        // The heat equation's residual: u_t, the two second derivatives and, at the
        // boundary, u itself.
        RowsCase{"Heat", 1, true,
                 [](Code& c) {
                     c.push(bc::StateT).push(bc::StateX2).push(bc::StateY2).op(bc::Add).op(bc::Subtract)
                         .store(bc::Local, 1);
                     c.c(1).call(bc::ATTRIBUTE).c(1).op(bc::RoundEqual);
                     Code then(*c.constants);
                     then.u().store(bc::Local, 1);
                     c.b.jump(bc::JumpIfFalse, then.b.size());
                     c.b.bytes.insert(c.b.bytes.end(), then.b.bytes.begin(), then.b.bytes.end());
                     c.push(bc::Local, 1).residual();
                 },
                 nullptr},
        // Every derivative, nonlinear in u, with the point's coordinates and time.
        RowsCase{"EveryDerivative", 1, true,
                 [](Code& c) {
                     c.push(bc::StateX).push(bc::StateY).op(bc::Multiply).push(bc::StateXY).op(bc::Add)
                         .push(bc::StateX2).u().op(bc::Multiply).op(bc::Add).push(bc::StateY2).op(bc::Subtract)
                         .push(bc::StateT).x().op(bc::Multiply).op(bc::Add).t().y().op(bc::Multiply).op(bc::Add)
                         .residual();
                 },
                 nullptr},
        // Two coupled variables: each residual reads the other's derivatives.
        RowsCase{"TwoVariables", 2, true,
                 [](Code& c) {
                     c.push(bc::StateT, 1).push(bc::StateX2, 2).op(bc::Subtract).u(1).u(2).op(bc::Multiply)
                         .op(bc::Add).residual(1);
                     c.push(bc::StateT, 2).push(bc::StateY2, 1).op(bc::Subtract).push(bc::StateX, 1).op(bc::Add)
                         .residual(2);
                 },
                 nullptr},
        // A group that stores into u before reading it back, and a sub variable the
        // residual reads.
        RowsCase{"StoresIntoU", 1, true,
                 [](Code& c) {
                     c.u().push(bc::Sub).op(bc::Add).residual();
                     c.u().c(2.0).op(bc::Multiply).store(bc::State);
                     c.u().push(bc::StateX2).op(bc::Subtract).push(bc::Local, 1).op(bc::Add).store(bc::Local, 1);
                 },
                 [](Code& s) { s.u().push(bc::StateT).op(bc::Multiply).push(bc::StateY).op(bc::Add).store(bc::Sub); }},
        // One dimension: three-point stencils along x.
        RowsCase{"Line", 1, false,
                 [](Code& c) {
                     c.push(bc::StateT).push(bc::StateX2).op(bc::Subtract).u().u().op(bc::Multiply).op(bc::Add)
                         .push(bc::StateX).op(bc::Add).residual();
                 },
                 nullptr}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace quav::solver::testing
