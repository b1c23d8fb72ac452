// Small documents that make complete jobs, one per kind of grid, and the job fixtures
// the writer made from them (tests/data/jobs/writer_*.DAT, read by the solver's tests
// and seeding the job reader's fuzz corpus).
#pragma once

#include "common/document.h"

#include <string>
#include <vector>

namespace quav::testing {

inline RGridPoint gridPoint(double x, double y, double nx, double ny, int attribute, std::vector<int> nbrs)
{
    RGridPoint p;
    p.x = x;
    p.y = y;
    p.nx = nx;
    p.ny = ny;
    p.attribute = attribute;
    p.kind = 2;
    p.nbrs = std::move(nbrs);
    return p;
}

// The three entries that never reach a job.
inline std::vector<RGridPoint> enclosingPoints()
{
    return std::vector<RGridPoint>(3, gridPoint(1.0, 1.0, 0.0, 0.0, 0, {}));
}

inline RCellTriangle triangle(int a, int b, int c, int na, int nb, int nc)
{
    RCellTriangle t;
    t.v[0] = a, t.v[1] = b, t.v[2] = c;
    t.nbr[0] = na, t.nbr[1] = nb, t.nbr[2] = nc;
    return t;
}

// A transient problem on the unit square: corners 1..4 (internal 3..6) and the centre 5
// (internal 7), four triangles around the centre, a boundary table "bottom" and an area
// table "all", one input in two data sets (the second selected), output times 3, 4.5,
// 6, 9, 10; results every fourth step.
inline Document squareDocument()
{
    Document d;
    gReset(d);
    RControlData& g = d.g;
    g.PARMT = g.PARMX = g.PARMY = 1;
    g.METHOD = 2;
    g.LMAX = 50;
    g.IFIL = 4;  // apart from the header's other items, so that none can pass for another
    g.autoStep = true;
    g.AUTODELT = 5;
    g.DELT = 0.1;
    g.ALPHA = 0.5;
    g.TSTART = 0.0;
    g.TEND = 10.0;
    g.TGRID_A = 3.0;
    g.TGRID_B = {4.5, 12.0};
    d.vnam[0] = {"u"};
    d.vnam[1] = {"flux"};
    d.vnam[2] = {"k"};
    d.vnam[3] = {"tmp"};
    d.nv[0] = 1, d.nv[1] = 1, d.nv[2] = 1;
    d.ncv.inputs = 1;
    d.ncv.rows = {{0.5}, {2.0}};
    d.ncv.header = {"low", "high"};
    d.ncv.selectedSet = 1;

    const double r = 0.70710678118654757;
    d.GP = enclosingPoints();
    d.GP.push_back(gridPoint(0.0, 0.0, -r, -r, 1, {4, 7, 6}));
    d.GP.push_back(gridPoint(1.0, 0.0, r, -r, 1, {5, 7, 3}));
    d.GP.push_back(gridPoint(1.0, 1.0, r, r, 1, {6, 7, 4}));
    d.GP.push_back(gridPoint(0.0, 1.0, -r, r, 1, {3, 7, 5}));
    d.GP.push_back(gridPoint(0.5, 0.5, 0.0, 0.0, 0, {3, 6, 5, 4}));
    d.CT = {triangle(3, 4, 7, 1, 3, -1), triangle(4, 5, 7, 2, 0, -1), triangle(5, 6, 7, 3, 1, -1),
            triangle(6, 3, 7, 0, 2, -1)};
    d.Integ1 = {{"bottom", {3, 4, -5}}};
    d.Integ2 = {{"all", {3, 4, 7, 4, 5, 7, 5, 6, 7, 6, 3, 7}}};
    d.mesh_phase = 2;

    d.pages[Assume] = {"u = x*y"};
    d.pages[SubVariable] = {"flux = k*u[x]"};
    d.pages[Initial] = {"%equ: u - x*y"};
    d.pages[Equation] = {"%if: attribute(1) > 0", "  tmp = u - x*y", "%else",
                         "  tmp = u[t] - k*(u[x,2] + u[y,2])", "%endif", "%equ: tmp"};
    return d;
}

// A problem without time or space coordinates: one equation at one point.
inline Document steadyDocument()
{
    Document d;
    gReset(d);
    d.vnam[0] = {"u"};
    d.nv[0] = 1;
    d.pages[Initial] = {"%equ: u - 2"};
    return d;
}

// u_t = u_xx on a line of five points along x, held at 0 at both ends.
inline Document lineDocument()
{
    Document d;
    gReset(d);
    RControlData& g = d.g;
    g.PARMT = g.PARMX = 1;
    g.DELT = 0.01;
    g.TEND = 0.1;
    g.TGRID_A = 0.05;
    d.vnam[0] = {"u"};
    d.nv[0] = 1;
    d.GP = enclosingPoints();
    for (int i = 0; i < 5; ++i) {
        std::vector<int> nbrs = i == 0 ? std::vector<int>{4, 5}
                              : i == 4 ? std::vector<int>{5, 6}
                                       : std::vector<int>{i + 2, i + 4};
        d.GP.push_back(gridPoint(0.25 * i, 0.0, -0.0, 1.0, i == 0 ? 1 : i == 4 ? 2 : 0, nbrs));
    }
    d.mesh_phase = 2;
    d.pages[Assume] = {"u = sin(3.14159265358979*x)"};
    d.pages[Initial] = {"%equ: u - sin(3.14159265358979*x)"};
    d.pages[Equation] = {"r = u[t] - u[x,2]", "%if: attribute(1) > 0", "  r = u", "%endif", "%equ: r"};
    return d;
}

struct JobFixture {
    const char* file;      // in tests/data/jobs/
    Document (*make)();
    std::vector<double> constants;  // the numbers written in the pages, group after group
};

inline const JobFixture kJobFixtures[] = {
    {"writer_square2d.DAT", &squareDocument, {1, 0}},
    {"writer_steady0d.DAT", &steadyDocument, {2}},
    {"writer_line1d.DAT", &lineDocument, {3.14159265358979, 3.14159265358979, 1, 0}},
};

}  // namespace quav::testing
