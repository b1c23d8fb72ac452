// Job files on the regular triangulation of the unit square, for the whole-process
// benchmarks beside FreeFEM (runs_vs_freefem.sh). FreeFEM's square(n, n) is the same
// grid: (n + 1)^2 nodes, each cell cut along the same diagonal.
//
//   bench_squarejobs heat CELLS STEPS JOB     u_t = u_xx + u_yy, u = 0 on the boundary,
//                                             u = sin(pi x) sin(pi y) at t = 0, backward
//                                             Euler, dt = 0.001, STEPS steps, one result
//                                             record at the end
//   bench_squarejobs poisson CELLS JOB        -(u_xx + u_yy) = 2 pi^2 sin(pi x) sin(pi y),
//                                             u = 0 on the boundary, a job without time
//
// Both write a log (IPRT 1) and the encoded result file, as a user's job would.
#include "jobtext.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

using namespace quav::solver;
using namespace quav::solver::testing;

namespace {

constexpr double kHeatStep = 0.001;

TestJob heatSquareJob(const TestMesh& mesh, int steps)
{
    TestJob j;
    j.mesh = mesh;
    j.PARMX = j.PARMY = 1;
    j.IPRN = 1;
    j.IPRT = 1;
    j.ascii = 0;
    j.nsym = 1;
    j.DELT = kHeatStep;
    j.EPS = 1e-6;
    j.IFIL = steps;
    j.times = {kHeatStep * steps};
    Code initial(j.constants);
    initial.u().c(M_PI).x().op(bc::Multiply).call(bc::SIN).c(M_PI).y().op(bc::Multiply).call(bc::SIN)
        .op(bc::Multiply).op(bc::Subtract).residual();
    // b = on the boundary; r = b u + (1 - b)(u_t - u_xx - u_yy)
    Code equation(j.constants);
    equation.onBoundary(true).store(bc::Local)
        .push(bc::Local).u().op(bc::Multiply)
        .c(1.0).push(bc::Local).op(bc::Subtract)
        .push(bc::StateT).push(bc::StateX2).op(bc::Subtract).push(bc::StateY2).op(bc::Subtract)
        .op(bc::Multiply).op(bc::Add).residual();
    j.setGroup(kGroupInitial, initial);
    j.setGroup(kGroupEquation, equation);
    return j;
}

int usage()
{
    std::fprintf(stderr, "usage: bench_squarejobs heat CELLS STEPS JOB | poisson CELLS JOB\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4) return usage();
    const std::string kind = argv[1];
    const int cells = std::atoi(argv[2]);
    if (cells < 2) return usage();
    TestJob job;
    std::string path;
    if (kind == "heat" && argc == 5) {
        const int steps = std::atoi(argv[3]);
        if (steps < 1) return usage();
        job = heatSquareJob(squareMesh(cells), steps);
        path = argv[4];
    } else if (kind == "poisson" && argc == 4) {
        job = poissonJob(squareMesh(cells));
        job.IPRN = 1;
        path = argv[3];
    } else {
        return usage();
    }
    std::ofstream out(path, std::ios::binary);
    out << job.text();
    return out.good() ? 0 : 1;
}
