/*
 * Refines a triangle mesh in two ways, keeping grid points in GP and triangles in CT as plain
 * vectors that are searched by linear scans. Type 1 lays a staggered lattice of points over the
 * figure's bounding box. Type 2 adds points beside each boundary sub-edge, then splits long ring
 * edges, restarting its sweep at point 0 after each split. Both then run the same two steps in
 * order: up to ten smoothing passes that move interior points to the area-weighted centre of their
 * ring, and removal of generated points that have only three triangles. getNeighborhood supplies
 * the ordered ring that every step relies on.
 */
#include "reference_refine.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <stdexcept>

#include "geometry/predicates.h"

namespace quav::reference {

namespace {

[[noreturn]] void fail(const char* what) { throw std::runtime_error(what); }

double dist(const RGridPoint& a, const RGridPoint& b) { return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y)); }

int posOf(const RCellTriangle& t, int v)
{
    for (int k = 0; k < 3; ++k)
        if (t.v[k] == v) return k;
    return -1;
}

struct Box {
    double xmin = 1e30, xmax = -1e30, ymin = 1e30, ymax = -1e30;
};

// Box around the figure points and the division points of arc segments, so a bulging arc widens
// it.
Box extent(const Document& doc)
{
    Box b;
    auto widen = [&b](double x, double y) {
        b.xmin = std::min(b.xmin, x), b.xmax = std::max(b.xmax, x);
        b.ymin = std::min(b.ymin, y), b.ymax = std::max(b.ymax, y);
    };
    for (const RPoint& p : doc.P) widen(p.x, p.y);
    std::vector<Point2> pts;
    for (const RSegment& s : doc.S)
        if (isArc(doc, s)) {
            segmentDivisionPoints(doc, s, true, pts);
            for (const Point2& q : pts) widen(q.x, q.y);
        }
    return b;
}

// Moves the last point into slot index and renames every vertex and apex reference to it; the
// removed point must no longer appear in any triangle. If index is the last point, nothing is
// renamed and the point is simply popped.
void deleteGridPoint(Document& doc, int index)
{
    const int last = static_cast<int>(doc.GP.size()) - 1;
    doc.GP[index] = doc.GP[last];
    for (RCellTriangle& t : doc.CT)
        for (int k = 0; k < 3; ++k) {
            if (t.v[k] == last) t.v[k] = index;
            if (t.apex[k] == last) t.apex[k] = index;
        }
    doc.GP.pop_back();
}

// (x, y) lies strictly inside the circle whose diameter is a boundary edge (an edge whose
// slot names a segment): the angle at (x, y) over that edge is obtuse.
bool encroachesOnABoundaryEdge(const Document& doc, double x, double y)
{
    // Edge slot k is the edge opposite v[k]; the dot product of the vectors from (x, y) to its
    // ends is negative exactly when that angle is obtuse.
    for (const RCellTriangle& t : doc.CT)
        for (int k = 0; k < 3; ++k) {
            if (t.seg[k] < 0) continue;
            const RGridPoint &a = doc.GP[t.v[(k + 1) % 3]], &b = doc.GP[t.v[(k + 2) % 3]];
            if ((a.x - x) * (b.x - x) + (a.y - y) * (b.y - y) < 0.0) return true;
        }
    return false;
}

void smoothing(Document& doc, State& st, const Box& b)
{
    // The tolerance scales with the figure: a 3 x 1 box gives tol 3e-5, so passes stop once no
    // point moves more than that.
    const double tol = 1e-5 * std::max(b.xmax - b.xmin, b.ymax - b.ymin);
    for (int pass = 0; pass < 10; ++pass) {
        double largest = 0.0;
        for (int i = 0; i < static_cast<int>(doc.GP.size()); ++i) largest = std::max(largest, correctInnerPoint(doc, st, i));
        if (largest < tol * tol) break;
    }
}

// Replaces each generated point (source < 0) that has exactly three ring triangles by one triangle
// over its three neighbours, keeping the outer links.
void removal(Document& doc, State& st)
{
    std::vector<int> q, T;
    for (int i = 0; i < static_cast<int>(doc.GP.size()); ++i) {
        if (doc.GP[i].source >= 0) continue;
        getNeighborhood(doc, i, q, T);
        if (T.size() != 3) continue;
        int apex[3], nbr[3], seg[3], b[3];
        for (int k = 0; k < 3; ++k) {
            const RCellTriangle& r = doc.CT[T[k]];
            const int j = posOf(r, i);
            // Slot j, opposite the point, is r's outer edge, so its apex, neighbour and segment
            // carry over unchanged.
            apex[k] = r.apex[j], nbr[k] = r.nbr[j], seg[k] = r.seg[j];
            // The neighbour missing from r is the sum of the four indices minus r's three; it
            // becomes the corner of the new triangle opposite that outer edge.
            const int other = i + q[0] + q[1] + q[2] - (r.v[0] + r.v[1] + r.v[2]);
            b[k] = other == q[0] ? 0 : other == q[1] ? 1 : 2;
        }
        for (int k = 0; k < 3; ++k) {
            deleteTriangle(doc, st, T[k]);
            // deleteTriangle leaves the former last triangle at slot T[k], so later ring entries
            // and outer neighbours that named it are renamed.
            const int moved = static_cast<int>(doc.CT.size());
            for (int l = k + 1; l < 3; ++l)
                if (T[l] == moved) T[l] = T[k];
            for (int& n : nbr)
                if (n == moved) n = T[k];
        }
        RCellTriangle r;
        for (int k = 0; k < 3; ++k) r.v[k] = q[b[k]], r.apex[k] = apex[k], r.nbr[k] = nbr[k], r.seg[k] = seg[k];
        r.marker = 9;
        const RGridPoint &A = doc.GP[r.v[0]], &B = doc.GP[r.v[1]], &C = doc.GP[r.v[2]];
        // Clockwise corners (negative cross product) get orient 1, all others -1.
        r.orient = (B.x - A.x) * (C.y - A.y) - (C.x - A.x) * (B.y - A.y) < 0.0 ? 1 : -1;
        doc.CT.push_back(r);
        const int t = static_cast<int>(doc.CT.size()) - 1;
        keyTriangle(doc, st, t);
        linkTriangle(doc, t);
        // The last point moves into slot i and the loop goes on at i + 1, so that point is not
        // examined in this sweep.
        deleteGridPoint(doc, i);
    }
}

}  // namespace

double getNeighborhood(const Document& doc, int index, std::vector<int>& points, std::vector<int>& triangles)
{
    points.clear();
    triangles.clear();
    const RGridPoint& p = doc.GP[index];
    // Only kinds 1 and 3 have a ring; the others get empty lists and 0.
    if (p.kind != 1 && p.kind != 3) return 0.0;
    int first = 0;
    while (first < static_cast<int>(doc.CT.size()) && posOf(doc.CT[first], index) < 0) ++first;
    if (first == static_cast<int>(doc.CT.size())) fail("no triangle");
    const RCellTriangle& T = doc.CT[first];
    // Edge m joins the point to the corner two slots after it; e.g. first triangle (0, 1, 2) at
    // point 0 crosses edge 0-2 to apex 3.
    const int m = (posOf(T, index) + 1) % 3;
    int q = T.apex[m], t = T.nbr[m];
    points.push_back(q);
    triangles.push_back(t);
    double shortest = dist(doc.GP[q], p);
    for (;;) {
        if (t < 0) fail("open ring");
        const RCellTriangle& r = doc.CT[t];
        int w = 0;
        while (r.v[w] == index || r.v[w] == q) ++w;
        const int nq = r.apex[w], nt = r.nbr[w];
        if (nq == points.front()) break;
        // A walk with more steps than triangles cannot be a ring and throws.
        if (points.size() > doc.CT.size()) fail("ring");
        points.push_back(nq);
        triangles.push_back(nt);
        shortest = std::min(shortest, dist(doc.GP[nq], p));
        q = nq;
        t = nt;
    }
    return shortest;
}

double correctInnerPoint(Document& doc, State& st, int index)
{
    if (doc.GP[index].kind != 1) return 0.0;
    std::vector<int> q, ring;
    getNeighborhood(doc, index, q, ring);
    const double px = doc.GP[index].x, py = doc.GP[index].y;
    const std::size_t n = q.size();
    // Area-weighted mean of the fan triangles' centroids; absolute areas make it independent of
    // the ring's turning direction.
    double sa = 0.0, sx = 0.0, sy = 0.0;
    for (std::size_t k = 0; k < n; ++k) {
        const RGridPoint &a = doc.GP[q[k]], &b = doc.GP[q[(k + 1) % n]];
        const double area = std::fabs(((a.x - px) * (b.y - py) - (b.x - px) * (a.y - py)) * 0.5);
        sa += area;
        sx += area * ((a.x + b.x + px) / 3.0);
        sy += area * ((a.y + b.y + py) / 3.0);
    }
    // A ring with no area leaves the point where it is.
    if (!(sa > 0.0)) return 0.0;
    const double x = sx / sa, y = sy / sa;
    // Every ring triangle around (x, y) must turn the way the first does, none flat.
    auto turn = [&](std::size_t k) {
        const RGridPoint &a = doc.GP[q[(k + n - 1) % n]], &b = doc.GP[q[k]];
        return (a.x - x) * (b.y - y) - (a.y - y) * (b.x - x);
    };
    const double s0 = turn(0);
    if (s0 == 0.0) return 0.0;
    for (std::size_t k = 1; k < n; ++k)
        if (!(turn(k) * s0 > 0.0)) return 0.0;
    doc.GP[index].x = x;
    doc.GP[index].y = y;
    // Ring triangles are unlisted and keyed again because their shape changed, then stacked so
    // flipFromStack reconsiders their edges.
    st.Tstack.clear();
    for (int t : ring) {
        unlistTriangle(doc, st, t);
        keyTriangle(doc, st, t);
        pushTstack(doc, st, t);
    }
    flipFromStack(doc, st);
    // The squared move is what smoothing compares against its squared tolerance.
    return (x - px) * (x - px) + (y - py) * (y - py);
}

void smallMesh_type1(Document& doc, State& st)
{
    const Box b = extent(doc);
    // w is the height of an equilateral triangle of side h; with h = 0.5, odd columns hold rows at
    // ymin + 0.25 and 0.75, even ones at ymin + 0.5.
    const double h = st.divmax, w = 0.866025403784 * h;
    int column = 1;
    for (double x = b.xmin + w; x < b.xmax; x += w, ++column)
        for (double y = b.ymin + (column % 2 == 1 ? 0.5 * h : h); y < b.ymax; y += h)
            MeshInsertPoint(doc, st, x, y, -1, 1, 0);
    smoothing(doc, st, b);
    removal(doc, st);
}

void smallMesh_type2(Document& doc, State& st)
{
    const Box b = extent(doc);
    std::vector<Point2> pts;
    for (const RSegment& s : doc.S) {
        if (s.division < 1) continue;
        segmentDivisionPoints(doc, s, true, pts);
        // Skips the first and last sub-edge, so division 2 adds nothing and division 3 uses only
        // the middle one; both apex sides are offered as kind-3 points.
        for (int j = 1; j <= s.division - 2; ++j) {
            const Point2 p = pts[j], c = pts[j + 1];
            const double L = std::sqrt((c.x - p.x) * (c.x - p.x) + (c.y - p.y) * (c.y - p.y));
            const double ux = (c.x - p.x) / L, uy = (c.y - p.y) / L;
            MeshInsertPoint(doc, st, p.x + L * (0.5 * ux + 0.866025403784 * uy), p.y + L * (0.5 * uy - 0.866025403784 * ux), -1, 3, 0);
            MeshInsertPoint(doc, st, p.x + L * (0.5 * ux - 0.866025403784 * uy), p.y + L * (0.5 * uy + 0.866025403784 * ux), -1, 3, 0);
        }
    }

    const double cap = std::floor(8.0 * (b.xmax - b.xmin) * (b.ymax - b.ymin) / (st.divmin * st.divmin) +
                       16.0 * static_cast<double>(doc.GP.size()) + 1000.0);
    std::map<int, std::vector<int>> refused;  // point -> its neighbours when its split was refused
    std::set<std::pair<int, int>> splitEdges;  // every edge split so far is not split again
    std::vector<int> q, ring;
    for (double splits = 0; splits < cap;) {
        bool split = false;
        for (int i = 0; i < static_cast<int>(doc.GP.size()) && !split; ++i) {
            const RGridPoint p = doc.GP[i];
            if (p.kind != 1 && p.kind != 3) continue;
            const double mn = getNeighborhood(doc, i, q, ring);
            std::vector<int> sorted = q;
            std::sort(sorted.begin(), sorted.end());
            // A point refused before is passed over while its sorted neighbours stay the same.
            const auto r = refused.find(i);
            if (r != refused.end()) {
                if (r->second == sorted) continue;
                refused.erase(r);
            }
            double mx = 0.0;
            int far = -1;
            for (int n : q)
                if (dist(doc.GP[n], p) > mx) mx = dist(doc.GP[n], p), far = n;
            // Ring distances 1, 2, 1, 1 give 2 > 2 false, so no split.
            if (!(mx > 2.0 * mn && 0.5 * mx > st.divmin)) continue;
            if (splitEdges.count({std::min(i, far), std::max(i, far)})) continue;
            const RGridPoint f = doc.GP[far];
            const double hx = p.x + ((f.x - p.x) / mx) * 0.5 * mx, hy = p.y + ((f.y - p.y) / mx) * 0.5 * mx;
            if (encroachesOnABoundaryEdge(doc, hx, hy)) continue;
            // The edge is recorded before insertion, so even a refused insertion never retries it.
            splitEdges.insert({std::min(i, far), std::max(i, far)});
            const int code = MeshInsertPoint(doc, st, hx, hy, -1, 1, 0);
            correctInnerPoint(doc, st, static_cast<int>(doc.GP.size()) - 1);
            if (code != 0) {
                getNeighborhood(doc, i, q, ring);
                std::sort(q.begin(), q.end());
                refused[i] = q;
            }
            // A refused insertion also counts, so the sweep restarts at point 0 and the cap bounds
            // it.
            split = true;
            ++splits;
        }
        if (!split) break;
    }
    smoothing(doc, st, b);
    removal(doc, st);
}

}  // namespace quav::reference
