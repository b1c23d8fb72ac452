#include "mesh/border.h"

#include <cmath>

namespace quav {

bool BorderIndex::touches(int point) const
{
    return valid_ && point >= 0 && point < static_cast<int>(onBorder_.size()) && onBorder_[point];
}

void BorderIndex::build(const Document& doc)
{
    edges_.clear();
    cells_.clear();
    onBorder_.assign(doc.GP.size(), 0);
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    for (const RCellTriangle& t : doc.CT)
        for (int k = 0; k < 3; ++k) {
            if (t.nbr[k] >= 0) continue;
            const Edge e{t.v[(k + 1) % 3], t.v[(k + 2) % 3]};
            for (int v : {e.a, e.b}) {
                const RGridPoint& p = doc.GP[v];
                if (edges_.empty() && v == e.a) xmin = xmax = p.x, ymin = ymax = p.y;
                xmin = std::min(xmin, p.x), xmax = std::max(xmax, p.x);
                ymin = std::min(ymin, p.y), ymax = std::max(ymax, p.y);
                onBorder_[v] = 1;
            }
            edges_.push_back(e);
        }
    grid_ = CellGrid::over(xmin, xmax, ymin, ymax, edges_.size());
    cells_.assign(grid_.size(), {});
    for (int i = 0; i < static_cast<int>(edges_.size()); ++i) {
        const RGridPoint &a = doc.GP[edges_[i].a], &b = doc.GP[edges_[i].b];
        const int64_t cx0 = cellX(std::min(a.x, b.x)), cx1 = cellX(std::max(a.x, b.x));
        const int64_t cy0 = cellY(std::min(a.y, b.y)), cy1 = cellY(std::max(a.y, b.y));
        for (int64_t cy = cy0; cy <= cy1; ++cy)
            for (int64_t cx = cx0; cx <= cx1; ++cx) cells_[cy * grid_.nx + cx].push_back(i);
    }
    valid_ = true;
}

int BorderIndex::crossings(const Document& doc, double x, double y, Edge& nearest, double& nearestX) const
{
    nearest = Edge{};
    nearestX = x;
    if (!valid_ || edges_.empty()) return 0;
    if (!(y >= grid_.y0) || !(y <= grid_.y0 + static_cast<double>(grid_.ny) * grid_.cell)) return 0;
    std::vector<int> candidates;
    const int64_t row = cellY(y);
    for (int64_t cx = cellX(x); cx < grid_.nx; ++cx) {
        const auto& cell = cells_[row * grid_.nx + cx];
        candidates.insert(candidates.end(), cell.begin(), cell.end());
    }
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    int count = 0;
    for (int i : candidates) {
        const RGridPoint &a = doc.GP[edges_[i].a], &b = doc.GP[edges_[i].b];
        if ((a.y <= y) == (b.y <= y)) continue;  // half-open: a ray through a corner counts once
        const double side = (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
        if (!(b.y > a.y ? side > 0.0 : side < 0.0)) continue;
        ++count;
        const double cross = a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y);
        if (nearest.a < 0 || cross < nearestX) {
            nearest = edges_[i];
            nearestX = cross;
        }
    }
    return count;
}

}  // namespace quav
