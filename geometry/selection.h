// Hit tests of the canvas: which object lies under the pointer, which lie inside a
// rubber-band rectangle, and clearing of selection flags.
//
// The canvas shows either the figure or the mesh (the mesh view); the caller says which.
// Anchors: a point at its position, a segment at its handle, an outline at its label
// position, a grid point at its position; in the mesh view only interior grid points
// (kind 1) can be picked. An anchor is hit when its pixel position, through `view`, lies
// at most 5 pixels from the pointer in x and in y (an 11 x 11 square). Hidden (excluded)
// objects are found and selected like visible ones. The selection lists selP, selS and selO
// follow the flags at the next drawing, not here.
#pragma once

#include "common/document.h"
#include "geometry/viewmapping.h"

namespace quav {

// What findObject hit.
enum ObjectKind : int { NoObject = 0, PointObject = 1, SegmentObject = 2, OutlineObject = 3, GridObject = 4 };

// Mesh view: clears the selected flag of every grid point and ignores `mask`. Figure view:
// bit 1 clears all points, bit 2 all segments, bit 4 all outlines (7 clears the figure).
void deselect(Document& doc, bool meshView, int mask);

// The object under the pixel (X, Y). Figure view: outlines, then segments, then points,
// each in index order, every hit replacing the previous one; so a point wins over a
// segment, a segment over an outline, and within one kind the highest index wins. Mesh
// view: the last interior grid point hit. `kind` is one of ObjectKind (0 when nothing is
// hit); `index` is written only when something is hit.
void findObject(const Document& doc, const RCoord& view, bool meshView, int X, int Y, int& kind, int& index);

// Sets (or with `toggle` inverts) the selected flag of every candidate whose anchor lies in
// the rectangle spanned by the two pixel corners, edges included, corners in any order.
// Figure view: points, then segments, then outlines; mesh view: interior grid points.
void findObjectInRange(Document& doc, const RCoord& view, bool meshView, int x1, int y1, int x2, int y2,
                       bool toggle);

}  // namespace quav
