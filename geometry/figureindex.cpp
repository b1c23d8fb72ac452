/*
 * Keeps three uniform grids (Buckets) for the document's points, segments and outlines, each
 * mapping cells to item ids. An item whose cell range is inverted or spans too many cells goes to
 * a wide list that every query visits. Item boxes are padded by a rounding margin and query boxes
 * by twice the coincidence tolerance, so the candidates include every item an exact predicate
 * could accept; the predicates then decide. Per-query stamps stop an item listed in several cells
 * from being tested twice. The index also holds group membership and selection lists, so merging
 * groups and deselecting touch only the items concerned. pointAppended and segmentAppended take
 * the new item to be the last in P or S.
 */
#include "geometry/figureindex.h"

#include <algorithm>
#include <cmath>

#include "geometry/outlines.h"
#include "geometry/predicates.h"
#include "geometry/validation.h"

namespace quav {

namespace {

// Cell numbers are clamped to +-2^30, so that two of them pack into one key and the number
// of cells of any range fits an int64.
constexpr std::int64_t kCellLimit = std::int64_t{1} << 30;

// The point grid halves its cells while more than this many points share one on average.
constexpr std::size_t kPointsPerCell = 8;

// How far apart objects may lie for a predicate to hold: twice the coincidence tolerance
// (none when it is not positive: then nothing coincides).
double reach(double eps) { return eps > 0.0 ? 2.0 * eps : 0.0; }

// What rounding may add to that, for coordinates up to `magnitude`: 2^-40 of them (some
// four thousand units in the last place, where the predicates' arithmetic loses a few
// dozen), and 1e-140 for coordinates so small that their squares underflow.
double margin(double magnitude) { return std::ldexp(magnitude, -40) + 1e-140; }

// segmentFault ignores points flagged this way, and segments ending at them.
bool beingMoved(const RPoint& p) { return p.selected && p.mark == -2; }

int otherEnd(const RSegment& s, int p) { return s.start == p ? s.end : s.start; }

// The bounds of a set of positions, and the largest magnitude among their coordinates.
struct Bounds {
    // The infinite start values let the first add set all four bounds.
    double x0 = HUGE_VAL, y0 = HUGE_VAL, x1 = -HUGE_VAL, y1 = -HUGE_VAL, magnitude = 0.0;
    bool empty = true;
    void add(const Point2& q)
    {
        x0 = std::min(x0, q.x), x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
        magnitude = std::max({magnitude, std::fabs(q.x), std::fabs(q.y)});
        empty = false;
    }
};

}  // namespace

// --- Buckets ---

void FigureIndex::Buckets::setCellSize(double cell)
{
    // Falls back to 1 for a size that is not positive, is infinite or NaN, or whose inverse
    // overflows. Clearing drops every entry, so the caller must reinsert the items, as
    // maybeRefinePoints does.
    if (!(cell > 0.0) || !std::isfinite(cell) || !std::isfinite(1.0 / cell)) cell = 1.0;
    cell_ = cell;
    inverse_ = 1.0 / cell;
    cells_.clear();
    wide_.clear();
}

std::int64_t FigureIndex::Buckets::cellOf(double v) const
{
    // With a cell of 0.5 (inverse 2), v = -0.3 gives floor(-0.6) = -1.
    const double c = std::floor(v * inverse_);
    // The negated test also catches NaN, which compares false.
    if (!(c > -static_cast<double>(kCellLimit))) return -kCellLimit;  // NaN lands here too
    if (c > static_cast<double>(kCellLimit)) return kCellLimit;
    return static_cast<std::int64_t>(c);
}

std::uint64_t FigureIndex::Buckets::key(std::int64_t cx, std::int64_t cy)
{
    // Each offset cell number lies in 0 .. 2^31 and so fits in 32 bits. For cx = -1 and cy = 0,
    // the key is ((2^30 - 1) << 32) | 2^30.
    return (static_cast<std::uint64_t>(cx + kCellLimit) << 32) | static_cast<std::uint64_t>(cy + kCellLimit);
}

FigureIndex::Buckets::Range FigureIndex::Buckets::rangeOf(const Box& box) const
{
    return {cellOf(box.x0), cellOf(box.y0), cellOf(box.x1), cellOf(box.y1)};
}

void FigureIndex::Buckets::insert(const Box& box, int id)
{
    const Range r = rangeOf(box);
    if (r.cx0 > r.cx1 || r.cy0 > r.cy1 || r.count() > kWideCells) {
        wide_.push_back(id);
        return;
    }
    for (std::int64_t cx = r.cx0; cx <= r.cx1; ++cx)
        for (std::int64_t cy = r.cy0; cy <= r.cy1; ++cy) cells_[key(cx, cy)].push_back(id);
}

// The box must be the one given at insertion, so that rangeOf picks the same cells or the wide
// list. drop swaps the last id into the gap, so order within a cell is not kept. An absent id
// changes nothing.
void FigureIndex::Buckets::erase(const Box& box, int id)
{
    const auto drop = [id](std::vector<int>& list) {
        const auto at = std::find(list.begin(), list.end(), id);
        if (at == list.end()) return;
        *at = list.back();
        list.pop_back();
    };
    const Range r = rangeOf(box);
    if (r.cx0 > r.cx1 || r.cy0 > r.cy1 || r.count() > kWideCells) {
        drop(wide_);
        return;
    }
    for (std::int64_t cx = r.cx0; cx <= r.cx1; ++cx)
        for (std::int64_t cy = r.cy0; cy <= r.cy1; ++cy) {
            const auto it = cells_.find(key(cx, cy));
            if (it == cells_.end()) continue;
            drop(it->second);
            // Empty cells are removed, so cells_.size() counts only occupied cells, which the
            // visit's choice relies on.
            if (it->second.empty()) cells_.erase(it);
        }
}

template <class F>
void FigureIndex::Buckets::visit(const Box& box, F&& f) const
{
    // Wide items are visited for every box. A true return from f ends the whole visit.
    for (const int id : wide_)
        if (f(id)) return;
    const Range r = rangeOf(box);
    if (r.cx0 > r.cx1 || r.cy0 > r.cy1) return;
    // Takes the cheaper walk. A range of 1000 by 1000 cells with 50 occupied checks 50 map entries
    // instead of a million lookups.
    if (r.count() > static_cast<std::int64_t>(cells_.size())) {
        // A query larger than the occupied part of the grid: walk the occupied cells.
        for (const auto& [k, list] : cells_) {
            const std::int64_t cx = static_cast<std::int64_t>(k >> 32) - kCellLimit;
            const std::int64_t cy = static_cast<std::int64_t>(k & 0xffffffffu) - kCellLimit;
            if (cx < r.cx0 || cx > r.cx1 || cy < r.cy0 || cy > r.cy1) continue;
            for (const int id : list)
                if (f(id)) return;
        }
        return;
    }
    for (std::int64_t cx = r.cx0; cx <= r.cx1; ++cx)
        for (std::int64_t cy = r.cy0; cy <= r.cy1; ++cy) {
            const auto it = cells_.find(key(cx, cy));
            if (it == cells_.end()) continue;
            for (const int id : it->second)
                if (f(id)) return;
        }
}

// --- boxes ---

FigureIndex::Box FigureIndex::pointQuery(const Document& doc, double x, double y)
{
    // The query's half-width is the reach plus the rounding margin of the position itself. With
    // GridEpsilon 0.01 at (3, -5), it is 0.02 + 5·2^-40 + 1e-140.
    const double r = reach(doc.GridEpsilon) + margin(std::max(std::fabs(x), std::fabs(y)));
    return {x - r, y - r, x + r, y + r};
}

bool FigureIndex::segmentBox(const Document& doc, const RSegment& seg, Box& box)
{
    std::vector<Point2> q;
    segmentChordPoints(doc, seg, true, q);
    if (q.size() < 2) return false;  // an arc without chords: nothing is on it, it crosses nothing
    Bounds b;
    for (const Point2& p : q) b.add(p);
    const double m = margin(b.magnitude);
    box = {b.x0 - m, b.y0 - m, b.x1 + m, b.y1 + m};
    return true;
}

bool FigureIndex::outlineBox(const Document& doc, int o, Box& box)
{
    // The chords isInbound walks, in its order.
    const std::vector<int>& segs = doc.O[size_t(o)].segs;
    // Walks the outline's chain as isInbound does. An outline whose segments do not chain gets no
    // box and stays out of the index.
    int v = loopStartPoint(doc, segs);
    if (v < 0) return false;
    Bounds b;
    std::vector<Point2> q;
    for (const int e : segs) {
        const RSegment& s = doc.S[size_t(e)];
        if (v != s.start && v != s.end) return false;
        segmentChordPoints(doc, s, v == s.start, q);
        for (const Point2& p : q) b.add(p);
        v = otherEnd(s, v);
    }
    if (b.empty) return false;
    const double m = margin(b.magnitude);
    box = {b.x0 - m, b.y0 - m, b.x1 + m, b.y1 + m};
    return true;
}

// --- building ---

double FigureIndex::cellSizeFor(const Document& doc, const std::vector<int>& segments)
{
    // Uses the largest side of any segment's box, so a segment's box spans at most two cells along
    // each axis. Failing that, it uses the points' extent over the root of their count: 100 points
    // spread over 50 units give 5. When neither gives a usable size, it uses 1.
    double side = 0.0;
    Box box{};
    for (const int s : segments)
        if (segmentBox(doc, doc.S[size_t(s)], box)) side = std::max({side, box.x1 - box.x0, box.y1 - box.y0});
    if (side > 0.0 && std::isfinite(side)) return side;
    Bounds b;
    for (const RPoint& p : doc.P) b.add({p.x, p.y});
    const double extent = b.empty ? 0.0 : std::max(b.x1 - b.x0, b.y1 - b.y0);
    const double spacing = extent / std::sqrt(static_cast<double>(std::max<std::size_t>(doc.P.size(), 1)));
    return spacing > 0.0 && std::isfinite(spacing) ? spacing : 1.0;
}

FigureIndex::FigureIndex(const Document& doc, double cellSize)
{
    points_.setCellSize(cellSize);
    segments_.setCellSize(cellSize);
    outlines_.setCellSize(cellSize);
    // The floor for refinement: 2^-20 of the starting cell size.
    smallestPointCell_ = std::ldexp(points_.cellSize(), -20);
    for (std::size_t i = 0; i < doc.P.size(); ++i) {
        indexPoint(doc, int(i));
        groups_[doc.P[i].group].push_back(int(i));
        if (doc.P[i].selected) selectedPoints_.push_back(int(i));
    }
    // Refines once all points are in, so the refinement is judged on the full count; the segment
    // and outline grids keep the given size.
    maybeRefinePoints(doc);
    for (std::size_t s = 0; s < doc.S.size(); ++s) {
        indexSegment(doc, int(s));
        if (doc.S[s].selected) selectedSegments_.push_back(int(s));
    }
    for (std::size_t o = 0; o < doc.O.size(); ++o) {
        indexOutline(doc, int(o));
        if (doc.O[o].selected) selectedOutlines_.push_back(int(o));
    }
}

void FigureIndex::indexPoint(const Document& doc, int p)
{
    const RPoint& point = doc.P[size_t(p)];
    points_.insert({point.x, point.y, point.x, point.y}, p);
}

void FigureIndex::indexSegment(const Document& doc, int s)
{
    // The per-segment arrays grow to the document's size, so an appended segment gets entries,
    // with its flags starting at 0.
    segmentBoxes_.resize(doc.S.size());
    segmentIndexed_.resize(doc.S.size(), 0);
    segmentSeen_.resize(doc.S.size(), 0);
    Box& box = segmentBoxes_[size_t(s)];
    segmentIndexed_[size_t(s)] = segmentBox(doc, doc.S[size_t(s)], box);
    if (segmentIndexed_[size_t(s)]) segments_.insert(box, s);
}

void FigureIndex::indexOutline(const Document& doc, int o)
{
    outlineBoxes_.resize(doc.O.size());
    outlineIndexed_.resize(doc.O.size(), 0);
    outlineSeen_.resize(doc.O.size(), 0);
    // The outline may have been rewritten since it was indexed, so its old box is erased before a
    // new one is computed.
    if (outlineIndexed_[size_t(o)]) outlines_.erase(outlineBoxes_[size_t(o)], o);
    Box& box = outlineBoxes_[size_t(o)];
    outlineIndexed_[size_t(o)] = outlineBox(doc, o, box);
    if (outlineIndexed_[size_t(o)]) outlines_.insert(box, o);
}

// Copies made closer together than the cell size fill the cells; halving the cells when the
// average occupied cell holds more than kPointsPerCell points costs O(|P|) a time and so
// O(|P|) over all the appends that caused it. Never below 2^-20 of the first size: points
// that nearly coincide would otherwise halve it without end.
void FigureIndex::maybeRefinePoints(const Document& doc)
{
    // Halves while there are more than 64 points and more than 8 points per occupied cell on
    // average, as long as the floor allows. 1000 points in 100 cells gives 1000 > 800, so the
    // cells halve. Each pass rebuilds the grid from scratch, because setCellSize empties it.
    while (doc.P.size() > 64 && doc.P.size() > kPointsPerCell * points_.occupiedCells() &&
           points_.cellSize() * 0.5 >= smallestPointCell_) {
        points_.setCellSize(points_.cellSize() * 0.5);
        for (std::size_t i = 0; i < doc.P.size(); ++i) indexPoint(doc, int(i));
    }
}

void FigureIndex::pointAppended(const Document& doc)
{
    const int p = int(doc.P.size()) - 1;
    indexPoint(doc, p);
    groups_[doc.P.back().group].push_back(p);
    if (doc.P.back().selected) selectedPoints_.push_back(p);
    maybeRefinePoints(doc);
}

void FigureIndex::segmentAppended(const Document& doc)
{
    const int s = int(doc.S.size()) - 1;
    indexSegment(doc, s);
    if (doc.S.back().selected) selectedSegments_.push_back(s);
}

// --- queries ---

void FigureIndex::nextQuery()
{
    // After a wrap, every stamp is reset to 0 and query_ to 1, so no old stamp can match.
    if (++query_ != 0) return;
    // The counter wrapped: no mark may be mistaken for the new query's.
    std::fill(segmentSeen_.begin(), segmentSeen_.end(), 0);
    std::fill(outlineSeen_.begin(), outlineSeen_.end(), 0);
    query_ = 1;
}

bool FigureIndex::firstVisit(std::vector<std::uint32_t>& seen, int id) const
{
    if (seen[size_t(id)] == query_) return false;
    seen[size_t(id)] = query_;
    return true;
}

bool FigureIndex::existingPt(const Document& doc, double x, double y, int skip)
{
    bool found = false;
    // found is reassigned on each call, so it ends as the result of the call that stopped the
    // visit, or false. Each point occupies a single cell, so this pass needs no stamps.
    points_.visit(pointQuery(doc, x, y), [&](int i) {
        found = i != skip && isSamePt(doc, doc.P[size_t(i)].x, doc.P[size_t(i)].y, x, y);
        return found;
    });
    return found;
}

bool FigureIndex::isOnline(const Document& doc, double x, double y)
{
    // A segment's box may cover several cells, so the stamps keep it from being tested more than
    // once.
    nextQuery();
    bool found = false;
    segments_.visit(pointQuery(doc, x, y), [&](int s) {
        found = firstVisit(segmentSeen_, s) && isOnSegment(doc, doc.S[size_t(s)], x, y);
        return found;
    });
    return found;
}

const char* FigureIndex::segmentFault(const Document& doc, const RSegment& seg, int self)
{
    Box box{};
    if (!segmentBox(doc, seg, box)) return nullptr;
    const double r = reach(doc.GridEpsilon);
    bool found = false;
    // The point box is widened by the reach. The segment's own ends and points being moved do not
    // count.
    points_.visit({box.x0 - r, box.y0 - r, box.x1 + r, box.y1 + r}, [&](int i) {
        const RPoint& p = doc.P[size_t(i)];
        found = i != seg.start && i != seg.end && !beingMoved(p) && isOnSegment(doc, seg, p.x, p.y);
        return found;
    });
    if (found) return kPointOnSegmentMessage;
    nextQuery();
    segments_.visit(box, [&](int j) {
        // self excludes the segment's own entry when an existing segment is rechecked.
        if (j == self || !firstVisit(segmentSeen_, j)) return false;
        const RSegment& other = doc.S[size_t(j)];
        found = !beingMoved(doc.P[size_t(other.start)]) && !beingMoved(doc.P[size_t(other.end)]) &&
                isCrossingSegment(doc, seg, other);
        return found;
    });
    return found ? kCrossingMessage : nullptr;
}

int FigureIndex::innermostOutline(const Document& doc, double x, double y)
{
    nextQuery();
    scratch_.clear();
    // Returns false so that every containing outline is collected.
    outlines_.visit(pointQuery(doc, x, y), [&](int o) {
        if (firstVisit(outlineSeen_, o) && isInbound(doc, x, y, o)) scratch_.push_back(o);
        return false;
    });
    // The scan's rule over the outlines that contain the position, in index order.
    std::sort(scratch_.begin(), scratch_.end());
    int best = -1;
    for (const int o : scratch_)
        if (best < 0 || std::fabs(doc.O[size_t(o)].area) < std::fabs(doc.O[size_t(best)].area)) best = o;
    return best;
}

// --- new connections ---

void FigureIndex::deselectAll(Document& doc)
{
    // Clears only the flags on the lists, which stands only while the lists match the flags.
    for (const int p : selectedPoints_) doc.P[size_t(p)].selected = 0;
    for (const int s : selectedSegments_) doc.S[size_t(s)].selected = 0;
    for (const int o : selectedOutlines_) doc.O[size_t(o)].selected = 0;
    selectedPoints_.clear();
    selectedSegments_.clear();
    selectedOutlines_.clear();
}

void FigureIndex::moveGroup(Document& doc, int from, int to)
{
    if (from == to) return;
    const auto it = groups_.find(from);
    if (it == groups_.end()) return;
    const std::vector<int> moved = std::move(it->second);
    groups_.erase(it);
    for (const int p : moved) doc.P[size_t(p)].group = to;
    std::vector<int>& into = groups_[to];
    into.insert(into.end(), moved.begin(), moved.end());
}

bool FigureIndex::newConnection(Document& doc, int p1, int p2, int region)
{
    const int g1 = doc.P[size_t(p1)].group;
    const int g2 = doc.P[size_t(p2)].group;
    // Joining two separate sets closes no loop. Group g2 merges into g1, then the last group takes
    // number g2, which keeps the numbers in 0 .. nGroup - 2. With nGroup 4, g1 = 1 and g2 = 2:
    // group 2 becomes 1, group 3 becomes 2, and nGroup becomes 3. When g2 is already the last
    // group, the second move has nothing to move.
    if (g1 != g2) {
        moveGroup(doc, g2, g1);
        moveGroup(doc, doc.nGroup - 1, g2);
        --doc.nGroup;
        return true;
    }
    deselectAll(doc);
    const std::size_t outlines = doc.O.size();
    int rewritten = -1;
    const auto around = [this, &doc](double x, double y) { return innermostOutline(doc, x, y); };
    // Within one group, the new segment (the last in S) may close a loop. createOutline finds the
    // enclosing outline through this index, and afterwards the rewritten outline and every added
    // one are reindexed.
    const bool made = createOutline(doc, int(doc.S.size()) - 1, region, around, rewritten);
    if (rewritten >= 0) {
        indexOutline(doc, rewritten);
        if (doc.O[size_t(rewritten)].selected) selectedOutlines_.push_back(rewritten);
    }
    for (std::size_t o = outlines; o < doc.O.size(); ++o) {
        indexOutline(doc, int(o));
        if (doc.O[o].selected) selectedOutlines_.push_back(int(o));
    }
    return made;
}

}  // namespace quav
