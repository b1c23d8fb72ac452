// The border of the mesh: the edges that have a triangle on one side only.
//
// While the mesh covers one convex region (the rough mesh before its outer triangles are
// removed) a walk from triangle to triangle reaches every point inside it, and a walk that
// leaves the mesh proves the point outside. Once the outer triangles are gone the mesh has
// the domain's shape, with notches and holes, and a walk can leave it on the way to a point
// that lies inside. This index answers what the walk cannot:
// - which border edges pass near a position (a point within GridEpsilon of the border
//   belongs to the triangles there, whichever side it lies on);
// - whether a position lies inside the region, by the parity of the border edges that a
//   ray from it to the right crosses; for a position farther than GridEpsilon from every
//   border edge the answer is exact, so a point found outside is in no triangle;
// - the first border edge on that ray, whose triangle sees the position along the ray.
//
// Positions near the border are found through a uniform grid of cells over the edges'
// boxes; the ray's crossings through the edges' spans in y (an edge counts for the rays of
// min(y) <= y < max(y), so a horizontal edge never does): the spans sorted by their lower
// end, with the greatest upper end of every run of them, so that a ray visits only the
// edges it can cross, however many edges share its row of cells (a side divided into
// thousands of parts lies in one row).
//
// Border edges are kept as pairs of grid points. Splits and flips never change the set of
// pairs (a split keeps a border edge whole, a flip never crosses one), so inserting points
// keeps the index valid; deleting a triangle, renumbering or moving a border point makes
// it stale, and it is rebuilt at its next use. An entry whose edge has since been linked
// (the set only shrinks that way) is skipped when it is used.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "common/document.h"
#include "mesh/cellgrid.h"

namespace quav {

class BorderIndex {
public:
    void invalidate() { valid_ = false; }
    bool valid() const { return valid_; }
    // Collects the border edges of doc.CT (O(size of CT)).
    void build(const Document& doc);
    // The point is an end of some border edge (moving it makes the index stale).
    bool touches(int point) const;

    struct Edge {
        int a = -1, b = -1;
    };
    // Calls f(edge) once for each border edge whose box, widened by r, holds (x, y).
    template <class F>
    void forEdgesNear(double x, double y, double r, F&& f) const;
    // Number of border edges that the ray from (x, y) to the right crosses, the one crossed
    // nearest to (x, y) (a = b = -1 when none) and the x where the ray crosses it.
    int crossings(const Document& doc, double x, double y, Edge& nearest, double& nearestX) const;

private:
    int64_t cellX(double x) const { return grid_.cellX(x); }
    int64_t cellY(double y) const { return grid_.cellY(y); }

    struct Box {
        double xmin, xmax, ymin, ymax;
    };
    // Calls f(i) for every edge i whose span in y holds y: min(y) <= y < max(y).
    template <class F>
    void forSpansHolding(double y, F&& f) const;
    void buildSpans();

    bool valid_ = false;
    CellGrid grid_;
    std::vector<Edge> edges_;
    std::vector<Box> boxes_;               // per edge
    std::vector<std::vector<int>> cells_;  // row-major, grid_.nx * grid_.ny
    std::vector<char> onBorder_;           // per grid point
    mutable std::vector<uint32_t> seen_;   // per edge: the last query that reported it
    mutable uint32_t query_ = 0;
    // The edges with a span in y, ascending by its lower end, and a tree over them: node 1
    // covers all leaves_ (a power of two), node i's children are 2i and 2i + 1, leaf j is
    // node leaves_ + j; each node holds the greatest upper end below it (-inf past the
    // last span).
    std::vector<double> spanLow_;
    std::vector<int> spanEdge_;
    std::vector<double> spanTree_;
    std::size_t leaves_ = 0;
};

template <class F>
void BorderIndex::forEdgesNear(double x, double y, double r, F&& f) const
{
    if (!valid_ || edges_.empty()) return;
    if (++query_ == 0) {  // the stamps have wrapped round: none may look current
        std::fill(seen_.begin(), seen_.end(), 0u);
        query_ = 1;
    }
    const int64_t cx0 = cellX(x - r), cx1 = cellX(x + r), cy0 = cellY(y - r), cy1 = cellY(y + r);
    for (int64_t cy = cy0; cy <= cy1; ++cy)
        for (int64_t cx = cx0; cx <= cx1; ++cx)
            for (int e : cells_[cy * grid_.nx + cx]) {
                if (seen_[e] == query_) continue;
                seen_[e] = query_;
                const Box& b = boxes_[e];
                if (x < b.xmin - r || x > b.xmax + r || y < b.ymin - r || y > b.ymax + r) continue;
                f(edges_[e]);
            }
}

template <class F>
void BorderIndex::forSpansHolding(double y, F&& f) const
{
    // Only the spans that start at or below y can hold it: a prefix of the sorted ones. Of
    // those, a node of the tree whose greatest upper end is not above y holds none.
    const std::size_t end =
        static_cast<std::size_t>(std::upper_bound(spanLow_.begin(), spanLow_.end(), y) - spanLow_.begin());
    if (end == 0) return;
    // Nodes as (index, first leaf, leaf count); the root covers leaves 0 .. leaves_ - 1.
    struct Node {
        std::size_t index, first, count;
    };
    Node stack[64];
    int top = 0;
    stack[top++] = {1, 0, leaves_};
    while (top > 0) {
        const Node n = stack[--top];
        if (n.first >= end || !(spanTree_[n.index] > y)) continue;
        if (n.count == 1) {
            f(spanEdge_[n.first]);
            continue;
        }
        const std::size_t half = n.count / 2;
        stack[top++] = {2 * n.index + 1, n.first + half, half};
        stack[top++] = {2 * n.index, n.first, half};
    }
}

}  // namespace quav
