// Search indexes over the mesh: a bucket grid of the grid points and, per grid point, one
// triangle that uses it and the number of triangles that do.
//
// The mesh's rules are stated as scans "in index order, the first one wins". The indexes
// never change an answer; they only shrink the set of candidates that the same tests are
// applied to, and the lowest index among the candidates that pass is the answer:
// - Coincidence with a grid point (distance below GridEpsilon): the grid cells covering
//   the square of half-side GridEpsilon (slightly inflated) around the position hold every
//   point that can pass isSamePt.
// - "The first triangle in CT order that has vertex v": the triangles around v are found
//   by walking its fan through the neighbour links from the one triangle the index keeps
//   for v; when the walk finds fewer triangles than v's count (a fan broken into pieces
//   by the border of the mesh) CT is scanned instead.
// Keeping one triangle and a count per point costs O(1) per change of a triangle; a flip
// touches four points, which matters because flips dominate the mesher's time.
//
// Ownership: the index keeps copies of the indexed coordinates and triangle vertices, so
// it can take out an entry after the document's record has changed. The kernel updates it
// with every write to GP and CT; code that writes GP or CT by other means calls rebuild()
// (or the matching update) before the next kernel call. sync() rebuilds when the counts
// no longer match, which catches appends and removals made behind the kernel's back.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "common/document.h"

namespace quav {

class MeshIndex {
public:
    void clear();
    // Re-indexes doc.GP and doc.CT from scratch, choosing a cell size from their extent.
    void rebuild(const Document& doc);
    // Rebuilds when the indexed counts differ from doc.GP / doc.CT.
    void sync(const Document& doc);
    // Chooses the grid's cell size (> 0) and re-buckets the points; the grid works with any
    // size, the size only sets the speed.
    void setCellSize(double h);
    double cellSize() const { return cell_; }

    int pointCount() const { return static_cast<int>(px_.size()); }
    int triangleCount() const { return static_cast<int>(tv_.size() / 3); }

    // --- grid points ---
    // Appends point `i` (== pointCount()) at (x, y).
    void addPoint(int i, double x, double y);
    // Point `i` has moved to (x, y).
    void movePoint(int i, double x, double y);
    // Point `from` (the last one) takes the place of point `to`, as when the last grid
    // point is copied into a freed slot; the indexed count shrinks by one. The triangles'
    // vertex entries are renamed too: CT must already name `to` where it named `from`
    // (its fan there is walked to find them), and the triangles that used the old point
    // `to` must be gone.
    void movePointInto(int from, int to, const std::vector<RCellTriangle>& CT);
    // Calls f(i) for every indexed point within the axis-aligned square of half-side r
    // around (x, y) (and possibly a few more); order unspecified.
    template <class F>
    void forPointsNear(double x, double y, double r, F&& f) const;
    // Some indexed point near (x, y) (within about one cell), -1 when none is close.
    int pointNear(double x, double y) const;

    // --- triangles ---
    // Appends triangle `t` (== triangleCount()) with vertices v.
    void addTriangle(int t, const int v[3]);
    // Triangle `t` now has vertices v.
    void setTriangle(int t, const int v[3]);
    // The flip of the edge e1-e2 between triangle t (o, e1, e2) and triangle u (e1, e2, q,
    // in any order): t becomes (e1, q, o) and u (q, e2, o). The same as setTriangle(u, ...)
    // then setTriangle(t, ...), in a fraction of the work.
    void flipEdge(int t, int u, int o, int e1, int e2, int q);
    // Removes triangle `t`; the last triangle takes its index (when t is not the last).
    // `nbr` are t's neighbours, from which a point that loses t finds another triangle.
    void removeTriangle(int t, const int nbr[3], const std::vector<RCellTriangle>& CT);
    // Lowest index of a triangle with vertex v, -1 when none.
    int firstTriangleOf(const std::vector<RCellTriangle>& CT, int v);
    // The number of indexed triangles with vertex v (0 for an index out of range).
    int degreeOf(int v) const { return v >= 0 && v < pointCount() ? degree_[v] : 0; }
    // Some triangle with vertex v (the cheapest to find), -1 when none.
    int anyTriangleOf(const std::vector<RCellTriangle>& CT, int v);
    // The triangles with vertex v, in no particular order.
    void trianglesOf(const std::vector<RCellTriangle>& CT, int v, std::vector<int>& out);

    // True when the index matches doc.GP and doc.CT exactly. For tests.
    bool matches(const Document& doc) const;

private:
    using CellKey = uint64_t;
    CellKey keyOf(double x, double y) const;
    int64_t cellCoord(double v) const;
    static CellKey pack(int64_t cx, int64_t cy);
    void bucket(int i);
    void unbucket(int i);
    void maybeRefine();
    void repairHint(const std::vector<RCellTriangle>& CT, int v);
    // The triangles around v found through CT's links from `start`, which must hold v;
    // true when exactly `count` were found (the whole fan), in `out` either way.
    static bool walkFan(const std::vector<RCellTriangle>& CT, int v, int start, int count, std::vector<int>& out);

    // Points are bucketed by floor(coordinate x inverse_): any monotonic map to cells
    // serves, as queries use the same one.
    double cell_ = 1.0, inverse_ = 1.0;
    std::vector<double> px_, py_;
    std::unordered_map<CellKey, std::vector<int>> cells_;

    std::vector<int> tv_;      // triangle t's indexed vertices: tv_[3t .. 3t + 2]
    std::vector<int> hint_;    // per point: a triangle that has it, -1 when unknown or none
    std::vector<int> degree_;  // per point: the number of triangles that have it
    std::vector<int> scratch_; // firstTriangleOf's fan
};

template <class F>
void MeshIndex::forPointsNear(double x, double y, double r, F&& f) const
{
    if (px_.empty()) return;
    const int64_t x0 = cellCoord(x - r), x1 = cellCoord(x + r);
    const int64_t y0 = cellCoord(y - r), y1 = cellCoord(y + r);
    if ((x1 - x0 + 1) * (y1 - y0 + 1) > static_cast<int64_t>(cells_.size())) {
        // A query larger than the grid itself: walk the occupied cells instead.
        for (const auto& [key, list] : cells_) {
            const int64_t cx = static_cast<int64_t>(key >> 32) - (int64_t{1} << 31);
            const int64_t cy = static_cast<int64_t>(key & 0xffffffffu) - (int64_t{1} << 31);
            if (cx < x0 || cx > x1 || cy < y0 || cy > y1) continue;
            for (int i : list) f(i);
        }
        return;
    }
    for (int64_t cx = x0; cx <= x1; ++cx)
        for (int64_t cy = y0; cy <= y1; ++cy) {
            const auto it = cells_.find(pack(cx, cy));
            if (it == cells_.end()) continue;
            for (int i : it->second) f(i);
        }
}

}  // namespace quav
