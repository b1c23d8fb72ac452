// The exported entry of the solver library. It gathers the caller's cells into one
// RunCall, runs the job in a fresh context and turns anything thrown into return code 99,
// so no exception ever crosses the library's edge; nor does a SIGPIPE (below).
#include "solver/qvsolver.h"

#include "solver/cells.h"
#include "solver/context.h"
#include "solver/run.h"

#include <csignal>
#include <ctime>
#include <exception>
#include <new>
#include <pthread.h>
#include <string>

using namespace quav::solver;

namespace {

// A write into a FIFO or pipe whose reader has gone (a log read by a program that ended)
// raises SIGPIPE on the writing thread, which ends the whole calling program unless it
// ignores the signal; the interactive program does not. So the signal is held back on
// this thread for the run: the write fails with EPIPE instead, and the run ends with its
// code and tells why. A SIGPIPE that the run raised is taken away again before the
// caller's mask comes back; one that was pending before the run stays for the caller.
class PipeSignalHeld {
public:
    PipeSignalHeld()
    {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe_, &callers_);
        pendingBefore_ = pending();
    }
    ~PipeSignalHeld()
    {
        if (!pendingBefore_ && pending()) {
            const timespec now{0, 0};
            sigtimedwait(&pipe_, nullptr, &now);
        }
        pthread_sigmask(SIG_SETMASK, &callers_, nullptr);
    }
    PipeSignalHeld(const PipeSignalHeld&) = delete;
    PipeSignalHeld& operator=(const PipeSignalHeld&) = delete;

private:
    static bool pending()
    {
        sigset_t set;
        return sigpending(&set) == 0 && sigismember(&set, SIGPIPE) == 1;
    }
    sigset_t pipe_{}, callers_{};
    bool pendingBefore_ = false;
};

}  // namespace

extern "C" void QVSolver(const char* jobPath, int /*pathLength*/, int* kpmem, double* rarray, int* iarray,
                         char* barray, int* iptime, int* ipx, int* ipy, int* ipnrmx, int* ipnrmy, int* ipinp,
                         int* ipcons, int* ipireg, int* ipmcon, int* ipmpjt, int* ipixcn, int* ipmequ, int* ipphi0,
                         int* ipphi1, int* ipphi2, int* ipsphi, int* ipsph2, int* ipcfx, int* ipcfxx, int* ipcfy,
                         int* ipcfyy, int* ipcfxy, int* ipdfdp, int* ipf, int* ipphi, int* ipphx, int* ipphy,
                         int* ippht, int* ipphxx, int* ipphyy, int* ipphxy, int* iptemp, int* ipvar, int* ipsphd,
                         int* ipfd, int* ipprm, int* iperro, int* ipncon, int* ipixcf, int* ipirow, int* ipjcol,
                         int* ipp3xx, int* ipp3yy, int* ipp3xy, int* ipfd2, int* ipgrid1, int* ipgdp1, int* ipgrid2,
                         int* ipgdp2, int* input, int* iparm0, double* rparm0, int* nerr, int* nwrn, int* istep,
                         double* tstep, int* istop, void** hEvent, int* isolve)
{
    RunCall call;
    call.jobPath = jobPath;
    call.kpmem = kpmem;
    call.real = rarray;
    call.ints = iarray;
    call.bytes = barray;
    call.jobCells = {iptime, ipx, ipy, ipnrmx, ipnrmy, ipinp, ipcons, ipireg, ipmcon, ipmpjt, ipixcn, ipmequ};
    call.workCells = {ipphi0, ipphi1, ipphi2, ipsphi, ipsph2, ipcfx,  ipcfxx, ipcfy,  ipcfyy, ipcfxy, ipdfdp,
                      ipf,    ipphi,  ipphx,  ipphy,  ippht,  ipphxx, ipphyy, ipphxy, iptemp, ipvar,  ipsphd,
                      ipfd,   ipprm,  iperro, ipncon, ipixcf, ipirow, ipjcol, ipp3xx, ipp3yy, ipp3xy, ipfd2};
    call.tableCells = {ipgrid1, ipgdp1, ipgrid2, ipgdp2};
    call.input = input;  // a run always reads its job: 0 is taken as 1
    call.iparm0 = iparm0;
    call.rparm0 = rparm0;
    call.nerr = nerr;
    call.nwrn = nwrn;
    call.istep = istep;
    call.tstep = tstep;
    call.istop = istop;
    call.hEvent = hEvent;
    call.isolve = isolve;

    const PipeSignalHeld pipeSignal;
    try {
        RunContext context(call);
        try {
            runJob(context);
        } catch (const std::exception& e) {
            // A file that cannot be made, say: the log tells which and why (and when the
            // file is the log itself, the run event does).
            context.failureDetail = e.what();
            context.failWith(RunException);
        } catch (...) {
            context.endWith(RunException);
        }
    } catch (...) {
        // Not even a context could be made (memory).
        setCell(isolve, RunException);
        bumpCell(nerr);
    }
}
