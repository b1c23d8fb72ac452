/*
 * Builds test figures directly in a Document. addPoint gives each point a new group number, and
 * addSegment computes the segment's handle from its end points and radius, then records the
 * segment's index on both end points. FigureBuilder wraps both and, in finish, scales GridEpsilon
 * to the figure's extent.
 */
#include "figure.h"

#include <algorithm>

#include "geometry/predicates.h"
#include "geometry/validation.h"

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
    // s was moved into doc.S, so its end points are read back through doc.S[i].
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
    // For example, points spanning 1 in x and 3 in y give 3e-8; with no points the value falls
    // back to 1e-8.
    doc_.GridEpsilon = doc_.P.empty() ? 1e-8 : 1e-8 * std::max(xmax - xmin, ymax - ymin);
    return doc_;
}

Document selectedSquareSegmentAndPoint()
{
    FigureBuilder b;
    Document& doc = b.doc();
    const int corners[4] = {b.point(0, 0), b.point(1, 0), b.point(1, 1), b.point(0, 1)};
    for (int i = 0; i < 4; ++i) {
        b.segment(corners[i], corners[(i + 1) % 4]);
        NewConnection(doc, corners[i], corners[(i + 1) % 4], 1);
    }
    const int a = b.point(0, 2), e = b.point(1, 2);
    const int segment = b.segment(a, e);
    NewConnection(doc, a, e, 1);
    const int lone = b.point(0.5, 3);
    // finish returns a reference into the builder, so this copies the figure out before the
    // builder goes away.
    Document figure = b.finish();
    for (ROutline& o : figure.O) o.selected = 1;
    figure.S[size_t(segment)].selected = 1;
    figure.P[size_t(lone)].selected = 1;
    // This is index 0, the only outline that the NewConnection calls above leave in figure.O.
    figure.selO = {0};
    figure.selS = {segment};
    figure.selP = {lone};
    return figure;
}

}  // namespace quav::testing
