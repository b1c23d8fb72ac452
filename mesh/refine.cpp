#include "mesh/refine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "geometry/predicates.h"
#include "mesh/kernel.h"
#include "mesh/locate.h"

namespace quav {

namespace {

[[noreturn]] void fail(const std::string& what) { throw MeshFailure(what); }

double cross(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }

double distance(const RGridPoint& a, const RGridPoint& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y));
}

// The vertex of `t` that is neither a nor b.
int thirdVertex(const RCellTriangle& t, int a, int b)
{
    for (int k = 0; k < 3; ++k)
        if (t.v[k] != a && t.v[k] != b) return k;
    return -1;
}

}  // namespace

ExtentBox figureExtent(const Document& doc)
{
    ExtentBox box{1e30, -1e30, 1e30, -1e30};
    auto widen = [&box](double x, double y) {
        box.xmin = std::min(box.xmin, x);
        box.xmax = std::max(box.xmax, x);
        box.ymin = std::min(box.ymin, y);
        box.ymax = std::max(box.ymax, y);
    };
    for (const RPoint& p : doc.P) widen(p.x, p.y);
    std::vector<Point2> pts;
    for (const RSegment& s : doc.S) {
        if (!isArc(doc, s)) continue;
        segmentDivisionPoints(doc, s, true, pts);
        for (const Point2& q : pts) widen(q.x, q.y);
    }
    return box;
}

namespace {

// getNeighborhood's lists by its own rule: from the lowest-index triangle of the point,
// across that triangle's edge after the point, then from triangle to triangle by the
// links until the first neighbour point comes round again.
void ringByTheRule(const Document& doc, MeshContext& mc, int index, std::vector<int>& points,
                   std::vector<int>& triangles)
{
    const int first = firstTriangleOf(doc, mc, index);
    if (first < 0) fail("grid point " + std::to_string(index) + " is in no triangle");
    const RCellTriangle& T = doc.CT[first];
    const int m = (vertexPosition(T, index) + 1) % 3;
    int q = T.apex[m], t = T.nbr[m];
    if (q < 0 || t < 0) fail("the ring around grid point " + std::to_string(index) + " is open");
    points.push_back(q);
    triangles.push_back(t);
    const std::size_t bound = doc.CT.size();
    for (;;) {
        const RCellTriangle& r = doc.CT[t];
        const int w = thirdVertex(r, index, q);
        if (w < 0) fail("a ring triangle of grid point " + std::to_string(index) + " does not hold it");
        const int nq = r.apex[w], nt = r.nbr[w];
        if (nq == points.front()) break;
        if (nq < 0 || nt < 0) fail("the ring around grid point " + std::to_string(index) + " is open");
        if (points.size() > bound) fail("the ring around grid point " + std::to_string(index) + " does not close");
        points.push_back(nq);
        triangles.push_back(nt);
        q = nq;
        t = nt;
    }
}

// The same lists read in one turn around the point, starting at the triangle the index
// keeps for it: the rule's lists are that turn started after the lowest-index triangle.
// Taken only when the turn closes over exactly the point's triangles, every link on the
// way names the triangle and apex the rule would read, and the lowest-index triangle's
// edge after the point leads the way the turn went; false otherwise (lists undefined),
// and the caller follows the rule itself. Half the link reads of the rule's two walks
// (one to find the lowest index, one for the lists).
bool ringInOneTurn(const Document& doc, MeshContext& mc, int index, std::vector<int>& points,
                   std::vector<int>& triangles)
{
    mc.index.sync(doc);
    const int start = mc.index.anyTriangleOf(doc.CT, index);
    const int degree = mc.index.degreeOf(index);
    if (start < 0 || degree < 3) return false;
    const RCellTriangle* CT = doc.CT.data();
    const int n = static_cast<int>(doc.CT.size());
    // turn[i]: the i-th triangle; spoke[i]: the neighbour point it shares with turn[i + 1].
    std::vector<int>& turn = mc.ringScratch.turn;
    std::vector<int>& spoke = mc.ringScratch.spokes;
    turn.resize(degree);
    spoke.resize(degree);
    int t = start;
    int previous = CT[start].v[(vertexPosition(CT[start], index) + 1) % 3];
    int expected = -1;  // the neighbour point the last step read as the apex across its edge
    int lowest = 0, count = 0;
    for (;;) {
        const RCellTriangle& r = CT[t];
        const int pp = vertexPosition(r, previous), pi = vertexPosition(r, index);
        if (pp < 0 || pi < 0 || pp == pi) return false;
        const int shared = r.v[3 - pp - pi];
        if (expected >= 0 && shared != expected) return false;
        const int next = r.nbr[pp], far = r.apex[pp];
        if (next < 0 || next >= n || far < 0 || count == degree) return false;
        turn[count] = t;
        spoke[count] = shared;
        if (t < turn[lowest]) lowest = count;
        ++count;
        if (next == start) {
            if (far != spoke[0]) return false;
            break;
        }
        previous = shared;
        expected = far;
        t = next;
    }
    if (count != degree) return false;
    // The rule starts at the lowest triangle, across its edge after the point: the turn's
    // next triangle, or the turn runs the other way and the rule is followed instead.
    const RCellTriangle& T = CT[turn[lowest]];
    const int m = (vertexPosition(T, index) + 1) % 3;
    const int after = lowest + 1 == count ? 0 : lowest + 1;
    if (T.nbr[m] != turn[after] || T.apex[m] != spoke[after]) return false;
    // The rule's walk stops when the first neighbour point comes round again: a ring that
    // passes it twice would end early there.
    for (int i = 0; i < count; ++i)
        if (i != after && spoke[i] == spoke[after]) return false;
    points.resize(count);
    triangles.resize(count);
    for (int k = 0, i = after; k < count; ++k, i = i + 1 == count ? 0 : i + 1) {
        triangles[k] = turn[i];
        points[k] = spoke[i];
    }
    return true;
}

// The neighbourhood lists without the shortest distance.
void fillNeighborhood(const Document& doc, MeshContext& mc, int index, std::vector<int>& points,
                      std::vector<int>& triangles)
{
    points.clear();
    triangles.clear();
    if (ringInOneTurn(doc, mc, index, points, triangles)) return;
    points.clear();
    triangles.clear();
    ringByTheRule(doc, mc, index, points, triangles);
}

}  // namespace

double getNeighborhood(const Document& doc, MeshContext& mc, int index, std::vector<int>& points,
                       std::vector<int>& triangles)
{
    points.clear();
    triangles.clear();
    const RGridPoint& p = doc.GP.at(index);
    if (p.kind != 1 && p.kind != 3) return 0.0;
    fillNeighborhood(doc, mc, index, points, triangles);
    double shortest = distance(doc.GP[points.front()], p);
    for (int q : points) shortest = std::min(shortest, distance(doc.GP[q], p));
    return shortest;
}

int getDirection(const Document& doc, int a, int b, int c)
{
    const RGridPoint &A = doc.GP[a], &B = doc.GP[b], &C = doc.GP[c];
    const double c3 = (B.x - A.x) * (C.y - A.y) - (C.x - A.x) * (B.y - A.y);
    return c3 < 0.0 ? 1 : -1;
}

void deleteGridPoint(Document& doc, MeshContext& mc, int index)
{
    const int last = static_cast<int>(doc.GP.size()) - 1;
    if (index < 0 || index > last) fail("grid point to delete does not exist");
    if (index != last) {
        // Every triangle naming `last` is in its fan (as a vertex) or across the edge of a
        // fan triangle opposite it (as the apex).
        std::vector<int> fan;
        mc.index.trianglesOf(doc.CT, last, fan);
        for (int t : fan) {
            RCellTriangle& r = doc.CT[t];
            const int k = vertexPosition(r, last);
            if (k < 0) continue;
            r.v[k] = index;
            const int u = r.nbr[k];
            if (u < 0) continue;
            for (int& a : doc.CT[u].apex)
                if (a == last) a = index;
        }
        doc.GP[index] = doc.GP[last];
    }
    doc.GP.pop_back();
    renumberGridPoint(doc, mc, last, index);
}

int checkCorrectPoint(const Document& doc, const std::vector<int>& points, double x, double y)
{
    const std::size_t n = points.size();
    if (n < 2) return 1;
    auto crossAt = [&](int a, int b) {
        const RGridPoint &A = doc.GP[a], &B = doc.GP[b];
        return cross(A.x - x, A.y - y, B.x - x, B.y - y);
    };
    const double s0 = crossAt(points[n - 1], points[0]);
    for (std::size_t k = 1; k < n; ++k)
        if (crossAt(points[k - 1], points[k]) * s0 < 0.0) return 0;
    return 1;
}

namespace {

// Every ring triangle (q, p(k-1), p_k) for q = (x, y) has area (mesh_detail::hasArea) and
// all turn one way.
bool ringStaysProper(const Document& doc, const MeshContext& mc, const std::vector<int>& points, double x, double y)
{
    const mesh_detail::AreaRule area{true, mc.sureArea2};
    const std::size_t n = points.size();
    int sign = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const RGridPoint& a = doc.GP[points[k == 0 ? n - 1 : k - 1]];
        const RGridPoint& b = doc.GP[points[k]];
        const double c = cross(a.x - x, a.y - y, b.x - x, b.y - y);
        const int s = c > 0.0 ? 1 : c < 0.0 ? -1 : 0;
        if (s == 0 || (sign != 0 && s != sign) || !mesh_detail::keepsAreaXY(doc, area, c, a, b, x, y)) return false;
        sign = s;
    }
    return true;
}

}  // namespace

namespace {

// The rings of the smoothing passes, kept from one pass to the next. A point's ring (its
// lists as getNeighborhood reads them) is a function of the triangles that have the point:
// their indices, corners, and links across the edges at the point. While the passes run
// only flips change those, and the kernel names the corners of every triangle it rewrites
// (MeshContext::ringChanges); a flip of the edge between two triangles rewrites both and
// relinks only edges between their four corners. So a point none of whose triangles was
// rewritten since its ring was read has the same ring, and the ring is read from here
// instead of walking the triangles again. Rings longer than kLongest are not kept.
class RingMemo {
public:
    static constexpr int kLongest = 12;

    explicit RingMemo(std::size_t points) : length_(points, 0), lists_(points * 2 * kLongest) {}

    // The kept ring of `point` into the two lists; false when none is kept.
    bool recall(int point, std::vector<int>& points, std::vector<int>& triangles) const
    {
        const int n = length_[point];
        if (n == 0) return false;
        const int* kept = &lists_[static_cast<std::size_t>(point) * 2 * kLongest];
        points.assign(kept, kept + n);
        triangles.assign(kept + kLongest, kept + kLongest + n);
        return true;
    }
    void keep(int point, const std::vector<int>& points, const std::vector<int>& triangles)
    {
        const int n = static_cast<int>(points.size());
        if (n > kLongest || triangles.size() != points.size()) return;
        int* kept = &lists_[static_cast<std::size_t>(point) * 2 * kLongest];
        std::copy(points.begin(), points.end(), kept);
        std::copy(triangles.begin(), triangles.end(), kept + kLongest);
        length_[point] = static_cast<uint8_t>(n);
    }
    // The rings of the corners named are read again.
    void forget(const std::vector<int>& corners)
    {
        for (int v : corners)
            if (v >= 0 && v < static_cast<int>(length_.size())) length_[v] = 0;
    }

private:
    std::vector<uint8_t> length_;  // per point: the kept ring's length, 0 when none
    std::vector<int> lists_;       // per point: kLongest points, then kLongest triangles
};

double smoothingStep(Document& doc, MeshContext& mc, int index, RingMemo* memo)
{
    if (doc.GP.at(index).kind != 1) return 0.0;
    std::vector<int>& points = mc.ringScratch.points;
    std::vector<int>& ring = mc.ringScratch.triangles;
    if (memo == nullptr || !memo->recall(index, points, ring)) {
        fillNeighborhood(doc, mc, index, points, ring);
        if (memo != nullptr) memo->keep(index, points, ring);
    }
    const double px = doc.GP[index].x, py = doc.GP[index].y;
    const std::size_t n = points.size();
    double sumArea = 0.0, sx = 0.0, sy = 0.0;
    for (std::size_t k = 0; k < n; ++k) {
        const RGridPoint& a = doc.GP[points[k]];
        const RGridPoint& b = doc.GP[points[k + 1 == n ? 0 : k + 1]];
        const double area = std::fabs(((a.x - px) * (b.y - py) - (b.x - px) * (a.y - py)) * 0.5);
        sumArea += area;
        sx += area * ((a.x + b.x + px) / 3.0);
        sy += area * ((a.y + b.y + py) / 3.0);
    }
    if (!(sumArea > 0.0)) return 0.0;
    const double cx = sx / sumArea, cy = sy / sumArea;
    // ringStaysProper asks for every product checkCorrectPoint looks at to be of one sign
    // and not zero, so it refuses whatever checkCorrectPoint refuses.
    if (!ringStaysProper(doc, mc, points, cx, cy)) return 0.0;
    const double dx = cx - px, dy = cy - py;
    const double moved = std::max(dx * dx + dy * dy, 0.0);
    moveGridPointAndRekey(doc, mc, index, cx, cy);
    for (int t : ring) verifyTriangleArea(doc, mc, t);
    mc.Tstack.clear();
    rekeyTriangles(doc, mc, ring);
    swapTriangle(doc, mc);
    return moved;
}

// Restores MeshContext::ringChanges when the passes end, however they end.
class RingChangesFor {
public:
    RingChangesFor(MeshContext& mc, std::vector<int>& changes) : mc_(mc), outer_(mc.ringChanges)
    {
        mc.ringChanges = &changes;
    }
    ~RingChangesFor() { mc_.ringChanges = outer_; }
    RingChangesFor(const RingChangesFor&) = delete;
    RingChangesFor& operator=(const RingChangesFor&) = delete;

private:
    MeshContext& mc_;
    std::vector<int>* outer_;
};

}  // namespace

double correctInnerPoint(Document& doc, MeshContext& mc, int index) { return smoothingStep(doc, mc, index, nullptr); }

MeshStatus smoothGridPoints(Document& doc, MeshContext& mc, const ExtentBox& box,
                            const std::function<int(int pass)>& positionAfter)
{
    mc.caption("correct grid point");
    const double tolerance = 1e-5 * std::max(box.width(), box.height());
    const double tolerance2 = tolerance * tolerance;
    RingMemo memo(doc.GP.size());
    std::vector<int> changes;
    const RingChangesFor watch(mc, changes);
    for (int pass = 0; pass < 10; ++pass) {
        double largest = 0.0;
        for (int i = 0; i < static_cast<int>(doc.GP.size()); ++i) {
            largest = std::max(largest, smoothingStep(doc, mc, i, &memo));
            if (!changes.empty()) {
                memo.forget(changes);
                changes.clear();
            }
            if (mc.cancelled()) return MeshStatus::Cancelled;
        }
        if (largest < tolerance2) break;
        mc.position(positionAfter(pass));
    }
    return MeshStatus::Done;
}

namespace {

// Replaces the three triangles around grid point i (its ring) by the one triangle of its
// neighbours q, then removes the point.
void removeThreeTrianglePoint(Document& doc, MeshContext& mc, int i, const std::vector<int>& q,
                              std::vector<int> T)
{
    int apex[3], nbr[3], seg[3], b[3];
    const int sumQ = i + q[0] + q[1] + q[2];
    for (int k = 0; k < 3; ++k) {
        const RCellTriangle& r = doc.CT.at(T[k]);
        const int j = vertexPosition(r, i);
        if (j < 0) fail("a ring triangle does not hold its point");
        apex[k] = r.apex[j];
        nbr[k] = r.nbr[j];
        seg[k] = r.seg[j];
        const int other = sumQ - (r.v[0] + r.v[1] + r.v[2]);
        b[k] = other == q[0] ? 0 : other == q[1] ? 1 : 2;
    }
    for (int k = 0; k < 3; ++k) {
        deleteTriangle(doc, mc, T[k]);
        const int moved = static_cast<int>(doc.CT.size());  // the former last index
        for (int l = k + 1; l < 3; ++l)
            if (T[l] == moved) T[l] = T[k];
        for (int& n : nbr)
            if (n == moved) n = T[k];
    }
    RCellTriangle r;
    for (int k = 0; k < 3; ++k) {
        r.v[k] = q[b[k]];
        r.apex[k] = apex[k];
        r.nbr[k] = nbr[k];
        r.seg[k] = seg[k];
    }
    r.marker = 9;
    r.orient = getDirection(doc, r.v[0], r.v[1], r.v[2]);
    r.worstEdge = -1;
    const int t = appendTriangle(doc, mc, r);
    verifyTriangleArea(doc, mc, t);
    keyTriangle(doc, mc, t);
    linkNextTriangle(doc, mc, t);
    deleteGridPoint(doc, mc, i);
}

}  // namespace

MeshStatus removeThreeTrianglePoints(Document& doc, MeshContext& mc)
{
    std::vector<int> points, ring;
    for (int i = 0; i < static_cast<int>(doc.GP.size()); ++i) {
        if (doc.GP[i].source >= 0) continue;  // the user's own points stay
        getNeighborhood(doc, mc, i, points, ring);
        if (ring.size() != 3) continue;
        // The one triangle of the three neighbours must have area; it has whenever the point
        // lies inside it and the ring triangle on its longest side has area.
        if (!mesh_detail::keepsArea(doc, {true, mc.sureArea2}, doc.GP[points[0]], doc.GP[points[1]], doc.GP[points[2]]))
            continue;
        removeThreeTrianglePoint(doc, mc, i, points, ring);
        if (mc.cancelled()) return MeshStatus::Cancelled;
    }
    return MeshStatus::Done;
}

}  // namespace quav
