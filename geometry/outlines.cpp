/*
 * Traces the faces on both sides of a segment and keeps them as outlines in doc.O. createOutline
 * walks from one segment twice, turning right into RegSegR and RegAreaR and left into RegSegL and
 * RegAreaL; nextSegment chooses each turn and recordStep keeps the chain and its signed area. The
 * signs of the two areas decide whether the smaller loop is appended, or the enclosing outline is
 * rewritten and the other loop appended. Containment sums the angles each chord subtends at a
 * position, from chains recomputed per call or cached in OutlineLoops.
 */
#include "geometry/outlines.h"

#include <algorithm>
#include <cmath>

#include "common/messagesink.h"
#include "geometry/predicates.h"

namespace quav {

namespace {

// Any p other than the start, even one on neither end, gives the start.
int otherEnd(const RSegment& s, int p) { return s.start == p ? s.end : s.start; }

// Summed around a closed walk this gives its signed area: the square (0,0), (0,1), (1,1), (1,0)
// walked clockwise gives terms 0, 1, 0 and 0, so area +1.
double areaTerm(double ax, double ay, double bx, double by) { return (bx - ax) * (ay + by) * 0.5; }

// The chord of `seg` next to its end point `at`, as the direction leaving `at`: the first
// division point after it (the far end for a straight segment or an arc without chords).
Point2 nearestChordPoint(const Document& doc, int seg, int at)
{
    const RSegment& s = doc.S[seg];
    std::vector<Point2> q;
    segmentChordPoints(doc, s, s.start == at, q);
    // q[0] is `at` itself; an arc without chords gives no points and falls back to the far end.
    if (q.size() >= 2) return q[1];
    const RPoint& far = doc.P[otherEnd(s, at)];
    return {far.x, far.y};
}

// The segment the walk takes at `cur` after arriving along `seg`.
int nextSegment(const Document& doc, int seg, int cur, int dir)
{
    const std::vector<int>& list = doc.P[cur].segs;
    // At a free end the walk turns straight back, and recordStep then drops the segment again.
    if (list.size() < 2) return seg;
    if (list.size() == 2) return list[0] != seg ? list[0] : list[1];
    const RPoint& c = doc.P[cur];
    const Point2 back = nearestChordPoint(doc, seg, cur);
    int best = -1;
    double bestKey = 0.0;
    for (int cand : list) {
        if (cand == seg) continue;
        const Point2 out = nearestChordPoint(doc, cand, cur);
        // getAngle is positive for a left turn, so the smallest key is the sharpest right turn for
        // dir = +1: arriving eastwards with exits north (+kPi/2) and south (-kPi/2), it takes
        // south.
        const double key = getAngle(back.x, back.y, c.x, c.y, c.x, c.y, out.x, out.y) * dir;
        // The first position of an exchange sort: a later candidate replaces the current
        // one only with a strictly smaller key.
        if (best < 0 || bestKey > key) {
            best = cand;
            bestKey = key;
        }
    }
    return best < 0 ? seg : best;
}

// Appends `seg` walked from `from` to the chain, or removes it when the walk is going
// straight back along the segment it just came by; the area term counts either way.
void recordStep(const Document& doc, std::vector<int>& chain, double& area, int seg, int from)
{
    // The way back adds the negated area term, so a spur cancels out of the chain and the area
    // alike.
    if (!chain.empty() && chain.back() == seg)
        chain.pop_back();
    else
        chain.push_back(seg);
    area += segmentWalkArea(doc, seg, from);
}

}  // namespace

double segmentWalkArea(const Document& doc, int seg, int from)
{
    const RSegment& s = doc.S[seg];
    const RPoint& a = doc.P[from];
    const RPoint& b = doc.P[otherEnd(s, from)];
    std::vector<Point2> q;
    segmentChordPoints(doc, s, s.start == from, q);
    if (q.size() < 2) return areaTerm(a.x, a.y, b.x, b.y);
    // The computed last arc point meets the far end only up to rounding; snapping it joins the
    // terms of consecutive segments exactly.
    q.back() = {b.x, b.y};
    double sum = 0.0;
    for (std::size_t k = 1; k < q.size(); ++k) sum += areaTerm(q[k - 1].x, q[k - 1].y, q[k].x, q[k].y);
    return sum;
}

int loopStartPoint(const Document& doc, const std::vector<int>& segs)
{
    if (segs.empty()) return -1;
    const RSegment& s = doc.S[segs[0]];
    if (segs.size() == 1) return s.start;
    const RSegment& t = doc.S[segs[1]];
    // The end shared with the second segment is where the walk goes on, so it began at the other:
    // for (1,2), (2,3) it starts at 1.
    return (s.start == t.start || s.start == t.end) ? s.end : s.start;
}

double loopArea(const Document& doc, const std::vector<int>& segs)
{
    int v = loopStartPoint(doc, segs);
    double area = 0.0;
    for (int e : segs) {
        const RSegment& s = doc.S[e];
        if (v != s.start && v != s.end) return 0.0;
        area += segmentWalkArea(doc, e, v);
        v = otherEnd(s, v);
    }
    return area;
}

int searchClosedPath(Document& doc, int start, int seg, int cur, int dir)
{
    std::vector<int>& chain = dir > 0 ? doc.RegSegR : doc.RegSegL;
    double& area = dir > 0 ? doc.RegAreaR : doc.RegAreaL;
    const int first = seg;
    const int prev = otherEnd(doc.S[seg], cur);
    // cur equals start only for a segment from a point to itself, which then closes the loop
    // alone.
    if (cur == start) {
        chain.push_back(seg);
        area += segmentWalkArea(doc, seg, prev);
        return start;
    }
    recordStep(doc, chain, area, seg, prev);
    // Bounds the walk so that inconsistent lists end in failure rather than an endless loop.
    const std::size_t limit = 2 * doc.S.size() + 2;
    for (std::size_t steps = 0; steps < limit; ++steps) {
        const int next = nextSegment(doc, seg, cur, dir);
        // Checked before recording, so the repeated first step is not added; merely passing
        // `start`, as a bridge loop does, keeps walking.
        if (cur == start && next == first) return start;
        recordStep(doc, chain, area, next, cur);
        cur = otherEnd(doc.S[next], cur);
        seg = next;
    }
    return -1;
}

ROutline outlineFromLoop(const Document& doc, const std::vector<int>& chain, double area, int region)
{
    ROutline o;
    double sx = 0.0, sy = 0.0, sl = 0.0;
    for (int e : chain) {
        const RSegment& s = doc.S[e];
        // Weights by the distance between the end points, also for an arc: handles at x = 0 and x
        // = 4 with lengths 3 and 1 give x = 1.
        const double dx = doc.P[s.start].x - doc.P[s.end].x;
        const double dy = doc.P[s.start].y - doc.P[s.end].y;
        const double len = std::sqrt(dx * dx + dy * dy);
        sx += s.hx * len;
        sy += s.hy * len;
        sl += len;
    }
    o.x = sx / sl;
    o.y = sy / sl;
    o.area = area;
    o.region = region;
    o.selected = 1;
    o.excluded = 0;
    o.segs = chain;
    return o;
}

bool createOutline(Document& doc, int seg, int region)
{
    int rewritten = -1;
    const auto around = [&doc](double x, double y) { return innermostOutline(doc, x, y); };
    if (createOutline(doc, seg, region, around, rewritten)) return true;
    messageSink().message(kSupportMessage);
    return false;
}

bool createOutline(Document& doc, int seg, int region, const std::function<int(double x, double y)>& around,
                   int& rewritten)
{
    rewritten = -1;
    const int a = doc.S[seg].start;
    const int b = doc.S[seg].end;
    // Both walks begin as if seg had just been walked from a to b.
    doc.RegSegR.clear();
    doc.RegAreaR = 0.0;
    const int right = searchClosedPath(doc, a, seg, b, +1);
    doc.RegSegL.clear();
    doc.RegAreaL = 0.0;
    const int left = searchClosedPath(doc, a, seg, b, -1);
    // A single-segment loop or a failed walk is refused before O changes.
    if (right < 0 || left < 0 || doc.RegSegR.size() < 2 || doc.RegSegL.size() < 2) return false;
    const double ar = doc.RegAreaR, al = doc.RegAreaL;
    // Same sign: the segment cut a new face off the outside, the loop of smaller |area|; |ar| = 2
    // and |al| = 10 append the right chain, a tie the left.
    if ((ar > 0.0 && al > 0.0) || (ar < 0.0 && al < 0.0)) {
        if (std::fabs(al) > std::fabs(ar))
            doc.O.push_back(outlineFromLoop(doc, doc.RegSegR, ar, region));
        else
            doc.O.push_back(outlineFromLoop(doc, doc.RegSegL, al, region));
        return true;
    }
    // Opposite signs: the segment divides a face, which is looked up before O changes, at a point
    // on the segment's chords.
    const Point2 inner = segmentInnerPoint(doc, doc.S[seg]);
    const int outline = around(inner.x, inner.y);
    if (outline < 0) return false;
    ROutline rewrittenOutline = outlineFromLoop(doc, doc.RegSegR, ar, region);
    // Only the label survives; every other field comes from the right loop.
    rewrittenOutline.label = doc.O[outline].label;
    doc.O[outline] = std::move(rewrittenOutline);
    rewritten = outline;
    doc.O.push_back(outlineFromLoop(doc, doc.RegSegL, al, region));
    return true;
}

OutlineLoops::OutlineLoops(const Document& doc)
{
    loops_.resize(doc.O.size());
    std::vector<Point2> q;
    for (std::size_t o = 0; o < doc.O.size(); ++o) {
        Loop& loop = loops_[o];
        const std::vector<int>& segs = doc.O[o].segs;
        int v = loopStartPoint(doc, segs);
        if (v < 0) continue;
        loop.walks = true;
        for (int e : segs) {
            const RSegment& s = doc.S[e];
            if (v != s.start && v != s.end) {
                loop.walks = false;
                break;
            }
            segmentChordPoints(doc, s, v == s.start, q);
            loop.chords.insert(loop.chords.end(), q.begin(), q.end());
            loop.ends.push_back(loop.chords.size());
            v = otherEnd(s, v);
        }
    }
}

bool OutlineLoops::isInbound(double x, double y, int outline) const
{
    const Loop& loop = loops_[outline];
    if (!loop.walks) return false;
    // Each segment's chain on its own: its first point repeats the previous chain's last.
    double sum = 0.0;
    std::size_t begin = 0;
    for (const std::size_t end : loop.ends) {
        for (std::size_t k = begin + 1; k < end; ++k) {
            const Point2& a = loop.chords[k - 1];
            const Point2& b = loop.chords[k];
            sum += getAngle(x, y, a.x, a.y, x, y, b.x, b.y);
        }
        begin = end;
    }
    // A loop around the position sums to about ±2 kPi and one beside it to about 0: a square's
    // four chords subtend kPi/2 each at its centre.
    return std::fabs(sum) > kPi;
}

int OutlineLoops::innermostOutline(const Document& doc, double x, double y) const
{
    int best = -1;
    for (std::size_t o = 0; o < loops_.size(); ++o) {
        if (!isInbound(x, y, int(o))) continue;
        if (best < 0 || std::fabs(doc.O[o].area) < std::fabs(doc.O[best].area)) best = int(o);
    }
    return best;
}

bool isInbound(const Document& doc, double x, double y, int outline)
{
    const std::vector<int>& segs = doc.O[outline].segs;
    int v = loopStartPoint(doc, segs);
    if (v < 0) return false;
    double sum = 0.0;
    std::vector<Point2> q;
    for (int e : segs) {
        const RSegment& s = doc.S[e];
        if (v != s.start && v != s.end) return false;
        segmentChordPoints(doc, s, v == s.start, q);
        // Recomputes every arc's points per call, summing the same pairs in the same order as
        // OutlineLoops::isInbound.
        for (std::size_t k = 1; k < q.size(); ++k) sum += getAngle(x, y, q[k - 1].x, q[k - 1].y, x, y, q[k].x, q[k].y);
        v = otherEnd(s, v);
    }
    return std::fabs(sum) > kPi;
}

int innermostOutline(const Document& doc, double x, double y)
{
    int best = -1;
    for (std::size_t o = 0; o < doc.O.size(); ++o) {
        if (!isInbound(doc, x, y, int(o))) continue;
        if (best < 0 || std::fabs(doc.O[o].area) < std::fabs(doc.O[best].area)) best = int(o);
    }
    return best;
}

bool MustBeFixedPt(const Document& doc, int pt)
{
    // Time grows with the segments at pt times all entries of every outline.
    for (int s : doc.P[pt].segs)
        for (const ROutline& o : doc.O)
            if (std::find(o.segs.begin(), o.segs.end(), s) != o.segs.end()) return true;
    return false;
}

}  // namespace quav
