/*
 * Packs and unpacks the five axis flags as one decimal number, and resets a document to a blank
 * one while keeping the fields that gReset's declaration lists.
 */
#include "common/document.h"

namespace quav {

int RAxisAttr::scaleCode() const
{
    // Each flag fills one decimal digit, so with log scale and grid lines set the code is 10010.
    return 10000 * (logScale != 0) + 1000 * (outsideTick != 0) + 100 * (minorTick != 0) +
           10 * (gridLine != 0) + (fixedScale != 0);
}

void DecodeScale(RAxisAttr* axis, int v)
{
    // Each test reads one digit of v; for 10010 only logScale and gridLine come out set.
    axis->logScale = v > 9999;
    axis->outsideTick = v % 10000 > 999;
    axis->minorTick = v % 1000 > 99;
    axis->gridLine = v % 100 > 9;
    axis->fixedScale = v % 10 > 0;
}

void gReset(Document& doc)
{
    RControlData& g = doc.g;
    g.METHOD = 1;
    g.autoStep = false;
    g.AUTODELT = 10;
    g.DELT = 1.0;
    g.ALPHA = 1.0;
    g.DELP = 1e-8;
    g.OMEGA = 1.0;
    g.TSTART = 0.0;
    g.TEND = 1000.0;
    g.IPRN = 1;
    g.MESHTYPE = 0;
    g.LMAX = 100;
    g.IPRT = 2;
    g.EPS = 1e-6;
    g.EPSDIF = 0.01;

    g.TGRID_B.clear();
    g.MISES = 1;
    g.TGRID_A = -1.0;
    g.PARMT = g.PARMX = g.PARMY = 0;
    g.IFIL = 1;
    g.asciiOutput = 1;
    doc.mesh_phase = 1;

    doc.P.clear();
    doc.S.clear();
    doc.O.clear();
    doc.path.clear();
    doc.GP.clear();
    doc.CT.clear();

    for (auto& list : doc.vnam) list.clear();
    doc.coordName = {"t", "x", "y"};
    for (int& n : doc.nv) n = 0;
    doc.ncv.inputs = 0;

    // One empty data set with one empty name keeps selectedSet 0 a valid index.
    doc.ncv.rows.assign(1, {});
    doc.ncv.header.assign(1, std::string());
    doc.ncv.selectedSet = 0;

    doc.nGroup = 0;
    doc.ga.clear();
    doc.CanRedo = 0;
}

}  // namespace quav
