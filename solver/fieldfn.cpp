// The field built-ins are not part of this build of the solver: each gives 0.
#include "solver/fieldfn.h"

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

double attrib(int, int, int, double, double, std::span<const double>, std::span<const double>, int) { return 0.0; }

double upwind(UpwindPoints&, std::span<const double>, int, std::span<const int>, std::span<const double>,
              std::span<const double>, int, double, double, int, double, double, bool)
{
    return 0.0;
}

}  // namespace quav::solver
