// Rough mesh of a boundary of n division points (CheckPath, then roughMesh).
//
// - BM_RoughMeshSquare/n: a unit square of four straight segments, n/4 points on each.
// - BM_RoughMeshDisc/n: a disc of eight arcs, n/8 points on each, all on one circle (every
//   four boundary points are cocircular, the hardest case for the flip test's ties).
// - BM_RoughMeshSquareWithHole/n: the square with a square hole of a quarter of its side,
//   n/2 points on the outline and n/2 on the hole.
// Counters: grid points and triangles of the result, edge flips made.
#include <benchmark/benchmark.h>

#include <cmath>

#include "common/document.h"
#include "mesh/context.h"
#include "mesh/paths.h"
#include "mesh/roughmesh.h"
#include "tests/support/figure.h"

namespace {

using namespace quav;
using quav::testing::addPoint;
using quav::testing::addSegment;

void addLoop(Document& doc, const std::vector<double>& x, const std::vector<double>& y, int division, double radius)
{
    const int first = static_cast<int>(doc.P.size());
    for (std::size_t i = 0; i < x.size(); ++i) addPoint(doc, x[i], y[i]);
    for (std::size_t i = 0; i < x.size(); ++i)
        addSegment(doc, first + static_cast<int>(i), first + static_cast<int>((i + 1) % x.size()),
                   {.division = division, .radius = radius});
}

Document blank()
{
    Document doc;
    doc.g.PARMX = 1;
    doc.g.PARMY = 1;
    doc.GridEpsilon = 1e-8;
    return doc;
}

void run(benchmark::State& state, const Document& figure)
{
    Document doc;
    std::size_t flips = 0;
    for (auto _ : state) {
        doc = figure;
        MeshContext mc;
        if (CheckPath(doc, mc) != 0 || roughMesh(doc, mc).status != MeshStatus::Done) {
            state.SkipWithError("the figure was not meshed");
            return;
        }
        benchmark::DoNotOptimize(doc.CT.data());
        flips = mc.flips;
    }
    state.counters["nodes"] = static_cast<double>(doc.GP.size() - 3);
    state.counters["triangles"] = static_cast<double>(doc.CT.size());
    state.counters["flips"] = static_cast<double>(flips);
}

void BM_RoughMeshSquare(benchmark::State& state)
{
    Document doc = blank();
    addLoop(doc, {0, 1, 1, 0}, {0, 0, 1, 1}, static_cast<int>(state.range(0) / 4), 0.0);
    run(state, doc);
}

void BM_RoughMeshDisc(benchmark::State& state)
{
    Document doc = blank();
    std::vector<double> x, y;
    for (int i = 0; i < 8; ++i) {
        x.push_back(std::cos(-i * kPi / 4));
        y.push_back(std::sin(-i * kPi / 4));
    }
    // Clockwise corners with a positive radius: each arc bulges outwards onto the circle.
    addLoop(doc, x, y, static_cast<int>(state.range(0) / 8), 1.0);
    doc.GridEpsilon = 2e-8;
    run(state, doc);
}

void BM_RoughMeshSquareWithHole(benchmark::State& state)
{
    Document doc = blank();
    const int n = static_cast<int>(state.range(0));
    addLoop(doc, {0, 1, 1, 0}, {0, 0, 1, 1}, n / 8, 0.0);
    addLoop(doc, {0.375, 0.625, 0.625, 0.375}, {0.375, 0.375, 0.625, 0.625}, n / 8, 0.0);
    run(state, doc);
}

}  // namespace

BENCHMARK(BM_RoughMeshSquare)->Arg(1000)->Arg(10000)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RoughMeshDisc)->Arg(1000)->Arg(10000)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RoughMeshSquareWithHole)->Arg(1000)->Arg(10000)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);
