#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "figures.h"
#include "mesh/paths.h"

namespace quav {
namespace {

using testing::FigureBuilder;

// Points 0..3 at the corners of [x0, x1] x [y0, y1], joined in order by four segments.
void square(FigureBuilder& f, double x0, double y0, double x1, double y1, int type = 1)
{
    const int a = f.point(x0, y0), b = f.point(x1, y0), c = f.point(x1, y1), d = f.point(x0, y1);
    f.segment(a, b, 1, 0, 0, type);
    f.segment(b, c, 1, 0, 0, type);
    f.segment(c, d, 1, 0, 0, type);
    f.segment(d, a, 1, 0, 0, type);
}

std::vector<int> selectedPoints(const Document& doc)
{
    std::vector<int> out;
    for (int i = 0; i < static_cast<int>(doc.P.size()); ++i)
        if (doc.P[i].selected) out.push_back(i);
    return out;
}

std::vector<int> selectedSegments(const Document& doc)
{
    std::vector<int> out;
    for (int i = 0; i < static_cast<int>(doc.S.size()); ++i)
        if (doc.S[i].selected) out.push_back(i);
    return out;
}

struct PathCase {
    const char* name;
    std::function<void(FigureBuilder&)> build;
    int faults;
    std::vector<std::vector<int>> paths;
    std::vector<int> fixP;
    std::vector<int> selectedP;
    std::vector<int> selectedS;
};

TEST(CheckPath, CountsFaultsSelectsThemAndCollectsInnerPoints)
{
    const PathCase cases[] = {
        {"no segment, one isolated point", [](FigureBuilder& f) { f.point(0, 0); }, 2, {}, {}, {0}, {}},
        {"a closed square", [](FigureBuilder& f) { square(f, 0, 0, 1, 1); }, 0, {{0, 1, 2, 3}}, {}, {}, {}},
        {"an isolated point inside", [](FigureBuilder& f) { square(f, 0, 0, 1, 1); f.point(0.5, 0.5); },
         0, {{0, 1, 2, 3}}, {4}, {}, {}},
        {"an isolated point inside a hole",
         [](FigureBuilder& f) { square(f, 0, 0, 4, 4); square(f, 1, 1, 3, 3); f.point(2, 2); f.point(0.5, 0.5); },
         1, {{0, 1, 2, 3}, {4, 5, 6, 7}}, {9}, {8}, {}},
        {"a chain that does not close",
         [](FigureBuilder& f) {
             const int a = f.point(0, 0), b = f.point(1, 0), c = f.point(1, 1);
             f.segment(a, b);
             f.segment(b, c);
         },
         1, {}, {}, {0, 2}, {}},
        {"an inner border outside the domain",
         [](FigureBuilder& f) {
             square(f, 0, 0, 1, 1);
             const int p = f.point(0.2, 0.5), q = f.point(0.8, 0.5), r = f.point(2, 0), s = f.point(3, 0);
             f.segment(p, q, 1, 0, 0, 0);
             f.segment(r, s, 1, 0, 0, 0);
         },
         1, {{0, 1, 2, 3}}, {}, {}, {5}},
        {"two loops touching at their first point close one by one",
         [](FigureBuilder& f) {
             const int o = f.point(0, 0), a = f.point(1, 0), b = f.point(0, 1), c = f.point(-1, 0), d = f.point(0, -1);
             f.segment(o, a);
             f.segment(a, b);
             f.segment(b, o);
             f.segment(o, c);
             f.segment(c, d);
             f.segment(d, o);
         },
         0, {{0, 1, 2}, {3, 4, 5}}, {}, {}, {}},
        {"a walk that can only repeat itself is a fault",
         [](FigureBuilder& f) {
             // A spur e-b hanging off the loop a-b-c-d; at b the walk always turns into
             // the loop, so a walk started on the spur circles the loop for ever.
             const int a = f.point(0, 0), b = f.point(1, 0), c = f.point(1, 1), d = f.point(0, 1), e = f.point(2, -1);
             f.segment(e, b);  // 0
             f.segment(b, c);  // 1
             f.segment(c, d);  // 2
             f.segment(d, a);  // 3
             f.segment(a, b);  // 4
             f.doc().P[b].segs = {1, 4, 0};
         },
         1, {}, {}, {3, 4}, {}},  // the walk's first point and the point where it was stopped
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FigureBuilder f;
        c.build(f);
        Document& doc = f.finish();
        doc.P[0].selected = 1;  // cleared first
        MeshContext mc;
        mc.FixP = {99};
        EXPECT_EQ(CheckPath(doc, mc), c.faults);
        std::vector<std::vector<int>> paths;
        for (const RPath& p : doc.path) paths.push_back(p.segs);
        EXPECT_EQ(paths, c.paths);
        EXPECT_EQ(mc.FixP, c.fixP);
        EXPECT_EQ(selectedPoints(doc), c.selectedP);
        EXPECT_EQ(selectedSegments(doc), c.selectedS);
    }
}

// Figures the editor cannot make, as a file may bring them: each is refused with its
// first fault described and the segments concerned selected, without a crash or a
// computation that does not end.
TEST(CheckPath, RefusesFiguresTheMesherCannotMesh)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        std::function<void(FigureBuilder&)> build;
        int faults;
        std::string first;
        std::vector<int> selectedS;
    } cases[] = {
        {"a bias of 1", [](FigureBuilder& f) { square(f, 0, 0, 1, 1); f.doc().S[1].bias = 1.0; },
         1, "segment 1 has a bias outside (-1, 1)", {1}},
        {"a bias of -1 and one that is no number",
         [nan](FigureBuilder& f) {
             square(f, 0, 0, 1, 1);
             f.doc().S[0].bias = -1.0;
             f.doc().S[2].bias = nan;
         },
         2, "segment 0 has a bias outside (-1, 1)", {0, 2}},
        {"a negative division", [](FigureBuilder& f) { square(f, 0, 0, 1, 1); f.doc().S[3].division = -2; },
         1, "segment 3 has a negative division", {3}},
        {"an arc whose radius makes no arc",
         [](FigureBuilder& f) {
             square(f, 0, 0, 1, 1);
             f.doc().S[2].radius = 1e6;
             f.doc().S[2].division = 4;
         },
         1, "segment 2 is an arc that does not reach its end point: its radius is too large", {2}},
        {"an arc whose circle lies past the range that meshes",
         [](FigureBuilder& f) {
             square(f, 0, 0, 1, 1);
             f.doc().S[2].radius = 1e12;
             f.doc().S[2].division = 4;
         },
         1,
         "The figure lies too far from the origin for its size to be meshed: its points reach 2e+12 from the "
         "origin, more than 1e+07 times its size (1 across). Move it within 1e+07 times its size of the origin.",
         {2}},
        {"division points that coincide, past the range that meshes",
         [](FigureBuilder& f) {
             square(f, 0, 0, 1, 1);
             f.doc().S[0].division = 10;
             f.doc().S[0].bias = 1.0 - 1e-10;
         },
         1,
         "The figure lies too far from the origin for its finest division to be meshed: its points reach 1 from "
         "the origin, more than 1e+09 times the finest spacing of its division points (5.55556e-12). Move it "
         "within 1e+09 times that spacing of the origin, or divide its segments more coarsely.",
         {0}},
        {"division points at a few tolerances (bias 0.999999)",
         [](FigureBuilder& f) {
             square(f, 0, 0, 1, 1);
             f.doc().S[2].division = 10;
             f.doc().S[2].bias = 0.999999;
         },
         1, "segment 2 has division points too close together (lower its bias or its division)", {2}},
        {"too many boundary points", [](FigureBuilder& f) { square(f, 0, 0, 1, 1); f.doc().S[0].division = 3000000; },
         1, "the figure asks for more than 2000000 boundary points", {}},
        {"a self-crossing outline",
         [](FigureBuilder& f) {
             const int a = f.point(0, 0), b = f.point(1, 1), c = f.point(1, 0), d = f.point(0, 1);
             f.segment(a, b);
             f.segment(b, c);
             f.segment(c, d);
             f.segment(d, a);
         },
         1, "segment 0 crosses segment 2", {0, 2}},
        {"an arc crossing a straight side",
         [](FigureBuilder& f) {
             square(f, 0, 0, 1, 1);
             // A half circle below the chord from (0.3, 0.1) to (0.7, 0.1), down to y = -0.1;
             // its handle lies outside the square too.
             f.segment(f.point(0.3, 0.1), f.point(0.7, 0.1), 6, -0.2, 0.0, 0);
         },
         2, "segment 0 crosses segment 4", {0, 4}},
        {"a point list naming a segment that does not end there",
         [](FigureBuilder& f) {
             square(f, 0, 0, 1, 1);
             f.doc().P[1].segs = {2, 1};  // segment 2 joins points 2 and 3
         },
         1, "point 1 ends an outline that does not close", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FigureBuilder f;
        c.build(f);
        Document& doc = f.finish();
        MeshContext mc;
        std::string first = "stale";
        EXPECT_EQ(CheckPath(doc, mc, &first), c.faults);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(selectedSegments(doc), c.selectedS);
    }
}

// A lone point far to the right of a unit square of ten divisions a side, the figure's
// tolerance fitted to it as the view does: the point lies outside the domain whatever the
// tolerance, so it is the fault named and selected, alone, at every distance within the
// absolute bound: not the spacing of the square's division points that it drags past the
// tolerance (at 1e5 the square's 0.1 meets the finest spacing of 100 tolerances), nor the
// bound of the finest spacing that it passes from 1e8 on. Past the absolute bound, that
// bound is named, with the point that passes it selected.
TEST(CheckPath, AFarPointIsTheFaultNotTheSpacingItCauses)
{
    const std::string outside = "point 4 lies outside the domain";
    const std::string pastOrigin = "The figure lies too far from the origin to be meshed";
    const struct {
        double x, y;
        const std::string& first;  // the start of the first fault's description
    } cases[] = {
        {1e3, 0.5, outside},  {1e4, 0.5, outside},  {1e5, 0.5, outside},  {1e7, 0.5, outside},
        {0.5, -1e6, outside}, {-1e8, 0.2, outside}, {1e9, 0.5, outside},  {1e20, 0.5, outside},
        {0.5, 1e30, outside}, {1e31, 0.5, pastOrigin},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("point at " + std::to_string(c.x) + ", " + std::to_string(c.y));
        FigureBuilder f;
        const int a = f.point(0, 0), b = f.point(1, 0), d = f.point(1, 1), e = f.point(0, 1);
        for (const auto& [from, to] : {std::pair{a, b}, {b, d}, {d, e}, {e, a}}) f.segment(from, to, 10);
        f.point(c.x, c.y);
        Document& doc = f.finish();
        MeshContext mc;
        std::string first;
        EXPECT_EQ(CheckPath(doc, mc, &first), 1);
        EXPECT_EQ(first.rfind(c.first, 0), 0u) << first;
        EXPECT_EQ(selectedPoints(doc), std::vector<int>{4});
        EXPECT_EQ(selectedSegments(doc), std::vector<int>{});
    }
}

TEST(CheckPath, OneDimensionalFiguresMustBeOneGroup)
{
    FigureBuilder f;
    const int a = f.point(0, 0), b = f.point(1, 0), c = f.point(2, 0);
    f.segment(a, b);
    Document& doc = f.finish();
    doc.g.PARMY = 0;
    doc.P[b].group = doc.P[a].group;
    doc.path = {RPath{}};
    MeshContext mc;
    mc.FixP = {7};
    EXPECT_EQ(CheckPath(doc, mc), 1);
    EXPECT_EQ(selectedPoints(doc), std::vector<int>{c});
    EXPECT_EQ(doc.path.size(), 1u);  // untouched
    EXPECT_EQ(mc.FixP, std::vector<int>{7});
    doc.P[c].group = doc.P[a].group;
    EXPECT_EQ(CheckPath(doc, mc), 0);
}

TEST(EnclosePath, CountsThePathsAroundAPosition)
{
    FigureBuilder f;
    square(f, 0, 0, 4, 4);
    square(f, 1, 1, 3, 3);
    // A third path: the square [5, 6] x [0, 1] whose top is a half circle of four divisions.
    const int a = f.point(5, 0), b = f.point(6, 0), c = f.point(6, 1), d = f.point(5, 1);
    f.segment(a, b);
    f.segment(b, c);
    f.segment(c, d, 4, -0.5);  // half circle above the chord, centre (5.5, 1)
    f.segment(d, a);
    Document& doc = f.finish();
    MeshContext mc;
    ASSERT_EQ(CheckPath(doc, mc), 0);
    ASSERT_EQ(doc.path.size(), 3u);
    struct Case {
        const char* name;
        double x, y;
        int count;
    } cases[] = {
        {"in the ring", 0.5, 0.5, 1},
        {"in the hole", 2, 2, 2},
        {"outside", -1, 2, 0},
        {"at a corner of the outer path", 0, 0, 0},
        {"under the arc's top division point", 5.5, 1.45, 1},
        {"inside the circle, outside its chords", 5.07, 1.22, 0},
    };
    for (const auto& row : cases) EXPECT_EQ(enclosePath(doc, row.x, row.y), row.count) << row.name;
}

}  // namespace
}  // namespace quav
