#include "figure.h"

#include <algorithm>

#include "geometry/predicates.h"

namespace quav::testing {

int addPoint(Document& doc, double x, double y, int region)
{
    RPoint p;
    p.x = x;
    p.y = y;
    p.region = region;
    p.group = doc.nGroup++;
    doc.P.push_back(p);
    return static_cast<int>(doc.P.size()) - 1;
}

int addSegment(Document& doc, RSegment s)
{
    const RPoint &a = doc.P[s.start], &b = doc.P[s.end];
    segmentHandle(a.x, a.y, b.x, b.y, s.radius, s.hx, s.hy);
    doc.S.push_back(std::move(s));
    const int i = static_cast<int>(doc.S.size()) - 1;
    doc.P[doc.S[i].start].segs.push_back(i);
    doc.P[doc.S[i].end].segs.push_back(i);
    return i;
}

int addSegment(Document& doc, int a, int b, const SegmentShape& shape)
{
    RSegment s;
    s.start = a;
    s.end = b;
    s.division = shape.division;
    s.radius = shape.radius;
    s.bias = shape.bias;
    s.type = shape.type;
    s.region = shape.region;
    s.tag = shape.tag;
    return addSegment(doc, std::move(s));
}

FigureBuilder::FigureBuilder()
{
    doc_.g.PARMX = 1;
    doc_.g.PARMY = 1;
}

Document& FigureBuilder::finish()
{
    double xmin = 1e300, xmax = -1e300, ymin = 1e300, ymax = -1e300;
    for (const RPoint& p : doc_.P) {
        xmin = std::min(xmin, p.x), xmax = std::max(xmax, p.x);
        ymin = std::min(ymin, p.y), ymax = std::max(ymax, p.y);
    }
    doc_.GridEpsilon = doc_.P.empty() ? 1e-8 : 1e-8 * std::max(xmax - xmin, ymax - ymin);
    return doc_;
}

}  // namespace quav::testing
