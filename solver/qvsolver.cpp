// The exported entry of the solver library. It gathers the caller's cells into one
// RunCall, runs the job in a fresh context and turns anything thrown into return code 99,
// so no exception ever crosses the library's edge.
#include "solver/qvsolver.h"

#include "solver/cells.h"
#include "solver/context.h"
#include "solver/run.h"

#include <exception>
#include <new>
#include <string>

using namespace quav::solver;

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

    try {
        RunContext context(call);
        try {
            runJob(context);
        } catch (const std::exception& e) {
            // A file that cannot be made, say: the log tells which and why.
            context.log(errorMarker(RunException));
            context.log(std::string("  ") + e.what());
            context.endWith(RunException);
        } catch (...) {
            context.endWith(RunException);
        }
    } catch (...) {
        // Not even a context could be made (memory).
        setCell(isolve, RunException);
        bumpCell(nerr);
    }
}
