// The sizes and places of figures that the mesher meshes in double precision, and the
// refusal, before any work, of a figure outside them.
//
// The mesher decides with doubles: coincidence and "on a line" are strict comparisons with
// the coincidence tolerance GridEpsilon, which the view fitting sets to 1e-8 of the
// figure's extent E (the larger of its width and height); the flip test asks whether a
// point lies inside a circle by 1e-5 of its squared radius; angles, circles and the area
// test multiply up to four lengths. Each of these holds only in a range, and the figure
// must lie in all of them:
//
// - Size. The lengths the mesher works with run from GridEpsilon (1e-8 E) to the enclosing
//   triangle (a few E), and it forms products of up to four of them (squared sides in the
//   cosine of an angle; the squared twice-area against the squared tolerance times a
//   squared side; the circle screen's fourth powers times 1e-12). (1e-8 E)^4 1e-12 stays a
//   normal double, above 2.2e-308, down to E = 1e-66: a figure at least kSmallestExtent
//   (1e-60) across keeps a millionfold margin. Below it the products underflow to 0 and
//   every angle reads as 0 (a square of 1e-84 was refined into 20,000 points without
//   one good triangle; at 1e-100 the flips ran on without end).
// - Place. The search for the figure's box starts from +-1e30 and an absent spacing is
//   1e35: a point beyond kFarthestCoordinate (1e30) from the origin falls outside the box
//   the enclosing triangle is built around. The products of four lengths stay finite far
//   beyond it ((6e30)^4 ~ 1e123).
// - Place against size. A position the mesher computes (a division point, a lattice point,
//   a split point) is rounded to the nearest double, up to 1.1e-16 M away at distance M
//   from the origin. For the tolerance tests to answer by the figure rather than by that
//   rounding, it must stay a small part of GridEpsilon: 1.1e-16 M <= 1e-8 E / 9, that is
//   M <= kFarthestForExtent (1e7) times E.
// - Place against the finest division. The flip test computes a circle's centre in
//   absolute coordinates, so its squared distances carry an error of about
//   4 x 2.2e-16 M r for a circle of radius r, against a margin of 1e-5 r^2. With circles
//   down to half the finest boundary spacing divmin, the margin is at least five times
//   that error when M <= kFarthestForSpacing (1e9) times divmin. Beyond about 1e11 times
//   divmin the flips were seen to cycle until their bound. The bound is inclusive, for the
//   spacing the figure's sides were given: divmin is measured between computed division
//   points, whose coordinates are rounded to 1.1e-16 of their size (at the bound, 1.1e-7
//   spacings), so it may fall short of the given spacing by a few such roundings (a unit
//   side of 10 divisions measures 0.09999999999999998; one of 1,000 divisions ending 1e6
//   from the origin, 0.00099999993). The check allows the measured spacing
//   kSpacingRounding (1e-6) of itself, so that a figure exactly at the bound meshes; a
//   millionth does not count against the fivefold margin above.
// Inside all four the mesh is sound; the tests mesh figures just inside each bound and
// refuse figures just outside it.
#pragma once

#include <string>
#include <utility>

#include "common/document.h"

namespace quav {

inline constexpr double kSmallestExtent = 1e-60;
inline constexpr double kFarthestCoordinate = 1e30;
inline constexpr double kFarthestForExtent = 1e7;
inline constexpr double kFarthestForSpacing = 1e9;
inline constexpr double kSpacingRounding = 1e-6;

// Whether (x, y) is a place the figure may hold: both coordinates finite numbers within
// kFarthestCoordinate of the origin (a NaN is neither).
bool withinFigureBound(double x, double y);

// Whether the segment from (x1, y1) to (x2, y2) with radius `radius`, when it is an arc,
// keeps its centre and its handle within kFarthestCoordinate of the origin. A radius that
// takes them past it (1e308 overflows the handle to infinity) makes an arc that no mesh
// and no saved document can hold. A straight segment passes: its handle lies between its
// ends, whatever the radius.
bool arcWithinFigureBound(double x1, double y1, double x2, double y2, double radius);

// Where the figure of `doc` lies: its extent (the larger side of the box of its points and
// segment handles) and the largest magnitude of a coordinate of its points, handles and
// the circles of its arcs.
struct FigureReach {
    double extent = 0.0;
    double farthest = 0.0;
    // What reaches `farthest`: a point, or else the segment whose handle or circle does
    // (-1 when nothing does).
    int farthestPoint = -1;
    int farthestSegment = -1;
};
FigureReach figureReach(const Document& doc);

// Which bound of the range above a figure passes, the first in this order; None when it
// lies in the range.
enum class RangeBound { None, Farthest, TooSmall, FarForExtent, FarForSpacing };

// A figure's place against the range: the bound it passes, the message the user reads
// (what is out of range and the range that meshes; empty for None) and where the figure
// lies. A figure without points or segments is left to the mesher's own checks (None).
// The message gives its numbers in six significant digits, or in as many more as it takes
// for what it says to hold of the numbers shown (a figure just past a bound does not read
// as lying at it).
struct RangeFault {
    RangeBound bound = RangeBound::None;
    std::string message;
    FigureReach reach;
};
RangeFault figureRange(const Document& doc, double divmin);

// figureRange's message: empty when the figure, whose finest boundary spacing is
// `divmin`, lies in the range.
std::string figureRangeFault(const Document& doc, double divmin);

// Whether `message` is one of figureRangeFault's messages.
bool isFigureRangeFault(const std::string& message);

// The two numbers of a message that says `value` lies above (or below, `above` false)
// `factor` times `reference`, `factor` a power of ten: each in six significant digits, or
// in as many more as it takes for the numbers shown to say so too, the value's digits
// tried before the reference's. The value may pass the largest double (the reach of a
// place that a double cannot hold).
std::pair<std::string, std::string> shownApart(long double value, double factor, double reference, bool above);

}  // namespace quav
