/*
 * Builds and queries the border index. build collects each triangle side that has no neighbour as
 * an edge with its box, files it in every cell the box covers and marks its ends as border points.
 * buildSpans then orders the non-horizontal edges by lower y and builds the max tree that
 * forSpansHolding descends. crossings narrows the edges through that tree, then tests each
 * candidate exactly. Each build replaces all of this state.
 */
#include "mesh/border.h"

#include <algorithm>
#include <cmath>
#include <limits>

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
            // Side k lies opposite vertex k, so its ends are the other two vertices.
            const Edge e{t.v[(k + 1) % 3], t.v[(k + 2) % 3]};
            for (int v : {e.a, e.b}) {
                const RGridPoint& p = doc.GP[v];
                // The box starts at the first border point met; with no border edge it stays all
                // zero.
                if (edges_.empty() && v == e.a) xmin = xmax = p.x, ymin = ymax = p.y;
                xmin = std::min(xmin, p.x), xmax = std::max(xmax, p.x);
                ymin = std::min(ymin, p.y), ymax = std::max(ymax, p.y);
                onBorder_[v] = 1;
            }
            edges_.push_back(e);
        }
    grid_ = CellGrid::over(xmin, xmax, ymin, ymax, edges_.size());
    cells_.assign(grid_.size(), {});
    boxes_.clear();
    boxes_.reserve(edges_.size());
    for (int i = 0; i < static_cast<int>(edges_.size()); ++i) {
        const RGridPoint &a = doc.GP[edges_[i].a], &b = doc.GP[edges_[i].b];
        const Box box{std::min(a.x, b.x), std::max(a.x, b.x), std::min(a.y, b.y), std::max(a.y, b.y)};
        boxes_.push_back(box);
        const int64_t cx0 = cellX(box.xmin), cx1 = cellX(box.xmax);
        const int64_t cy0 = cellY(box.ymin), cy1 = cellY(box.ymax);
        // An edge is listed in every cell its box overlaps, so a long edge appears in many cells.
        for (int64_t cy = cy0; cy <= cy1; ++cy)
            for (int64_t cx = cx0; cx <= cx1; ++cx) cells_[cy * grid_.nx + cx].push_back(i);
    }
    seen_.assign(edges_.size(), 0u);
    query_ = 0;
    buildSpans();
    valid_ = true;
}

void BorderIndex::buildSpans()
{
    spanEdge_.clear();
    for (int i = 0; i < static_cast<int>(edges_.size()); ++i)
        if (boxes_[i].ymin < boxes_[i].ymax) spanEdge_.push_back(i);
    std::sort(spanEdge_.begin(), spanEdge_.end(), [this](int a, int b) {
        return boxes_[a].ymin != boxes_[b].ymin ? boxes_[a].ymin < boxes_[b].ymin : a < b;
    });
    spanLow_.resize(spanEdge_.size());
    for (std::size_t j = 0; j < spanEdge_.size(); ++j) spanLow_[j] = boxes_[spanEdge_[j]].ymin;
    leaves_ = 1;
    while (leaves_ < spanEdge_.size()) leaves_ *= 2;
    spanTree_.assign(2 * leaves_, -std::numeric_limits<double>::infinity());
    for (std::size_t j = 0; j < spanEdge_.size(); ++j) spanTree_[leaves_ + j] = boxes_[spanEdge_[j]].ymax;
    // Internal nodes are filled bottom up, each the larger of its two children. Example: with 3
    // spans leaves_ is 4, leaf 3 (node 7) keeps -inf, and node 1 holds the greatest upper end of
    // all.
    for (std::size_t i = leaves_ - 1; i >= 1; --i) spanTree_[i] = std::max(spanTree_[2 * i], spanTree_[2 * i + 1]);
}

int BorderIndex::crossings(const Document& doc, double x, double y, Edge& nearest, double& nearestX) const
{
    nearest = Edge{};
    nearestX = x;
    if (!valid_ || edges_.empty()) return 0;
    if (!(y >= grid_.y0) || !(y <= grid_.y0 + static_cast<double>(grid_.ny) * grid_.cell)) return 0;
    // The edges the ray can cross: those whose span holds y and that reach the cell of x
    // or a cell to its right; in edge order (the first of equal crossings is kept).
    std::vector<int> candidates;
    const int64_t from = cellX(x);
    forSpansHolding(y, [&](int i) {
        if (cellX(boxes_[i].xmax) >= from) candidates.push_back(i);
    });
    // forSpansHolding reports edges in ascending lower y, so sorting restores edge order.
    std::sort(candidates.begin(), candidates.end());
    int count = 0;
    for (int i : candidates) {
        const RGridPoint &a = doc.GP[edges_[i].a], &b = doc.GP[edges_[i].b];
        if ((a.y <= y) == (b.y <= y)) continue;  // half-open: a ray through a corner counts once
        const double side = (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
        // Only crossings strictly right of x count. side is positive when (x, y) lies left of the
        // edge taken from a to b, and that sign is reversed for a downward edge. Example: a = (0,
        // 0), b = (2, 4), (x, y) = (0, 2) gives side = 4 > 0, with the crossing at 0 + 2 x 2 / 4 =
        // 1.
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
