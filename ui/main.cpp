// quav, the interactive program: one optional argument, the path of a document.
//
// Start-up binds the solver library (without it the program ends with a message) and
// loads the document (or the template, or an empty document) before the main
// window is made; when it must end (not a document, open elsewhere, a failed load) the
// message has been shown and the window never appears.
#include "platform/stdstreams.h"
#include "runner/solverbinding.h"
#include "ui/domaineditor.h"
#include "ui/guardedapplication.h"
#include "ui/mainwindow.h"
#include "ui/qtfiledialogs.h"
#include "ui/qtmessagesink.h"
#include "workbench/documentcommands.h"

#include <QApplication>
#include <QMessageBox>

#include <clocale>
#include <exception>

int main(int argc, char** argv)
{
    quav::platform::reserveStandardStreams();
    quav::ui::GuardedApplication app(argc, argv);  // takes its own options out of argv
    QApplication::setApplicationName(QStringLiteral("QUAV"));
    // Numbers in files are always written and read with a point.
    std::setlocale(LC_NUMERIC, "C");

    quav::ui::QtMessageSink sink;
    quav::setMessageSink(&sink);
    int status = 0;
    try {
        // The program runs jobs through the solver library and does not start without it.
        std::string why;
        quav::run::SolverBinding solver =
            quav::run::SolverBinding::load(quav::run::SolverBinding::defaultLibraryPath(), &why);
        if (!solver.bound()) {
            sink.message("QVSolver can not be loaded: " + why);
            quav::setMessageSink(nullptr);
            return 1;
        }
        quav::Workbench wb;
        const std::optional<std::string> argument = argc > 1 ? std::optional<std::string>(argv[1]) : std::nullopt;
        if (!quav::startDocument(wb, argument)) {
            quav::setMessageSink(nullptr);
            return 1;
        }
        quav::ui::QtFileDialogs dialogs;
        quav::ui::MainWindowParts parts;
        parts.fileDialogs = &dialogs;
        parts.meshPage = quav::ui::buildDomainEditor;
        parts.solver = solver;
        quav::ui::MainWindow window(wb, std::move(parts));
        dialogs.setParent(&window);
        sink.setParent(&window);
        window.show();
        status = app.exec();
        sink.setParent(nullptr);
    } catch (const std::exception& e) {
        QMessageBox::critical(nullptr, QStringLiteral("QUAV"), QString::fromLocal8Bit(e.what()));
    } catch (...) {
        QMessageBox::critical(nullptr, QStringLiteral("QUAV"), QString());
    }
    quav::setMessageSink(nullptr);
    return status;
}
