/*
 * Checks a document's figure against its invariants in four passes: numbers, the links between
 * segments and points, outlines, then groups. Each pass returns a message for its first failure,
 * prefixed with the item's kind and index, or an empty string. figureFault runs the passes in that
 * order and stops at the first fault. The order is required: the outline and group passes index P
 * and S through segment ends and point lists that only the segment pass has checked.
 */
#include "geometry/figurecheck.h"

#include "geometry/grading.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace quav {

namespace {

// The prefix of every message: at("segment", 4) gives "segment 4: ".
std::string at(const char* what, std::size_t i) { return std::string(what) + " " + std::to_string(i) + ": "; }

// Whether `segs` walks from `from` back to it, each segment continuing from the point reached.
bool walksFrom(const Document& doc, const std::vector<int>& segs, int from)
{
    // Follows the chain one segment at a time, stepping to the segment's other end. For A(0,1),
    // B(1,2), C(2,0) walked from 0, v goes 1, 2, 0 and the walk closes. An empty list would also
    // return true, but outlineFault rejects lists of fewer than two segments before calling this.
    int v = from;
    for (int e : segs) {
        const RSegment& s = doc.S[e];
        if (v == s.start)
            v = s.end;
        else if (v == s.end)
            v = s.start;
        else
            return false;
    }
    return v == from;
}

std::string numberFault(const Document& doc)
{
    for (std::size_t i = 0; i < doc.P.size(); ++i)
        if (!std::isfinite(doc.P[i].x) || !std::isfinite(doc.P[i].y)) return at("point", i) + "position is not a number";
    for (std::size_t i = 0; i < doc.S.size(); ++i) {
        const RSegment& s = doc.S[i];
        if (!std::isfinite(s.radius) || !std::isfinite(s.hx) || !std::isfinite(s.hy))
            return at("segment", i) + "radius or handle is not a number";
        // The open interval of the message is what biasInRange decides.
        if (!biasInRange(s.bias)) return at("segment", i) + "bias outside (-1, 1)";
        if (s.division < 0) return at("segment", i) + "negative division";
    }
    return {};
}

std::string segmentFault(const Document& doc)
{
    const int nP = int(doc.P.size());
    for (std::size_t i = 0; i < doc.S.size(); ++i) {
        const RSegment& s = doc.S[i];
        if (s.start < 0 || s.start >= nP || s.end < 0 || s.end >= nP) return at("segment", i) + "end out of range";
        if (s.start == s.end) return at("segment", i) + "joins a point to itself";
        // Both absence and a duplicate entry fail, since the count must be exactly one.
        for (int e : {s.start, s.end}) {
            const auto& list = doc.P[e].segs;
            if (std::count(list.begin(), list.end(), int(i)) != 1)
                return at("segment", i) + "not listed once at point " + std::to_string(e);
        }
    }
    // The reverse check: every listed segment exists and ends at p. Together with the loop above,
    // each point's list holds exactly the segments that end there.
    for (std::size_t p = 0; p < doc.P.size(); ++p) {
        for (int e : doc.P[p].segs) {
            if (e < 0 || e >= int(doc.S.size())) return at("point", p) + "lists a missing segment";
            if (doc.S[e].start != int(p) && doc.S[e].end != int(p))
                return at("point", p) + "lists segment " + std::to_string(e) + " that does not end there";
        }
    }
    return {};
}

std::string outlineFault(const Document& doc)
{
    // Counts across all outlines, so the limit of two is checked over the whole figure.
    std::vector<int> uses(doc.S.size(), 0);
    for (std::size_t o = 0; o < doc.O.size(); ++o) {
        const std::vector<int>& segs = doc.O[o].segs;
        if (segs.size() < 2) return at("outline", o) + "lists fewer than two segments";
        for (int e : segs) {
            if (e < 0 || e >= int(doc.S.size())) return at("outline", o) + "lists a missing segment";
            ++uses[e];
        }
        // The walk starts at the first segment's end that the second does not touch. For s = (0,1)
        // and t = (1,2), only the end is shared, so the walk starts from 0. When neither end is
        // shared, the walk from s.start fails at t. When both are shared, as with two segments
        // between the same two points, either direction is tried.
        const RSegment& s = doc.S[segs[0]];
        const RSegment& t = doc.S[segs[1]];
        const bool startShared = s.start == t.start || s.start == t.end;
        const bool endShared = s.end == t.start || s.end == t.end;
        // When the first two segments share both ends either end may begin the walk.
        const bool closed = startShared && endShared
                                ? walksFrom(doc, segs, s.start) || walksFrom(doc, segs, s.end)
                                : walksFrom(doc, segs, startShared ? s.end : s.start);
        if (!closed) return at("outline", o) + "is not a closed walk";
    }
    for (std::size_t i = 0; i < uses.size(); ++i)
        if (uses[i] > 2) return at("segment", i) + "listed more than twice by outlines";
    return {};
}

std::string groupFault(const Document& doc)
{
    // Flood-fills each connected set through the point lists, giving it a component number and
    // remembering its seed's group. Every point reached must carry the seed's group. Then no two
    // components may carry the same group. Each point's range check runs before the visited test,
    // so every point is checked. The segment indices and other ends used here were validated by
    // segmentFault.
    const std::size_t n = doc.P.size();
    std::vector<int> component(n, -1);
    std::vector<int> groupOfComponent;
    for (std::size_t p = 0; p < n; ++p) {
        if (doc.P[p].group < 0 || doc.P[p].group >= doc.nGroup) return at("point", p) + "group out of range";
        if (component[p] >= 0) continue;
        const int c = int(groupOfComponent.size());
        groupOfComponent.push_back(doc.P[p].group);
        std::vector<int> stack{int(p)};
        component[p] = c;
        while (!stack.empty()) {
            const int q = stack.back();
            stack.pop_back();
            if (doc.P[q].group != doc.P[p].group) return at("point", q) + "group differs within its connected set";
            for (int e : doc.P[q].segs) {
                const int r = doc.S[e].start == q ? doc.S[e].end : doc.S[e].start;
                if (component[r] < 0) {
                    component[r] = c;
                    stack.push_back(r);
                }
            }
        }
    }
    std::vector<int> sorted = groupOfComponent;
    std::sort(sorted.begin(), sorted.end());
    // After sorting, a repeated group number shows up as two equal neighbours.
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end())
        return "two unconnected sets of points share a group number";
    return {};
}

}  // namespace

std::string figureFault(const Document& doc)
{
    std::string fault = numberFault(doc);
    if (fault.empty()) fault = segmentFault(doc);
    if (fault.empty()) fault = outlineFault(doc);
    if (fault.empty()) fault = groupFault(doc);
    return fault;
}

}  // namespace quav
