/*
 * Drives one job's run for the execution monitor and keeps the screen it shows. show lays out the
 * screen from the document, opens the run controller and starts it with this object as its
 * observer. The controller's threads call update and finished, which read the figures and watch
 * values there and post tasks to the window's thread. On that thread, applyPending and applyEnd
 * copy them into the screen, but only when the generation counter still matches the run that
 * posted them.
 */
#include "workbench/monitorrun.h"

#include "common/messagesink.h"
#include "platform/numfmt.h"
#include "runner/runfilegate.h"

#include <cmath>

namespace quav {

MonitorLayout monitorLayout(const Document& doc)
{
    MonitorLayout layout;
    layout.caption = "Execution : " + (doc.g.named ? doc.g.name : std::string("Untitled"));
    layout.rows = doc.vnam[0];
    layout.nvar = int(layout.rows.size());

    const int parmx = doc.g.PARMX;
    const int parmy = doc.g.PARMY;
    // Without space coordinates, all three columns watch node 0 and their captions stay empty.
    if (parmx == 0 && parmy == 0) {
        layout.nodes = {0, 0, 0};  // the one point of a problem without space
        return layout;
    }
    // The first three grid points are the mesher's enclosing points. With 13 grid points, n is 10
    // and the nodes are {0, 5, 9}, read from GP[3], GP[8] and GP[12]. With n below 1 the nodes
    // stay -1, and every column shows "-".
    const int n = int(doc.GP.size()) - 3;
    if (n < 1) return layout;
    layout.nodes = {0, n / 2, n - 1};
    for (size_t c = 0; c < 3; ++c) {
        const RGridPoint& p = doc.GP[size_t(layout.nodes[c]) + 3];
        if (parmx == 1 && parmy == 1) layout.columns[c] = platform::format("%9.2E,%9.2E", p.x, p.y);
        else if (parmx == 1) layout.columns[c] = platform::format("%s=%10.3E", doc.coordName[1].c_str(), p.x);
        else layout.columns[c] = platform::format("%s=%10.3E", doc.coordName[2].c_str(), p.y);
    }
    return layout;
}

MonitorTexts monitorTexts(const run::RunFigures& f)
{
    MonitorTexts t;
    t.time = platform::format("%14.7e", f.tstep);
    t.iteration = std::to_string(f.istep);
    t.error = platform::format("%12.5e", f.maxError);
    // A stop request takes over the status line whatever the error counts are.
    t.status = f.istop != 0 ? std::string("Execution stopped by user action")
                            : platform::format("%d error(s), %d warning(s) [%d]", f.nerr, f.nwrn, f.isolve);
    return t;
}

// NaN stands for a value not placed yet and shows as "-".
std::string watchCell(double value) { return std::isnan(value) ? std::string("-") : platform::format("%12.5E", value); }

// controller_ is declared last, so it is built after post_ and torn down before it.
MonitorRun::MonitorRun(run::SolverBinding solver, Post post, int kpmem)
    : post_(std::move(post)), controller_(std::move(solver), kpmem)
{
}

// Closing here makes both controller threads end before any member their tasks use is destroyed.
MonitorRun::~MonitorRun() { controller_.close(); }

MonitorRun::Start MonitorRun::show(const Document& doc, const std::string& jobPath)
{
    // Bumping the generation makes applyPending and applyEnd ignore tasks still posted by an
    // earlier run, and any refresh left waiting is dropped.
    ++generation_;
    ended_ = false;
    endValues_.clear();
    {
        std::lock_guard lock(pendingMutex_);
        pending_.reset();
    }
    layout_ = monitorLayout(doc);
    screen_.caption = layout_.caption;
    screen_.time.clear();
    screen_.iteration.clear();
    screen_.error.clear();
    screen_.status.clear();
    // One row of three "-" cells per state variable until a refresh fills them.
    screen_.cells.assign(layout_.rows.size(), {"-", "-", "-"});

    const auto refuse = [this](std::string status) {
        screen_.stopEnabled = false;
        screen_.closeEnabled = true;
        screen_.status = std::move(status);
    };
    // Asked before the run opens: a refused run writes nothing.
    if (std::string why = run::refusedRunFile(jobPath); !why.empty()) {
        refuse(why);
        messageSink().message(why);
        return Start::RunFileRefused;
    }
    switch (controller_.open(jobPath)) {
    case run::RunController::Open::Ready:
        break;
    case run::RunController::Open::AlreadyRunning:
        refuse(std::string(kAlreadyRunning));
        return Start::AlreadyRunning;
    case run::RunController::Open::LockFailed:
        refuse(std::string(kRunLockFailed) + controller_.lockFailure());
        return Start::LockFailed;
    case run::RunController::Open::NoMemory:
        refuse(std::string(kNoWorkArea));
        messageSink().message(kNoWorkArea);
        return Start::NoMemory;
    }

    screen_.stopEnabled = true;
    screen_.closeEnabled = false;
    screen_.state = std::string(kExecuting);
    // start hands this object to the controller as its observer. When it fails, the closing
    // figures are shown at once and the end is marked here, because no finished report will come.
    if (!controller_.start(this)) {
        // The run has been closed with return code 99; nothing will report.
        apply(read(controller_.figures()));
        screen_.state = std::string(kFinished);
        screen_.stopEnabled = false;
        screen_.closeEnabled = true;
        ended_ = true;
        messageSink().message(kUnexpectedError, "QUAV");
        return Start::NotStarted;
    }
    return Start::Running;
}

MonitorRun::Refresh MonitorRun::read(const run::RunFigures& figures, bool always) const
{
    Refresh r;
    r.figures = figures;
    r.watched = watching_.load();
    // Figures always travel, but the work area is read only while the watch list shows or when
    // always is asked.
    if (!r.watched && !always) return r;
    r.values.resize(size_t(layout_.nvar));
    for (int v = 0; v < layout_.nvar; ++v)
        for (size_t c = 0; c < 3; ++c)
            r.values[size_t(v)][c] = layout_.nodes[c] < 0 ? std::nan("")
                                                           : controller_.value(layout_.nodes[c], v, layout_.nvar);
    return r;
}

void MonitorRun::apply(const Refresh& r)
{
    const MonitorTexts t = monitorTexts(r.figures);
    screen_.time = t.time;
    screen_.iteration = t.iteration;
    screen_.error = t.error;
    screen_.status = t.status;
    if (r.watched) showValues(r.values);
}

void MonitorRun::showValues(const std::vector<std::array<double, 3>>& values)
{
    // Bounded by both sizes, so values of another length cannot run past the screen's rows.
    for (size_t v = 0; v < values.size() && v < screen_.cells.size(); ++v)
        for (size_t c = 0; c < 3; ++c) screen_.cells[v][c] = watchCell(values[v][c]);
}

void MonitorRun::setWatching(bool on)
{
    watching_.store(on);
    // A list opened after the end shows the values kept at the end, because the work area may no
    // longer exist.
    if (on && ended_) showValues(endValues_);
}

void MonitorRun::update(const run::RunFigures& figures)
{
    Refresh r = read(figures);
    const unsigned generation = generation_.load();
    bool postNow = false;
    {
        std::lock_guard lock(pendingMutex_);
        // Only a report that finds nothing pending posts a task. Later reports only replace the
        // pending refresh, and that one task shows the newest.
        postNow = !pending_.has_value();
        pending_ = std::move(r);
    }
    if (postNow) post_([this, generation] { applyPending(generation); });
}

void MonitorRun::applyPending(unsigned generation)
{
    std::optional<Refresh> r;
    {
        std::lock_guard lock(pendingMutex_);
        // Swapping empties pending_, so the next update posts a fresh task.
        r.swap(pending_);
    }
    // ended_ also blocks a refresh that arrives after the end, so the end always wins.
    if (generation != generation_.load() || ended_ || !r) return;
    apply(*r);
    screen_.state = std::string(kExecuting);
    if (changed) changed();
}

void MonitorRun::unexpectedError()
{
    post_([] { messageSink().message(kUnexpectedError, "QUAV"); });
}

void MonitorRun::finished(const run::RunFigures& figures)
{
    const unsigned generation = generation_.load();
    // The notes were taken on this thread before it reported the end.
    post_([this, generation, r = read(figures, true), notes = controller_.notesText()] { applyEnd(generation, r, notes); });
}

void MonitorRun::applyEnd(unsigned generation, const Refresh& r, const std::string& notes)
{
    if (generation != generation_.load()) return;
    {
        // A refresh still waiting is older than the end: drop it.
        std::lock_guard lock(pendingMutex_);
        // ended_ is set after dropping the pending refresh, so any applyPending already posted
        // returns without changing the screen.
        pending_.reset();
    }
    ended_ = true;
    endValues_ = r.values;
    apply(r);
    screen_.state = std::string(kFinished);
    screen_.stopEnabled = false;
    screen_.closeEnabled = true;
    if (changed) changed();
    if (!notes.empty()) messageSink().message(notes, "QUAV");
}

}  // namespace quav
