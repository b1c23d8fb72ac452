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
// choice otherwise). Successive calls on one thread reuse what they can: while the
// entries of a call all fall on the pattern analysed before (the rows and columns of an
// earlier call, possibly with some left out, as a Newton Jacobian leaves out entries that
// come out as 0), the conversion map and the symbolic analysis are kept, the left-out
// entries counting as 0; and the previous numeric factorisation is tried first with
// iterative refinement against the new values, kept only when x reaches the backward
// error of a fresh factorisation (1e-14), otherwise the matrix is factorised anew. The
// cache belongs to the calling thread and is freed when the thread ends.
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

// enable 1 (the default): the calling thread's calls reuse analyses and factorisations
// as above. enable 0: every later call of the thread analyses and factorises its system
// afresh and keeps nothing (what it held is freed now). Results agree either way to
// rounding; the switch is there to compare the two and to free the memory.
__attribute__((visibility("default"))) void QF_SparseReuse(int enable);

#ifdef __cplusplus
}
#endif
