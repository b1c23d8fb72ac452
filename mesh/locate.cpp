#include "mesh/locate.h"

#include <algorithm>
#include <cmath>

#include "geometry/predicates.h"

namespace quav {

using mesh_detail::cross;
using mesh_detail::orient;
using mesh_detail::orientXY;

namespace {

[[noreturn]] void fail(const char* what) { throw MeshFailure(what); }

// Squared distance from (x, y) to the segment a-b.
double segmentDistance2(const RGridPoint& a, const RGridPoint& b, double x, double y)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0.0 ? ((x - a.x) * dx + (y - a.y) * dy) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    const double ex = a.x + t * dx - x, ey = a.y + t * dy - y;
    return ex * ex + ey * ey;
}


int cornerOf(const RCellTriangle& r, int v) { return r.v[0] == v ? 0 : r.v[1] == v ? 1 : r.v[2] == v ? 2 : -1; }

uint32_t nextRandom(uint32_t& state)
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

PointLocation locationIn(const Document& doc, int t, int k)
{
    const RCellTriangle& r = doc.CT[t];
    PointLocation loc;
    if (k == 3) {
        loc.code = kLocInside;
        loc.tri = loc.nbr = t;
        return loc;
    }
    loc.tri = t;
    loc.nbr = r.nbr[k];
    loc.opp = r.v[k];
    loc.apex = r.apex[k];
    loc.code = r.seg[k] == -1 ? kLocOnEdge : kLocOnBoundary;
    return loc;
}

int firstCoincidentPoint(const Document& doc, const MeshContext& mc, double x, double y)
{
    if (!(doc.GridEpsilon > 0.0)) return -1;  // nothing is closer than a non-positive tolerance
    int best = -1;
    mc.index.forPointsNear(x, y, doc.GridEpsilon * 1.000001, [&](int i) {
        if ((best < 0 || i < best) && isSamePt(doc, x, y, doc.GP[i].x, doc.GP[i].y)) best = i;
    });
    return best;
}

int firstHoldingByScan(const Document& doc, double x, double y, int& k)
{
    for (int t = 0; t < static_cast<int>(doc.CT.size()); ++t) {
        k = triangleHolds(doc, t, x, y);
        if (k >= 0) return t;
    }
    return -1;
}

// A triangle of grid point v's fan whose corner at v opens towards (x, y), found by turning
// around v from `start` both ways at once; `start` when none is found. A point of the
// rough mesh can have a fan of thousands of thin triangles while the next point arrives
// just beside it, on the side where the fan is short.
int sectorStart(const Document& doc, int v, int start, double x, double y)
{
    const RGridPoint& pv = doc.GP[v];
    auto opensTowards = [&](int t) {
        const RCellTriangle& r = doc.CT[t];
        const int p = cornerOf(r, v);
        if (p < 0) return false;
        const RGridPoint& a = doc.GP[r.v[(p + 1) % 3]];
        const RGridPoint& b = doc.GP[r.v[(p + 2) % 3]];
        const double sa = orientXY(pv, a, x, y), sb = orientXY(pv, b, x, y);
        const double ab = orient(pv, a, b);
        return sa * ab >= 0.0 && sb * ab <= 0.0;
    };
    if (opensTowards(start)) return start;
    // Each way: the triangle reached and the corner it turns past next.
    int t[2] = {start, start};
    int pivot[2];
    {
        const RCellTriangle& r = doc.CT[start];
        const int p = cornerOf(r, v);
        if (p < 0) return start;
        pivot[0] = r.v[(p + 1) % 3];
        pivot[1] = r.v[(p + 2) % 3];
    }
    bool open[2] = {true, true};
    const std::size_t limit = doc.CT.size();
    for (std::size_t step = 0; step < limit && (open[0] || open[1]); ++step)
        for (int w = 0; w < 2; ++w) {
            if (!open[w]) continue;
            const RCellTriangle& r = doc.CT[t[w]];
            const int pv2 = cornerOf(r, v), pp = cornerOf(r, pivot[w]);
            if (pv2 < 0 || pp < 0) {
                open[w] = false;
                continue;
            }
            const int across = 3 - pv2 - pp;
            const int u = r.nbr[across];
            if (u < 0 || u == start) {
                open[w] = false;
                continue;
            }
            pivot[w] = r.apex[across];
            t[w] = u;
            if (opensTowards(u)) return u;
        }
    return start;
}

// Visibility walk towards (x, y). Returns a triangle whose closure holds the point as far
// as the sign tests can tell; `exit` is set instead to the triangle the walk wanted to
// leave the mesh from, or stays -1 when the walk passed its bound.
int walkTo(const Document& doc, int start, double x, double y, int& exit, uint32_t& rng)
{
    // Edge k of a triangle runs from corner kNext[k] to corner kAfter[k]; kOrder[f] is the
    // order in which the edges are tried when the draw gives f.
    static constexpr int kNext[3] = {1, 2, 0}, kAfter[3] = {2, 0, 1};
    static constexpr int kOrder[3][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}};
    exit = -1;
    const std::size_t limit = 4 * doc.CT.size() + 64;
    const RCellTriangle* CT = doc.CT.data();
    const RGridPoint* GP = doc.GP.data();
    int t = start, from = -1;
    for (std::size_t step = 0; step < limit; ++step) {
        const RCellTriangle& r = CT[t];
        const RGridPoint& p0 = GP[r.v[0]];
        const RGridPoint& p1 = GP[r.v[1]];
        const RGridPoint& p2 = GP[r.v[2]];
        const RGridPoint* corner[3] = {&p0, &p1, &p2};
        const int* order = kOrder[nextRandom(rng) % 3];
        // The triangle's turn, once: the point lies beyond edge k when it is on the other
        // side of the edge from the turn. The edge just crossed is not tried again (the
        // point lay beyond it from the other side).
        const double turn = orient(p0, p1, p2);
        int next = -2;
        if (turn != 0.0) {
            const bool left = turn > 0.0;
            for (int i = 0; i < 3; ++i) {
                const int k = order[i];
                const int across = r.nbr[k];
                if (across == from && from >= 0) continue;
                const double sx = orientXY(*corner[kNext[k]], *corner[kAfter[k]], x, y);
                if (left ? sx < 0.0 : sx > 0.0) {
                    next = across;
                    break;
                }
            }
        } else {
            // A flat triangle: each edge against the corner across it.
            int back = -2;
            for (int i = 0; i < 3 && next == -2; ++i) {
                const int k = order[i];
                const RGridPoint& a = *corner[kNext[k]];
                const RGridPoint& b = *corner[kAfter[k]];
                const double sx = orientXY(a, b, x, y);
                const double sc = orient(a, b, *corner[k]);
                if ((sx > 0.0 && sc < 0.0) || (sx < 0.0 && sc > 0.0)) {
                    // Stepping straight back is the last resort.
                    if (r.nbr[k] == from && from >= 0)
                        back = from;
                    else
                        next = r.nbr[k];
                }
            }
            if (next == -2) next = back;
        }
        if (next == -2) return t;
        if (next < 0) {
            exit = t;
            return -1;
        }
        from = t;
        t = next;
    }
    return -1;
}

// Calls visit(t) for `seed` and every triangle reachable from it across edges that pass
// within `reach` of (x, y). Every triangle that the location rules can accept lies within
// GridEpsilon of the point, and those triangles are linked through edges near the point,
// so none of them is missed. Returns false when the neighbourhood is not small (the
// caller then scans).
template <class F>
bool forTrianglesNear(const Document& doc, std::vector<int>& queue, int seed, double x, double y, double reach,
                      F&& visit)
{
    queue.assign(1, seed);
    const double reach2 = reach * reach;
    for (std::size_t q = 0; q < queue.size(); ++q) {
        if (queue.size() > 4096) return false;
        const int t = queue[q];
        visit(t);
        const RCellTriangle& r = doc.CT[t];
        for (int e = 0; e < 3; ++e) {
            const int n = r.nbr[e];
            if (n < 0 || std::find(queue.begin(), queue.end(), n) != queue.end()) continue;
            if (segmentDistance2(doc.GP[r.v[(e + 1) % 3]], doc.GP[r.v[(e + 2) % 3]], x, y) <= reach2)
                queue.push_back(n);
        }
    }
    return true;
}

// Walk from triangle `start`, which holds (sx, sy), along the straight segment to (x, y):
// from each triangle into the one across the edge that the segment leaves it by. Returns
// the triangle that holds (x, y) as far as the sign tests tell, -1 when the segment leaves
// the mesh or the walk passes its bound.
int walkAlong(const Document& doc, int start, double sx, double sy, double x, double y)
{
    const std::size_t limit = 4 * doc.CT.size() + 64;
    RGridPoint s, p;
    s.x = sx, s.y = sy, p.x = x, p.y = y;
    int t = start, from = -1;
    for (std::size_t step = 0; step < limit; ++step) {
        const RCellTriangle& r = doc.CT[t];
        int next = -2;
        for (int k = 0; k < 3 && next == -2; ++k) {
            const RGridPoint& a = doc.GP[r.v[(k + 1) % 3]];
            const RGridPoint& b = doc.GP[r.v[(k + 2) % 3]];
            const double sx2 = orientXY(a, b, x, y), sc = orient(a, b, doc.GP[r.v[k]]);
            if (!((sx2 > 0.0 && sc < 0.0) || (sx2 < 0.0 && sc > 0.0))) continue;  // not beyond edge k
            const double oa = orient(s, p, a), ob = orient(s, p, b);
            if ((oa > 0.0 && ob > 0.0) || (oa < 0.0 && ob < 0.0)) continue;  // the segment misses it
            if (r.nbr[k] == from && from >= 0) continue;
            next = r.nbr[k];
        }
        if (next == -2) return t;
        if (next < 0) return -1;
        from = t;
        t = next;
    }
    return -1;
}

// Lowest-index triangle that holds (x, y) by the location rule among those near `seed`;
// -1 when none does, -2 when the neighbourhood was too large to search.
int firstHoldingNear(const Document& doc, MeshContext& mc, int seed, double x, double y, double reach, int& kOut)
{
    int best = -1;
    const bool small = forTrianglesNear(doc, mc.nearScratch, seed, x, y, reach, [&](int t) {
        const int k = triangleHolds(doc, t, x, y);
        if (k >= 0 && (best < 0 || t < best)) {
            best = t;
            kOut = k;
        }
    });
    return small ? best : -2;
}

// The border triangle that has the border edge e, -1 when e is no longer a border edge.
int borderTriangle(const Document& doc, MeshContext& mc, const BorderIndex::Edge& e)
{
    std::vector<int> around;
    mc.index.trianglesOf(doc.CT, e.a, around);
    for (int t : around) {
        const RCellTriangle& r = doc.CT[t];
        const int pb = vertexPosition(r, e.b);
        if (pb >= 0 && r.nbr[3 - pb - vertexPosition(r, e.a)] < 0) return t;
    }
    return -1;
}

// Location of a point that a walk could not reach without leaving the mesh (see
// BorderIndex): near the border, the triangles there decide; far from it, the border's
// parity says outside (`outside` set, no triangle holds the point), or inside, and then a
// walk from the border edge first met on the way out reaches it. With `outsideOnly` the
// answer inside is not looked for (-1 is returned, `outside` clear): the walk back from
// the border can cross the whole mesh.
int acrossTheBorder(const Document& doc, MeshContext& mc, double x, double y, double reach, int& k, bool& outside,
                    bool outsideOnly = false)
{
    if (!mc.border.valid()) mc.border.build(doc);
    int best = -1;
    mc.border.forEdgesNear(x, y, reach, [&](const BorderIndex::Edge& e) {
        const int owner = borderTriangle(doc, mc, e);
        int kk = -1;
        const int t = owner < 0 ? -1 : firstHoldingNear(doc, mc, owner, x, y, reach, kk);
        if (t >= 0 && (best < 0 || t < best)) {
            best = t;
            k = kk;
        }
    });
    if (best >= 0) return best;
    BorderIndex::Edge first;
    double fx = x;
    if (mc.border.crossings(doc, x, y, first, fx) % 2 == 0) {
        outside = true;
        return -1;
    }
    if (outsideOnly) return -1;
    const int owner = borderTriangle(doc, mc, first);
    if (owner < 0) return -1;
    // The segment from the crossing back to the point lies inside the mesh.
    const int found = walkAlong(doc, owner, fx, y, x, y);
    return found < 0 ? -1 : firstHoldingNear(doc, mc, found, x, y, reach, k);
}

bool sameLocation(const PointLocation& a, const PointLocation& b)
{
    return a.code == b.code && a.tri == b.tri && a.nbr == b.nbr && a.opp == b.opp && a.apex == b.apex;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Location

int triangleHolds(const Document& doc, int t, double x, double y)
{
    const RCellTriangle& r = doc.CT[t];
    const RGridPoint& p0 = doc.GP[r.v[0]];
    const RGridPoint& p1 = doc.GP[r.v[1]];
    const RGridPoint& p2 = doc.GP[r.v[2]];
    if (isOnSimpleLine(doc, x, y, p0.x, p0.y, p1.x, p1.y)) return 2;
    double f1 = cross(p1.x - p0.x, p1.y - p0.y, x - p0.x, y - p0.y);
    if (f1 == 0.0) f1 = cross(p2.x - p1.x, p2.y - p1.y, x - p1.x, y - p1.y);
    if (isOnSimpleLine(doc, x, y, p1.x, p1.y, p2.x, p2.y)) return 0;
    if (f1 * cross(p2.x - p1.x, p2.y - p1.y, x - p1.x, y - p1.y) < 0.0) return -1;
    if (isOnSimpleLine(doc, x, y, p2.x, p2.y, p0.x, p0.y)) return 1;
    if (f1 * cross(p0.x - p2.x, p0.y - p2.y, x - p2.x, y - p2.y) < 0.0) return -1;
    return 3;
}

PointLocation locateByScan(const Document& doc, double x, double y)
{
    for (int i = 0; i < static_cast<int>(doc.GP.size()); ++i)
        if (isSamePt(doc, x, y, doc.GP[i].x, doc.GP[i].y)) {
            PointLocation loc;
            loc.code = kLocCoincident;
            loc.opp = loc.apex = i;
            return loc;
        }
    int k = -1;
    const int t = firstHoldingByScan(doc, x, y, k);
    if (t < 0) return PointLocation{};
    return locationIn(doc, t, k);
}

PointLocation WhereIsThisPt(const Document& doc, MeshContext& mc, double x, double y)
{
    mc.index.sync(doc);
    PointLocation loc;
    const int same = firstCoincidentPoint(doc, mc, x, y);
    if (same >= 0) {
        loc.code = kLocCoincident;
        loc.opp = loc.apex = same;
    } else if (!doc.CT.empty() && std::isfinite(x) && std::isfinite(y)) {
        // Start next to the point: at a triangle of a nearby grid point, preferring the
        // last triangle the mesher worked on when it has that point (a grid point of the
        // rough mesh can have a fan of thousands of thin triangles, and the one at the
        // boundary edge just forced lies where the next boundary point comes), else at
        // that last triangle.
        const bool hint = mc.hintTriangle >= 0 && mc.hintTriangle < static_cast<int>(doc.CT.size());
        int start = -1;
        const int near = mc.index.pointNear(x, y);
        if (near >= 0)
            start = hint && vertexPosition(doc.CT[mc.hintTriangle], near) >= 0 ? mc.hintTriangle
                                                                               : mc.index.anyTriangleOf(doc.CT, near);
        if (start >= 0) start = sectorStart(doc, near, start, x, y);
        if (start < 0 && hint) start = mc.hintTriangle;
        if (start < 0) start = static_cast<int>(doc.CT.size()) - 1;
        const double reach = std::max(doc.GridEpsilon, 0.0) * 1.001 + 1e-12 * (std::fabs(x) + std::fabs(y));
        int k = -1, t = -1;
        bool outside = false;
        // No grid point within a cell: a point beyond the border (the lattice of a
        // refinement covers the figure's box) would be walked to from the last triangle,
        // across the whole mesh, only to leave it. The border index answers outside at
        // once; any other answer is left to the walk below.
        if (near < 0 && mc.border.valid()) {
            int kk = -1;
            acrossTheBorder(doc, mc, x, y, reach, kk, outside, true);
        }
        int exit = -1;
        const int found = outside ? -1 : walkTo(doc, start, x, y, exit, mc.walkState);
        const int seed = found >= 0 ? found : exit;
        if (seed >= 0) t = firstHoldingNear(doc, mc, seed, x, y, reach, k);
        // The walk left the mesh: the point is outside, or beyond a notch or hole.
        if (t < 0 && found < 0 && exit >= 0) t = acrossTheBorder(doc, mc, x, y, reach, k, outside);
        // Still no answer (a walk that passed its bound, a neighbourhood too large to
        // search): the scan settles it.
        if (t < 0 && !outside) {
            ++mc.scans;
            t = firstHoldingByScan(doc, x, y, k);
        }
        if (t >= 0) loc = locationIn(doc, t, k);
    }
    if (mc.verifyLocation && !sameLocation(loc, locateByScan(doc, x, y)))
        fail("indexed point location differs from the scan");
    return loc;
}

// ---------------------------------------------------------------------------------------
// Exact place

// Exact place of (x, y) in triangle t: 3 strictly inside, k exactly on the open edge k,
// -1 otherwise. Each side test compares the point with the corner opposite that edge.
namespace {

int exactlyHolds(const Document& doc, int t, double x, double y)
{
    const RCellTriangle& r = doc.CT[t];
    int edge = -1;
    for (int k = 0; k < 3; ++k) {
        const RGridPoint& a = doc.GP[r.v[(k + 1) % 3]];
        const RGridPoint& b = doc.GP[r.v[(k + 2) % 3]];
        const double sp = orientXY(a, b, x, y), sc = orient(a, b, doc.GP[r.v[k]]);
        if (sc == 0.0 || (sp > 0.0 && sc < 0.0) || (sp < 0.0 && sc > 0.0)) return -1;
        if (sp == 0.0) {
            if (edge >= 0) return -1;  // on two edges: a corner
            edge = k;
        }
    }
    return edge < 0 ? 3 : edge;
}

// The lowest-index triangle that strictly holds (x, y), else the lowest-index one that has
// it exactly on an edge, as a location; code -1 when there is none. Candidates come from
// the triangles near `seed` as in WhereIsThisPt, and from a scan when that finds nothing.
}  // namespace

PointLocation mesh_detail::exactPlace(const Document& doc, MeshContext& mc, double x, double y, int seed)
{
    int inside = -1, onEdge = -1, edgeK = -1;
    auto consider = [&](int t) {
        const int k = exactlyHolds(doc, t, x, y);
        if (k == 3 && (inside < 0 || t < inside)) inside = t;
        if (k >= 0 && k < 3 && (onEdge < 0 || t < onEdge)) {
            onEdge = t;
            edgeK = k;
        }
    };
    if (seed >= 0 && seed < static_cast<int>(doc.CT.size())) {
        int exit = -1;
        const int found = walkTo(doc, seed, x, y, exit, mc.walkState);
        const int from = found >= 0 ? found : exit;
        const double reach = std::max(doc.GridEpsilon, 0.0) * 1.001 + 1e-12 * (std::fabs(x) + std::fabs(y));
        if (from >= 0 && !forTrianglesNear(doc, mc.nearScratch, from, x, y, reach, consider)) inside = onEdge = -1;
    }
    if (inside < 0 && onEdge < 0) {
        ++mc.scans;
        for (int t = 0; t < static_cast<int>(doc.CT.size()); ++t) consider(t);
    }
    if (inside >= 0) return locationIn(doc, inside, 3);
    if (onEdge >= 0) return locationIn(doc, onEdge, edgeK);
    return PointLocation{};
}

}  // namespace quav
