/*
 * Each Progress call is copied into a lambda and queued to context_'s thread, where it calls the
 * same method on target_. The text is copied into a std::string because the caller's string_view
 * may be gone when the call runs.
 */
#include "ui/progressforwarder.h"

#include <QMetaObject>

#include <string>

namespace quav::ui {

template <class F>
void ProgressForwarder::post(F&& call)
{
    QMetaObject::invokeMethod(context_, std::forward<F>(call), Qt::QueuedConnection);
}

void ProgressForwarder::caption(std::string_view text)
{
    post([&target = target_, s = std::string(text)] { target.caption(s); });
}

void ProgressForwarder::position(int percent)
{
    post([&target = target_, percent] { target.position(percent); });
}

void ProgressForwarder::logLine(std::string_view line)
{
    post([&target = target_, s = std::string(line)] { target.logLine(s); });
}

void ProgressForwarder::enableOk(bool enabled)
{
    post([&target = target_, enabled] { target.enableOk(enabled); });
}

}  // namespace quav::ui
