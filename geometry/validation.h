// Checks that keep the figure a proper drawing, and the completion of a new segment.
//
// A proper drawing has no point on a segment other than at its ends, no two points at one
// position and no two segments that cross. The editor asks these checks before it changes
// anything; each reports the first problem it finds through the message sink and answers
// false, and the caller abandons the edit.
//
// During a move of the selected points the copy/move command marks every point with -2;
// a point "being moved" is one that is selected and still carries -2. The checks skip
// what is being moved, since its final position is checked on its own turn.
#pragma once

#include "common/document.h"

#include <vector>

namespace quav {

// The two refusals of SegmentTotalCheck.
inline constexpr const char* kPointOnSegmentMessage = "There is a POINT on the Segment.";
inline constexpr const char* kCrossingMessage = "Crossing!";

// True when `seg` may stand in the figure. `self` is the index of the segment being
// changed (not compared with itself), -1 for one not in S yet. Fails with
// "There is a POINT on the Segment." when a point other than its ends (by index) and not
// being moved lies on it, and with "Crossing!" when it crosses a segment none of whose
// ends is being moved. Changes nothing.
bool SegmentTotalCheck(const Document& doc, const RSegment& seg, int self);

// True when point `pt` may move to (x, y). Fails with "There is a POINT at the
// coordinates." when another point lies there, with "The Point is on the Segment." when a
// segment none of whose ends is selected passes there; otherwise moves the point there on
// trial (mark = -1) and checks each of its segments whose other end is not being moved with
// SegmentTotalCheck, after negating the radius of a selected one when `flip` is set (a
// mirrored arc turns the other way). On a failing segment check the point goes back to its
// old position. On success the point stays at (x, y); the mark and the negated radii stay
// in either case: callers wrap the checks in PushMW/PopMW.
bool PointTotalCheck(Document& doc, double x, double y, int pt, bool flip);

// True when every segment at one of `points` has a handle that is a finite number, its
// ends where they stand now (an arc whose radius squared passes the largest double has
// none); otherwise shows "The points cannot be moved so: the segment of radius R at them
// would have its handle beyond the largest number." for the first such segment and answers
// false. A move calls it on its trial figure, after PointTotalCheck. Changes nothing.
bool HandlesAreNumbers(const Document& doc, const std::vector<int>& points);

// Completes a new segment, which the caller has appended as the last element of S and
// listed at p1 and p2. Points of two groups: every point of p2's group takes p1's group,
// the points of the highest group nGroup - 1 take the number so freed, nGroup shrinks by
// one. Points of one group (the segment closes a loop): the figure's selection is cleared
// and createOutline(last segment, region) runs; returns its result, true otherwise.
bool NewConnection(Document& doc, int p1, int p2, int region);

}  // namespace quav
