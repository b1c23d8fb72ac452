// The two-dimensional Poisson problem -(u_xx + u_yy) = 2 pi^2 sin(pi x) sin(pi y) on the
// unit square, u = 0 on the boundary, as a job without time: the initial solve is the
// whole computation. For each size, a regular triangulated grid of (cells + 1)^2 nodes is
// written as a job file and run through the solver in this process; the program prints
// the counters and the time of each phase:
//
//   read      job file read
//   output    result headers, stencil table, restart file and result record written
//   stencils  stencil selection and weights of all nodes (dcoef)
//   residual  one sweep of residual evaluations over all nodes
//   jacobian  one sweep of the Jacobian rows, residual excluded
//   sparse    one QF_Sparse call (factorisation and solve)
//   total     the whole run, result files included
//
// usage: bench_poisson [cells ...]   (default 100 316: 10,201 and 100,489 nodes)
#include "elementjobs.h"
#include "runcells.h"
#include "seljnt_reference.h"
#include "solver/context.h"
#include "solver/jacobian.h"
#include "solver/run.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace quav::solver;
using namespace quav::solver::testing;

namespace {

double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void runSize(int cells, const std::string& folder)
{
    const TestMesh mesh = squareMesh(cells);
    TestJob job = poissonJob(mesh);
    const std::string path = folder + "/POISSON" + std::to_string(cells) + ".Q$DAT";
    std::ofstream(path, std::ios::binary) << job.text();

    RunCells run(38400000);
    RunContext c(run.call(path));
    const double start = now();
    runJob(c);
    const double total = now() - start;
    c.closeAll();

    const double err = poissonMaxError(mesh, [&](int i) { return run.words[size_t(c.work.ipphi1) + size_t(i)]; });

    // One residual sweep, on the converged solution.
    const NewtonLevel level = levelOf(c, kGroupInitial);
    const int sweeps = 5;
    const double residualStart = now();
    for (int s = 0; s < sweeps; ++s)
        for (int i = 0; i < c.p.nn; ++i) nodeResidual(c, level, i);
    const double residual = (now() - residualStart) / sweeps;

    const RunStats& st = c.stats;
    const int it = std::max(st.newtonIterations, 1);
    const double assembly = st.assemblySeconds / it, sparse = st.sparseSeconds / it;
    const double output = total - st.readSeconds - st.stencilSeconds - st.assemblySeconds - st.sparseSeconds;
    std::printf("QUAV  nodes %7d  nz %8lld  iterations %d  code %d  max error %.3e\n", mesh.size(),
                (long long)st.nz, st.newtonIterations, run.isolve, err);
    std::string each;
    for (const double s : st.sparseEach) each += quav::platform::format(" %.3f", s);
    std::printf("QUAV  per iteration: residual %.3f s  jacobian %.3f s  sparse %.3f s (each:%s)\n", residual,
                std::max(assembly - residual, 0.0), sparse, each.c_str());
    std::printf("QUAV  read %.3f s  stencils %.3f s  output and the rest %.3f s  total %.3f s\n", st.readSeconds,
                st.stencilSeconds, output, total);
    // The full-scan selection, on the first nodes only: it is quadratic in the node count.
    const NodeMesh view = mesh.view();
    const int sample = std::min(mesh.size(), 200);
    const double scanStart = now();
    for (int i = 0; i < sample; ++i) seljntFullScan(view, i);
    const double scan = (now() - scanStart) / sample * mesh.size();
    std::printf("QUAV  stencil selection by full scan (transcription), extrapolated from %d nodes: %.1f s\n", sample,
                scan);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<int> sizes;
    for (int k = 1; k < argc; ++k) sizes.push_back(std::atoi(argv[k]));
    if (sizes.empty()) sizes = {100, 316};
    const std::string folder = (std::filesystem::temp_directory_path() / "quav_bench_poisson").string();
    std::filesystem::create_directories(folder);
    for (const int cells : sizes) runSize(cells, folder);
    std::filesystem::remove_all(folder);
    return 0;
}
