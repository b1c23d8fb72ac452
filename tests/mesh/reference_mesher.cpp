/*
 * Builds a constrained triangulation of a figure. It starts from one large triangle around the
 * figure's bounding box, inserts points one at a time, and restores the empty-circle rule by
 * flipping edges. Each segment's consecutive points are forced in as edges, by cutting out the
 * triangles the segment crosses and ear-clipping the two polygons left on either side. Triangles
 * whose centroid lies outside the figure are then deleted. Throughout, every triangle's key must
 * stay in step with its place in the sorted list DisCTidx. New or changed triangles go on Tstack,
 * which swapTriangle drains. The two channel outlines live in polyg.
 */
#include "reference_mesher.h"

#include <algorithm>
#include <cmath>

#include "common/messagesink.h"
#include "geometry/outlines.h"
#include "geometry/predicates.h"
#include "mesh/paths.h"
#include "mesh/recovery.h"
#include "mesh/roughmesh.h"

namespace quav::reference {

namespace {

// Every broken invariant below ends here; roughMesh catches the MeshFailure and returns false.
[[noreturn]] void fail(const char* what) { throw MeshFailure(what); }

// Z of the 2D cross product, positive when (bx,by) turns counter-clockwise from (ax,ay); for
// example cross(1,0,0,1) = 1.
double cross(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }

// Twice the signed area of GP points p, q, r; zero when they are collinear.
double crossAt(const Document& doc, int p, int q, int r)
{
    const RGridPoint &P = doc.GP[p], &Q = doc.GP[q], &R = doc.GP[r];
    return cross(Q.x - P.x, Q.y - P.y, R.x - P.x, R.y - P.y);
}

// Slot 0..2 of vertex v in t, or -1. Edge k of a triangle joins v[k+1] and v[k+2], and nbr[k],
// apex[k] and seg[k] all describe that edge.
int pos(const RCellTriangle& t, int v)
{
    for (int k = 0; k < 3; ++k)
        if (t.v[k] == v) return k;
    return -1;
}

int posF(const RCellTriangle& t, int v)
{
    const int p = pos(t, v);
    if (p < 0) fail("vertex missing");
    return p;
}

// Bounds-checked access that turns a bad index into a MeshFailure.
RCellTriangle& tri(Document& doc, int t)
{
    if (t < 0 || t >= static_cast<int>(doc.CT.size())) fail("range");
    return doc.CT[t];
}

// --- the ordered list as a sorted array -------------------------------------------------

void addTriangleSeq(Document& doc, State& st, int t)
{
    std::vector<int>& L = st.DisCTidx;
    const double key = doc.CT[t].key;
    if (L.empty()) {
        L.push_back(t);
        return;
    }
    // Bisection keeps keys at or below lo <= key and keys at or above hi > key, so ties go after
    // existing equal keys. Example: keys [1,2,2,5] with key 2 gives lo 1, lo 2, hi 3, so t is
    // inserted at index 3.
    int lo = -1, hi = static_cast<int>(L.size());
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        if (key < doc.CT[L[mid]].key)
            hi = mid;
        else
            lo = mid;
    }
    L.insert(L.begin() + hi, t);
}

int findSeq(const Document& doc, const State& st, int t)
{
    const std::vector<int>& L = st.DisCTidx;
    const int count = static_cast<int>(L.size());
    const double key = doc.CT[t].key;
    // Finds t by its stored key, so a triangle's key must not change while it is listed.
    int lo = -1, hi = count, mid = (count - 1) / 2;
    for (int guard = 0; guard <= count + 2; ++guard) {
        if (mid < 0 || mid >= count) break;
        if (L[mid] == t) return mid;
        // Equal keys are not ordered by index, so the search falls back to a linear scan from just
        // past lo.
        if (doc.CT[L[mid]].key == key) {
            for (int j = lo + 1; j < count; ++j)
                if (L[j] == t) return j;
            break;
        }
        if (doc.CT[L[mid]].key < key)
            lo = mid;
        else
            hi = mid;
        if (hi - lo <= 1) break;
        mid = (lo + hi) / 2;
    }
    fail("not in the ordered list");
}

void delTriangleSeq(Document& doc, State& st, int t)
{
    st.DisCTidx.erase(st.DisCTidx.begin() + findSeq(doc, st, t));
}

void changeTriangleSeq(Document& doc, State& st, int from, int to)
{
    if (from == to) return;
    // Renames the entry in place; the key is the same because the triangle record is moved, not
    // changed.
    st.DisCTidx[findSeq(doc, st, from)] = to;
}

void getMaxAngle(const Document& doc, const State& st, int t, double& key, int& edge)
{
    const RCellTriangle& r = doc.CT[t];
    // Only edges with a neighbor that are not segments are candidates. A triangle with none keeps
    // key 1e35 and edge -1.
    key = 1e35;
    edge = -1;
    double length = 0.0;
    for (int k = 0; k < 3; ++k) {
        if (r.apex[k] < 0 || r.seg[k] != -1) continue;
        const RGridPoint &P = doc.GP[r.v[k]], &Q = doc.GP[r.v[(k + 1) % 3]], &R = doc.GP[r.v[(k + 2) % 3]];
        const double pq = (P.x - Q.x) * (P.x - Q.x) + (P.y - Q.y) * (P.y - Q.y);
        const double pr = (P.x - R.x) * (P.x - R.x) + (P.y - R.y) * (P.y - R.y);
        const double qr = (Q.x - R.x) * (Q.x - R.x) + (Q.y - R.y) * (Q.y - R.y);
        // The shorter of the two sides at v[k], relative to edge k. Example: sides 1 and 1 at P
        // with QR = sqrt 2 give sqrt(1/2) ≈ 0.707.
        const double ratio = std::sqrt(std::min(pq, pr) / qr);
        if (ratio < key) {
            key = ratio;
            edge = k;
            length = std::sqrt(qr);
        }
    }
    // An edge shorter than 1.5 divmin is not listed. While divmin still holds its start value
    // 1e35, no triangle is listed.
    if (length < 1.5 * st.divmin) edge = -1;
}

void unlist(Document& doc, State& st, int t)
{
    // A triangle is listed exactly when worstEdge is not -1, which mirrors keyIt.
    if (doc.CT[t].worstEdge != -1) delTriangleSeq(doc, st, t);
}

void keyIt(Document& doc, State& st, int t)
{
    // Callers must unlist t first if it may be listed, or it is entered twice.
    getMaxAngle(doc, st, t, doc.CT[t].key, doc.CT[t].worstEdge);
    if (doc.CT[t].worstEdge != -1) addTriangleSeq(doc, st, t);
}

void push(Document& doc, State& st, int t)
{
    // Bounds the stack by the mesh size, so a runaway flip cascade fails instead of growing
    // without limit.
    if (st.Tstack.size() >= 4 * doc.CT.size() + 1000) fail("stack");
    st.Tstack.push_back(t);
}

// --- location -------------------------------------------------------------------------

int holds(const Document& doc, int t, double x, double y)
{
    // Returns 2, 0 or 1 when the point is on edge ab, bc or ca as isOnSimpleLine judges it, 3 when
    // inside, -1 when outside. f1 is the reference side; it falls back to bc when the point is on
    // line ab.
    const RCellTriangle& r = doc.CT[t];
    const RGridPoint &a = doc.GP[r.v[0]], &b = doc.GP[r.v[1]], &c = doc.GP[r.v[2]];
    if (isOnSimpleLine(doc, x, y, a.x, a.y, b.x, b.y)) return 2;
    double f1 = cross(b.x - a.x, b.y - a.y, x - a.x, y - a.y);
    if (f1 == 0.0) f1 = cross(c.x - b.x, c.y - b.y, x - b.x, y - b.y);
    if (isOnSimpleLine(doc, x, y, b.x, b.y, c.x, c.y)) return 0;
    if (f1 * cross(c.x - b.x, c.y - b.y, x - b.x, y - b.y) < 0.0) return -1;
    if (isOnSimpleLine(doc, x, y, c.x, c.y, a.x, a.y)) return 1;
    if (f1 * cross(a.x - c.x, a.y - c.y, x - c.x, y - c.y) < 0.0) return -1;
    return 3;
}

// --- links ----------------------------------------------------------------------------

void relink(Document& doc, int x, int oldApex, int newApex, int newNbr)
{
    // x's slot that held oldApex is the one across the shared edge, so that slot now points to
    // newNbr, with newApex opposite. A negative x is a hull edge with nothing to update.
    if (x < 0) return;
    RCellTriangle& r = tri(doc, x);
    const int p = posF(r, oldApex);
    r.apex[p] = newApex;
    r.nbr[p] = newNbr;
}

void linkNextTriangle(Document& doc, int t)
{
    // Makes every neighbor of t point back at t, with t's opposite vertex as apex.
    const RCellTriangle r = doc.CT[t];
    for (int k = 0; k < 3; ++k)
        if (r.nbr[k] >= 0) relink(doc, r.nbr[k], r.apex[k], r.v[k], t);
}

// --- flips ----------------------------------------------------------------------------

int searchPoint(const Document& doc, int vertex, int t)
{
    // Returns the apex across the edge opposite `vertex` when that edge should flip, otherwise -1.
    // Segment edges and hull edges never flip.
    const RCellTriangle& r = doc.CT[t];
    const int k = posF(r, vertex);
    int apex = r.apex[k];
    if (r.seg[k] != -1 || r.nbr[k] < 0 || apex < 0) return -1;
    const RGridPoint &A = doc.GP[r.v[(k + 1) % 3]], &B = doc.GP[r.v[(k + 2) % 3]];
    const RGridPoint &E = doc.GP[vertex], &D = doc.GP[apex];
    const double bx = B.x - A.x, by = B.y - A.y, ex = E.x - A.x, ey = E.y - A.y;
    const double det = cross(bx, by, ex, ey);
    if (det != 0.0) {
        // (ux,uy) is the circumcenter of A, B, E relative to A. Example: A(0,0), B(2,0), E(0,2)
        // gives det 4, u = (1,1), r² = 2.
        const double b2 = bx * bx + by * by, e2 = ex * ex + ey * ey;
        const double ux = (b2 * ey - by * e2) * 0.5 / det;
        const double uy = (e2 * bx - b2 * ex) * 0.5 / det;
        const double dx = D.x - (A.x + ux), dy = D.y - (A.y + uy);
        // D must lie inside the circle by a small margin, so cocircular points do not flip back
        // and forth.
        if (dx * dx + dy * dy > 0.99999 * (ux * ux + uy * uy)) return -1;
    }
    // A and B must lie on opposite sides of line E–D, so the new diagonal crosses the old edge.
    // When det is 0 (a flat triangle), only this test applies.
    const double sa = cross(D.x - E.x, D.y - E.y, A.x - E.x, A.y - E.y);
    const double sb = cross(D.x - E.x, D.y - E.y, B.x - E.x, B.y - E.y);
    return (sa > 0.0 && sb < 0.0) || (sa < 0.0 && sb > 0.0) ? apex : -1;
}

void swapTriangle(Document& doc, State& st)
{
    // The step cap grows with the mesh size, and its quadratic term is bounded.
    std::size_t steps = 0;
    while (!st.Tstack.empty()) {
        const std::size_t n = doc.CT.size();
        if (++steps > 64 * n + std::min<std::size_t>(n * n / 4, 200000000) + 100000) fail("flips");
        const int t = st.Tstack.back();
        // t is popped only once no edge of it flips, so after a flip it is tested again.
        int j = 0;
        for (; j < 3; ++j)
            if (searchPoint(doc, doc.CT[t].v[j], t) >= 0) break;
        if (j == 3) {
            st.Tstack.pop_back();
            continue;
        }
        const RCellTriangle T = doc.CT[t];
        const int i1 = (j + 1) % 3, i2 = (j + 2) % 3;
        const int o = T.v[j], e1 = T.v[i1], e2 = T.v[i2];
        const int u = T.nbr[j];
        const RCellTriangle U = tri(doc, u);
        const int k1 = posF(U, e1), k2 = posF(U, e2);
        // Slots sum to 0+1+2 = 3, so 3 - k1 - k2 is u's vertex off the shared edge.
        const int q = U.v[3 - k1 - k2];
        // Both keys change with the flip, so they leave the list before the records are rewritten.
        unlist(doc, st, t);
        unlist(doc, st, u);
        // The four outer neighbors are relinked from the copies T and U before either record is
        // overwritten. After the flip, u is (q,e2,o) and t is (e1,q,o), sharing diagonal o–q.
        relink(doc, T.nbr[i1], T.apex[i1], q, u);
        relink(doc, T.nbr[i2], T.apex[i2], q, t);
        relink(doc, U.nbr[k1], U.apex[k1], o, u);
        relink(doc, U.nbr[k2], U.apex[k2], o, t);
        RCellTriangle& nu = doc.CT[u];
        nu.v[0] = q, nu.v[1] = e2, nu.v[2] = o;
        nu.nbr[0] = T.nbr[i1], nu.nbr[1] = t, nu.nbr[2] = U.nbr[k1];
        nu.apex[0] = T.apex[i1], nu.apex[1] = e1, nu.apex[2] = U.apex[k1];
        nu.seg[0] = T.seg[i1], nu.seg[1] = -1, nu.seg[2] = U.seg[k1];
        // A flat t has no orientation to inherit, so each new triangle takes it from its own turn
        // sign. Otherwise both keep t's orient.
        const bool flat = crossAt(doc, o, e1, e2) == 0.0;
        nu.orient = flat ? (crossAt(doc, q, e2, o) < 0.0 ? 1 : -1) : T.orient;
        keyIt(doc, st, u);
        RCellTriangle& nt = doc.CT[t];
        nt.v[0] = e1, nt.v[1] = q, nt.v[2] = o;
        nt.nbr[0] = u, nt.nbr[1] = T.nbr[i2], nt.nbr[2] = U.nbr[k2];
        nt.apex[0] = e2, nt.apex[1] = T.apex[i2], nt.apex[2] = U.apex[k2];
        nt.seg[0] = -1, nt.seg[1] = T.seg[i2], nt.seg[2] = U.seg[k2];
        if (flat) nt.orient = crossAt(doc, e1, q, o) < 0.0 ? 1 : -1;
        keyIt(doc, st, t);
        push(doc, st, u);
    }
}

// Builds a triangle record with per-slot vertices, neighbors, apexes and segments.
RCellTriangle made(int a, int b, int c, int n0, int n1, int n2, int a0, int a1, int a2, int s0, int s1,
                   int s2, int orient, int marker)
{
    RCellTriangle r;
    r.v[0] = a, r.v[1] = b, r.v[2] = c;
    r.nbr[0] = n0, r.nbr[1] = n1, r.nbr[2] = n2;
    r.apex[0] = a0, r.apex[1] = a1, r.apex[2] = a2;
    r.seg[0] = s0, r.seg[1] = s1, r.seg[2] = s2;
    r.orient = orient;
    r.marker = marker;
    return r;
}

void finish(Document& doc, State& st, int t)
{
    // Queues t for the flip test and lists it if it qualifies. A reused index must be unlisted
    // beforehand.
    push(doc, st, t);
    keyIt(doc, st, t);
}

// (a, b, x) turns strictly the same way as the triangle t it is cut from.
bool proper(const Document& doc, int a, int b, double x, double y, const RCellTriangle& t)
{
    // A collinear a, b, x or a flat t gives false.
    const RGridPoint &A = doc.GP[a], &B = doc.GP[b];
    const double turn = cross(B.x - A.x, B.y - A.y, x - A.x, y - A.y);
    const double ref = crossAt(doc, t.v[0], t.v[1], t.v[2]);
    return (turn > 0.0 && ref > 0.0) || (turn < 0.0 && ref < 0.0);
}

bool sound(const Document& doc, const Location& loc, double x, double y)
{
    // An inside point must sit strictly inside every edge, so each of the three sub-triangles is
    // non-degenerate and keeps t's turn.
    if (loc.code == 0) {
        const RCellTriangle& t = doc.CT[loc.tri];
        for (int k = 0; k < 3; ++k)
            if (!proper(doc, t.v[k], t.v[(k + 1) % 3], x, y, t)) return false;
        return true;
    }
    // Only a non-segment edge with a neighbor can be split; the four sub-triangles across t and u
    // are all checked.
    if (loc.code != 2 || loc.nbr < 0) return false;
    const RCellTriangle& t = doc.CT[loc.tri];
    const RCellTriangle& u = doc.CT[loc.nbr];
    const int i = pos(t, loc.opp);
    const int e1 = t.v[(i + 1) % 3], e2 = t.v[(i + 2) % 3];
    return proper(doc, e2, loc.opp, x, y, t) && proper(doc, loc.opp, e1, x, y, t) && proper(doc, e1, loc.apex, x, y, u) &&
           proper(doc, loc.apex, e2, x, y, u);
}

// 3 strictly inside t, k exactly on its open edge k, -1 otherwise.
int exactly(const Document& doc, int t, double x, double y)
{
    // Exact signs, with no tolerance. A flat triangle, or a point on two edges (a vertex), gives
    // -1.
    const RCellTriangle& r = doc.CT[t];
    int edge = -1;
    for (int k = 0; k < 3; ++k) {
        const int a = r.v[(k + 1) % 3], b = r.v[(k + 2) % 3];
        const RGridPoint &A = doc.GP[a], &B = doc.GP[b];
        const double sp = cross(B.x - A.x, B.y - A.y, x - A.x, y - A.y), sc = crossAt(doc, a, b, r.v[k]);
        if (sc == 0.0 || sp * sc < 0.0) return -1;
        if (sp == 0.0) {
            if (edge >= 0) return -1;
            edge = k;
        }
    }
    return edge < 0 ? 3 : edge;
}

Location exactPlace(const Document& doc, double x, double y)
{
    // The first pass looks only for a strictly inside hit, so an inside triangle wins over an edge
    // anywhere in CT. The default code -1 means no exact place exists.
    Location loc;
    for (int pass = 0; pass < 2; ++pass)
        for (int t = 0; t < static_cast<int>(doc.CT.size()); ++t) {
            const int k = exactly(doc, t, x, y);
            if (pass == 0 && k == 3) {
                loc.code = 0;
                loc.tri = loc.nbr = t;
                return loc;
            }
            if (pass == 1 && k >= 0 && k < 3) {
                const RCellTriangle& r = doc.CT[t];
                loc.tri = t;
                loc.nbr = r.nbr[k];
                loc.opp = r.v[k];
                loc.apex = r.apex[k];
                loc.code = r.seg[k] == -1 ? 2 : -2;
                return loc;
            }
        }
    return loc;
}

// --- recovery ---------------------------------------------------------------------------

bool crosses(const Document& doc, int a, int b, int w, int z)
{
    // A proper crossing: w and z lie strictly on opposite sides of line ab, and a and b strictly
    // on opposite sides of line wz. Touching or collinear edges give false.
    return crossAt(doc, a, b, w) * crossAt(doc, a, b, z) < 0.0 && crossAt(doc, w, a, z) * crossAt(doc, w, b, z) < 0.0;
}

// Polygon entry for vertex, carrying the outside neighbor, apex and segment of t's edge k. That
// edge joins the entry to the previous entry, taken cyclically.
RPoly across(const RCellTriangle& t, int vertex, int k) { return RPoly{vertex, t.nbr[k], t.apex[k], t.seg[k]}; }

void mark(Document& doc, State& st, int t, int a, int b, int segment)
{
    // The edge a–b is the slot holding neither vertex. Its seg changes but not its stored key, so
    // unlisting still finds it. Re-keying then drops it as a candidate.
    const int k = 3 - posF(doc.CT[t], b) - posF(doc.CT[t], a);
    doc.CT[t].seg[k] = segment;
    unlist(doc, st, t);
    keyIt(doc, st, t);
    const int n = doc.CT[t].nbr[k];
    if (n < 0) return;
    const int kn = 3 - posF(doc.CT[n], b) - posF(doc.CT[n], a);
    doc.CT[n].seg[kn] = segment;
    unlist(doc, st, n);
    keyIt(doc, st, n);
}

void appendEar(Document& doc, State& st, const RCellTriangle& r)
{
    // Appends, keys and back-links the triangle, then queues it for flipping.
    doc.CT.push_back(r);
    const int t = static_cast<int>(doc.CT.size()) - 1;
    keyIt(doc, st, t);
    linkNextTriangle(doc, t);
    push(doc, st, t);
}

void dividePolygon(Document& doc, State& st, std::vector<int> crossed, int a, int b, int dir)
{
    // deleteTriangle moves the last triangle into the freed slot. Later entries naming the old
    // last index are therefore renamed. Example: size 10, crossed {3,9}: 9 moves to 3, so
    // crossed[1] becomes 3.
    for (std::size_t i = 0; i < crossed.size(); ++i) {
        deleteTriangle(doc, st, crossed[i]);
        for (std::size_t j = i + 1; j < crossed.size(); ++j)
            if (crossed[j] == static_cast<int>(doc.CT.size())) crossed[j] = crossed[i];
    }
    // The stack could hold indices the deletions freed or renamed.
    st.Tstack.clear();
    for (int s = 0; s < 2; ++s) {
        std::vector<RPoly>& P = st.polyg[s];
        const int flag = s == 0 ? -1 : 1;
        std::size_t i = 0, misses = 0;
        while (P.size() > 3) {
            const std::size_t n = P.size();
            const std::size_t ib = (i + 1) % n, ie = (i + 2) % n;
            const int A = P[i].vertex, B = P[ib].vertex, E = P[ie].vertex;
            const double c = crossAt(doc, A, B, E);
            // The two outlines run with opposite turns, hence the opposite sign tests. B must not
            // lie on A–E.
            bool ear = !isOnSimpleLine(doc, doc.GP[B].x, doc.GP[B].y, doc.GP[A].x, doc.GP[A].y, doc.GP[E].x,
                                       doc.GP[E].y) &&
                       (s == 0 ? c * dir > 0.0 : c * dir < 0.0);
            // No other polygon vertex may lie inside or on ABE. Repeats of A, B or E are skipped.
            for (std::size_t j = 0; ear && j < n; ++j) {
                const int X = P[j].vertex;
                if (j == i || j == ib || j == ie || X == A || X == B || X == E) continue;
                if (crossAt(doc, A, B, X) * c >= 0.0 && crossAt(doc, B, E, X) * c >= 0.0 &&
                    crossAt(doc, E, A, X) * c >= 0.0)
                    ear = false;
            }
            if (ear) {
                appendEar(doc, st, made(A, B, E, P[ie].nbr, -1, P[ib].nbr, P[ie].apex, -1, P[ib].apex, P[ie].seg,
                                        -1, P[ib].seg, flag, 9));
                // Clipping B leaves edge A–E; its outside is the new ear, with B opposite.
                P[ie] = RPoly{E, static_cast<int>(doc.CT.size()) - 1, B, -1};
                P.erase(P.begin() + static_cast<std::ptrdiff_t>(ib));
                misses = 0;
            } else if (++misses > n) {
                fail("no ear");
            }
            i = (i + 1) % P.size();
        }
        if (crossAt(doc, P[0].vertex, P[1].vertex, P[2].vertex) == 0.0) fail("flat");
        appendEar(doc, st, made(P[0].vertex, P[1].vertex, P[2].vertex, P[2].nbr, P[0].nbr, P[1].nbr, P[2].apex,
                                P[0].apex, P[1].apex, P[2].seg, P[0].seg, P[1].seg, flag, 9));
    }
    // setAgainstTriangle by scanning CT
    int t1 = -1, t2 = -1;
    // The last entry of each polygon carries edge a–b with no neighbor, so one ear on each side
    // has both a and b. These two are linked across that edge. The edge carries the segment, so
    // flips skip it.
    for (int t = 0; t < static_cast<int>(doc.CT.size()) && t2 < 0; ++t)
        if (pos(doc.CT[t], a) >= 0 && pos(doc.CT[t], b) >= 0) (t1 < 0 ? t1 : t2) = t;
    if (t2 < 0) fail("against");
    const int k1 = 3 - pos(doc.CT[t1], a) - pos(doc.CT[t1], b);
    const int k2 = 3 - pos(doc.CT[t2], a) - pos(doc.CT[t2], b);
    doc.CT[t1].nbr[k1] = t2;
    doc.CT[t1].apex[k1] = doc.CT[t2].v[k2];
    doc.CT[t2].nbr[k2] = t1;
    doc.CT[t2].apex[k2] = doc.CT[t1].v[k1];
    swapTriangle(doc, st);
}

}  // namespace

Location WhereIsThisPt(const Document& doc, double x, double y)
{
    // Codes: 1 for an existing point (opp = apex = its index), 0 inside tri, 2 on a non-segment
    // edge, -2 on a segment edge, -1 for no hit. For edges, opp and apex are the vertices of tri
    // and nbr opposite the edge. The first match in scan order wins.
    Location loc;
    for (int i = 0; i < static_cast<int>(doc.GP.size()); ++i)
        if (isSamePt(doc, x, y, doc.GP[i].x, doc.GP[i].y)) {
            loc.code = 1;
            loc.opp = loc.apex = i;
            return loc;
        }
    for (int t = 0; t < static_cast<int>(doc.CT.size()); ++t) {
        const int k = holds(doc, t, x, y);
        if (k < 0) continue;
        loc.tri = t;
        if (k == 3) {
            loc.code = 0;
            loc.nbr = t;
        } else {
            loc.nbr = doc.CT[t].nbr[k];
            loc.opp = doc.CT[t].v[k];
            loc.apex = doc.CT[t].apex[k];
            loc.code = doc.CT[t].seg[k] == -1 ? 2 : -2;
        }
        return loc;
    }
    return loc;
}

void deleteTriangle(Document& doc, State& st, int t)
{
    // Swap-with-last removal. When t is last, the rename is skipped because from equals to.
    const int last = static_cast<int>(doc.CT.size()) - 1;
    if (tri(doc, t).worstEdge != -1) delTriangleSeq(doc, st, t);
    if (doc.CT[last].worstEdge != -1) changeTriangleSeq(doc, st, last, t);
    for (int k = 0; k < 3; ++k)
        if (doc.CT[t].nbr[k] >= 0) {
            RCellTriangle& u = tri(doc, doc.CT[t].nbr[k]);
            // The neighbor's slot holding our apex is the shared edge, and it is detached.
            const int p = posF(u, doc.CT[t].apex[k]);
            u.nbr[p] = -1;
            u.apex[p] = -1;
        }
    for (int k = 0; k < 3; ++k)
        if (doc.CT[last].nbr[k] >= 0) {
            RCellTriangle& u = tri(doc, doc.CT[last].nbr[k]);
            const int p = posF(u, doc.CT[last].apex[k]);
            // A neighbor link already detached above stays detached. This covers t == last, and
            // last being t's neighbor.
            if (u.nbr[p] != -1) u.nbr[p] = t;
        }
    for (auto& outline : st.polyg)
        for (RPoly& e : outline)
            if (e.nbr == last) e.nbr = t;
    doc.CT[t] = doc.CT[last];
    doc.CT.pop_back();
}

int MeshInsertPoint(Document& doc, State& st, double x, double y, int source, int kind, int attribute, int* point)
{
    // Returns 1 and changes nothing for a coincident point (point gets its index), a segment edge,
    // an outside point, or a split that stays improper after exact relocation.
    st.Tstack.clear();
    const Location loc = WhereIsThisPt(doc, x, y);
    if (point) *point = loc.code == 1 ? loc.opp : -1;
    if (loc.code != 0 && loc.code != 2) return 1;
    Location place = loc;
    if (!sound(doc, place, x, y)) {
        place = exactPlace(doc, x, y);
        if (!sound(doc, place, x, y)) return 1;
    }
    RGridPoint g;
    g.x = x, g.y = y, g.source = source, g.kind = kind, g.selected = 1, g.attribute = attribute;
    // A free point not of kind 2 takes the region of the innermost outline around it, if any.
    if (source < 0 && kind != 2) {
        const int o = innermostOutline(doc, x, y);
        if (o >= 0) g.attribute = doc.O[o].region;
    }
    doc.GP.push_back(g);
    const int n = static_cast<int>(doc.GP.size()) - 1;
    if (point) *point = n;
    const int m = static_cast<int>(doc.CT.size());
    const RCellTriangle t = doc.CT[place.tri];
    const int ti = place.tri;
    // Inside case: t becomes three triangles, m and m+1 appended and ti reused. Each keeps one of
    // t's outer edges with its segment.
    if (place.code == 0) {
        relink(doc, t.nbr[0], t.apex[0], n, m + 1);
        relink(doc, t.nbr[1], t.apex[1], n, ti);
        relink(doc, t.nbr[2], t.apex[2], n, m);
        const int w0 = t.v[0], w1 = t.v[1], w2 = t.v[2];
        doc.CT.push_back(made(w0, w1, n, m + 1, ti, t.nbr[2], w2, w2, t.apex[2], -1, -1, t.seg[2], t.orient, t.marker));
        finish(doc, st, m);
        doc.CT.push_back(made(w1, w2, n, ti, m, t.nbr[0], w0, w0, t.apex[0], -1, -1, t.seg[0], t.orient, t.marker));
        finish(doc, st, m + 1);
        // Only ti can already be listed; m and m+1 are new.
        unlist(doc, st, ti);
        doc.CT[ti] = made(w2, w0, n, m, m + 1, t.nbr[1], w1, w1, t.apex[1], -1, -1, t.seg[1], t.orient, t.marker);
        finish(doc, st, ti);
    } else {
        const int ui = place.nbr;
        const RCellTriangle u = tri(doc, ui);
        const int o = place.opp, i = posF(t, o), i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        const int e1 = t.v[i1], e2 = t.v[i2];
        const int k2 = posF(u, e2), k1 = posF(u, e1), q = u.v[3 - k1 - k2];
        relink(doc, t.nbr[i1], t.apex[i1], n, m);
        relink(doc, t.nbr[i2], t.apex[i2], n, ti);
        relink(doc, u.nbr[k2], u.apex[k2], n, m + 1);
        relink(doc, u.nbr[k1], u.apex[k1], n, ui);
        doc.CT.push_back(made(e2, o, n, ti, ui, t.nbr[i1], e1, q, t.apex[i1], -1, -1, t.seg[i1], t.orient, t.marker));
        finish(doc, st, m);
        doc.CT.push_back(made(e1, q, n, ui, ti, u.nbr[k2], e2, o, u.apex[k2], -1, -1, u.seg[k2], u.orient, u.marker));
        finish(doc, st, m + 1);
        unlist(doc, st, ti);
        doc.CT[ti] = made(o, e1, n, m + 1, m, t.nbr[i2], q, e2, t.apex[i2], -1, -1, t.seg[i2], t.orient, t.marker);
        finish(doc, st, ti);
        unlist(doc, st, ui);
        doc.CT[ui] = made(q, e2, n, m, m + 1, u.nbr[k1], o, e1, u.apex[k1], -1, -1, u.seg[k1], u.orient, u.marker);
        finish(doc, st, ui);
    }
    swapTriangle(doc, st);
    return 0;
}

int forceBoundary(Document& doc, State& st, int a, int b, int dir, int segment)
{
    // Returns NoChange for a == b or when the walk around b meets a hull edge. Returns Marked when
    // a–b is already an edge or has been recovered. Returns NotFound when the result check fails.
    if (a == b) return static_cast<int>(ForceResult::NoChange);
    const std::size_t limit = doc.CT.size() + 8;
    int h = -1;
    for (int t = 0; t < static_cast<int>(doc.CT.size()) && h < 0; ++t)
        if (pos(doc.CT[t], b) >= 0) h = t;
    if (h < 0) fail("no triangle at b");
    int w = doc.CT[h].v[(posF(doc.CT[h], b) + 2) % 3];
    const int first = h;
    int u = -1, m = -1;
    // Rotates around b through edge b–w, where w is the neighbor's vertex off that edge. The walk
    // stops on reaching a, or on the first edge opposite b that segment a–b crosses.
    for (std::size_t step = 0;; ++step) {
        if ((step > 0 && h == first) || step > limit) fail("fan");
        const RCellTriangle& t = doc.CT[h];
        const int pb = posF(t, b), pw = posF(t, w), pz = 3 - pb - pw;
        if (w == a) {
            mark(doc, st, h, a, b, segment);
            return static_cast<int>(ForceResult::Marked);
        }
        if (crosses(doc, a, b, w, t.v[pz]) && t.apex[pb] >= 0) {
            u = t.nbr[pb];
            m = t.apex[pb];
            break;
        }
        if (t.nbr[pz] < 0) return static_cast<int>(ForceResult::NoChange);
        w = t.apex[pz];
        h = t.nbr[pz];
    }
    st.polyg[0].clear();
    st.polyg[1].clear();
    // Polygon index by the side of line a–b a vertex lies on, relative to dir; collinear counts as
    // 0.
    auto side = [&](int v) { return crossAt(doc, b, v, a) * dir < 0.0 ? 1 : 0; };
    {
        const RCellTriangle& t = doc.CT[h];
        const int pb = posF(t, b), f = t.v[(pb + 1) % 3], g = t.v[(pb + 2) % 3];
        st.polyg[side(f)].push_back(across(t, f, (pb + 2) % 3));
        st.polyg[1 - side(f)].push_back(across(t, g, (pb + 1) % 3));
    }
    std::vector<int> crossed{h, u};
    // Walks the channel of crossed triangles. The exit is whichever edge at m the segment crosses,
    // and the other edge at m goes to m's polygon. It fails if m lies on line a–b.
    for (std::size_t step = 0; m != a; ++step) {
        if (step > limit || u < 0 || crossAt(doc, b, m, a) == 0.0) fail("channel");
        const RCellTriangle& t = doc.CT[u];
        const int p = posF(t, m), d = t.v[(p + 1) % 3];
        int on = (p + 1) % 3, entry = (p + 2) % 3;
        if (crosses(doc, a, b, m, d)) std::swap(on, entry);
        st.polyg[side(m)].push_back(across(t, m, entry));
        m = t.apex[on];
        u = t.nbr[on];
        if (u < 0 || m < 0) fail("channel");
        crossed.push_back(u);
    }
    // The last crossed triangle holds a. Each polygon closes with a, joined to its own last
    // vertex, and then b, joined by the segment edge.
    const RCellTriangle e = doc.CT[crossed.back()];
    const int l0 = st.polyg[0].back().vertex, l1 = st.polyg[1].back().vertex;
    st.polyg[0].push_back(across(e, a, posF(e, l1)));
    st.polyg[0].push_back(RPoly{b, -1, -1, segment});
    st.polyg[1].push_back(across(e, a, posF(e, l0)));
    st.polyg[1].push_back(RPoly{b, -1, -1, segment});
    dividePolygon(doc, st, crossed, a, b, dir);
    // After recovery, the midpoint of a–b must lie on a segment edge of a triangle having both a
    // and b.
    const Location loc = WhereIsThisPt(doc, (doc.GP[a].x + doc.GP[b].x) * 0.5, (doc.GP[a].y + doc.GP[b].y) * 0.5);
    if (loc.code != -2 || pos(doc.CT[loc.tri], a) < 0 || pos(doc.CT[loc.tri], b) < 0) {
        messageSink().message("This is never happened.");
        return static_cast<int>(ForceResult::NotFound);
    }
    mark(doc, st, loc.tri, a, b, segment);
    return static_cast<int>(ForceResult::Marked);
}

bool roughMesh(Document& doc, State& st)
{
    // The bounding box covers segment starts, arc division points and line ends. A box of zero
    // width or height fails.
    doc.GP.clear();
    doc.CT.clear();
    doc.Integ1.clear();
    doc.Integ2.clear();
    st.DisCTidx.clear();
    try {
        double xmin = 1e30, ymin = 1e30, xmax = -1e30, ymax = -1e30;
        std::vector<Point2> pts;
        auto widen = [&](double x, double y) {
            xmin = std::min(xmin, x), xmax = std::max(xmax, x), ymin = std::min(ymin, y), ymax = std::max(ymax, y);
        };
        for (const RSegment& s : doc.S) {
            widen(doc.P[s.start].x, doc.P[s.start].y);
            if (isArc(doc, s)) {
                segmentDivisionPoints(doc, s, true, pts);
                for (std::size_t j = 1; j < pts.size(); ++j) widen(pts[j].x, pts[j].y);
            } else {
                widen(doc.P[s.end].x, doc.P[s.end].y);
            }
        }
        const double dx = xmax - xmin, dy = ymax - ymin;
        if (!(dx > 0.0 && dy > 0.0)) fail("flat");
        auto corner = [&](double x, double y) {
            RGridPoint g;
            g.x = x, g.y = y, g.kind = 0, g.attribute = -1, g.source = -1;
            doc.GP.push_back(g);
        };
        // Enclosing triangle. Example: box [0,10]×[0,10] gives corners (5,21), (-6,-0.3),
        // (16,-0.3).
        corner((xmin + xmax) * 0.5, ymin + 2.1 * dy);
        corner(xmin - 0.6 * dx, ymin - 0.03 * dy);
        corner(xmax + 0.6 * dx, ymin - 0.03 * dy);
        doc.CT.push_back(made(0, 1, 2, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0));
        doc.CT[0].key = 0.0;
        st.divmax = 0.0;
        // Spacing between consecutive division points sets divmin, so triangles keyed before the
        // first measurement are not listed.
        st.divmin = 1e35;
        for (int k = 0; k < static_cast<int>(doc.S.size()); ++k) {
            const RSegment& s = doc.S[k];
            const RPoint &A = doc.P[s.start], &B = doc.P[s.end];
            const int n = s.division;
            segmentDivisionPoints(doc, s, true, pts);
            auto spacing = [&](double x, double y, const Point2& from) {
                const double L = std::hypot(x - from.x, y - from.y);
                if (L > st.divmax) st.divmax = L;
                if (L < st.divmin) st.divmin = L;
            };
            auto endPoint = [&](const RPoint& p, int source) {
                // An endpoint reuses an existing point at its place, else is inserted with kind 2
                // and its point index as source.
                const Location loc = WhereIsThisPt(doc, p.x, p.y);
                if (loc.code == 1) return loc.opp;
                int q = -1;
                MeshInsertPoint(doc, st, p.x, p.y, source, 2, p.region, &q);
                return q;
            };
            auto force = [&](int from, int to) {
                if (from >= 0 && to >= 0 && from != to) forceBoundary(doc, st, from, to, 1, k);
            };
            int prev = endPoint(A, s.start), chain = -1;
            if (!s.tag.empty() && prev >= 0) chain = AddIntegTable1(doc, s.tag, -1, prev);
            // A division point that fails to insert is skipped, and the next one is forced from
            // the last point that succeeded.
            for (int j = 1; j <= n - 1; ++j) {
                spacing(pts[j].x, pts[j].y, pts[j - 1]);
                int cur = -1;
                MeshInsertPoint(doc, st, pts[j].x, pts[j].y, -1, 2, s.region, &cur);
                if (cur < 0) continue;
                force(prev, cur);
                if (!s.tag.empty()) chain = AddIntegTable1(doc, s.tag, chain, cur);
                prev = cur;
            }
            spacing(B.x, B.y, pts[std::max(n - 1, 0)]);
            const int cur = endPoint(B, s.end);
            if (!s.tag.empty() && cur >= 0) chain = AddIntegTable1(doc, s.tag, chain, cur);
            force(prev, cur);
        }
        for (int i : st.FixP) MeshInsertPoint(doc, st, doc.P[i].x, doc.P[i].y, i, 3, doc.P[i].region);
        int i = 0;
        // Keeps a triangle whose centroid has an odd enclosePath count. On delete, i stays put
        // because the last triangle moved into it.
        while (i < static_cast<int>(doc.CT.size())) {
            const RCellTriangle& t = doc.CT[i];
            const double gx = (doc.GP[t.v[0]].x + doc.GP[t.v[1]].x + doc.GP[t.v[2]].x) / 3.0;
            const double gy = (doc.GP[t.v[0]].y + doc.GP[t.v[1]].y + doc.GP[t.v[2]].y) / 3.0;
            if (enclosePath(doc, gx, gy) & 1)
                ++i;
            else
                deleteTriangle(doc, st, i);
        }
    } catch (const MeshFailure&) {
        return false;
    }
    return true;
}

// Forwards keep the same rules: unlist before re-keying, push then flip.
void keyTriangle(Document& doc, State& st, int t) { keyIt(doc, st, t); }
void unlistTriangle(Document& doc, State& st, int t) { unlist(doc, st, t); }
void pushTstack(Document& doc, State& st, int t) { push(doc, st, t); }
void flipFromStack(Document& doc, State& st) { swapTriangle(doc, st); }
void linkTriangle(Document& doc, int t) { linkNextTriangle(doc, t); }

}  // namespace quav::reference
