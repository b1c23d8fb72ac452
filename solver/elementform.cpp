// The element form is not part of this build: no element residual is available, and a
// run with METHOD 2 ends with its Newton step failing.
#include "solver/elementform.h"

namespace quav::solver {

bool calfem(RunContext&, const NewtonLevel&, int, double*) { return false; }

}  // namespace quav::solver
