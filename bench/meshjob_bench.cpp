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
// - BM_MeshGradedSquare/d: the automatic choice (type 2) on the unit square whose bottom is
//   divided into d parts and its other sides into 10: spacing 1/d against 0.1, graded
//   from the bottom inwards (d = 20,000 was refused as holding a triangle without area).
// - BM_RefuseSquareBeyondTheLimit/d: d divisions on every side, a type 1 lattice far past
//   the grid-point limit for d = 3,000: the time to refuse it.
// - BM_MeshHalfDisc/d: the half disc of radius 1 whose arc is divided into d parts and its
//   diameter into 12 (the automatic choice grades it, type 2): the arc beside the straight
//   bottom of BM_MeshGradedSquare.
// Counters: grid points (without the three enclosing corners), triangles, the smallest and
// the largest angle in degrees, edge flips.
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

#include "common/document.h"
#include "common/messagesink.h"
#include "mesh/meshjob.h"
#include "tests/support/figure.h"

namespace {

using namespace quav;

Document unitSquare(int division, int meshType, int bottomDivision = 0)
{
    Document doc;
    doc.g.PARMX = 1;
    doc.g.PARMY = 1;
    doc.g.MESHTYPE = meshType;
    doc.GridEpsilon = 1e-8;
    const double x[] = {0, 1, 1, 0}, y[] = {0, 0, 1, 1};
    for (int i = 0; i < 4; ++i) testing::addPoint(doc, x[i], y[i]);
    for (int i = 0; i < 4; ++i)
        testing::addSegment(doc, i, (i + 1) % 4, {.division = i == 0 && bottomDivision > 0 ? bottomDivision : division});
    ROutline o;
    o.segs = {0, 1, 2, 3};
    o.area = -1.0;
    o.label = "area";
    doc.O.push_back(o);
    return doc;
}

Document halfDisc(int arcDivision)
{
    Document doc;
    doc.g.PARMX = 1;
    doc.g.PARMY = 1;
    doc.GridEpsilon = 2e-8;
    testing::addPoint(doc, 1, 0);
    testing::addPoint(doc, -1, 0);
    testing::addSegment(doc, 0, 1, {.division = arcDivision, .radius = 1.0});
    testing::addSegment(doc, 1, 0, {.division = 12});
    ROutline o;
    o.segs = {0, 1};
    o.area = -1.5707963;
    o.label = "area";
    doc.O.push_back(o);
    return doc;
}

void meshFigureOf(benchmark::State& state, const std::function<Document()>& figure, MeshStatus expected)
{
    MeshStats st;
    for (auto _ : state) {
        state.PauseTiming();
        auto doc = std::make_unique<Document>(figure());
        state.ResumeTiming();
        const MeshOutcome out = meshFigure(*doc, nullptr);
        state.PauseTiming();
        if (out.status != expected) state.SkipWithError(out.message.empty() ? "unexpected outcome" : out.message.c_str());
        st = meshStats(*doc);
        doc.reset();
        state.ResumeTiming();
    }
    state.counters["nodes"] = static_cast<double>(st.nodes);
    state.counters["triangles"] = static_cast<double>(st.triangles);
    state.counters["min_angle"] = st.minAngle;
    state.counters["max_angle"] = st.maxAngle;
}

void meshSquare(benchmark::State& state, int meshType, int division, int bottomDivision = 0,
                MeshStatus expected = MeshStatus::Done)
{
    MeshStats st;
    for (auto _ : state) {
        state.PauseTiming();
        auto doc = std::make_unique<Document>(unitSquare(division, meshType, bottomDivision));
        state.ResumeTiming();
        const MeshOutcome out = meshFigure(*doc, nullptr);
        state.PauseTiming();
        if (out.status != expected) state.SkipWithError(out.message.empty() ? "unexpected outcome" : out.message.c_str());
        st = meshStats(*doc);
        doc.reset();  // freeing a large mesh is not the mesher's time
        state.ResumeTiming();
    }
    state.counters["nodes"] = static_cast<double>(st.nodes);
    state.counters["triangles"] = static_cast<double>(st.triangles);
    state.counters["min_angle"] = st.minAngle;
    state.counters["max_angle"] = st.maxAngle;
}

int argument(const benchmark::State& state) { return static_cast<int>(state.range(0)); }
void BM_MeshSquareType1(benchmark::State& state) { meshSquare(state, 1, argument(state)); }
void BM_MeshSquareType2(benchmark::State& state) { meshSquare(state, 2, argument(state)); }
void BM_MeshSquareAutomatic(benchmark::State& state) { meshSquare(state, 0, argument(state)); }
void BM_MeshGradedSquare(benchmark::State& state) { meshSquare(state, 0, 10, argument(state)); }
// While it lives, message boxes (a refusal's, the mesher's own) go nowhere.
struct QuietMessages : MessageSink {
    QuietMessages() { setMessageSink(this); }
    ~QuietMessages() override { setMessageSink(nullptr); }
    void message(std::string_view, std::string_view) override {}
    Answer ask(std::string_view, std::string_view, Buttons, Answer a) override { return a; }
};

void BM_RefuseSquareBeyondTheLimit(benchmark::State& state)
{
    const QuietMessages quiet;
    meshSquare(state, 0, argument(state), 0, MeshStatus::Failed);
}

void BM_MeshHalfDisc(benchmark::State& state)
{
    const QuietMessages quiet;
    const int d = argument(state);
    meshFigureOf(state, [d] { return halfDisc(d); }, MeshStatus::Done);
}

// The job runs on a worker thread: wall time is its time.
BENCHMARK(BM_MeshSquareType1)->Arg(29)->Arg(93)->Arg(295)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MeshSquareType2)->Arg(36)->Arg(290)->Arg(2400)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MeshSquareAutomatic)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_MeshGradedSquare)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_RefuseSquareBeyondTheLimit)->Arg(3000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MeshHalfDisc)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
