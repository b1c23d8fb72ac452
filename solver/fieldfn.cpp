// The field built-ins other than ATTRIBUTE are not part of this build of the solver: each
// gives 0.
#include "solver/fieldfn.h"

#include <cmath>

namespace quav::solver {

double sigma(std::span<const double>, int, int, int, std::span<const double>, double, double) { return 0.0; }

double sigma0(std::span<const double>, int, int, int, std::span<const double>, double, double) { return 0.0; }

double sigma1(std::span<const double>, int, int, std::span<const double>, std::span<const double>,
              std::span<const int>)
{
    return 0.0;
}

double integral2(std::span<const double>, int, int, std::span<const double>, std::span<const double>,
                 std::span<const int>)
{
    return 0.0;
}

double attrib(int j, int attribute, int node, double nx, double ny, std::span<const double> x,
              std::span<const double> y, int nnodes)
{
    const auto distance = [&](int a, int b) { return std::hypot(x[size_t(a)] - x[size_t(b)], y[size_t(a)] - y[size_t(b)]); };
    switch (j) {
    case 1: return attribute;
    case 2: return node + 1;
    case 3: return nx;
    case 4: return ny;
    case 5: return node > 0 ? distance(node, node - 1) : 0.0;
    case 6: return node + 1 < nnodes ? distance(node, node + 1) : 0.0;
    default: return 0.0;
    }
}

double upwind(UpwindPoints&, std::span<const double>, int, std::span<const int>, std::span<const double>,
              std::span<const double>, int, double, double, int, double, double, bool)
{
    return 0.0;
}

}  // namespace quav::solver
