// QF_Sparse: solves one sparse linear system J x = F given in coordinate form.
//
// The solver calls it once per Newton iteration with the Jacobian it has just assembled.
// Every argument is passed by pointer (the library is bound by name from C callers):
//
//   n      in   order of the system, >= 1
//   nz     in   number of entries, 0 <= nz
//   a      in   nz entry values
//   irow   in   nz row numbers, 1-based, 1..n
//   jcol   in   nz column numbers, 1-based, 1..n
//   b      in   right side F, n values
//   x      out  solution, n values (left untouched unless *ierr is 0)
//   lw1    in   first workspace length  (20*(nz+2n) by convention; not needed here)
//   lw2    in   second workspace length (80*nz+340n by convention; not needed here)
//   ierr   out  0 on success, else one of the QF_* codes below
//
// Entries that name the same (row, column) are summed. The factorisation is UMFPACK's
// multifrontal LU (symmetric strategy when every diagonal entry is present, its automatic
// choice otherwise). While successive calls on one thread repeat the same sparsity
// pattern (the same rows and columns in the same order), the conversion map and the
// symbolic analysis are reused, and the previous numeric factorisation is tried first with
// iterative refinement against the new values; it is kept only when x reaches the
// backward error of a fresh factorisation (1e-14), otherwise the matrix is factorised
// anew. Any change of pattern starts afresh.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

enum {
    QF_OK = 0,
    QF_BAD_SIZE = 1,      // n < 1 or nz < 0
    QF_BAD_INDEX = 2,     // a row or column number outside 1..n
    QF_SINGULAR = 3,      // the matrix is singular (or structurally so)
    QF_NOT_FINITE = 4,    // an entry, the right side or the solution is not finite
    QF_FAILED = 5         // out of memory or another failure of the factorisation
};

__attribute__((visibility("default"))) void QF_Sparse(const int* n, const int* nz, const double* a,
                                                      const int* irow, const int* jcol, const double* b,
                                                      double* x, const int* lw1, const int* lw2, int* ierr);

#ifdef __cplusplus
}
#endif
