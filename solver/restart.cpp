// This build reads no restart file: every look-up gives its fallback, as when the
// previous run left none.
#include "solver/restart.h"

namespace quav::solver {

double GetFromRestartFile(RestartState& st, int, int, int, int, int, int, double fallback)
{
    if (st.status == 0) st.status = 1;
    return fallback;
}

}  // namespace quav::solver
