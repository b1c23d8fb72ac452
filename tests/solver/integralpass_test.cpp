// The integral built-ins of an assembly sweep are computed once and shared by the nodes:
// the sub variables, residuals and Jacobian entries of a sweep must be those of a sweep
// that computes every integral where it is called.
#include "elementjobs.h"
#include "jobwriter.h"

#include <gtest/gtest.h>

#include <vector>

namespace quav::solver::testing {
namespace {

// What one sweep over the nodes produced.
struct Sweep : SweepTriplets {
    std::vector<double> sub, F;
};

Sweep sweep(RunContext& c, const NewtonLevel& lv, bool shared)
{
    const int n = c.p.nn, nvar = c.p.nvar;
    Sweep s;
    MatrixEntries m = s.open(c.kmatrx);
    {
        std::optional<IntegralPass> pass;
        if (shared) pass.emplace(c.eval.integrals, lv.u1);
        for (int i = 0; i < n; ++i) {
            if (c.p.METHOD == 1) jacobi(c, lv, i, m);
            else EXPECT_TRUE(jacob2(c, lv, i, m));
        }
    }
    s.cut(m);
    s.sub.assign(lv.sub, lv.sub + size_t(n) * size_t(c.p.nsub));
    s.F.assign(c.real(c.work.ipf), c.real(c.work.ipf) + size_t(n) * size_t(nvar));
    return s;
}

TEST(IntegralPass, SharedIntegralsGiveThePerNodeValues)
{
    const TestMesh mesh = discMesh(4);
    for (const int method : {1, 2}) {
        // u - (x + 2 y^2) = 0 with the sub variables s1 = INTEGRAL2(u, 1) + INTEGRAL1(u, 1)
        // and s2 = INTEGRAL0(u, -0.5, 0.7) + INTEGRAL0(u, -1, 1), and a residual that reads
        // s1 (so the element form evaluates the Sub Variable group at its points too).
        TestJob j = poissonJob(mesh);
        j.METHOD = method;
        j.nsub = 2;
        j.IPRN = 1;
        j.constants.clear();
        Code sub(j.constants);
        sub.c(1).c(1).call(bc::INTEGRAL2).c(1).c(1).call(bc::INTEGRAL1).op(bc::Add).store(bc::Sub, 1);
        sub.c(1).c(-0.5).c(0.7).call(bc::INTEGRAL0).c(1).c(-1).c(1).call(bc::INTEGRAL0).op(bc::Add).store(bc::Sub, 2);
        Code initial(j.constants);
        initial.u().x().c(2.0).y().op(bc::Multiply).y().op(bc::Multiply).op(bc::Add).op(bc::Subtract)
            .push(bc::Sub, 1).c(1e-3).op(bc::Multiply).op(bc::Add).residual();
        j.setGroup(kGroupSubVariable, sub);
        j.setGroup(kGroupInitial, initial);
        InProcessRun r(testFolder() + std::to_string(method), withTables(j.text(), discTables(mesh)));
        r.run();
        ASSERT_EQ(r.isolve, 0) << "method " << method << "\n" << r.file(".LOG");

        RunContext& c = *r.ctx;
        const NewtonLevel lv = levelOf(c, kGroupInitial);
        const Sweep perNode = sweep(c, lv, false);
        const Sweep shared = sweep(c, lv, true);
        EXPECT_EQ(shared.sub, perNode.sub) << "method " << method;
        EXPECT_EQ(shared.F, perNode.F) << "method " << method;
        EXPECT_EQ(shared.values, perNode.values) << "method " << method;
        EXPECT_EQ(shared.rows, perNode.rows) << "method " << method;
        EXPECT_EQ(shared.cols, perNode.cols) << "method " << method;
        // The integrals did reach the sub variables (an area of about pi, nothing empty).
        EXPECT_GT(std::fabs(shared.sub[0]), 0.5) << "method " << method;
        EXPECT_EQ(c.eval.evalErrors, 0) << "method " << method;
    }
}

}  // namespace
}  // namespace quav::solver::testing
