#include "mesh/paths.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>

#include "geometry/grading.h"
#include "geometry/selection.h"
#include "mesh/meshrange.h"
#include "mesh/roughmesh.h"

namespace quav {

std::vector<PathPolygon> pathPolygons(const Document& doc)
{
    std::vector<PathPolygon> out;
    out.reserve(doc.path.size());
    std::vector<Point2> chord;
    for (const RPath& p : doc.path) {
        PathPolygon poly;
        if (!p.segs.empty()) {
            const int origin = doc.S[p.segs.front()].start;
            int cur = origin;
            poly.points.push_back({doc.P[origin].x, doc.P[origin].y});
            for (int si : p.segs) {
                const RSegment& s = doc.S[si];
                if (cur != s.start && cur != s.end) break;  // not a walk: stop where it breaks
                const int other = s.start + s.end - cur;
                const bool backwards = other == s.start && cur == s.end;
                segmentChordPoints(doc, s, !backwards, chord);
                for (std::size_t k = 1; k < chord.size(); ++k) poly.points.push_back(chord[k]);
                poly.steps.push_back({si, backwards});
                cur = other;
                if (cur == origin) break;
            }
        }
        out.push_back(std::move(poly));
    }
    return out;
}

double windingAngle(const PathPolygon& polygon, double x, double y)
{
    double sum = 0.0;
    for (std::size_t k = 1; k < polygon.points.size(); ++k) {
        const Point2& prev = polygon.points[k - 1];
        const Point2& q = polygon.points[k];
        sum += getAngle(x, y, prev.x, prev.y, x, y, q.x, q.y);
    }
    return sum;
}

int enclosePath(const std::vector<PathPolygon>& polygons, double x, double y)
{
    int count = 0;
    for (const PathPolygon& p : polygons)
        if (std::fabs(windingAngle(p, x, y)) > kPi) ++count;
    return count;
}

int enclosePath(const Document& doc, double x, double y)
{
    return enclosePath(pathPolygons(doc), x, y);
}

namespace {

// Counts faults, selects what they are about and keeps the first description.
class Faults {
public:
    Faults(Document& doc, std::string* first) : doc_(doc), first_(first)
    {
        if (first_) first_->clear();
    }
    int count() const { return count_; }
    void add(const std::string& what)
    {
        if (first_ && count_ == 0) *first_ = what;
        ++count_;
    }
    void segment(int s, const std::string& what)
    {
        doc_.S[s].selected = 1;
        add("segment " + std::to_string(s) + " " + what);
    }
    void point(int p, const std::string& what)
    {
        doc_.P[p].selected = 1;
        add("point " + std::to_string(p) + " " + what);
    }

private:
    Document& doc_;
    std::string* first_;
    int count_ = 0;
};

// Bias and division per segment; a figure asking for too many boundary points as a whole.
void checkSegmentNumbers(const Document& doc, Faults& faults)
{
    double total = 0.0;
    for (const RSegment& s : doc.S) total += std::max(s.division, 1);
    if (total > static_cast<double>(kMaxGridPoints)) {
        faults.add("the figure asks for more than " + std::to_string(kMaxGridPoints) + " boundary points");
        return;
    }
    for (int i = 0; i < static_cast<int>(doc.S.size()); ++i) {
        const RSegment& s = doc.S[i];
        if (!biasInRange(s.bias))
            faults.segment(i, "has a bias outside (-1, 1)");
        else if (s.division < 0)
            faults.segment(i, "has a negative division");
    }
}

// A figure outside the sizes and places the mesher meshes (`range`, for the finest
// spacing `spacing`): the whole message, with the point or segment that reaches farthest
// from the origin selected, and for the bound set by the finest spacing also the segment
// that has it (nothing for a figure too small, which no one object makes so).
void reportFigureRange(Document& doc, const RangeFault& range, const SpacingBounds& spacing, Faults& faults)
{
    if (range.bound != RangeBound::TooSmall) {
        if (range.reach.farthestPoint >= 0) doc.P[range.reach.farthestPoint].selected = 1;
        else if (range.reach.farthestSegment >= 0) doc.S[range.reach.farthestSegment].selected = 1;
    }
    if (range.bound == RangeBound::FarForSpacing && spacing.finestSegment >= 0)
        doc.S[spacing.finestSegment].selected = 1;
    faults.add(range.message);
}

// Isolated points beyond the box of every segment's chords: outside every path whatever
// the paths turn out to be, and whatever the tolerance (the box is the chords' own). They
// come before the range checks and the spacing because such a point also widens the
// figure, and with it the coincidence tolerance, so that the spacing of the division
// points, or the figure's place against its size or its finest spacing, may fail a test
// that the figure without it passes.
void checkPointsBeyondTheSegments(Document& doc, Faults& faults)
{
    if (doc.S.empty()) return;
    double xmin = HUGE_VAL, xmax = -HUGE_VAL, ymin = HUGE_VAL, ymax = -HUGE_VAL;
    std::vector<Point2> chord;
    for (const RSegment& s : doc.S) {
        segmentChordPoints(doc, s, true, chord);
        for (const Point2& q : chord) {
            xmin = std::min(xmin, q.x), xmax = std::max(xmax, q.x);
            ymin = std::min(ymin, q.y), ymax = std::max(ymax, q.y);
        }
    }
    for (int i = 0; i < static_cast<int>(doc.P.size()); ++i) {
        const RPoint& p = doc.P[i];
        if (p.segs.empty() && (p.x < xmin || p.x > xmax || p.y < ymin || p.y > ymax))
            faults.point(i, "lies outside the domain");
    }
}

// Coinciding division points and the reach of arcs, per segment (numbers already
// checked): the tests that measure against the coincidence tolerance.
void checkSegmentSpacing(const Document& doc, Faults& faults)
{
    std::vector<Point2> pts;
    for (int i = 0; i < static_cast<int>(doc.S.size()); ++i) {
        const RSegment& s = doc.S[i];
        segmentDivisionPoints(doc, s, true, pts);
        const RPoint& end = doc.P[s.end];
        if (isArc(doc, s) && s.division >= 1 && !isSamePt(doc, pts.back().x, pts.back().y, end.x, end.y)) {
            faults.segment(i, "is an arc that does not reach its end point: its radius is too large");
            continue;
        }
        pts.back() = {end.x, end.y};
        // The mesh grades its triangles down to the finest spacing, and places points at a
        // fraction of it; below kFinestSpacing tolerances that fraction would reach the
        // coincidence tolerance itself.
        const double finest = kFinestSpacing * doc.GridEpsilon;
        for (std::size_t j = 1; j < pts.size(); ++j)
            if (std::hypot(pts[j].x - pts[j - 1].x, pts[j].y - pts[j - 1].y) < finest) {
                faults.segment(i, "has division points too close together (lower its bias or its division)");
                break;
            }
    }
}

// Segments that cross: their chords are bucketed in a grid, and every two chords of
// different segments that share a cell are tested.
void checkCrossings(const Document& doc, Faults& faults, std::vector<char>& crossing)
{
    const int nS = static_cast<int>(doc.S.size());
    std::vector<std::vector<Point2>> chords(nS);
    double xmin = 1e300, xmax = -1e300, ymin = 1e300, ymax = -1e300;
    std::size_t nChords = 0;
    for (int i = 0; i < nS; ++i) {
        segmentChordPoints(doc, doc.S[i], true, chords[i]);
        for (const Point2& q : chords[i]) {
            xmin = std::min(xmin, q.x), xmax = std::max(xmax, q.x);
            ymin = std::min(ymin, q.y), ymax = std::max(ymax, q.y);
        }
        if (chords[i].size() > 1) nChords += chords[i].size() - 1;
    }
    if (nChords < 2) return;
    const double extent = std::max(xmax - xmin, ymax - ymin);
    const double side = std::max(1.0, std::floor(std::sqrt(static_cast<double>(nChords))));
    const double cell = extent > 0.0 ? extent / side : 1.0;
    const auto n = static_cast<int64_t>(side) + 1;
    auto cellOf = [&](double v, double origin) {
        return std::clamp<int64_t>(static_cast<int64_t>(std::floor((v - origin) / cell)), 0, n - 1);
    };
    struct Entry {
        int seg, chord;
    };
    std::vector<std::vector<Entry>> cells(static_cast<std::size_t>(n * n));
    for (int i = 0; i < nS; ++i)
        for (int c = 0; c + 1 < static_cast<int>(chords[i].size()); ++c) {
            const Point2 &a = chords[i][c], &b = chords[i][c + 1];
            for (int64_t cy = cellOf(std::min(a.y, b.y), ymin); cy <= cellOf(std::max(a.y, b.y), ymin); ++cy)
                for (int64_t cx = cellOf(std::min(a.x, b.x), xmin); cx <= cellOf(std::max(a.x, b.x), xmin); ++cx)
                    cells[static_cast<std::size_t>(cy * n + cx)].push_back({i, c});
        }
    std::set<std::pair<int, int>> found;
    for (const std::vector<Entry>& list : cells)
        for (std::size_t p = 0; p < list.size(); ++p)
            for (std::size_t q = p + 1; q < list.size(); ++q) {
                const Entry a = list[p], b = list[q];
                if (a.seg == b.seg || found.count({std::min(a.seg, b.seg), std::max(a.seg, b.seg)})) continue;
                if (chordsOfSegmentsCross(doc.S[a.seg], chords[a.seg], a.chord, doc.S[b.seg], chords[b.seg], b.chord))
                    found.insert({std::min(a.seg, b.seg), std::max(a.seg, b.seg)});
            }
    for (const auto& [a, b] : found) {
        crossing[a] = crossing[b] = 1;
        faults.segment(a, "crosses segment " + std::to_string(b));
    }
}

// Joins the Outline segments into closed paths (doc.path).
void walkPaths(Document& doc, Faults& faults)
{
    doc.path.clear();
    int nOutline = 0;
    for (RSegment& s : doc.S) {
        s.mark = 0;
        if (s.type == 1) ++nOutline;
    }
    for (int j = 0; j < static_cast<int>(doc.S.size()); ++j) {
        if (doc.S[j].type != 1 || doc.S[j].mark != 0) continue;
        const int g = doc.S[j].start;
        int h = doc.S[j].end, cur = j;
        doc.path.emplace_back();
        for (int step = 0;; ++step) {
            doc.path.back().segs.push_back(cur);
            doc.S[cur].mark = 1;
            if (h == g) break;
            int next = -1;
            if (step < 2 * nOutline)
                for (int c : doc.P[h].segs)
                    if (c >= 0 && c < static_cast<int>(doc.S.size()) && c != cur && doc.S[c].type == 1) {
                        next = c;
                        break;
                    }
            if (next >= 0 && doc.S[next].start != h && doc.S[next].end != h) next = -1;  // an inconsistent list
            if (next < 0) {
                // A loose end, or a walk that can only repeat itself.
                doc.P[g].selected = 1;
                faults.point(h, "ends an outline that does not close");
                doc.path.pop_back();
                break;
            }
            cur = next;
            h = doc.S[next].start + doc.S[next].end - h;
        }
    }
}

}  // namespace

int CheckPath(Document& doc, MeshContext& mc, std::string* firstFault)
{
    deselect(doc, false, 7);
    Faults faults(doc, firstFault);
    if (doc.S.empty()) faults.add("the figure has no segment");
    const bool twoDimensional = doc.g.PARMX >= 1 && doc.g.PARMY >= 1;
    const int noSegment = doc.S.empty() ? 1 : 0;
    checkSegmentNumbers(doc, faults);
    if (faults.count() > noSegment) return faults.count();
    if (twoDimensional) {
        // The figure's size sets the tolerance of every later test. A point beyond the
        // absolute bound is named by that bound; within it, what certainly lies outside
        // the domain comes first (it may be what puts the figure out of range), then the
        // rest of the range that meshes.
        const SpacingBounds spacing = boundarySpacing(doc);
        const RangeFault range = figureRange(doc, spacing.divmin);
        if (range.bound == RangeBound::Farthest) {
            reportFigureRange(doc, range, spacing, faults);
            return faults.count();
        }
        checkPointsBeyondTheSegments(doc, faults);
        if (faults.count() > noSegment) return faults.count();
        if (range.bound != RangeBound::None) {
            reportFigureRange(doc, range, spacing, faults);
            return faults.count();
        }
        checkSegmentSpacing(doc, faults);
        if (faults.count() > noSegment) return faults.count();
    }

    if (!twoDimensional) {
        for (std::size_t i = 1; i < doc.P.size(); ++i)
            if (doc.P[i].group != doc.P[0].group) faults.point(static_cast<int>(i), "is not joined to the first point");
        return faults.count();
    }

    std::vector<char> crossing(doc.S.size(), 0);
    checkCrossings(doc, faults, crossing);
    for (std::size_t i = 0; i < crossing.size(); ++i)
        if (crossing[i]) doc.S[i].selected = 1;
    walkPaths(doc, faults);

    const std::vector<PathPolygon> polygons = pathPolygons(doc);
    for (int i = 0; i < static_cast<int>(doc.S.size()); ++i) {
        const RSegment& s = doc.S[i];
        if (s.type == 0 && (enclosePath(polygons, s.hx, s.hy) & 1) == 0)
            faults.segment(i, "is an inner border outside the domain");
    }
    mc.FixP.clear();
    for (int i = 0; i < static_cast<int>(doc.P.size()); ++i) {
        const RPoint& p = doc.P[i];
        if (!p.segs.empty()) continue;
        if (enclosePath(polygons, p.x, p.y) & 1)
            mc.FixP.push_back(i);
        else
            faults.point(i, "lies outside the domain");
    }
    return faults.count();
}

}  // namespace quav
