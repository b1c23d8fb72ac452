// The cell of a uniform grid that holds one coordinate, for the grids that index the
// border and the boundary sub-edges.
#pragma once

#include <cmath>
#include <cstdint>

namespace quav {

// Positions before the first cell (and NaN) fall in the first, positions past the last in
// the last: a query near the figure's box still visits the cells at its edge.
inline int64_t clampedCell(double v, double origin, double cell, int64_t count)
{
    const double c = std::floor((v - origin) / cell);
    if (!(c > 0.0)) return 0;
    return c >= static_cast<double>(count - 1) ? count - 1 : static_cast<int64_t>(c);
}

}  // namespace quav
