// The time loop: from the start time to TEND, one Newton solve per step, a trial double
// step where the automatic step control asks for one, the restart file after every
// step and a result record every IFIL-th step.
//
// A loop that cannot advance ends the run with E0011 instead of running forever: a DELT
// that is not positive, or a step so small that adding it leaves the time unchanged (the
// automatic step control shrinks the base step for as long as its trials fail). A small
// base step alone is no reason to stop: passed checks double it again. A step that lands
// on an output time sets the time to that output time exactly, so rounding never leaves
// a sliver of a step before it.
//
// A trial solve that used up its iterations without converging still gives its solution
// to the check (its warning W0011 is counted as for any step); only a trial that failed
// (a sparse-solver failure, an evaluation error, an exception) gives EPSDIF + 100.
#include "solver/timeloop.h"

#include "platform/numfmt.h"
#include "solver/cells.h"
#include "solver/newton.h"
#include "solver/phases.h"

#include <algorithm>
#include <cmath>

namespace quav::solver {

namespace {

constexpr double kTrialReduction = 0.7071068;
constexpr double kShortfallFraction = 0.5;
constexpr double kGrowth = 2.0;
constexpr double kFailedTrialPenalty = 100.0;

}  // namespace

bool deltat(std::span<const double> times, double& current, double& base, double t, int& counter, int AUTODELT,
            int& k, int& mode)
{
    const int nout = int(times.size());
    const int previousK = k;
    if (k <= nout) {
        int j = std::max(k - 1, 0);
        while (j < nout && !(times[size_t(j)] > t)) ++j;
        k = j + 1;
    }
    if (mode == kStepTrial) {
        mode = kStepChecked;
        counter = AUTODELT < 1 ? -1 : (counter + 1) % AUTODELT;
        k = previousK;
        return false;
    }
    mode = kStepPlain;
    if (nout == 0) {
        current = base;
        return false;
    }
    const double tout = times[size_t(std::clamp(k - 1, 0, nout - 1))];
    if (t + base >= tout) {
        current = tout - t;
        k += 1;
        return true;
    }
    if (base > tout - (t + base)) {
        current = (tout - t) * kShortfallFraction;
        return false;
    }
    current = base;
    if (AUTODELT < 1) {
        counter = -1;
        return false;
    }
    counter = (counter + 1) % AUTODELT;
    if (counter == 0) {
        base *= kTrialReduction;
        current = base;
        mode = kStepTrial;
    }
    return false;
}

bool readParameterLine(RunContext& c)
{
    double* prm = c.real(c.work.ipprm);
    std::string line;
    bool ok = ReadLine(c.files[SlotPrm], line);
    if (ok) {
        const std::vector<std::string> items = splitCommaText(line);
        for (int k = 0; ok && k < c.nfilprm; ++k) {
            if (size_t(k) >= items.size()) {
                ok = false;
                break;
            }
            std::string item = items[size_t(k)];
            for (char& ch : item) {
                if (ch >= 'a' && ch <= 'z') ch = char(ch - 'a' + 'A');
                if (ch == 'D') ch = 'E';
            }
            double v = 0.0;
            ok = parseRealItem(item, v);
            if (ok) prm[k] = v;
        }
    }
    if (!ok) {
        c.log(warningMarker(WarnParameterLine));
        bumpCell(c.call.nwrn);
    }
    return ok;
}

LoopEnd timeLoop(RunContext& c)
{
    RunParameters& p = c.p;
    const std::span<const double> times(c.real(c.job.iptime), size_t(std::max(p.nout, 0)));
    const size_t field = size_t(p.nn) * size_t(p.nvar);
    double* phi0 = c.real(c.work.ipphi0);
    double* phi1 = c.real(c.work.ipphi1);
    double* phi2 = c.real(c.work.ipphi2);
    double* sphi = c.real(c.work.ipsphi);
    double* sph2 = c.real(c.work.ipsph2);

    const auto fail = [&c](int code, const char* detail) {
        if (detail) c.failureDetail = detail;
        c.failWith(code);
        return LoopEnd::Failed;
    };
    double t = c.t;
    double base = p.DELT, current = p.DELT;
    int k = 1, outputCounter = 0, counter = 0, mode = kStepPlain;
    bool trialUsable = false;  // the last trial solve gave a solution to check against
    if (!(p.DELT > 0)) return fail(RunStepTooSmall, "the time step is not positive");

    do {
        if (c.nfilprm != 0 && !readParameterLine(c)) setCell(c.call.isolve, RunParameterLine);
        std::copy(phi1, phi1 + field, phi0);
        outputCounter = (outputCounter + 1) % p.IFIL;
        const bool lands = deltat(times, current, base, t, counter, p.AUTODELT, k, mode);
        if (!(current > 0) || !(t + current > t))
            return fail(RunStepTooSmall, "the time step is too small to advance the time");
        p.DELT = current;

        NewtonLevel level;
        level.u0 = phi0;
        level.u1 = phi1;
        level.sub = sphi;
        level.t0 = t;
        level.dt = current;
        level.alpha = p.ALPHA;
        int r = NewtonConverged;
        try {
            r = solver(c, level);
        } catch (...) {
            c.failureDetail.clear();
            return fail(RunException, nullptr);
        }
        if (c.stopRequested()) return LoopEnd::Stopped;
        if (r == NewtonFloating) return fail(RunFloating, nullptr);
        if (r == NewtonFailed) return fail(RunNewtonFailed, nullptr);

        if (mode == kStepTrial) {
            std::copy(phi1, phi1 + field, phi2);
            NewtonLevel trial = level;
            trial.u1 = phi2;
            trial.sub = sph2;
            trial.dt = 2.0 * current;
            try {
                const int tr = solver(c, trial);
                trialUsable = tr == NewtonConverged || tr == NewtonNotConverged;
            } catch (...) {
                trialUsable = false;
            }
            if (c.stopRequested()) return LoopEnd::Stopped;
            t += current;
        } else {
            t = lands ? times[size_t(k - 2)] : t + current;
            if (mode == kStepChecked) {
                const double check = trialUsable ? getdif(p.nvar, p.nn, phi1, phi2) : p.EPSDIF + kFailedTrialPenalty;
                if (p.IPRT > 0) c.log(platform::format(" ** auto delta t check :%15.7E", check));
                if (check < p.EPSDIF) {
                    base *= kGrowth;
                    current = base;
                    p.DELT = current;
                }
            }
        }
        c.t = t;
        if (!rstout(c, t) || (outputCounter == 0 && !filout(c, t))) return fail(RunNotWritten, nullptr);
        c.flushLog();
    } while (t < p.TEND && k <= p.nout);
    return LoopEnd::Normal;
}

}  // namespace quav::solver
