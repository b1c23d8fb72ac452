// The caller's side of a run in this process, for tests and benchmarks: a work area and
// the cells QVSolver hands back, bound into the RunCall that runJob takes.
#pragma once

#include "solver/context.h"

#include <cstdlib>
#include <memory>
#include <span>
#include <string>

namespace quav::solver::testing {

struct RunCells {
    struct Free {
        void operator()(double* p) const { std::free(p); }
    };
    // The work area, zeroed by the system as the run protocol allocates it (calloc), so a
    // large area costs nothing until the solver touches it.
    std::unique_ptr<double[], Free> block;
    std::span<double> words;
    int kpmem = 0;  // its size in words
    int nerr = 0, nwrn = 0, isolve = -1, istep = 0, istop = 0;
    double tstep = 0.0;

    explicit RunCells(int nWords)
        : block(static_cast<double*>(std::calloc(size_t(nWords > 0 ? nWords : 1), sizeof(double)))),
          words(block.get(), block ? size_t(nWords > 0 ? nWords : 0) : 0), kpmem(nWords)
    {
    }

    // The call of the job at `jobPath` on these cells; the path and the cells must outlive
    // the run. The offsets, parameter blocks and event are left out.
    RunCall call(const std::string& jobPath)
    {
        RunCall c;
        c.jobPath = jobPath.c_str();
        c.kpmem = &kpmem;
        c.real = words.data();
        c.ints = reinterpret_cast<int*>(words.data());
        c.bytes = reinterpret_cast<char*>(words.data());
        c.nerr = &nerr;
        c.nwrn = &nwrn;
        c.isolve = &isolve;
        c.istep = &istep;
        c.tstep = &tstep;
        c.istop = &istop;
        return c;
    }
};

}  // namespace quav::solver::testing
