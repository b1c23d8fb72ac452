/*
 * Mirrors GP's coordinates and CT's corners so point and vertex queries avoid full scans. Points
 * sit in a hash map from packed cell coordinates to lists of point indices. Each triangle's
 * corners are copied into tv_, and each point keeps a triangle count (degree_) and one triangle
 * that uses it (hint_). Every mutator updates degree_ and hint_ in step with tv_. Vertex queries
 * start from the hint, repaired by a scan when it is -1, walk the fan through CT's links, and scan
 * tv_ when the walk disagrees with the degree. matches() recomputes all of this from scratch.
 */
#include "mesh/index.h"

#include <algorithm>
#include <cmath>

namespace quav {

namespace {

// Cell coordinates are clamped to ±(2^31 - 1), so each fits in 32 bits after pack's offset of
// 2^31.
constexpr int64_t kCoordLimit = (int64_t{1} << 31) - 1;

bool holds(const int* v, int w) { return v[0] == w || v[1] == w || v[2] == w; }

int cornerOf(const int* v, int w) { return v[0] == w ? 0 : v[1] == w ? 1 : v[2] == w ? 2 : -1; }

}  // namespace

void MeshIndex::clear()
{
    px_.clear();
    py_.clear();
    cells_.clear();
    tv_.clear();
    hint_.clear();
    degree_.clear();
}

int64_t MeshIndex::cellCoord(double v) const
{
    const double c = std::floor(v * inverse_);
    if (!(c > -static_cast<double>(kCoordLimit))) return -kCoordLimit;  // NaN lands here too
    if (c > static_cast<double>(kCoordLimit)) return kCoordLimit;
    return static_cast<int64_t>(c);
}

MeshIndex::CellKey MeshIndex::pack(int64_t cx, int64_t cy)
{
    // Example: cx = -1 becomes 0x7fffffff and cx = 0 becomes 0x80000000, so the clamped range
    // fills 1..2^32 - 1 without wrapping.
    const uint64_t ux = static_cast<uint64_t>(cx + (int64_t{1} << 31)) & 0xffffffffu;
    const uint64_t uy = static_cast<uint64_t>(cy + (int64_t{1} << 31)) & 0xffffffffu;
    return (ux << 32) | uy;
}

MeshIndex::CellKey MeshIndex::keyOf(double x, double y) const
{
    return pack(cellCoord(x), cellCoord(y));
}

// The cell is derived from the stored coordinates, so callers unbucket before changing px_/py_ and
// bucket after.
void MeshIndex::bucket(int i) { cells_[keyOf(px_[i], py_[i])].push_back(i); }

void MeshIndex::unbucket(int i)
{
    const auto it = cells_.find(keyOf(px_[i], py_[i]));
    if (it == cells_.end()) return;
    auto& list = it->second;
    const auto pos = std::find(list.begin(), list.end(), i);
    if (pos == list.end()) return;
    *pos = list.back();
    list.pop_back();
    // Empty cells are erased so that cells_.size() counts occupied cells, the figure maybeRefine
    // and forPointsNear's fallback compare against.
    if (list.empty()) cells_.erase(it);
}

void MeshIndex::setCellSize(double h)
{
    // Zero, negative, NaN and infinite sizes fall back to 1.
    if (!(h > 0.0) || !std::isfinite(h)) h = 1.0;
    cell_ = h;
    inverse_ = 1.0 / h;
    cells_.clear();
    cells_.reserve(px_.size());
    for (int i = 0; i < pointCount(); ++i) bucket(i);
}

// Keeps the buckets small when points arrive denser than the cell size foresaw: halving
// the cells whenever the average occupied cell holds more than 8 points costs O(n) per
// halving and so O(n) amortised over the inserts that caused it.
void MeshIndex::maybeRefine()
{
    // Example: 72 points in 8 occupied cells exceeds 8 × 8 = 64, so the cells are halved; below 64
    // points nothing is refined.
    if (px_.size() < 64 || px_.size() <= 8 * cells_.size()) return;
    setCellSize(cell_ * 0.5);
}

void MeshIndex::addPoint(int i, double x, double y)
{
    (void)i;  // always the next index
    px_.push_back(x);
    py_.push_back(y);
    hint_.push_back(-1);
    degree_.push_back(0);
    bucket(pointCount() - 1);
    maybeRefine();
}

void MeshIndex::movePoint(int i, double x, double y)
{
    if (i < 0 || i >= pointCount()) return;
    if (keyOf(x, y) == keyOf(px_[i], py_[i])) {  // a small move stays in its cell
        px_[i] = x;
        py_[i] = y;
        return;
    }
    unbucket(i);
    px_[i] = x;
    py_[i] = y;
    bucket(i);
}

void MeshIndex::movePointInto(int from, int to, const std::vector<RCellTriangle>& CT)
{
    if (from < 0 || from >= pointCount() || to < 0 || to >= pointCount()) return;
    // `to` is taken out first because its slot is overwritten; when from == to nothing is renamed
    // and the last point simply goes.
    unbucket(to);
    if (from != to) {
        unbucket(from);
        px_[to] = px_[from];
        py_[to] = py_[from];
        bucket(to);
        // The triangles that used `from` now use `to`: in CT they already do, so its fan
        // there names the entries to rename; a fan that cannot be walked whole is scanned.
        std::vector<int> fan;
        // The walk goes around `to` in CT, which already carries the new name, with from's count.
        // It counts only if each triangle found still holds `from` in tv_, so stale links fall
        // back to the full scan.
        const int start = hint_[from];
        const bool whole = start >= 0 && start < static_cast<int>(CT.size()) &&
                           walkFan(CT, to, start, degree_[from], fan) &&
                           std::all_of(fan.begin(), fan.end(), [&](int t) { return holds(&tv_[3 * t], from); });
        if (whole) {
            for (int t : fan)
                for (int k = 0; k < 3; ++k)
                    if (tv_[3 * t + k] == from) tv_[3 * t + k] = to;
        } else {
            for (int& v : tv_)
                if (v == from) v = to;
        }
        hint_[to] = hint_[from];
        degree_[to] = degree_[from];
    }
    // Drops the last slot; this is right only because `from` is the last point, as the header
    // requires.
    px_.pop_back();
    py_.pop_back();
    hint_.pop_back();
    degree_.pop_back();
}

int MeshIndex::pointNear(double x, double y) const
{
    int best = -1;
    double bestD = 0.0;
    // Only about one cell around the position is searched, so a point farther away is not found
    // even when it is the nearest.
    forPointsNear(x, y, cell_, [&](int i) {
        const double dx = px_[i] - x, dy = py_[i] - y;
        const double d = dx * dx + dy * dy;
        // Ties keep the first point visited, and the visit order is unspecified.
        if (best < 0 || d < bestD) {
            best = i;
            bestD = d;
        }
    });
    return best;
}

void MeshIndex::addTriangle(int t, const int v[3])
{
    (void)t;  // always the next index
    const int n = triangleCount();
    for (int k = 0; k < 3; ++k) {
        tv_.push_back(v[k]);
        // Out-of-range corners such as -1 are still stored in tv_, so triangle numbering holds,
        // but they carry no count or hint.
        if (v[k] < 0 || v[k] >= pointCount()) continue;
        ++degree_[v[k]];
        // Each corner's hint becomes the newest triangle that uses it.
        hint_[v[k]] = n;
    }
}

void MeshIndex::setTriangle(int t, const int v[3])
{
    int* old = &tv_[3 * t];
    const int o0 = old[0], o1 = old[1], o2 = old[2];
    const int v0 = v[0], v1 = v[1], v2 = v[2];
    // Comparing as unsigned makes negative indices fail the same bound test as too-large ones.
    const unsigned n = static_cast<unsigned>(pointCount());
    // Corners the triangle loses, then corners it has (a flip keeps two of three).
    for (const int w : {o0, o1, o2}) {
        // A corner the triangle keeps neither loses its count nor has its hint cleared.
        if (static_cast<unsigned>(w) >= n || w == v0 || w == v1 || w == v2) continue;
        --degree_[w];
        if (hint_[w] == t) hint_[w] = -1;
    }
    for (const int w : {v0, v1, v2}) {
        if (static_cast<unsigned>(w) >= n) continue;
        if (w != o0 && w != o1 && w != o2) ++degree_[w];
        // Every corner, kept or new, points at t afterwards.
        hint_[w] = t;
    }
    old[0] = v0, old[1] = v1, old[2] = v2;
}

void MeshIndex::flipEdge(int t, int u, int o, int e1, int e2, int q)
{
    int* tv = &tv_[3 * t];
    int* uv = &tv_[3 * u];
    const unsigned n = static_cast<unsigned>(pointCount());
    // The index holds CT's corners, so t and u are indexed as (o, e1, e2) and (e1, e2, q);
    // four distinct grid points make the usual case.
    const bool usual = std::max({static_cast<unsigned>(o), static_cast<unsigned>(e1), static_cast<unsigned>(e2),
                                 static_cast<unsigned>(q)}) < n &&
                       o != q && o != e1 && o != e2 && q != e1 && q != e2 && e1 != e2;
    // Out-of-range or repeated corners take the general path, which leaves the same corners,
    // counts and hints.
    if (!usual) {
        const int nu[3] = {q, e2, o}, nt[3] = {e1, q, o};
        setTriangle(u, nu);
        setTriangle(t, nt);
        return;
    }
    // u loses e1 and gains o; t loses e2 and gains q. Every corner of u is last set by u,
    // then every corner of t by t.
    --degree_[e1];
    --degree_[e2];
    ++degree_[o];
    ++degree_[q];
    // e2 is still held by u and no longer by t, so its hint is u. The other three corners are all
    // in t.
    hint_[e2] = u;
    hint_[e1] = hint_[q] = hint_[o] = t;
    uv[0] = q, uv[1] = e2, uv[2] = o;
    tv[0] = e1, tv[1] = q, tv[2] = o;
}

void MeshIndex::removeTriangle(int t, const int nbr[3], const std::vector<RCellTriangle>& CT)
{
    const int last = triangleCount() - 1;
    for (int k = 0; k < 3; ++k) {
        const int w = tv_[3 * t + k];
        if (w < 0 || w >= pointCount()) continue;
        --degree_[w];
        if (hint_[w] != t) continue;
        // A neighbour across an edge at w still has w.
        hint_[w] = -1;
        for (int j = 0; j < 3; ++j) {
            const int u = nbr[j];
            // Reads CT, so CT[u] must still list u's corners.
            if (u >= 0 && u != t && u < static_cast<int>(CT.size()) && holds(CT[u].v, w)) {
                // The last triangle is about to move into slot t, so a hint to it is written as t.
                hint_[w] = u == last ? t : u;
                break;
            }
        }
    }
    if (t != last) {
        for (int k = 0; k < 3; ++k) {
            const int w = tv_[3 * last + k];
            tv_[3 * t + k] = w;
            // Hints that named the moved triangle follow it to its new slot.
            if (w >= 0 && w < pointCount() && hint_[w] == last) hint_[w] = t;
        }
    }
    tv_.resize(3 * last);
}

void MeshIndex::repairHint(const std::vector<RCellTriangle>& CT, int v)
{
    // Scans in index order, so the hint becomes the lowest-index triangle with v; CT is not read.
    for (int t = 0; t < triangleCount(); ++t)
        if (holds(&tv_[3 * t], v)) {
            hint_[v] = t;
            return;
        }
    (void)CT;
}

int MeshIndex::anyTriangleOf(const std::vector<RCellTriangle>& CT, int v)
{
    // A point with no triangles answers -1 without a scan.
    if (v < 0 || v >= pointCount() || degree_[v] <= 0) return -1;
    if (hint_[v] < 0) repairHint(CT, v);
    return hint_[v];
}

bool MeshIndex::walkFan(const std::vector<RCellTriangle>& CT, int v, int start, int count, std::vector<int>& out)
{
    // Walk the fan both ways from `start`. Crossing the edge from v to `pivot` leads to the
    // triangle whose third corner (the apex across that edge) is the next pivot.
    out.clear();
    out.push_back(start);
    bool closed = false;
    for (int side = 1; side <= 2 && !closed; ++side) {
        int t = start;
        const int c = cornerOf(CT[t].v, v);
        if (c < 0) return false;
        // Side 1 and side 2 start from the two other corners, walking the fan in its two
        // directions.
        int pivot = CT[t].v[(c + side) % 3];
        // The cap on out's size stops a walk whose links loop without returning to start.
        while (static_cast<int>(out.size()) <= count) {
            const RCellTriangle& r = CT[t];
            const int pv = cornerOf(r.v, v), pp = cornerOf(r.v, pivot);
            if (pv < 0 || pp < 0) break;
            // Corner slots sum to 0 + 1 + 2 = 3, so this is the slot of the third corner, whose
            // opposite edge is v-pivot. Example: pv = 0, pp = 2 gives 1.
            const int across = 3 - pv - pp;
            const int u = r.nbr[across];
            // Returning to start means the fan is a full ring, so the second direction is skipped.
            if (u == start) {
                closed = true;
                break;
            }
            if (u < 0 || u >= static_cast<int>(CT.size())) break;
            out.push_back(u);
            pivot = r.apex[across];
            t = u;
        }
    }
    // A fan cut by the border is whole only when the two walks together reach every triangle
    // counted.
    return static_cast<int>(out.size()) == count;
}

void MeshIndex::trianglesOf(const std::vector<RCellTriangle>& CT, int v, std::vector<int>& out)
{
    out.clear();
    const int start = anyTriangleOf(CT, v);
    if (start < 0) return;
    // Only the scan yields ascending order; a walk yields fan order.
    if (walkFan(CT, v, start, degree_[v], out)) return;
    // The fan is broken into pieces (or the links disagree): scan.
    out.clear();
    for (int t = 0; t < triangleCount(); ++t)
        if (holds(&tv_[3 * t], v)) out.push_back(t);
}

int MeshIndex::firstTriangleOf(const std::vector<RCellTriangle>& CT, int v)
{
    trianglesOf(CT, v, scratch_);
    // The minimum over the fan gives the "first in CT order" answer without scanning CT.
    return scratch_.empty() ? -1 : *std::min_element(scratch_.begin(), scratch_.end());
}

void MeshIndex::rebuild(const Document& doc)
{
    clear();
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    bool any = false;
    for (const RGridPoint& p : doc.GP) {
        // Non-finite points are left out of the box but are still bucketed below, landing in
        // clamped cells.
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
        if (!any) {
            xmin = xmax = p.x;
            ymin = ymax = p.y;
            any = true;
        }
        xmin = std::min(xmin, p.x);
        xmax = std::max(xmax, p.x);
        ymin = std::min(ymin, p.y);
        ymax = std::max(ymax, p.y);
    }
    const double extent = std::max(xmax - xmin, ymax - ymin);
    const double n = static_cast<double>(std::max<std::size_t>(doc.GP.size(), 1));
    // Example: 100 points over an extent of 10 give cells of side 1, about one point per cell when
    // they spread evenly.
    cell_ = extent > 0.0 ? extent / std::sqrt(n) : 1.0;
    inverse_ = 1.0 / cell_;
    px_.reserve(doc.GP.size());
    py_.reserve(doc.GP.size());
    for (std::size_t i = 0; i < doc.GP.size(); ++i) {
        px_.push_back(doc.GP[i].x);
        py_.push_back(doc.GP[i].y);
        hint_.push_back(-1);
        degree_.push_back(0);
        bucket(static_cast<int>(i));
    }
    // The hint of each point ends as the highest-index triangle that uses it.
    for (std::size_t t = 0; t < doc.CT.size(); ++t) addTriangle(static_cast<int>(t), doc.CT[t].v);
}

void MeshIndex::sync(const Document& doc)
{
    // Only counts are compared, so a same-count edit to GP or CT goes unnoticed here.
    if (pointCount() != static_cast<int>(doc.GP.size()) ||
        triangleCount() != static_cast<int>(doc.CT.size()))
        rebuild(doc);
}

bool MeshIndex::matches(const Document& doc) const
{
    if (pointCount() != static_cast<int>(doc.GP.size())) return false;
    if (triangleCount() != static_cast<int>(doc.CT.size())) return false;
    for (int i = 0; i < pointCount(); ++i) {
        if (px_[i] != doc.GP[i].x || py_[i] != doc.GP[i].y) return false;
        const auto it = cells_.find(keyOf(px_[i], py_[i]));
        if (it == cells_.end() || std::find(it->second.begin(), it->second.end(), i) == it->second.end())
            return false;
    }
    std::size_t bucketed = 0;
    for (const auto& [key, list] : cells_) bucketed += list.size();
    // A total equal to the point count, with each point found in its cell, rules out strays and
    // duplicates.
    if (bucketed != px_.size()) return false;
    std::vector<int> degree(px_.size(), 0);
    for (int t = 0; t < triangleCount(); ++t)
        for (int k = 0; k < 3; ++k) {
            const int v = tv_[3 * t + k];
            if (v != doc.CT[t].v[k]) return false;
            if (v >= 0 && v < pointCount()) ++degree[v];
        }
    for (int v = 0; v < pointCount(); ++v) {
        if (degree[v] != degree_[v]) return false;
        // A hint of -1 passes even with a nonzero count, since anyTriangleOf repairs it on demand.
        if (hint_[v] >= 0 && (hint_[v] >= triangleCount() || !holds(doc.CT[hint_[v]].v, v))) return false;
    }
    return true;
}

}  // namespace quav
