#include "workbench/copyjob.h"

#include "common/messagesink.h"
#include "geometry/figureindex.h"
#include "geometry/outlines.h"
#include "geometry/predicates.h"
#include "mesh/context.h"
#include "mesh/meshrange.h"
#include "workbench/figureedit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <utility>

namespace quav {

namespace {

std::string count(double n)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.0f", n);
    return text;
}

// The objects a pass copies: the segments of the selected outlines and the selected
// segments, each once, with their end points and the selected points, each once.
struct Sources {
    std::vector<int> points;
    std::vector<int> segments;
    double divisions = 0;  // the boundary points the segments ask for (each division, at least 1)

    explicit Sources(const Document& doc)
    {
        std::vector<char> point(doc.P.size(), 0), segment(doc.S.size(), 0);
        const auto addPoint = [&](int p) {
            if (point[size_t(p)]) return;
            point[size_t(p)] = 1;
            points.push_back(p);
        };
        const auto addSegment = [&](int s) {
            if (segment[size_t(s)]) return;
            segment[size_t(s)] = 1;
            segments.push_back(s);
            divisions += std::max(doc.S[size_t(s)].division, 1);
            addPoint(doc.S[size_t(s)].start);
            addPoint(doc.S[size_t(s)].end);
        };
        for (const int o : doc.selO)
            for (const int s : doc.O[size_t(o)].segs) addSegment(s);
        for (const int s : doc.selS) addSegment(s);
        for (const int p : doc.selP) addPoint(p);
    }
};

// "Copy this selection at most m times." for a count bound, or `none` when no count fits.
std::string atMost(double m, const char* what,
                   const char* none = "The figure cannot hold another copy of this selection.")
{
    if (m < 1) return std::string(" ") + none;
    return std::string(" ") + what + " at most " + (m == 1 ? std::string("once") : count(m) + " times") + ".";
}

// The largest count of copies that keeps `total` + n `each` within `limit`.
double copiesWithin(double total, double each, double limit)
{
    if (total > limit) return 0;
    if (each <= 0) return HUGE_VAL;
    return std::floor((limit - total) / each);
}

bool within(const Point2& q) { return withinFigureBound(q.x, q.y); }

// Copy k of every source point lies within the bound (and is a finite number).
bool copiesWithinBound(const Document& doc, const Sources& sources, const Transform& t, int k)
{
    for (const int p : sources.points)
        if (!within(t.apply(doc.P[size_t(p)].x, doc.P[size_t(p)].y, k))) return false;
    return true;
}

// How far copy k of the source points reaches at most.
long double reachOfCopy(const Document& doc, const Sources& sources, const Transform& t, int k)
{
    long double farthest = 0;
    for (const int p : sources.points) farthest = std::max(farthest, t.reach(doc.P[size_t(p)].x, doc.P[size_t(p)].y, k));
    return farthest;
}

// A rotation keeps each point on its circle about the centre: a circle within the bound
// keeps every copy of the point within it.
bool circleWithin(const RPoint& point, const Transform& t)
{
    const double r = std::hypot(point.x - t.xc, point.y - t.yc);
    // Rounding of a copy's coordinates stays far below this share of the bound.
    const double safe = kFarthestCoordinate * (1.0 - 1e-9);
    return std::fabs(t.xc) + r <= safe && std::fabs(t.yc) + r <= safe;
}

// The largest count m, at most `cap`, whose copies 1 .. m all lie within the bound. A shift
// moves each point along a line, so its copies lie within the bound from the first up to
// a last one, which a search finds. Only a rotation's circles that reach past the bound
// need their copies looked at one by one, `cap` of each point at most (cap copies of the
// selection fit the point count, so that is at most kMaxGridPoints).
int copiesInReach(const Document& doc, const Sources& sources, const Transform& t, int cap)
{
    if (cap < 1) return 0;
    switch (t.page) {
    case TransformPage::Mirror: return copiesWithinBound(doc, sources, t, 1) ? 1 : 0;
    case TransformPage::Shift: {
        if (!copiesWithinBound(doc, sources, t, 1)) return 0;
        if (copiesWithinBound(doc, sources, t, cap)) return cap;
        int good = 1, bad = cap;
        while (bad - good > 1) {
            const int mid = good + (bad - good) / 2;
            (copiesWithinBound(doc, sources, t, mid) ? good : bad) = mid;
        }
        return good;
    }
    case TransformPage::Rotate: {
        int fit = cap;
        for (const int p : sources.points) {
            const RPoint& point = doc.P[size_t(p)];
            if (circleWithin(point, t)) continue;
            for (int k = 1; k <= fit; ++k) {
                if (!within(t.apply(point.x, point.y, k))) {
                    fit = k - 1;
                    break;
                }
            }
        }
        return fit;
    }
    }
    return cap;
}

std::string farMessage(long double farthest)
{
    const auto [reach, bound] = shownApart(farthest, 1.0, kFarthestCoordinate, true);
    return "The copies would lie too far from the origin: their points would reach " + reach +
           " from it, and the points of a figure must lie within " + bound + " of the origin.";
}

// The refusal of a shift whose copies pass the bound, naming the reach of the farthest
// point of its copies: each point moves along a line, so the farthest lies in the first
// copy or in the last. `fit` is the count that passes every bound.
std::string shiftFault(const Document& doc, const Sources& sources, const Transform& t, double fit)
{
    const long double farthest =
        std::max(reachOfCopy(doc, sources, t, 1), reachOfCopy(doc, sources, t, t.repeat));
    return farMessage(farthest) + atMost(fit, "Repeat this shift");
}

// The refusal of a rotation whose copies pass the bound (the counts of its copies within
// the figure's), naming the reach of the farthest point of its copies: only a point whose
// circle passes the bound can be it. `fit` is the count that passes every bound.
std::string rotationFault(const Document& doc, const Sources& sources, const Transform& t, double fit)
{
    long double farthest = -1;
    for (const int p : sources.points) {
        const RPoint& point = doc.P[size_t(p)];
        if (circleWithin(point, t)) continue;
        for (int k = 1; k <= t.repeat; ++k) farthest = std::max(farthest, t.reach(point.x, point.y, k));
    }
    if (farthest <= kFarthestCoordinate) return {};
    return farMessage(farthest) + atMost(fit, "Repeat this rotation", "This selection cannot be rotated so.");
}

// The refusal of a mirror whose copy passes the bound. A mirror makes one copy: a second
// one would lie on the selection again, and the copies of a repeated mirror alternate
// between the two places. So none fits.
std::string mirrorFault(const Document& doc, const Sources& sources, const Transform& t)
{
    return farMessage(reachOfCopy(doc, sources, t, 1)) + atMost(0, "", "This selection cannot be mirrored so.");
}

// The work mark of a segment whose copy the pass refused. The selection may list a segment
// twice, through its outline and by itself (Ctrl+A selects both); the copy refused once is
// refused again, and must be neither tried nor counted again.
constexpr int kRefusedCopy = -2;

// One copy pass (copy number k) over the selection. The work marks of points and segments
// hold the index of the object's copy made in this pass; -1 for an object not tried yet
// and for a point whose copy was refused; kRefusedCopy for a segment whose copy was.
class CopyPass {
public:
    struct Tally {
        int refused = 0;
        std::vector<CopyJob::Message> messages;  // one a kind, in the order first given
        std::vector<int> markedPoints, markedSegments;  // marks set in this pass
    };

    CopyPass(Document& doc, FigureIndex& index, const Transform& t, int k, Tally& tally, const Progress& progress)
        : doc_(doc), index_(index), t_(t), k_(k), tally_(tally), progress_(progress)
    {
    }

    // False when the pass was cancelled before its end.
    bool run()
    {
        for (const int o : std::vector<int>(doc_.selO)) {
            const int region = doc_.O[size_t(o)].region;
            // The outline list may grow (and move) while its segments are copied.
            for (const int s : std::vector<int>(doc_.O[size_t(o)].segs)) {
                if (progress_.cancelled()) return false;
                copySegment(s, region);
            }
        }
        for (const int s : doc_.selS) {
            if (progress_.cancelled()) return false;
            if (doc_.S[size_t(s)].mark == -1) copySegment(s, doc_.S[size_t(s)].region);
        }
        for (const int p : doc_.selP) {
            if (progress_.cancelled()) return false;
            if (doc_.P[size_t(p)].mark < 0) copyPoint(p);
        }
        return true;
    }

private:
    void markPoint(int p, int mark)
    {
        doc_.P[size_t(p)].mark = mark;
        tally_.markedPoints.push_back(p);
    }
    void markSegment(int s, int mark)
    {
        doc_.S[size_t(s)].mark = mark;
        tally_.markedSegments.push_back(s);
    }

    // The copy of point `p` at its transformed place; false (counted, mark -1) when that
    // place is taken by a point or lies on a segment.
    bool copyPoint(int p)
    {
        markPoint(p, int(doc_.P.size()));
        const Point2 at = t_.apply(doc_.P[size_t(p)].x, doc_.P[size_t(p)].y, k_);
        if (index_.existingPt(doc_, at.x, at.y, -1) || index_.isOnline(doc_, at.x, at.y)) {
            doc_.P[size_t(p)].mark = -1;
            ++tally_.refused;
            return false;
        }
        RPoint copy;
        copy.x = at.x;
        copy.y = at.y;
        copy.region = doc_.P[size_t(p)].region;
        copy.group = doc_.nGroup++;
        copy.mark = -1;
        doc_.P.push_back(std::move(copy));
        index_.pointAppended(doc_);
        return true;
    }

    void copySegment(int s, int region)
    {
        if (doc_.S[size_t(s)].mark != -1) return;
        markSegment(s, int(doc_.S.size()));
        const int ends[2] = {doc_.S[size_t(s)].start, doc_.S[size_t(s)].end};
        int copies[2] = {-1, -1};
        for (int i = 0; i < 2; ++i) {
            const int e = ends[i];
            if (doc_.P[size_t(e)].mark >= 0) {
                copies[i] = doc_.P[size_t(e)].mark;
                continue;
            }
            if (!copyPoint(e)) {
                // The end's copy made just before (if any) stays as a lone point.
                doc_.S[size_t(s)].mark = kRefusedCopy;
                return;
            }
            copies[i] = int(doc_.P.size()) - 1;
        }
        const RSegment& src = doc_.S[size_t(s)];
        RSegment copy;
        copy.start = copies[0];
        copy.end = copies[1];
        copy.radius = t_.page == TransformPage::Mirror ? -src.radius : src.radius;
        copy.type = src.type;
        copy.division = src.division;
        copy.region = src.region;
        copy.bias = src.bias;
        copy.mark = -1;
        const RPoint& a = doc_.P[size_t(copy.start)];
        const RPoint& b = doc_.P[size_t(copy.end)];
        segmentHandle(a.x, a.y, b.x, b.y, copy.radius, copy.hx, copy.hy);
        if (const char* fault = index_.segmentFault(doc_, copy, -1)) {
            say(fault, 1);
            doc_.S[size_t(s)].mark = kRefusedCopy;
            ++tally_.refused;
            return;
        }
        const int segment = int(doc_.S.size());
        doc_.S.push_back(std::move(copy));
        doc_.P[size_t(copies[0])].segs.push_back(segment);
        doc_.P[size_t(copies[1])].segs.push_back(segment);
        index_.segmentAppended(doc_);
        if (!index_.newConnection(doc_, copies[0], copies[1], region)) say(kSupportMessage, 0);
    }

    // A check's message, counted with the others of its kind: a repeat count of thousands
    // whose copies all cross the figure says so once, not once a copy.
    void say(const char* text, int refusedCopies)
    {
        auto said = std::find_if(tally_.messages.begin(), tally_.messages.end(),
                                 [text](const CopyJob::Message& m) { return m.text == text; });
        if (said == tally_.messages.end()) said = tally_.messages.insert(said, CopyJob::Message{text, 0});
        said->refusedCopies += refusedCopies;
    }

    Document& doc_;
    FigureIndex& index_;
    const Transform& t_;
    const int k_;
    Tally& tally_;
    const Progress& progress_;
};

}  // namespace

std::string copyLimitFault(const Document& doc, const Transform& t)
{
    const Sources sources(doc);
    const int n = t.page == TransformPage::Mirror ? 1 : t.repeat;
    const double limit = double(kMaxGridPoints);
    const double points = double(doc.P.size());
    const double each = double(sources.points.size());
    double boundary = 0;
    for (const RSegment& s : doc.S) boundary += std::max(s.division, 1);
    // The message names the first bound the count breaks, and the count that keeps within
    // all of them: a count that kept within that bound alone could break the next one, and
    // the user who typed it would be refused again.
    const double counted = std::min({double(n), copiesWithin(points, each, limit),
                                     copiesWithin(boundary, sources.divisions, limit)});
    const int fit = copiesInReach(doc, sources, t, int(counted));
    if (fit >= n) return {};
    if (points + n * each > limit)
        return "Too many copies: the figure would have " + count(points + n * each) +
               " points, and a figure may have at most " + count(limit) +
               " (as many as a mesh may have grid points)." + atMost(fit, "Copy this selection");
    if (boundary + n * sources.divisions > limit)
        return "Too many copies: the segments would ask for " + count(boundary + n * sources.divisions) +
               " boundary points of the mesh, and a mesh may have at most " + count(limit) + " grid points." +
               atMost(fit, "Copy this selection");
    switch (t.page) {
    case TransformPage::Shift: return shiftFault(doc, sources, t, fit);
    case TransformPage::Rotate: return rotationFault(doc, sources, t, fit);
    case TransformPage::Mirror: return mirrorFault(doc, sources, t);
    }
    return {};
}

CopyJob::CopyJob(const Document& doc, const Transform& t) : t_(t)
{
    work_.P = doc.P;
    work_.S = doc.S;
    work_.O = doc.O;
    work_.nGroup = doc.nGroup;
    work_.selP = doc.selP;
    work_.selS = doc.selS;
    work_.selO = doc.selO;
    work_.GridEpsilon = doc.GridEpsilon;
    work_.RegSegR = doc.RegSegR;
    work_.RegSegL = doc.RegSegL;
    work_.RegAreaR = doc.RegAreaR;
    work_.RegAreaL = doc.RegAreaL;
}

void CopyJob::run(Progress& progress)
{
    const Sources sources(work_);
    if (sources.points.empty()) return;  // nothing selected: no pass would make anything
    FigureIndex index(work_, FigureIndex::cellSizeFor(work_, sources.segments));
    for (RPoint& p : work_.P) p.mark = -1;
    for (RSegment& s : work_.S) s.mark = -1;
    const int n = t_.page == TransformPage::Mirror ? 1 : t_.repeat;
    CopyPass::Tally tally;
    int shown = -1;
    for (int k = 1; k <= n && !cancelled_; ++k) {
        const int percent = int(std::int64_t(k - 1) * 100 / n);
        if (percent != shown) {
            shown = percent;
            progress.caption("Copy " + std::to_string(k) + " of " + std::to_string(n));
            progress.position(percent);
        }
        // Only the marks the last pass set differ from -1.
        for (const int p : tally.markedPoints) work_.P[size_t(p)].mark = -1;
        for (const int s : tally.markedSegments) work_.S[size_t(s)].mark = -1;
        tally.markedPoints.clear();
        tally.markedSegments.clear();
        if (!CopyPass(work_, index, t_, k, tally, progress).run()) cancelled_ = true;
    }
    if (progress.cancelled()) cancelled_ = true;
    // A segment without a copy is left marked -1, refused or not.
    for (const int s : tally.markedSegments)
        if (work_.S[size_t(s)].mark == kRefusedCopy) work_.S[size_t(s)].mark = -1;
    refused_ = tally.refused;
    messages_ = std::move(tally.messages);
}

int CopyJob::finish(Document& doc, FigureUndo& figureUndo)
{
    if (cancelled_) return 0;
    for (const Message& m : messages_) {
        if (m.refusedCopies > 1)
            messageSink().message(m.text + " (" + std::to_string(m.refusedCopies) + " copies were not made.)");
        else
            messageSink().message(m.text);
    }
    if (work_.P.size() == doc.P.size() && work_.S.size() == doc.S.size()) return refused_;
    FigureCopy before{std::move(doc.P), std::move(doc.S), std::move(doc.O), doc.path, doc.nGroup};
    doc.P = std::move(work_.P);
    doc.S = std::move(work_.S);
    doc.O = std::move(work_.O);
    doc.nGroup = work_.nGroup;
    doc.RegSegR = std::move(work_.RegSegR);
    doc.RegSegL = std::move(work_.RegSegL);
    doc.RegAreaR = work_.RegAreaR;
    doc.RegAreaL = work_.RegAreaL;
    pushUndoStepOf(figureUndo, doc, before);
    return refused_;
}

}  // namespace quav
