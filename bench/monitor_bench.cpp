// A solver job run in the interactive program's execution monitor, as a whole process,
// for timing beside qvdriver in its console form (bench/monitor_vs_driver.sh).
//
//   bench_monitor JOB [--watch]   runs JOB in the monitor on the offscreen platform, as
//                                 Execute does (the watch list shown with --watch), and
//                                 exits once the monitor shows the end of the run: 0
//                                 after return code 0
//   bench_monitor --startup [--watch]
//                                 the same process up to the monitor made and shown,
//                                 without a run: what the run's figure has to lose
//
// The monitor lays out its watch list from a document: here one with the job's name, one
// state variable and as many grid points as the job's "/grid" section counts, so the
// watched nodes are those of the job.
#include "common/document.h"
#include "runner/solverbinding.h"
#include "ui/dialogs/executionmonitor.h"

#include <QApplication>
#include <QTimer>
#include <QToolButton>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

// The node count of the job's "/grid" section; 0 when there is none.
int jobNodes(const std::string& job)
{
    std::ifstream in(job, std::ios::binary);
    for (std::string line; std::getline(in, line);)
        if (line.find(" /grid") != std::string::npos) return std::atoi(line.c_str());
    return 0;
}

quav::Document jobDocument(const std::string& job)
{
    quav::Document doc;
    const auto slash = job.rfind('/');
    doc.g.dir = slash == std::string::npos ? std::string("./") : job.substr(0, slash + 1);
    doc.g.name = slash == std::string::npos ? job : job.substr(slash + 1);
    doc.g.named = true;
    doc.g.PARMX = 1;
    doc.g.PARMY = 1;
    doc.vnam[0] = {"u"};
    doc.GP.resize(size_t(jobNodes(job)) + 3);
    return doc;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_monitor JOB|--startup [--watch]\n");
        return 2;
    }
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    std::string why;
    const quav::run::SolverBinding solver =
        quav::run::SolverBinding::load(quav::run::SolverBinding::defaultLibraryPath(), &why);
    if (!solver.bound()) {
        std::fprintf(stderr, "%s\n", why.c_str());
        return 1;
    }
    quav::ui::ExecutionMonitor monitor(solver);
    const bool watch = argc > 2 && std::strcmp(argv[2], "--watch") == 0;
    if (watch) monitor.watchToggle()->click();
    if (std::strcmp(argv[1], "--startup") == 0) {
        monitor.show();
        QTimer::singleShot(0, &app, &QApplication::quit);
        return app.exec();
    }
    const std::string job = argv[1];
    const quav::Document doc = jobDocument(job);
    QObject::connect(&monitor, &quav::ui::ExecutionMonitor::runEnded, &app, &QApplication::quit);
    if (monitor.begin(doc, job) != quav::MonitorRun::Start::Running) {
        std::fprintf(stderr, "%s\n", monitor.run().screen().status.c_str());
        return 1;
    }
    app.exec();
    monitor.run().close();
    return monitor.run().controller().cells().isolve == 0 ? 0 : 1;
}
