// Uniform grids of square cells that index the border and the boundary sub-edges of a mesh.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace quav {

// The cell of `count` cells from `origin` that holds v. Positions before the first cell
// (and NaN) fall in the first, positions past the last in the last: a query near the
// figure's box still visits the cells at its edge.
inline int64_t clampedCell(double v, double origin, double cell, int64_t count)
{
    const double c = std::floor((v - origin) / cell);
    if (!(c > 0.0)) return 0;
    return c >= static_cast<double>(count - 1) ? count - 1 : static_cast<int64_t>(c);
}

struct CellGrid {
    double x0 = 0.0, y0 = 0.0, cell = 1.0;
    int64_t nx = 1, ny = 1;

    // Over the box, about the square root of `items` cells along its longer side (at most
    // 2048), so that an item spread evenly over the box shares its cell with few others.
    static CellGrid over(double xmin, double xmax, double ymin, double ymax, std::size_t items)
    {
        CellGrid g;
        const double extent = std::max(xmax - xmin, ymax - ymin);
        const double n = std::clamp(std::ceil(std::sqrt(static_cast<double>(items))), 1.0, 2048.0);
        g.cell = extent > 0.0 ? extent / n : 1.0;
        g.x0 = xmin;
        g.y0 = ymin;
        g.nx = static_cast<int64_t>(std::floor((xmax - xmin) / g.cell)) + 1;
        g.ny = static_cast<int64_t>(std::floor((ymax - ymin) / g.cell)) + 1;
        return g;
    }

    int64_t cellX(double x) const { return clampedCell(x, x0, cell, nx); }
    int64_t cellY(double y) const { return clampedCell(y, y0, cell, ny); }
    std::size_t size() const { return static_cast<std::size_t>(nx * ny); }
};

}  // namespace quav
