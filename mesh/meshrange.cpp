#include "mesh/meshrange.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "geometry/predicates.h"

namespace quav {

namespace {

std::string number(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

}  // namespace

FigureReach figureReach(const Document& doc)
{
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
    if (doc.P.empty() || doc.S.empty()) return fault;
    const FigureReach reach = figureReach(doc);
    fault.reach = reach;
    // NaN fails every comparison below and is refused with the first.
    if (!(reach.farthest <= kFarthestCoordinate)) {
        fault.bound = RangeBound::Farthest;
        fault.message = "The figure lies too far from the origin to be meshed: its points reach " +
                        number(reach.farthest) + " from it; the points of a figure must lie within " +
                        number(kFarthestCoordinate) + " of the origin.";
    } else if (!(reach.extent >= kSmallestExtent)) {
        fault.bound = RangeBound::TooSmall;
        fault.message = "The figure is too small to be meshed: it measures " + number(reach.extent) +
                        " across; a figure must measure at least " + number(kSmallestExtent) +
                        " across, with its points within " + number(kFarthestCoordinate) + " of the origin.";
    } else if (!(reach.farthest <= kFarthestForExtent * reach.extent)) {
        fault.bound = RangeBound::FarForExtent;
        fault.message = "The figure lies too far from the origin for its size to be meshed: its points reach " +
                        number(reach.farthest) + " from the origin, more than " + number(kFarthestForExtent) +
                        " times its size (" + number(reach.extent) + " across). Move it within " +
                        number(kFarthestForExtent) + " times its size of the origin.";
    } else if (divmin > 0.0 && !(reach.farthest <= kFarthestForSpacing * divmin)) {
        fault.bound = RangeBound::FarForSpacing;
        fault.message =
            "The figure lies too far from the origin for its finest division to be meshed: its points reach " +
            number(reach.farthest) + " from the origin, more than " + number(kFarthestForSpacing) +
            " times the finest spacing of its division points (" + number(divmin) + "). Move it within " +
            number(kFarthestForSpacing) + " times that spacing of the origin, or divide its segments more coarsely.";
    }
    return fault;
}

std::string figureRangeFault(const Document& doc, double divmin) { return figureRange(doc, divmin).message; }

bool isFigureRangeFault(const std::string& message)
{
    for (const char* start : {"The figure lies too far from the origin", "The figure is too small to be meshed"})
        if (message.rfind(start, 0) == 0) return true;
    return false;
}

}  // namespace quav
