// The element-form rows of one Newton iteration over all nodes, shared out between threads.
//
// A node's rows read the iterate, which its Jacobian columns move and put back in place,
// and the run's scratch arrays; all else they write is the node's own (its residual
// slices, its sub variables, its triplets). So each thread takes a range of nodes with its
// own copy of the iterate, of the point arrays and of the run-wide inputs, temporaries and
// locals, its own interpreter state and its own triplets; the triplets are put together in
// node order. The matrix, the residuals and the sub variables are then those of the sweep
// on one thread bit for bit, whatever the number of threads, and each element of the
// copied arrays ends as the last store to it in node order left it.
//
// What depends on the order of the evaluations stays on one thread. Decided once from the
// code: equations that trace, set the restart shift, read the restart file or store into a
// class they cannot; and equations that read an input, temporary, local or point sub
// variable which the sweep stores somewhere, before storing it in the same evaluation (the
// value would be whatever the evaluation before left). Found while sharing out: a sweep in
// which an evaluation met an error (a W0013 line and counts) or a node had no element is
// thrown away and made again on one thread, so every line, count and failure comes out in
// the same order as before.
//
// Such a sweep also finds a node's twin points from its attribute (SweepArrays::
// attributeTwins) when what the points store can be seen by no other evaluation; it is then
// made as a shared sweep on one thread too, and thrown away in the same way (the sweep made
// again evaluates every point).
#pragma once

#include "solver/context.h"
#include "solver/jacobian.h"

namespace quav::solver {

// The element-form rows of every node on the level (ElementRows, node after node): the
// residuals into ipf, the sub variables into lv.sub, the triplets appended to m. False as
// ElementRows::rows is, with c.failureDetail naming the first node without an element.
// Shares the nodes out between c.sweepThreads threads (0: one per 1,000 nodes, at most
// eight and the core count) when sweepShareable allows. Keeps the node setups in
// c.nodeSetups for the sweeps after it.
bool elementSweep(RunContext& c, const NewtonLevel& lv, MatrixEntries& m);

// True when nothing the code does at the points and the nodes of an element sweep depends
// on the order of the evaluations (see above).
bool sweepShareable(const CompiledCode& code, int subGroup, int residualGroup);

}  // namespace quav::solver
