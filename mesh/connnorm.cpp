/*
 * Gives each grid point an ordered list of its neighbours and, on the mesh border, a unit outward
 * normal, by walking the fan of triangles around the point through their neighbour links. It also
 * groups triangles into area integration tables keyed by outline label. SetConnNorm syncs the
 * search index first, because neighboursOf finds its starting triangle through it. SetInteg2Grid
 * clears doc.Integ2 and sends each triangle, through AddIntegTable2, to the table of the outline
 * around it; that outline is read from the context's cache or found by testing the centroid.
 */
#include "mesh/connnorm.h"

#include <cmath>

#include "geometry/outlines.h"
#include "mesh/kernel.h"
#include "platform/ansi.h"

namespace quav {

namespace {

[[noreturn]] void fail(const std::string& what) { throw MeshFailure(what); }

// The corner of t that is neither a nor b.
int otherCorner(const RCellTriangle& t, int a, int b)
{
    // Returns the corner's position in t (0 to 2), not the vertex index; a triangle whose three
    // corners are all a or b throws MeshFailure.
    for (int k = 0; k < 3; ++k)
        if (t.v[k] != a && t.v[k] != b) return k;
    fail("a triangle repeats a vertex");
}

void neighboursOf(Document& doc, MeshContext& mc, int i)
{
    RGridPoint& p = doc.GP[i];
    // Cleared first, so a point whose ring closes returns from the first walk with normal (0, 0).
    p.nx = 0.0;
    p.ny = 0.0;
    p.nbrs.clear();
    const int first = firstTriangleOf(doc, mc, i);
    if (first < 0) fail("grid point " + std::to_string(i) + " is in no triangle");
    // Each crossing adds one neighbour, so a list longer than this means the links cycle without
    // coming back to the start.
    const std::size_t bound = doc.CT.size() + 2;
    std::vector<int>& list = doc.GP[i].nbrs;

    // Clockwise walk: cross edge k of triangle t, which joins i and the last entry.
    int t = first;
    const RCellTriangle& T = doc.CT[first];
    const int j = vertexPosition(T, i), a = (j + 1) % 3, b = (j + 2) % 3;
    // Edge k lies opposite corner k, so it joins i and the corner pushed next. With orient > 0 and
    // i at corner 0, edge 1 is crossed and v[2] comes first.
    int k = T.orient > 0 ? a : b;
    list.push_back(T.orient > 0 ? T.v[b] : T.v[a]);
    for (;;) {
        const RCellTriangle& r = doc.CT[t];
        const int next = r.nbr[k], apex = r.apex[k];
        if (next < 0) break;
        if (apex == list.front()) return;  // the ring closed: an inner point
        if (list.size() > bound) fail("the ring around grid point " + std::to_string(i) + " does not close");
        const int came = r.v[(k + 1) % 3] == i ? r.v[(k + 2) % 3] : r.v[(k + 1) % 3];
        list.push_back(apex);
        t = next;
        k = otherCorner(doc.CT[t], i, apex);
        if (doc.CT[t].v[k] != came) fail("triangle links disagree around grid point " + std::to_string(i));
    }

    // A boundary point: B1 ends the clockwise walk.
    const int B1 = list.back();
    const RGridPoint& P = doc.GP[i];
    const RGridPoint& Q1 = doc.GP[B1];
    const double l1 = std::sqrt((Q1.x - P.x) * (Q1.x - P.x) + (Q1.y - P.y) * (Q1.y - P.y));
    // Turns i -> B1 clockwise: P = (0, 0), B1 = (1, 0) gives nA = (0, -1).
    const double nAx = (Q1.y - P.y) / l1, nAy = (P.x - Q1.x) / l1;

    // Anticlockwise walk from B1 through the triangle reached last.
    list.assign(1, B1);
    int behind = B1;
    int w = doc.CT[t].v[otherCorner(doc.CT[t], i, B1)];
    list.push_back(w);
    for (;;) {
        const RCellTriangle& r = doc.CT[t];
        const int e = vertexPosition(r, behind);  // the edge (i, w) is opposite `behind`
        if (e < 0) fail("triangle links disagree around grid point " + std::to_string(i));
        const int next = r.nbr[e];
        if (next < 0) break;
        if (list.size() > bound) fail("the fan around grid point " + std::to_string(i) + " does not end");
        const int apex = r.apex[e];
        list.push_back(apex);
        behind = w;
        w = apex;
        t = next;
    }
    const RGridPoint& Q2 = doc.GP[list.back()];
    const double l2 = std::sqrt((Q2.x - P.x) * (Q2.x - P.x) + (Q2.y - P.y) * (Q2.y - P.y));
    // Turns i -> B2 anticlockwise: P = (0, 0), B2 = (0, 1) gives nB = (-1, 0), and the sum with
    // the nA above normalises to (-1, -1)/sqrt(2).
    const double nBx = (P.y - Q2.y) / l2, nBy = (Q2.x - P.x) / l2;
    const double sx = nAx + nBx, sy = nAy + nBy;
    const double len = std::sqrt(sx * sx + sy * sy);
    // A cancelling sum (len 0), or a NaN from a zero-length edge, leaves the normal at (0, 0).
    if (len > 0.0 && std::isfinite(len)) {
        doc.GP[i].nx = sx / len;
        doc.GP[i].ny = sy / len;
    }
}

bool blank(const std::string& s)
{
    // Bytes up to the space, and DEL, count as blank; UTF-8 bytes of 0x80 and above do not.
    for (unsigned char c : s)
        if (c > ' ' && c != 0x7f) return false;
    return true;
}

}  // namespace

void SetConnNorm(Document& doc, MeshContext& mc)
{
    mc.index.sync(doc);
    for (int i = 0; i < static_cast<int>(doc.GP.size()); ++i) {
        // The first three points get an empty list and a (0, 0) normal without any walk.
        if (i < 3) {
            doc.GP[i].nx = 0.0;
            doc.GP[i].ny = 0.0;
            doc.GP[i].nbrs.clear();
            continue;
        }
        neighboursOf(doc, mc, i);
    }
}

int AddIntegTable2(Document& doc, const std::string& name, int value, int triangle)
{
    if (blank(name)) return value;
    const std::string key = platform::utf8Upper(name, false);
    int table = -1;
    // Linear case-insensitive search that stops at the first match, so the table keeps the
    // spelling that created it.
    for (std::size_t i = 0; i < doc.Integ2.size() && table < 0; ++i)
        if (platform::utf8Upper(doc.Integ2[i].name, false) == key) table = static_cast<int>(i);
    if (table < 0) {
        doc.Integ2.push_back(RIntegral{name, {}});
        table = static_cast<int>(doc.Integ2.size()) - 1;
    }
    // at() throws std::out_of_range for a triangle index outside doc.CT.
    const RCellTriangle& t = doc.CT.at(triangle);
    // Vertices shared by several triangles are appended once per triangle, so a table can list a
    // vertex more than once.
    doc.Integ2[table].items.insert(doc.Integ2[table].items.end(), t.v, t.v + 3);
    return table;
}

void SetInteg2Grid(Document& doc)
{
    // In a fresh context facesFollowSegments is false, so every triangle is placed by its
    // centroid.
    MeshContext mc;
    mc.outlines = OutlineLoops(doc);
    SetInteg2Grid(doc, mc);
}

void SetInteg2Grid(Document& doc, const MeshContext& mc)
{
    doc.Integ2.clear();
    for (int t = 0; t < static_cast<int>(doc.CT.size()); ++t) {
        const RCellTriangle& r = doc.CT[t];
        int o = mc.facesFollowSegments ? mc.knownOutline(r) : MeshContext::kOutlineUnknown;
        if (o == MeshContext::kOutlineUnknown) {
            const double cx = (doc.GP[r.v[0]].x + doc.GP[r.v[1]].x + doc.GP[r.v[2]].x) / 3.0;
            const double cy = (doc.GP[r.v[0]].y + doc.GP[r.v[1]].y + doc.GP[r.v[2]].y) / 3.0;
            // The context's chord chains are used only when they match doc.O in count; otherwise
            // the plain outline walk is used.
            o = mc.outlines.size() == doc.O.size() ? mc.outlines.innermostOutline(doc, cx, cy)
                                                   : innermostOutline(doc, cx, cy);
        }
        // A triangle inside no outline (o < 0) joins no table.
        if (o >= 0) AddIntegTable2(doc, doc.O[o].label, 0, t);
    }
}

}  // namespace quav
