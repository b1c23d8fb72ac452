#include "mesh/roughmesh.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <deque>
#include <unordered_map>

#include "geometry/predicates.h"
#include "mesh/kernel.h"
#include "mesh/locate.h"
#include "mesh/paths.h"
#include "mesh/recovery.h"
#include "platform/ansi.h"

namespace quav {

namespace {

using mesh_detail::cross;

// The most points of all paths' polygons for which the rounding of an angle sum is known
// to stay far below pi (see clearOfThePaths); CheckPath keeps figures well below it.
constexpr std::size_t kMostPolygonPoints = 4 * kMaxGridPoints;

Point2 centroid(const Document& doc, const RCellTriangle& t)
{
    const RGridPoint& a = doc.GP[t.v[0]];
    const RGridPoint& b = doc.GP[t.v[1]];
    const RGridPoint& c = doc.GP[t.v[2]];
    return {(a.x + b.x + c.x) / 3.0, (a.y + b.y + c.y) / 3.0};
}

std::vector<char> classifyByEnclosePath(const Document& doc, MeshContext& mc, const std::vector<PathPolygon>& polygons)
{
    std::vector<char> inside(doc.CT.size());
    mc.insideTestsAsked += doc.CT.size();
    for (std::size_t t = 0; t < doc.CT.size(); ++t) {
        const Point2 g = centroid(doc, doc.CT[t]);
        inside[t] = (enclosePath(polygons, g.x, g.y) & 1) != 0;
    }
    return inside;
}

// An edge of the mesh by its two grid points, in either order.
uint64_t edgeKey(int a, int b)
{
    return (static_cast<uint64_t>(static_cast<uint32_t>(std::min(a, b))) << 32) | static_cast<uint32_t>(std::max(a, b));
}

// Whether the mesh edges carry every path's polygon: each path segment's chain is complete
// and each pair of consecutive chain points is an edge of the mesh. (Its slots need not
// hold the segment: a sub-edge whose forcing could not be confirmed is still an edge.)
bool boundaryInMesh(const Document& doc, MeshContext& mc, const std::vector<PathPolygon>& polygons,
                    const std::vector<std::vector<int>>& chains)
{
    std::vector<int> around;
    std::vector<char> checked(chains.size(), 0);
    for (const PathPolygon& poly : polygons)
        for (const PathPolygon::Step& st : poly.steps) {
            if (st.seg < 0 || st.seg >= static_cast<int>(chains.size())) return false;
            if (checked[st.seg]) continue;
            checked[st.seg] = 1;
            const std::vector<int>& chain = chains[st.seg];
            if (chain.size() < 2) return false;
            for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
                const int a = chain[i], b = chain[i + 1];
                bool found = false;
                mc.index.trianglesOf(doc.CT, a, around);
                for (int t : around) found = found || vertexPosition(doc.CT[t], b) >= 0;
                if (!found) return false;
            }
        }
    return true;
}

// Where each path segment occurs in the paths, the position of each of its grid points
// along its chain, and the path segments whose chains hold each mesh edge.
struct PathSegments {
    struct Occurrence {
        int path;
        int sense;  // +1 walked from start to end, -1 backwards
    };
    std::unordered_map<int, std::vector<Occurrence>> occurrences;  // by segment
    std::unordered_map<uint64_t, int> chainPos;                      // (segment, point) -> position
    std::unordered_map<uint64_t, std::vector<int>> edgeSegments;     // edgeKey -> segments
    double longestChord = 0.0;                                       // over all path polygons

    PathSegments(const std::vector<PathPolygon>& polygons, const std::vector<std::vector<int>>& chains)
    {
        for (std::size_t p = 0; p < polygons.size(); ++p) {
            for (const PathPolygon::Step& st : polygons[p].steps)
                occurrences[st.seg].push_back({static_cast<int>(p), st.backwards ? -1 : 1});
            const auto& pts = polygons[p].points;
            for (std::size_t k = 1; k < pts.size(); ++k)
                longestChord = std::max(longestChord, std::hypot(pts[k].x - pts[k - 1].x, pts[k].y - pts[k - 1].y));
        }
        for (const auto& [seg, occ] : occurrences) {
            const std::vector<int>& chain = chains[seg];
            for (std::size_t i = 0; i < chain.size(); ++i) {
                chainPos[key(seg, chain[i])] = static_cast<int>(i);
                if (i > 0) edgeSegments[edgeKey(chain[i - 1], chain[i])].push_back(seg);
            }
        }
    }
    static uint64_t key(int seg, int point)
    {
        return (static_cast<uint64_t>(seg) << 32) | static_cast<uint32_t>(point);
    }
    int positionOf(int seg, int point) const
    {
        const auto it = chainPos.find(key(seg, point));
        return it == chainPos.end() ? -1 : it->second;
    }
    // The path segments along the edge a-b; null when it carries none.
    const std::vector<int>* segmentsAlong(int a, int b) const
    {
        const auto it = edgeSegments.find(edgeKey(a, b));
        return it == edgeSegments.end() ? nullptr : &it->second;
    }
};

// The windings of the seed triangle's centroid about every path, from the angle sums;
// false when a sum is not clearly a whole number of turns.
bool seedWindings(const Document& doc, const std::vector<PathPolygon>& polygons, int seed, int* winding)
{
    const Point2 g = centroid(doc, doc.CT[seed]);
    for (std::size_t p = 0; p < polygons.size(); ++p) {
        const double angle = windingAngle(polygons[p], g.x, g.y);
        const double turns = std::round(angle / (2.0 * kPi));
        if (!std::isfinite(angle) || std::fabs(angle - turns * 2.0 * kPi) > 0.5) return false;
        winding[p] = static_cast<int>(turns);
    }
    return true;
}

// Breadth-first from the seed: a triangle takes its neighbour's windings, changed by one
// for every path that the edge between them belongs to. False when an edge does not fit
// the chains (the answer cannot be trusted).
bool carryWindings(const Document& doc, const PathSegments& segments, std::size_t nPaths, int seed,
                   std::vector<int>& winding, std::vector<char>& reached)
{
    reached[seed] = 1;
    std::deque<int> queue{seed};
    while (!queue.empty()) {
        const int t = queue.front();
        queue.pop_front();
        const RCellTriangle& r = doc.CT[t];
        for (int k = 0; k < 3; ++k) {
            const int n = r.nbr[k];
            if (n < 0 || reached[n]) continue;
            const int e1 = r.v[(k + 1) % 3], e2 = r.v[(k + 2) % 3];
            const RCellTriangle& rn = doc.CT[n];
            const int p1 = vertexPosition(rn, e1), p2 = vertexPosition(rn, e2);
            if (p1 < 0 || p2 < 0) return false;
            std::copy_n(winding.begin() + t * nPaths, nPaths, winding.begin() + n * nPaths);
            const std::vector<int>* along = segments.segmentsAlong(e1, e2);
            for (std::size_t i = 0; along != nullptr && i < along->size(); ++i) {
                const int s = (*along)[i];
                const auto occ = segments.occurrences.find(s);
                const int q1 = segments.positionOf(s, e1), q2 = segments.positionOf(s, e2);
                if (q1 < 0 || q2 < 0 || std::abs(q1 - q2) != 1) return false;
                // The edge u->v runs from the segment's start towards its end.
                const int u = q1 < q2 ? e1 : e2, v = q1 < q2 ? e2 : e1;
                const RGridPoint& pu = doc.GP[u];
                const RGridPoint& pv = doc.GP[v];
                const RGridPoint& pw = doc.GP[rn.v[3 - p1 - p2]];
                const double side = cross(pv.x - pu.x, pv.y - pu.y, pw.x - pu.x, pw.y - pu.y);
                if (side == 0.0) return false;
                // Entering the left side of a path edge turns the winding up by one.
                for (const PathSegments::Occurrence& o : occ->second)
                    winding[n * nPaths + o.path] += (side > 0.0 ? 1 : -1) * o.sense;
            }
            reached[n] = 1;
            queue.push_back(n);
        }
    }
    return true;
}

// How far the mesh's boundary lies from the paths' polygons that the angle sums walk.
// Both come from the same division formulas, but a path may walk an arc backwards (its
// points computed from the other end), an arc's last point is computed where the chain
// takes the end point itself (a half-turn's sweep is the decimal pi, 4e-10 short of a
// true half turn), and the inner points of a straight segment lie on its single chord
// only up to the rounding of A + f (B - A). Displacements of a few ulps of the figure are
// counted everywhere (`everywhere`); larger ones only near the chords they move
// (`displaced`: the mesh's chain edges at both sides of such a point, with the
// displacement).
struct BoundaryOffset {
    double everywhere = 0.0;
    struct Chord {
        Point2 a, b;
        double by = 0.0;
    };
    std::vector<Chord> displaced;
};

// Beyond this many displaced chords every one counts everywhere.
constexpr std::size_t kMostDisplacedChords = 64;

BoundaryOffset boundaryOffset(const Document& doc, const std::vector<PathPolygon>& polygons,
                              const std::vector<std::vector<int>>& chains, double magnitude)
{
    BoundaryOffset out;
    const double small = 64.0 * DBL_EPSILON * magnitude;
    double largest = 0.0;
    auto at = [&](int gridPoint) { return Point2{doc.GP[gridPoint].x, doc.GP[gridPoint].y}; };
    // Chain point k of a step stands for polygon point base + k; `before` and `after` are
    // its neighbours along the chain (-1 at an end).
    auto widen = [&](const Point2& q, int gridPoint, int before, int after) {
        const Point2 g = at(gridPoint);
        const double d = std::hypot(g.x - q.x, g.y - q.y);
        largest = std::max(largest, d);
        if (d <= small) return;
        if (before >= 0) out.displaced.push_back({at(before), g, d});
        if (after >= 0) out.displaced.push_back({g, at(after), d});
    };
    for (const PathPolygon& poly : polygons) {
        std::size_t base = 0;  // the polygon point where the step starts
        for (const PathPolygon::Step& st : poly.steps) {
            const std::vector<int>& chain = chains[st.seg];
            const RSegment& s = doc.S[st.seg];
            const int last = static_cast<int>(chain.size()) - 1;
            const auto pointAt = [&](int k) { return k < 0 || k > last ? -1 : chain[st.backwards ? last - k : k]; };
            const auto check = [&](std::size_t polygonPoint, int k) {
                widen(poly.points[polygonPoint], pointAt(k), pointAt(k - 1), pointAt(k + 1));
            };
            if (isArc(doc, s)) {
                if (base + last >= poly.points.size()) return {HUGE_VAL, {}};
                for (int k = 0; k <= last; ++k) check(base + k, k);
                base += last;
            } else {
                if (base + 1 >= poly.points.size()) return {HUGE_VAL, {}};
                check(base, 0);
                check(base + 1, last);
                if (last > 1) {
                    const RPoint& a = doc.P[s.start];
                    const RPoint& b = doc.P[s.end];
                    out.everywhere = std::max(out.everywhere, 4.0 * DBL_EPSILON *
                                                                  std::max({std::fabs(a.x), std::fabs(a.y), std::fabs(b.x), std::fabs(b.y)}));
                }
                base += 1;
            }
        }
    }
    if (out.displaced.size() > kMostDisplacedChords) {
        out.everywhere = std::max(out.everywhere, largest);
        out.displaced.clear();
    } else {
        out.everywhere = std::max(out.everywhere, std::min(largest, small));
    }
    return out;
}

// The distance from (x, y) to the segment a-b.
double distanceToChord(double x, double y, const Point2& a, const Point2& b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0.0 ? ((x - a.x) * dx + (y - a.y) * dy) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(x - (a.x + t * dx), y - (a.y + t * dy));
}

// Whether the angle sums at the triangle's centroid certainly give the winding numbers
// carried through the mesh, so that the direct test need not be asked.
//
// The centroid of a triangle lies a third of its smallest height h from its sides, and so
// at least h/3 from every other mesh edge: the chains' edges, which lie within the offset
// of the polygons' chords. The angle sum of a closed polygon about a point off it is
// 2 pi times its winding; the rounding of the sum can change the count only through a
// term whose sign comes out wrong with a magnitude near pi, that is for a chord PQ nearly
// through the point, where the sign of the cross product (P - g) x (Q - g), |PQ| times the
// distance d, is decided against its rounding of about 5 eps |P - g| |Q - g| <= 2.5 eps
// |PQ|^2. Every other term is off by at most sqrt of a few eps (the arccos near +-1), some
// 1e-7 at most: summed over the polygon's points (at most kMostPolygonPoints) far less
// than the pi between a winding of 0 and one of 1. So the answer is the winding when d
// exceeds 2.5 eps |PQ| after the centroid's own rounding (a few eps of its coordinates)
// and the offset are taken off; the test asks for twice that, after making sure the
// computed height is within a tenth of the true one. A displaced chord counts only when
// the centroid lies within twice its displacement of it. Thin triangles along a finely
// divided arc (three of its points, a sagitta of h^2 / 2r high) pass: their height is far
// above the rounding even though it is tiny beside the longest chord.
bool clearOfThePaths(const Document& doc, const RCellTriangle& r, double longestChord, const BoundaryOffset& offset)
{
    const RGridPoint& a = doc.GP[r.v[0]];
    const RGridPoint& b = doc.GP[r.v[1]];
    const RGridPoint& c = doc.GP[r.v[2]];
    const double ab = std::hypot(b.x - a.x, b.y - a.y), ac = std::hypot(c.x - a.x, c.y - a.y);
    const double area2 = std::fabs(cross(b.x - a.x, b.y - a.y, c.x - a.x, c.y - a.y));
    if (!(area2 > 64.0 * DBL_EPSILON * ab * ac)) return false;  // the area is not known to a tenth
    const double longestSide = std::max({ab, ac, std::hypot(c.x - b.x, c.y - b.y)});
    const double magnitude = std::max({std::fabs(a.x), std::fabs(a.y), std::fabs(b.x), std::fabs(b.y),
                                       std::fabs(c.x), std::fabs(c.y)});
    const double rounding = 8.0 * DBL_EPSILON * (magnitude + longestChord) + offset.everywhere;
    const double clearance = 0.9 * area2 / longestSide / 3.0;
    if (!(clearance > 2.0 * rounding)) return false;
    if (offset.displaced.empty()) return true;
    const Point2 g = centroid(doc, r);
    for (const BoundaryOffset::Chord& chord : offset.displaced)
        if (!(distanceToChord(g.x, g.y, chord.a, chord.b) > 2.0 * (rounding + chord.by))) return false;
    return true;
}

// Winding numbers carried from triangle to triangle (see the file comment of the header).
// Returns an empty vector when the answer cannot be trusted; the caller then asks
// enclosePath for every triangle.
std::vector<char> classifyByWinding(const Document& doc, MeshContext& mc, const std::vector<PathPolygon>& polygons,
                                    const std::vector<std::vector<int>>& chains)
{
    const std::size_t nPaths = polygons.size();
    const std::size_t nTri = doc.CT.size();
    if (nTri == 0) return {};
    if (!boundaryInMesh(doc, mc, polygons, chains)) return {};
    const PathSegments segments(polygons, chains);
    std::size_t polygonPoints = 0;
    for (const PathPolygon& poly : polygons) polygonPoints += poly.points.size();
    if (polygonPoints > kMostPolygonPoints) return {};
    double magnitude = 0.0;
    for (const PathPolygon& poly : polygons)
        for (const Point2& q : poly.points) magnitude = std::max({magnitude, std::fabs(q.x), std::fabs(q.y)});
    const BoundaryOffset offset = boundaryOffset(doc, polygons, chains, magnitude);

    // Seed: a triangle at an enclosing corner.
    const int seed = mc.index.anyTriangleOf(doc.CT, 0);
    if (seed < 0) return {};
    std::vector<int> winding(nTri * nPaths, 0);
    std::vector<char> reached(nTri, 0);
    if (!seedWindings(doc, polygons, seed, winding.data() + seed * nPaths)) return {};
    if (!carryWindings(doc, segments, nPaths, seed, winding, reached)) return {};

    std::vector<char> inside(nTri);
    for (std::size_t t = 0; t < nTri; ++t) {
        if (!reached[t] || !clearOfThePaths(doc, doc.CT[t], segments.longestChord, offset)) {
            ++mc.insideTestsAsked;
            const Point2 g = centroid(doc, doc.CT[t]);
            inside[t] = (enclosePath(polygons, g.x, g.y) & 1) != 0;
            continue;
        }
        int count = 0;
        for (std::size_t p = 0; p < nPaths; ++p)
            if (winding[t * nPaths + p] != 0) ++count;
        inside[t] = (count & 1) != 0;
    }
    return inside;
}

// Deletes the triangles marked outside in the order of the plain test.
void deleteOutside(Document& doc, MeshContext& mc, std::vector<char> inside)
{
    std::size_t i = 0;
    while (i < doc.CT.size()) {
        if (inside[i]) {
            ++i;
            continue;
        }
        const std::size_t last = doc.CT.size() - 1;
        deleteTriangle(doc, mc, static_cast<int>(i));
        inside[i] = inside[last];
        inside.pop_back();
    }
}

RGridPoint cornerPoint(double x, double y)
{
    RGridPoint p;
    p.x = x;
    p.y = y;
    p.kind = 0;
    p.attribute = -1;
    p.source = -1;
    return p;
}

struct Box {
    double xmin = kEmptyBoxBound, xmax = -kEmptyBoxBound, ymin = kEmptyBoxBound, ymax = -kEmptyBoxBound;
    void widen(double x, double y)
    {
        xmin = std::min(xmin, x);
        xmax = std::max(xmax, x);
        ymin = std::min(ymin, y);
        ymax = std::max(ymax, y);
    }
};

// The box of every segment's start point and of the points that bound it: its end point
// for a straight segment, all its division points for an arc.
Box boundaryBox(const Document& doc)
{
    Box box;
    std::vector<Point2> pts;
    for (const RSegment& s : doc.S) {
        box.widen(doc.P[s.start].x, doc.P[s.start].y);
        if (isArc(doc, s)) {
            segmentDivisionPoints(doc, s, true, pts);
            for (std::size_t j = 1; j < pts.size(); ++j) box.widen(pts[j].x, pts[j].y);
        } else {
            box.widen(doc.P[s.end].x, doc.P[s.end].y);
        }
    }
    return box;
}

// A spacing between consecutive boundary points: the grid's cell size is chosen near it.
double expectedSpacing(const Document& doc, double extent)
{
    double length = 0.0, points = 3.0;
    for (const RSegment& s : doc.S) {
        length += std::hypot(doc.P[s.end].x - doc.P[s.start].x, doc.P[s.end].y - doc.P[s.start].y);
        points += std::max(s.division, 1);
    }
    double h = length / points;
    if (!(h > extent * 1e-6)) h = extent * 1e-6;
    return std::max(h, 4.0 * doc.GridEpsilon);
}

// The enclosing triangle around `box`, its three corners the grid points 0, 1 and 2, and
// the spacing bounds reset.
void startEnclosingTriangle(Document& doc, MeshContext& mc, const Box& box)
{
    const double dx = box.xmax - box.xmin, dy = box.ymax - box.ymin;
    if (!(dx > 0.0 && dy > 0.0) || !std::isfinite(dx) || !std::isfinite(dy))
        throw MeshRefusal("The figure has no width or no height; it cannot be meshed.");
    appendGridPoint(doc, mc, cornerPoint((box.xmin + box.xmax) * 0.5, box.ymin + kEnclosingApexHeight * dy));
    appendGridPoint(doc, mc, cornerPoint(box.xmin - kEnclosingSideReach * dx, box.ymin - kEnclosingBaseDrop * dy));
    appendGridPoint(doc, mc, cornerPoint(box.xmax + kEnclosingSideReach * dx, box.ymin - kEnclosingBaseDrop * dy));
    mc.index.setCellSize(expectedSpacing(doc, std::max(dx, dy)));
    RCellTriangle enclosing;
    enclosing.v[0] = 0, enclosing.v[1] = 1, enclosing.v[2] = 2;
    enclosing.key = 0.0;
    enclosing.worstEdge = -1;
    enclosing.orient = -1;  // the corners run anticlockwise
    enclosing.marker = 0;
    appendTriangle(doc, mc, enclosing);
    mc.divmax = 0.0;
    mc.divmin = kNoSpacing;
}

// The grid point of a segment's end point: the one already at its position (a shared end),
// else a new boundary point standing on domain point `source`; -1 when the kernel refuses it.
int segmentEndPoint(Document& doc, MeshContext& mc, int source)
{
    const RPoint& p = doc.P[source];
    const PointLocation loc = WhereIsThisPt(doc, mc, p.x, p.y);
    if (loc.code == kLocCoincident) return loc.opp;
    return insertGridPoint(doc, mc, p.x, p.y, source, 2, p.region).point;
}

// The distance the spacing bounds take between a division point (x, y) and the one before.
double stepLength(double x, double y, const Point2& from) { return std::hypot(x - from.x, y - from.y); }

// Inserts segment k: its start point, its division points with each sub-edge forced as
// soon as both ends are in, its end point; enters the points in the tag's boundary table
// and widens the spacing bounds. `chain` receives the segment's grid points from start to
// end, and is emptied when some point did not make it into the mesh as computed (refused,
// or found on an earlier grid point); `forced` tells whether every sub-edge was forced and
// confirmed.
MeshStatus insertSegment(Document& doc, MeshContext& mc, int k, std::vector<Point2>& pts, std::vector<int>& chain,
                         bool& forced)
{
    const RSegment& s = doc.S[k];
    const int n = s.division;
    const bool tagged = !s.tag.empty();
    segmentDivisionPoints(doc, s, true, pts);
    bool complete = !(isArc(doc, s) && n < 1);
    auto spacing = [&](double x, double y, const Point2& from) {
        const double len = stepLength(x, y, from);
        mc.divmax = std::max(mc.divmax, len);
        mc.divmin = std::min(mc.divmin, len);
    };
    forced = true;
    auto force = [&](int from, int to) {
        if (from < 0 || to < 0 || from == to) complete = false;
        if (from < 0 || to < 0 || from == to || forceBoundary(doc, mc, from, to, +1, k) != ForceResult::Marked)
            forced = false;
    };

    int prev = segmentEndPoint(doc, mc, s.start);
    chain.push_back(prev);
    int chainNo = -1;
    if (tagged && prev >= 0) chainNo = AddIntegTable1(doc, s.tag, -1, prev);
    if (mc.cancelled()) return MeshStatus::Cancelled;

    for (int j = 1; j <= n - 1; ++j) {
        const Point2 q = pts[j];
        spacing(q.x, q.y, pts[j - 1]);
        const InsertResult r = insertGridPoint(doc, mc, q.x, q.y, -1, 2, s.region);
        if (r.code != 0) complete = false;
        if (r.point >= 0) {
            force(prev, r.point);
            if (tagged) chainNo = AddIntegTable1(doc, s.tag, chainNo, r.point);
            prev = r.point;
            chain.push_back(r.point);
        }
        if (mc.cancelled()) return MeshStatus::Cancelled;
    }

    spacing(doc.P[s.end].x, doc.P[s.end].y, pts[std::max(n - 1, 0)]);
    const int cur = segmentEndPoint(doc, mc, s.end);
    if (mc.cancelled()) return MeshStatus::Cancelled;
    if (tagged && cur >= 0) chainNo = AddIntegTable1(doc, s.tag, chainNo, cur);
    force(prev, cur);
    chain.push_back(cur);
    if (!complete) chain.clear();
    return MeshStatus::Done;
}

// The isolated inner points, as fixed points standing on their domain points.
MeshStatus insertFixedPoints(Document& doc, MeshContext& mc)
{
    for (int i : mc.FixP) {
        if (i < 0 || i >= static_cast<int>(doc.P.size())) continue;
        insertGridPoint(doc, mc, doc.P[i].x, doc.P[i].y, i, 3, doc.P[i].region);
        if (mc.cancelled()) return MeshStatus::Cancelled;
    }
    return MeshStatus::Done;
}

MeshStatus buildRoughMesh(Document& doc, MeshContext& mc)
{
    mc.caption("rough mesh");
    clearMesh(doc, mc);
    const Box box = boundaryBox(doc);
    if (mc.cancelled()) return MeshStatus::Cancelled;
    startEnclosingTriangle(doc, mc, box);

    std::vector<std::vector<int>> chains(doc.S.size());
    std::vector<Point2> pts;
    const int nSeg = static_cast<int>(doc.S.size());
    bool allForced = true;
    for (int k = 0; k < nSeg; ++k) {
        bool forced = true;
        if (insertSegment(doc, mc, k, pts, chains[k], forced) == MeshStatus::Cancelled) return MeshStatus::Cancelled;
        allForced = allForced && forced;
        mc.position(4 * k / nSeg);
    }
    if (insertFixedPoints(doc, mc) == MeshStatus::Cancelled) return MeshStatus::Cancelled;
    removeOuterTriangle(doc, mc, chains);
    mc.facesFollowSegments =
        allForced && std::all_of(chains.begin(), chains.end(), [](const std::vector<int>& c) { return !c.empty(); });
    mc.keepArea = true;
    {
        double xmin = HUGE_VAL, xmax = -HUGE_VAL, ymin = HUGE_VAL, ymax = -HUGE_VAL;
        for (const RGridPoint& p : doc.GP) {
            xmin = std::min(xmin, p.x), xmax = std::max(xmax, p.x);
            ymin = std::min(ymin, p.y), ymax = std::max(ymax, p.y);
        }
        const double diagonal2 = (xmax - xmin) * (xmax - xmin) + (ymax - ymin) * (ymax - ymin);
        const double tolerance = mesh_detail::kAreaMargin * std::max(doc.GridEpsilon, 0.0);
        mc.sureArea2 = std::isfinite(diagonal2) ? tolerance * tolerance * diagonal2 : 0.0;
    }
    if (mc.cancelled()) return MeshStatus::Cancelled;
    mc.position(4);
    return MeshStatus::Done;
}

}  // namespace

SpacingBounds boundarySpacing(const Document& doc)
{
    SpacingBounds b;
    std::vector<Point2> pts;
    for (std::size_t k = 0; k < doc.S.size(); ++k) {
        const RSegment& s = doc.S[k];
        segmentDivisionPoints(doc, s, true, pts);
        const int n = s.division;
        auto widen = [&](double len) {
            b.divmax = std::max(b.divmax, len);
            if (len < b.divmin) b.finestSegment = static_cast<int>(k);
            b.divmin = std::min(b.divmin, len);
        };
        for (int j = 1; j <= n - 1; ++j) widen(stepLength(pts[j].x, pts[j].y, pts[j - 1]));
        widen(stepLength(doc.P[s.end].x, doc.P[s.end].y, pts[std::max(n - 1, 0)]));
    }
    return b;
}

int AddIntegTable1(Document& doc, const std::string& tag, int chain, int point)
{
    if (chain < 0) {
        const std::string key = platform::utf8Upper(tag, false);
        chain = -1;
        for (std::size_t i = 0; i < doc.Integ1.size(); ++i)
            if (platform::utf8Upper(doc.Integ1[i].name, false) == key) {
                chain = static_cast<int>(i);
                break;
            }
        if (chain < 0) {
            doc.Integ1.push_back(RIntegral{tag, {}});
            chain = static_cast<int>(doc.Integ1.size()) - 1;
        }
        std::vector<int>& items = doc.Integ1[chain].items;
        if (!items.empty()) items.back() = -items.back();
    }
    doc.Integ1.at(chain).items.push_back(point);
    return chain;
}

void removeOuterTriangle(Document& doc, MeshContext& mc, const std::vector<std::vector<int>>& chains)
{
    mc.index.sync(doc);
    const std::vector<PathPolygon> polygons = pathPolygons(doc);
    std::vector<char> inside = classifyByWinding(doc, mc, polygons, chains);
    if (inside.size() != doc.CT.size()) inside = classifyByEnclosePath(doc, mc, polygons);
    deleteOutside(doc, mc, std::move(inside));
}

void removeOuterTriangle(Document& doc, MeshContext& mc)
{
    mc.index.sync(doc);
    deleteOutside(doc, mc, classifyByEnclosePath(doc, mc, pathPolygons(doc)));
}

MeshOutcome roughMesh(Document& doc, MeshContext& mc)
{
    return runMeshPhase(doc, mc, [&] { return buildRoughMesh(doc, mc); });
}

}  // namespace quav
