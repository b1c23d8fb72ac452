// A self-check of the figure: verifies the invariants that every editing operation keeps,
// for tests, for debug checks after an edit and for documents of unknown origin (the
// loader refuses a document whose figure breaks one).
//
// - every coordinate, radius and handle is a finite number; every segment's bias lies
//   strictly between -1 and 1 and its division is not negative;
// - every segment joins two different, existing points and is listed exactly once in the
//   segment list of each of its ends and in no other point's list;
// - every outline lists at least two existing segments that form a closed walk: starting
//   at the end of its first segment not shared with its second one, each segment continues
//   from the point reached, and the walk ends where it began;
// - a segment is listed at most twice over all outlines (once per side);
// - every group number lies in 0 .. nGroup - 1, and two points share a group number exactly
//   when segments connect them.
#pragma once

#include <string>

#include "common/document.h"

namespace quav {

// A description of the first broken invariant, or an empty string when all hold.
std::string figureFault(const Document& doc);

}  // namespace quav
