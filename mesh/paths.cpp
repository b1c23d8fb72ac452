#include "mesh/paths.h"

#include <cmath>

#include "geometry/selection.h"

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

int CheckPath(Document& doc, MeshContext& mc)
{
    deselect(doc, false, 7);
    int result = doc.S.empty() ? 1 : 0;

    if (doc.g.PARMX < 1 || doc.g.PARMY < 1) {
        for (std::size_t i = 1; i < doc.P.size(); ++i)
            if (doc.P[i].group != doc.P[0].group) {
                doc.P[i].selected = 1;
                ++result;
            }
        return result;
    }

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
                    if (c != cur && doc.S[c].type == 1) {
                        next = c;
                        break;
                    }
            if (next < 0) {
                // A loose end, or a walk that can only repeat itself.
                doc.P[h].selected = 1;
                doc.P[g].selected = 1;
                doc.path.pop_back();
                ++result;
                break;
            }
            cur = next;
            h = doc.S[next].start + doc.S[next].end - h;
        }
    }

    const std::vector<PathPolygon> polygons = pathPolygons(doc);
    for (RSegment& s : doc.S)
        if (s.type == 0 && (enclosePath(polygons, s.hx, s.hy) & 1) == 0) {
            s.selected = 1;
            ++result;
        }
    mc.FixP.clear();
    for (int i = 0; i < static_cast<int>(doc.P.size()); ++i) {
        RPoint& p = doc.P[i];
        if (!p.segs.empty()) continue;
        if (enclosePath(polygons, p.x, p.y) & 1)
            mc.FixP.push_back(i);
        else {
            p.selected = 1;
            ++result;
        }
    }
    return result;
}

}  // namespace quav
