// The program's own text viewer opening the result text of a long run, up to the window
// shown and exposed (offscreen platform): a listing of rows of 81 characters (a
// coordinate pair and four values, CR LF), a header line every 10,000 rows, of the given
// size in megabytes.
//
// - BM_OwnViewerOpens/MB: TextViewerWindow::open, which shows a file of more than a few
//   megabytes a part at a time.
// - BM_OwnViewerOpensWhole/MB: the window as it was, which read, decoded and split the
//   whole file and handed all its lines to the text widget at once (transcribed here).
#include <benchmark/benchmark.h>

#include "platform/ansi.h"
#include "platform/files.h"
#include "platform/numfmt.h"
#include "ui/fixedfont.h"
#include "ui/textviewerwindow.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTest>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

using namespace quav;

std::string folder()
{
    static const std::string dir = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "quav-viewer-XXXXXX").string();
        return std::string(::mkdtemp(pattern.data())) + "/";
    }();
    return dir;
}

const std::string& listing(int megabytes)
{
    static std::map<int, std::string> paths;
    std::string& path = paths[megabytes];
    if (!path.empty()) return path;
    path = folder() + "long" + std::to_string(megabytes) + ".Q$TXT";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::string block;
    for (int i = 0; i < 10000; ++i)
        block += platform::format("(%12.5E,%12.5E)%13.5E%13.5E%13.5E%13.5E\r\n", (i % 100) / 99.0, (i / 100) / 99.0,
                                  std::sin(i * 1e-3), -1e-3 * i, 2.5, i * 1e5);
    size_t written = 0;
    for (int k = 0; written < size_t(megabytes) * 1000000; ++k) {
        const std::string head = platform::format(
            "       t=  %11.5E                 u            v            w            s __________\r\n", k * 1e-3);
        std::fwrite(head.data(), 1, head.size(), f);
        std::fwrite(block.data(), 1, block.size(), f);
        written += head.size() + block.size();
    }
    std::fclose(f);
    return path;
}

// The window as it was: the whole file in one text widget.
std::unique_ptr<QMainWindow> wholeWindow(const std::string& path)
{
    const std::optional<std::string> bytes = platform::readFile(path);
    if (!bytes) return nullptr;
    QStringList lines;
    for (const std::string& line : platform::splitLines(platform::ansiToUtf8(*bytes)))
        lines.push_back(QString::fromStdString(line));
    auto window = std::make_unique<QMainWindow>();
    auto* text = new QPlainTextEdit(window.get());
    text->setReadOnly(true);
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    text->setFont(ui::fixedFont(13));
    text->setPlainText(lines.join(QLatin1Char('\n')));
    window->setCentralWidget(text);
    window->resize(720, 480);
    window->show();
    return window;
}

void BM_OwnViewerOpens(benchmark::State& state)
{
    const std::string& path = listing(int(state.range(0)));
    for (auto _ : state) {
        ui::TextViewerWindow* window = ui::TextViewerWindow::open(path, nullptr);
        if (window == nullptr || !QTest::qWaitForWindowExposed(window)) {
            state.SkipWithError("the viewer did not open");
            break;
        }
        state.PauseTiming();
        state.counters["parts"] = double(window->partCount());
        window->close();
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OwnViewerOpens)->Arg(25)->Arg(254)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);

void BM_OwnViewerOpensWhole(benchmark::State& state)
{
    const std::string& path = listing(int(state.range(0)));
    for (auto _ : state) {
        std::unique_ptr<QMainWindow> window = wholeWindow(path);
        if (!window || !QTest::qWaitForWindowExposed(window.get())) {
            state.SkipWithError("the viewer did not open");
            break;
        }
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OwnViewerOpensWhole)->Arg(25)->Arg(254)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(folder());
    return 0;
}
