// The element (Galerkin) form of the residual, used when METHOD is 2.
#pragma once

#include "solver/jacobian.h"

namespace quav::solver {

// The element residual of `node` over the elements around it (triangles of its fan in
// two-dimensional runs, the line elements at the node in one-dimensional runs), evaluated
// on the level lv, into res[0 .. nvar-1] (cleared first). The point values, the Sub
// Variable group and the residual group run at every quadrature point. False when the
// element form is not available.
bool calfem(RunContext& c, const NewtonLevel& lv, int node, double* res);

}  // namespace quav::solver
