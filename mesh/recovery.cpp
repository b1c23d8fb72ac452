#include "mesh/recovery.h"

#include <algorithm>

#include "common/messagesink.h"
#include "geometry/predicates.h"
#include "mesh/kernel.h"
#include "mesh/locate.h"

namespace quav {

namespace {

[[noreturn]] void fail(const char* what) { throw MeshFailure(what); }

// cross(q - p, r - p) on grid points.
double crossAt(const Document& doc, int p, int q, int r)
{
    return mesh_detail::orient(doc.GP[p], doc.GP[q], doc.GP[r]);
}

// The segment a-b properly crosses the edge w-z: the ends of each lie strictly on the two
// sides of the other's line.
bool properlyCrosses(const Document& doc, int a, int b, int w, int z)
{
    return crossAt(doc, a, b, w) * crossAt(doc, a, b, z) < 0.0 &&
           crossAt(doc, w, a, z) * crossAt(doc, w, b, z) < 0.0;
}

int position(const RCellTriangle& t, int v)
{
    const int p = vertexPosition(t, v);
    if (p < 0) fail("boundary recovery: triangle without the expected vertex");
    return p;
}

RPoly outsideOf(const RCellTriangle& t, int vertex, int k)
{
    return RPoly{vertex, t.nbr[k], t.apex[k], t.seg[k]};
}

// The lowest-numbered triangle that has the edge a-b, -1 when there is none. The location
// of the edge's midpoint names it too, except where another edge passes within the
// coincidence tolerance of that midpoint (three consecutive points of a finely divided arc
// lie closer than the tolerance to one line): the location may then answer that edge, and
// the edge just made is found by its end points instead.
int triangleWithEdge(Document& doc, MeshContext& mc, int a, int b)
{
    std::vector<int> around;
    mc.index.trianglesOf(doc.CT, a, around);
    int found = -1;
    for (int t : around)
        if (vertexPosition(doc.CT[t], b) >= 0 && (found < 0 || t < found)) found = t;
    return found;
}

// Writes the segment into the slot of edge a-b of t, and of the triangle across it.
void markEdge(Document& doc, MeshContext& mc, int t, int a, int b, int segment)
{
    const int k = 3 - position(doc.CT[t], b) - position(doc.CT[t], a);
    doc.CT[t].seg[k] = segment;
    mc.hintTriangle = t;  // the next boundary point lies beyond b, next to this edge
    unlistTriangle(doc, mc, t);
    keyTriangle(doc, mc, t);
    const int n = doc.CT[t].nbr[k];
    if (n < 0) return;
    const int kn = 3 - position(doc.CT[n], b) - position(doc.CT[n], a);
    doc.CT[n].seg[kn] = segment;
    unlistTriangle(doc, mc, n);
    keyTriangle(doc, mc, n);
}

bool holdsClosed(const Document& doc, int A, int B, int E, int X, double orientation)
{
    return crossAt(doc, A, B, X) * orientation >= 0.0 && crossAt(doc, B, E, X) * orientation >= 0.0 &&
           crossAt(doc, E, A, X) * orientation >= 0.0;
}

// Adds a triangle of the cavity fill with orientation flag `flag`: keyed, linked to its
// neighbours and pushed for the later checks; its number.
int addFillTriangle(Document& doc, MeshContext& mc, RCellTriangle r, int flag)
{
    r.marker = 9;
    r.orient = flag;
    const int t = appendTriangle(doc, mc, r);
    keyTriangle(doc, mc, t);
    linkNextTriangle(doc, mc, t);
    mc.pushTstack(t, doc.CT.size());
    return t;
}

// Triangulates one cavity outline by ear cutting (see the file comment).
void fillOutline(Document& doc, MeshContext& mc, int s, int dir)
{
    std::vector<RPoly>& P = mc.polyg[s];
    const int flag = s == 0 ? -1 : 1;
    std::size_t i = 0, misses = 0;
    while (P.size() > 3) {
        const std::size_t n = P.size();
        const int A = P[i].vertex, B = P[(i + 1) % n].vertex, E = P[(i + 2) % n].vertex;
        const RGridPoint& pa = doc.GP[A];
        const RGridPoint& pb = doc.GP[B];
        const RGridPoint& pe = doc.GP[E];
        const double c = crossAt(doc, A, B, E);
        bool ear = !isOnSimpleLine(doc, pb.x, pb.y, pa.x, pa.y, pe.x, pe.y) &&
                   (s == 0 ? c * dir > 0.0 : c * dir < 0.0);
        for (std::size_t j = 0; ear && j < n; ++j) {
            if (j == i || j == (i + 1) % n || j == (i + 2) % n) continue;
            const int X = P[j].vertex;
            if (X == A || X == B || X == E) continue;
            if (holdsClosed(doc, A, B, E, X, c)) ear = false;
        }
        if (ear) {
            const RPoly& eb = P[(i + 1) % n];
            const RPoly& ee = P[(i + 2) % n];
            RCellTriangle r;
            r.v[0] = A, r.v[1] = B, r.v[2] = E;
            r.nbr[0] = ee.nbr, r.nbr[1] = -1, r.nbr[2] = eb.nbr;
            r.apex[0] = ee.apex, r.apex[1] = -1, r.apex[2] = eb.apex;
            r.seg[0] = ee.seg, r.seg[1] = -1, r.seg[2] = eb.seg;
            const int t = addFillTriangle(doc, mc, r, flag);
            P[(i + 2) % n] = RPoly{E, t, B, -1};
            P.erase(P.begin() + static_cast<std::ptrdiff_t>((i + 1) % n));
            misses = 0;
        } else if (++misses > n) {
            fail("boundary recovery: a cavity outline has no ear");
        }
        i = (i + 1) % P.size();
    }
    if (crossAt(doc, P[0].vertex, P[1].vertex, P[2].vertex) == 0.0)
        fail("boundary recovery: a cavity outline closes in a flat triangle");
    RCellTriangle r;
    for (int k = 0; k < 3; ++k) {
        const RPoly& e = P[(k + 2) % 3];
        r.v[k] = P[k].vertex;
        r.nbr[k] = e.nbr;
        r.apex[k] = e.apex;
        r.seg[k] = e.seg;
    }
    addFillTriangle(doc, mc, r, flag);
}

}  // namespace

void setAgainstTriangle(Document& doc, MeshContext& mc, int a, int b)
{
    mc.index.sync(doc);
    std::vector<int> both;
    mc.index.trianglesOf(doc.CT, a, both);
    both.erase(std::remove_if(both.begin(), both.end(),
                              [&](int t) { return vertexPosition(doc.CT[t], b) < 0; }),
               both.end());
    std::sort(both.begin(), both.end());
    both.erase(std::unique(both.begin(), both.end()), both.end());
    if (both.size() < 2) fail("boundary recovery: the new edge has fewer than two triangles");
    const int t1 = both[0], t2 = both[1];
    const int k1 = 3 - position(doc.CT[t1], a) - position(doc.CT[t1], b);
    const int k2 = 3 - position(doc.CT[t2], a) - position(doc.CT[t2], b);
    doc.CT[t1].nbr[k1] = t2;
    doc.CT[t1].apex[k1] = doc.CT[t2].v[k2];
    doc.CT[t2].nbr[k2] = t1;
    doc.CT[t2].apex[k2] = doc.CT[t1].v[k1];
}

void dividePolygon(Document& doc, MeshContext& mc, std::vector<int> crossed, int a, int b, int dir)
{
    for (std::size_t i = 0; i < crossed.size(); ++i) {
        deleteTriangle(doc, mc, crossed[i]);
        const int moved = static_cast<int>(doc.CT.size());
        for (std::size_t j = i + 1; j < crossed.size(); ++j)
            if (crossed[j] == moved) crossed[j] = crossed[i];
    }
    mc.Tstack.clear();
    fillOutline(doc, mc, 0, dir);
    fillOutline(doc, mc, 1, dir);
    setAgainstTriangle(doc, mc, a, b);
    swapTriangle(doc, mc);
}

ForceResult forceBoundary(Document& doc, MeshContext& mc, int a, int b, int dir, int segment)
{
    if (a == b) return ForceResult::NoChange;
    const std::size_t limit = doc.CT.size() + 8;

    // Walk around b to the edge a-b or to the triangle whose far edge a-b crosses.
    int h = firstTriangleOf(doc, mc, b);
    if (h < 0) fail("boundary recovery: the boundary point has no triangle");
    int w = doc.CT[h].v[(position(doc.CT[h], b) + 2) % 3];
    const int first = h;
    int u = -1, m = -1;
    for (std::size_t step = 0;; ++step) {
        if (step > 0 && h == first) fail("boundary recovery: the edge passes through a grid point");
        if (step > limit) fail("boundary recovery: the walk around a boundary point passed its bound");
        const RCellTriangle& t = doc.CT[h];
        const int pb = position(t, b), pw = position(t, w);
        const int z = t.v[3 - pb - pw];
        if (w == a) {
            markEdge(doc, mc, h, a, b, segment);
            return ForceResult::Marked;
        }
        if (properlyCrosses(doc, a, b, w, z) && t.apex[pb] >= 0) {
            u = t.nbr[pb];
            m = t.apex[pb];
            break;
        }
        const int pz = 3 - pb - pw;
        if (t.nbr[pz] < 0) return ForceResult::NoChange;
        w = t.apex[pz];
        h = t.nbr[pz];
    }

    // The channel from b to a.
    mc.polyg[0].clear();
    mc.polyg[1].clear();
    auto side = [&](int v) { return crossAt(doc, b, v, a) * dir < 0.0 ? 1 : 0; };
    {
        const RCellTriangle& t = doc.CT[h];
        const int pb = position(t, b);
        const int pf = (pb + 1) % 3, pg = (pb + 2) % 3;
        const int f = t.v[pf], g = t.v[pg];
        const int sf = side(f);
        mc.polyg[sf].push_back(outsideOf(t, f, pg));
        mc.polyg[1 - sf].push_back(outsideOf(t, g, pf));
    }
    std::vector<int> crossed{h, u};
    for (std::size_t step = 0; m != a; ++step) {
        if (step > limit) fail("boundary recovery: the channel walk passed its bound");
        if (u < 0) fail("boundary recovery: the channel runs off the mesh");
        if (crossAt(doc, b, m, a) == 0.0) fail("boundary recovery: the edge passes through a grid point");
        const RCellTriangle& t = doc.CT[u];
        const int p = position(t, m);
        const int d = t.v[(p + 1) % 3];
        int on;
        if (properlyCrosses(doc, a, b, m, d)) {
            mc.polyg[side(m)].push_back(outsideOf(t, m, (p + 1) % 3));
            on = (p + 2) % 3;
        } else {
            mc.polyg[side(m)].push_back(outsideOf(t, m, (p + 2) % 3));
            on = (p + 1) % 3;
        }
        m = t.apex[on];
        u = t.nbr[on];
        if (u < 0 || m < 0) fail("boundary recovery: the channel runs off the mesh");
        crossed.push_back(u);
    }

    // Close both outlines at a and back to b, fill them and find the new edge.
    {
        const RCellTriangle& e = doc.CT[crossed.back()];
        const int l0 = mc.polyg[0].back().vertex, l1 = mc.polyg[1].back().vertex;
        const RPoly a0 = outsideOf(e, a, position(e, l1));
        const RPoly a1 = outsideOf(e, a, position(e, l0));
        mc.polyg[0].push_back(a0);
        mc.polyg[0].push_back(RPoly{b, -1, -1, segment});
        mc.polyg[1].push_back(a1);
        mc.polyg[1].push_back(RPoly{b, -1, -1, segment});
    }
    dividePolygon(doc, mc, crossed, a, b, dir);
    const RGridPoint& pa = doc.GP[a];
    const RGridPoint& pb = doc.GP[b];
    const PointLocation loc = WhereIsThisPt(doc, mc, (pa.x + pb.x) * 0.5, (pa.y + pb.y) * 0.5);
    int found = -1;
    if (loc.code == kLocOnBoundary && vertexPosition(doc.CT[loc.tri], a) >= 0 && vertexPosition(doc.CT[loc.tri], b) >= 0)
        found = loc.tri;
    else
        found = triangleWithEdge(doc, mc, a, b);
    if (found < 0) {
        messageSink().message("This is never happened.");
        return ForceResult::NotFound;
    }
    markEdge(doc, mc, found, a, b, segment);
    return ForceResult::Marked;
}

}  // namespace quav
