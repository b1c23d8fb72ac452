#include "runner/runcontroller.h"

#include "platform/ansi.h"
#include "platform/paths.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <system_error>
#include <type_traits>

namespace quav::run {

namespace {

template <typename T>
T load(T& cell)
{
    return std::atomic_ref<T>(cell).load(std::memory_order_relaxed);
}

template <typename T>
void store(T& cell, std::type_identity_t<T> value)
{
    std::atomic_ref<T>(cell).store(value, std::memory_order_relaxed);
}

}  // namespace

std::string runEventName(std::string_view jobPath)
{
    // The run's files are named by replacing the job's extension, so the name without it is
    // what they share.
    std::string path = platform::changeExtension(platform::canonicalPath(jobPath), "");
    for (char& c : path)
        if (c == '\\') c = '/';
    return platform::utf8Upper(path, false);
}

RunController::RunController(SolverBinding solver, int kpmem) : solver_(std::move(solver)), capacity_(kpmem) {}

RunController::~RunController() { close(); }

RunController::Open RunController::open(const std::string& jobPath)
{
    close();
    lockFailure_.clear();
    const std::string name = runEventName(jobPath);
    auto event = platform::RunEvent::create(name, &lockFailure_);
    if (!event) return lockFailure_.empty() ? Open::AlreadyRunning : Open::LockFailed;
    // calloc hands out zero pages for a block this size: the area costs nothing until the
    // solver touches it, and every run starts from zeros.
    double* area = static_cast<double*>(std::calloc(size_t(capacity_), sizeof(double)));
    if (!area) return Open::NoMemory;

    cells_ = RunCells{};
    notes_.clear();
    cells_.kpmem = capacity_;
    cells_.input = 1;
    cells_.istop = 0;
    area_ = area;
    event_ = std::move(event);
    eventName_ = name;
    cells_.hEvent = event_.get();
    jobPath_ = jobPath;
    ended_ = false;
    running_ = false;
    return Open::Ready;
}

bool RunController::start(RunObserver* observer)
{
    if (!area_ || !event_ || worker_.joinable() || watcher_.joinable()) return false;
    observer_ = observer;
    stopWatcher_ = false;
    running_ = true;
    try {
        watcher_ = std::thread(&RunController::watch, this);
        worker_ = std::thread(&RunController::execute, this);
        return true;
    } catch (const std::system_error&) {
        running_ = false;
        stopWatcher_ = true;
        if (event_) event_->set();
        if (watcher_.joinable()) watcher_.join();
        store(cells_.isolve, RunException);
        store(cells_.nerr, load(cells_.nerr) + 1);
        event_.reset();
        cells_.hEvent = nullptr;
        ended_ = true;
        return false;
    }
}

std::string RunController::notesText() const
{
    std::string text;
    for (const std::string& line : notes_) text += (text.empty() ? "" : "\n") + line;
    return text;
}

void RunController::execute()
{
    if (observer_) observer_->started();
    try {
        int* o = cells_.offsets.data();
        solver_.function()(jobPath_.c_str(), int(jobPath_.size()), &cells_.kpmem, area_, reinterpret_cast<int*>(area_),
                           reinterpret_cast<char*>(area_), o + 0, o + 1, o + 2, o + 3, o + 4, o + 5, o + 6, o + 7,
                           o + 8, o + 9, o + 10, o + 11, o + 12, o + 13, o + 14, o + 15, o + 16, o + 17, o + 18, o + 19,
                           o + 20, o + 21, o + 22, o + 23, o + 24, o + 25, o + 26, o + 27, o + 28, o + 29, o + 30,
                           o + 31, o + 32, o + 33, o + 34, o + 35, o + 36, o + 37, o + 38, o + 39, o + 40, o + 41,
                           o + 42, o + 43, o + 44, o + 45, o + 46, o + 47, o + 48, &cells_.input,
                           cells_.iparm0.data(), cells_.rparm0.data(), &cells_.nerr, &cells_.nwrn, &cells_.istep,
                           &cells_.tstep, &cells_.istop, &cells_.hEvent, &cells_.isolve);
    } catch (...) {
        store(cells_.isolve, RunException);
        store(cells_.nerr, load(cells_.nerr) + 1);
        if (observer_) observer_->unexpectedError();
    }
    notes_ = event_->notes();
    running_ = false;
    stopWatcher_ = true;
    event_->set();
    watcher_.join();
    // Only now that nobody waits on it may the event go; a new run of the job may start.
    event_.reset();
    store(cells_.hEvent, static_cast<void*>(nullptr));
    if (observer_) observer_->finished(figures());
    ended_ = true;
}

void RunController::watch()
{
    // The worker sets the stop flag before it signals, and the flag is read after the
    // reset, so the last signal is never lost. The timed wait only guards against a
    // signal that never comes.
    while (!stopWatcher_) {
        while (!event_->wait(std::chrono::milliseconds(250)))
            if (stopWatcher_) break;
        event_->reset();
        if (observer_) observer_->update(figures());
    }
    if (observer_) observer_->update(figures());
}

void RunController::requestStop() { store(cells_.istop, 1); }

void RunController::wait()
{
    if (worker_.joinable()) worker_.join();
    if (watcher_.joinable()) watcher_.join();  // only when the worker never ran
}

void RunController::close()
{
    wait();
    std::free(area_);
    area_ = nullptr;
    event_.reset();
    cells_.hEvent = nullptr;
}

double RunController::readArea(long long index) const
{
    if (!area_ || index < 0 || index >= capacity_) return std::nan("");
    return std::atomic_ref<double>(area_[index]).load(std::memory_order_relaxed);
}

RunFigures RunController::figures() const
{
    RunFigures f;
    f.tstep = load(cells_.tstep);
    f.istep = load(cells_.istep);
    f.nerr = load(cells_.nerr);
    f.nwrn = load(cells_.nwrn);
    f.isolve = load(cells_.isolve);
    f.istop = load(cells_.istop);
    f.running = running_.load();
    const int nvar = load(cells_.iparm0[kParmNvar]);
    const long long erro = load(cells_.offsets[kCellErro]);
    // No work array lies at word 0 (the job's own arrays come first): an offset of 0 is
    // one the solver has not written yet.
    for (int v = 0; erro > 0 && v < nvar; ++v) {
        const double e = readArea(erro + v);
        if (std::isnan(e)) break;  // outside the area: the offsets are not set yet
        if (e > f.maxError) f.maxError = e;
    }
    return f;
}

double RunController::value(int node, int variable, int nvar) const
{
    if (node < 0 || variable < 0 || variable >= nvar) return std::nan("");
    const long long phi1 = load(cells_.offsets[kCellPhi1]);
    if (phi1 <= 0) return std::nan("");  // the solution is not placed yet
    return readArea(phi1 + (long long)node * nvar + variable);
}

}  // namespace quav::run
