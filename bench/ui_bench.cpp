// The interactive program's own speed, on the offscreen platform.
//
// - BM_OpenAndShowWindow/n: start-up with a document of about n grid points (the unit
//   square meshed with refinement type 1) up to the main window shown: startDocument
//   (lock, load) and the window made, shown and exposed.
// - BM_TypeInLongPage/lines: one key typed in the middle of an INITIAL page of that
//   many lines (a character, then a Backspace, alternately): the editor's change, the
//   undo ring's entry, the document's line list and the window's refresh.
//
// `bench_ui --open-once DOC.QVS` opens the document, shows the window and exits: the
// whole process, for timing by repeated runs (bench/ui_startup.sh).
#include <benchmark/benchmark.h>

#include "bench/uibenchkit.h"
#include "common/messagesink.h"
#include "document/loadsave.h"
#include "mesh/meshjob.h"
#include "tests/support/figure.h"
#include "ui/mainwindow.h"
#include "ui/scriptedit.h"
#include "workbench/documentcommands.h"

#include <QApplication>
#include <QTest>
#include <QTextBlock>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using namespace quav;

using bench::NoDialogs;
using bench::benchFolder;

// A document holding the unit square meshed to about `nodes` grid points; its path.
std::string meshedSquare(int division)
{
    std::string name = "square";
    name += std::to_string(division);
    name += ".QVS";
    const std::string path = benchFolder() + name;
    if (std::filesystem::exists(path)) return path;
    Document doc = bench::meshedSquareDocument(division);
    doc.pages[2] = {"r = u[x,2] + u[y,2] + 1"};
    savefile(doc, benchFolder(), name);
    return path;
}

// Starts the program on `path` and shows its window; the window, exposed.
struct Opened {
    Workbench wb;
    NoDialogs dialogs;
    std::unique_ptr<ui::MainWindow> window;
};

std::unique_ptr<Opened> openAndShow(const std::string& path)
{
    auto opened = std::make_unique<Opened>();
    if (!startDocument(opened->wb, path)) return nullptr;
    opened->window = std::make_unique<ui::MainWindow>(opened->wb, ui::MainWindowParts{&opened->dialogs, nullptr, {}, std::nullopt});
    opened->window->show();
    if (!QTest::qWaitForWindowExposed(opened->window.get())) return nullptr;
    return opened;
}

void BM_OpenAndShowWindow(benchmark::State& state)
{
    const std::string path = meshedSquare(int(state.range(0)));
    size_t nodes = 0;
    for (auto _ : state) {
        std::unique_ptr<Opened> opened = openAndShow(path);
        state.PauseTiming();
        if (!opened) {
            state.SkipWithError("the window did not open");
            break;
        }
        nodes = opened->wb.doc.GP.size() - 3;
        opened.reset();
        state.ResumeTiming();
    }
    state.counters["nodes"] = double(nodes);
}
BENCHMARK(BM_OpenAndShowWindow)->Arg(29)->Arg(295)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TypeInLongPage(benchmark::State& state)
{
    const int lines = int(state.range(0));
    std::string name = "long";
    name += std::to_string(lines);
    name += ".QVS";
    Document doc;
    gReset(doc);
    for (int i = 0; i < lines; ++i) {
        std::string line = "r";
        line += std::to_string(i);
        line += " = u[x,2] + u[y,2] - 2*pi*pi*sin(pi*x)*sin(pi*y)  # line";
        doc.pages[2].push_back(std::move(line));
    }
    savefile(doc, benchFolder(), name);
    std::unique_ptr<Opened> opened = openAndShow(benchFolder() + name);
    if (!opened) {
        state.SkipWithError("the window did not open");
        return;
    }
    ui::ScriptEdit* memo = opened->window->memo(2);
    memo->setFocus();
    QTextCursor cursor = memo->textCursor();
    cursor.setPosition(memo->document()->findBlockByNumber(lines / 2).position() + 10);
    memo->setTextCursor(cursor);
    bool type = true;
    for (auto _ : state) {
        if (type) QTest::keyClick(memo, Qt::Key_A);
        else QTest::keyClick(memo, Qt::Key_Backspace);
        QCoreApplication::processEvents();
        type = !type;
    }
    state.counters["lines"] = double(opened->wb.doc.pages[2].size());
}
BENCHMARK(BM_TypeInLongPage)->Arg(10000)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    StderrSink sink;
    setMessageSink(&sink);
    if (argc == 3 && std::strcmp(argv[1], "--open-once") == 0) return openAndShow(argv[2]) ? 0 : 1;
    if (argc == 3 && std::strcmp(argv[1], "--make-document") == 0) {
        std::string target = argv[2];
        target += ".QVS";
        std::filesystem::copy_file(meshedSquare(std::atoi(argv[2])), target,
                                   std::filesystem::copy_options::overwrite_existing);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(benchFolder());
    return 0;
}
