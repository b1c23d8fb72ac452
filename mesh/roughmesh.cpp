#include "mesh/roughmesh.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <unordered_map>

#include "common/messagesink.h"
#include "geometry/predicates.h"
#include "mesh/kernel.h"
#include "mesh/locate.h"
#include "mesh/paths.h"
#include "mesh/recovery.h"
#include "platform/ansi.h"

namespace quav {

namespace {

using mesh_detail::cross;

Point2 centroid(const Document& doc, const RCellTriangle& t)
{
    const RGridPoint& a = doc.GP[t.v[0]];
    const RGridPoint& b = doc.GP[t.v[1]];
    const RGridPoint& c = doc.GP[t.v[2]];
    return {(a.x + b.x + c.x) / 3.0, (a.y + b.y + c.y) / 3.0};
}

std::vector<char> classifyByEnclosePath(const Document& doc, const std::vector<PathPolygon>& polygons)
{
    std::vector<char> inside(doc.CT.size());
    for (std::size_t t = 0; t < doc.CT.size(); ++t) {
        const Point2 g = centroid(doc, doc.CT[t]);
        inside[t] = (enclosePath(polygons, g.x, g.y) & 1) != 0;
    }
    return inside;
}

// Whether the mesh edges carry every path's polygon: each path segment's chain is complete
// and each pair of consecutive chain points is an edge whose slot holds that segment.
bool boundaryInMesh(const Document& doc, MeshContext& mc, const std::vector<PathPolygon>& polygons,
                    const std::vector<std::vector<int>>& chains)
{
    std::vector<int> around;
    for (const PathPolygon& poly : polygons)
        for (const PathPolygon::Step& st : poly.steps) {
            if (st.seg < 0 || st.seg >= static_cast<int>(chains.size())) return false;
            const std::vector<int>& chain = chains[st.seg];
            if (chain.size() < 2) return false;
            for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
                const int a = chain[i], b = chain[i + 1];
                bool found = false;
                mc.index.trianglesOf(doc.CT, a, around);
                for (int t : around) {
                    const RCellTriangle& r = doc.CT[t];
                    const int pb = vertexPosition(r, b);
                    if (pb >= 0 && r.seg[3 - pb - vertexPosition(r, a)] == st.seg) found = true;
                }
                if (!found) return false;
            }
        }
    return true;
}

// Winding numbers carried from triangle to triangle (see the file comment of the header).
// Returns an empty vector when the answer cannot be trusted; the caller then asks
// enclosePath for every triangle.
std::vector<char> classifyByWinding(const Document& doc, MeshContext& mc,
                                    const std::vector<PathPolygon>& polygons,
                                    const std::vector<std::vector<int>>& chains)
{
    const std::size_t nPaths = polygons.size();
    const std::size_t nTri = doc.CT.size();
    if (nTri == 0) return {};
    if (!boundaryInMesh(doc, mc, polygons, chains)) return {};

    // Where each segment occurs in the paths, and its direction there.
    struct Occurrence {
        int path;
        int sense;  // +1 walked from start to end, -1 backwards
    };
    std::unordered_map<int, std::vector<Occurrence>> occurrences;
    double longest = 0.0;
    for (std::size_t p = 0; p < nPaths; ++p) {
        for (const PathPolygon::Step& st : polygons[p].steps)
            occurrences[st.seg].push_back({static_cast<int>(p), st.backwards ? -1 : 1});
        const auto& pts = polygons[p].points;
        for (std::size_t k = 1; k < pts.size(); ++k)
            longest = std::max(longest, std::hypot(pts[k].x - pts[k - 1].x, pts[k].y - pts[k - 1].y));
    }
    std::unordered_map<uint64_t, int> chainPos;
    for (const auto& [seg, occ] : occurrences)
        for (std::size_t i = 0; i < chains[seg].size(); ++i)
            chainPos[(static_cast<uint64_t>(seg) << 32) | static_cast<uint32_t>(chains[seg][i])] =
                static_cast<int>(i);
    auto posOf = [&](int seg, int point) {
        const auto it = chainPos.find((static_cast<uint64_t>(seg) << 32) | static_cast<uint32_t>(point));
        return it == chainPos.end() ? -1 : it->second;
    };

    // Seed: a triangle at an enclosing corner, its windings from the angle sums.
    const int seed = mc.index.anyTriangleOf(doc.CT, 0);
    if (seed < 0) return {};
    std::vector<int> winding(nTri * nPaths, 0);
    {
        const Point2 g = centroid(doc, doc.CT[seed]);
        for (std::size_t p = 0; p < nPaths; ++p) {
            const double angle = windingAngle(polygons[p], g.x, g.y);
            const double turns = std::round(angle / (2.0 * kPi));
            if (!std::isfinite(angle) || std::fabs(angle - turns * 2.0 * kPi) > 0.5) return {};
            winding[seed * nPaths + p] = static_cast<int>(turns);
        }
    }
    std::vector<char> reached(nTri, 0);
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
            if (p1 < 0 || p2 < 0) return {};
            std::copy_n(winding.begin() + t * nPaths, nPaths, winding.begin() + n * nPaths);
            const int s = r.seg[k];
            const auto occ = s >= 0 ? occurrences.find(s) : occurrences.end();
            if (occ != occurrences.end()) {
                const int q1 = posOf(s, e1), q2 = posOf(s, e2);
                if (q1 < 0 || q2 < 0 || std::abs(q1 - q2) != 1) return {};
                // The edge u->v runs from the segment's start towards its end.
                const int u = q1 < q2 ? e1 : e2, v = q1 < q2 ? e2 : e1;
                const RGridPoint& pu = doc.GP[u];
                const RGridPoint& pv = doc.GP[v];
                const RGridPoint& pw = doc.GP[rn.v[3 - p1 - p2]];
                const double side = cross(pv.x - pu.x, pv.y - pu.y, pw.x - pu.x, pw.y - pu.y);
                if (side == 0.0) return {};
                // Entering the left side of a path edge turns the winding up by one.
                for (const Occurrence& o : occ->second)
                    winding[n * nPaths + o.path] += (side > 0.0 ? 1 : -1) * o.sense;
            }
            reached[n] = 1;
            queue.push_back(n);
        }
    }

    std::vector<char> inside(nTri);
    for (std::size_t t = 0; t < nTri; ++t) {
        const RCellTriangle& r = doc.CT[t];
        const RGridPoint& a = doc.GP[r.v[0]];
        const RGridPoint& b = doc.GP[r.v[1]];
        const RGridPoint& c = doc.GP[r.v[2]];
        const double area2 = std::fabs(cross(b.x - a.x, b.y - a.y, c.x - a.x, c.y - a.y));
        const double longestSide = std::max({std::hypot(b.x - a.x, b.y - a.y), std::hypot(c.x - b.x, c.y - b.y),
                                             std::hypot(a.x - c.x, a.y - c.y)});
        // The centroid lies at least a third of the smallest height from every mesh edge,
        // and so from every path edge; far from all of them the angle sum is the winding.
        const bool clear = longestSide > 0.0 && area2 / longestSide / 3.0 > 1e-9 * longest;
        if (!reached[t] || !clear) {
            const Point2 g = centroid(doc, r);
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

void widen(double x, double y, double& xmin, double& xmax, double& ymin, double& ymax)
{
    xmin = std::min(xmin, x);
    xmax = std::max(xmax, x);
    ymin = std::min(ymin, y);
    ymax = std::max(ymax, y);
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

struct Failure {
    std::string text;
};

MeshStatus buildRoughMesh(Document& doc, MeshContext& mc)
{
    mc.caption("rough mesh");
    clearMesh(doc, mc);

    double xmin = 1e30, ymin = 1e30, xmax = -1e30, ymax = -1e30;
    std::vector<Point2> pts;
    for (const RSegment& s : doc.S) {
        widen(doc.P[s.start].x, doc.P[s.start].y, xmin, xmax, ymin, ymax);
        if (isArc(doc, s)) {
            segmentDivisionPoints(doc, s, true, pts);
            for (std::size_t j = 1; j < pts.size(); ++j) widen(pts[j].x, pts[j].y, xmin, xmax, ymin, ymax);
        } else {
            widen(doc.P[s.end].x, doc.P[s.end].y, xmin, xmax, ymin, ymax);
        }
    }
    if (mc.cancelled()) return MeshStatus::Cancelled;
    const double dx = xmax - xmin, dy = ymax - ymin;
    if (!(dx > 0.0 && dy > 0.0) || !std::isfinite(dx) || !std::isfinite(dy))
        throw Failure{"The figure has no width or no height; it cannot be meshed."};

    appendGridPoint(doc, mc, cornerPoint((xmin + xmax) * 0.5, ymin + 2.1 * dy));
    appendGridPoint(doc, mc, cornerPoint(xmin - 0.6 * dx, ymin - 0.03 * dy));
    appendGridPoint(doc, mc, cornerPoint(xmax + 0.6 * dx, ymin - 0.03 * dy));
    mc.index.setCellSize(expectedSpacing(doc, std::max(dx, dy)));
    RCellTriangle enclosing;
    enclosing.v[0] = 0, enclosing.v[1] = 1, enclosing.v[2] = 2;
    enclosing.key = 0.0;
    enclosing.worstEdge = -1;
    enclosing.orient = -1;
    enclosing.marker = 0;
    appendTriangle(doc, mc, enclosing);
    mc.divmax = 0.0;
    mc.divmin = 1e35;

    // Per segment, its grid points from start to end; emptied when the segment's points or
    // sub-edges did not all make it into the mesh as they were computed.
    std::vector<std::vector<int>> chains(doc.S.size());
    const int nSeg = static_cast<int>(doc.S.size());
    for (int k = 0; k < nSeg; ++k) {
        const RSegment& s = doc.S[k];
        const RPoint& A = doc.P[s.start];
        const RPoint& B = doc.P[s.end];
        const int n = s.division;
        const bool tagged = !s.tag.empty();
        segmentDivisionPoints(doc, s, true, pts);
        std::vector<int>& chain = chains[k];
        bool complete = !(isArc(doc, s) && n < 1);
        auto spacing = [&](double x, double y, const Point2& from) {
            const double len = std::hypot(x - from.x, y - from.y);
            if (len > mc.divmax) mc.divmax = len;
            if (len < mc.divmin) mc.divmin = len;
        };
        auto force = [&](int from, int to) {
            if (from < 0 || to < 0 || from == to) {
                complete = false;
                return;
            }
            if (forceBoundary(doc, mc, from, to, +1, k) != ForceResult::Marked) complete = false;
        };

        int prev;
        {
            const PointLocation loc = WhereIsThisPt(doc, mc, A.x, A.y);
            prev = loc.code == kLocCoincident ? loc.opp
                                              : insertGridPoint(doc, mc, A.x, A.y, s.start, 2, A.region).point;
        }
        chain.push_back(prev);
        int chainNo = -1;
        if (tagged && prev >= 0) chainNo = AddIntegTable1(doc, s.tag, -1, prev);
        if (mc.cancelled()) return MeshStatus::Cancelled;

        for (int j = 1; j <= n - 1; ++j) {
            const Point2 q = pts[j];
            spacing(q.x, q.y, pts[j - 1]);
            const InsertResult r = insertGridPoint(doc, mc, q.x, q.y, -1, 2, s.region);
            if (r.code != 0) complete = false;
            const int cur = r.point;
            if (cur >= 0) {
                force(prev, cur);
                if (tagged) chainNo = AddIntegTable1(doc, s.tag, chainNo, cur);
                prev = cur;
                chain.push_back(cur);
            }
            if (mc.cancelled()) return MeshStatus::Cancelled;
        }

        spacing(B.x, B.y, pts[std::max(n - 1, 0)]);
        int cur;
        {
            const PointLocation loc = WhereIsThisPt(doc, mc, B.x, B.y);
            cur = loc.code == kLocCoincident ? loc.opp
                                             : insertGridPoint(doc, mc, B.x, B.y, s.end, 2, B.region).point;
        }
        if (mc.cancelled()) return MeshStatus::Cancelled;
        if (tagged && cur >= 0) chainNo = AddIntegTable1(doc, s.tag, chainNo, cur);
        force(prev, cur);
        chain.push_back(cur);
        if (!complete) chain.clear();
        mc.position(4 * k / nSeg);
    }

    for (int i : mc.FixP) {
        if (i < 0 || i >= static_cast<int>(doc.P.size())) continue;
        insertGridPoint(doc, mc, doc.P[i].x, doc.P[i].y, i, 3, doc.P[i].region);
        if (mc.cancelled()) return MeshStatus::Cancelled;
    }

    removeOuterTriangle(doc, mc, chains);
    if (mc.cancelled()) return MeshStatus::Cancelled;
    mc.position(4);
    return MeshStatus::Done;
}

}  // namespace

int AddIntegTable1(Document& doc, const std::string& tag, int chain, int point)
{
    if (chain < 0) {
        const std::string key = platform::asciiUpper(tag);
        chain = -1;
        for (std::size_t i = 0; i < doc.Integ1.size(); ++i)
            if (platform::asciiUpper(doc.Integ1[i].name) == key) {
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
    if (inside.size() != doc.CT.size()) inside = classifyByEnclosePath(doc, polygons);
    deleteOutside(doc, mc, std::move(inside));
}

void removeOuterTriangle(Document& doc, MeshContext& mc)
{
    mc.index.sync(doc);
    deleteOutside(doc, mc, classifyByEnclosePath(doc, pathPolygons(doc)));
}

MeshOutcome roughMesh(Document& doc, MeshContext& mc)
{
    MeshOutcome out;
    std::string why;
    try {
        out.status = buildRoughMesh(doc, mc);
        return out;
    } catch (const Failure& f) {
        why = f.text;
    } catch (const MeshFailure& e) {
        why = std::string("The mesh could not be made: ") + e.what() + ".";
    } catch (const std::exception& e) {
        why = std::string("The mesh could not be made: ") + e.what() + ".";
    }
    clearMesh(doc, mc);
    doc.mesh_phase = 1;
    out.status = MeshStatus::Failed;
    out.message = why;
    messageSink().message(why, "Generate mesh");
    return out;
}

}  // namespace quav
