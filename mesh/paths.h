// Closed boundary paths: the check of the figure before meshing, and the inside test that
// the mesher uses for its domain.
//
// CheckPath joins the "Outline" segments into closed paths (doc.path): starting from each
// unused Outline segment it walks, at every point, into the first other Outline segment of
// that point's list, until the walk is back at its first point (a closed path) or stops at
// a point with no way on (a loose end: both ends are selected and counted as one fault).
// The walk's next step depends only on the segment it is on and the point it has reached,
// so a walk that has not closed after 2 x (number of Outline segments) steps repeats
// itself for ever (an Outline segment hanging off a loop can do this); it is ended and
// reported like a loose end, and so is a walk that meets a point list naming a segment
// that does not end there. Inner borders and isolated points must lie inside the domain;
// the isolated inner points are collected in FixP for the mesher. Segments that cross are
// found through a grid of their chords, each pair of chords that share a cell tested by
// the figure's own crossing rule (chordsOfSegmentsCross), in O(chords) for a figure whose
// chords are spread out.
//
// enclosePath counts the paths that wind around a position, by summing the signed angles
// that the path's boundary points subtend there; a position is inside the domain when the
// count is odd (holes are paths inside paths). The boundary is followed through the same
// graded points that the mesh puts on it, so the test agrees with the mesh's boundary.
// PathPolygons holds those points once, for callers that test many positions.
#pragma once

#include <string>
#include <vector>

#include "common/document.h"
#include "geometry/predicates.h"
#include "mesh/context.h"

namespace quav {

// Checks and prepares the figure for meshing: returns the number of faults (plus 1 when
// the figure has no segment); 0 means it may be meshed. Clears the selection and selects
// every faulty point and segment. `firstFault`, when given, receives a description of the
// first fault found (empty when there is none).
//
// Every problem first: a segment whose bias lies outside (-1, 1) or whose division is
// negative, and a figure that asks for more than kMaxGridPoints boundary points. Then, for
// two-dimensional problems (PARMX and PARMY both set), in this order: a figure with a
// point beyond kFarthestCoordinate of the origin (meshrange.h); isolated points beyond the
// box of every segment's chords, which lie outside the domain at any distance; the rest
// of the range that meshes (meshrange.h), described by the whole message; division points
// closer than kFinestSpacing tolerances, and an arc whose points do not reach its end
// point (a radius far too large for its chord). Each of these steps that finds a fault
// ends the check. Two-dimensional problems then have their crossing segments selected
// and counted, and rebuild doc.path, mc.FixP and the segments' marks; otherwise every
// point outside the first point's group is a fault and path and FixP are left alone.
int CheckPath(Document& doc, MeshContext& mc, std::string* firstFault = nullptr);

// Consecutive division points of a segment must lie at least this many coincidence
// tolerances (GridEpsilon) apart.
inline constexpr double kFinestSpacing = 100.0;

// One closed path as the inside test walks it.
struct PathPolygon {
    std::vector<Point2> points;  // the walk's origin, then every boundary point it reaches
    struct Step {
        int seg = -1;
        bool backwards = false;  // walked from its end to its start
    };
    std::vector<Step> steps;     // the segments walked, in order, up to the return to the origin
};

// The polygons of every path of doc.path, in order.
std::vector<PathPolygon> pathPolygons(const Document& doc);

// The signed angle that the polygon's boundary subtends at (x, y): about +-2 pi per turn
// around it, about 0 outside, NaN when (x, y) is one of its points.
double windingAngle(const PathPolygon& polygon, double x, double y);

// Number of paths whose angle sum at (x, y) exceeds pi in magnitude. Callers test bit 0.
int enclosePath(const Document& doc, double x, double y);
int enclosePath(const std::vector<PathPolygon>& polygons, double x, double y);

}  // namespace quav
