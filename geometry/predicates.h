// Geometry predicates of the domain figure: graded division (grading.h), arcs, angles, coincidence,
// on-segment and crossing tests, connection queries and decimal rounding.
//
// This file is the one place that decides geometric questions about the figure. The
// editor, the outline search, the drawing and the mesher all ask these functions, so a
// point that one of them finds on a segment is on it for all of them. Speed belongs in
// indexes around these calls, never in a second copy of their arithmetic.
//
// Conventions shared by every function here:
// - World coordinates: x to the right, y upwards; "clockwise" refers to this orientation.
// - kPi (3.141592654) is the value of pi throughout the figure and the mesher, not M_PI.
// - Coincidence is strict: two positions coincide only when their distance is *below*
//   doc.GridEpsilon. A distance equal to it does not coincide. A negative GridEpsilon
//   (the value an empty view leaves) makes nothing coincide.
// - Segment shape. A segment is an arc exactly when isArc() holds: its radius is nonzero
//   and at least half its chord. Any other segment, a nonzero radius below half the chord
//   included, is straight everywhere: in its handle, its centre, its chords, its mesh
//   points and its drawing. No caller decides this on its own.
// - An arc stands for the chain of chords between its division points in every test
//   (segmentChordPoints); a straight segment is its single chord.
// - Functions that take a Document read only P, S and GridEpsilon, never change it, and
//   may run on any thread while no one edits the figure.
// - Indices passed in (points, segments) must be valid; the figure's invariants guarantee
//   it for the indices stored in segments.
#pragma once

#include <vector>

#include "common/document.h"
#include "geometry/grading.h"  // calcGridPoint

namespace quav {

// Pi as the figure and the mesher use it.
inline constexpr double kPi = 3.141592654;

struct Point2 {
    double x = 0.0;
    double y = 0.0;
};

// Arc cosine clamped to the domain: x >= 1 gives 0, x <= -1 gives kPi. NaN stays NaN.
double arccos(double x);

// True when a segment from (x1, y1) to (x2, y2) with radius r is an arc: r != 0 and
// |r| >= half the chord. Exactly the complement of the "chord midpoint" branch of
// segmentCenter and segmentHandle.
bool isArc(double x1, double y1, double x2, double y2, double r);
bool isArc(const Document& doc, const RSegment& seg);

// Centre of the arc of radius r from (x1, y1) to (x2, y2): to the right of the chord for
// r > 0, to the left for r < 0. The chord midpoint when |r| is below half the chord (so for
// every straight segment whose ends differ). Coincident ends with a nonzero radius use a
// chord length of 1 for the normal, as the figure always has; a NaN result is possible
// only for such degenerate input.
void segmentCenter(double x1, double y1, double x2, double y2, double r, double& cx, double& cy);

// Handle of the segment: the midpoint of its arc (of the shorter arc, on the far side of
// the chord from the centre), or the chord midpoint when the segment is not an arc (a
// finite number for any two finite ends, also where their sum would pass the largest double).
void segmentHandle(double x1, double y1, double x2, double y2, double r, double& hx, double& hy);

// The centre and sweep (0..kPi) of an arc; precondition isArc(x1, y1, x2, y2, r).
struct ArcGeometry {
    double kx = 0.0;
    double ky = 0.0;
    double theta = 0.0;
};
ArcGeometry arcGeometry(double x1, double y1, double x2, double y2, double r);

// The point reached by turning (fromX, fromY) about the arc's centre by the angle phi, in
// the arc's own sense (clockwise for radius > 0, anticlockwise for radius < 0). A negative
// phi turns back. Walking an arc from its end uses phi = calcGridPoint(k/n, -bias) * -theta.
Point2 arcPoint(const ArcGeometry& arc, double fromX, double fromY, double phi, double radius);

// The chain of chords that stands for `seg` in every geometric test, written into `out`
// (cleared first) in walking order:
// - straight segment: two points, the walk's first and last end point;
// - arc with division <= 0: no points at all (the arc has no chords; nothing is on it and
//   it crosses nothing);
// - arc: division + 1 points. Walking from the start (fromStart = true): q0 = P[start]
//   exactly, qk at calcGridPoint(k/n, bias) * theta from it, qn = P[end] up to rounding.
//   Walking from the end: q0 = P[end] exactly, then the points computed from it with
//   -bias and -theta, which are the same points in reverse order up to rounding.
void segmentChordPoints(const Document& doc, const RSegment& seg, bool fromStart,
                        std::vector<Point2>& out);

// The mesh's division points of `seg`: n + 1 points for n = division, in walking order
// (only point 0 when division <= 0). Point 0 is the walk's first end point exactly; point
// j (j = 1..n) lies at the
// graded fraction calcGridPoint(j/n, b) (b = bias from the start, -bias from the end): on
// the chord, A + f (B - A), for a straight segment, on the arc for an arc. The last point
// equals the far end point up to rounding; callers that need it exactly use P[...].
void segmentDivisionPoints(const Document& doc, const RSegment& seg, bool fromStart,
                           std::vector<Point2>& out);

// A point of the segment's chain of chords away from its ends: the midpoint of its middle
// chord (chord (n - 1) / 2 of n). For a straight segment this is the chord midpoint, its
// handle; for an arc it lies on the chords that every test sees, whereas the handle lies
// on the true arc and may fall outside a face bounded by coarsely divided arcs. An arc
// without chords gives its handle. Use it to ask which face a segment runs through.
Point2 segmentInnerPoint(const Document& doc, const RSegment& seg);

// Signed angle from the vector (x2 - x1, y2 - y1) to the vector (x4 - x3, y4 - y3), in
// [-kPi, kPi], positive for an anticlockwise turn: arccos of the normalised dot product,
// negated when the cross product is negative (zero counts as positive). Parallel vectors
// give 0, opposite ones kPi. NaN when either vector has length 0.
double getAngle(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4);
// getAngle on the positions of four points of P.
double getAngleByIP(const Document& doc, int i1, int i2, int i3, int i4);

// Distance from (x1, y1) to (x2, y2) below GridEpsilon.
bool isSamePt(const Document& doc, double x1, double y1, double x2, double y2);

// Some point other than index `skip` (-1 skips none) coincides with (x, y).
bool existingPt(const Document& doc, double x, double y, int skip);

// (px, py) lies on the open straight segment from a to b: its projection falls strictly
// between a and b and its distance from the line is below GridEpsilon. The end points
// themselves are not on it; nothing is on a segment of length 0.
bool isOnSimpleLine(const Document& doc, double px, double py, double ax, double ay, double bx,
                    double by);

// (px, py) lies on the segment: on one of its chords, or within GridEpsilon of one of its
// division points (so its end points are on it).
bool isOnSegment(const Document& doc, const RSegment& seg, double px, double py);
bool isOnlineBySeg(const Document& doc, int seg, double px, double py);
// Some segment of S has (px, py) on it.
bool isOnline(const Document& doc, double px, double py);

// The two segments cross or touch other than at an end point they share by index.
// Every pair of chords (i of a, j of b) is compared, except the pairs that meet at a
// shared end point by construction (the first/last chords at a shared start/end index).
// A pair crosses when
// - the chords properly straddle each other (each chord's ends lie strictly on opposite
//   sides of the other chord's line), or
// - an end point of one chord lies exactly on the other chord's line and strictly
//   between that chord's ends (a T-junction; collinear overlapping chords).
// Chords that merely meet at their ends, collinear chords that are disjoint or meet end
// to end, and chords whose ends all lie strictly on one side of the other's line do not
// cross. Side tests compare signs of cross products, so no product can underflow.
bool isCrossingSegment(const Document& doc, const RSegment& a, const RSegment& b);
// The test of isCrossingSegment for one pair: chord i of segment a, whose chain of chords
// is qa (segmentChordPoints from its start), and chord j of segment b (chain qb). False for
// the pairs that meet at an end point the segments share by index.
bool chordsOfSegmentsCross(const RSegment& a, const std::vector<Point2>& qa, int i, const RSegment& b,
                           const std::vector<Point2>& qb, int j);

// n = number of segments at point pt; nOutline = how many of them have type 1.
void countConnection(const Document& doc, int pt, int& n, int& nOutline);

// The type of the first segment (index order) joining p1 and p2 in either direction; -1
// when none does. Callers only test for a negative result.
int isConnect(const Document& doc, int p1, int p2);

// x rounded half away from zero: 0 when |x| < 10^(1 - digits); otherwise to
// digits - 1 + floor(log10 |x|) decimals (with digits = 10: 9 decimals for 1 <= |x| < 10,
// 7 for 0.01 <= |x| < 0.1). The copy/move command rounds every coordinate it makes so.
// A finite x whose scaled value would pass the largest double (|x| from about 1e150 on
// for 10 digits) keeps more decimals than a double has and is returned as it is; so is an
// x that is not a finite number.
double round45(double x, int digits);

}  // namespace quav
