// A document that uses every record of the document file, and a comparison of
// everything the file stores.
#pragma once

#include "common/document.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quav::testing {

// Each record gets values a careless save or load would lose: a negative start time, 1e-120 and
// 1e300 beside ordinary numbers, non-ASCII bytes and leading spaces in an equation page, an empty
// header entry, and an empty integration table.
inline Document sampleDocument()
{
    Document d;
    // gReset runs first, so fields left unset here, such as DELP, EPS and EPSDIF, hold gReset's
    // values; expectSameStored still compares them.
    gReset(d);
    RControlData& g = d.g;
    g.RESTART = 1;
    g.MESHTYPE = 2;
    g.METHOD = 2;
    g.LMAX = 50;
    g.IPRT = 12;
    g.IPRN = 0;
    g.PARMT = g.PARMX = g.PARMY = 1;
    d.coordName = {"time", "r", "z"};
    g.DELT = 0.5;
    g.autoStep = true;
    g.AUTODELT = 7;
    g.TSTART = -1.5;
    g.TEND = 1000.0;
    g.TGRID_A = 0.25;
    g.TGRID_B = {1.0, 2.5, 1e-120};
    g.OMEGA = 0.9;
    g.ALPHA = 0.5;
    g.IFIL = 3;

    // Each name list has a matching count: u,v gives nv[0] = 2, flux gives nv[1] = 1, k,q gives
    // ncv.inputs = 2, and tmp gives nv[2] = 1.
    d.vnam[0] = {"u", "v"};
    d.nv[0] = 2;
    d.vnam[1] = {"flux"};
    d.nv[1] = 1;
    d.vnam[2] = {"k", "q"};
    d.ncv.inputs = 2;
    d.vnam[3] = {"tmp"};
    d.nv[2] = 1;
    // The header has three entries for the three rows below, and each row holds two values, one
    // per input name k and q; selectedSet picks the second set.
    d.ncv.header = {"base", "hot case", ""};
    d.ncv.rows = {{1.0, -1e-100}, {2.5, 3.0}, {0.0, 1e300}};
    d.ncv.selectedSet = 1;

    d.pages[Assume] = {"# start values", "u = 1", "v = 0"};
    d.pages[SubVariable] = {"flux = -k*u[r]"};
    d.pages[Initial] = {"%equ: u[time]", "", "%equ: v[time]"};
    d.pages[Equation] = {"   # indented comment \xC3\xA9", "%equ: u[time] - (u[r,2] + u[z,2])", "%equ: v[time] - q"};

    RGraphAttr graph;
    graph.name = "Graph 1";
    graph.number = 3;
    graph.real1 = 0.5;
    graph.real2 = -2.0;
    graph.text = "time";
    graph.axis = {"t axis", 0, 1, 0, 1, 0, 1, 0.0, 10.0, 2.0, 5, 0};
    RVaxisData a{"u", 0.0, 1.0, 0, 1, 0.5, -1.0, {0.25, 0.5, 0.75}};
    RVaxisData b{"v", 1.0, 2.0, 1, 2, 0.0, 3.5, {}};
    graph.data = {a, b};
    graph.axes = {{"u axis", 1, 0, 1, 0, 1, 0, -1.0, 0.5, 0.1, 4, -2}};
    d.ga = {graph};

    // A triangle of three points, the third side an arc, with one isolated point.
    d.P = {{0.0, 0.0, {0, 2}, 1, 0, 0, 0, 0},
           {2.0, 0.0, {0, 1}, 1, 0, 0, 0, 0},
           {1.0, 1.5, {1, 2}, 2, 0, 0, 0, 0},
           {1.0, 0.4, {}, 3, 1, 0, 0, 0}};
    // The segments run 0→1, 1→2 and 2→0, closing the triangle of P[0..2]. Only s2 sets a radius,
    // making it the arc. Each point's segs list names the two segments it ends: point 0 has {0,2},
    // point 1 has {0,1}, point 2 has {1,2}.
    RSegment s0;
    s0.start = 0, s0.end = 1, s0.hx = 1.0, s0.hy = 0.0, s0.division = 8, s0.type = 1, s0.region = 1;
    s0.tag = "wall";
    RSegment s1;
    s1.start = 1, s1.end = 2, s1.hx = 1.5, s1.hy = 0.75, s1.division = 6, s1.type = 1, s1.region = 2;
    s1.bias = 0.25;
    RSegment s2;
    s2.start = 2, s2.end = 0, s2.hx = 0.4, s2.hy = 0.9, s2.radius = -2.0, s2.division = 6, s2.type = 0;
    s2.region = 1, s2.bias = -0.5;
    d.S = {s0, s1, s2};
    ROutline o;
    // The outline lists all three segments, so it bounds the whole triangle.
    o.region = 5, o.x = 1.0, o.y = 0.5, o.area = 1.5, o.segs = {0, 1, 2}, o.label = "plate";
    d.O = {o};
    d.nGroup = 2;

    // These grid points have no figure source (-1) and no neighbours. With i = 0, 1, 2 they sit at
    // x = -10, 0 and 10, all at y = -10.
    for (int i = 0; i < 3; ++i) d.GP.push_back({-10.0 + 10 * i, -10.0, 0.0, 0.0, -1, -1, 0, {}, 0});
    // Grid points 3 to 5 stand on figure points 0 to 2, with matching coordinates and with
    // attribute equal to that point's region. Their neighbour lists form a cycle: 3 has {4,5}, 4
    // has {5,3}, 5 has {3,4}. Their nx, ny are unit normals.
    d.GP.push_back({0.0, 0.0, -0.6, -0.8, 1, 0, 2, {4, 5}, 0});
    d.GP.push_back({2.0, 0.0, 0.6, -0.8, 1, 1, 2, {5, 3}, 0});
    d.GP.push_back({1.0, 1.5, 0.0, 1.0, 2, 2, 2, {3, 4}, 0});
    // The one triangle has corners at grid points 3, 4 and 5. Its seg entries name segments 1, 2
    // and 0, one per side. apex and nbr keep their defaults, yet expectSameStored compares them
    // too.
    RCellTriangle t;
    t.key = 1e35, t.worstEdge = -1, t.orient = -1, t.marker = 9;
    t.v[0] = 3, t.v[1] = 4, t.v[2] = 5;
    t.seg[0] = 1, t.seg[1] = 2, t.seg[2] = 0;
    d.CT = {t};
    d.mesh_phase = 2;
    // The boundary table holds a negative entry, -4, beside positive ones. The second area table
    // is empty, so an empty item list must survive as well.
    d.Integ1 = {{"wall", {3, -4, 4, 5}}};
    d.Integ2 = {{"plate", {3, 4, 5}}, {"empty", {}}};
    return d;
}

// Everything the document file stores, compared field by field.
inline void expectSameStored(const Document& a, const Document& b)
{
    // Only stored fields are compared. For P, the fields after group are skipped, so a load may
    // recompute them freely.
    const RControlData &x = a.g, &y = b.g;
    EXPECT_EQ(x.RESTART, y.RESTART);
    EXPECT_EQ(x.MESHTYPE, y.MESHTYPE);
    EXPECT_EQ(x.METHOD, y.METHOD);
    EXPECT_EQ(x.LMAX, y.LMAX);
    EXPECT_EQ(x.IPRT, y.IPRT);
    EXPECT_EQ(x.IPRN, y.IPRN);
    EXPECT_EQ(x.PARMT, y.PARMT);
    EXPECT_EQ(x.PARMX, y.PARMX);
    EXPECT_EQ(x.PARMY, y.PARMY);
    EXPECT_EQ(a.coordName, b.coordName);
    EXPECT_EQ(x.DELT, y.DELT);
    EXPECT_EQ(x.autoStep, y.autoStep);
    // AUTODELT counts only while autoStep is on, so a file that omits it otherwise still matches.
    if (x.autoStep) {
        EXPECT_EQ(x.AUTODELT, y.AUTODELT);
    }
    EXPECT_EQ(x.TSTART, y.TSTART);
    EXPECT_EQ(x.TEND, y.TEND);
    EXPECT_EQ(x.TGRID_A, y.TGRID_A);
    EXPECT_EQ(x.TGRID_B, y.TGRID_B);
    EXPECT_EQ(x.DELP, y.DELP);
    EXPECT_EQ(x.OMEGA, y.OMEGA);
    EXPECT_EQ(x.ALPHA, y.ALPHA);
    EXPECT_EQ(x.EPS, y.EPS);
    EXPECT_EQ(x.EPSDIF, y.EPSDIF);
    EXPECT_EQ(x.IFIL, y.IFIL);
    EXPECT_EQ(a.vnam, b.vnam);
    EXPECT_EQ(a.nv[0], b.nv[0]);
    EXPECT_EQ(a.nv[1], b.nv[1]);
    EXPECT_EQ(a.nv[2], b.nv[2]);
    EXPECT_EQ(a.ncv.inputs, b.ncv.inputs);
    EXPECT_EQ(a.ncv.selectedSet, b.ncv.selectedSet);
    EXPECT_EQ(a.ncv.header, b.ncv.header);
    EXPECT_EQ(a.ncv.rows, b.ncv.rows);
    EXPECT_EQ(a.pages, b.pages);

    // The size is asserted before the indexed loop below. On a mismatch the function returns
    // instead of indexing past the shorter vector.
    ASSERT_EQ(a.ga.size(), b.ga.size());
    auto sameAxis = [](const RAxisAttr& p, const RAxisAttr& q) {
        EXPECT_EQ(p.label, q.label);
        EXPECT_EQ(p.number, q.number);
        // The scale goes through scaleCode(), so axes whose separate scale fields give the same
        // code count as equal.
        EXPECT_EQ(p.scaleCode(), q.scaleCode());
        EXPECT_EQ(p.gridLine, q.gridLine);
        EXPECT_EQ(p.minimum, q.minimum);
        EXPECT_EQ(p.interval, q.interval);
        EXPECT_EQ(p.minorInterval, q.minorInterval);
        EXPECT_EQ(p.majorTicks, q.majorTicks);
        EXPECT_EQ(p.exponent, q.exponent);
    };
    for (size_t i = 0; i < a.ga.size(); ++i) {
        const RGraphAttr &p = a.ga[i], &q = b.ga[i];
        EXPECT_EQ(p.name, q.name);
        EXPECT_EQ(p.number, q.number);
        EXPECT_EQ(p.real1, q.real1);
        EXPECT_EQ(p.real2, q.real2);
        EXPECT_EQ(p.text, q.text);
        sameAxis(p.axis, q.axis);
        ASSERT_EQ(p.axes.size(), q.axes.size());
        for (size_t k = 0; k < p.axes.size(); ++k) sameAxis(p.axes[k], q.axes[k]);
        ASSERT_EQ(p.data.size(), q.data.size());
        for (size_t k = 0; k < p.data.size(); ++k) {
            const RVaxisData &m = p.data[k], &n = q.data[k];
            EXPECT_EQ(m.name, n.name);
            EXPECT_EQ(m.real1, n.real1);
            EXPECT_EQ(m.real2, n.real2);
            EXPECT_EQ(m.int1, n.int1);
            EXPECT_EQ(m.int2, n.int2);
            EXPECT_EQ(m.real3, n.real3);
            EXPECT_EQ(m.real4, n.real4);
            EXPECT_EQ(m.values, n.values);
        }
    }

    ASSERT_EQ(a.P.size(), b.P.size());
    for (size_t i = 0; i < a.P.size(); ++i) {
        EXPECT_EQ(a.P[i].x, b.P[i].x);
        EXPECT_EQ(a.P[i].y, b.P[i].y);
        EXPECT_EQ(a.P[i].segs, b.P[i].segs);
        EXPECT_EQ(a.P[i].region, b.P[i].region);
        EXPECT_EQ(a.P[i].group, b.P[i].group);
    }
    ASSERT_EQ(a.S.size(), b.S.size());
    for (size_t i = 0; i < a.S.size(); ++i) {
        const RSegment &p = a.S[i], &q = b.S[i];
        EXPECT_EQ(p.start, q.start);
        EXPECT_EQ(p.end, q.end);
        EXPECT_EQ(p.hx, q.hx);
        EXPECT_EQ(p.hy, q.hy);
        EXPECT_EQ(p.radius, q.radius);
        EXPECT_EQ(p.division, q.division);
        EXPECT_EQ(p.type, q.type);
        EXPECT_EQ(p.region, q.region);
        EXPECT_EQ(p.bias, q.bias);
        EXPECT_EQ(p.tag, q.tag);
    }
    ASSERT_EQ(a.O.size(), b.O.size());
    for (size_t i = 0; i < a.O.size(); ++i) {
        const ROutline &p = a.O[i], &q = b.O[i];
        EXPECT_EQ(p.region, q.region);
        EXPECT_EQ(p.x, q.x);
        EXPECT_EQ(p.y, q.y);
        EXPECT_EQ(p.area, q.area);
        EXPECT_EQ(p.segs, q.segs);
        EXPECT_EQ(p.label, q.label);
    }
    EXPECT_EQ(a.nGroup, b.nGroup);
    EXPECT_EQ(a.mesh_phase, b.mesh_phase);
    ASSERT_EQ(a.GP.size(), b.GP.size());
    for (size_t i = 0; i < a.GP.size(); ++i) {
        const RGridPoint &p = a.GP[i], &q = b.GP[i];
        EXPECT_EQ(p.x, q.x);
        EXPECT_EQ(p.y, q.y);
        // The sign is checked first because 0.0 == -0.0 holds. Without it, a load that flips the
        // sign of a zero normal would pass.
        EXPECT_EQ(std::signbit(p.nx), std::signbit(q.nx));
        EXPECT_EQ(p.nx, q.nx);
        EXPECT_EQ(p.ny, q.ny);
        EXPECT_EQ(p.attribute, q.attribute);
        EXPECT_EQ(p.source, q.source);
        EXPECT_EQ(p.kind, q.kind);
        EXPECT_EQ(p.nbrs, q.nbrs);
    }
    ASSERT_EQ(a.CT.size(), b.CT.size());
    for (size_t i = 0; i < a.CT.size(); ++i) {
        const RCellTriangle &p = a.CT[i], &q = b.CT[i];
        EXPECT_EQ(p.key, q.key);
        EXPECT_EQ(p.worstEdge, q.worstEdge);
        EXPECT_EQ(p.orient, q.orient);
        EXPECT_EQ(p.marker, q.marker);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(p.v[k], q.v[k]);
            EXPECT_EQ(p.apex[k], q.apex[k]);
            EXPECT_EQ(p.nbr[k], q.nbr[k]);
            EXPECT_EQ(p.seg[k], q.seg[k]);
        }
    }
    // An ASSERT inside this lambda returns only from the lambda. A size mismatch in Integ1
    // therefore still lets Integ2 be compared.
    auto sameTables = [](const std::vector<RIntegral>& p, const std::vector<RIntegral>& q) {
        ASSERT_EQ(p.size(), q.size());
        for (size_t i = 0; i < p.size(); ++i) {
            EXPECT_EQ(p[i].name, q[i].name);
            EXPECT_EQ(p[i].items, q[i].items);
        }
    };
    sameTables(a.Integ1, b.Integ1);
    sameTables(a.Integ2, b.Integ2);
}

}  // namespace quav::testing
