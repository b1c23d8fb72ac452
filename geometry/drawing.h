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
