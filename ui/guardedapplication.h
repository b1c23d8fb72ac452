// The application object of quav: QApplication with a guard around every event handler.
//
// Qt's event delivery is not exception-safe: an exception that leaves an event handler
// unwinds through Qt's own frames and ends the program with the user's unsaved work. The
// menu commands run inside their own guard (CommandDispatcher::guard); this one catches
// what the other event handlers (mouse, keys, paint, timers, queued calls) let escape and
// reports it the same way, through the message sink with the exception's text, and the
// event counts as not handled. An exception thrown while such a report is on screen (a
// paint handler that throws again under the message box) is written to standard error
// instead, so reports never pile up on each other.
#pragma once

#include <QApplication>

namespace quav::ui {

class GuardedApplication : public QApplication {
    Q_OBJECT
public:
    // `argc` and `argv` as QApplication takes them (must outlive the application).
    GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace quav::ui
