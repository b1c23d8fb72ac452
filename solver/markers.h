// The solver log's markers of errors and warnings. An error's number is the return code
// the run ends with (qvsolver.h); warnings have numbers of their own and let the run go on.
#pragma once

#include "solver/qvsolver.h"

#include <string>

namespace quav::solver {

// Numbers of the warnings ("W0004" ...).
enum WarningNumber : int {
    WarnParameterLine = 4,     // a line of the parameter file could not be used
    WarnNotConverged = 11,     // Newton ran out of iterations; the iterate is kept
    WarnDiscardedStore = 12,   // a store into a class that cannot be stored into
    WarnEvaluationError = 13,  // an evaluation error of a built-in or an operator
};

// " !  E0010  !" for the return codes 2, 3, 10 and the initial-phase codes; " ! E0008 !"
// (one blank) for 8, 9, 22 and 99.
std::string errorMarker(int code);
// " ?  W0004  ?".
std::string warningMarker(int number);

}  // namespace quav::solver
