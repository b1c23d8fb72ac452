// Drawing of the domain figure and of the mesh on a Canvas, through a view mapping.
//
// Drawing only draws: it reads the document and changes nothing, so a window may paint
// whenever its surface is exposed, as often as it likes, and tests can record a drawing
// of any document. What the figure's drawing used to do besides (rebuilding the selection
// lists, refilling the property grid, the mesh counts of the status bar) is the editor's
// update step; rebuildSelectionLists and meshCountText are its parts that belong here.
//
// Figure (drawDomain), in this order, each pass in index order and skipping excluded
// items:
// 1. outlines: the segments of each outline in blue, width 3 when the outline is
//    selected and 1 otherwise (its hidden segments too), then a black square of 7 pixels
//    at its label position;
// 2. segments: a selected one in red, width 2, with its division marks; an unselected one
//    width 1, black for an "Outline" segment and silver for an inner border. This pass
//    paints over the blue of the first, so a selected outline shows as a blue band along
//    its thinner segments. A division mark closer than 2 pixels to the mark drawn before
//    it is left out (it would vanish under that one's disc), so a dense division shows as
//    the same black band and a segment never costs more marks than half its length in
//    pixels, whatever its division;
// 3. points: filled discs of 7 pixels, red when selected, black otherwise.
// A segment is a straight line or, when it is an arc (isArc), the minor arc through its
// ends; both carry the handle mark, two small touching circles at the handle.
//
// Mesh (drawMesh): the triangles' edges in fuchsia, each triangle drawn whole (an edge
// between two triangles is drawn by both); a one-dimensional grid as the fuchsia chain
// through its grid points from index 3 on, with a blue tick of 3 pixels at each point,
// upwards for a problem along x and to the right for one along y.
//
// Cost: one pass over the figure, or over the triangles with each grid point mapped to
// pixels once; no allocation per item. The division marks of a selected segment cost at
// most one per 2 pixels of its length on the surface.
#pragma once

#include <string>

#include "common/document.h"
#include "geometry/canvas.h"
#include "geometry/viewmapping.h"

namespace quav {

// An arc on a circle far larger than any surface: its radius on the view passes
// kFarArcPixels. Its bounding box cannot be given in pixels (the corners would be clamped
// off their places and the arc drawn elsewhere or not at all), and its centre, that far
// away, keeps the ends' coordinates to too few digits to place the arc or its marks. Such
// an arc is taken from its chord instead: the point at angle psi from the chord's
// perpendicular bisector lies R sin(psi) along the chord from its midpoint and
// (L^2/4 - s^2) / (R cos(psi) + h) off it towards the bulge (h the centre's distance from
// the chord), which keeps the ends' digits whatever the radius.
struct FarArc {
    static constexpr double kFarArcPixels = double(1 << 26);
    double mx = 0.0, my = 0.0;  // the chord's midpoint
    double ux = 0.0, uy = 0.0;  // unit vector from the start towards the end
    double wx = 0.0, wy = 0.0;  // unit normal towards the bulge
    double radius = 0.0;        // |r|
    double half = 0.0;          // half the chord's length
    double h = 0.0;             // the centre's distance from the chord
    double sweep = 0.0;         // the arc's angle, 0..pi
    // The place at fraction t of the sweep from the start (t = 0) to the end (t = 1).
    void at(double t, double& x, double& y) const;
};
// The chord form of the arc from (x1, y1) to (x2, y2) of radius r when it is such an arc on
// `view` (isArc holds and |r| times the view's scale passes kFarArcPixels); else false.
bool farArc(const RCoord& view, double x1, double y1, double x2, double y2, double r, FarArc& arc);
// Draws `arc` with the canvas's pen as a polyline that stays within half a pixel of it.
void drawFarArc(const FarArc& arc, const RCoord& view, Canvas& canvas);

// Segment `seg` of doc.S with a pen of `width` and `colour`; `marks` adds the division
// marks (black discs of 5 pixels). Leaves the pen black, width 1, and the brush clear.
void drawSegment(const Document& doc, const RCoord& view, int seg, int width, CanvasColor colour, Canvas& canvas,
                 bool marks);

// The figure (above). Leaves the brush clear.
void drawDomain(const Document& doc, const RCoord& view, Canvas& canvas);

// The mesh (above): triangles when the problem has both space coordinates, otherwise the
// line grid, which needs a grid point beyond the three placeholders to draw anything.
void drawMesh(const Document& doc, const RCoord& view, Canvas& canvas);

// Rebuilds selP, selS and selO (in index order) from the selected flags of the points,
// segments and outlines that are not excluded, and empties selG.
void rebuildSelectionLists(Document& doc);

// The mesh counts of the status bar: "%d Grids, %d Triangles" with the sizes of GP and CT
// for a two-dimensional problem, "%d Grids" otherwise.
std::string meshCountText(const Document& doc);

}  // namespace quav
