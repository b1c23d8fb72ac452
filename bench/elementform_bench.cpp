// One Newton iteration of the element form (METHOD 2) beside one of the difference form
// (METHOD 1), on the same mesh and the same problem: the Poisson problem
// -(u_xx + u_yy) = 2 pi^2 sin(pi x) sin(pi y) on the unit square with u = 0 on the
// boundary, solved by the initial solve of a job without time, on a regular triangulated
// grid of (cells + 1)^2 nodes. For each method the program prints the Newton iterations,
// the matrix entries and, per iteration, the time of the rows (residuals and Jacobian)
// and of the sparse solve, then the ratio of the two methods per iteration.
//
// usage: bench_elementform [cells ...]   (default 100: 10,201 nodes)
#include "elementjobs.h"
#include "runcells.h"
#include "solver/context.h"
#include "solver/run.h"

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

struct PerIteration {
    double rows = 0.0, sparse = 0.0;
    double total() const { return rows + sparse; }
};

PerIteration runMethod(const TestJob& job, const std::string& path, const char* label)
{
    std::ofstream(path, std::ios::binary) << job.text();
    RunCells run(38400000);
    RunContext c(run.call(path));
    runJob(c);
    c.closeAll();

    const double err =
        poissonMaxError(job.mesh, [&](int i) { return run.words[size_t(c.work.ipphi1) + size_t(i)]; });
    const RunStats& st = c.stats;
    const int it = std::max(st.newtonIterations, 1);
    const PerIteration p{st.assemblySeconds / it, st.sparseSeconds / it};
    std::printf("%-8s nodes %7d  nz %9lld  iterations %d  code %d  max error %.3e\n", label, job.mesh.size(),
                (long long)st.nz, st.newtonIterations, run.isolve, err);
    std::printf("%-8s per iteration: rows %.4f s  sparse %.4f s  total %.4f s\n", label, p.rows, p.sparse,
                p.total());
    std::fflush(stdout);
    return p;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<int> sizes;
    for (int k = 1; k < argc; ++k) sizes.push_back(std::atoi(argv[k]));
    if (sizes.empty()) sizes = {100};
    const std::string folder = (std::filesystem::temp_directory_path() / "quav_bench_elementform").string();
    std::filesystem::create_directories(folder);
    for (const int cells : sizes) {
        const TestMesh mesh = squareMesh(cells);
        const PerIteration fdm = runMethod(poissonJob(mesh), folder + "/FDM.Q$DAT", "METHOD 1");
        const PerIteration fem = runMethod(poissonElementJob(mesh), folder + "/FEM.Q$DAT", "METHOD 2");
        std::printf("ratio METHOD 2 / METHOD 1 per iteration: rows %.1f  sparse %.1f  total %.1f\n\n",
                    fem.rows / fdm.rows, fem.sparse / fdm.sparse, fem.total() / fdm.total());
    }
    std::filesystem::remove_all(folder);
    return 0;
}
