#include "geometry/drawing.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "geometry/predicates.h"
#include "platform/numfmt.h"

namespace quav {

namespace {

// A filled disc of the given pixel radius: a pie whose two rays coincide.
void disc(Canvas& canvas, int x, int y, int radius)
{
    canvas.pie(x - radius, y - radius, x + radius, y + radius, x + radius, y, x + radius, y);
}

void divisionMark(const RCoord& view, Canvas& canvas, double x, double y)
{
    disc(canvas, view.calcPX(x), view.calcPY(y), 2);
}

// A mark closer than this many pixels to the one drawn before it would vanish under it:
// the marks of a dense division melt into one band either way.
constexpr double kMarkSpacing = 2.0;

// The fraction k/n of the division point that lies at graded fraction g: calcGridPoint
// solved for its first argument (the denominator is positive for -1 < b < 1).
double divisionFractionOf(double g, double b) { return g * (1.0 - b) / (1.0 + b - 2.0 * b * g); }

// The division marks of a segment of `division` intervals graded by `bias`, `lengthPx`
// pixels long on the surface: markAt(t) draws the mark at graded fraction t. Marks are
// drawn in order, each the first at least kMarkSpacing beyond the one before, so a
// segment costs at most lengthPx / kMarkSpacing + 1 marks whatever its division; the
// marks left out lie within kMarkSpacing of a drawn one, under its disc.
template <class MarkAt>
void divisionMarks(int division, double bias, double lengthPx, const MarkAt& markAt)
{
    const double n = double(division);
    const double step = lengthPx > 0.0 ? kMarkSpacing / lengthPx : 2.0;  // as a fraction of the segment
    for (int k = 1; k < division;) {
        const double t = calcGridPoint(double(k) / n, bias);
        markAt(t);
        const double next = t + step;
        if (!(next < 1.0)) break;  // the rest lie within kMarkSpacing of this one
        // The first point at `next` or beyond; one that rounding puts a hair short of it
        // counts as there, so points exactly kMarkSpacing apart are all drawn.
        const double first = std::ceil(divisionFractionOf(next, bias) * n - 1e-6);
        k = first > double(k) ? (first < n ? int(first) : division) : k + 1;
    }
}

}  // namespace

void FarArc::at(double t, double& x, double& y) const
{
    const double psi = (t - 0.5) * sweep;
    const double s = radius * std::sin(psi);
    const double off = (half - s) * (half + s) / (radius * std::cos(psi) + h);
    x = mx + s * ux + off * wx;
    y = my + s * uy + off * wy;
}

bool farArc(const RCoord& view, double x1, double y1, double x2, double y2, double r, FarArc& arc)
{
    if (!isArc(x1, y1, x2, y2, r) || !(std::fabs(r) * view.scale > FarArc::kFarArcPixels)) return false;
    const double dx = x2 - x1, dy = y2 - y1;
    const double len = std::hypot(dx, dy);
    if (!(len > 0.0) || !std::isfinite(len)) return false;
    arc.radius = std::fabs(r);
    arc.mx = std::midpoint(x1, x2);
    arc.my = std::midpoint(y1, y2);
    arc.ux = dx / len;
    arc.uy = dy / len;
    // The centre lies on the right of start->end for r > 0, so the arc bulges to the left.
    arc.wx = r > 0.0 ? -arc.uy : arc.uy;
    arc.wy = r > 0.0 ? arc.ux : -arc.ux;
    arc.half = 0.5 * len;
    arc.h = std::sqrt((arc.radius - arc.half) * (arc.radius + arc.half));
    arc.sweep = 2.0 * std::asin(std::min(1.0, arc.half / arc.radius));
    return true;
}

void drawFarArc(const FarArc& arc, const RCoord& view, Canvas& canvas)
{
    // A piece of 1/n of the sweep strays from the arc by about its sagitta over n^2.
    double sx = 0.0, sy = 0.0;
    arc.at(0.5, sx, sy);
    const double sagittaPx = std::hypot(sx - arc.mx, sy - arc.my) * view.scale;
    const int n = int(std::clamp(std::ceil(std::sqrt(2.0 * sagittaPx)), 1.0, 4096.0));
    double x = 0.0, y = 0.0;
    arc.at(0.0, x, y);
    canvas.moveTo(view.calcPX(x), view.calcPY(y));
    for (int k = 1; k <= n; ++k) {
        arc.at(double(k) / n, x, y);
        canvas.lineTo(view.calcPX(x), view.calcPY(y));
    }
}

void drawSegment(const Document& doc, const RCoord& view, int seg, int width, CanvasColor colour, Canvas& canvas,
                 bool marks)
{
    const RSegment& s = doc.S[size_t(seg)];
    const RPoint& a = doc.P[size_t(s.start)];
    const RPoint& b = doc.P[size_t(s.end)];
    const double r = s.radius;
    canvas.setPen(colour, width);
    if (!isArc(a.x, a.y, b.x, b.y, r)) {
        canvas.moveTo(view.calcPX(a.x), view.calcPY(a.y));
        canvas.lineTo(view.calcPX(b.x), view.calcPY(b.y));
        if (marks) {
            canvas.setPen(kBlack, 1);
            canvas.setSolidBrush(kBlack);
            const double lengthPx = std::hypot(b.x - a.x, b.y - a.y) * view.scale;
            divisionMarks(s.division, s.bias, lengthPx, [&](double t) {
                divisionMark(view, canvas, a.x + t * (b.x - a.x), a.y + t * (b.y - a.y));
            });
        }
    } else if (FarArc far; farArc(view, a.x, a.y, b.x, b.y, r, far)) {
        drawFarArc(far, view, canvas);
        if (marks) {
            canvas.setPen(kBlack, 1);
            canvas.setSolidBrush(kBlack);
            divisionMarks(s.division, s.bias, far.sweep * far.radius * view.scale, [&](double t) {
                double x = 0.0, y = 0.0;
                far.at(t, x, y);
                divisionMark(view, canvas, x, y);
            });
        }
    } else {
        double kx = 0.0, ky = 0.0;
        segmentCenter(a.x, a.y, b.x, b.y, r, kx, ky);
        const double ar = std::fabs(r);
        const int ax = view.calcPX(a.x), ay = view.calcPY(a.y);
        const int bx = view.calcPX(b.x), by = view.calcPY(b.y);
        const int x1 = view.calcPX(kx - ar), y1 = view.calcPY(ky - ar);
        const int x2 = view.calcPX(kx + ar), y2 = view.calcPY(ky + ar);
        // The arc runs counter-clockwise from its first ray to its second: from B to A
        // around a centre on the right of A->B, from A to B around one on the left.
        if (r > 0) canvas.arc(x1, y1, x2, y2, bx, by, ax, ay);
        else canvas.arc(x1, y1, x2, y2, ax, ay, bx, by);
        if (marks) {
            canvas.setPen(kBlack, 1);
            canvas.setSolidBrush(kBlack);
            const double ux = a.x - kx, uy = a.y - ky;
            const double theta = arccos((ux * (b.x - kx) + uy * (b.y - ky)) / (r * r));
            divisionMarks(s.division, s.bias, theta * ar * view.scale, [&](double t) {
                // Clockwise from A for a centre on the right, anticlockwise otherwise.
                const double phi = t * theta * (r > 0 ? -1.0 : 1.0);
                const double c = std::cos(phi), sn = std::sin(phi);
                divisionMark(view, canvas, kx + ux * c - uy * sn, ky + ux * sn + uy * c);
            });
        }
    }
    canvas.setPen(kBlack, 1);
    canvas.setClearBrush();
    const int px = view.calcPX(s.hx), py = view.calcPY(s.hy);
    canvas.arc(px - 6, py - 3, px, py + 3, px, py, px, py);
    canvas.arc(px, py - 3, px + 6, py + 3, px + 6, py, px + 6, py);
}

void drawDomain(const Document& doc, const RCoord& view, Canvas& canvas)
{
    for (const ROutline& o : doc.O) {
        if (o.excluded != 0) continue;
        const int width = o.selected != 0 ? 3 : 1;
        canvas.setClearBrush();
        for (const int seg : o.segs) drawSegment(doc, view, seg, width, kBlue, canvas, false);
        canvas.setPen(kBlack, 1);
        canvas.setClearBrush();
        const int px = view.calcPX(o.x), py = view.calcPY(o.y);
        canvas.rectangle(px - 3, py - 3, px + 3, py + 3);
    }
    for (size_t i = 0; i < doc.S.size(); ++i) {
        const RSegment& s = doc.S[i];
        if (s.excluded != 0) continue;
        if (s.selected != 0) drawSegment(doc, view, int(i), 2, kRed, canvas, true);
        else drawSegment(doc, view, int(i), 1, s.type != 0 ? kBlack : kSilver, canvas, false);
    }
    for (const RPoint& p : doc.P) {
        if (p.excluded != 0) continue;
        const CanvasColor c = p.selected != 0 ? kRed : kBlack;
        canvas.setPen(c, 1);
        canvas.setSolidBrush(c);
        disc(canvas, view.calcPX(p.x), view.calcPY(p.y), 3);
    }
    canvas.setClearBrush();
}

void drawMesh(const Document& doc, const RCoord& view, Canvas& canvas)
{
    canvas.setPen(kFuchsia, 1);
    const size_t n = doc.GP.size();
    if (doc.g.PARMX > 0 && doc.g.PARMY > 0) {
        std::vector<int> px(n), py(n);
        for (size_t i = 0; i < n; ++i) {
            px[i] = view.calcPX(doc.GP[i].x);
            py[i] = view.calcPY(doc.GP[i].y);
        }
        const auto valid = [n](int v) { return v >= 0 && size_t(v) < n; };
        for (const RCellTriangle& t : doc.CT) {
            if (!valid(t.v[0]) || !valid(t.v[1]) || !valid(t.v[2])) continue;
            const size_t u = size_t(t.v[0]), v = size_t(t.v[1]), w = size_t(t.v[2]);
            canvas.moveTo(px[w], py[w]);
            canvas.lineTo(px[u], py[u]);
            canvas.lineTo(px[v], py[v]);
            canvas.lineTo(px[w], py[w]);
        }
        return;
    }
    if (n <= 3) return;
    canvas.moveTo(view.calcPX(doc.GP[3].x), view.calcPY(doc.GP[3].y));
    for (size_t i = 4; i < n; ++i) canvas.lineTo(view.calcPX(doc.GP[i].x), view.calcPY(doc.GP[i].y));
    canvas.setPen(kBlue, 1);
    for (size_t i = 3; i < n; ++i) {
        const int x = view.calcPX(doc.GP[i].x), y = view.calcPY(doc.GP[i].y);
        canvas.moveTo(x, y);
        if (doc.g.PARMX != 0) canvas.lineTo(x, y - 3);
        else canvas.lineTo(x + 3, y);
    }
}

void rebuildSelectionLists(Document& doc)
{
    doc.selP.clear();
    doc.selS.clear();
    doc.selO.clear();
    doc.selG.clear();
    for (size_t i = 0; i < doc.P.size(); ++i)
        if (doc.P[i].selected != 0 && doc.P[i].excluded == 0) doc.selP.push_back(int(i));
    for (size_t i = 0; i < doc.S.size(); ++i)
        if (doc.S[i].selected != 0 && doc.S[i].excluded == 0) doc.selS.push_back(int(i));
    for (size_t i = 0; i < doc.O.size(); ++i)
        if (doc.O[i].selected != 0 && doc.O[i].excluded == 0) doc.selO.push_back(int(i));
}

std::string meshCountText(const Document& doc)
{
    if (doc.g.PARMX > 0 && doc.g.PARMY > 0)
        return platform::format("%d Grids, %d Triangles", int(doc.GP.size()), int(doc.CT.size()));
    return platform::format("%d Grids", int(doc.GP.size()));
}

}  // namespace quav
