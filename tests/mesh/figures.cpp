/*
 * Builds test documents. buildOutlines re-registers a document's segments to rebuild its outlines,
 * polygon makes a closed figure, and randomFigure draws random figures, retrying until no two
 * segments cross. handMesh builds grid points and triangles from explicit lists and links
 * neighbouring triangles across shared edges. Random figures depend only on the generator's state,
 * so a fixed seed reproduces them.
 */
#include "figures.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "geometry/predicates.h"
#include "geometry/validation.h"

namespace quav::testing {

// Copies S, then clears segments, outlines and each point's segment list, and puts every point in
// a group of its own. Each segment is then re-added in its original order, listed at both end
// points before NewConnection gets its end points and region.
void buildOutlines(Document& doc)
{
    const std::vector<RSegment> segments = doc.S;
    doc.S.clear();
    doc.O.clear();
    for (std::size_t i = 0; i < doc.P.size(); ++i) {
        doc.P[i].segs.clear();
        doc.P[i].group = static_cast<int>(i);
    }
    doc.nGroup = static_cast<int>(doc.P.size());
    for (const RSegment& s : segments) {
        doc.S.push_back(s);
        const int i = static_cast<int>(doc.S.size()) - 1;
        doc.P[s.start].segs.push_back(i);
        doc.P[s.end].segs.push_back(i);
        NewConnection(doc, s.start, s.end, s.region);
    }
}

// Point i joins point (i + 1) mod n with div[i] divisions, closing the loop. x, y and div need
// equal lengths.
Document polygon(const std::vector<double>& x, const std::vector<double>& y, const std::vector<int>& div)
{
    FigureBuilder f;
    for (std::size_t i = 0; i < x.size(); ++i) f.point(x[i], y[i]);
    for (std::size_t i = 0; i < x.size(); ++i)
        f.segment(static_cast<int>(i), static_cast<int>((i + 1) % x.size()), div[i]);
    return f.finish();
}

namespace {

Document randomFigureOnce(std::mt19937& rng, const RandomFigureOptions& o)
{
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    FigureBuilder f;
    // Corner count from 3 to maxCorners: with maxCorners 8, 3 + (0..5) gives 3..8. A maxCorners of
    // 3 or less always gives 3.
    const int n = 3 + static_cast<int>(rng() % static_cast<unsigned>(std::max(o.maxCorners - 2, 1)));
    std::vector<double> angles;
    // Each angle stays inside its own 2 pi / n sector, between 0.15 and 0.85 of the way across.
    // With radii from 0.6 to 1, the corners form a polygon around the origin whose sides meet only
    // at shared corners.
    for (int i = 0; i < n; ++i) angles.push_back(2.0 * kPi * (i + 0.15 + 0.7 * unit(rng)) / n);
    const int region = static_cast<int>(rng() % 3);
    const int first = static_cast<int>(f.doc().P.size());
    for (int i = 0; i < n; ++i) {
        const double r = 0.6 + 0.4 * unit(rng);
        f.point(r * std::cos(angles[i]), r * std::sin(angles[i]), region);
    }
    const char* tags[] = {"", "", "wall", "Wall", "inlet"};
    for (int i = 0; i < n; ++i) {
        const int a = first + i, b = first + (i + 1) % n;
        const double chord = std::hypot(f.doc().P[b].x - f.doc().P[a].x, f.doc().P[b].y - f.doc().P[a].y);
        double radius = 0.0;
        // About 30% of sides, when arcs are enabled, get a radius of 2.5 to 5.5 chords, with
        // either sign.
        if (o.arcs && unit(rng) < 0.3) radius = chord * (2.5 + 3.0 * unit(rng)) * (unit(rng) < 0.5 ? -1.0 : 1.0);
        const int division = 1 + static_cast<int>(rng() % static_cast<unsigned>(o.maxDivision));
        // Half the sides get no bias, the rest a bias in [-0.5, 0.5).
        const double bias = unit(rng) < 0.5 ? 0.0 : (unit(rng) - 0.5);
        f.segment(a, b, division, radius, bias, 1, region, tags[rng() % 5]);
    }
    // A hole of 3 to 5 points at radius 0.08 to 0.15, well inside the outer corners at 0.6 or
    // more.
    if (o.hole && unit(rng) < 0.5) {
        const int h0 = static_cast<int>(f.doc().P.size());
        const int m = 3 + static_cast<int>(rng() % 3);
        const double r = 0.08 + 0.07 * unit(rng);
        const double phase = unit(rng);
        for (int i = 0; i < m; ++i)
            f.point(r * std::cos(2.0 * kPi * (i + phase) / m), r * std::sin(2.0 * kPi * (i + phase) / m), 1);
        for (int i = 0; i < m; ++i)
            f.segment(h0 + i, h0 + (i + 1) % m, 1 + static_cast<int>(rng() % 3), 0.0, 0.0, 1, 1, "hole");
    }
    // One segment from radius 0.3..0.4 out to 0.12 further and 0.2 radians on, with 0 where the
    // outer sides pass 1.
    if (o.innerBorder && unit(rng) < 0.5) {
        const double a = 2.0 * kPi * unit(rng), r = 0.3 + 0.1 * unit(rng);
        const int p = f.point(r * std::cos(a), r * std::sin(a), 2);
        const int q = f.point((r + 0.12) * std::cos(a + 0.2), (r + 0.12) * std::sin(a + 0.2), 2);
        f.segment(p, q, 1 + static_cast<int>(rng() % 3), 0.0, 0.0, 0, 2);
    }
    // Up to two points with no segments, at radius 0.2 to 0.25.
    if (o.fixedPoints) {
        const int k = static_cast<int>(rng() % 3);
        for (int i = 0; i < k; ++i) {
            const double a = 2.0 * kPi * unit(rng), r = 0.2 + 0.05 * unit(rng);
            f.point(r * std::cos(a), r * std::sin(a), 3);
        }
    }
    return f.finish();
}

// Checks every pair of segments once.
bool anyCrossing(const Document& doc)
{
    for (std::size_t i = 0; i < doc.S.size(); ++i)
        for (std::size_t j = i + 1; j < doc.S.size(); ++j)
            if (isCrossingSegment(doc, doc.S[i], doc.S[j])) return true;
    return false;
}

}  // namespace

Document randomFigure(std::mt19937& rng, const RandomFigureOptions& o)
{
    // Retries with no limit, each attempt advancing rng further.
    for (;;) {
        Document doc = randomFigureOnce(rng, o);
        if (!anyCrossing(doc)) return doc;
    }
}

Document handMesh(const std::vector<std::pair<double, double>>& points, const std::vector<std::array<int, 3>>& tris)
{
    Document doc;
    // A fixed 1e-8 tolerance for hand-made meshes.
    doc.GridEpsilon = 1e-8;
    for (auto [x, y] : points) {
        RGridPoint p;
        p.x = x;
        p.y = y;
        doc.GP.push_back(p);
    }
    std::map<std::pair<int, int>, std::pair<int, int>> edges;  // edge -> (triangle, position of far vertex)
    for (const auto& v : tris) {
        RCellTriangle t;
        for (int k = 0; k < 3; ++k) t.v[k] = v[k];
        const RGridPoint &a = doc.GP[v[0]], &b = doc.GP[v[1]], &c = doc.GP[v[2]];
        // orient is 1 for clockwise vertices. (0, 0), (1, 0), (0, 1) gives a cross product of 1 >
        // 0, so orient -1.
        t.orient = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x) < 0 ? 1 : -1;
        t.worstEdge = -1;
        doc.CT.push_back(t);
    }
    for (int t = 0; t < static_cast<int>(doc.CT.size()); ++t)
        for (int k = 0; k < 3; ++k) {
            // Edge k is the one opposite vertex k. The first triangle to use an edge records
            // itself and that position, and the second links both ways, setting the neighbour and
            // the far vertex on each side.
            const int a = doc.CT[t].v[(k + 1) % 3], b = doc.CT[t].v[(k + 2) % 3];
            const auto key = std::make_pair(std::min(a, b), std::max(a, b));
            const auto it = edges.find(key);
            if (it == edges.end()) {
                edges[key] = {t, k};
                continue;
            }
            const auto [u, j] = it->second;
            doc.CT[t].nbr[k] = u;
            doc.CT[t].apex[k] = doc.CT[u].v[j];
            doc.CT[u].nbr[j] = t;
            doc.CT[u].apex[j] = doc.CT[t].v[k];
        }
    return doc;
}

}  // namespace quav::testing
