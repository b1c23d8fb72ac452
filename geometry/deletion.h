// Deleting points and segments of the domain figure.
//
// The figure's arrays stay dense: the last element moves into the freed slot and every
// reference to its old index is rewritten (segment ends, point lists, outline lists and the
// selection lists selP and selS, so that the Delete command can keep working through them).
// Deleting a segment also repairs what stood on it:
// - a segment between two outlines merges them: the merged face is traced afresh from a
//   segment of the first outline that the second does not list, on the side that outline
//   ran, and appended with the smaller region number and an empty label;
// - a segment bounding one outline once joins that face to the outside: the outline goes;
// - a bridge inside a face (listed twice by its outline) splits the face's loop into its
//   outer rim and the island it held: the outline keeps the rim (the loop of larger area)
//   and the island becomes a free island within it;
// - when the deletion disconnects the figure, the points still connected to the deleted
//   segment's end point take the new group number nGroup and nGroup grows by one. A
//   segment that bounded no outline always gives its end's points a new number, even when
//   they are still connected to its start (the old number is then left to no point).
// Afterwards the figure's invariants hold again: every segment is listed once at each of
// its ends, outlines are closed walks, and connected points, and only they, share a group.
#pragma once

#include "common/document.h"

namespace quav {

// Rewrites every reference to point `key` into `a`: entries of selP, then segment ends in
// index order. Nothing when a == key.
void renumberPoint(Document& doc, int a, int key);

// Removes point i: the last point moves into slot i and references to it are renumbered.
// Segments still listed at the point are deleted first (from the end of its list), as the
// Delete command does. Group numbers and nGroup do not change.
void deletePoint(Document& doc, int i);

// Rewrites every reference to segment `key` into `a`: entries of selS, entries of every
// outline's list, and the first entry equal to key in the lists of its two end points.
// Nothing when a == key.
void renumberSegment(Document& doc, int a, int key);

// Gives group number g to point pt and to every point connected to it. A walk with an
// explicit stack, so a long chain of points cannot exhaust the call stack; points that
// already carry g are taken as visited.
void renumberGroup(Document& doc, int g, int pt);

// Removes segment `seg` and repairs outlines and groups (above). Returns false, after
// showing "Please contact QUAV support.", when a merged face could not be traced; the
// segment is gone and the figure is consistent, but the merged face has no outline.
bool deleteSegment(Document& doc, int seg);

}  // namespace quav
