// The domain editor's drawing speed, on the offscreen platform.
//
// - BM_DrawMesh/d: drawMesh of the unit square meshed with refinement type 1 at d division
//   points a side (d = 295: about 100,000 grid points and 200,000 triangles) through the
//   painter's Canvas onto an 860 x 640 image: what one repaint of the mesh view draws.
// - BM_DrawFigure/n: drawDomain of a figure of at least n segments (a lattice of points joined
//   across and down, every third segment an arc, every tenth selected with its division
//   marks) onto the same image.
// - BM_CanvasRepaint/{0,1}: the canvas widget of the MESH page repainted whole after the
//   update step (its drawing made anew and copied to the screen), for the 5,000-segment
//   figure (0) and the 100,000-node mesh (1).
// - BM_RubberBandMove: one mouse move of a rubber band over the 5,000-segment figure,
//   with the repaint it causes: the strips of the old and the new band are copied back
//   from the drawing and the band is drawn again; the figure is not drawn.
// - BM_RepaintSelectedSegment/{division}/{arc}: the canvas repainted whole with one
//   selected segment across it, straight (0) or a half circle (1), of that many
//   divisions (graded, bias 0.5); `marks` counts the division marks one drawing draws.
#include <benchmark/benchmark.h>

#include "bench/uibenchkit.h"
#include "common/messagesink.h"
#include "document/loadsave.h"
#include "geometry/drawing.h"
#include "geometry/viewmapping.h"
#include "mesh/meshjob.h"
#include "tests/support/figure.h"
#include "tests/support/recordingcanvas.h"
#include "ui/domaincanvas.h"
#include "ui/domaineditor.h"
#include "ui/mainwindow.h"
#include "ui/qtcanvas.h"
#include "workbench/documentcommands.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using namespace quav;

constexpr int kWidth = 860;
constexpr int kHeight = 640;

using bench::NoDialogs;
using bench::benchFolder;

Document meshedSquare(int division) { return bench::meshedSquareDocument(division); }

// A lattice of k x k points joined across and down: 2 k (k - 1) segments, the smallest
// such lattice with at least `segments`.
Document lattice(int segments)
{
    const int k = int(std::ceil((1.0 + std::sqrt(1.0 + 2.0 * segments)) / 2.0));
    Document doc;
    gReset(doc);
    doc.g.PARMX = 1;
    doc.g.PARMY = 1;
    for (int j = 0; j < k; ++j)
        for (int i = 0; i < k; ++i) testing::addPoint(doc, i, j);
    int n = 0;
    const auto join = [&](int a, int b) {
        testing::SegmentShape shape;
        shape.division = 4;
        shape.radius = n % 3 == 0 ? -0.8 : 0.0;
        const int s = testing::addSegment(doc, a, b, shape);
        doc.S[size_t(s)].selected = n % 10 == 0 ? 1 : 0;
        ++n;
    };
    for (int j = 0; j < k; ++j)
        for (int i = 0; i < k; ++i) {
            if (i + 1 < k) join(j * k + i, j * k + i + 1);
            if (j + 1 < k) join(j * k + i, (j + 1) * k + i);
        }
    for (RPoint& p : doc.P) p.group = 0;  // one connected figure
    doc.nGroup = 1;
    return doc;
}

RCoord fitted(Document& doc)
{
    RCoord view(kWidth, kHeight);
    updateScaleData(doc, view);
    return view;
}

template <class Draw>
void drawOnImage(benchmark::State& state, Document& doc, Draw draw)
{
    const RCoord view = fitted(doc);
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter p(&image);
        ui::QtCanvas canvas(p, image.rect());
        draw(doc, view, canvas);
    }
}

void BM_DrawMesh(benchmark::State& state)
{
    Document doc = meshedSquare(int(state.range(0)));
    drawOnImage(state, doc, [](const Document& d, const RCoord& v, Canvas& c) { drawMesh(d, v, c); });
    state.counters["nodes"] = double(doc.GP.size() - 3);
    state.counters["triangles"] = double(doc.CT.size());
}
BENCHMARK(BM_DrawMesh)->Arg(29)->Arg(295)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DrawFigure(benchmark::State& state)
{
    Document doc = lattice(int(state.range(0)));
    drawOnImage(state, doc, [](const Document& d, const RCoord& v, Canvas& c) { drawDomain(d, v, c); });
    state.counters["segments"] = double(doc.S.size());
}
BENCHMARK(BM_DrawFigure)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The program's window on `doc`, on the MESH page, shown and exposed.
struct Editor {
    Workbench wb;
    NoDialogs dialogs;
    std::unique_ptr<ui::MainWindow> window;
    ui::DomainEditor* editor = nullptr;

    bool open(Document doc, bool meshView)
    {
        const std::string name = "bench.QVS";
        if (savefile(doc, benchFolder(), name) != 0 || !startDocument(wb, benchFolder() + name)) return false;
        window = std::make_unique<ui::MainWindow>(wb, ui::MainWindowParts{&dialogs, nullptr, ui::buildDomainEditor, std::nullopt});
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get())) return false;
        window->resize(kWidth + 162, kHeight + 90);
        window->selectPage(Page::Mesh);
        editor = window->findChild<ui::DomainEditor*>();
        if (meshView) {
            wb.state.meshView = true;
            window->refresh();
        }
        QCoreApplication::processEvents();
        return editor != nullptr;
    }
};

void BM_CanvasRepaint(benchmark::State& state)
{
    const bool mesh = state.range(0) == 1;
    Editor e;
    if (!e.open(mesh ? meshedSquare(295) : lattice(5000), mesh)) {
        state.SkipWithError("the window did not open");
        return;
    }
    ui::DomainCanvas* canvas = e.editor->canvas();
    for (auto _ : state) {
        canvas->invalidate();
        canvas->repaint();
    }
    state.counters["width"] = canvas->width();
    state.counters["height"] = canvas->height();
}
BENCHMARK(BM_CanvasRepaint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RubberBandMove(benchmark::State& state)
{
    Editor e;
    if (!e.open(lattice(5000), false)) {
        state.SkipWithError("the window did not open");
        return;
    }
    ui::DomainCanvas* canvas = e.editor->canvas();
    canvas->repaint();
    const int drawings = canvas->drawings();
    e.editor->press(100, 100);
    int k = 0;
    for (auto _ : state) {
        ++k;
        e.editor->move(300 + k % 200, 300 + (k * 7) % 200);
        QCoreApplication::processEvents();  // the repaint the move asked for
    }
    state.counters["figure drawings"] = double(canvas->drawings() - drawings);
    e.editor->release(100, 100, MouseButton::Left, false);
}
BENCHMARK(BM_RubberBandMove)->Unit(benchmark::kMicrosecond)->UseRealTime();

// One selected segment from (0, 0) to (1, 0), straight or a half circle, with its ends;
// the figure of a user who typed a large division.
Document selectedSegment(int division, bool arc)
{
    Document doc;
    gReset(doc);
    doc.g.PARMX = 1;
    doc.g.PARMY = 1;
    testing::addPoint(doc, 0, 0);
    testing::addPoint(doc, 1, 0);
    testing::SegmentShape shape;
    shape.division = division;
    shape.bias = 0.5;
    shape.radius = arc ? 0.5 : 0.0;
    const int s = testing::addSegment(doc, 0, 1, shape);
    doc.S[size_t(s)].selected = 1;  // for the recorded drawing; the window selects it anew
    for (RPoint& p : doc.P) p.group = 0;
    doc.nGroup = 1;
    return doc;
}

void BM_RepaintSelectedSegment(benchmark::State& state)
{
    Document doc = selectedSegment(int(state.range(0)), state.range(1) == 1);
    testing::RecordingCanvas recorded;
    const RCoord view = fitted(doc);
    drawDomain(doc, view, recorded);
    Editor e;
    if (!e.open(std::move(doc), false)) {
        state.SkipWithError("the window did not open");
        return;
    }
    // A document opens with nothing selected: the segment is selected as a click would.
    e.wb.doc.S[0].selected = 1;
    e.window->refresh();
    QCoreApplication::processEvents();
    ui::DomainCanvas* canvas = e.editor->canvas();
    for (auto _ : state) {
        canvas->invalidate();
        canvas->repaint();
    }
    state.counters["marks"] = double(recorded.count(testing::CanvasCall::Pie) - 2);  // less the two points
}
BENCHMARK(BM_RepaintSelectedSegment)
    ->ArgsProduct({{10, 10000, 10000000, 2147483647}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    StderrSink sink;
    setMessageSink(&sink);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(benchFolder());
    return 0;
}
