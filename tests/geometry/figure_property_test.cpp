// Random figures built and torn down through the editor's own calls keep every invariant
// of the figure after each step, and undo and redo of each step restore it exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <set>

#include "figure_support.h"
#include "geometry/deletion.h"
#include "geometry/figurecheck.h"
#include "geometry/figureundo.h"
#include "geometry/outlines.h"
#include "geometry/validation.h"
#include "geometry/viewmapping.h"

using namespace quav;
using quav::testing::RecordingSink;
using quav::testing::sameFigure;

namespace {

// What the main window does around each edit: the point and segment dialogs' checks,
// PushFU before the change, the Delete command's order, and a refit of the view after.
class Editor {
public:
    explicit Editor(unsigned seed) : rng_(seed) { updateScaleData(doc, view_); }

    Document doc;
    FigureUndo undo;

    bool addPoint() { return addPointAt(coordinate(), coordinate()); }

    bool addPointAt(double x, double y)
    {
        if (existingPt(doc, x, y, -1) || isOnline(doc, x, y)) return false;
        undo.PushFU(doc);
        RPoint p;
        p.x = x;
        p.y = y;
        p.selected = 1;
        p.group = doc.nGroup++;
        doc.P.push_back(p);
        return true;
    }

    // Point a small triangle and joins it up: an island, then a bridge to its surroundings.
    // Each call is one edit; `step` counts through the seven of them.
    bool addIsland(int step)
    {
        if (step < 3) {
            const double ox[3] = {0.0, 0.25, 0.0}, oy[3] = {0.0, 0.0, 0.25};
            if (step == 0) {
                // Mostly inside a face, near the label of an outline.
                islandX_ = coordinate();
                islandY_ = coordinate();
                if (!doc.O.empty() && chance(0.8)) {
                    const ROutline& o = doc.O[pick(int(doc.O.size()))];
                    islandX_ = 0.25 * std::floor(o.x * 4.0);
                    islandY_ = 0.25 * std::floor(o.y * 4.0);
                }
            }
            return addPointAt(islandX_ + ox[step], islandY_ + oy[step]);
        }
        const int n = int(doc.P.size());
        if (n < 3) return false;
        if (step < 6) return addSegmentBetween(n - 3 + (step - 3), n - 3 + (step - 2) % 3);
        return addSegment(n - 1 - pick(3));
    }

    bool addSegment(int from = -1)
    {
        if (doc.P.size() < 2) return false;
        // Mostly a near neighbour, so that faces close often.
        const int a = from >= 0 ? from : pick(int(doc.P.size()));
        std::vector<std::pair<double, int>> near;
        for (std::size_t i = 0; i < doc.P.size(); ++i)
            near.push_back({std::hypot(doc.P[i].x - doc.P[a].x, doc.P[i].y - doc.P[a].y), int(i)});
        std::sort(near.begin(), near.end());
        const int b = chance(0.8) ? near[1 + pick(std::min<int>(4, int(near.size()) - 1))].second
                                  : pick(int(doc.P.size()));
        return addSegmentBetween(a, b);
    }

    bool addSegmentBetween(int a, int b)
    {
        if (a == b || isConnect(doc, a, b) >= 0) return false;
        RSegment s;
        s.start = a;
        s.end = b;
        s.type = chance(0.4) ? 1 : 0;
        s.division = 1 + pick(4);
        s.bias = std::uniform_real_distribution<double>(-0.6, 0.6)(rng_);
        s.region = pick(3);
        const double half = 0.5 * std::hypot(doc.P[b].x - doc.P[a].x, doc.P[b].y - doc.P[a].y);
        const double u = std::uniform_real_distribution<double>(0.0, 1.0)(rng_);
        if (u < 0.55)
            s.radius = 0.0;
        else if (u < 0.9)
            s.radius = (chance(0.5) ? 1 : -1) * half * (1.0 + 3.0 * u);  // an arc
        else
            s.radius = (chance(0.5) ? 1 : -1) * half * 0.5;  // short: straight
        segmentHandle(doc.P[a].x, doc.P[a].y, doc.P[b].x, doc.P[b].y, s.radius, s.hx, s.hy);
        s.selected = 1;
        if (s.type == 1) {
            for (int end : {a, b}) {
                int n = 0, nOutline = 0;
                countConnection(doc, end, n, nOutline);
                if (nOutline >= 2) return false;
            }
        }
        if (!SegmentTotalCheck(doc, s, -1)) return false;
        undo.PushFU(doc);
        quav::testing::addSegment(doc, s);
        NewConnection(doc, a, b, 0);
        return true;
    }

    bool deleteSegment()
    {
        if (doc.S.empty()) return false;
        undo.PushFU(doc);
        // Half of the time a bridge, when some outline walks along both sides of one.
        std::vector<int> bridges;
        for (const ROutline& o : doc.O)
            for (int e : o.segs)
                if (std::count(o.segs.begin(), o.segs.end(), e) == 2) bridges.push_back(e);
        const int sg = !bridges.empty() && chance(0.5) ? bridges[pick(int(bridges.size()))]
                                                      : pick(int(doc.S.size()));
        quav::deleteSegment(doc, sg);
        return true;
    }

    bool deletePoint()
    {
        if (doc.P.empty()) return false;
        undo.PushFU(doc);
        const int p = pick(int(doc.P.size()));
        while (!doc.P[p].segs.empty()) quav::deleteSegment(doc, doc.P[p].segs.back());
        quav::deletePoint(doc, p);
        return true;
    }

    void refit() { updateScaleData(doc, view_); }

    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    bool chance(double p) { return std::uniform_real_distribution<double>(0.0, 1.0)(rng_) < p; }

private:
    // Coordinates on a coarse lattice, so that collinear points, T-junctions and points on
    // segments come up often.
    double coordinate() { return 0.5 * std::uniform_int_distribution<int>(0, 16)(rng_); }

    std::mt19937 rng_;
    double islandX_ = 0.0, islandY_ = 0.0;
    RCoord view_{800, 600};
};

// Every side of a segment belongs to at most one outline: an outline running clockwise
// (positive area) has its face on the right of each step, otherwise on the left.
std::string sideFault(const Document& doc)
{
    std::set<std::pair<int, bool>> claimed;
    for (std::size_t o = 0; o < doc.O.size(); ++o) {
        const ROutline& ol = doc.O[o];
        if (ol.area == 0.0) return "outline " + std::to_string(o) + " has no area";
        int v = loopStartPoint(doc, ol.segs);
        for (int e : ol.segs) {
            const bool forward = doc.S[e].start == v;
            const bool rightOfStartToEnd = forward == (ol.area > 0.0);
            if (!claimed.insert({e, rightOfStartToEnd}).second)
                return "a side of segment " + std::to_string(e) + " claimed twice";
            v = forward ? doc.S[e].end : doc.S[e].start;
        }
    }
    return {};
}

int components(const Document& doc)
{
    std::vector<int> parent(doc.P.size());
    for (std::size_t i = 0; i < parent.size(); ++i) parent[i] = int(i);
    auto find = [&](int i) {
        while (parent[i] != i) i = parent[i] = parent[parent[i]];
        return i;
    };
    int count = int(doc.P.size());
    for (const RSegment& s : doc.S) {
        const int a = find(s.start), b = find(s.end);
        if (a != b) {
            parent[a] = b;
            --count;
        }
    }
    return count;
}

// The figure in a few lines, for the message of a failed check.
std::string describe(const Document& doc)
{
    std::string out;
    char line[160];
    for (std::size_t i = 0; i < doc.P.size(); ++i) {
        std::snprintf(line, sizeof line, "\nP%zu (%g, %g) group %d", i, doc.P[i].x, doc.P[i].y, doc.P[i].group);
        out += line;
    }
    for (std::size_t i = 0; i < doc.S.size(); ++i) {
        const RSegment& s = doc.S[i];
        std::snprintf(line, sizeof line, "\nS%zu %d-%d radius %g division %d bias %g", i, s.start, s.end, s.radius,
                      s.division, s.bias);
        out += line;
    }
    for (std::size_t i = 0; i < doc.O.size(); ++i) {
        std::snprintf(line, sizeof line, "\nO%zu area %g:", i, doc.O[i].area);
        out += line;
        for (int e : doc.O[i].segs) out += " " + std::to_string(e);
    }
    return out;
}

void expectConsistent(const Document& doc, const std::string& step)
{
    ASSERT_EQ(figureFault(doc), "") << step << describe(doc);
    ASSERT_EQ(sideFault(doc), "") << step << describe(doc);
    // Every bounded face of every connected part has exactly one outline: their number is
    // the cycle rank of the drawing.
    ASSERT_EQ(int(doc.O.size()), int(doc.S.size()) - int(doc.P.size()) + components(doc)) << step << describe(doc);
    for (std::size_t o = 0; o < doc.O.size(); ++o)
        ASSERT_NEAR(doc.O[o].area, loopArea(doc, doc.O[o].segs), 1e-9) << step << " outline " << o;
}

Document figureOf(const Document& doc)
{
    Document f;
    f.P = doc.P;
    f.S = doc.S;
    f.O = doc.O;
    f.path = doc.path;
    f.nGroup = doc.nGroup;
    return f;
}

class RandomFigures : public ::testing::TestWithParam<unsigned> {};

TEST_P(RandomFigures, KeepTheirInvariantsAndUndoExactly)
{
    RecordingSink sink;
    Editor ed(GetParam());
    std::vector<Document> history{figureOf(ed.doc)};  // figures after each step
    int edits = 0;

    auto afterEdit = [&](const std::string& what) {
        ed.refit();
        ++edits;
        const std::string step = "step " + std::to_string(edits) + " (" + what + ")";
        for (const std::string& m : sink.messages) ASSERT_NE(m, "Please contact QUAV support.") << step;
        sink.messages.clear();
        expectConsistent(ed.doc, step);
        if (::testing::Test::HasFatalFailure()) return;
        // Undo and redo this step.
        const Document after = figureOf(ed.doc);
        ASSERT_TRUE(ed.undo.UndoFU(ed.doc)) << step;
        ASSERT_TRUE(sameFigure(ed.doc, history.back())) << step << ": undo";
        ASSERT_TRUE(ed.undo.RedoFU(ed.doc)) << step;
        ASSERT_TRUE(sameFigure(ed.doc, after)) << step << ": redo";
        history.push_back(after);
        // Now and then walk further back and forth through the ring.
        if (ed.chance(0.05)) {
            const int depth = 1 + ed.pick(std::min<int>(28, int(history.size()) - 1));
            for (int k = 1; k <= depth; ++k) {
                ASSERT_TRUE(ed.undo.UndoFU(ed.doc)) << step;
                ASSERT_TRUE(sameFigure(ed.doc, history[history.size() - 1 - k])) << step << ": undo " << k;
            }
            for (int k = depth - 1; k >= 0; --k) {
                ASSERT_TRUE(ed.undo.RedoFU(ed.doc)) << step;
                ASSERT_TRUE(sameFigure(ed.doc, history[history.size() - 1 - k])) << step << ": redo " << k;
            }
            EXPECT_FALSE(ed.undo.RedoFU(ed.doc));
        }
    };

    for (int i = 0; i < 500 && !HasFatalFailure(); ++i) {
        const bool crowded = ed.doc.P.size() > 24;
        const bool building = i < 250;
        const double u = ed.pick(100) / 100.0;
        if (u < 0.04) {
            for (int step = 0; step < 7 && !HasFatalFailure(); ++step)
                if (ed.addIsland(step)) afterEdit("island " + std::to_string(step));
        } else if (u < (crowded ? 0.07 : 0.3)) {
            if (ed.addPoint()) afterEdit("add point");
        } else if (u < (building ? 0.95 : 0.75)) {
            for (int tries = 0; tries < 10; ++tries)
                if (ed.addSegment()) {
                    afterEdit("add segment");
                    break;
                }
        } else if (u < (building ? 0.98 : 0.9)) {
            if (ed.deleteSegment()) afterEdit("delete segment");
        } else {
            if (ed.deletePoint()) afterEdit("delete point");
        }
        sink.messages.clear();
    }
    // Tear the rest down in random order.
    while (!HasFatalFailure() && !(ed.doc.P.empty() && ed.doc.S.empty())) {
        if (!ed.doc.S.empty() && ed.chance(0.6)) {
            if (ed.deleteSegment()) afterEdit("tear down segment");
        } else if (ed.deletePoint()) {
            afterEdit("tear down point");
        }
    }
    EXPECT_TRUE(ed.doc.O.empty());
    EXPECT_GT(edits, 150);
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomFigures, ::testing::Values(1u, 2u, 3u, 4u, 6u, 7u));

}  // namespace
