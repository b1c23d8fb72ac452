#include "mesh/nodeestimate.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "geometry/predicates.h"
#include "mesh/meshjob.h"
#include "mesh/refine.h"
#include "mesh/smallmesh.h"

namespace quav {

namespace {

// Division points of all segments beyond this many are not walked (CheckPath refuses a
// figure that asks for more than the limit).
constexpr std::size_t kMostPointsWalked = 4 * kMaxGridPoints;
// Lattice columns or rows beyond this many: the lattice is not counted.
constexpr std::size_t kMostLatticeLines = 4000000;
// Pairs of segment boxes beyond this many: the boundary is not counted.
constexpr std::size_t kMostBoxPairs = 20000000;
// How clearly divmin / divmax must exceed 0.5 for the automatic choice to count as type 1.
constexpr double kClearChoice = 1e-9;

struct Box {
    double xmin = HUGE_VAL, xmax = -HUGE_VAL, ymin = HUGE_VAL, ymax = -HUGE_VAL;
    void widen(double x, double y)
    {
        xmin = std::min(xmin, x), xmax = std::max(xmax, x);
        ymin = std::min(ymin, y), ymax = std::max(ymax, y);
    }
    bool holds(double x, double y, double r) const
    {
        return x >= xmin - r && x <= xmax + r && y >= ymin - r && y <= ymax + r;
    }
    bool meets(const Box& o, double r) const
    {
        return xmin - r <= o.xmax + r && o.xmin - r <= xmax + r && ymin - r <= o.ymax + r && o.ymin - r <= ymax + r;
    }
};

// The box of everything of segment s that the mesh can hold: its end points and, for an
// arc, the points of its circle farthest along the axes that lie on the arc (on the side
// of the chord where its handle lies; the points between division points are inside).
Box segmentBox(const Document& doc, const RSegment& s)
{
    const RPoint& a = doc.P[s.start];
    const RPoint& b = doc.P[s.end];
    Box box;
    box.widen(a.x, a.y);
    box.widen(b.x, b.y);
    if (!isArc(a.x, a.y, b.x, b.y, s.radius)) return box;
    const ArcGeometry arc = arcGeometry(a.x, a.y, b.x, b.y, s.radius);
    double hx = 0.0, hy = 0.0;
    segmentHandle(a.x, a.y, b.x, b.y, s.radius, hx, hy);
    const double r = std::fabs(s.radius);
    const double ux = b.x - a.x, uy = b.y - a.y;
    const double handleSide = ux * (hy - a.y) - uy * (hx - a.x);
    const double extremes[4][2] = {{arc.kx + r, arc.ky}, {arc.kx - r, arc.ky}, {arc.kx, arc.ky + r}, {arc.kx, arc.ky - r}};
    for (const auto& e : extremes) {
        const double side = ux * (e[1] - a.y) - uy * (e[0] - a.x);
        if (side * handleSide >= 0.0) box.widen(e[0], e[1]);
    }
    return box;
}

// Inner division points certain to become grid points (the header's point 2).
std::size_t boundaryPoints(const Document& doc, double reach)
{
    const int nSeg = static_cast<int>(doc.S.size());
    std::vector<Box> boxes(nSeg);
    for (int k = 0; k < nSeg; ++k) boxes[k] = segmentBox(doc, doc.S[k]);
    // Pairs of segments whose widened boxes meet, by a sweep over x.
    std::vector<int> order(nSeg);
    for (int k = 0; k < nSeg; ++k) order[k] = k;
    std::sort(order.begin(), order.end(), [&](int a, int b) { return boxes[a].xmin < boxes[b].xmin; });
    std::vector<std::vector<int>> near(nSeg);
    std::size_t pairs = 0;
    for (int i = 0; i < nSeg; ++i)
        for (int j = i + 1; j < nSeg && boxes[order[j]].xmin - reach <= boxes[order[i]].xmax + reach; ++j) {
            if (!boxes[order[i]].meets(boxes[order[j]], reach)) continue;
            near[order[i]].push_back(order[j]);
            near[order[j]].push_back(order[i]);
            if (++pairs > kMostBoxPairs) return 0;
        }
    // The enclosing corners, about the box of the division points as the rough mesh makes it.
    std::vector<Point2> pts;
    Box all;
    std::size_t walked = 0;
    for (const RSegment& s : doc.S) {
        segmentDivisionPoints(doc, s, true, pts);
        walked += pts.size();
        if (walked > kMostPointsWalked) return 0;
        for (const Point2& p : pts) all.widen(p.x, p.y);
        all.widen(doc.P[s.end].x, doc.P[s.end].y);
    }
    const double dx = all.xmax - all.xmin, dy = all.ymax - all.ymin;
    const Point2 corners[3] = {{(all.xmin + all.xmax) * 0.5, all.ymin + kEnclosingApexHeight * dy},
                               {all.xmin - kEnclosingSideReach * dx, all.ymin - kEnclosingBaseDrop * dy},
                               {all.xmax + kEnclosingSideReach * dx, all.ymin - kEnclosingBaseDrop * dy}};
    std::size_t count = 0;
    for (int k = 0; k < nSeg; ++k) {
        const RSegment& s = doc.S[k];
        if (s.division < 2) continue;
        segmentDivisionPoints(doc, s, true, pts);
        for (int j = 1; j + 1 < static_cast<int>(pts.size()); ++j) {
            const Point2& p = pts[j];
            bool clear = true;
            for (int other : near[k]) clear = clear && !boxes[other].holds(p.x, p.y, reach);
            for (const Point2& c : corners) clear = clear && std::hypot(p.x - c.x, p.y - c.y) > reach;
            count += clear;
        }
    }
    return count;
}

// What the chords near one lattice column leave there: the heights where a path's chord
// crosses the column, and the ranges of height near some chord.
struct ColumnEvents {
    std::vector<double> crossings;
    std::vector<std::pair<double, double>> near;
};

// The chords of segment s from its start: the start point, its inner division points, its
// end point (the grid points the rough mesh joins by boundary sub-edges).
void segmentChain(const Document& doc, const RSegment& s, std::vector<Point2>& pts)
{
    segmentDivisionPoints(doc, s, true, pts);
    if (pts.size() < 2) pts.push_back({doc.P[s.end].x, doc.P[s.end].y});
    pts.back() = {doc.P[s.end].x, doc.P[s.end].y};
}

// The y range of the chord a-b within the columns' slab [x - reach, x + reach], widened by
// reach; false when the chord does not reach the slab.
bool nearRange(const Point2& a, const Point2& b, double x, double reach, std::pair<double, double>& range)
{
    double t0 = 0.0, t1 = 1.0;
    const double dx = b.x - a.x;
    if (dx != 0.0) {
        double s0 = (x - reach - a.x) / dx, s1 = (x + reach - a.x) / dx;
        if (s0 > s1) std::swap(s0, s1);
        t0 = std::max(t0, s0), t1 = std::min(t1, s1);
        if (t0 > t1) return false;
    } else if (std::fabs(a.x - x) > reach) {
        return false;
    }
    const double y0 = a.y + t0 * (b.y - a.y), y1 = a.y + t1 * (b.y - a.y);
    range = {std::min(y0, y1) - reach, std::max(y0, y1) + reach};
    return true;
}

// Type 1's lattice points certain to be inserted (the header's point 3), before fixed
// points are taken off.
std::size_t latticePoints(const Document& doc, double h, double reach)
{
    if (!(h > 8.0 * reach) || !std::isfinite(h)) return 0;
    for (const RSegment& s : doc.S)
        if (isArc(doc, s) && s.division < 1) return 0;  // its sub-edge is not the chain its path walks
    const ExtentBox box = figureExtent(doc);
    const double w = kLatticeColumn * h;
    // The lattice's lines, made as type 1 makes them.
    std::vector<double> columns, rows[2];
    for (double x = box.xmin + w; x < box.xmax; x += w) {
        columns.push_back(x);
        if (columns.size() > kMostLatticeLines) return 0;
    }
    for (int parity = 0; parity < 2; ++parity)
        for (double y = box.ymin + (parity == 1 ? 0.5 * h : h); y < box.ymax; y += h) {
            rows[parity].push_back(y);
            if (rows[parity].size() > kMostLatticeLines) return 0;
        }
    if (columns.empty()) return 0;

    std::vector<char> inPath(doc.S.size(), 0);
    for (const RPath& p : doc.path)
        for (int s : p.segs)
            if (s >= 0 && s < static_cast<int>(doc.S.size())) inPath[s] = 1;
    std::vector<ColumnEvents> events(columns.size());
    std::vector<Point2> chain;
    for (std::size_t k = 0; k < doc.S.size(); ++k) {
        segmentChain(doc, doc.S[k], chain);
        for (std::size_t j = 1; j < chain.size(); ++j) {
            const Point2 &a = chain[j - 1], &b = chain[j];
            const auto first = std::lower_bound(columns.begin(), columns.end(), std::min(a.x, b.x) - reach);
            const auto last = std::upper_bound(columns.begin(), columns.end(), std::max(a.x, b.x) + reach);
            for (auto c = first; c != last; ++c) {
                ColumnEvents& e = events[static_cast<std::size_t>(c - columns.begin())];
                std::pair<double, double> range;
                if (nearRange(a, b, *c, reach, range)) e.near.push_back(range);
                // A crossing by the half-open rule: a vertical chord crosses nothing.
                if (inPath[k] && std::min(a.x, b.x) <= *c && *c < std::max(a.x, b.x))
                    e.crossings.push_back(a.y + (*c - a.x) * (b.y - a.y) / (b.x - a.x));
            }
        }
    }

    std::size_t count = 0;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        ColumnEvents& e = events[c];
        if (e.crossings.size() % 2 != 0) continue;  // the column runs through a corner: not counted
        std::sort(e.crossings.begin(), e.crossings.end());
        std::sort(e.near.begin(), e.near.end());
        const std::vector<double>& ys = rows[(c + 1) % 2 == 1 ? 1 : 0];  // columns count from 1; odd ones start half a spacing up
        for (std::size_t i = 0; i + 1 < e.crossings.size(); i += 2) {
            // The inside stretch between two crossings, less the ranges near a chord.
            double from = e.crossings[i];
            const double to = e.crossings[i + 1];
            for (const auto& [lo, hi] : e.near) {
                if (lo >= to) break;
                if (hi <= from) continue;
                if (lo > from) {
                    count += static_cast<std::size_t>(std::lower_bound(ys.begin(), ys.end(), lo) -
                                                      std::upper_bound(ys.begin(), ys.end(), from));
                }
                from = std::max(from, hi);
            }
            if (from < to)
                count += static_cast<std::size_t>(std::lower_bound(ys.begin(), ys.end(), to) -
                                                  std::upper_bound(ys.begin(), ys.end(), from));
        }
    }
    return count;
}

}  // namespace

GridPointEstimate estimateGridPoints(const Document& doc, const MeshContext& mc, const SpacingBounds& spacing)
{
    GridPointEstimate est;
    if (doc.S.empty() || !(doc.GridEpsilon > 0.0)) return est;
    double farthest = 0.0;
    for (const RPoint& p : doc.P) farthest = std::max({farthest, std::fabs(p.x), std::fabs(p.y)});
    // Twice the tolerance, and the rounding of points computed at the figure's distance
    // from the origin.
    const double reach = 2.0 * doc.GridEpsilon + 16.0 * DBL_EPSILON * farthest;
    est.boundary = boundaryPoints(doc, reach);
    const bool type1 = doc.g.MESHTYPE == 1 ||
                       (chooseRefinement(doc.g.MESHTYPE, spacing.divmin, spacing.divmax) == Refinement::Type1 &&
                        spacing.divmin / spacing.divmax > 0.5 * (1.0 + kClearChoice));
    if (type1) {
        const std::size_t lattice = latticePoints(doc, spacing.divmax, reach);
        est.lattice = lattice > mc.FixP.size() ? lattice - mc.FixP.size() : 0;
    }
    return est;
}

}  // namespace quav
