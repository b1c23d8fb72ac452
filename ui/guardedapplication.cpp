#include "ui/guardedapplication.h"

#include "common/messagesink.h"

#include <exception>

namespace quav::ui {

namespace {

// Whether this thread is showing a report now (a report's message box runs events).
thread_local bool reporting = false;

void report(const char* what)
{
    if (reporting) {
        StderrSink().message(what);
        return;
    }
    reporting = true;
    try {
        messageSink().message(what);
    } catch (...) {
        StderrSink().message(what);
    }
    reporting = false;
}

}  // namespace

bool GuardedApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        report(e.what());
    } catch (...) {
        report("");
    }
    return false;
}

}  // namespace quav::ui
