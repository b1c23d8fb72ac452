// A stand-in for the solver library with a scripted run, for driving the driver's
// session and window without the numerics.
#pragma once

#include "platform/namedevent.h"
#include "solver/qvsolver.h"

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

namespace quav::driver::testing {

struct StandInScript {
    int steps = 3;             // steps, each signalled
    // With this set, the loop keeps stepping after the scripted count until the stop flag is seen,
    // so the run length is decided by the caller.
    bool waitForStop = false;  // run until the stop request (then add no steps)
    int nerr = 0;
    int nwrn = 0;
    int isolve = 0;
    bool throws = false;
    // Atomic so a test can poll it from another thread while the call is still running on its own.
    std::atomic<bool> inside{false};  // the call is running
    std::string jobPath;              // what the run was given
};

// The function-local static gives one script shared by every test in the process; set fields
// before the call and call resetStandIn between tests.
inline StandInScript& standInScript()
{
    static StandInScript script;
    return script;
}

// Restores the same defaults as the member initialisers, so each test starts from a known script.
inline void resetStandIn()
{
    StandInScript& s = standInScript();
    s.steps = 3;
    s.waitForStop = false;
    s.nerr = s.nwrn = s.isolve = 0;
    s.throws = false;
    s.inside = false;
    s.jobPath.clear();
}

extern "C" inline void standInSolver(QVSOLVER_ARGUMENTS)
{
    StandInScript& s = standInScript();
    s.inside = true;
    s.jobPath = jobPath;
    (void)pathLength, (void)kpmem, (void)iarray, (void)barray, (void)input, (void)rparm0;
    // These outputs get fixed, recognisable values so a test can check that they reach the caller
    // unchanged.
    iparm0[20] = 1;
    *iperro = 10;
    *ipphi1 = 20;
    rarray[10] = 2.5e-7;
    // Runs k = 1..steps, or on past that while waitForStop holds and no stop is asked; with steps
    // 3 the times are 0.25, 0.5, 0.75.
    for (int k = 1; k <= s.steps || (s.waitForStop && !*istop); ++k) {
        // Checked before each step, so a stop request also cuts the scripted steps short.
        if (*istop) break;
        *tstep = 0.25 * k;
        *istep = k;
        // One signal per step; the short sleep gives the waiting side time to read tstep and
        // istep.
        platform::quavSetRunEvent(*hEvent);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    *nerr = s.nerr;
    *nwrn = s.nwrn;
    *isolve = s.isolve;
    (void)iptime, (void)ipx, (void)ipy, (void)ipnrmx, (void)ipnrmy, (void)ipinp, (void)ipcons, (void)ipireg,
        (void)ipmcon, (void)ipmpjt, (void)ipixcn, (void)ipmequ, (void)ipphi0, (void)ipphi2, (void)ipsphi,
        (void)ipsph2, (void)ipcfx, (void)ipcfxx, (void)ipcfy, (void)ipcfyy, (void)ipcfxy, (void)ipdfdp, (void)ipf,
        (void)ipphi, (void)ipphx, (void)ipphy, (void)ippht, (void)ipphxx, (void)ipphyy, (void)ipphxy, (void)iptemp,
        (void)ipvar, (void)ipsphd, (void)ipfd, (void)ipprm, (void)ipncon, (void)ipixcf, (void)ipirow, (void)ipjcol,
        (void)ipp3xx, (void)ipp3yy, (void)ipp3xy, (void)ipfd2, (void)ipgrid1, (void)ipgdp1, (void)ipgrid2,
        (void)ipgdp2;
    // Cleared before the throw, so a failing run still reads as finished and its counts are
    // already written.
    s.inside = false;
    if (s.throws) throw std::runtime_error("stand-in failure");
}

}  // namespace quav::driver::testing
