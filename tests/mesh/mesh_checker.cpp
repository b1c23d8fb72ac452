/*
 * Walks a stored mesh and collects each broken promise as a readable line, returning an empty list
 * when nothing is found. Index ranges are checked first, and any fault there returns at once,
 * because every later step reads doc.GP and doc.CT through those indices. Then come per-triangle
 * geometry and link symmetry, edge multiplicity, and an Euler count over union-find pieces and
 * border loops. When mc is given, worstEdge is checked against the ordered list. The options gate
 * the remaining tests: used grid points, segment chains, locally Delaunay edges and centroids
 * inside the domain.
 */
#include "mesh_checker.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <set>

#include "geometry/predicates.h"
#include "mesh/paths.h"

namespace quav::testing {

namespace {

// Twice the signed area of a, b, c, positive when c lies left of the directed line from a to b.
// Example: (0,0), (1,0), (0,1) gives 1*1 - 0*0 = 1.
double orient(const RGridPoint& a, const RGridPoint& b, const RGridPoint& c)
{
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// Path halving: each step points i at its grandparent, so parent changes as a side effect.
int findRoot(std::vector<int>& parent, int i)
{
    while (parent[i] != i) i = parent[i] = parent[parent[i]];
    return i;
}

std::string at(int t) { return "triangle " + std::to_string(t) + ": "; }

// The grid point at (x, y), -1 when none lies within GridEpsilon.
int gridPointAt(const Document& doc, double x, double y)
{
    // Linear scan that returns the first match, so when two grid points coincide the lower index
    // wins.
    for (int i = 0; i < static_cast<int>(doc.GP.size()); ++i)
        if (isSamePt(doc, x, y, doc.GP[i].x, doc.GP[i].y)) return i;
    return -1;
}

}  // namespace

std::vector<std::string> checkMesh(const Document& doc, const MeshContext* mc, const CheckOptions& options)
{
    std::vector<std::string> faults;
    const int nT = static_cast<int>(doc.CT.size());
    const int nP = static_cast<int>(doc.GP.size());
    for (int t = 0; t < nT; ++t) {
        const RCellTriangle& r = doc.CT[t];
        for (int k = 0; k < 3; ++k) {
            if (r.v[k] < 0 || r.v[k] >= nP) faults.push_back(at(t) + "vertex out of range");
            if (r.nbr[k] < -1 || r.nbr[k] >= nT) faults.push_back(at(t) + "neighbour out of range");
            if (r.apex[k] < -1 || r.apex[k] >= nP) faults.push_back(at(t) + "apex out of range");
        }
    }
    if (!faults.empty()) return faults;

    std::map<std::pair<int, int>, int> edgeUse;
    for (int t = 0; t < nT; ++t) {
        const RCellTriangle& r = doc.CT[t];
        // A repeated vertex also gives zero area, so both faults are reported for it.
        if (r.v[0] == r.v[1] || r.v[1] == r.v[2] || r.v[0] == r.v[2]) faults.push_back(at(t) + "repeated vertex");
        const double a = orient(doc.GP[r.v[0]], doc.GP[r.v[1]], doc.GP[r.v[2]]);
        if (a == 0.0) faults.push_back(at(t) + "zero area");
        // The flag must be 1 for negative (clockwise) area and -1 for positive; zero area gets
        // only the zero-area fault, since neither branch applies.
        if ((a < 0.0 && r.orient != 1) || (a > 0.0 && r.orient != -1))
            faults.push_back(at(t) + "orientation flag " + std::to_string(r.orient) + " does not match");
        if (options.clipped && (r.v[0] < 3 || r.v[1] < 3 || r.v[2] < 3))
            faults.push_back(at(t) + "uses an enclosing corner");
        for (int k = 0; k < 3; ++k) {
            // Edge k lies opposite vertex k. Use is keyed by the sorted pair, so the two triangles
            // on one edge count under the same key.
            const int e1 = r.v[(k + 1) % 3], e2 = r.v[(k + 2) % 3];
            ++edgeUse[{std::min(e1, e2), std::max(e1, e2)}];
            const int u = r.nbr[k];
            if (u < 0) {
                if (r.apex[k] != -1) faults.push_back(at(t) + "apex without neighbour");
                continue;
            }
            const RCellTriangle& n = doc.CT[u];
            // The neighbour must hold this triangle's apex at a slot j, and its link at j must
            // lead back here with v[k] as apex and the same segment. Example: r.v[k]=7 and
            // r.apex[k]=9 need n.v[j]=9, n.nbr[j]=t and n.apex[j]=7.
            int j = -1;
            for (int i = 0; i < 3; ++i)
                if (n.v[i] == r.apex[k]) j = i;
            const bool hasEdge = std::count(n.v, n.v + 3, e1) == 1 && std::count(n.v, n.v + 3, e2) == 1;
            if (j < 0 || !hasEdge || n.nbr[j] != t || n.apex[j] != r.v[k] || n.seg[j] != r.seg[k])
                faults.push_back(at(t) + "link across edge " + std::to_string(k) + " is not symmetric");
        }
    }
    for (const auto& [edge, uses] : edgeUse)
        if (uses > 2) faults.push_back("edge " + std::to_string(edge.first) + "-" + std::to_string(edge.second) +
                                       " has more than two triangles");

    // Euler: each connected piece is a disc with holes, so V - E + T = 2C - L (L loops
    // of open edges), provided no vertex pinches two pieces of border together.
    std::vector<int> parent(nT);
    // Linked triangles join one union-find set; each unlinked edge is border, and its endpoints'
    // degrees count how many border edges meet there.
    std::iota(parent.begin(), parent.end(), 0);
    std::set<int> used;
    std::map<int, int> borderDegree;
    std::vector<std::pair<int, int>> border;
    for (int t = 0; t < nT; ++t)
        for (int k = 0; k < 3; ++k) {
            used.insert(doc.CT[t].v[k]);
            if (doc.CT[t].nbr[k] >= 0)
                parent[findRoot(parent, t)] = findRoot(parent, doc.CT[t].nbr[k]);
            else {
                const int e1 = doc.CT[t].v[(k + 1) % 3], e2 = doc.CT[t].v[(k + 2) % 3];
                border.push_back({e1, e2});
                ++borderDegree[e1];
                ++borderDegree[e2];
            }
        }
    // Each border vertex must meet exactly two border edges, so the border splits into simple
    // loops; otherwise the Euler test is skipped. With no border at all this holds trivially.
    const bool manifold = std::all_of(borderDegree.begin(), borderDegree.end(), [](auto& d) { return d.second == 2; });
    if (manifold && nT > 0) {
        std::set<int> pieces;
        for (int t = 0; t < nT; ++t) pieces.insert(findRoot(parent, t));
        std::map<int, int> loopParent;
        for (const auto& [v, d] : borderDegree) loopParent[v] = v;
        auto root = [&](int v) {
            while (loopParent[v] != v) v = loopParent[v];
            return v;
        };
        // Joining the ends of each border edge groups border vertices into loops; every end is
        // already a key, so operator[] adds none.
        for (const auto& [a, b] : border) loopParent[root(a)] = root(b);
        std::set<int> loops;
        for (const auto& [v, d] : borderDegree) loops.insert(root(v));
        // V counts only grid points that triangles use, and E counts distinct edges. Example: one
        // triangle gives 3 - 3 + 1 = 1 against 2*1 - 1 = 1; two triangles on a shared edge give 4
        // - 5 + 2 = 1, with one piece and one four-edge loop.
        const long chi = static_cast<long>(used.size()) - static_cast<long>(edgeUse.size()) + nT;
        const long expected = 2 * static_cast<long>(pieces.size()) - static_cast<long>(loops.size());
        if (chi != expected)
            faults.push_back("Euler count " + std::to_string(chi) + ", expected " + std::to_string(expected));
    }
    // With everyPointUsed off, the loop condition fails at once; when clipped, the enclosing
    // corners 0..2 are skipped.
    for (int i = options.clipped ? 3 : 0; options.everyPointUsed && i < nP; ++i)
        if (!used.count(i)) faults.push_back("grid point " + std::to_string(i) + " is in no triangle");

    if (mc != nullptr) {
        // A triangle must be listed exactly when its worstEdge is set, and keys must not decrease
        // along the list.
        std::vector<int> listed = mc->DisCTidx.ordered();
        std::set<int> inList(listed.begin(), listed.end());
        for (int t = 0; t < nT; ++t)
            if ((doc.CT[t].worstEdge != -1) != (inList.count(t) != 0))
                faults.push_back(at(t) + "worstEdge and the ordered list disagree");
        for (std::size_t i = 1; i < listed.size(); ++i)
            if (doc.CT[listed[i - 1]].key > doc.CT[listed[i]].key) faults.push_back("ordered list out of order");
        if (!mc->index.matches(doc)) faults.push_back("search index does not match the mesh");
    }

    if (options.boundaryEdges) {
        // Every sub-edge between two division points is a chain of mesh edges carrying the
        // segment, running along its chord (a straight run of edges when the quality pass
        // split it).
        std::map<int, std::map<int, std::vector<int>>> along;  // segment -> point -> neighbours
        // Per segment, an adjacency map of grid points joined by edges that carry it; an edge seen
        // from both of its triangles enters twice.
        for (const RCellTriangle& r : doc.CT)
            for (int k = 0; k < 3; ++k)
                if (r.seg[k] >= 0) {
                    const int e1 = r.v[(k + 1) % 3], e2 = r.v[(k + 2) % 3];
                    along[r.seg[k]][e1].push_back(e2);
                    along[r.seg[k]][e2].push_back(e1);
                }
        std::vector<Point2> pts;
        for (int s = 0; s < static_cast<int>(doc.S.size()); ++s) {
            segmentDivisionPoints(doc, doc.S[s], true, pts);
            // When fewer than two division points come back, the end is appended; the last point
            // is then set to the end's exact coordinates.
            if (pts.size() < 2) pts.push_back({doc.P[doc.S[s].end].x, doc.P[doc.S[s].end].y});
            pts.back() = {doc.P[doc.S[s].end].x, doc.P[doc.S[s].end].y};
            for (std::size_t j = 0; j + 1 < pts.size(); ++j) {
                const int a = gridPointAt(doc, pts[j].x, pts[j].y), b = gridPointAt(doc, pts[j + 1].x, pts[j + 1].y);
                int cur = a;
                auto left = [&](int v) {
                    return std::hypot(doc.GP[v].x - doc.GP[b].x, doc.GP[v].y - doc.GP[b].y);
                };
                // Greedy walk from a: of the neighbours on the chord (or b itself) strictly nearer
                // to b than cur, the last listed one is taken. The walk stops at b, when no step
                // is found (cur becomes -1), or after GP.size()+1 steps.
                for (std::size_t step = 0; cur >= 0 && cur != b && step <= doc.GP.size(); ++step) {
                    int next = -1;
                    for (int w : along[s][cur]) {
                        const bool onChord = w == b || isOnSimpleLine(doc, doc.GP[w].x, doc.GP[w].y, pts[j].x,
                                                                      pts[j].y, pts[j + 1].x, pts[j + 1].y);
                        if (onChord && left(w) < left(cur)) next = w;
                    }
                    cur = next;
                }
                if (a < 0 || cur != b)
                    faults.push_back("segment " + std::to_string(s) + ": sub-edge " + std::to_string(j) +
                                     " is not a chain of boundary edges of the mesh");
            }
        }
    }

    if (options.delaunay) {
        // The flip test is one-sided (the far vertex against this triangle's circle, with a
        // margin of 1e-5 r^2), and every inner edge was last tested from at least one side,
        // so at least one side must find its far vertex outside 0.9999 of its circle.
        auto farInside = [&](int t, int k) {
            const RCellTriangle& r = doc.CT[t];
            const RGridPoint &a = doc.GP[r.v[0]], &b = doc.GP[r.v[1]], &c = doc.GP[r.v[2]];
            // Circumcentre by the determinant formula, d being twice the signed area; r2 is the
            // squared circumradius, measured to a.
            const double d = 2.0 * orient(a, b, c);
            const double a2 = a.x * a.x + a.y * a.y, b2 = b.x * b.x + b.y * b.y, c2 = c.x * c.x + c.y * c.y;
            const double cx = (a2 * (b.y - c.y) + b2 * (c.y - a.y) + c2 * (a.y - b.y)) / d;
            const double cy = (a2 * (c.x - b.x) + b2 * (a.x - c.x) + c2 * (b.x - a.x)) / d;
            const double r2 = (a.x - cx) * (a.x - cx) + (a.y - cy) * (a.y - cy);
            const RGridPoint& p = doc.GP[r.apex[k]];
            // The far vertex counts as inside only below 0.9999 r2, so one at 0.99995 r2 passes.
            return (p.x - cx) * (p.x - cx) + (p.y - cy) * (p.y - cy) < 0.9999 * r2;
        };
        for (int t = 0; t < nT; ++t) {
            const RCellTriangle& r = doc.CT[t];
            for (int k = 0; k < 3; ++k) {
                const int u = r.nbr[k];
                // u < t also skips border edges, whose u is -1; edges on a segment are exempt.
                if (r.seg[k] != -1 || u < t) continue;  // each inner edge once
                // The edge opposite u's copy of this triangle's apex is the shared one, so
                // farInside(u, j) looks across the same edge from u's side.
                int j = 0;
                while (j < 3 && doc.CT[u].v[j] != r.apex[k]) ++j;
                if (j < 3 && farInside(t, k) && farInside(u, j))
                    faults.push_back(at(t) + "edge " + std::to_string(k) + " is not locally Delaunay");
            }
        }
    }

    if (options.insideDomain) {
        const std::vector<PathPolygon> polygons = pathPolygons(doc);
        for (int t = 0; t < nT; ++t) {
            const RCellTriangle& r = doc.CT[t];
            // The centroid stands for the triangle; an odd count from enclosePath means inside.
            const double gx = (doc.GP[r.v[0]].x + doc.GP[r.v[1]].x + doc.GP[r.v[2]].x) / 3.0;
            const double gy = (doc.GP[r.v[0]].y + doc.GP[r.v[1]].y + doc.GP[r.v[2]].y) / 3.0;
            if ((enclosePath(polygons, gx, gy) & 1) == 0) faults.push_back(at(t) + "centroid outside the domain");
        }
    }
    return faults;
}

}  // namespace quav::testing
