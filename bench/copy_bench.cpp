// The Copy command repeated many times on a small selection: a unit square with its
// outline, a segment of length 1 above it and a lone point above that (7 points and 5
// segments a copy), copied n times with copySelection as OK does, on the thread that
// asks (the window runs the same copy on a worker).
//
// - BM_CopyShift/n: a shift by (2, 0) a copy, the copies side by side along x.
// - BM_CopyRotate/n: a rotation by 0.03 degrees a copy about a centre 5,000 below the
//   selection, the copies along a circle (300 degrees for n = 10,000).
// Counters: points, segments and outlines of the figure afterwards, copies refused.
#include <benchmark/benchmark.h>

#include "geometry/figureundo.h"
#include "tests/support/figure.h"
#include "tests/support/recordingsink.h"
#include "workbench/transform.h"

#include <string>

namespace {

using namespace quav;

void run(benchmark::State& state, TransformPage page, std::array<std::string, kTransformEdits> text)
{
    const int n = int(state.range(0));
    text[page == TransformPage::Shift ? ShiftRepeat : RotateRepeat] = std::to_string(n);
    const Transform t = *readTransform(page, text);
    const Document figure = quav::testing::selectedSquareSegmentAndPoint();
    quav::testing::RecordingSink sink;
    Document doc;
    int refused = 0;
    for (auto _ : state) {
        state.PauseTiming();
        doc = figure;
        FigureUndo undo;
        state.ResumeTiming();
        refused = copySelection(doc, undo, t);
    }
    state.counters["points"] = double(doc.P.size());
    state.counters["segments"] = double(doc.S.size());
    state.counters["outlines"] = double(doc.O.size());
    state.counters["refused"] = refused;
}

std::array<std::string, kTransformEdits> edits()
{
    std::array<std::string, kTransformEdits> text;
    text.fill("0");
    text[ShiftRepeat] = text[RotateRepeat] = "1";
    return text;
}

void BM_CopyShift(benchmark::State& state)
{
    auto text = edits();
    text[ShiftX] = "2";
    run(state, TransformPage::Shift, text);
}

void BM_CopyRotate(benchmark::State& state)
{
    auto text = edits();
    text[RotateYCenter] = "-5000";
    text[RotateAngle] = "0.03";
    run(state, TransformPage::Rotate, text);
}

}  // namespace

BENCHMARK(BM_CopyShift)->Arg(1000)->Arg(3000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CopyRotate)->Arg(1000)->Arg(3000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);
