// The mesh job on figures a user can draw: unequal divisions, thin rectangles, sharp and
// blunt quadrilaterals, biased divisions and arcs, under every refinement choice. Each
// mesh must be sound and well shaped, and of a size the divisions ask for.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <ctime>
#include <functional>
#include <random>

#include "figures.h"
#include "geometry/predicates.h"
#include "mesh/meshjob.h"
#include "mesh/paths.h"
#include "mesh/quality.h"
#include "mesh/soundness.h"
#include "mesh_checker.h"
#include "recorders.h"

namespace quav {
namespace {

using testing::FigureBuilder;

struct Side {
    int division = 1;
    double bias = 0.0;
    double radius = 0.0;
    std::string tag = {};
};

// The closed polygon through the corners, side i from corner i to corner i + 1.
Document loop(const std::vector<std::pair<double, double>>& corners, const std::vector<Side>& sides)
{
    FigureBuilder f;
    for (auto [x, y] : corners) f.point(x, y);
    const int n = static_cast<int>(corners.size());
    for (int i = 0; i < n; ++i)
        f.segment(i, (i + 1) % n, sides[i].division, sides[i].radius, sides[i].bias, 1, 0, sides[i].tag);
    Document doc = f.finish();
    testing::buildOutlines(doc);
    return doc;
}

Document square(int a, int b, int c, int d)
{
    return loop({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{a}, {b}, {c}, {d}});
}

// The angle at figure point p between segments s and t, in degrees (their first chords).
double cornerAngle(const Document& doc, int p, int s, int t)
{
    std::vector<Point2> a, b;
    segmentChordPoints(doc, doc.S[s], doc.S[s].start == p, a);
    segmentChordPoints(doc, doc.S[t], doc.S[t].start == p, b);
    if (a.size() < 2 || b.size() < 2) return 180.0;
    const double ux = a[1].x - a[0].x, uy = a[1].y - a[0].y, vx = b[1].x - b[0].x, vy = b[1].y - b[0].y;
    return std::atan2(std::fabs(ux * vy - uy * vx), ux * vx + uy * vy) * 180.0 / M_PI;
}

// Whether triangle t lies in a corner of the figure sharper than 60 degrees: at least two
// of its corners lie on the corner's two segments, one on each, and its smallest angle is
// at least half the figure corner's.
bool inASharpCorner(const Document& doc, int t, double smallest)
{
    const RCellTriangle& r = doc.CT[t];
    for (int p = 0; p < static_cast<int>(doc.P.size()); ++p) {
        const std::vector<int>& segs = doc.P[p].segs;
        for (std::size_t i = 0; i < segs.size(); ++i)
            for (std::size_t j = i + 1; j < segs.size(); ++j) {
                const double angle = cornerAngle(doc, p, segs[i], segs[j]);
                if (angle >= 60.0) continue;
                int onFirst = 0, onSecond = 0, onEither = 0;
                for (int v : r.v) {
                    const bool a = isOnSegment(doc, doc.S[segs[i]], doc.GP[v].x, doc.GP[v].y);
                    const bool b = isOnSegment(doc, doc.S[segs[j]], doc.GP[v].x, doc.GP[v].y);
                    onFirst += a, onSecond += b, onEither += a || b;
                }
                if (onFirst > 0 && onSecond > 0 && onEither >= 2 && smallest >= 0.5 * angle) return true;
            }
    }
    return false;
}

struct FigureCase {
    const char* name;
    std::function<Document()> build;
};

// The grid points the divisions ask for at most: a uniform mesh at the coarsest boundary
// spacing over the figure's area, plus a mesh graded from the finest spacing to the
// coarsest (some ten points per boundary point and halving of the spacing).
double sizeBound(const Document& doc)
{
    std::vector<Point2> pts;
    double finest = 1e300, coarsest = 0.0, boundary = 0.0, area = 0.0;
    for (const RSegment& s : doc.S) {
        segmentDivisionPoints(doc, s, true, pts);
        pts.back() = {doc.P[s.end].x, doc.P[s.end].y};
        for (std::size_t j = 1; j < pts.size(); ++j) {
            const double h = std::hypot(pts[j].x - pts[j - 1].x, pts[j].y - pts[j - 1].y);
            finest = std::min(finest, h), coarsest = std::max(coarsest, h);
            area += 0.5 * (pts[j - 1].x * pts[j].y - pts[j].x * pts[j - 1].y);
        }
        boundary += static_cast<double>(pts.size() - 1);
    }
    return 2.0 * std::fabs(area) / (0.866 * coarsest * coarsest) + 10.0 * boundary * (1.0 + std::log2(coarsest / finest));
}

// No interior point lies within the coincidence tolerance of a segment.
void expectClearOfTheSegments(const Document& doc)
{
    for (std::size_t i = 3; i < doc.GP.size(); ++i) {
        const RGridPoint& p = doc.GP[i];
        if (p.kind == 2) continue;
        for (std::size_t s = 0; s < doc.S.size(); ++s)
            ASSERT_FALSE(isOnSegment(doc, doc.S[s], p.x, p.y)) << "grid point " << i << " on segment " << s;
    }
}

TEST(MeshQuality, SoundWellShapedMeshesOnFiguresAUserCanDraw)
{
    const FigureCase cases[] = {
        {"square 10/10/10/2", [] { return square(10, 10, 10, 2); }},
        {"square 40/20/2/3", [] { return square(40, 20, 2, 3); }},
        {"square 400/1/1/1", [] { return square(400, 1, 1, 1); }},
        {"rectangle 100 x 1, 100/1/100/1", [] { return loop({{0, 0}, {100, 0}, {100, 1}, {0, 1}}, {{100}, {1}, {100}, {1}}); }},
        {"rectangle 1 x 0.01, 10/1/10/1", [] { return loop({{0, 0}, {1, 0}, {1, 0.01}, {0, 0.01}}, {{10}, {1}, {10}, {1}}); }},
        {"quadrilateral (0,0) (1e4,0) (1,1) (0,1)",
         [] { return loop({{0, 0}, {1e4, 0}, {1, 1}, {0, 1}}, {{10}, {10}, {10}, {10}}); }},
        {"corner moved to (100, 0)", [] { return loop({{0, 0}, {100, 0}, {1, 1}, {0, 1}}, {{10}, {10}, {10}, {10}}); }},
        {"a 30-degree corner", [] { return loop({{0, 0}, {2, 0}, {0.2 * std::sqrt(3.0) * 5, 1}}, {{8}, {5}, {12}}); }},
        {"biased divisions", [] { return loop({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{10, 0.9}, {10, -0.5}, {10, 0.5}, {10, -0.9}}); }},
        {"disc of four arcs", [] {
             return loop({{1, 0}, {0, 1}, {-1, 0}, {0, -1}}, {{6, 0, -1}, {6, 0, -1}, {6, 0, -1}, {6, 0, -1}});
         }},
        {"half disc, arc against a divided diameter",
         [] { return loop({{-1, 0}, {1, 0}}, {{3}, {24, 0.0, -1.0}}); }},
    };
    testing::RecordingSink quiet;
    // Processor time of this test process, not the wall clock: a loaded machine (ctest -j,
    // a build beside it) stretches the one but not the other. The mesher runs on this thread.
    const std::clock_t started = std::clock();
    for (const FigureCase& c : cases)
        for (const int meshType : {0, 1, 2}) {
            SCOPED_TRACE(std::string(c.name) + ", MESHTYPE " + std::to_string(meshType));
            Document doc = c.build();
            doc.g.MESHTYPE = meshType;
            const double bound = sizeBound(doc);
            const MeshOutcome out = meshFigure(doc, nullptr);
            ASSERT_EQ(out.status, MeshStatus::Done) << out.message;
            for (const std::string& f : testing::checkMesh(doc, nullptr, {})) ADD_FAILURE() << f;
            expectClearOfTheSegments(doc);
            for (int t = 0; t < static_cast<int>(doc.CT.size()); ++t) {
                const double smallest = smallestAngle(doc, t);
                if (smallest < kQualityAngle) {
                    EXPECT_TRUE(inASharpCorner(doc, t, smallest)) << "triangle " << t << ": " << smallest << " degrees";
                }
            }
            const MeshStats st = meshStats(doc);
            EXPECT_LE(static_cast<double>(st.nodes), bound);
        }
    // Under the sanitizers of the tests too.
    EXPECT_LT(static_cast<double>(std::clock() - started) / CLOCKS_PER_SEC, 10.0);
}

// Random star-shaped figures with arcs, holes, inner borders and fixed points, under every
// refinement: sound, and no angle below 20 degrees outside the figure's sharp corners.
TEST(MeshQuality, RandomFiguresMeshSoundly)
{
    testing::RecordingSink quiet;
    std::mt19937 rng(20240624);
    testing::RandomFigureOptions options;
    options.maxDivision = 12;
    int meshed = 0;
    for (int round = 0; round < 24; ++round) {
        Document figure = testing::randomFigure(rng, options);
        testing::buildOutlines(figure);
        for (const int meshType : {1, 2}) {
            SCOPED_TRACE("figure " + std::to_string(round) + ", MESHTYPE " + std::to_string(meshType));
            Document doc = figure;
            doc.g.MESHTYPE = meshType;
            const MeshOutcome out = meshFigure(doc, nullptr);
            if (out.status != MeshStatus::Done) {
                // Only the closed-path check may refuse these figures (an inner border or a
                // point that fell outside the outline).
                EXPECT_EQ(out.message.rfind("The figure cannot be meshed: ", 0), 0u) << out.message;
                continue;
            }
            ++meshed;
            for (const std::string& f : testing::checkMesh(doc, nullptr, {})) ADD_FAILURE() << f;
            expectClearOfTheSegments(doc);
            for (int t = 0; t < static_cast<int>(doc.CT.size()); ++t) {
                const double smallest = smallestAngle(doc, t);
                if (smallest < kQualityAngle) {
                    EXPECT_TRUE(inASharpCorner(doc, t, smallest)) << "triangle " << t << ": " << smallest << " degrees";
                }
            }
        }
    }
    EXPECT_GE(meshed, 36);
}

// A tagged side that the pass splits keeps one chain in its boundary table, point after
// point along the side.
TEST(MeshQuality, SplitSidesStayInTheirBoundaryTables)
{
    Document doc = loop({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{400}, {1, 0, 0, "wall"}, {1}, {1}});
    doc.g.MESHTYPE = 2;
    ASSERT_EQ(meshFigure(doc, nullptr).status, MeshStatus::Done);
    ASSERT_EQ(doc.Integ1.size(), 1u);
    const std::vector<int>& items = doc.Integ1[0].items;
    ASSERT_GT(items.size(), 2u);  // the side was split
    double y = -1.0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        ASSERT_GT(items[i], 2);
        const RGridPoint& p = doc.GP[items[i]];
        EXPECT_EQ(p.x, 1.0);
        EXPECT_GT(p.y, y);
        y = p.y;
        if (i == 0) continue;
        bool edge = false;
        for (const RCellTriangle& t : doc.CT)
            for (int k = 0; k < 3; ++k)
                edge = edge || (t.seg[k] == 1 && ((t.v[(k + 1) % 3] == items[i] && t.v[(k + 2) % 3] == items[i - 1]) ||
                                                  (t.v[(k + 2) % 3] == items[i] && t.v[(k + 1) % 3] == items[i - 1])));
        EXPECT_TRUE(edge) << "items " << i - 1 << " and " << i;
    }
    EXPECT_EQ(doc.GP[items.front()].y, 0.0);
    EXPECT_EQ(doc.GP[items.back()].y, 1.0);
}

TEST(MeshSoundness, RefusesTrianglesWithoutAreaAndPointsOnForeignSegments)
{
    const std::vector<std::pair<double, double>> corners = {{9, 9}, {9, 9}, {9, 9}};
    auto mesh = [&](std::vector<std::pair<double, double>> points, const std::vector<std::array<int, 3>>& tris) {
        points.insert(points.begin(), corners.begin(), corners.end());
        return testing::handMesh(points, tris);
    };
    struct Case {
        const char* name;
        Document doc;
        std::string fault;
    };
    std::vector<Case> cases;
    cases.push_back({"a sound triangle", mesh({{0, 0}, {1, 0}, {0.5, 1}}, {{3, 4, 5}}), ""});
    cases.push_back({"a triangle lower than the tolerance", mesh({{0, 0}, {1, 0}, {0.5, 0.9e-8}}, {{3, 4, 5}}),
                     "The mesh would hold a triangle without area near (0.5, 3e-09); change the divisions of the "
                     "segments there."});
    {
        Document doc = mesh({{0, 0}, {1, 0}, {0.5, 1}}, {{3, 4, 5}});
        doc.CT[0].orient = -doc.CT[0].orient;
        cases.push_back({"a triangle turning against its flag", doc,
                         "The mesh would hold a triangle without area near (0.5, 0.333333); change the divisions of "
                         "the segments there."});
    }
    {
        // A boundary edge on segment 2 and, in another triangle, a point just below it.
        Document doc = mesh({{0, 0}, {1, 0}, {0.5, 1}, {0.5, -0.5e-8}, {0.4, -1}, {0.6, -1}}, {{3, 4, 5}, {6, 7, 8}});
        doc.CT[0].seg[2] = 2;
        cases.push_back({"a point on a segment it is not a point of", doc,
                         "A grid point at (0.5, -5e-09) would lie on segment 2 without being one of its points; "
                         "change the divisions of the segments there."});
    }
    for (const Case& c : cases) EXPECT_EQ(meshSoundnessFault(c.doc), c.fault) << c.name;
}

// A mesh the job cannot make soundly is refused: the mesh is dropped, mesh_phase is 1 and
// the reason is given.
TEST(MeshSoundness, TheJobRefusesAFigureItCannotMeshSoundly)
{
    // A triangle whose apex lies within the tolerance of its base's line.
    FigureBuilder f;
    const int a = f.point(0, 0), b = f.point(1, 0), c = f.point(0.5, 0.5e-8);
    f.segment(a, b);
    f.segment(b, c);
    f.segment(c, a);
    Document doc = f.finish();
    testing::buildOutlines(doc);
    for (const int meshType : {0, 3}) {
        doc.g.MESHTYPE = meshType;
        doc.mesh_phase = 1;
        testing::RecordingSink sink;
        const MeshOutcome out = meshFigure(doc, nullptr);
        EXPECT_EQ(out.status, MeshStatus::Failed);
        EXPECT_FALSE(out.message.empty());
        EXPECT_TRUE(doc.GP.empty());
        EXPECT_TRUE(doc.CT.empty());
        EXPECT_EQ(doc.mesh_phase, 1);
    }
}

}  // namespace
}  // namespace quav
