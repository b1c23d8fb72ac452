// The whole mesh job on the unit square: CheckPath, rough mesh, refinement, neighbour
// lists and normals, area tables, for about 1,000, 10,000 and 100,000 grid points.
//
// - BM_MeshSquareType1/d: refinement type 1, d division points per side (29, 93, 295).
// - BM_MeshSquareType2/d: refinement type 2, d division points per side (divisions
//   chosen for the same node counts: type 2 grades from the boundary, so it needs a much
//   finer boundary for as many nodes).
// - BM_MeshSquareAutomatic/1000: the automatic choice (MESHTYPE 0, type 1 here) on 1,000
//   divisions a side, about 1.16 million grid points: once a degenerate mesh reported as
//   made, now one without an angle below 20 degrees.
// Counters: grid points (without the three enclosing corners), triangles, the smallest and
// the largest angle in degrees, edge flips.
#include <benchmark/benchmark.h>

#include <memory>

#include "common/document.h"
#include "mesh/meshjob.h"
#include "tests/support/figure.h"

namespace {

using namespace quav;

Document unitSquare(int division, int meshType)
{
    Document doc;
    doc.g.PARMX = 1;
    doc.g.PARMY = 1;
    doc.g.MESHTYPE = meshType;
    doc.GridEpsilon = 1e-8;
    const double x[] = {0, 1, 1, 0}, y[] = {0, 0, 1, 1};
    for (int i = 0; i < 4; ++i) testing::addPoint(doc, x[i], y[i]);
    for (int i = 0; i < 4; ++i) testing::addSegment(doc, i, (i + 1) % 4, {.division = division});
    ROutline o;
    o.segs = {0, 1, 2, 3};
    o.area = -1.0;
    o.label = "area";
    doc.O.push_back(o);
    return doc;
}

void meshSquare(benchmark::State& state, int meshType)
{
    const int division = static_cast<int>(state.range(0));
    MeshStats st;
    for (auto _ : state) {
        state.PauseTiming();
        auto doc = std::make_unique<Document>(unitSquare(division, meshType));
        state.ResumeTiming();
        const MeshOutcome out = meshFigure(*doc, nullptr);
        state.PauseTiming();
        if (out.status != MeshStatus::Done) state.SkipWithError(out.message.c_str());
        st = meshStats(*doc);
        doc.reset();  // freeing a large mesh is not the mesher's time
        state.ResumeTiming();
    }
    state.counters["nodes"] = static_cast<double>(st.nodes);
    state.counters["triangles"] = static_cast<double>(st.triangles);
    state.counters["min_angle"] = st.minAngle;
    state.counters["max_angle"] = st.maxAngle;
}

void BM_MeshSquareType1(benchmark::State& state) { meshSquare(state, 1); }
void BM_MeshSquareType2(benchmark::State& state) { meshSquare(state, 2); }
void BM_MeshSquareAutomatic(benchmark::State& state) { meshSquare(state, 0); }

// The job runs on a worker thread: wall time is its time.
BENCHMARK(BM_MeshSquareType1)->Arg(29)->Arg(93)->Arg(295)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MeshSquareType2)->Arg(36)->Arg(290)->Arg(2400)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MeshSquareAutomatic)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
