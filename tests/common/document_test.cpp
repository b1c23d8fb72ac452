/*
 * Checks that gReset blanks a filled document while keeping RESTART and the integration tables,
 * and that axis scale codes survive DecodeScale.
 */
#include "common/document.h"

#include <gtest/gtest.h>

using namespace quav;

TEST(Document, ResetGivesABlankDocumentButKeepsRestart)
{
    Document doc;
    doc.g.RESTART = 1;
    doc.g.TGRID_B = {1.0, 2.0};
    doc.g.PARMX = 1;
    doc.vnam[0] = {"u"};
    doc.nv[0] = 1;
    doc.coordName = {"time", "r", "z"};
    doc.Integ1.push_back({"A", {3, 4}});
    doc.P.push_back({});
    // Every field set above differs from its blank value, so each expectation below tells whether
    // the reset reached it.
    gReset(doc);
    EXPECT_EQ(doc.g.RESTART, 1);
    EXPECT_EQ(doc.coordName, (std::array<std::string, 3>{"t", "x", "y"}));
    EXPECT_EQ(doc.nv[0], 0);
    EXPECT_TRUE(doc.vnam[0].empty());
    ASSERT_EQ(doc.ncv.rows.size(), 1u);
    EXPECT_TRUE(doc.ncv.rows[0].empty());
    EXPECT_EQ(doc.ncv.header, std::vector<std::string>{""});
    EXPECT_TRUE(doc.g.TGRID_B.empty());
    EXPECT_EQ(doc.g.TGRID_A, -1.0);
    EXPECT_TRUE(doc.P.empty());
    EXPECT_EQ(doc.Integ1.size(), 1u);  // integration tables survive a reset
    EXPECT_EQ(doc.mesh_phase, 1);
}

TEST(Document, LayoutCodeAndScaleCodes)
{
    RControlData g;
    EXPECT_EQ(g.layoutCode(), 0);
    g.PARMT = 1;
    g.PARMY = 1;
    EXPECT_EQ(g.layoutCode(), 5);

    RAxisAttr a;
    a.logScale = 1;
    a.fixedScale = 1;
    EXPECT_EQ(a.scaleCode(), 10001);
    RAxisAttr d;
    DecodeScale(&d, 10001);
    EXPECT_EQ(d.scaleCode(), 10001);
    EXPECT_EQ(d.logScale + d.fixedScale, 2);
    EXPECT_EQ(d.gridLine + d.minorTick + d.outsideTick, 0);
    // Decoding over an object that already has logScale and fixedScale set clears them, so
    // DecodeScale replaces every flag rather than adding to the ones already set.
    DecodeScale(&d, 110);
    EXPECT_EQ(d.minorTick, 1);
    EXPECT_EQ(d.gridLine, 1);
    EXPECT_EQ(d.logScale + d.fixedScale + d.outsideTick, 0);
}
