// Boundary sub-edges and the positions that encroach on them.
//
// A boundary sub-edge is an edge of the mesh whose slot names a segment: a piece of the
// figure's boundary or of an inner border. A position x encroaches on the sub-edge a-b
// when it lies strictly inside the circle whose diameter is a-b, that is when the angle
// a-x-b is obtuse: (a - x).(b - x) < 0. A position outside every such circle lies farther
// from a straight run of sub-edges than about its distance from their nearest end point,
// so points kept out of the circles never come within the coincidence tolerance of a
// segment they do not lie on, and never make a flat triangle with a boundary edge.
//
// SubEdgeIndex keeps the sub-edges of a mesh in a uniform grid of cells over their
// circles' boxes (cell size: the figure's extent over the square root of the number of
// sub-edges). A query visits the cells around one position; an edge longer than many
// cells is listed in every cell it covers, which only the few long edges of a figure
// with very unequal divisions do.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "common/document.h"
#include "mesh/cellgrid.h"

namespace quav {

// (x, y) lies strictly inside the circle with diameter a-b.
inline bool encroaches(const RGridPoint& a, const RGridPoint& b, double x, double y)
{
    return (a.x - x) * (b.x - x) + (a.y - y) * (b.y - y) < 0.0;
}

class SubEdgeIndex {
public:
    struct Edge {
        int a = -1, b = -1, seg = -1;
    };

    // Collects every edge of doc.CT whose slot names a segment.
    void build(const Document& doc);
    // A new sub-edge a-b on segment `seg` (its end points must lie inside the built box's
    // neighbourhood; positions beyond it go to the edge cells of the grid).
    void add(const Document& doc, int a, int b, int seg);
    // The sub-edge a-b is no longer an edge (it was split).
    void remove(int a, int b);
    std::size_t size() const { return live_; }

    // Calls f(edge) for every live sub-edge whose circle's box, widened by r, holds
    // (x, y), and possibly for a few more; an edge may be reported more than once when the
    // query spans several cells. Order unspecified.
    template <class F>
    void forEdgesNear(double x, double y, double r, F&& f) const;

    // Some live sub-edge on which (x, y) encroaches.
    bool encroached(const Document& doc, double x, double y) const;

private:
    static uint64_t key(int a, int b);
    int64_t cellX(double x) const { return grid_.cellX(x); }
    int64_t cellY(double y) const { return grid_.cellY(y); }
    void place(const Document& doc, int id);

    CellGrid grid_;
    std::vector<Edge> edges_;
    std::vector<char> alive_;
    std::vector<std::vector<int>> cells_;  // row-major, grid_.nx * grid_.ny
    std::unordered_map<uint64_t, int> byEnds_;
    std::size_t live_ = 0;
};

template <class F>
void SubEdgeIndex::forEdgesNear(double x, double y, double r, F&& f) const
{
    if (live_ == 0) return;
    const int64_t cx0 = cellX(x - r), cx1 = cellX(x + r), cy0 = cellY(y - r), cy1 = cellY(y + r);
    for (int64_t cy = cy0; cy <= cy1; ++cy)
        for (int64_t cx = cx0; cx <= cx1; ++cx)
            for (int id : cells_[static_cast<std::size_t>(cy * grid_.nx + cx)])
                if (alive_[id]) f(edges_[id]);
}

}  // namespace quav
