// Single values of the previous run's restart file for the RESTART built-in, and the
// restart shift that the SHIFT statement sets.
#pragma once

#include <string>
#include <vector>

namespace quav::solver {

// Run-wide; a run starts with a fresh one.
struct RestartState {
    std::string rstPath;        // the previous run's restart file (".RST")
    int status = 0;             // 0 not yet asked, 1 no restart file, 2 loaded, -1 unusable
    std::vector<double> cache;  // nvar*nn values while status is 2
    int shift = 0;              // set by SHIFT; moves whole nodes when the file is read
};

// The value of the 1-based variable k at the 0-based node from the restart file, or
// `fallback` when there is none (status 1) or it cannot be used (status -1). The first call
// of a run loads the file. Callers pass k in 1 .. nvar and node in 0 .. nn-1.
double GetFromRestartFile(RestartState& st, int k, int node, int nvar, int nn, int ntemp, int npar,
                          double fallback);

}  // namespace quav::solver
