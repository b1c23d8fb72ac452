// Hands a worker's progress reports to a view on the main thread.
//
// The worker is given the forwarder as its Progress. Each report is queued to the
// thread of `context` with a queued invocation and delivered to `target` there, in the
// order sent; reports still queued when `context` is destroyed are dropped. The worker
// never waits for the main thread. `context` must outlive the worker's last report (a
// view waits for its worker to end before it goes).
// The cancel flag is the forwarder's own: the view calls requestCancel() (or sets
// `cancel`), the worker polls cancelled().
#pragma once

#include "common/progress.h"

#include <QObject>

namespace quav::ui {

class ProgressForwarder : public Progress {
public:
    // `context` and `target` live on the main thread; `target` must live as long as
    // `context` (typically the view is both).
    ProgressForwarder(QObject* context, Progress& target) : context_(context), target_(target) {}

    void caption(std::string_view text) override;
    void position(int percent) override;
    void logLine(std::string_view line) override;
    void enableOk(bool enabled) override;

    void requestCancel() { cancel.store(true); }

private:
    template <class F>
    void post(F&& call);

    QObject* context_;
    Progress& target_;
};

}  // namespace quav::ui
