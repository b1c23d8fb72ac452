// qvdriver JOB.DAT | DESCRIPTION.QVD
//
// Runs one solver job without the interactive program: in its run window when a display
// is there, else in the console. The exit status is 0 only after a clean run; the run
// summary file (the job with ".ERR") tells what went wrong otherwise.
#include "driver/console.h"
#include "driver/stopsignal.h"
#include "platform/stdstreams.h"
#include "runner/solverbinding.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#ifdef QUAV_DRIVER_GUI
#include "driver/execform.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#endif

namespace {

bool hasDisplay()
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* v = std::getenv(name); v && *v) return true;
    return false;
}

quav::run::SolverBinding bindSolver(std::string& why)
{
    auto solver = quav::run::SolverBinding::load(quav::run::SolverBinding::defaultLibraryPath(), &why);
    if (!solver.bound()) solver = quav::run::SolverBinding::load("libqvsolver.so", &why);  // the loader's own search
    return solver;
}

}  // namespace

int main(int argc, char** argv)
{
    quav::platform::reserveStandardStreams();
    const std::optional<std::string> argument = argc > 1 ? std::optional<std::string>(argv[1]) : std::nullopt;
    std::string why;
    quav::run::SolverBinding solver = bindSolver(why);

#ifdef QUAV_DRIVER_GUI
    if (hasDisplay()) {
        QApplication app(argc, argv);
        std::setlocale(LC_NUMERIC, "C");
        if (!solver.bound()) {
            QMessageBox::critical(nullptr, QStringLiteral("QVDriver"),
                                  QStringLiteral("The solver library cannot be loaded: ") + QString::fromStdString(why));
            return 1;
        }
        quav::driver::TExecForm form(std::move(solver));
        if (!argument) return 1;  // nothing to run: the window closes at once
        quav::driver::installStopSignals();
        if (!form.FormShow(argument)) return form.session().exitStatus();
        QTimer stopSignals;
        QObject::connect(&stopSignals, &QTimer::timeout, [&form] {
            // A console that goes away stops the window's run as well: its reports go there.
            if (!form.session().ended() && quav::driver::consoleClosed()) form.session().abandon();
            if (!quav::driver::takeStopSignal()) return;
            // After the run a window kept open for its figures just closes.
            if (form.session().ended()) form.close();
            else form.session().stop();
        });
        stopSignals.start(50);
        form.show();
        app.exec();
        form.session().close();
        return form.session().exitStatus();
    }
#endif
    std::setlocale(LC_NUMERIC, "C");
    if (!solver.bound()) {
        std::fprintf(stderr, "The solver library cannot be loaded: %s\n", why.c_str());
        return 1;
    }
    if (!argument) std::fprintf(stderr, "usage: qvdriver JOB.DAT | DESCRIPTION.QVD\n");
    return quav::driver::runConsole(argument, std::move(solver));
}
