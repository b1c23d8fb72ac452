// Triangulation kernel: keeps doc.CT a triangulation of the points in doc.GP while points
// are added and triangles removed.
//
// It locates a point, inserts it by splitting the triangle (one into three) or the inner
// edge (two into four) that holds it, restores the empty-circumcircle property by Lawson
// flips from the stack Tstack, keeps the ordered triangle list DisCTidx in step with every
// changed triangle, and deletes and relinks triangles. Boundary edges (an index of S in a
// triangle's seg slot) are never flipped.
//
// Numbering is part of the result: new triangles are appended in a fixed order, a deleted
// triangle's slot is filled by the last one, and every "first" below means lowest index.
// Point location answers exactly as scanning GP and then CT in index order would (ties:
// the first grid point, the first triangle, within a triangle the edges 2, 0, 1), but it
// finds its candidates through MeshContext::index: a bucket grid for coincidence, then a
// walk from a nearby triangle and a search of the few triangles within GridEpsilon of the
// point, taking the lowest index that passes. A walk that leaves a mesh with notches or
// holes is settled by the border index (MeshContext::border), which is also asked first
// about a point with no grid point within a cell (when it is built): outside is its answer
// there, any other is left to the walk. A walk that cannot finish falls back to the scan,
// so the answer never depends on the indexes or on the path a walk takes.
//
// Soundness beyond the classic algorithm:
// - Once the rough mesh is complete (MeshContext::keepArea), no split and no flip makes a
//   triangle without area in the sense of the soundness check (a smallest height below
//   GridEpsilon, mesh_detail::hasArea; the kernel asks a hair more, keepsArea): such a
//   split is refused like an unsound one, such a flip is not made. The rough mesh itself is built by the sign rules alone: the enclosing
//   triangle's thin slivers between collinear boundary points and far corners are its
//   scaffolding, removed with the outer triangles or flipped away as points arrive.
// - No triangle of zero or reversed area is made. The location rule takes a point within
//   GridEpsilon of an edge onto that edge; when splitting there would make a flat or
//   turned-over triangle, the point is placed by its exact position instead (inside the
//   triangle that strictly holds it, or on the edge it lies on exactly), and refused when
//   that too would be unsound. A flip is made only when the two new triangles are proper
//   (the far vertices lie strictly on the two sides of the new diagonal), so a degenerate
//   triangle (three collinear corners) is flipped only across the edge that holds its
//   third corner, and its replacements take the orientation flag their corners give.
// - The flip stack and the number of flips per restore are bounded (MeshContext limits);
//   passing a bound throws MeshFailure, as does any link that must exist and does not.
//
// Complexity: O(1) expected for coincidence, O(walk length) for location (short when
// points arrive near the previous ones, as boundary points do), O(degree) per flip.
#pragma once

#include "common/document.h"
#include "mesh/context.h"

namespace quav {

// --- point location --------------------------------------------------------------------

// Result codes of WhereIsThisPt.
inline constexpr int kLocCoincident = 1;     // within GridEpsilon of grid point `opp`
inline constexpr int kLocInside = 0;         // strictly inside triangle `tri` (== nbr)
inline constexpr int kLocOnEdge = 2;         // on an inner edge of `tri`
inline constexpr int kLocOnBoundary = -2;    // on a boundary edge of `tri`
inline constexpr int kLocOutside = -1;       // in no triangle

struct PointLocation {
    int code = kLocOutside;
    int tri = -1;   // the triangle (codes 0, 2, -2)
    int nbr = -1;   // code 0: tri; codes 2, -2: the triangle across the edge (or -1)
    int opp = -1;   // code 1: the grid point; codes 2, -2: tri's vertex opposite the edge
    int apex = -1;  // code 1: the grid point; codes 2, -2: the vertex across the edge
};

// Where (x, y) lies in the mesh. Changes no mesh data (it may rebuild the index).
PointLocation WhereIsThisPt(const Document& doc, MeshContext& mc, double x, double y);
// The same answer by scanning GP and CT in index order, without any index.
PointLocation locateByScan(const Document& doc, double x, double y);
// The location rule applied to triangle t alone: -1 when t does not hold (x, y), 3 when
// it holds it inside, k (0..2) when (x, y) lies on edge k.
int triangleHolds(const Document& doc, int t, double x, double y);

// --- insertion -------------------------------------------------------------------------

struct InsertResult {
    int code = 1;    // 0 inserted, 1 nothing changed (MeshInsertPoint's result)
    int point = -1;  // the new grid point; when refused as coincident, the grid point it
                     // coincides with; otherwise -1
};

// Inserts a grid point at (x, y) when it lies inside a triangle or on an inner edge and
// coincides with no grid point; the new point is the last of GP. Attribute: the given
// one, except for a generated point (source < 0) of a kind other than 2, which takes the
// region of the innermost outline around it when there is one.
InsertResult insertGridPoint(Document& doc, MeshContext& mc, double x, double y, int source,
                             int kind, int attribute);
// insertGridPoint's code alone: 0 inserted, 1 not.
int MeshInsertPoint(Document& doc, MeshContext& mc, double x, double y, int source, int kind,
                    int attribute);

// Splits the boundary edge `edge` of triangle `tri` (its slot names a segment) at (x, y),
// which the caller has placed on the edge: a new boundary point (kind 2, source -1, the
// segment's region as attribute) becomes the last grid point, the one or two triangles at
// the edge are cut in two, both halves of the edge keep the segment, and flips restore
// the empty-circle property. Returns the new point, or -1 with nothing changed when
// (x, y) coincides with a grid point or a piece would not turn the way its triangle turns.
int splitBoundaryEdge(Document& doc, MeshContext& mc, int tri, int edge, double x, double y);

// --- flips -----------------------------------------------------------------------------

// Flips edges of the triangles on Tstack until none qualifies; leaves Tstack empty.
void swapTriangle(Document& doc, MeshContext& mc);

struct FlipTest {
    int apex = -1;  // >= 0: flip the edge; the vertex across it
    int nbr = -1;   // the triangle across the edge
};
// Flip test of the edge of `tri` opposite its vertex `vertex`: a non-boundary edge with a
// neighbour whose far vertex lies inside the circumcircle by the margin 0.99999 r^2 (or
// any edge of a degenerate triangle), and whose flip makes two proper triangles (with
// `keepArea`, as MeshContext::keepArea asks, two triangles with area).
FlipTest searchPoint(const Document& doc, int vertex, int tri, bool keepArea = false);

// --- quality key and the ordered list ---------------------------------------------------

struct TriangleQuality {
    double key = kNoSpacing;
    int edge = -1;
};
// The quality key and worst edge of `tri` (uses mc.divmin). Changes nothing.
TriangleQuality getMaxAngle(const Document& doc, const MeshContext& mc, int tri);

// Puts off every key the kernel computes (keyTriangle, splits and flips) until
// settleDeferredKeys, for a phase in which nothing reads a triangle's key or worst edge and
// mc.divmin does not change: a triangle keyed many times while its corners move and its
// neighbours flip is keyed once. Meanwhile a triangle whose key is owed holds key -1 and
// worst edge 3 and is listed in DisCTidx with key -1 at the place in the order of entry
// its key takes; settleDeferredKeys computes every owed key from the triangle as it is
// then, which is as it was when the key was owed (whatever changes a triangle's corners,
// their places or its open edges keys it anew or settles it first), and keys or unlists
// the entry. Nothing else changes.
void beginDeferredKeys(Document& doc, MeshContext& mc);
void settleDeferredKeys(Document& doc, MeshContext& mc);

// Enters `tri` into DisCTidx with its current key.
void addTriangleSeq(const Document& doc, MeshContext& mc, int tri);
// Takes `tri` out of DisCTidx; MeshFailure when it is not there.
void delTriangleSeq(const Document& doc, MeshContext& mc, int tri);
// The entry of `from` becomes `to` in place (a record moved with its key unchanged).
void changeTriangleSeq(MeshContext& mc, int from, int to);

// --- triangle records --------------------------------------------------------------------

// Removes triangle `tri`: its neighbours' links to it open (-1), the last triangle moves
// into its slot (links, DisCTidx and polyg entries renamed).
void deleteTriangle(Document& doc, MeshContext& mc, int tri);
// Makes every neighbour of `tri` point back to it across the shared edge.
void linkNextTriangle(Document& doc, MeshContext& mc, int tri);

// Building blocks for the mesher's phases. They keep MeshContext::index in step; code
// outside the kernel writes triangles and grid points only through them.

// Empties the mesh: grid points, triangles and both integration tables, with the working
// state and indexes to match.
void clearMesh(Document& doc, MeshContext& mc);
int appendTriangle(Document& doc, MeshContext& mc, const RCellTriangle& rec);
void setTriangle(Document& doc, MeshContext& mc, int tri, const RCellTriangle& rec);
int appendGridPoint(Document& doc, MeshContext& mc, const RGridPoint& rec);
// Moves grid point `i` to (x, y) (the triangles are not touched; keys owed by its
// triangles are settled first).
void moveGridPoint(Document& doc, MeshContext& mc, int i, double x, double y);
// The same for a caller that keys every triangle of the point again right after the move:
// keys owed by them are left owed.
void moveGridPointAndRekey(Document& doc, MeshContext& mc, int i, double x, double y);
// Brings the indexes in step after the caller has copied the last grid point `from` into
// slot `to`, renamed every reference to it and shortened GP; the triangles that used the
// old point `to` must be gone.
void renumberGridPoint(Document& doc, MeshContext& mc, int from, int to);
// Takes `tri` out of DisCTidx when its worstEdge says it is listed.
void unlistTriangle(Document& doc, MeshContext& mc, int tri);
// Sets key and worstEdge from getMaxAngle and enters `tri` when the edge is not -1.
void keyTriangle(Document& doc, MeshContext& mc, int tri);
// For each of `tris` in order: unlistTriangle, keyTriangle, and a push on Tstack.
void rekeyTriangles(Document& doc, MeshContext& mc, const std::vector<int>& tris);
// With mc.verifyArea and mc.keepArea: MeshFailure when triangle `tri` has no area.
void verifyTriangleAreaNow(const Document& doc, int tri);
inline void verifyTriangleArea(const Document& doc, const MeshContext& mc, int tri)
{
    if (mc.verifyArea && mc.keepArea) verifyTriangleAreaNow(doc, tri);
}
// Position of grid point `v` in `tri`'s vertices, -1 when it is not one of them.
inline int vertexPosition(const RCellTriangle& tri, int v)
{
    return tri.v[0] == v ? 0 : tri.v[1] == v ? 1 : tri.v[2] == v ? 2 : -1;
}
// Lowest index of a triangle with vertex v, -1 when none.
int firstTriangleOf(const Document& doc, MeshContext& mc, int v);

}  // namespace quav
