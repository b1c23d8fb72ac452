// The initial phase: the state the time loop starts from.
//
// Stencils and weights for the run's dimension; the stencil log and the stencil table
// of the encoded result file (two-dimensional runs); the Assume group at every node,
// whose stores set the node's values (they are both the first iterate of the initial
// solve and the previous level its time derivative is formed against); the restart
// state; one parameter line for a job without time; and the initial solve, with the
// Initial group as residual at the start time.
#include "platform/numfmt.h"
#include "solver/newton.h"
#include "solver/phases.h"
#include "solver/restart.h"

#include <algorithm>
#include <chrono>

namespace quav::solver {

namespace {

constexpr int kTableTooLarge = 1, kInitialFailed = 3, kInitialFloating = 17, kInitialException = 94;

void logStencils(RunContext& c, const StencilTable& st)
{
    const double* x = c.real(c.job.ipx);
    const double* y = c.real(c.job.ipy);
    for (int i = 0; i < c.p.nn; ++i) {
        std::string line = platform::format("%5d(%12.5E,%12.5E)", i + 1, x[i], y[i]);
        for (int j = 0; j < st.size[size_t(i)]; ++j)
            appendInt(line, st.members[size_t(kStencilSlots) * size_t(i) + size_t(j)] + 1, 6);
        c.log(line);
    }
}

// The stencil table of the encoded result file; false (nothing written) when a node
// number does not fit three digits.
bool writeStencilTable(RunContext& c, const StencilTable& st)
{
    std::string digits;
    digits.reserve(size_t(c.p.nn) * 28);
    bool ok = true;
    for (int i = 0; ok && i < c.p.nn; ++i) {
        ok = encodeInteger(st.size[size_t(i)], 3, digits) == 0;
        for (int j = 0; ok && j < st.size[size_t(i)]; ++j)
            ok = encodeInteger(st.members[size_t(kStencilSlots) * size_t(i) + size_t(j)] + 1, 3, digits) == 0;
    }
    if (!ok || !c.quav2io) return false;
    c.quav2io->put(digits);
    flushResultLine(c);
    return c.quav2io->good();
}

void runAssume(RunContext& c)
{
    const RunParameters& p = c.p;
    const size_t nvar = size_t(p.nvar), nsub = size_t(p.nsub);
    double* phi0 = c.real(c.work.ipphi0);
    double* phi1 = c.real(c.work.ipphi1);
    const EvalField fld = c.field();
    for (int i = 0; i < p.nn; ++i) {
        EvalPoint pt = c.point(i);
        pt.u = phi1 + nvar * size_t(i);
        pt.sub = c.real(c.work.ipsphi) + nsub * size_t(i);
        pt.res = c.real(c.work.ipf) + nvar * size_t(i);
        pt.t = p.TSTART;
        pt.dt = p.DELT;
        calequ(c.code, kGroupAssume, pt, fld, c.eval);
        std::copy(pt.u, pt.u + nvar, phi0 + nvar * size_t(i));
    }
}

}  // namespace

int PrepareInitial(RunContext& c)
{
    const RunParameters& p = c.p;
    const StencilTable st = c.stencils();
    const NodeMesh mesh = c.mesh();
    const auto stencilStart = std::chrono::steady_clock::now();
    if (p.PARMX >= 1 && p.PARMY >= 1) {
        dcoef(mesh, st, p.METHOD);
        c.stats.stencilSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - stencilStart).count();
        if (p.IPRT % 10 >= 2 && p.IPRN > 0) logStencils(c, st);
        if (p.RESTART == 0 && !writeStencilTable(c, st)) {
            c.failureDetail = "the stencil table does not fit the encoded result file";
            return kTableTooLarge;
        }
    } else if (p.PARMX >= 1 || p.PARMY >= 1) {
        dcoef1(mesh, p.PARMX >= 1, st);
        c.stats.stencilSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - stencilStart).count();
    } else {
        dcoef0(st);
    }

    c.t = p.TSTART;
    runAssume(c);

    if (p.RESTART != 0) {
        const size_t field = size_t(p.nn) * size_t(p.nvar);
        const int r = rstin(c.files[SlotRst].name, c.eval.restart.shift, {c.real(c.work.ipphi1), field}, p.nvar, p.nn,
                            {c.real(c.work.iptemp), size_t(p.ntemp)}, {c.real(c.work.ipprm), size_t(c.nfilprm)}, c.t);
        if (r != 0) {
            c.failureDetail = "the restart file does not match this job or cannot be read";
            return r;
        }
    }

    if (c.nfilprm > 0 && c.t > p.TEND) {
        std::fill(c.real(c.work.ipprm), c.real(c.work.ipprm) + c.nfilprm, 0.0);
        readParameterLine(c);
    }

    if (p.RESTART != 0 && c.t < p.TEND) return 0;
    NewtonLevel level;
    level.u0 = c.real(c.work.ipphi0);
    level.u1 = c.real(c.work.ipphi1);
    level.sub = c.real(c.work.ipsphi);
    level.t0 = c.t - p.DELT;
    level.dt = p.DELT;
    level.alpha = 1.0;
    level.residualGroup = kGroupInitial;
    try {
        switch (solver(c, level)) {
        case NewtonFailed: return kInitialFailed;
        case NewtonFloating: return kInitialFloating;
        default: return 0;
        }
    } catch (...) {
        return kInitialException;
    }
}

}  // namespace quav::solver
