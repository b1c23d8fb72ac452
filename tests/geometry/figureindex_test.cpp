// The figure index answers as the scans of the whole figure do: on random figures of
// lattice points (so that points on segments, touching ends and collinear chords come up
// often) at several scales and places, with cells of any size, for positions at and just
// beyond the coincidence tolerance; and it builds the same figure as NewConnection.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "figure_support.h"
#include "geometry/figureindex.h"
#include "geometry/outlines.h"

using namespace quav;
using quav::testing::RecordingSink;
using quav::testing::sameFigure;

namespace {

struct Scale {
    const char* name;
    double unit, origin;  // lattice step and the figure's place
    double cellSteps;     // the index's cells, in lattice steps
};

class RandomFigure {
public:
    RandomFigure(unsigned seed, const Scale& scale) : rng_(seed), scale_(scale)
    {
        doc.g.PARMX = doc.g.PARMY = 1;
        doc.GridEpsilon = 1e-8 * 8.0 * scale.unit;
    }

    Document doc;

    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    double coordinate() { return scale_.origin + scale_.unit * 0.5 * pick(17); }
    // A position near the figure: a lattice point, a point of the figure or a segment's
    // handle, moved by nothing, or by just under, at or just over the tolerance.
    Point2 probe()
    {
        Point2 q{coordinate(), coordinate()};
        if (!doc.P.empty() && pick(2) == 0) {
            const RPoint& p = doc.P[size_t(pick(int(doc.P.size())))];
            q = {p.x, p.y};
        }
        if (!doc.S.empty() && pick(3) == 0) {
            const RSegment& s = doc.S[size_t(pick(int(doc.S.size())))];
            q = pick(2) ? Point2{s.hx, s.hy} : segmentInnerPoint(doc, s);
        }
        const double by[] = {0.0, 0.0, 0.999, 1.0, 1.001, 1.5};
        const double d = by[pick(6)] * doc.GridEpsilon;
        (pick(2) ? q.x : q.y) += pick(2) ? d : -d;
        return q;
    }
    RSegment segmentBetween(int a, int b)
    {
        RSegment s;
        s.start = a;
        s.end = b;
        s.division = 1 + pick(4);
        s.bias = 0.2 * (pick(5) - 2);
        const double half = 0.5 * std::hypot(doc.P[size_t(b)].x - doc.P[size_t(a)].x, doc.P[size_t(b)].y - doc.P[size_t(a)].y);
        if (pick(3) == 0) s.radius = (pick(2) ? 1 : -1) * half * (1.0 + pick(3));
        if (pick(10) == 0) s.division = 0;  // an arc without chords
        segmentHandle(doc.P[size_t(a)].x, doc.P[size_t(a)].y, doc.P[size_t(b)].x, doc.P[size_t(b)].y, s.radius, s.hx,
                      s.hy);
        s.selected = pick(4) == 0;
        return s;
    }

private:
    std::mt19937 rng_;
    Scale scale_;
};

TEST(FigureIndex, AnswersAsTheScansOfTheWholeFigureOnRandomFigures)
{
    const Scale scales[] = {
        {"unit lattice, cells of one step", 1.0, 0.0, 1.0},
        {"unit lattice, cells far smaller than the tolerance", 1.0, 0.0, 1e-9},
        {"unit lattice, one cell for all", 1.0, 0.0, 1e6},
        {"a tiny figure", 1e-7, 3e-7, 0.7},
        {"a large figure far out", 1e5, -4e9, 2.5},
        {"a figure far from the origin for its size", 1.0, 1e12, 1.0},
    };
    int hits[5] = {};  // points found, points on segments, refused segments, outlines found, loops closed
    for (const Scale& scale : scales) {
        for (unsigned seed = 1; seed <= 12; ++seed) {
            SCOPED_TRACE(std::string(scale.name) + ", seed " + std::to_string(seed));
            RandomFigure f(seed, scale);
            Document& doc = f.doc;
            RecordingSink sink;
            FigureIndex index(doc, scale.cellSteps * scale.unit);
            for (int step = 0; step < 70; ++step) {
                for (int q = 0; q < 6; ++q) {
                    const Point2 at = f.probe();
                    const int skip = doc.P.empty() || f.pick(3) ? -1 : f.pick(int(doc.P.size()));
                    ASSERT_EQ(index.existingPt(doc, at.x, at.y, skip), existingPt(doc, at.x, at.y, skip));
                    ASSERT_EQ(index.isOnline(doc, at.x, at.y), isOnline(doc, at.x, at.y));
                    ASSERT_EQ(index.innermostOutline(doc, at.x, at.y), innermostOutline(doc, at.x, at.y));
                    hits[0] += existingPt(doc, at.x, at.y, skip);
                    hits[1] += isOnline(doc, at.x, at.y);
                    hits[3] += innermostOutline(doc, at.x, at.y) >= 0;
                }
                if (doc.P.size() < 4 || f.pick(3) == 0) {
                    const Point2 at = f.probe();
                    if (existingPt(doc, at.x, at.y, -1) || isOnline(doc, at.x, at.y)) continue;
                    RPoint p;
                    p.x = at.x;
                    p.y = at.y;
                    p.group = doc.nGroup++;
                    p.selected = f.pick(4) == 0;
                    // Now and then a point being moved, which the segment checks pass over.
                    p.mark = f.pick(6) == 0 ? -2 : 0;
                    doc.P.push_back(p);
                    index.pointAppended(doc);
                    continue;
                }
                const int a = f.pick(int(doc.P.size())), b = f.pick(int(doc.P.size()));
                if (a == b) continue;
                const RSegment s = f.segmentBetween(a, b);
                const int self = doc.S.empty() || f.pick(4) ? -1 : f.pick(int(doc.S.size()));
                sink.messages.clear();
                const bool fits = SegmentTotalCheck(doc, s, self);
                const char* fault = index.segmentFault(doc, s, self);
                ASSERT_EQ(fault == nullptr, fits);
                if (!fits) {
                    ASSERT_EQ(sink.messages, std::vector<std::string>{fault});
                    ++hits[2];
                }
                if (!fits || self >= 0 || isConnect(doc, a, b) >= 0) continue;
                quav::testing::addSegment(doc, s);
                index.segmentAppended(doc);
                Document straight = doc;
                const int region = f.pick(3);
                const bool straightMade = NewConnection(straight, a, b, region);
                hits[4] += straight.O.size() != doc.O.size();
                ASSERT_EQ(index.newConnection(doc, a, b, region), straightMade);
                ASSERT_TRUE(sameFigure(doc, straight));
                ASSERT_EQ(doc.RegSegR, straight.RegSegR);
                ASSERT_EQ(doc.RegSegL, straight.RegSegL);
            }
        }
    }
    // Every kind of answer came up, at every scale many times over.
    for (const int h : hits) EXPECT_GT(h, 50);
}

// A segment across many cells is listed once for all of them; a position far beyond the
// cells' numbers still finds what lies there.
TEST(FigureIndex, WideObjectsAndFarPositionsAreFound)
{
    RecordingSink sink;
    Document doc;
    doc.GridEpsilon = 1e-3;
    const int a = quav::testing::addPoint(doc, -1e6, 0);
    const int b = quav::testing::addPoint(doc, 1e6, 1e6);
    quav::testing::addSegment(doc, a, b);
    const int far = quav::testing::addPoint(doc, 1e300, -1e300);
    FigureIndex index(doc, 1.0);
    EXPECT_TRUE(index.isOnline(doc, 0.0, 5e5));
    EXPECT_FALSE(index.isOnline(doc, 0.0, 5e5 + 1.0));
    EXPECT_TRUE(index.existingPt(doc, 1e300, -1e300, -1));
    EXPECT_FALSE(index.existingPt(doc, 1e300, -1e300, far));
    RSegment across;
    across.start = quav::testing::addPoint(doc, 0.0, 1e6);
    index.pointAppended(doc);
    across.end = quav::testing::addPoint(doc, 1.0, -1e6);
    index.pointAppended(doc);
    EXPECT_STREQ(index.segmentFault(doc, across, -1), kCrossingMessage);
}

}  // namespace
