/*
 * Measures how far and how large a figure is, tests it against the double-precision range bounds,
 * and words the refusal. figureReach scans the points, segment handles and arc circles for the box
 * and the largest coordinate. figureRange tests the bounds in a fixed order and reports only the
 * first one passed. Its numbers come from shownApart, which uses decimal and compare to raise the
 * digit counts until the printed numbers show the inequality the message states.
 */
#include "mesh/meshrange.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "geometry/predicates.h"

namespace quav {

namespace {

std::string number(long double v, int digits = 6)
{
    char text[48];
    // %Lg prints `digits` significant digits and drops trailing zeros; 48 characters hold 20
    // digits, sign, point and exponent.
    std::snprintf(text, sizeof text, "%.*Lg", digits, v);
    return text;
}

// A non-negative finite number rounded to `digits` significant digits and multiplied by
// 10^shift, exactly: its digits and the power of ten of the first (a zero has none).
struct Decimal {
    bool zero = false;
    int exponent = 0;
    std::string digits;
};

Decimal decimal(long double v, int digits, int shift)
{
    char text[64];
    // digits - 1 places after the point give `digits` significant digits. For example, 1500 with 6
    // digits prints "1.50000e+03"; that becomes the digits "15" with exponent 3 + shift.
    std::snprintf(text, sizeof text, "%.*Le", digits - 1, v);
    Decimal d;
    // A zero prints exponent 0, like numbers in [1, 10), so it is flagged to be ordered apart.
    d.zero = v == 0.0;
    const char* e = std::strchr(text, 'e');
    for (const char* c = text; c != e; ++c)
        if (*c != '.') d.digits += *c;
    // Without trailing zeros, digit strings compare as the numbers they lead.
    while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
    // Adding the power of ten of factor compares reference times factor without forming a product
    // that could round or overflow.
    d.exponent = std::atoi(e + 1) + shift;
    return d;
}

// -1, 0 or 1 as the first decimal is below, equal to or above the second.
int compare(const Decimal& a, const Decimal& b)
{
    if (a.zero || b.zero) return a.zero == b.zero ? 0 : a.zero ? -1 : 1;
    // With the leading digit nonzero, a larger exponent always means a larger number. Equal
    // exponents compare digit strings: "15" < "151", as 1.5 < 1.51.
    if (a.exponent != b.exponent) return a.exponent < b.exponent ? -1 : 1;
    const int order = a.digits.compare(b.digits);
    return (order > 0) - (order < 0);
}

}  // namespace

// Twenty digits tell apart any two doubles, and a double from the product of another with
// a power of ten. A double printed as a long double shows the digits it shows by itself.
std::pair<std::string, std::string> shownApart(long double value, double factor, double reference, bool above)
{
    // A factor of 1e7 gives shift 7, and 1 gives 0.
    const int shift = static_cast<int>(std::lround(std::log10(factor)));
    const int wanted = above ? 1 : -1;
    // Each reference precision tries every value precision before the next is tried. For example,
    // a reach of 1.0000001e30 against 1e30 (above) reads as equal at 6 and 7 digits and first
    // reads above at 8 digits, returning "1.0000001e+30" and "1e+30".
    if (std::isfinite(value) && std::isfinite(reference) && value >= 0.0 && reference >= 0.0)
        for (int r = 6; r <= 20; ++r)
            for (int v = 6; v <= 20; ++v)
                if (compare(decimal(value, v, 0), decimal(reference, r, shift)) == wanted)
                    return {number(value, v), number(reference, r)};
    // Negative or non-finite inputs, or no precision up to 20 that shows the inequality, give six
    // digits.
    return {number(value), number(reference)};
}

bool withinFigureBound(double x, double y)
{
    return std::fabs(x) <= kFarthestCoordinate && std::fabs(y) <= kFarthestCoordinate;
}

bool arcWithinFigureBound(double x1, double y1, double x2, double y2, double radius)
{
    if (!isArc(x1, y1, x2, y2, radius)) return true;
    double cx = 0.0, cy = 0.0, hx = 0.0, hy = 0.0;
    segmentCenter(x1, y1, x2, y2, radius, cx, cy);
    segmentHandle(x1, y1, x2, y2, radius, hx, hy);
    return withinFigureBound(cx, cy) && withinFigureBound(hx, hy);
}

FigureReach figureReach(const Document& doc)
{
    // Starting from infinities lets the first point or handle set the box; xmax >= xmin at the end
    // only when something widened it.
    double xmin = HUGE_VAL, xmax = -HUGE_VAL, ymin = HUGE_VAL, ymax = -HUGE_VAL, farthest = 0.0;
    FigureReach reach;
    auto reaches = [&](double v, int point, int segment) {
        if (v > farthest) {
            farthest = v;
            reach.farthestPoint = point;
            reach.farthestSegment = segment;
        }
    };
    auto widen = [&](double x, double y, int point, int segment) {
        xmin = std::min(xmin, x), xmax = std::max(xmax, x);
        ymin = std::min(ymin, y), ymax = std::max(ymax, y);
        // Each coordinate is measured on its own, not the distance. The strict > keeps the first
        // item that reaches a value, so a point, scanned before the segments, wins a tie with a
        // handle.
        reaches(std::fabs(x), point, segment);
        reaches(std::fabs(y), point, segment);
    };
    for (std::size_t i = 0; i < doc.P.size(); ++i) widen(doc.P[i].x, doc.P[i].y, static_cast<int>(i), -1);
    for (std::size_t k = 0; k < doc.S.size(); ++k) {
        const RSegment& s = doc.S[k];
        const RPoint& a = doc.P[s.start];
        const RPoint& b = doc.P[s.end];
        double hx = 0.0, hy = 0.0;
        segmentHandle(a.x, a.y, b.x, b.y, s.radius, hx, hy);
        widen(hx, hy, -1, static_cast<int>(k));
        if (!isArc(a.x, a.y, b.x, b.y, s.radius)) continue;
        // Every point of the arc lies on its circle.
        const ArcGeometry arc = arcGeometry(a.x, a.y, b.x, b.y, s.radius);
        const double r = std::fabs(s.radius);
        // The circle's centre plus its radius bounds every coordinate of the whole circle, hence
        // of any arc on it.
        reaches(std::fabs(arc.kx) + r, -1, static_cast<int>(k));
        reaches(std::fabs(arc.ky) + r, -1, static_cast<int>(k));
    }
    if (xmax >= xmin) reach.extent = std::max(xmax - xmin, ymax - ymin);
    reach.farthest = farthest;
    return reach;
}

RangeFault figureRange(const Document& doc, double divmin)
{
    RangeFault fault;
    // An empty figure returns the default fault, bound None with an empty message.
    if (doc.P.empty() || doc.S.empty()) return fault;
    const FigureReach reach = figureReach(doc);
    fault.reach = reach;
    // NaN fails every comparison below and is refused with the first.
    if (!(reach.farthest <= kFarthestCoordinate)) {
        fault.bound = RangeBound::Farthest;
        const auto [farthest, bound] = shownApart(reach.farthest, 1.0, kFarthestCoordinate, true);
        fault.message = "The figure lies too far from the origin to be meshed: its points reach " + farthest +
                        " from it; the points of a figure must lie within " + bound + " of the origin.";
    } else if (!(reach.extent >= kSmallestExtent)) {
        fault.bound = RangeBound::TooSmall;
        const auto [extent, bound] = shownApart(reach.extent, 1.0, kSmallestExtent, false);
        fault.message = "The figure is too small to be meshed: it measures " + extent +
                        " across; a figure must measure at least " + bound + " across, with its points within " +
                        number(kFarthestCoordinate) + " of the origin.";
    } else if (!(reach.farthest <= kFarthestForExtent * reach.extent)) {
        fault.bound = RangeBound::FarForExtent;
        const auto [farthest, extent] = shownApart(reach.farthest, kFarthestForExtent, reach.extent, true);
        fault.message = "The figure lies too far from the origin for its size to be meshed: its points reach " +
                        farthest + " from the origin, more than " + number(kFarthestForExtent) + " times its size (" +
                        extent + " across). Move it within " + number(kFarthestForExtent) +
                        " times its size of the origin.";
    } else if (divmin > 0.0 && !(reach.farthest <= kFarthestForSpacing * divmin * (1.0 + kSpacingRounding))) {
        fault.bound = RangeBound::FarForSpacing;
        const auto [farthest, spacing] = shownApart(reach.farthest, kFarthestForSpacing, divmin, true);
        fault.message =
            "The figure lies too far from the origin for its finest division to be meshed: its points reach " +
            farthest + " from the origin, more than " + number(kFarthestForSpacing) +
            " times the finest spacing of its division points (" + spacing + "). Move it within " +
            number(kFarthestForSpacing) + " times that spacing of the origin, or divide its segments more coarsely.";
    }
    return fault;
}

std::string figureRangeFault(const Document& doc, double divmin) { return figureRange(doc, divmin).message; }

bool isFigureRangeFault(const std::string& message)
{
    // rfind from position 0 tests for a prefix; the first beginning matches all three "too far"
    // messages above.
    for (const char* start : {"The figure lies too far from the origin", "The figure is too small to be meshed"})
        if (message.rfind(start, 0) == 0) return true;
    return false;
}

}  // namespace quav
