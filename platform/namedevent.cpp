/*
 * Implements RunEvent as a manual-reset event on a mutex and condition variable, with a NamedLock
 * kept for its name and a list of notes, plus the C entry points the solver calls with the event
 * as an opaque pointer. Once set, it stays signalled until reset is called.
 */
#include "platform/namedevent.h"

namespace quav::platform {

std::unique_ptr<RunEvent> RunEvent::create(std::string_view name, std::string* failure)
{
    // The lock's name carries the prefix EVENT_, so the event "run1" holds the lock "EVENT_run1".
    NamedLock lock = NamedLock::acquire(std::string("EVENT_") + std::string(name));
    if (failure) *failure = lock.failure();
    if (!lock.held()) return nullptr;
    auto ev = std::make_unique<RunEvent>();
    ev->name_ = std::move(lock);
    return ev;
}

void RunEvent::set()
{
    {
        std::lock_guard<std::mutex> lk(mutex_);
        signalled_ = true;
    }
    // Notified after the mutex is released, so woken waiters need not block on it again.
    cv_.notify_all();
}

void RunEvent::reset()
{
    std::lock_guard<std::mutex> lk(mutex_);
    signalled_ = false;
}

bool RunEvent::wait(std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lk(mutex_);
    // The predicate covers spurious wakeups and returns at once when the event is already set.
    return cv_.wait_for(lk, timeout, [this] { return signalled_; });
}

void RunEvent::note(std::string line)
{
    std::lock_guard<std::mutex> lk(mutex_);
    notes_.push_back(std::move(line));
}

std::vector<std::string> RunEvent::notes() const
{
    std::lock_guard<std::mutex> lk(mutex_);
    return notes_;
}

extern "C" void quavSetRunEvent(void* handle)
{
    if (handle) static_cast<RunEvent*>(handle)->set();
}

extern "C" void quavNoteRunEvent(void* handle, const char* line)
{
    if (handle && line) static_cast<RunEvent*>(handle)->note(line);
}

}  // namespace quav::platform
