// Indexes over a figure that grows one object at a time, for an edit that appends many
// objects and checks each against everything made before it (the Copy command repeated
// thousands of times).
//
// The checks stay those of the figure: existingPt, isOnline, SegmentTotalCheck,
// innermostOutline and NewConnection answer from scans of the whole figure, which costs
// O(|P| + |S| + |O|) per object and so grows with the square of an edit's length. The
// index answers the same questions with the same predicates, in the same tie rules; it only
// narrows the candidates they are asked about:
// - Points are bucketed in a uniform grid of square cells (a hash of the cell's two
//   numbers, so the figure may grow in any direction). Segments and outlines are listed in
//   every cell that the box of their chords meets, the box widened by a margin (below); one
//   that would meet more than kWideCells cells goes into a list that every query visits.
// - A predicate can hold only for objects near each other: points that coincide lie less
//   than GridEpsilon apart; a point on a segment lies within GridEpsilon of one of its
//   chords; crossing chords meet; a point inside an outline lies inside the box of its
//   loop. Rounding can make a predicate hold for objects a little farther apart, by a few
//   units in the last place of their coordinates. So an object is a candidate when its
//   box, widened by 2^-40 of its largest coordinate, meets the query's box widened by
//   twice GridEpsilon and the same share of its own coordinates (and by 1e-140, below
//   which squares underflow). Cells are numbered by floor(coordinate / cell), a monotonic
//   map, so the cells of a box hold every object whose position or box meets it.
// - Among the candidates the answer is the scan's: a question of "some object" is
//   answered by any candidate that passes; innermostOutline takes the candidates that
//   contain the position in index order and keeps the one of smallest |area|, the
//   earlier on a tie, as the scan does.
// - NewConnection renumbers groups as the scan does (p2's group takes p1's number, the
//   highest group takes the number freed) through a list of each group's points, and
//   clears the selection of the figure through a list of what is selected, so a segment
//   costs the size of the groups it joins rather than |P|. Outlines are traced by
//   createOutline as ever, with innermostOutline asked of the index.
//
// Cost: a query visits the cells of its box; with cells about as large as the objects
// appended (the caller's choice) and a bounded number of objects per cell, a query is
// O(1) and the whole edit O(objects). The point grid halves its cells when on average
// more than 8 points share one, which keeps copies made closer together than the cell
// size apart. Objects much larger than the cells (the rim of a large figure around a
// small selection) cost a long list or a wide entry, paid once when the index is built.
//
// Invariant: every change to P, S, O, the groups or the selection flags between
// building the index and its last query goes through pointAppended, segmentAppended and
// newConnection. Segments and points never move while the index is in use. The index
// keeps no pointer to the document; every call takes it. Not thread-safe: one thread
// builds, changes and asks it (queries use scratch marks to visit a wide object once).
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "common/document.h"

namespace quav {

class FigureIndex {
public:
    // An object whose box meets more cells than this is kept in a list every query visits.
    static constexpr std::int64_t kWideCells = 256;

    // Indexes P, S, O, the groups (P[i].group) and the selection flags of `doc`, with
    // square cells of side `cellSize` (a length of the figure; anything not positive and
    // finite takes 1). The cell size sets only the speed, never an answer.
    FigureIndex(const Document& doc, double cellSize);

    // A cell size for appending copies of `segments` (indices of S): the largest side of
    // their boxes of chords; without such a side, the figure's extent over the square root
    // of its number of points; 1 for a figure without extent.
    static double cellSizeFor(const Document& doc, const std::vector<int>& segments);

    // The caller has appended P.back() (or S.back(), already listed at its end points).
    void pointAppended(const Document& doc);
    void segmentAppended(const Document& doc);

    // existingPt(doc, x, y, skip) and isOnline(doc, x, y).
    bool existingPt(const Document& doc, double x, double y, int skip);
    bool isOnline(const Document& doc, double x, double y);
    // What SegmentTotalCheck(doc, seg, self) would show, without showing it: nullptr when
    // the segment may stand, else kPointOnSegmentMessage or kCrossingMessage.
    const char* segmentFault(const Document& doc, const RSegment& seg, int self);
    // innermostOutline(doc, x, y).
    int innermostOutline(const Document& doc, double x, double y);
    // NewConnection(doc, p1, p2, region), showing nothing: false when createOutline
    // failed, and the caller shows kSupportMessage.
    bool newConnection(Document& doc, int p1, int p2, int region);

private:
    // A closed box [x0, x1] x [y0, y1].
    struct Box {
        double x0, y0, x1, y1;
    };

    // Objects listed in the cells their boxes meet (points: the one cell of their position).
    class Buckets {
    public:
        void setCellSize(double cell);
        double cellSize() const { return cell_; }
        void insert(const Box& box, int id);
        void erase(const Box& box, int id);
        // f(id) for every object listed in a cell that `box` meets, and for every wide one;
        // an object may come more than once.
        template <class F>
        void visit(const Box& box, F&& f) const;
        std::size_t occupiedCells() const { return cells_.size(); }

    private:
        struct Range {
            std::int64_t cx0, cy0, cx1, cy1;
            std::int64_t count() const { return (cx1 - cx0 + 1) * (cy1 - cy0 + 1); }
        };
        Range rangeOf(const Box& box) const;
        std::int64_t cellOf(double v) const;
        static std::uint64_t key(std::int64_t cx, std::int64_t cy);

        double cell_ = 1.0, inverse_ = 1.0;
        std::unordered_map<std::uint64_t, std::vector<int>> cells_;
        std::vector<int> wide_;
    };

    void indexPoint(const Document& doc, int p);
    void indexSegment(const Document& doc, int s);
    void indexOutline(const Document& doc, int o);
    void maybeRefinePoints(const Document& doc);
    // The widened box of a position, of a segment's chords (false: it has none) or of an
    // outline's loop of chords (false: its list does not walk).
    static Box pointQuery(const Document& doc, double x, double y);
    static bool segmentBox(const Document& doc, const RSegment& seg, Box& box);
    static bool outlineBox(const Document& doc, int o, Box& box);
    // True the first time `id` is met in the current query (marks in `seen`).
    bool firstVisit(std::vector<std::uint32_t>& seen, int id) const;
    void nextQuery();
    void deselectAll(Document& doc);
    void moveGroup(Document& doc, int from, int to);

    Buckets points_, segments_, outlines_;
    double smallestPointCell_ = 0.0;
    std::vector<Box> segmentBoxes_;              // per segment (indexed or not)
    std::vector<char> segmentIndexed_;
    std::vector<Box> outlineBoxes_;              // per outline
    std::vector<char> outlineIndexed_;
    std::vector<std::uint32_t> segmentSeen_, outlineSeen_;
    std::uint32_t query_ = 0;
    std::unordered_map<int, std::vector<int>> groups_;  // group number -> its points
    std::vector<int> selectedPoints_, selectedSegments_, selectedOutlines_;  // may hold cleared ones
    std::vector<int> scratch_;
};

}  // namespace quav
