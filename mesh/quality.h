// The quality pass: the last step of a refinement, which leaves no triangle with an angle
// below 20 degrees unless the figure's own corners are sharper.
//
// The refinements place their points by rules of their own (a lattice spaced by the
// longest boundary spacing, or halving long edges from the boundary inwards); on figures
// whose divisions differ widely from side to side, or whose sides meet at sharp corners,
// those rules leave long thin triangles against the finely divided sides. This pass is
// Delaunay refinement in the manner of Ruppert, on the constrained triangulation the mesh
// already is:
//
// - Every boundary sub-edge (an edge whose slot names a segment) on which a vertex
//   encroaches (lies strictly inside the circle whose diameter is the sub-edge, see
//   encroach.h) is split, first those the refinement left and then those each new point
//   encroaches on. A sub-edge is split at its midpoint, on the chord it lies on, so the
//   domain (the polygon of chords that every inside test walks) stays exactly what it
//   was. A sub-edge at a sharp corner (a figure point where two segments meet at less than
//   kSharpCornerAngle) is split where a circle about the corner, of radius the figure's
//   extent times a power of two, crosses it, so that the splits of the two sides come to
//   equal distances from the corner.
// - A bad triangle (smallest angle below kQualityAngle), worst first, gets a new interior
//   point at its off-centre: on the bisector of its shortest edge, where that edge is seen
//   under a little more than kQualityAngle, or at its circumcentre when that is nearer.
//   When the point would encroach on a sub-edge, those sub-edges are split instead and
//   the triangle waits for its turn again.
// - Flips in this pass use the margin FlipMargin::OfTheEdge (context.h): with the
//   kernel's own margin, 1e-5 of the squared circumradius, a thin triangle whose circle is
//   far larger than itself keeps its edges against a point placed right beside it, and
//   no point could remove it. The pass starts by flipping every edge that the new margin
//   asks for.
// - Sharp corners. Where two sides meet at less than kSharpCornerAngle, a triangle whose
//   shortest edge joins two split points lying on the two sides at equal distances from
//   the corner is left alone (the rule of Miller, Pav and Walkington): together with the
//   circles about the corner this keeps the pass from refining a sharp corner without end.
//   Where they meet at less than kWedgeAngle, a mesh with 20-degree angles would need
//   about 1 / angle triangles across every stretch of the corner; there (in the sector
//   between the two sides, out to a little beyond the longer one) a triangle whose
//   corners all lie on the two sides, not all on one, is left alone when its smallest
//   angle is at least half the corner's, and the sides do not split each other for
//   encroaching. A candidate point that lies beyond a sub-edge without encroaching on it
//   can only arise there, and its triangle is left as it is.
//
// Split points are boundary points (kind 2, source -1, the segment's region as
// attribute); the boundary integration tables get them in their place along each chain.
// Interior points are kind 1, attribute from the innermost outline.
//
// Bounds: the pass makes at most kQualityPointsPerPoint points for every grid point it
// started with (and at least kQualityPointsFloor), retries a triangle a bounded number of
// times, and stops at the mesh's grid-point limit like every phase; the mesh it leaves is
// valid either way (the job's soundness check has the last word). Each point costs a walk
// from its triangle, a small cavity search and the kernel's insertion.
//
// Progress: no caption of its own; the position rises from where the refinement left it
// towards 99 as the work is done. The cancel flag is read after every point.
#pragma once

#include "common/document.h"
#include "mesh/context.h"
#include "mesh/phase.h"

namespace quav {

inline constexpr double kQualityAngle = 20.0;           // degrees
inline constexpr double kSharpCornerAngle = 60.0;       // degrees
inline constexpr double kWedgeAngle = 10.0;             // degrees
inline constexpr std::size_t kQualityPointsPerPoint = 8;
inline constexpr std::size_t kQualityPointsFloor = 20000;

// The smallest angle of triangle t, in degrees.
double smallestAngle(const Document& doc, int t);

// The quality pass over the refined mesh in doc (grid points 0..2 the enclosing corners).
MeshOutcome improveMesh(Document& doc, MeshContext& mc);

}  // namespace quav
