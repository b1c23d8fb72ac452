// The restart file: the complete state of a run after its last completed step.
//
// Text in lines ended by CR LF:
//   "QUAV RESTART FILE" t (%22.14E) nvar nn ntemp npar (%6d each)
//   the ntemp temporaries, the npar parameter values, the nn*nvar solution values
//   (node-major), each block "%22.14E" six per line, starting on a new line; an empty
//   temporaries or parameters block is one empty line.
// Temporaries and solution values below 1e-97 in magnitude are written as 0.
//
// The run rewrites ".Q$RST" after every step (through a temporary file, so a crash never
// leaves half a file) and renames it ".RST" at a normal end. A restart run loads ".RST"
// as its starting state; the RESTART built-in looks single values up in it; the SHIFT
// statement moves the loaded solution along the node numbering.
#pragma once

#include <span>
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

// The text of a restart file.
std::string restartText(double t, int nvar, int nn, std::span<const double> solution,
                        std::span<const double> temporaries, std::span<const double> parameters);

// Reads the restart file at `path` into solution (nvar*nn), temporaries and parameters
// (their sizes are the run's ntemp and npar) and t, then applies `shift`. 0 on success;
// 1 when the file is missing, its title does not read or does not match the run, or a
// value is unreadable (the outputs may then be partly written).
int rstin(const std::string& path, int shift, std::span<double> solution, int nvar, int nn,
          std::span<double> temporaries, std::span<double> parameters, double& t);

// The value of the 1-based variable k at the 0-based node from the restart file, or
// `fallback` when there is none (status 1) or it cannot be used (status -1). The first call
// of a run loads the file. Callers pass k in 1 .. nvar and node in 0 .. nn-1.
double GetFromRestartFile(RestartState& st, int k, int node, int nvar, int nn, int ntemp, int npar,
                          double fallback);

}  // namespace quav::solver
