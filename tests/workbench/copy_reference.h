// The Copy command as a straight transcription of its rule, for the differential tests:
// every copy tested against the whole figure by the plain scans (existingPt, isOnline,
// SegmentTotalCheck, NewConnection), every mark reset at the start of each pass, messages
// shown as they come. Quadratic in the number of copies; the program's copy job must make
// exactly the figure this makes, with the same refusals, and the same messages shown once
// a kind.
//
// A segment whose copy a pass refused is not tried again in that pass: the whole figure
// selected lists each side both as a segment and through its outline, and the same copy
// tried twice would be refused, and counted, twice. `tryRefusedAgain` tries it again as
// the rule first did, for the tests that show the figure made is the same either way.
#pragma once

#include "geometry/outlines.h"
#include "geometry/predicates.h"
#include "geometry/validation.h"
#include "workbench/transform.h"

#include <algorithm>
#include <vector>

namespace quav::testing {

// Copies the selection of `doc` by `t` in place; the number of refused copies.
inline int referenceCopy(Document& doc, const Transform& t, bool tryRefusedAgain = false)
{
    int refused = 0;
    for (int k = 1; k <= t.repeat; ++k) {
        for (RPoint& p : doc.P) p.mark = -1;
        for (RSegment& s : doc.S) s.mark = -1;
        std::vector<int> refusedSegments;  // in this pass
        // A point's copy at its place in copy k, or -1 (counted) when that place is taken.
        const auto copyPoint = [&](int p) {
            doc.P[size_t(p)].mark = int(doc.P.size());
            const Point2 at = t.apply(doc.P[size_t(p)].x, doc.P[size_t(p)].y, k);
            if (existingPt(doc, at.x, at.y, -1) || isOnline(doc, at.x, at.y)) {
                doc.P[size_t(p)].mark = -1;
                ++refused;
                return -1;
            }
            RPoint made;
            made.x = at.x;
            made.y = at.y;
            made.region = doc.P[size_t(p)].region;
            made.group = doc.nGroup++;
            made.mark = -1;
            doc.P.push_back(made);
            return int(doc.P.size()) - 1;
        };
        const auto copySegment = [&](int s, int region) {
            if (doc.S[size_t(s)].mark >= 0) return;
            if (!tryRefusedAgain && std::ranges::find(refusedSegments, s) != refusedSegments.end()) return;
            doc.S[size_t(s)].mark = int(doc.S.size());
            RSegment made;
            for (const bool start : {true, false}) {
                const int e = start ? doc.S[size_t(s)].start : doc.S[size_t(s)].end;
                const int c = doc.P[size_t(e)].mark >= 0 ? doc.P[size_t(e)].mark : copyPoint(e);
                if (c < 0) {
                    doc.S[size_t(s)].mark = -1;
                    refusedSegments.push_back(s);
                    return;
                }
                (start ? made.start : made.end) = c;
            }
            const RSegment& src = doc.S[size_t(s)];
            made.radius = t.page == TransformPage::Mirror ? -src.radius : src.radius;
            made.type = src.type;
            made.division = src.division;
            made.region = src.region;
            made.bias = src.bias;
            made.mark = -1;
            const RPoint &a = doc.P[size_t(made.start)], &b = doc.P[size_t(made.end)];
            segmentHandle(a.x, a.y, b.x, b.y, made.radius, made.hx, made.hy);
            if (!SegmentTotalCheck(doc, made, -1)) {
                doc.S[size_t(s)].mark = -1;
                refusedSegments.push_back(s);
                ++refused;
                return;
            }
            doc.S.push_back(made);
            doc.P[size_t(made.start)].segs.push_back(int(doc.S.size()) - 1);
            doc.P[size_t(made.end)].segs.push_back(int(doc.S.size()) - 1);
            NewConnection(doc, made.start, made.end, region);
        };
        for (const int o : std::vector<int>(doc.selO)) {
            const int region = doc.O[size_t(o)].region;
            for (const int s : std::vector<int>(doc.O[size_t(o)].segs)) copySegment(s, region);
        }
        for (const int s : doc.selS)
            if (doc.S[size_t(s)].mark == -1) copySegment(s, doc.S[size_t(s)].region);
        for (const int p : doc.selP)
            if (doc.P[size_t(p)].mark < 0) copyPoint(p);
    }
    return refused;
}

}  // namespace quav::testing
