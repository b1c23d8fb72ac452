/*
 * Deletes points and segments of the figure while keeping doc.P, doc.S and doc.O dense: the last
 * element moves into the freed slot and its references are rewritten to the new index.
 * deleteSegment works in a fixed order. It first finds the one or two outlines that list the
 * segment and plans the repair while their indices are still valid. It then removes outlines and
 * unlists the segment at its ends, rebuilds the rim or traces the merged face, and only after that
 * moves the last segment into the freed slot. Finally it regroups the points when the ends are no
 * longer connected.
 */
#include "geometry/deletion.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "common/messagesink.h"
#include "geometry/outlines.h"

namespace quav {

namespace {

bool lists(const ROutline& o, int seg) { return std::find(o.segs.begin(), o.segs.end(), seg) != o.segs.end(); }

// Removes outline o: the last outline moves into its slot.
void removeOutline(Document& doc, int o)
{
    // Any outline index held across this call may now name a different outline, since the last one
    // takes slot o.
    const int last = int(doc.O.size()) - 1;
    if (o != last) doc.O[o] = std::move(doc.O[last]);
    doc.O.pop_back();
}

// Removes the first entry equal to seg from a point's list: the last entry takes its place.
void unlist(std::vector<int>& list, int seg)
{
    // Only the first entry goes, and the list's order is not kept.
    auto it = std::find(list.begin(), list.end(), seg);
    if (it == list.end()) return;
    *it = list.back();
    list.pop_back();
}

// A depth-first walk over the points' segment lists, so a segment already unlisted at its ends is
// not crossed.
bool connected(const Document& doc, int from, int to)
{
    if (from == to) return true;
    std::vector<char> seen(doc.P.size(), 0);
    std::vector<int> stack{from};
    seen[from] = 1;
    while (!stack.empty()) {
        const int p = stack.back();
        stack.pop_back();
        for (int s : doc.P[p].segs) {
            const int q = doc.S[s].start == p ? doc.S[s].end : doc.S[s].start;
            if (q == to) return true;
            if (!seen[q]) {
                seen[q] = 1;
                stack.push_back(q);
            }
        }
    }
    return false;
}

// How to trace the face that two outlines make once the segment between them is gone.
struct MergePlan {
    bool active = false;
    // sa is the segment the trace starts on, from and to are its ends in walking order, and dir is
    // the sign of the first outline's area.
    int sa = -1, from = -1, to = -1, dir = 1, region = 0;
};

// A segment of `a` that `b` does not list, walked as `a` walks it.
bool planFrom(const Document& doc, const ROutline& a, const ROutline& b, MergePlan& plan)
{
    const std::size_t n = a.segs.size();
    for (std::size_t k = 0; k < n; ++k) {
        if (lists(b, a.segs[k])) continue;
        const RSegment& sa = doc.S[a.segs[k]];
        const RSegment& sb = doc.S[a.segs[(k + 1) % n]];
        // If sa.start also belongs to the next segment of the walk, the walk reaches sa.start last
        // and so runs end to start. For example, sa = (3,7) followed by (3,9) gives from 7 and to
        // 3.
        const bool startShared = sa.start == sb.start || sa.start == sb.end;
        plan.active = true;
        plan.sa = a.segs[k];
        plan.from = startShared ? sa.end : sa.start;
        plan.to = startShared ? sa.start : sa.end;
        plan.dir = a.area > 0.0 ? 1 : -1;
        return true;
    }
    return false;
}

// The outer rim of a loop that lists the bridge `seg` twice: of the two walks between its
// two entries, the one of larger absolute area. Empty when neither is a loop.
std::vector<int> rimWithoutBridge(const Document& doc, const std::vector<int>& segs, int seg)
{
    const auto first = std::find(segs.begin(), segs.end(), seg);
    const auto second = std::find(first + 1, segs.end(), seg);
    // The caller guarantees seg occurs at least twice. inner lies between its two entries, and
    // outer wraps from the second entry around to the first.
    std::vector<int> inner(first + 1, second);
    std::vector<int> outer(second + 1, segs.end());
    outer.insert(outer.end(), segs.begin(), first);
    // A walk of fewer than two segments cannot close a loop.
    const bool innerOk = inner.size() >= 2, outerOk = outer.size() >= 2;
    if (!innerOk && !outerOk) return {};
    if (!innerOk) return outer;
    if (!outerOk) return inner;
    return std::fabs(loopArea(doc, inner)) > std::fabs(loopArea(doc, outer)) ? inner : outer;
}

}  // namespace

void renumberPoint(Document& doc, int a, int key)
{
    if (a == key) return;
    for (int& p : doc.selP)
        if (p == key) p = a;
    for (RSegment& s : doc.S) {
        if (s.start == key) s.start = a;
        if (s.end == key) s.end = a;
    }
}

void deletePoint(Document& doc, int i)
{
    while (!doc.P[i].segs.empty()) deleteSegment(doc, doc.P[i].segs.back());
    const int last = int(doc.P.size()) - 1;
    // This must run before the move, while references still name the old last index.
    renumberPoint(doc, i, last);
    if (i != last) doc.P[i] = std::move(doc.P[last]);
    doc.P.pop_back();
}

void renumberSegment(Document& doc, int a, int key)
{
    if (a == key) return;
    for (int& s : doc.selS)
        if (s == key) s = a;
    for (ROutline& o : doc.O)
        for (int& s : o.segs)
            if (s == key) s = a;
    for (int end : {doc.S[key].start, doc.S[key].end}) {
        std::vector<int>& list = doc.P[end].segs;
        auto it = std::find(list.begin(), list.end(), key);
        if (it != list.end()) *it = a;
    }
}

void renumberGroup(Document& doc, int g, int pt)
{
    std::vector<int> stack{pt};
    while (!stack.empty()) {
        const int p = stack.back();
        stack.pop_back();
        if (doc.P[p].group == g) continue;
        doc.P[p].group = g;
        for (int s : doc.P[p].segs) {
            const int q = doc.S[s].start == p ? doc.S[s].end : doc.S[s].start;
            if (doc.P[q].group != g) stack.push_back(q);
        }
    }
}

bool deleteSegment(Document& doc, int seg)
{
    // The outlines on the two sides of the segment.
    int o1 = -1, o2 = -1;
    // The scan stops once a second outline is found. o1 is always the smaller index.
    for (std::size_t o = 0; o < doc.O.size() && o2 < 0; ++o) {
        if (!lists(doc.O[o], seg)) continue;
        (o1 < 0 ? o1 : o2) = int(o);
    }
    const int start = doc.S[seg].start;
    const int end = doc.S[seg].end;

    MergePlan plan;
    bool bridge = false;
    std::vector<int> rim;
    if (o2 >= 0) {
        // If every segment of o1 is also listed by o2, the plan is taken from o2 instead.
        if (!planFrom(doc, doc.O[o1], doc.O[o2], plan)) planFrom(doc, doc.O[o2], doc.O[o1], plan);
        plan.region = std::min(doc.O[o1].region, doc.O[o2].region);
    } else if (o1 >= 0) {
        const std::vector<int>& segs = doc.O[o1].segs;
        bridge = std::count(segs.begin(), segs.end(), seg) >= 2;
        if (bridge) rim = rimWithoutBridge(doc, segs, seg);
    }

    // Outlines that go with the segment, the earlier one first.
    if (o2 >= 0) {
        const int last = int(doc.O.size()) - 1;
        removeOutline(doc, o1);
        // Removing o1 moved the last outline into slot o1, so when o2 was last it now sits at o1.
        removeOutline(doc, o2 == last ? o1 : o2);
    } else if (o1 >= 0 && (!bridge || rim.empty())) {
        removeOutline(doc, o1);
    }

    unlist(doc.P[start].segs, seg);
    unlist(doc.P[end].segs, seg);

    bool ok = true;
    if (bridge && !rim.empty()) {
        ROutline& o = doc.O[o1];
        o.segs = std::move(rim);
        o.area = loopArea(doc, o.segs);
        const ROutline traced = outlineFromLoop(doc, o.segs, o.area, o.region);
        o.x = traced.x;
        o.y = traced.y;
    }
    if (plan.active) {
        // dir picks the right-hand or left-hand chain and area. Both are cleared before the trace,
        // and the chain then becomes the loop of the appended outline.
        std::vector<int>& chain = plan.dir > 0 ? doc.RegSegR : doc.RegSegL;
        double& area = plan.dir > 0 ? doc.RegAreaR : doc.RegAreaL;
        chain.clear();
        area = 0.0;
        if (searchClosedPath(doc, plan.from, plan.sa, plan.to, plan.dir) >= 0 && chain.size() >= 2) {
            doc.O.push_back(outlineFromLoop(doc, chain, area, plan.region));
        } else {
            messageSink().message("Please contact QUAV support.");
            ok = false;
        }
    }

    const int last = int(doc.S.size()) - 1;
    // This runs before the move because renumberSegment reads doc.S[key]'s ends.
    renumberSegment(doc, seg, last);
    if (seg != last) doc.S[seg] = std::move(doc.S[last]);
    doc.S.pop_back();

    // A segment on no outline always regroups its end's side, even when that side is still
    // connected to its start.
    if (o1 < 0 || !connected(doc, start, end)) {
        renumberGroup(doc, doc.nGroup, end);
        ++doc.nGroup;
    }
    return ok;
}

}  // namespace quav
