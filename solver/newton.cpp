#include "solver/newton.h"

#include "platform/numfmt.h"
#include "qflib/qf_sparse.h"
#include "solver/cells.h"
#include "solver/elementsweep.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <optional>

namespace quav::solver {

namespace {

// Print levels (IPRT % 10) from which the solve writes more to the log.
constexpr int kPrintLevelLines = 1;  // the level's closing lines
constexpr int kPrintIterations = 2;  // one line of errors per iteration
constexpr int kPrintMatrix = 3;      // the first matrix instead of a solve; the run then stops

// The stop request the matrix dump leaves (a caller asking to stop sets 1).
constexpr int kStopAfterMatrixDump = 2;

// With OMEGA > 0 the damping moves kDampingRamp / LMAX of its distance to 1 after every
// iteration.
constexpr double kDampingRamp = 3.0;

// Work sizes QF_Sparse is handed: lw1 = 20 (nz + 2 n), lw2 = 80 nz + 340 n.
constexpr std::int64_t kWork1PerEntry = 20, kWork2PerEntry = 80, kWork2PerUnknown = 340;

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Lines of values: `head` then `perLine` values per line, continuation lines starting
// with `indent` blanks; a partial last line is written too.
void logValues(RunContext& c, const std::string& head, const double* v, int count, const char* format, int perLine,
               int indent)
{
    std::string line = head;
    for (int k = 0; k < count; ++k) {
        line += platform::format(format, v[k]);
        if ((k + 1) % perLine == 0) {
            c.log(line);
            line.assign(size_t(indent), ' ');
        }
    }
    if (count == 0 || count % perLine != 0) c.log(line);
}

int clampInt(std::int64_t v) { return v > INT_MAX ? INT_MAX : int(v); }

bool allFinite(const double* v, std::int64_t n)
{
    for (std::int64_t k = 0; k < n; ++k)
        if (!std::isfinite(v[k])) return false;
    return true;
}

const char* sparseFailure(int ierr)
{
    switch (ierr) {
    case QF_BAD_SIZE: return "the sparse solver refused the system size";
    case QF_BAD_INDEX: return "the sparse solver found a row or column outside the system";
    case QF_SINGULAR: return "the Jacobian matrix is singular";
    default: return "the sparse solver failed";
    }
}

}  // namespace

double getdif(int nvar, int nnodes, const double* a, const double* b)
{
    double worst = 0.0;
    for (int k = 0; k < nvar; ++k) {
        double d = 0.0, s = 0.0;
        for (int i = 0; i < nnodes; ++i) {
            const size_t at = size_t(nvar) * size_t(i) + size_t(k);
            d = std::max(d, std::fabs(a[at] - b[at]));
            s = std::max(s, std::fabs(b[at]));
        }
        worst = std::max(worst, s != 0.0 ? d / s : d);
    }
    return worst;
}

namespace {

// The linear system of one iteration, J x = F, where the work area keeps it.
struct NewtonSystem {
    double* F = nullptr;    // residuals, nvar per node
    double* x = nullptr;    // the correction
    double* err = nullptr;  // per-variable error of the last correction
    MatrixEntries m;        // the Jacobian's triplets
};

NewtonSystem systemInWorkArea(RunContext& c)
{
    NewtonSystem s;
    s.err = c.real(c.work.iperro);
    s.F = c.real(c.work.ipf);
    s.x = c.real(c.work.ipfd);
    s.m.values = c.real(c.work.ipdfdp);
    s.m.rows = c.area.ints.data() + c.work.ipirow;
    s.m.cols = c.area.ints.data() + c.work.ipjcol;
    s.m.capacity = c.kmatrx;
    return s;
}

// The residuals and the Jacobian over all nodes; false when an element residual is
// missing (the element form's failure).
bool assemble(RunContext& c, const NewtonLevel& lv, MatrixEntries& m)
{
    const RunParameters& p = c.p;
    m.nz = 0;
    c.eval.evalErrors = 0;
    const auto assemblyStart = std::chrono::steady_clock::now();
    // The iterate stays as it is through the sweep (a Jacobian column puts back what it
    // moves): the integral built-ins are computed once for all nodes.
    const IntegralPass integrals(c.eval.integrals, lv.u1);
    if (p.METHOD == 1) {
        DifferenceRows rows(c, lv);
        for (int i = 0; i < p.nn; ++i) rows.rows(i, m);
    } else if (!elementSweep(c, lv, m)) {
        return false;
    }
    c.stats.assemblySeconds += secondsSince(assemblyStart);
    c.stats.nz = m.nz;
    c.stats.nzEach.push_back(m.nz);
    ++c.stats.newtonIterations;
    return true;
}

// Print level 3 writes the first matrix to the log (when IPRN allows) instead of
// solving it, and sets the stop request: the run ends after the dump.
void dumpMatrixAndStop(RunContext& c, const MatrixEntries& m)
{
    if (c.p.IPRN > 0) {
        c.log(platform::format("*** matrix information nz=%8d, kmatrx=%8d", clampInt(m.nz), clampInt(c.kmatrx)));
        const std::int64_t stored = std::min(m.nz, m.capacity);
        for (std::int64_t k = 0; k < stored; ++k)
            c.log(platform::format("%8d:%6d%6d %15.7E", int(k + 1), m.rows[k], m.cols[k], m.values[k]));
    }
    setCell(c.call.istop, kStopAfterMatrixDump);
}

// Why the assembled system cannot be solved, as the Newton result; nothing when it can.
std::optional<int> refuseAssembled(RunContext& c, const NewtonSystem& s, int n)
{
    if (s.m.nz > c.kmatrx) {
        if (c.p.IPRN > 0)
            c.log(platform::format("*** insufficient matrix element buffer:nz=%8d, kmatrx=%8d", clampInt(s.m.nz),
                                   clampInt(c.kmatrx)));
        return NewtonFailed;
    }
    if (!allFinite(s.F, n) || !allFinite(s.m.values, s.m.nz)) {
        ++c.eval.evalErrors;
        c.failureDetail = "a residual or a Jacobian entry is not a finite number";
        return NewtonFloating;
    }
    return std::nullopt;
}

// Solves J x = F with QF_Sparse (n > 0 unknowns); the Newton result of a failure, nothing
// when x holds the correction.
std::optional<int> solveCorrection(RunContext& c, NewtonSystem& s, int n)
{
    const int nz = int(s.m.nz);
    const int lw1 = clampInt(kWork1PerEntry * (std::int64_t(nz) + 2 * std::int64_t(n)));
    const int lw2 = clampInt(kWork2PerEntry * std::int64_t(nz) + kWork2PerUnknown * std::int64_t(n));
    int ierr = 0;
    const auto sparseStart = std::chrono::steady_clock::now();
    QF_Sparse(&n, &nz, s.m.values, s.m.rows, s.m.cols, s.F, s.x, &lw1, &lw2, &ierr);
    const double sparseTime = secondsSince(sparseStart);
    c.stats.sparseSeconds += sparseTime;
    c.stats.sparseEach.push_back(sparseTime);
    if (ierr == QF_NOT_FINITE) {
        ++c.eval.evalErrors;
        c.failureDetail = "the Newton correction is not a finite number";
        return NewtonFloating;
    }
    if (ierr != 0) {
        c.failureDetail = sparseFailure(ierr);
        return NewtonFailed;
    }
    return std::nullopt;
}

// u1 -= omega x, and each variable's error, the largest |x| over the nodes; false when
// the error or the new iterate is not finite (the failure is recorded in c).
bool applyCorrection(RunContext& c, const NewtonLevel& lv, double omega, const NewtonSystem& s)
{
    const int nvar = c.p.nvar, nn = c.p.nn;
    for (int k = 0; k < nvar; ++k) {
        double e = 0.0;
        for (int i = 0; i < nn; ++i) {
            const size_t at = size_t(nvar) * size_t(i) + size_t(k);
            lv.u1[at] -= omega * s.x[at];
            e = std::max(e, std::fabs(s.x[at]));
        }
        s.err[k] = e;
    }
    if (!allFinite(s.err, nvar) || !allFinite(lv.u1, std::int64_t(nvar) * nn)) {
        ++c.eval.evalErrors;
        c.failureDetail = "the Newton correction is not a finite number";
        return false;
    }
    return true;
}

// The level's closing lines: its time, step and iterations, then each variable at the
// first node, the nodes at one and two thirds and the last node, with its error.
void logLevel(RunContext& c, const NewtonLevel& lv, const double* err, int iterations)
{
    const int nvar = c.p.nvar, nn = c.p.nn;
    c.log(platform::format("* time =%15.7E, dt =%15.7E (repeated%6d times)", lv.t0 + lv.dt, lv.dt, iterations));
    if (nn == 0) return;
    const int at[4] = {0, (nn - 1) / 3, (2 * nn - 1) / 3, nn - 1};
    for (int k = 0; k < nvar; ++k) {
        const auto u = [&](int node) { return lv.u1[size_t(nvar) * size_t(node) + size_t(k)]; };
        c.log(platform::format("* [%3d] %12.4E %12.4E %12.4E %12.4E (err=%11.4E)", k + 1, u(at[0]), u(at[1]),
                               u(at[2]), u(at[3]), err[k]));
    }
}

}  // namespace

int solver(RunContext& c, const NewtonLevel& lv)
{
    const RunParameters& p = c.p;
    const int nvar = p.nvar;
    const int n = nvar * p.nn;
    const int printLevel = p.IPRT % 10;
    double omega = std::fabs(p.OMEGA);
    setCell(c.call.istep, 0);
    setCell(c.call.tstep, lv.t0 + lv.dt);
    c.failureDetail.clear();
    c.eval.evalErrors = 0;

    NewtonSystem s = systemInWorkArea(c);
    bool converged = p.LMAX < 0;
    int iterations = 0;
    ++c.stats.newtonSolves;
    for (int L = 1; L <= p.LMAX; ++L) {
        if (!assemble(c, lv, s.m)) return NewtonFailed;
        if (printLevel >= kPrintMatrix) {
            dumpMatrixAndStop(c, s.m);
            return NewtonConverged;
        }
        if (const auto refused = refuseAssembled(c, s, n)) return *refused;
        if (n == 0) {
            // Nothing to solve (no state variables): the evaluation itself was the work.
            iterations = L;
            converged = true;
            break;
        }
        if (const auto failed = solveCorrection(c, s, n)) return *failed;
        if (c.stopRequested()) return NewtonConverged;
        if (!applyCorrection(c, lv, omega, s)) return NewtonFloating;

        if (printLevel >= kPrintIterations && p.IPRN > 0)
            logValues(c, platform::format("L=%6d (%6.4f): ", L, omega), s.err, nvar, "%12.5E", 5, 19);
        if (p.OMEGA > 0) omega += (1.0 - omega) / p.LMAX * kDampingRamp;
        setCell(c.call.istep, L);
        c.signalEvent();
        iterations = L;
        if (std::all_of(s.err, s.err + nvar, [&](double e) { return e <= p.EPS; })) {
            converged = true;
            break;
        }
    }

    if (!converged) {
        if (p.IPRN > 0)
            logValues(c, warningMarker(WarnNotConverged) + platform::format("   TIME=%11.4E, ERROR=", lv.t0 + lv.dt), s.err,
                      nvar, "%10.3E", 4, 39);
        bumpCell(c.call.nwrn);
    } else if (c.floating_error == 0 && c.eval.evalErrors > 0) {
        c.failureDetail = "evaluation errors in the last Newton iteration";
        return NewtonFloating;
    }
    if (printLevel >= kPrintLevelLines && p.IPRN > 0) logLevel(c, lv, s.err, iterations);
    return converged ? NewtonConverged : NewtonNotConverged;
}

}  // namespace quav::solver
