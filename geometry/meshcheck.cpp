#include "geometry/meshcheck.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <span>
#include <vector>

#include "geometry/predicates.h"

namespace quav {

namespace {

// GP entries before this index are the enclosing corners or the line's placeholders.
constexpr int kFirstGridPoint = 3;

bool inRange(long long i, size_t n) { return i >= 0 && size_t(i) < n; }
bool noneOrInRange(long long i, size_t n) { return i == -1 || inRange(i, n); }

std::string place(double x, double y)
{
    char text[96];
    std::snprintf(text, sizeof text, "(%.6g, %.6g)", x, y);
    return text;
}
std::string pointAt(const Document& doc, int i)
{
    return "the grid point at " + place(doc.GP[size_t(i)].x, doc.GP[size_t(i)].y);
}
std::string pointRow(size_t i) { return "the grid point in row " + std::to_string(i + 1) + " of \"$GRID_POINT\""; }
std::string triangleRow(size_t t) { return "the triangle in row " + std::to_string(t + 1) + " of \"$CELL_TRIANGLE\""; }

std::string pointIndexFault(const Document& doc)
{
    const size_t n = doc.GP.size();
    for (size_t i = 0; i < n; ++i) {
        const RGridPoint& p = doc.GP[i];
        if (!noneOrInRange(p.source, doc.P.size()))
            return pointRow(i) + " stands on a figure point that does not exist";
        for (int k : p.nbrs)
            if (!inRange(k, n)) return pointRow(i) + " lists a neighbour that does not exist";
    }
    return {};
}

// Two grid points from index 3 on that coincide by the predicates' rule. The points go
// into square cells of side GridEpsilon, sorted by cell; a pair closer than GridEpsilon
// lies in one cell or in two touching ones, so each cell is compared with itself and
// with the four touching cells that follow it in the sort order.
std::string coincidenceFault(const Document& doc)
{
    const double eps = doc.GridEpsilon;
    const int n = int(doc.GP.size());
    if (!(eps > 0.0) || n - kFirstGridPoint < 2) return {};
    double x0 = doc.GP[kFirstGridPoint].x, y0 = doc.GP[kFirstGridPoint].y;
    for (int i = kFirstGridPoint; i < n; ++i) {
        x0 = std::min(x0, doc.GP[size_t(i)].x);
        y0 = std::min(y0, doc.GP[size_t(i)].y);
    }
    // Far-off cells are clamped together: that costs comparisons, never a missed pair.
    constexpr double kCellLimit = 4e18;
    auto cell = [&](double v, double origin) {
        const double c = std::floor((v - origin) / eps);
        return int64_t(std::clamp(c, -kCellLimit, kCellLimit));
    };
    struct Entry {
        int64_t cx, cy;
        int point;
        bool operator<(const Entry& o) const
        {
            return cx != o.cx ? cx < o.cx : cy != o.cy ? cy < o.cy : point < o.point;
        }
    };
    std::vector<Entry> cells;
    cells.reserve(size_t(n - kFirstGridPoint));
    for (int i = kFirstGridPoint; i < n; ++i)
        cells.push_back({cell(doc.GP[size_t(i)].x, x0), cell(doc.GP[size_t(i)].y, y0), i});
    std::sort(cells.begin(), cells.end());
    auto cellRange = [&](int64_t cx, int64_t cy) {
        const auto first = std::lower_bound(cells.begin(), cells.end(), Entry{cx, cy, -1});
        auto last = first;
        while (last != cells.end() && last->cx == cx && last->cy == cy) ++last;
        return std::span<const Entry>(cells.data() + (first - cells.begin()), size_t(last - first));
    };
    int found = -1;
    auto compare = [&](const Entry& a, std::span<const Entry> others) {
        const RGridPoint& p = doc.GP[size_t(a.point)];
        for (const Entry& b : others) {
            if (b.point == a.point) continue;
            const RGridPoint& q = doc.GP[size_t(b.point)];
            if (isSamePt(doc, p.x, p.y, q.x, q.y)) {
                found = a.point;
                return;
            }
        }
    };
    for (size_t s = 0; s < cells.size() && found < 0;) {
        const std::span<const Entry> own = cellRange(cells[s].cx, cells[s].cy);
        for (const Entry& a : own) {
            compare(a, own);
            compare(a, cellRange(a.cx, a.cy + 1));
            for (int64_t dy = -1; dy <= 1; ++dy) compare(a, cellRange(a.cx + 1, a.cy + dy));
            if (found >= 0) break;
        }
        s += own.size();
    }
    if (found < 0) return {};
    return "two grid points lie at one place, " + place(doc.GP[size_t(found)].x, doc.GP[size_t(found)].y);
}

// ---------------------------------------------------------------------------
// Triangle meshes

// For every grid point, the triangle edges it is on: one entry per triangle and other end,
// sorted by the other end, so that the triangles on an edge are found by a binary search.
class Incidence {
public:
    struct Entry {
        int other;
        int triangle;
        bool operator<(const Entry& o) const { return other != o.other ? other < o.other : triangle < o.triangle; }
    };

    // Precondition: every vertex of every triangle is an index of GP.
    explicit Incidence(const Document& doc) : offset_(doc.GP.size() + 1, 0)
    {
        for (const RCellTriangle& t : doc.CT)
            for (int v : t.v) offset_[size_t(v) + 1] += 2;
        for (size_t i = 1; i < offset_.size(); ++i) offset_[i] += offset_[i - 1];
        entries_.resize(offset_.back());
        std::vector<size_t> fill(offset_.begin(), offset_.end() - 1);
        for (size_t t = 0; t < doc.CT.size(); ++t) {
            const int* v = doc.CT[t].v;
            for (int k = 0; k < 3; ++k) {
                entries_[fill[size_t(v[k])]++] = {v[(k + 1) % 3], int(t)};
                entries_[fill[size_t(v[k])]++] = {v[(k + 2) % 3], int(t)};
            }
        }
        for (size_t i = 0; i + 1 < offset_.size(); ++i)
            std::sort(entries_.begin() + ptrdiff_t(offset_[i]), entries_.begin() + ptrdiff_t(offset_[i + 1]));
    }

    bool onSomeTriangle(int a) const { return offset_[size_t(a) + 1] > offset_[size_t(a)]; }

    // The triangles on the edge a-b (as entries of a's list).
    std::span<const Entry> edge(int a, int b) const
    {
        const auto first = entries_.begin() + ptrdiff_t(offset_[size_t(a)]);
        const auto last = entries_.begin() + ptrdiff_t(offset_[size_t(a) + 1]);
        const auto lo = std::lower_bound(first, last, Entry{b, -1});
        auto hi = lo;
        while (hi != last && hi->other == b) ++hi;
        return {entries_.data() + (lo - entries_.begin()), size_t(hi - lo)};
    }

    // Some triangle has the corners a, b and c.
    bool hasTriangle(const Document& doc, int a, int b, int c) const
    {
        for (const Entry& e : edge(a, b)) {
            const int* v = doc.CT[size_t(e.triangle)].v;
            if (v[0] == c || v[1] == c || v[2] == c) return true;
        }
        return false;
    }

private:
    std::vector<size_t> offset_;
    std::vector<Entry> entries_;
};

std::string triangleIndexFault(const Document& doc)
{
    const size_t n = doc.GP.size(), m = doc.CT.size(), nS = doc.S.size();
    for (size_t t = 0; t < m; ++t) {
        const RCellTriangle& c = doc.CT[t];
        for (int k = 0; k < 3; ++k) {
            if (c.v[k] < kFirstGridPoint || !inRange(c.v[k], n))
                return triangleRow(t) + " has a corner that is no grid point";
            if (!noneOrInRange(c.apex[k], n)) return triangleRow(t) + " names an apex that is no grid point";
            if (!noneOrInRange(c.nbr[k], m)) return triangleRow(t) + " names a neighbour that does not exist";
            if (!noneOrInRange(c.seg[k], nS)) return triangleRow(t) + " lies on a segment that does not exist";
        }
        if (c.v[0] == c.v[1] || c.v[1] == c.v[2] || c.v[2] == c.v[0]) return triangleRow(t) + " has a corner twice";
        if (c.worstEdge < -1 || c.worstEdge > 2) return triangleRow(t) + " names a worst edge that is no edge";
        if (c.orient != 1 && c.orient != -1) return triangleRow(t) + " has an orientation flag other than 1 or -1";
    }
    return {};
}

// Every triangle has area by the mesher's measure (its smallest height, twice its area
// over its longest side, at least GridEpsilon) and turns as its flag says: clockwise for
// 1, counter-clockwise for -1.
std::string areaFault(const Document& doc)
{
    const double eps = doc.GridEpsilon;
    for (const RCellTriangle& t : doc.CT) {
        const RGridPoint& a = doc.GP[size_t(t.v[0])];
        const RGridPoint& b = doc.GP[size_t(t.v[1])];
        const RGridPoint& c = doc.GP[size_t(t.v[2])];
        const double area2 = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
        const double longest = std::max(
            {std::hypot(b.x - a.x, b.y - a.y), std::hypot(c.x - b.x, c.y - b.y), std::hypot(a.x - c.x, a.y - c.y)});
        const auto at = [&] { return "the triangle at " + place((a.x + b.x + c.x) / 3.0, (a.y + b.y + c.y) / 3.0); };
        if (!(area2 != 0.0) || !(std::fabs(area2) / longest >= eps)) return at() + " has no area";
        if ((area2 < 0.0) != (t.orient == 1)) return at() + " turns against its orientation flag";
    }
    return {};
}

// Each edge is on one triangle or on two that lie on its two sides. (The triangles' own
// links, neighbour and apex, serve only the mesher while it works and the plot's copy of
// the table; they need to name what exists, nothing more.)
std::string edgeFault(const Document& doc, const Incidence& inc)
{
    for (size_t t = 0; t < doc.CT.size(); ++t) {
        const RCellTriangle& c = doc.CT[t];
        for (int k = 0; k < 3; ++k) {
            const int a = c.v[(k + 1) % 3], b = c.v[(k + 2) % 3];
            const std::span<const Incidence::Entry> on = inc.edge(a, b);
            const RGridPoint& pa = doc.GP[size_t(a)];
            const RGridPoint& pb = doc.GP[size_t(b)];
            const auto edge = [&] { return " the edge from " + place(pa.x, pa.y) + " to " + place(pb.x, pb.y); };
            if (on.size() > 2) return "more than two triangles share" + edge();
            for (const Incidence::Entry& e : on) {
                if (e.triangle == int(t)) continue;
                const int* w = doc.CT[size_t(e.triangle)].v;
                const int far = w[0] != a && w[0] != b ? w[0] : w[1] != a && w[1] != b ? w[1] : w[2];
                auto side = [&](int v) {
                    const RGridPoint& p = doc.GP[size_t(v)];
                    const double cross = (pb.x - pa.x) * (p.y - pa.y) - (pb.y - pa.y) * (p.x - pa.x);
                    return cross > 0.0 ? 1 : cross < 0.0 ? -1 : 0;
                };
                if (side(c.v[k]) * side(far) != -1) return "two triangles lie over one another at" + edge();
            }
        }
    }
    return {};
}

// Every grid point is a corner of some triangle and lists the other corners of one whole
// fan of its triangles, in walking order: consecutive entries are corners of one triangle
// with it, and the list either closes into a ring or runs between two edges that have no
// second triangle.
std::string fanFault(const Document& doc, const Incidence& inc)
{
    const int n = int(doc.GP.size());
    std::vector<int> listedBy(size_t(n), -1);
    for (int i = kFirstGridPoint; i < n; ++i) {
        if (!inc.onSomeTriangle(i)) return pointAt(doc, i) + " is a corner of no triangle";
        const std::vector<int>& list = doc.GP[size_t(i)].nbrs;
        if (list.size() < 2) return pointAt(doc, i) + " lists fewer neighbours than a triangle gives it";
        for (int k : list) {
            if (k == i) return pointAt(doc, i) + " lists itself as its neighbour";
            if (listedBy[size_t(k)] == i) return pointAt(doc, i) + " lists a neighbour twice";
            listedBy[size_t(k)] = i;
        }
        for (size_t m = 0; m + 1 < list.size(); ++m)
            if (!inc.hasTriangle(doc, i, list[m], list[m + 1]))
                return pointAt(doc, i) + " lists neighbours that do not follow its triangles round it";
        const bool ring = list.size() >= 3 && inc.hasTriangle(doc, i, list.back(), list.front());
        if (!ring && (inc.edge(i, list.front()).size() != 1 || inc.edge(i, list.back()).size() != 1))
            return pointAt(doc, i) + " lists only part of the triangles round it";
    }
    return {};
}

// Boundary tables hold grid points (a negated one closing a chain), area tables three
// corners of a triangle each.
std::string tableFault(const Document& doc, const Incidence& inc)
{
    const size_t n = doc.GP.size();
    auto point = [&](long long item) { return item >= kFirstGridPoint && inRange(item, n); };
    for (const RIntegral& table : doc.Integ1)
        for (int item : table.items)
            if (!point(std::llabs(item)))
                return "the boundary table \"" + table.name + "\" names a grid point that does not exist";
    for (const RIntegral& table : doc.Integ2) {
        const std::vector<int>& items = table.items;
        if (items.size() % 3 != 0) return "the area table \"" + table.name + "\" holds an incomplete triangle";
        for (size_t k = 0; k < items.size(); k += 3) {
            if (!point(items[k]) || !point(items[k + 1]) || !point(items[k + 2]) ||
                !inc.hasTriangle(doc, items[k], items[k + 1], items[k + 2]))
                return "the area table \"" + table.name + "\" names a triangle that is not in the mesh";
        }
    }
    return {};
}

std::string triangleMeshFault(const Document& doc)
{
    if (doc.CT.empty()) return "the mesh has grid points but no triangles";
    std::string fault = triangleIndexFault(doc);
    if (fault.empty()) fault = pointIndexFault(doc);
    if (fault.empty()) fault = areaFault(doc);
    if (!fault.empty()) return fault;
    const Incidence inc(doc);
    fault = edgeFault(doc, inc);
    if (fault.empty()) fault = fanFault(doc, inc);
    if (fault.empty()) fault = coincidenceFault(doc);
    if (fault.empty()) fault = tableFault(doc, inc);
    return fault;
}

// ---------------------------------------------------------------------------
// Line grids

std::string lineGridFault(const Document& doc)
{
    if (!doc.CT.empty()) return "a grid along a line has triangles";
    const int n = int(doc.GP.size());
    if (n - kFirstGridPoint < 3) return "a grid along a line needs three grid points";
    if (std::string fault = pointIndexFault(doc); !fault.empty()) return fault;
    const bool alongX = doc.g.PARMX != 0;
    auto key = [&](int i) { return alongX ? doc.GP[size_t(i)].x : doc.GP[size_t(i)].y; };
    for (int i = kFirstGridPoint; i + 1 < n; ++i) {
        if (!(key(i) <= key(i + 1))) return pointAt(doc, i + 1) + " is out of order along the line";
        // Along the line only the position on the axis counts.
        if (isSamePt(doc, key(i), 0.0, key(i + 1), 0.0))
            return "two grid points lie at one place on the line, " + place(doc.GP[size_t(i)].x, doc.GP[size_t(i)].y);
    }
    for (int i = kFirstGridPoint; i < n; ++i) {
        const int first = i == kFirstGridPoint ? i + 1 : i == n - 1 ? n - 3 : i - 1;
        const int second = i == kFirstGridPoint ? i + 2 : i == n - 1 ? n - 2 : i + 1;
        const std::vector<int>& list = doc.GP[size_t(i)].nbrs;
        if (list.size() != 2 || list[0] != first || list[1] != second)
            return pointAt(doc, i) + " does not list the grid points next to it on the line as its neighbours";
    }
    return {};
}

}  // namespace

std::string storedMeshFault(const Document& doc)
{
    if (doc.GP.empty() && doc.CT.empty()) return {};
    const RControlData& g = doc.g;
    if (!g.PARMX && !g.PARMY) return {};
    if (doc.P.empty()) return "the document has a mesh but no figure";
    return g.PARMX > 0 && g.PARMY > 0 ? triangleMeshFault(doc) : lineGridFault(doc);
}

}  // namespace quav
