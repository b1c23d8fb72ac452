// One time level (or the initial state) by a damped Newton iteration.
//
// Each iteration assembles the residual F(u) and the finite-difference Jacobian J over
// all nodes (jacobian.h), solves J x = F with QF_Sparse, and updates u -= omega x. The
// per-variable error is the largest |x| over the nodes; the solve has converged when
// every variable's error is at most EPS. The damping omega starts at |OMEGA|; with
// OMEGA > 0 it moves 3/LMAX of the remaining way toward 1 after every iteration (0.5,
// 0.65, 0.755, ... for OMEGA 0.5 and LMAX 10), with OMEGA <= 0 it stays. A linear
// problem with OMEGA 1 therefore converges in its second iteration: the first correction
// is exact and the second is below EPS.
//
// The matrix lives in the work area (ipdfdp, ipirow, ipjcol: kmatrx entries), the right
// side in ipf, the correction in ipfd; nothing is allocated per iteration. The stop
// request is honoured after every sparse solve, the run event signalled after every
// iteration.
//
// Outcomes are results, never exceptions: a solve that runs out of iterations is
// accepted with the warning W0011 but says so (NewtonNotConverged), though the time
// loop takes it like a converged one; a residual, a Jacobian entry or a correction that is not a
// finite number is an evaluation error of the step whatever FloatingError says.
#pragma once

#include "solver/jacobian.h"

namespace quav::solver {

enum NewtonResult : int {
    NewtonConverged = 0,     // converged, stopped, or the matrix was dumped
    NewtonFailed = 1,        // matrix buffer too small, element residual missing, or the sparse solver failed
    NewtonFloating = 2,      // evaluation errors in the converged iteration (FloatingError 0) or non-finite values
    NewtonNotConverged = 3,  // LMAX iterations without convergence; W0011 logged, the iterate kept
};

// Solves the level lv with the run's Newton settings. Sets istep to 0 and tstep to
// t0 + dt on entry; writes the iterate, iperro, istep, nwrn and (for the matrix dump)
// istop. Why a failure happened is left in c.failureDetail.
int solver(RunContext& c, const NewtonLevel& lv);

// For every variable the largest |a - b| over the nodes, divided by the largest |b| of
// that variable when that is not 0; the largest of these (0 when nvar < 1).
double getdif(int nvar, int nnodes, const double* a, const double* b);

}  // namespace quav::solver
