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
    // Calls f(edge) for the border edges whose box, widened by r, holds (x, y).
    template <class F>
    void forEdgesNear(double x, double y, double r, F&& f) const;
    // Number of border edges that the ray from (x, y) to the right crosses, the one crossed
    // nearest to (x, y) (a = b = -1 when none) and the x where the ray crosses it.
    int crossings(const Document& doc, double x, double y, Edge& nearest, double& nearestX) const;

private:
    int64_t cellX(double x) const { return grid_.cellX(x); }
    int64_t cellY(double y) const { return grid_.cellY(y); }

    bool valid_ = false;
    CellGrid grid_;
    std::vector<Edge> edges_;
    std::vector<std::vector<int>> cells_;  // row-major, grid_.nx * grid_.ny
    std::vector<char> onBorder_;           // per grid point
};

template <class F>
void BorderIndex::forEdgesNear(double x, double y, double r, F&& f) const
{
    if (!valid_ || edges_.empty()) return;
    const int64_t cx0 = cellX(x - r), cx1 = cellX(x + r), cy0 = cellY(y - r), cy1 = cellY(y + r);
    std::vector<int> seen;
    for (int64_t cy = cy0; cy <= cy1; ++cy)
        for (int64_t cx = cx0; cx <= cx1; ++cx)
            for (int e : cells_[cy * grid_.nx + cx]) {
                if (std::find(seen.begin(), seen.end(), e) != seen.end()) continue;
                seen.push_back(e);
                f(edges_[e]);
            }
}

}  // namespace quav
