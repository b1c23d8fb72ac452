// Refinement type 2: boundary cells, long-edge splitting in the order of a restarted
// sweep, smoothing, removal of points with three triangles (see smallmesh.h).
#include <algorithm>
#include <cmath>
#include <set>

#include "geometry/predicates.h"
#include "mesh/encroach.h"
#include "mesh/kernel.h"
#include "mesh/refine.h"
#include "mesh/smallmesh.h"

namespace quav {

namespace {

// Each segment with n ≥ 1 divisions offers cells only on its sub-edges j = 1 to n - 2, skipping
// the first and last. For example, n = 4 gives cells on sub-edges 1 and 2, and n ≤ 2 gives none.
// The bound j + 1 < pts.size() keeps pts[j + 1] inside what segmentDivisionPoints returned.
MeshStatus boundaryCells(Document& doc, MeshContext& mc)
{
    mc.caption("Create boundary cell");
    const int nSeg = static_cast<int>(doc.S.size());
    std::vector<Point2> pts;
    for (int k = 0; k < nSeg; ++k) {
        const RSegment& s = doc.S[k];
        const int n = s.division;
        if (n >= 1) {
            segmentDivisionPoints(doc, s, true, pts);
            for (int j = 0; j < n && j + 1 < static_cast<int>(pts.size()); ++j) {
                if (j >= 1 && j <= n - 2) {
                    const Point2 prev = pts[j], cur = pts[j + 1];
                    const double L = std::sqrt((cur.x - prev.x) * (cur.x - prev.x) + (cur.y - prev.y) * (cur.y - prev.y));
                    // A sub-edge of zero length is skipped, since its unit direction would divide
                    // by zero.
                    if (L > 0.0) {
                        const double ux = (cur.x - prev.x) / L, uy = (cur.y - prev.y) / L;
                        // Each apex is the sub-edge's midpoint moved L · kLatticeColumn along a
                        // unit normal: (uy, -ux) here, (-uy, ux) in the second call. For prev (0,
                        // 0) and cur (2, 0), L = 2 and u = (1, 0), so the apexes are (1, -1.732)
                        // and (1, 1.732).
                        MeshInsertPoint(doc, mc, prev.x + L * (0.5 * ux + kLatticeColumn * uy),
                                        prev.y + L * (0.5 * uy + kLatticeColumn * -ux), -1, 3, 0);
                        MeshInsertPoint(doc, mc, prev.x + L * (0.5 * ux + kLatticeColumn * -uy),
                                        prev.y + L * (0.5 * uy + kLatticeColumn * ux), -1, 3, 0);
                    }
                }
                // Cancellation is checked after every sub-edge, including those that offered no
                // cell.
                if (mc.cancelled()) return MeshStatus::Cancelled;
            }
        }
        // The index k counts from 0, so the last of nSeg segments reports trunc(41 (nSeg - 1) /
        // nSeg + 4): 34 for nSeg = 4. With nSeg = 0 the loop never runs, so nothing divides by
        // zero.
        mc.position(static_cast<int>(k * 41.0 / nSeg + 4));
    }
    return MeshStatus::Done;
}

// What the splitting rule sees of a point: whether it qualifies, and towards which
// neighbour (the first in ring order at the greatest distance) it would be split.
struct Spread {
    bool qualifies = false;
    // The distance to `farthest`; while no neighbour lies farther than 0, both fields keep their
    // defaults.
    double longest = 0.0;
    int farthest = -1;
};

// The edges split so far, as (lower, higher) grid point.
using SplitEdges = std::set<std::pair<int, int>>;

// Orders the pair so that (5, 2) and (2, 5) name the same edge in SplitEdges.
std::pair<int, int> edgeKey(int a, int b) { return {std::min(a, b), std::max(a, b)}; }

// The point halfway from grid point i towards q at distance `longest`.
Point2 halfway(const Document& doc, int i, int q, double longest)
{
    const RGridPoint& p = doc.GP[i];
    const RGridPoint& f = doc.GP[q];
    return {p.x + ((f.x - p.x) / longest) * 0.5 * longest, p.y + ((f.y - p.y) / longest) * 0.5 * longest};
}

// Only kinds 1 and 3 can qualify; the rest return the default Spread. getNeighborhood overwrites
// the `points` and `ring` buffers and returns the nearest distance. The strict > keeps the first
// neighbour in ring order on a tie. For example, shortest 1, longest 2.5 and divmin 1 pass both
// distance tests (2.5 > 2 and 1.25 > 1). The encroachment test runs last, only when every other
// test has passed.
Spread examine(const Document& doc, MeshContext& mc, int i, std::vector<int>& points, std::vector<int>& ring,
               const SplitEdges& split, const SubEdgeIndex& subEdges)
{
    Spread s;
    const RGridPoint& p = doc.GP[i];
    if (p.kind != 1 && p.kind != 3) return s;
    const double shortest = getNeighborhood(doc, mc, i, points, ring);
    for (int q : points) {
        const double d = std::sqrt((doc.GP[q].x - p.x) * (doc.GP[q].x - p.x) + (doc.GP[q].y - p.y) * (doc.GP[q].y - p.y));
        if (d > s.longest) {
            s.longest = d;
            s.farthest = q;
        }
    }
    s.qualifies = s.longest > 2.0 * shortest && 0.5 * s.longest > mc.divmin &&
                  split.count(edgeKey(i, s.farthest)) == 0;
    if (s.qualifies) {
        const Point2 h = halfway(doc, i, s.farthest, s.longest);
        s.qualifies = !subEdges.encroached(doc, h.x, h.y);
    }
    return s;
}

// Splits beyond this many end the phase: far more points than the box can hold at the
// spacing divmin.
std::size_t splitLimit(const Document& doc, const MeshContext& mc, const ExtentBox& box)
{
    // For example, a 10 × 10 box, divmin 1 and 50 points give cells = 100 and limit = 800 + 800 +
    // 1000 = 2600. A limit that is not finite, or is 1e9 or more, is capped at 1e9.
    const double cells = box.width() * box.height() / (mc.divmin * mc.divmin);
    const double limit = 8.0 * cells + 16.0 * static_cast<double>(doc.GP.size()) + 1000.0;
    return std::isfinite(limit) && limit < 1e9 ? static_cast<std::size_t>(limit) : std::size_t{1000000000};
}

MeshStatus splitLongEdges(Document& doc, MeshContext& mc, const ExtentBox& box)
{
    mc.caption("insert grid point");
    std::vector<int> points, ring;
    std::set<int> qualifying;
    // Indexed by grid point; it is resized after each insertion so that new points start
    // unrefused.
    std::vector<char> refused(doc.GP.size(), 0);
    SplitEdges split;
    SubEdgeIndex subEdges;  // no boundary edge is split in this phase
    subEdges.build(doc);
    for (int i = 0; i < static_cast<int>(doc.GP.size()); ++i) {
        // The initial full sweep fills the set; afterwards only affected points are examined.
        if (examine(doc, mc, i, points, ring, split, subEdges).qualifies) qualifying.insert(i);
        if (mc.cancelled()) return MeshStatus::Cancelled;
    }
    auto report = [&](double v) {
        // Progress only ever moves forward.
        if (v > mc.shownPosition) mc.position(static_cast<int>(v));
    };

    const std::size_t limit = splitLimit(doc, mc, box);
    std::vector<int> changed, dirty;
    // An iteration that drops a stale member also counts towards `limit`, because `continue` still
    // runs ++splits.
    for (std::size_t splits = 0; !qualifying.empty() && splits < limit; ++splits) {
        const int i = *qualifying.begin();
        const Spread s = examine(doc, mc, i, points, ring, split, subEdges);
        if (!s.qualifies) {  // kept in step below; never expected
            qualifying.erase(i);
            continue;
        }
        const Point2 h = halfway(doc, i, s.farthest, s.longest);
        const double x = h.x, y = h.y;

        // The edge is recorded before insertion, so even a refused split is never tried again on
        // it.
        split.insert(edgeKey(i, s.farthest));
        changed.clear();
        // The kernel appends to `changed` the points whose ring triangles it makes or rewrites
        // during insertion and smoothing.
        mc.ringChanges = &changed;
        const InsertResult inserted = insertGridPoint(doc, mc, x, y, -1, 1, 0);
        const int last = static_cast<int>(doc.GP.size()) - 1;
        const double moved = correctInnerPoint(doc, mc, last);
        mc.ringChanges = nullptr;
        refused.resize(doc.GP.size(), 0);
        // For example, i = 30 with 120 grid points reports trunc(56.25) = 56, if that exceeds the
        // shown position.
        report(i * 45.0 / static_cast<double>(doc.GP.size()) + 45.0);

        dirty.assign(changed.begin(), changed.end());
        for (int v : changed)
            if (v >= 0 && v < static_cast<int>(refused.size())) refused[v] = 0;
        if (inserted.code != 0) refused[i] = 1;
        if (moved > 0.0) {
            // The point moved: its neighbours' distances changed.
            getNeighborhood(doc, mc, last, points, ring);
            dirty.insert(dirty.end(), points.begin(), points.end());
            dirty.push_back(last);
        }
        // Point i is always examined again, since its farthest edge is now in `split`.
        dirty.push_back(i);
        std::sort(dirty.begin(), dirty.end());
        // Sorted and unique, so each affected point is examined once, in ascending order.
        dirty.erase(std::unique(dirty.begin(), dirty.end()), dirty.end());
        for (int v : dirty) {
            if (v < 0 || v >= static_cast<int>(doc.GP.size())) continue;
            if (!refused[v] && examine(doc, mc, v, points, ring, split, subEdges).qualifies)
                qualifying.insert(v);
            else
                qualifying.erase(v);
        }
        if (mc.cancelled()) return MeshStatus::Cancelled;
    }
    // This is 45 + 45 = 90, reported only when greater than the shown position.
    report(doc.GP.size() * 45.0 / static_cast<double>(doc.GP.size()) + 45.0);
    return MeshStatus::Done;
}

MeshStatus type2(Document& doc, MeshContext& mc)
{
    const ExtentBox box = figureExtent(doc);
    if (boundaryCells(doc, mc) == MeshStatus::Cancelled) return MeshStatus::Cancelled;
    if (splitLongEdges(doc, mc, box) == MeshStatus::Cancelled) return MeshStatus::Cancelled;
    // For example, pass 10 reports trunc(7 + 90) = 97.
    if (smoothGridPoints(doc, mc, box, [](int pass) { return static_cast<int>(pass * 7 / 10.0 + 90); }) ==
        MeshStatus::Cancelled)
        return MeshStatus::Cancelled;
    if (removeThreeTrianglePoints(doc, mc) == MeshStatus::Cancelled) return MeshStatus::Cancelled;
    mc.position(90);
    return MeshStatus::Done;
}

}  // namespace

MeshOutcome smallMesh_type2(Document& doc, MeshContext& mc)
{
    return runMeshPhase(doc, mc, [&] {
        // Nothing in this phase reads a key: each triangle is keyed once, at its end.
        beginDeferredKeys(doc, mc);
        const MeshStatus status = type2(doc, mc);
        // Cleared once more, because the vector that splitLongEdges pointed it at no longer exists
        // once type2 returns.
        mc.ringChanges = nullptr;
        settleDeferredKeys(doc, mc);
        return status;
    });
}

}  // namespace quav
