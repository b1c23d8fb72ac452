#include "mesh/kernel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "geometry/outlines.h"
#include "geometry/predicates.h"
#include "mesh/locate.h"

namespace quav {

using mesh_detail::cross;
using mesh_detail::orient;
using mesh_detail::orientXY;
using mesh_detail::hasArea;
using mesh_detail::AreaRule;
using mesh_detail::areaRule;
using mesh_detail::keepsAreaXY;

namespace {

[[noreturn]] void fail(const char* what) { throw MeshFailure(what); }

RCellTriangle& triangle(Document& doc, int t)
{
    if (t < 0 || t >= static_cast<int>(doc.CT.size())) fail("triangle index out of range");
    return doc.CT[t];
}

int positionOrFail(const RCellTriangle& tri, int v)
{
    const int p = vertexPosition(tri, v);
    if (p < 0) fail("linked triangle does not hold the expected vertex");
    return p;
}

// In the outside triangle `x` (if any), the link across the edge whose far vertex in x is
// `oldApex` now leads to `newNbr`, whose vertex opposite that edge is `newApex`.
void relink(Document& doc, int x, int oldApex, int newApex, int newNbr)
{
    if (x < 0) return;
    RCellTriangle& r = triangle(doc, x);
    const int p = positionOrFail(r, oldApex);
    r.apex[p] = newApex;
    r.nbr[p] = newNbr;
}

// unlistTriangle for a triangle index known to be valid.
inline void unlist(Document& doc, MeshContext& mc, int t)
{
    const RCellTriangle& r = doc.CT[t];
    if (r.worstEdge != -1) mc.DisCTidx.remove(t, r.key);
}

// Keys put off. A triangle made or rewritten by a split or a flip is often rewritten again
// by the next flip before the flips end, and its key only matters once they have. Such a
// triangle enters DisCTidx at once, taking the place in the order of entry that its key
// would have taken, but with a stand-in key (and worst edge) that no real one equals; the
// key is computed when swapTriangle has no flip left, from the same corners, apexes and
// segments (nothing else changes a triangle between its last rewrite and then), and the
// entry is then keyed or taken out. An entry rewritten meanwhile has a newer stamp, so
// the older note is passed over.
constexpr double kPendingKey = -1.0;  // keys are roots of ratios: never negative
constexpr int kPendingEdge = 3;

void notePendingKey(MeshContext& mc, int t, int64_t stamp) { mc.pendingKeys.emplace_back(t, stamp); }

inline void deferKey(Document& doc, MeshContext& mc, int t)
{
    RCellTriangle& r = doc.CT[t];
    r.key = kPendingKey;
    r.worstEdge = kPendingEdge;
    const int64_t stamp = mc.DisCTidx.add(t, kPendingKey);
    // Over a whole phase the owed keys are found in CT instead of a list that would grow
    // with every flip.
    if (!mc.keysDeferred) notePendingKey(mc, t, stamp);
}

// Computes the key triangle t owes (it must owe one).
void settleKey(Document& doc, MeshContext& mc, int t)
{
    const TriangleQuality q = getMaxAngle(doc, mc, t);
    RCellTriangle& r = doc.CT[t];
    r.key = q.key;
    r.worstEdge = q.edge;
    if (q.edge == -1)
        mc.DisCTidx.remove(t, kPendingKey);
    else
        mc.DisCTidx.setKey(t, q.key);
}

void settleKeyIfOwed(Document& doc, MeshContext& mc, int t)
{
    if (t >= 0 && t < static_cast<int>(doc.CT.size()) && doc.CT[t].worstEdge == kPendingEdge) settleKey(doc, mc, t);
}

void settleKeys(Document& doc, MeshContext& mc)
{
    for (const auto& [t, stamp] : mc.pendingKeys)
        if (mc.DisCTidx.stampOf(t) == stamp) settleKey(doc, mc, t);
    mc.pendingKeys.clear();
}

// Pushes, keys and lists a triangle just made or rewritten, in the kernel's fixed order.
void finishTriangle(Document& doc, MeshContext& mc, int t)
{
    verifyTriangleArea(doc, mc, t);
    mc.pushTstack(t, doc.CT.size());
    deferKey(doc, mc, t);
}

// A triangle a-b-n of a split, n the new point: its edges at n are new (no segment), the
// edge a-b keeps `segment`; orientation and marker come from `from`, the triangle split.
RCellTriangle splitChild(const RCellTriangle& from, int a, int b, int n, const std::array<int, 3>& nbr,
                         const std::array<int, 3>& apex, int segment)
{
    RCellTriangle r;
    r.v[0] = a, r.v[1] = b, r.v[2] = n;
    r.nbr[0] = nbr[0], r.nbr[1] = nbr[1], r.nbr[2] = nbr[2];
    r.apex[0] = apex[0], r.apex[1] = apex[1], r.apex[2] = apex[2];
    r.seg[0] = -1, r.seg[1] = -1, r.seg[2] = segment;
    r.orient = from.orient;
    r.marker = from.marker;
    return r;
}

// The orientation flag that the corners give: 1 clockwise, -1 otherwise.
int turnFlag(const Document& doc, const int (&v)[3])
{
    return orient(doc.GP[v[0]], doc.GP[v[1]], doc.GP[v[2]]) < 0.0 ? 1 : -1;
}

// Edge k of a triangle runs from corner kNext[k] to corner kAfter[k].
constexpr int kNext[3] = {1, 2, 0};
constexpr int kAfter[3] = {2, 0, 1};

}  // namespace

// ---------------------------------------------------------------------------------------
// Records

int appendTriangle(Document& doc, MeshContext& mc, const RCellTriangle& rec)
{
    const int t = static_cast<int>(doc.CT.size());
    doc.CT.push_back(rec);
    mc.index.addTriangle(t, rec.v);
    if (mc.ringChanges) mc.ringChanges->insert(mc.ringChanges->end(), rec.v, rec.v + 3);
    return t;
}

void setTriangle(Document& doc, MeshContext& mc, int tri, const RCellTriangle& rec)
{
    RCellTriangle& slot = triangle(doc, tri);
    if (mc.ringChanges) {
        mc.ringChanges->insert(mc.ringChanges->end(), slot.v, slot.v + 3);
        mc.ringChanges->insert(mc.ringChanges->end(), rec.v, rec.v + 3);
    }
    slot = rec;
    mc.index.setTriangle(tri, rec.v);
}

void clearMesh(Document& doc, MeshContext& mc)
{
    doc.GP.clear();
    doc.CT.clear();
    doc.Integ1.clear();
    doc.Integ2.clear();
    mc.reset(doc);
    mc.hintTriangle = -1;
    mc.ringChanges = nullptr;
}

int appendGridPoint(Document& doc, MeshContext& mc, const RGridPoint& rec)
{
    if (doc.GP.size() >= mc.gridPointLimit) throw MeshRefusal(tooManyGridPointsText(mc.gridPointLimit));
    const int i = static_cast<int>(doc.GP.size());
    doc.GP.push_back(rec);
    mc.mostGridPoints = std::max(mc.mostGridPoints, doc.GP.size());
    mc.index.addPoint(i, rec.x, rec.y);
    mc.outlineOf.resize(doc.GP.size(), MeshContext::kOutlineUnknown);
    mc.outlineOf[i] = MeshContext::kOutlineUnknown;
    return i;
}

void moveGridPoint(Document& doc, MeshContext& mc, int i, double x, double y)
{
    if (mc.keysDeferred && i >= 0 && i < static_cast<int>(doc.GP.size())) {
        std::vector<int> fan;
        mc.index.trianglesOf(doc.CT, i, fan);
        for (int t : fan) settleKeyIfOwed(doc, mc, t);
    }
    moveGridPointAndRekey(doc, mc, i, x, y);
}

void moveGridPointAndRekey(Document& doc, MeshContext& mc, int i, double x, double y)
{
    doc.GP.at(i).x = x;
    doc.GP[i].y = y;
    mc.index.movePoint(i, x, y);
    if (mc.border.touches(i)) mc.border.invalidate();
}

void renumberGridPoint(Document& doc, MeshContext& mc, int from, int to)
{
    mc.index.movePointInto(from, to, doc.CT);
    mc.border.invalidate();
    if (from < static_cast<int>(mc.outlineOf.size())) {
        if (to < from) mc.outlineOf[to] = mc.outlineOf[from];
        mc.outlineOf.resize(from);
    }
}

void verifyTriangleAreaNow(const Document& doc, int tri)
{
    const RCellTriangle& r = doc.CT.at(tri);
    if (!hasArea(doc, doc.GP[r.v[0]], doc.GP[r.v[1]], doc.GP[r.v[2]]))
        fail("a triangle without area was made after the rough mesh");
}

int firstTriangleOf(const Document& doc, MeshContext& mc, int v)
{
    mc.index.sync(doc);
    return mc.index.firstTriangleOf(doc.CT, v);
}

// ---------------------------------------------------------------------------------------
// Quality key and the ordered list

TriangleQuality getMaxAngle(const Document& doc, const MeshContext& mc, int tri)
{
    const RCellTriangle& r = doc.CT.at(tri);
    const RGridPoint& p0 = doc.GP[r.v[0]];
    const RGridPoint& p1 = doc.GP[r.v[1]];
    const RGridPoint& p2 = doc.GP[r.v[2]];
    TriangleQuality q;
    // side2[k]: squared length of edge k, from v[k+1] to v[k+2]. The squared distance is
    // the same number whichever end it is measured from, so sharing it changes nothing.
    const double side2[3] = {(p1.x - p2.x) * (p1.x - p2.x) + (p1.y - p2.y) * (p1.y - p2.y),
                             (p2.x - p0.x) * (p2.x - p0.x) + (p2.y - p0.y) * (p2.y - p0.y),
                             (p0.x - p1.x) * (p0.x - p1.x) + (p0.y - p1.y) * (p0.y - p1.y)};
    // ratio2[k]: the shorter of the other two sides (v[k+2]'s, then v[k+1]'s) over side k.
    const double ratio2[3] = {std::min(side2[2], side2[1]) / side2[0], std::min(side2[0], side2[2]) / side2[1],
                              std::min(side2[1], side2[0]) / side2[2]};
    // The key is the root of the smallest squared ratio, the edge the first in order whose
    // ratio's root equals it. Roots of squared ratios more than 1e-15 apart (relative)
    // differ by more than rounding, so only the nearest rivals need a root of their own.
    bool open[3];
    int best = -1;
    for (int k = 0; k < 3; ++k) {
        open[k] = r.apex[k] >= 0 && r.seg[k] == -1;
        if (!open[k] || std::isnan(ratio2[k])) continue;
        if (best < 0 || ratio2[k] < ratio2[best]) best = k;
    }
    if (best >= 0) {
        const double root = std::sqrt(ratio2[best]);
        if (root < q.key) {
            q.key = root;
            q.edge = best;
            for (int k = 0; k < best; ++k)
                if (open[k] && ratio2[k] <= ratio2[best] * (1.0 + 1e-15) && std::sqrt(ratio2[k]) == root) {
                    q.edge = k;
                    break;
                }
        }
    }
    if (q.edge >= 0) {
        // sqrt(side) < shortest, decided without the root when the squares differ by more
        // than rounding can bridge (the root is correctly rounded and monotonic).
        const double side = side2[q.edge], shortest = 1.5 * mc.divmin, bound = shortest * shortest;
        const bool shorter = side < bound * (1.0 - 1e-12)   ? true
                             : side > bound * (1.0 + 1e-12) ? false
                                                            : std::sqrt(side) < shortest;
        if (shorter) q.edge = -1;
    }
    return q;
}

void addTriangleSeq(const Document& doc, MeshContext& mc, int tri)
{
    mc.DisCTidx.add(tri, doc.CT.at(tri).key);
}

void delTriangleSeq(const Document& doc, MeshContext& mc, int tri)
{
    mc.DisCTidx.remove(tri, doc.CT.at(tri).key);
}

void changeTriangleSeq(MeshContext& mc, int from, int to) { mc.DisCTidx.rename(from, to); }

void unlistTriangle(Document& doc, MeshContext& mc, int tri)
{
    triangle(doc, tri);  // MeshFailure for an index out of range
    unlist(doc, mc, tri);
}

void rekeyTriangles(Document& doc, MeshContext& mc, const std::vector<int>& tris)
{
    for (int t : tris) {
        triangle(doc, t);
        unlist(doc, mc, t);
        if (mc.keysDeferred)
            deferKey(doc, mc, t);
        else
            keyTriangle(doc, mc, t);
        mc.pushTstack(t, doc.CT.size());
    }
}

void beginDeferredKeys(Document& doc, MeshContext& mc)
{
    if (!mc.pendingKeys.empty()) settleKeys(doc, mc);
    mc.keysDeferred = true;
}

void settleDeferredKeys(Document& doc, MeshContext& mc)
{
    mc.keysDeferred = false;
    if (!mc.pendingKeys.empty()) settleKeys(doc, mc);
    for (int t = 0; t < static_cast<int>(doc.CT.size()); ++t)
        if (doc.CT[t].worstEdge == kPendingEdge) settleKey(doc, mc, t);
}

void keyTriangle(Document& doc, MeshContext& mc, int tri)
{
    if (mc.keysDeferred) {
        triangle(doc, tri);  // the same failure for an index out of range
        deferKey(doc, mc, tri);
        return;
    }
    const TriangleQuality q = getMaxAngle(doc, mc, tri);
    RCellTriangle& r = triangle(doc, tri);
    r.key = q.key;
    r.worstEdge = q.edge;
    if (q.edge != -1) addTriangleSeq(doc, mc, tri);
}

// ---------------------------------------------------------------------------------------
// Deletion and links

void deleteTriangle(Document& doc, MeshContext& mc, int tri)
{
    if (!mc.pendingKeys.empty()) settleKeys(doc, mc);
    // The neighbours' links to `tri` open, which changes their keys: those they owe are
    // owed as they were before.
    for (int k = 0; k < 3; ++k) settleKeyIfOwed(doc, mc, triangle(doc, tri).nbr[k]);
    const int last = static_cast<int>(doc.CT.size()) - 1;
    RCellTriangle& t = triangle(doc, tri);
    mc.index.removeTriangle(tri, t.nbr, doc.CT);
    mc.border.invalidate();
    if (t.worstEdge != -1) delTriangleSeq(doc, mc, tri);
    if (last != tri && doc.CT[last].worstEdge != -1) changeTriangleSeq(mc, last, tri);
    for (int k = 0; k < 3; ++k) {
        const int u = doc.CT[tri].nbr[k];
        if (u < 0) continue;
        RCellTriangle& r = triangle(doc, u);
        const int p = positionOrFail(r, doc.CT[tri].apex[k]);
        r.nbr[p] = -1;
        r.apex[p] = -1;
    }
    for (int k = 0; k < 3; ++k) {
        const int u = doc.CT[last].nbr[k];
        if (u < 0) continue;
        RCellTriangle& r = triangle(doc, u);
        const int p = positionOrFail(r, doc.CT[last].apex[k]);
        if (r.nbr[p] != -1) r.nbr[p] = tri;
    }
    for (auto& outline : mc.polyg)
        for (RPoly& e : outline)
            if (e.nbr == last) e.nbr = tri;
    doc.CT[tri] = doc.CT[last];
    doc.CT.pop_back();
    if (mc.hintTriangle == last) mc.hintTriangle = tri;
    if (mc.hintTriangle >= static_cast<int>(doc.CT.size())) mc.hintTriangle = -1;
}

void linkNextTriangle(Document& doc, MeshContext& mc, int tri)
{
    (void)mc;
    const RCellTriangle t = triangle(doc, tri);
    for (int k = 0; k < 3; ++k) {
        if (t.nbr[k] < 0) continue;
        relink(doc, t.nbr[k], t.apex[k], t.v[k], tri);
    }
}

// ---------------------------------------------------------------------------------------
// Flips

namespace {

// The flip test of edge k of triangle t (see searchPoint): the vertex across, or -1.
// `margin` chooses how far inside the circumcircle the far vertex must lie.
// The new diagonal e-d must separate a and b strictly, or the flip would make a triangle
// of zero or negative area; with `keepArea` both new triangles must also have area
// (hasArea). For a degenerate triangle this leaves only the edge that holds its third
// corner.
bool separatesStrictly(const Document& doc, const RGridPoint& e, const RGridPoint& d, const RGridPoint& a,
                       const RGridPoint& b, const AreaRule& area)
{
    const double sa = orient(e, d, a), sb = orient(e, d, b);
    if (!((sa > 0.0 && sb < 0.0) || (sa < 0.0 && sb > 0.0))) return false;
    return keepsAreaXY(doc, area, sa, e, d, a.x, a.y) && keepsAreaXY(doc, area, sb, e, d, b.x, b.y);
}

int flipApex(const Document& doc, const RCellTriangle& t, int k, const AreaRule& area,
             FlipMargin margin = FlipMargin::OfTheCircle)
{
    const int apex = t.apex[k];
    if (t.seg[k] != -1 || t.nbr[k] < 0 || apex < 0) return -1;
    const RGridPoint& a = doc.GP[t.v[kNext[k]]];
    const RGridPoint& b = doc.GP[t.v[kAfter[k]]];
    const RGridPoint& e = doc.GP[t.v[k]];
    const RGridPoint& d = doc.GP[apex];
    const double bx = b.x - a.x, by = b.y - a.y;
    const double ex = e.x - a.x, ey = e.y - a.y;
    const double det = cross(bx, by, ex, ey);
    if (det != 0.0) {
        const double b2 = bx * bx + by * by, e2 = ex * ex + ey * ey;
        const double ux = (b2 * ey - by * e2) * 0.5 / det;
        const double uy = (e2 * bx - b2 * ex) * 0.5 / det;
        const double r2 = ux * ux + uy * uy;
        const double dx = d.x - (a.x + ux), dy = d.y - (a.y + uy);
        if (margin == FlipMargin::OfTheCircle) {
            if (dx * dx + dy * dy > 0.99999 * r2) return -1;
        } else if (dx * dx + dy * dy > r2 - 1e-5 * std::min(r2, b2) - 1e-12 * r2) {
            return -1;
        }
    }
    return separatesStrictly(doc, e, d, a, b, area) ? apex : -1;
}

// The second half of flipApex alone, for a far vertex known to lie inside the circle by
// the margin: whether the new diagonal separates the edge's ends.
int flipApexInside(const Document& doc, const RCellTriangle& t, int k, const AreaRule& area)
{
    const int apex = t.apex[k];
    if (t.seg[k] != -1 || t.nbr[k] < 0 || apex < 0) return -1;
    return separatesStrictly(doc, doc.GP[t.v[k]], doc.GP[apex], doc.GP[t.v[kNext[k]]], doc.GP[t.v[kAfter[k]]], area)
               ? apex
               : -1;
}

}  // namespace

FlipTest searchPoint(const Document& doc, int vertex, int tri, bool keepArea)
{
    const RCellTriangle& t = doc.CT.at(tri);
    const int k = vertexPosition(t, vertex);
    if (k < 0) fail("flip test of a vertex the triangle does not have");
    FlipTest f;
    f.nbr = t.nbr[k];
    f.apex = flipApex(doc, t, k, AreaRule{keepArea, 0.0});
    return f;
}

namespace {

// Writes the corners, links and segments of triangle `tri` as setTriangle does with a
// whole record (key, worst edge and marker are left as they are), without the index.
void writeTriangle(Document& doc, MeshContext& mc, int tri, int v0, int v1, int v2, int n0, int n1, int n2, int a0,
                   int a1, int a2, int s0, int s1, int s2, int orientation)
{
    RCellTriangle& slot = doc.CT[tri];
    if (mc.ringChanges) {
        const int v[3] = {v0, v1, v2};
        mc.ringChanges->insert(mc.ringChanges->end(), slot.v, slot.v + 3);
        mc.ringChanges->insert(mc.ringChanges->end(), v, v + 3);
    }
    slot.v[0] = v0, slot.v[1] = v1, slot.v[2] = v2;
    slot.nbr[0] = n0, slot.nbr[1] = n1, slot.nbr[2] = n2;
    slot.apex[0] = a0, slot.apex[1] = a1, slot.apex[2] = a2;
    slot.seg[0] = s0, slot.seg[1] = s1, slot.seg[2] = s2;
    slot.orient = orientation;
}

void flip(Document& doc, MeshContext& mc, int tIndex, int j)
{
    ++mc.flips;
    const RCellTriangle& t = doc.CT[tIndex];
    const int i1 = kNext[j], i2 = kAfter[j];
    const int o = t.v[j], e1 = t.v[i1], e2 = t.v[i2];
    const int uIndex = t.nbr[j];
    const RCellTriangle& u = triangle(doc, uIndex);
    const int k1 = positionOrFail(u, e1), k2 = positionOrFail(u, e2);
    const int q = u.v[3 - k1 - k2];
    // What the two new triangles take over from t and u, read before anything is written.
    const int tn1 = t.nbr[i1], ta1 = t.apex[i1], ts1 = t.seg[i1];
    const int tn2 = t.nbr[i2], ta2 = t.apex[i2], ts2 = t.seg[i2];
    const int un1 = u.nbr[k1], ua1 = u.apex[k1], us1 = u.seg[k1];
    const int un2 = u.nbr[k2], ua2 = u.apex[k2], us2 = u.seg[k2];
    const int turn = t.orient;

    unlist(doc, mc, tIndex);
    unlist(doc, mc, uIndex);

    relink(doc, tn1, ta1, q, uIndex);
    relink(doc, tn2, ta2, q, tIndex);
    relink(doc, un1, ua1, o, uIndex);
    relink(doc, un2, ua2, o, tIndex);

    // Both new triangles turn the way t did; a flat t has no turn of its own, so then they
    // take the one their corners give.
    const bool flat = orient(doc.GP[o], doc.GP[e1], doc.GP[e2]) == 0.0;
    writeTriangle(doc, mc, uIndex, q, e2, o, tn1, tIndex, un1, ta1, e1, ua1, ts1, -1, us1,
                  flat ? turnFlag(doc, {q, e2, o}) : turn);
    writeTriangle(doc, mc, tIndex, e1, q, o, uIndex, tn2, un2, e2, ta2, ua2, -1, ts2, us2,
                  flat ? turnFlag(doc, {e1, q, o}) : turn);
    mc.index.flipEdge(tIndex, uIndex, o, e1, e2, q);
    verifyTriangleArea(doc, mc, uIndex);
    verifyTriangleArea(doc, mc, tIndex);
    deferKey(doc, mc, uIndex);
    deferKey(doc, mc, tIndex);

    mc.pushTstack(uIndex, doc.CT.size());
}

}  // namespace

namespace {

// A screen in front of flipApex for the kernel's own margin: the circumcircle of t is
// computed once, in the frame of its edge 0, and a far vertex that lies outside it by more
// than 1e-7 of the squared radius is outside by the margin in every edge's own frame too;
// one that lies inside it by more than the margin and 1e-7 is inside by the margin in
// every frame, and only the second half of the test (does the new diagonal separate the
// edge's ends) is left. The frames' circles differ by rounding only, at most about
// 1e-16 / sin(angle) of the radius, so the screen is used only for a triangle whose every
// angle has a sine of 1e-6 or more; it never changes a decision, it only spares circles.
class CircleScreen {
public:
    CircleScreen(const Document& doc, const RCellTriangle& t)
    {
        const RGridPoint& a = doc.GP[t.v[1]];
        const RGridPoint& b = doc.GP[t.v[2]];
        const RGridPoint& e = doc.GP[t.v[0]];
        const double bx = b.x - a.x, by = b.y - a.y;
        const double ex = e.x - a.x, ey = e.y - a.y;
        const double det = cross(bx, by, ex, ey);
        const double b2 = bx * bx + by * by, e2 = ex * ex + ey * ey;
        const double f2 = (e.x - b.x) * (e.x - b.x) + (e.y - b.y) * (e.y - b.y);
        const double widest = std::max({b2 * e2, b2 * f2, e2 * f2});
        if (!(det * det >= 1e-12 * widest)) return;
        // One reciprocal for both coordinates: a rounding more, far inside the 1e-7.
        const double half = 0.5 / det;
        const double ux = (b2 * ey - by * e2) * half;
        const double uy = (e2 * bx - b2 * ex) * half;
        cx_ = a.x + ux;
        cy_ = a.y + uy;
        r2_ = ux * ux + uy * uy;
        usable_ = std::isfinite(r2_);
    }
    // Where the far vertex across edge k lies: 1 outside the circle by the margin (it
    // stays), -1 inside it by the margin, 0 when the screen cannot tell.
    int side(const Document& doc, const RCellTriangle& t, int k) const
    {
        if (!usable_ || t.apex[k] < 0) return 0;
        const RGridPoint& d = doc.GP[t.apex[k]];
        const double dx = d.x - cx_, dy = d.y - cy_;
        const double d2 = dx * dx + dy * dy;
        return d2 > (0.99999 + 1e-7) * r2_ ? 1 : d2 < (0.99999 - 1e-7) * r2_ ? -1 : 0;
    }

private:
    bool usable_ = false;
    double cx_ = 0.0, cy_ = 0.0, r2_ = 0.0;
};

}  // namespace

void swapTriangle(Document& doc, MeshContext& mc)
{
    const AreaRule area = areaRule(mc);
    const std::size_t limit = mc.flipLimit(doc.CT.size());
    std::size_t steps = 0;
    while (!mc.Tstack.empty()) {
        if (++steps > limit) fail("edge flips passed their bound");
        const int t = mc.Tstack.back();
        if (t < 0 || t >= static_cast<int>(doc.CT.size())) fail("flip stack holds a triangle that does not exist");
        bool flipped = false;
        const RCellTriangle& r = doc.CT[t];
        if (mc.flipMargin == FlipMargin::OfTheCircle) {
            const CircleScreen screen(doc, r);
            for (int j = 0; j < 3 && !flipped; ++j) {
                if (r.seg[j] != -1 || r.nbr[j] < 0) continue;
                const int side = screen.side(doc, r, j);
                if (side > 0) continue;
                if ((side < 0 ? flipApexInside(doc, r, j, area) : flipApex(doc, r, j, area)) >= 0) {
                    flip(doc, mc, t, j);
                    flipped = true;
                }
            }
        } else {
            for (int j = 0; j < 3 && !flipped; ++j) {
                if (flipApex(doc, r, j, area, mc.flipMargin) >= 0) {
                    flip(doc, mc, t, j);
                    flipped = true;
                }
            }
        }
        if (!flipped) mc.Tstack.pop_back();
    }
    if (!mc.keysDeferred) settleKeys(doc, mc);
}

// ---------------------------------------------------------------------------------------
// Insertion

namespace {

// The triangle (a, b, new point) turns the same way as the triangle it is cut from, whose
// turn is `parent` (a cross product, never 0 for a proper triangle), and with `keepArea`
// has area.
bool keepsTurn(const Document& doc, int a, int b, double x, double y, double parent, const AreaRule& area)
{
    const double turn = orientXY(doc.GP[a], doc.GP[b], x, y);
    if (!((turn > 0.0 && parent > 0.0) || (turn < 0.0 && parent < 0.0))) return false;
    return keepsAreaXY(doc, area, turn, doc.GP[a], doc.GP[b], x, y);
}

double turnOf(const Document& doc, const RCellTriangle& t)
{
    return orient(doc.GP[t.v[0]], doc.GP[t.v[1]], doc.GP[t.v[2]]);
}

// Whether the split that `loc` asks for (code 0 or 2) makes only triangles that turn the
// way their parent turns; an edge split also needs the triangle across the edge.
bool splitIsSound(const Document& doc, const PointLocation& loc, double x, double y, const AreaRule& area)
{
    if (loc.code == kLocInside) {
        const RCellTriangle& t = doc.CT[loc.tri];
        const double turn = turnOf(doc, t);
        for (int k = 0; k < 3; ++k)
            if (!keepsTurn(doc, t.v[k], t.v[(k + 1) % 3], x, y, turn, area)) return false;
        return true;
    }
    if (loc.code != kLocOnEdge || loc.nbr < 0) return false;
    const RCellTriangle& t = doc.CT[loc.tri];
    const double turnT = turnOf(doc, t), turnU = turnOf(doc, doc.CT[loc.nbr]);
    const int i = vertexPosition(t, loc.opp);
    const int e1 = t.v[(i + 1) % 3], e2 = t.v[(i + 2) % 3];
    return keepsTurn(doc, e2, loc.opp, x, y, turnT, area) && keepsTurn(doc, loc.opp, e1, x, y, turnT, area) &&
           keepsTurn(doc, e1, loc.apex, x, y, turnU, area) && keepsTurn(doc, loc.apex, e2, x, y, turnU, area);
}

// One triangle into three: the new point n joins the corners of t.
void splitTriangle(Document& doc, MeshContext& mc, int tIndex, int n)
{
    const RCellTriangle t = doc.CT[tIndex];
    const int m = static_cast<int>(doc.CT.size());
    relink(doc, t.nbr[0], t.apex[0], n, m + 1);
    relink(doc, t.nbr[1], t.apex[1], n, tIndex);
    relink(doc, t.nbr[2], t.apex[2], n, m);

    const int w0 = t.v[0], w1 = t.v[1], w2 = t.v[2];
    finishTriangle(doc, mc, appendTriangle(doc, mc, splitChild(t, w0, w1, n, {m + 1, tIndex, t.nbr[2]},
                                                               {w2, w2, t.apex[2]}, t.seg[2])));
    finishTriangle(doc, mc, appendTriangle(doc, mc, splitChild(t, w1, w2, n, {tIndex, m, t.nbr[0]},
                                                               {w0, w0, t.apex[0]}, t.seg[0])));
    unlist(doc, mc, tIndex);
    setTriangle(doc, mc, tIndex, splitChild(t, w2, w0, n, {m, m + 1, t.nbr[1]}, {w1, w1, t.apex[1]}, t.seg[1]));
    finishTriangle(doc, mc, tIndex);
}

// Two triangles into four: n on the edge of t opposite its vertex o, u across that edge.
// The two halves of the split edge carry `halfSeg` (-1 for an inner edge, the segment when
// a boundary edge between two triangles is split).
void splitEdge(Document& doc, MeshContext& mc, int tIndex, int o, int uIndex, int n, int halfSeg = -1)
{
    const RCellTriangle t = doc.CT[tIndex];
    const RCellTriangle u = triangle(doc, uIndex);
    const int i = positionOrFail(t, o), i1 = (i + 1) % 3, i2 = (i + 2) % 3;
    const int e1 = t.v[i1], e2 = t.v[i2];
    const int k2 = positionOrFail(u, e2), k1 = positionOrFail(u, e1);
    const int q = u.v[3 - k1 - k2];
    const int m = static_cast<int>(doc.CT.size());

    relink(doc, t.nbr[i1], t.apex[i1], n, m);
    relink(doc, t.nbr[i2], t.apex[i2], n, tIndex);
    relink(doc, u.nbr[k2], u.apex[k2], n, m + 1);
    relink(doc, u.nbr[k1], u.apex[k1], n, uIndex);

    RCellTriangle m0 = splitChild(t, e2, o, n, {tIndex, uIndex, t.nbr[i1]}, {e1, q, t.apex[i1]}, t.seg[i1]);
    RCellTriangle m1 = splitChild(u, e1, q, n, {uIndex, tIndex, u.nbr[k2]}, {e2, o, u.apex[k2]}, u.seg[k2]);
    RCellTriangle tt = splitChild(t, o, e1, n, {m + 1, m, t.nbr[i2]}, {q, e2, t.apex[i2]}, t.seg[i2]);
    RCellTriangle uu = splitChild(u, q, e2, n, {m, m + 1, u.nbr[k1]}, {o, e1, u.apex[k1]}, u.seg[k1]);
    m0.seg[1] = m1.seg[1] = tt.seg[0] = uu.seg[0] = halfSeg;  // the halves of the edge e1-e2
    finishTriangle(doc, mc, appendTriangle(doc, mc, m0));
    finishTriangle(doc, mc, appendTriangle(doc, mc, m1));
    unlist(doc, mc, tIndex);
    setTriangle(doc, mc, tIndex, tt);
    finishTriangle(doc, mc, tIndex);
    unlist(doc, mc, uIndex);
    setTriangle(doc, mc, uIndex, uu);
    finishTriangle(doc, mc, uIndex);
}

// One triangle into two: n on the edge of t opposite its vertex o, an edge of the mesh's
// border that lies on segment `seg`; both halves keep it.
void splitBorderEdge(Document& doc, MeshContext& mc, int tIndex, int o, int n, int seg)
{
    const RCellTriangle t = doc.CT[tIndex];
    const int i = positionOrFail(t, o), i1 = (i + 1) % 3, i2 = (i + 2) % 3;
    const int e1 = t.v[i1], e2 = t.v[i2];
    const int m = static_cast<int>(doc.CT.size());

    relink(doc, t.nbr[i1], t.apex[i1], n, m);
    relink(doc, t.nbr[i2], t.apex[i2], n, tIndex);

    RCellTriangle m0 = splitChild(t, e2, o, n, {tIndex, -1, t.nbr[i1]}, {e1, -1, t.apex[i1]}, t.seg[i1]);
    RCellTriangle tt = splitChild(t, o, e1, n, {-1, m, t.nbr[i2]}, {-1, e2, t.apex[i2]}, t.seg[i2]);
    m0.seg[1] = tt.seg[0] = seg;
    finishTriangle(doc, mc, appendTriangle(doc, mc, m0));
    unlist(doc, mc, tIndex);
    setTriangle(doc, mc, tIndex, tt);
    finishTriangle(doc, mc, tIndex);
}

// Triangles searched around a new point for a corner whose outline is known.
constexpr std::size_t kOutlineSearch = 4096;

// The outline known at a corner of a triangle near `tri` in the same face of the figure:
// the triangles reached from it without crossing an edge that lies on a segment (every
// sub-edge is such an edge while faces follow the segments, so they all lie in one face),
// nearest first, at most kOutlineSearch of them. Along a finely divided side, whose rough
// mesh triangles have only boundary points for corners, a point placed before is a few
// triangles away: one walk around the outlines for a stretch of points instead of one
// per point.
int outlineInFace(const Document& doc, MeshContext& mc, int tri)
{
    auto& search = mc.faceSearch;
    if (search.stamp.size() < doc.CT.size()) search.stamp.resize(doc.CT.size(), 0);
    if (++search.round == 0) {
        std::fill(search.stamp.begin(), search.stamp.end(), 0);
        search.round = 1;
    }
    search.queue.clear();
    search.queue.push_back(tri);
    search.stamp[tri] = search.round;
    for (std::size_t next = 0; next < search.queue.size(); ++next) {
        const RCellTriangle& t = doc.CT[search.queue[next]];
        const int o = mc.knownOutline(t);
        if (o != MeshContext::kOutlineUnknown) return o;
        for (int k = 0; k < 3; ++k) {
            const int u = t.nbr[k];
            if (u < 0 || t.seg[k] >= 0 || search.stamp[u] == search.round) continue;
            if (search.queue.size() == kOutlineSearch) return MeshContext::kOutlineUnknown;
            search.stamp[u] = search.round;
            search.queue.push_back(u);
        }
    }
    return MeshContext::kOutlineUnknown;
}

// The innermost outline around a generated point at (x, y) that goes into triangle `tri`
// (and `nbr` across the edge it lies on): known at a corner of theirs or of a triangle
// near them in the same face, else asked.
int outlineOfNewPoint(const Document& doc, MeshContext& mc, int tri, int nbr, double x, double y)
{
    int o = MeshContext::kOutlineUnknown;
    if (mc.facesFollowSegments) {
        o = mc.knownOutline(doc.CT[tri]);
        if (o == MeshContext::kOutlineUnknown && nbr >= 0) o = mc.knownOutline(doc.CT[nbr]);
        if (o == MeshContext::kOutlineUnknown) o = outlineInFace(doc, mc, tri);
    }
    if (o == MeshContext::kOutlineUnknown) {
        if (mc.outlines.size() != doc.O.size()) mc.outlines = OutlineLoops(doc);
        ++mc.outlinesAsked;
        o = mc.outlines.innermostOutline(doc, x, y);
    }
    return o;
}

}  // namespace

InsertResult insertGridPoint(Document& doc, MeshContext& mc, double x, double y, int source,
                             int kind, int attribute)
{
    mc.Tstack.clear();
    const PointLocation loc = WhereIsThisPt(doc, mc, x, y);
    InsertResult res;
    if (loc.code == kLocCoincident) {
        res.point = loc.opp;
        return res;
    }
    if (loc.code != kLocInside && loc.code != kLocOnEdge) return res;

    // The location rule takes a point within GridEpsilon of an edge onto that edge, so a
    // split can come out flat or turned over (a boundary point next to a corner of the
    // enclosing triangle, three collinear boundary points). Such a point is placed by its
    // exact position instead; only when that split too would be unsound is it refused.
    PointLocation place = loc;
    if (!splitIsSound(doc, place, x, y, areaRule(mc))) {
        place = mesh_detail::exactPlace(doc, mc, x, y, loc.tri);
        if (!splitIsSound(doc, place, x, y, areaRule(mc))) return res;
    }

    RGridPoint p;
    p.x = x;
    p.y = y;
    p.source = source;
    p.kind = kind;
    p.selected = 1;
    p.attribute = attribute;
    int outline = MeshContext::kOutlineUnknown;
    if (source < 0 && kind != 2) {
        outline = outlineOfNewPoint(doc, mc, place.tri, place.code == kLocOnEdge ? place.nbr : -1, x, y);
        if (outline >= 0) p.attribute = doc.O[outline].region;
    }
    const int n = appendGridPoint(doc, mc, p);
    mc.outlineOf[n] = outline;

    if (place.code == kLocInside)
        splitTriangle(doc, mc, place.tri, n);
    else
        splitEdge(doc, mc, place.tri, place.opp, place.nbr, n);
    mc.hintTriangle = static_cast<int>(doc.CT.size()) - 1;
    swapTriangle(doc, mc);
    res.code = 0;
    res.point = n;
    return res;
}

int MeshInsertPoint(Document& doc, MeshContext& mc, double x, double y, int source, int kind,
                    int attribute)
{
    return insertGridPoint(doc, mc, x, y, source, kind, attribute).code;
}

int splitBoundaryEdge(Document& doc, MeshContext& mc, int tri, int edge, double x, double y)
{
    const RCellTriangle t = triangle(doc, tri);
    const int seg = t.seg[edge];
    if (seg < 0 || seg >= static_cast<int>(doc.S.size())) fail("split of an edge that lies on no segment");
    const int o = t.v[edge], e1 = t.v[(edge + 1) % 3], e2 = t.v[(edge + 2) % 3];
    mc.Tstack.clear();
    if (WhereIsThisPt(doc, mc, x, y).code == kLocCoincident) return -1;
    // Every piece must turn the way the triangle it is cut from turns.
    if (!keepsTurn(doc, e2, o, x, y, turnOf(doc, t), areaRule(mc)) ||
        !keepsTurn(doc, o, e1, x, y, turnOf(doc, t), areaRule(mc)))
        return -1;
    const int u = t.nbr[edge];
    if (u >= 0) {
        const RCellTriangle& r = triangle(doc, u);
        const int q = r.v[3 - positionOrFail(r, e1) - positionOrFail(r, e2)];
        if (!keepsTurn(doc, e1, q, x, y, turnOf(doc, r), areaRule(mc)) ||
            !keepsTurn(doc, q, e2, x, y, turnOf(doc, r), areaRule(mc)))
            return -1;
    }
    RGridPoint p;
    p.x = x;
    p.y = y;
    p.source = -1;
    p.kind = 2;
    p.selected = 1;
    p.attribute = doc.S[seg].region;
    const int n = appendGridPoint(doc, mc, p);
    if (u >= 0)
        splitEdge(doc, mc, tri, o, u, n, seg);
    else
        splitBorderEdge(doc, mc, tri, o, n, seg);
    mc.border.invalidate();
    mc.hintTriangle = static_cast<int>(doc.CT.size()) - 1;
    swapTriangle(doc, mc);
    return n;
}

}  // namespace quav
