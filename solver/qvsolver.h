/* The one exported function of libqvsolver.so.
 *
 * QVSolver runs one complete job: it reads the job file, lays the problem out in the
 * caller's work area, writes the log, solves, writes the result and restart files and
 * leaves a return code and error and warning counts in the caller's cells. It runs on
 * the caller's thread from start to end and keeps its state in the call, so runs in one
 * process never disturb each other. It holds SIGPIPE back on that thread while it runs
 * (a log FIFO whose reader went fails the write instead of ending the caller). Every argument but the path length is an address the
 * caller keeps alive for the whole call; the caller may read the counters, the step, the
 * time, the return code and the work area while the call runs (after the first signal of
 * the run event the work-area offsets are valid).
 *
 * Arguments, in order:
 *   jobPath            full path of the job file (system code page)
 *   pathLength         ignored
 *   kpmem              capacity of the work area in 8-byte words
 *   rarray/iarray/barray  the work area as reals, 32-bit integers and bytes, one address
 *   iptime .. ipmequ   (12) offsets of the arrays read from the job
 *   ipphi0 .. ipfd2    (33) offsets of the working arrays
 *   ipgrid1, ipgdp1, ipgrid2, ipgdp2  offsets of the integration tables
 *   input              nonzero: read the job file (0 is taken as 1)
 *   iparm0, rparm0     100 integers and 100 reals; the job's values are written back
 *   nerr, nwrn         error and warning counts (out)
 *   istep, tstep       current Newton iteration and time (out, during the run)
 *   istop              nonzero asks the run to stop (in, polled)
 *   hEvent             the run event handle (see platform/namedevent.h), or null; signalled
 *                      as the run goes, and given the lines that the log could not take
 *                      (why a log FIFO or device lost them), for the caller to pass on
 *   isolve             return code (QVSolverReturn below)
 */
#ifndef QUAV_SOLVER_QVSOLVER_H
#define QUAV_SOLVER_QVSOLVER_H

#ifdef __cplusplus
extern "C" {
#endif

/* Return codes in isolve. An error's code is also the number of its log marker (E0002 ...). */
enum QVSolverReturn {
    RunOk = 0,                /* normal end, or a stopped run */
    RunNoJobFile = 1,         /* the job file is missing */
    RunAreaTooSmall = 2,      /* the work area is too small for the job */
    RunArraysTooLarge = 3,    /* the work area is too small for the working arrays */
    RunInitialPhase = 4,      /* plus the initial phase's code: that phase failed */
    RunNotWritten = 8,        /* a result record or another written file is incomplete */
    RunNewtonFailed = 9,      /* a Newton step failed */
    RunBadJobItem = 10,       /* an unreadable item in the job file or its triangle table */
    RunStepTooSmall = 11,     /* the time step cannot advance (not positive, or too small) */
    RunResultsNotInPlace = 12, /* a scratch file could not take its final name */
    RunFloating = 22,         /* a floating error or a value that is not a finite number */
    RunException = 99,        /* an unexpected failure */
    RunParameterLine = -4     /* a parameter-file line was unusable; the run went on */
};

#define QVSOLVER_ARGUMENTS                                                                                        \
    const char *jobPath, int pathLength, int *kpmem, double *rarray, int *iarray, char *barray, int *iptime,      \
        int *ipx, int *ipy, int *ipnrmx, int *ipnrmy, int *ipinp, int *ipcons, int *ipireg, int *ipmcon,           \
        int *ipmpjt, int *ipixcn, int *ipmequ, int *ipphi0, int *ipphi1, int *ipphi2, int *ipsphi, int *ipsph2,    \
        int *ipcfx, int *ipcfxx, int *ipcfy, int *ipcfyy, int *ipcfxy, int *ipdfdp, int *ipf, int *ipphi,          \
        int *ipphx, int *ipphy, int *ippht, int *ipphxx, int *ipphyy, int *ipphxy, int *iptemp, int *ipvar,        \
        int *ipsphd, int *ipfd, int *ipprm, int *iperro, int *ipncon, int *ipixcf, int *ipirow, int *ipjcol,       \
        int *ipp3xx, int *ipp3yy, int *ipp3xy, int *ipfd2, int *ipgrid1, int *ipgdp1, int *ipgrid2, int *ipgdp2,   \
        int *input, int *iparm0, double *rparm0, int *nerr, int *nwrn, int *istep, double *tstep, int *istop,      \
        void **hEvent, int *isolve

__attribute__((visibility("default"))) void QVSolver(QVSOLVER_ARGUMENTS);

/* The type a caller binds the name "QVSolver" to with dlsym. */
typedef void (*QVSolverFunction)(QVSOLVER_ARGUMENTS);

#ifdef __cplusplus
}
#endif

#endif
