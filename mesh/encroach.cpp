/*
 * Keeps the mesh's boundary sub-edges (edges whose slot in a CT triangle names a segment) in a
 * uniform grid of cells, so that a position can be tested against only the nearby sub-edges.
 * build() takes each such edge once, keyed by its unordered end points, and lists it in every cell
 * that its diametral circle's box covers. add() either revives a removed entry or appends a new
 * one and places it the same way. remove() only clears the alive flag, so cell lists keep dead ids
 * and forEdgesNear skips them when it reads the cells.
 */
#include "mesh/encroach.h"

#include <algorithm>
#include <cmath>

namespace quav {

uint64_t SubEdgeIndex::key(int a, int b)
{
    // The smaller end goes in the high half, so key(5, 2) == key(2, 5) == (2 << 32) | 5 and both
    // directions of an edge share one entry.
    const auto lo = static_cast<uint32_t>(std::min(a, b)), hi = static_cast<uint32_t>(std::max(a, b));
    return (static_cast<uint64_t>(lo) << 32) | hi;
}

void SubEdgeIndex::place(const Document& doc, int id)
{
    const RGridPoint& a = doc.GP[edges_[id].a];
    const RGridPoint& b = doc.GP[edges_[id].b];
    // The circle's box: centre at the midpoint, half-side half the length.
    const double mx = 0.5 * (a.x + b.x), my = 0.5 * (a.y + b.y);
    // Example: a = (0, 0), b = (4, 0) gives centre (2, 0) and r = 2, so the edge is listed in the
    // cells over x 0..4, y -2..2.
    const double r = 0.5 * std::hypot(b.x - a.x, b.y - a.y);
    for (int64_t cy = cellY(my - r); cy <= cellY(my + r); ++cy)
        for (int64_t cx = cellX(mx - r); cx <= cellX(mx + r); ++cx)
            cells_[static_cast<std::size_t>(cy * grid_.nx + cx)].push_back(id);
}

void SubEdgeIndex::build(const Document& doc)
{
    edges_.clear();
    alive_.clear();
    byEnds_.clear();
    live_ = 0;
    for (const RCellTriangle& t : doc.CT)
        for (int k = 0; k < 3; ++k) {
            if (t.seg[k] < 0) continue;
            const int a = t.v[(k + 1) % 3], b = t.v[(k + 2) % 3];
            // An edge that two triangles share is met twice; only the first meeting is recorded,
            // with that triangle's segment.
            if (!byEnds_.emplace(key(a, b), static_cast<int>(edges_.size())).second) continue;
            edges_.push_back({a, b, t.seg[k]});
            alive_.push_back(1);
            ++live_;
        }
    double xmin = 0.0, xmax = 0.0, ymin = 0.0, ymax = 0.0;
    bool first = true;
    for (const Edge& e : edges_)
        for (int v : {e.a, e.b}) {
            const RGridPoint& p = doc.GP[v];
            // The first end point seeds all four bounds, so the box spans only the sub-edges' end
            // points, while their circles can reach past it.
            if (first) xmin = xmax = p.x, ymin = ymax = p.y, first = false;
            xmin = std::min(xmin, p.x), xmax = std::max(xmax, p.x);
            ymin = std::min(ymin, p.y), ymax = std::max(ymax, p.y);
        }
    grid_ = CellGrid::over(xmin, xmax, ymin, ymax, edges_.size());
    cells_.assign(grid_.size(), {});
    for (int id = 0; id < static_cast<int>(edges_.size()); ++id) place(doc, id);
}

void SubEdgeIndex::add(const Document& doc, int a, int b, int seg)
{
    const int id = static_cast<int>(edges_.size());
    // A pair that is already known, live or removed, keeps its first entry, its seg and its cell
    // placement; the seg passed here is then not stored.
    const auto [it, fresh] = byEnds_.emplace(key(a, b), id);
    if (!fresh) {
        if (!alive_[it->second]) {
            alive_[it->second] = 1;
            ++live_;
        }
        return;
    }
    edges_.push_back({a, b, seg});
    alive_.push_back(1);
    ++live_;
    // When build() has never filled the cells, this gives place() a list to push into.
    if (cells_.empty()) cells_.assign(1, {});
    place(doc, id);
}

void SubEdgeIndex::remove(int a, int b)
{
    const auto it = byEnds_.find(key(a, b));
    // An unknown pair or one already removed changes nothing, so live_ drops once per live edge;
    // the key stays in byEnds_ for a later add().
    if (it == byEnds_.end() || !alive_[it->second]) return;
    alive_[it->second] = 0;
    --live_;
}

bool SubEdgeIndex::encroached(const Document& doc, double x, double y) const
{
    bool found = false;
    // With r = 0 only the cells holding (x, y) are read, which is enough: a point inside an edge's
    // circle lies inside its box. Repeated reports are harmless once found is set.
    forEdgesNear(x, y, 0.0, [&](const Edge& e) {
        if (!found && encroaches(doc.GP[e.a], doc.GP[e.b], x, y)) found = true;
    });
    return found;
}

}  // namespace quav
