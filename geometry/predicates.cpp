/*
 * Decides the figure's geometric questions on chains of chords: segmentChordPoints gives a
 * straight segment its two end points and an arc the points reached by turning the walk's first
 * end about the centre through graded angles, and the on-segment and crossing tests then work
 * chord by chord. chordFrame holds the construction shared by segmentCenter and segmentHandle,
 * whose straight case isArc negates exactly. Distance tests compare with doc.GridEpsilon; chord
 * crossings compare only signs of cross products.
 */
#include "geometry/predicates.h"

#include <cmath>
#include <numeric>

namespace quav {

namespace {

// Positive when v turns anticlockwise from u.
double cross(double ux, double uy, double vx, double vy) { return ux * vy - uy * vx; }

// Gives -1, 0 or +1; NaN gives 0.
int sign(double v) { return (v > 0.0) - (v < 0.0); }

// End point `e` of a chord lies exactly on the line of the chord (p0, p1) and strictly
// between its ends.
bool strictlyInside(const Point2& e, const Point2& p0, const Point2& p1)
{
    // With e on the line, the vectors to the ends point opposite ways only strictly between them:
    // for ends (0,0) and (2,0), e = (1,0) gives -1 and e = (2,0) gives 0.
    return (p0.x - e.x) * (p1.x - e.x) + (p0.y - e.y) * (p1.y - e.y) < 0.0;
}

// Whether the chords A0A1 and B0B1 cross (see isCrossingSegment).
bool chordsCross(const Point2& a0, const Point2& a1, const Point2& b0, const Point2& b1)
{
    const double dax = a1.x - a0.x, day = a1.y - a0.y;
    const double dbx = b1.x - b0.x, dby = b1.y - b0.y;
    const int sB0 = sign(cross(dax, day, b0.x - a0.x, b0.y - a0.y));
    const int sB1 = sign(cross(dax, day, b1.x - a0.x, b1.y - a0.y));
    // Both ends of B strictly on one side of A's line rule out any crossing; the same holds for A
    // below.
    if (sB0 * sB1 > 0) return false;
    const int sA0 = sign(cross(dbx, dby, a0.x - b0.x, a0.y - b0.y));
    const int sA1 = sign(cross(dbx, dby, a1.x - b0.x, a1.y - b0.y));
    if (sA0 * sA1 > 0) return false;
    if (sB0 * sB1 < 0 && sA0 * sA1 < 0) return true;  // a proper crossing
    // Touching or collinear: only an end on the other chord's line can make it a crossing.
    return (sB0 == 0 && strictlyInside(b0, a0, a1)) || (sB1 == 0 && strictlyInside(b1, a0, a1)) ||
           (sA0 == 0 && strictlyInside(a0, b0, b1)) || (sA1 == 0 && strictlyInside(a1, b0, b1));
}

}  // namespace

double arccos(double x)
{
    // A normalised dot product can fall just beyond ±1 by rounding, where std::acos gives NaN.
    if (x >= 1.0) return 0.0;
    if (x <= -1.0) return kPi;
    return std::acos(x);
}

bool isArc(double x1, double y1, double x2, double y2, double r)
{
    if (r == 0.0) return false;
    const double dx = x2 - x1, dy = y2 - y1;
    const double len = std::sqrt(dx * dx + dy * dy);
    // The negation of chordFrame's straight test: a chord of length 2 with r = 1 is a half-circle
    // arc, with r = 0.99 it is straight.
    return !(0.5 * len > std::fabs(r));
}

bool isArc(const Document& doc, const RSegment& seg)
{
    const RPoint& a = doc.P[seg.start];
    const RPoint& b = doc.P[seg.end];
    return isArc(a.x, a.y, b.x, b.y, seg.radius);
}

namespace {

// The arc construction shared by segmentCenter and segmentHandle: the chord midpoint, and
// for an arc the unit normal towards the centre and the centre's distance h from the chord.
struct ChordFrame {
    double mx, my;
    bool arc;
    double nx, ny, h;
};

ChordFrame chordFrame(double x1, double y1, double x2, double y2, double r)
{
    const double dx = x2 - x1, dy = y2 - y1;
    const double len = std::sqrt(dx * dx + dy * dy);
    // std::midpoint halves (x1 + x2) as that sum is, and only beyond half the largest double
    // halves first, where the sum would overflow: two finite ends have a finite midpoint.
    ChordFrame f{std::midpoint(x1, x2), std::midpoint(y1, y2), false, 0.0, 0.0, 0.0};
    if (r == 0.0 || 0.5 * len > std::fabs(r)) return f;
    // For coincident ends the length 1 avoids dividing by zero; the normal is then (0, 0).
    const double l = len == 0.0 ? 1.0 : len;
    f.arc = true;
    // (dy, -dx) is the chord direction turned clockwise, to the right of the walk from the first
    // end; a positive radius puts the centre there.
    if (r > 0.0) {
        f.nx = dy / l;
        f.ny = -dx / l;
    } else {
        f.nx = -dy / l;
        f.ny = dx / l;
    }
    // Half the chord and h are the legs under hypotenuse |r|: chord 2 and r = sqrt(2) give h = 1.
    f.h = std::sqrt(r * r - l * l / 4.0);
    return f;
}

}  // namespace

void segmentCenter(double x1, double y1, double x2, double y2, double r, double& cx, double& cy)
{
    const ChordFrame f = chordFrame(x1, y1, x2, y2, r);
    cx = f.arc ? f.mx + f.h * f.nx : f.mx;
    cy = f.arc ? f.my + f.h * f.ny : f.my;
}

void segmentHandle(double x1, double y1, double x2, double y2, double r, double& hx, double& hy)
{
    const ChordFrame f = chordFrame(x1, y1, x2, y2, r);
    if (!f.arc) {
        hx = f.mx;
        hy = f.my;
        return;
    }
    // h <= |r|, so d <= 0 and the handle moves away from the centre by the sagitta: h = 1 and r =
    // sqrt(2) put it 0.414 beyond the midpoint, sqrt(2) from the centre.
    const double d = f.h - std::fabs(r);
    hx = f.mx + d * f.nx;
    hy = f.my + d * f.ny;
}

ArcGeometry arcGeometry(double x1, double y1, double x2, double y2, double r)
{
    ArcGeometry arc;
    segmentCenter(x1, y1, x2, y2, r, arc.kx, arc.ky);
    // Both radius vectors have length |r|, so this is the cosine of the sweep; arccos keeps it in
    // 0..kPi, the shorter arc.
    arc.theta = arccos(((x1 - arc.kx) * (x2 - arc.kx) + (y1 - arc.ky) * (y2 - arc.ky)) / (r * r));
    return arc;
}

Point2 arcPoint(const ArcGeometry& arc, double fromX, double fromY, double phi, double radius)
{
    const double dx = fromX - arc.kx, dy = fromY - arc.ky;
    const double c = std::cos(phi), s = std::sin(phi);
    // Clockwise rotation by phi; the line below turns anticlockwise.
    if (radius > 0.0) return {arc.kx + dx * c + dy * s, arc.ky + dy * c - dx * s};
    return {arc.kx + dx * c - dy * s, arc.ky + dy * c + dx * s};
}

namespace {

// Points 1..n of an arc walked from `from`, appended to `out`.
void appendArcPoints(const RSegment& seg, const RPoint& a, const RPoint& b, bool fromStart, int n,
                     std::vector<Point2>& out)
{
    const ArcGeometry arc = arcGeometry(a.x, a.y, b.x, b.y, seg.radius);
    const RPoint& from = fromStart ? a : b;
    const double bias = fromStart ? seg.bias : -seg.bias;
    const double theta = fromStart ? arc.theta : -arc.theta;
    for (int k = 1; k <= n; ++k) {
        const double phi = calcGridPoint(double(k) / double(n), bias) * theta;
        out.push_back(arcPoint(arc, from.x, from.y, phi, seg.radius));
    }
}

}  // namespace

void segmentChordPoints(const Document& doc, const RSegment& seg, bool fromStart, std::vector<Point2>& out)
{
    out.clear();
    const RPoint& a = doc.P[seg.start];
    const RPoint& b = doc.P[seg.end];
    const RPoint& from = fromStart ? a : b;
    const RPoint& to = fromStart ? b : a;
    // The arc test comes first, so a straight segment is its single chord whatever its division.
    if (!isArc(a.x, a.y, b.x, b.y, seg.radius)) {
        out.push_back({from.x, from.y});
        out.push_back({to.x, to.y});
        return;
    }
    if (seg.division <= 0) return;
    out.reserve(std::size_t(seg.division) + 1);
    out.push_back({from.x, from.y});
    appendArcPoints(seg, a, b, fromStart, seg.division, out);
}

void segmentDivisionPoints(const Document& doc, const RSegment& seg, bool fromStart,
                           std::vector<Point2>& out)
{
    out.clear();
    const RPoint& a = doc.P[seg.start];
    const RPoint& b = doc.P[seg.end];
    const RPoint& from = fromStart ? a : b;
    const RPoint& to = fromStart ? b : a;
    const int n = seg.division;
    // Point 0 is written even without divisions, and unlike the chord chain a straight segment is
    // divided too.
    out.push_back({from.x, from.y});
    if (n <= 0) return;
    out.reserve(std::size_t(n) + 1);
    if (isArc(a.x, a.y, b.x, b.y, seg.radius)) {
        appendArcPoints(seg, a, b, fromStart, n, out);
        return;
    }
    const double bias = fromStart ? seg.bias : -seg.bias;
    for (int j = 1; j <= n; ++j) {
        const double f = calcGridPoint(double(j) / double(n), bias);
        out.push_back({from.x + f * (to.x - from.x), from.y + f * (to.y - from.y)});
    }
}

Point2 segmentInnerPoint(const Document& doc, const RSegment& seg)
{
    std::vector<Point2> q;
    segmentChordPoints(doc, seg, true, q);
    if (q.size() < 2) return {seg.hx, seg.hy};
    // k = (n - 1) / 2 for n = q.size() - 1 chords: three or four chords give chord 1, a straight
    // segment chord 0, its midpoint.
    const std::size_t k = (q.size() - 2) / 2;
    return {(q[k].x + q[k + 1].x) / 2.0, (q[k].y + q[k + 1].y) / 2.0};
}

double getAngle(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4)
{
    const double ux = x2 - x1, uy = y2 - y1;
    const double vx = x4 - x3, vy = y4 - y3;
    const double lu = std::sqrt(ux * ux + uy * uy);
    const double lv = std::sqrt(vx * vx + vy * vy);
    const double a = arccos((ux * vx + uy * vy) / (lu * lv));
    // A zero cross product keeps the positive value, so opposite vectors give +kPi.
    return cross(ux, uy, vx, vy) < 0.0 ? -a : a;
}

double getAngleByIP(const Document& doc, int i1, int i2, int i3, int i4)
{
    const RPoint &p1 = doc.P[i1], &p2 = doc.P[i2], &p3 = doc.P[i3], &p4 = doc.P[i4];
    return getAngle(p1.x, p1.y, p2.x, p2.y, p3.x, p3.y, p4.x, p4.y);
}

bool isSamePt(const Document& doc, double x1, double y1, double x2, double y2)
{
    const double dx = x2 - x1, dy = y2 - y1;
    return std::sqrt(dx * dx + dy * dy) < doc.GridEpsilon;
}

bool existingPt(const Document& doc, double x, double y, int skip)
{
    for (std::size_t i = 0; i < doc.P.size(); ++i)
        if (int(i) != skip && isSamePt(doc, doc.P[i].x, doc.P[i].y, x, y)) return true;
    return false;
}

bool isOnSimpleLine(const Document& doc, double px, double py, double ax, double ay, double bx, double by)
{
    const double dx = bx - ax, dy = by - ay;
    const double len = std::sqrt(dx * dx + dy * dy);
    if (!(len > 0.0)) return false;
    const double ux = dx / len, uy = dy / len;
    const double qx = px - ax, qy = py - ay;
    // t is the projection on the unit direction and |qx*uy - qy*ux| the distance from the line: A
    // = (0,0), B = (4,0), P = (2, 0.001) with GridEpsilon 0.01 give t = 2 and distance 0.001, so P
    // is on it.
    const double t = qx * ux + qy * uy;
    return 0.0 < t && t < len && std::fabs(qx * uy - qy * ux) < doc.GridEpsilon;
}

bool isOnSegment(const Document& doc, const RSegment& seg, double px, double py)
{
    std::vector<Point2> q;
    segmentChordPoints(doc, seg, true, q);
    for (std::size_t k = 1; k < q.size(); ++k) {
        // Chord ends need isSamePt because isOnSimpleLine excludes them; an arc without chords has
        // nothing on it.
        if (isSamePt(doc, q[k - 1].x, q[k - 1].y, px, py) || isSamePt(doc, q[k].x, q[k].y, px, py) ||
            isOnSimpleLine(doc, px, py, q[k - 1].x, q[k - 1].y, q[k].x, q[k].y))
            return true;
    }
    return false;
}

bool isOnlineBySeg(const Document& doc, int seg, double px, double py)
{
    return isOnSegment(doc, doc.S[seg], px, py);
}

bool isOnline(const Document& doc, double px, double py)
{
    for (std::size_t i = 0; i < doc.S.size(); ++i)
        if (isOnlineBySeg(doc, int(i), px, py)) return true;
    return false;
}

bool chordsOfSegmentsCross(const RSegment& a, const std::vector<Point2>& qa, int i, const RSegment& b,
                           const std::vector<Point2>& qb, int j)
{
    const int na = int(qa.size()) - 1;
    const int nb = int(qb.size()) - 1;
    // A shared end is a meeting by construction, and chordsCross would count collinear overlap
    // there; chord na - 1 ends at a.end. For straight a = (p1, p2) and b = (p2, p3), i = 0 = na -
    // 1 and j = 0 meet at p2 and are skipped.
    if ((i == 0 && j == 0 && a.start == b.start) || (i == 0 && j == nb - 1 && a.start == b.end) ||
        (i == na - 1 && j == 0 && a.end == b.start) || (i == na - 1 && j == nb - 1 && a.end == b.end))
        return false;
    return chordsCross(qa[i], qa[i + 1], qb[j], qb[j + 1]);
}

bool isCrossingSegment(const Document& doc, const RSegment& a, const RSegment& b)
{
    std::vector<Point2> qa, qb;
    segmentChordPoints(doc, a, true, qa);
    segmentChordPoints(doc, b, true, qb);
    const int na = int(qa.size()) - 1;
    const int nb = int(qb.size()) - 1;
    // Makes na * nb pair tests, and none when either segment is an arc without chords.
    for (int i = 0; i < na; ++i)
        for (int j = 0; j < nb; ++j)
            if (chordsOfSegmentsCross(a, qa, i, b, qb, j)) return true;
    return false;
}

void countConnection(const Document& doc, int pt, int& n, int& nOutline)
{
    const RPoint& p = doc.P[pt];
    n = int(p.segs.size());
    nOutline = 0;
    for (int s : p.segs)
        if (doc.S[s].type == 1) ++nOutline;
}

int isConnect(const Document& doc, int p1, int p2)
{
    for (const RSegment& s : doc.S)
        if ((s.start == p1 && s.end == p2) || (s.start == p2 && s.end == p1)) return s.type;
    return -1;
}

double round45(double x, int digits)
{
    // e is 1e-9 for 10 digits; smaller magnitudes round to 0.
    const double e = std::pow(10.0, double(1 - digits));
    const double ax = std::fabs(x);
    if (ax < e) return 0.0;
    const double k = std::floor(std::log10(ax));
    const double m = std::pow(10.0, double(digits - 1) + k);
    // m = 10^(digits - 1 + k), with k the decimal exponent of |x|: x = 1.23456789012 with 10
    // digits gives k = 0, m = 1e9, scaled 1234567890.12 and result 1.23456789.
    const double scaled = ax * m;
    // From about 1e150 on, the decimals kept lie far below the last digit a double holds:
    // x is its own rounding, where the product would overflow and give no number at all.
    if (!std::isfinite(scaled)) return x;
    // The magnitude is rounded before the sign is restored, so halves go away from zero and -x
    // rounds to minus the rounding of x.
    const double s = x > 0.0 ? 1.0 : -1.0;
    return s * std::floor(scaled + 0.5) / m;
}

}  // namespace quav
