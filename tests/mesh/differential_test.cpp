// The indexed mesher against the plain-scan transcription, on random figures.
#include <gtest/gtest.h>

#include <random>

#include "tests/support/recordingsink.h"
#include "figures.h"
#include "mesh/kernel.h"
#include "mesh/paths.h"
#include "mesh/roughmesh.h"
#include "mesh_checker.h"
#include "reference_mesher.h"

namespace quav {
namespace {

void expectSameMesh(const Document& a, const Document& b)
{
    ASSERT_EQ(a.GP.size(), b.GP.size());
    for (std::size_t i = 0; i < a.GP.size(); ++i) {
        const RGridPoint &p = a.GP[i], &q = b.GP[i];
        ASSERT_TRUE(p.x == q.x && p.y == q.y && p.kind == q.kind && p.source == q.source &&
                    p.attribute == q.attribute && p.selected == q.selected)
            << "grid point " << i;
    }
    ASSERT_EQ(a.CT.size(), b.CT.size());
    for (std::size_t t = 0; t < a.CT.size(); ++t) {
        const RCellTriangle &r = a.CT[t], &s = b.CT[t];
        bool same = r.key == s.key && r.worstEdge == s.worstEdge && r.orient == s.orient && r.marker == s.marker;
        for (int k = 0; k < 3; ++k)
            same = same && r.v[k] == s.v[k] && r.nbr[k] == s.nbr[k] && r.apex[k] == s.apex[k] && r.seg[k] == s.seg[k];
        ASSERT_TRUE(same) << "triangle " << t;
    }
    ASSERT_EQ(a.Integ1.size(), b.Integ1.size());
    for (std::size_t i = 0; i < a.Integ1.size(); ++i) {
        EXPECT_EQ(a.Integ1[i].name, b.Integ1[i].name);
        EXPECT_EQ(a.Integ1[i].items, b.Integ1[i].items);
    }
}

// `faults`: what CheckPath finds; the rough meshes are made and compared all the same.
void expectSameAsPlainScans(Document doc, int faults = 0)
{
    MeshContext mc;
    mc.verifyLocation = true;
    ASSERT_EQ(CheckPath(doc, mc), faults);
    Document ref = doc;
    reference::State st;
    st.FixP = mc.FixP;
    ASSERT_TRUE(reference::roughMesh(ref, st));
    ASSERT_EQ(roughMesh(doc, mc).status, MeshStatus::Done);
    expectSameMesh(doc, ref);
    EXPECT_EQ(mc.DisCTidx.ordered(), st.DisCTidx);
    for (auto& f : testing::checkMesh(doc, &mc, {})) ADD_FAILURE() << f;
}

TEST(Differential, FiguresWithCollinearAndSharedBoundaryPoints)
{
    {
        SCOPED_TRACE("a rectangle of many collinear points");
        expectSameAsPlainScans(testing::polygon({0, 5, 5, 0}, {0, 0, 2, 2}, {40, 16, 40, 16}));
    }
    {
        SCOPED_TRACE("an L shape");
        expectSameAsPlainScans(testing::polygon({0, 4, 4, 2, 2, 0}, {0, 0, 2, 2, 4, 4}, {8, 4, 4, 4, 4, 8}));
    }
    {
        // An inner border, first in S, ends at the middle division point of the bottom side:
        // the side reuses that grid point, so the paths' chains are not all their own points
        // and the outer triangles are found by the direct test. (The closed-path check
        // counts the T-junction as a crossing.)
        SCOPED_TRACE("a T-junction at a division point");
        testing::FigureBuilder f;
        const int p = f.point(0.5, 0.3), q = f.point(0.5, 0.0);
        f.segment(p, q, 1, 0, 0, 0);
        const int a = f.point(0, 0), b = f.point(1, 0), c = f.point(1, 1), d = f.point(0, 1);
        f.segment(a, b, 2);
        f.segment(b, c, 4);
        f.segment(c, d, 4);
        f.segment(d, a, 4);
        expectSameAsPlainScans(f.finish(), 1);
    }
    {
        // Thin triangles of three arc points, and the arc's last point computed a decimal
        // pi's 4e-10 away from its end point: the winding shortcut must agree with the
        // angle sums there too.
        SCOPED_TRACE("a finely divided half disc");
        testing::FigureBuilder f;
        const int a = f.point(1, 0), b = f.point(-1, 0);
        f.segment(a, b, 400, 1.0);
        f.segment(b, a, 12);
        expectSameAsPlainScans(f.finish());
    }
}

TEST(Differential, RoughMeshOfRandomFiguresMatchesThePlainScans)
{
    testing::RecordingSink sink;
    std::mt19937 rng(20240611);
    int meshed = 0;
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Document doc = testing::randomFigure(rng);
        MeshContext mc;
        mc.verifyLocation = round % 4 == 0;
        if (CheckPath(doc, mc) != 0) continue;
        Document ref = doc;
        reference::State st;
        st.FixP = mc.FixP;
        const bool refOk = reference::roughMesh(ref, st);
        const MeshOutcome out = roughMesh(doc, mc);
        ASSERT_EQ(out.status == MeshStatus::Done, refOk) << out.message;
        if (!refOk) continue;
        ++meshed;
        expectSameMesh(doc, ref);
        EXPECT_EQ(mc.DisCTidx.ordered(), st.DisCTidx);
        EXPECT_EQ(mc.divmax, st.divmax);
        EXPECT_EQ(mc.divmin, st.divmin);
        for (auto& f : testing::checkMesh(doc, &mc, {})) ADD_FAILURE() << f;
    }
    EXPECT_GT(meshed, 40);
    setMessageSink(nullptr);
}

}  // namespace
}  // namespace quav
