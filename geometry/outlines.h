// Outlines of the domain figure: the closed loops of segments around its faces.
//
// The user never draws an outline. When a new segment joins two points that were already
// connected it closes a loop, and the faces on its two sides are traced with the loop
// search: standing on a segment, the walk always leaves a point along the neighbouring
// segment that turns most sharply to the right (dir = +1) or to the left (dir = -1), so it
// runs around the face on that side and comes back to the segment it started from. This
// is the usual face walk of a planar drawing. Its properties, on which the editor relies:
// - the walk visits every side of a segment at most once, so it ends within 2 |S| steps;
//   one that does not is reported as a failure, never looped on;
// - a spur (a chain hanging into the face with a free end) is walked in and out and leaves
//   no trace in the loop: going straight back along the segment just walked removes it;
// - a bridge (a segment with the same face on both sides, such as the one joining an
//   island to the rim of its face) is walked along both sides and listed twice, with the
//   island between; the walk ends only when it is about to repeat its first step, so a
//   loop that passes its start point twice is traced completely;
// - the signed area of a loop is that of its polygon of chords, arcs entering with their
//   division points: positive when the loop runs clockwise, negative when anticlockwise.
// Turning angles are measured between the chords that leave and reach the point, so an arc
// turns where its first or last chord does, as it does in every other test.
//
// Nested faces that are not joined to their surroundings (an island inside a face) are
// outlines of their own; the face around them keeps the loop of its outer rim. The region
// of a position is therefore that of the innermost outline containing it, the one of
// smallest absolute area (innermostOutline), whichever way the loops were drawn.
#pragma once

#include <functional>
#include <vector>

#include "common/document.h"
#include "geometry/predicates.h"

namespace quav {

// Sum of the area terms (b.x - a.x)(a.y + b.y)/2 over the chords of segment `seg` walked
// from its end point `from` to the other end. A straight segment contributes its single
// chord; an arc the chords between its division points, the last one ending exactly at the
// far end point. An arc without divisions contributes its chord.
double segmentWalkArea(const Document& doc, int seg, int from);

// The point at which the closed walk `segs` begins: the end of its first segment that is
// not an end of its second one (the first segment's start when the list has one entry,
// -1 when it is empty).
int loopStartPoint(const Document& doc, const std::vector<int>& segs);

// Signed area of the closed walk `segs` (as segmentWalkArea summed along the walk); 0 when
// the list does not form a walk.
double loopArea(const Document& doc, const std::vector<int>& segs);

// Walks around a face. Precondition: `seg` joins the points `start` and `cur`; the walk has
// just gone along it from `start` to `cur`. dir > 0 turns right and records into RegSegR
// and RegAreaR, otherwise it turns left and records into RegSegL and RegAreaL; the caller
// empties that chain and sets its area to 0 first. The walk ends when it is back at
// `start` and about to leave along `seg` again; the chain then holds the loop, beginning
// with `seg`, and its area the loop's signed area. Returns `start`, or -1 when the walk
// did not close within 2 |S| + 2 steps (a figure whose lists are inconsistent).
int searchClosedPath(Document& doc, int start, int seg, int cur, int dir);

// The outline built from a loop: segs = chain, area, label position = the mean of the
// chain's handles weighted by their chord lengths (an entry listed twice counts twice),
// region, selected = 1, excluded = 0, empty label.
ROutline outlineFromLoop(const Document& doc, const std::vector<int>& chain, double area, int region);

// Updates O after the segment `seg` has closed a loop between two connected points: the
// faces on both sides are traced. When both loops run the same way the segment has cut a
// new face off the outside, and the smaller loop is appended (the left one on a tie).
// Otherwise it has divided a face in two: the innermost outline around the segment (around
// segmentInnerPoint, which for a straight segment is its handle) is rewritten from the
// right loop (keeping its label) and the left loop is appended. New and rewritten outlines
// get `region` and are selected. When no outline lies around the segment,
// or a walk fails, shows "Please contact QUAV support.", leaves O as it was and returns
// false; the segment stays in S and in its points' lists.
bool createOutline(Document& doc, int seg, int region);

// What createOutline shows when it fails.
inline constexpr const char* kSupportMessage = "Please contact QUAV support.";

// createOutline for a caller that keeps its own index of the outlines: the outline around
// a dividing segment is asked of `around` (which must answer as innermostOutline does on
// `doc`), `rewritten` receives the index of the outline rewritten (-1 when none was), and
// a failure is only returned: the caller shows kSupportMessage (or keeps it to show later,
// a worker thread).
bool createOutline(Document& doc, int seg, int region, const std::function<int(double x, double y)>& around,
                   int& rewritten);

// (x, y) lies inside outline o: the winding angle of its loop of chords about (x, y)
// exceeds kPi in magnitude. Walks the whole list (a loop may pass its start point more than
// once); a list that does not form a walk contains nothing, and neither does a loop that
// passes exactly through (x, y). Reads only P, S and O; safe on the mesh thread while the
// figure does not change.
bool isInbound(const Document& doc, double x, double y, int outline);

// The innermost outline containing (x, y): of those for which isInbound holds, the one of
// smallest |area|, the earlier one on a tie; -1 when none contains it. Every lookup of the
// region of a position (the editor, the mesh's grid points and triangles) goes through it.
int innermostOutline(const Document& doc, double x, double y);

// The chains of chords of every outline, computed once (arcs' division points take a
// cosine and a sine each), for callers that test many positions while the figure does not
// change: the same tests, with the same arithmetic in the same order, as isInbound and
// innermostOutline on the document.
class OutlineLoops {
public:
    OutlineLoops() = default;
    explicit OutlineLoops(const Document& doc);
    bool isInbound(double x, double y, int outline) const;
    int innermostOutline(const Document& doc, double x, double y) const;
    std::size_t size() const { return loops_.size(); }

private:
    struct Loop {
        bool walks = false;             // the list forms a walk
        std::vector<Point2> chords;     // q0, q1, ... of every segment in walking order
        std::vector<std::size_t> ends;  // where each segment's chain ends in `chords`
    };
    std::vector<Loop> loops_;
};

// Some segment at point pt is listed in some outline (its coordinates must stay fixed).
bool MustBeFixedPt(const Document& doc, int pt);

}  // namespace quav
