// The run event in place of a named manual-reset kernel event.
//
// The caller of the solver creates one per run and hands it to the solver as an opaque
// handle; the solver signals it after its set-up and after every Newton iteration, the
// watcher waits on it and resets it. The solver also leaves on it the lines its log could
// not take (a log FIFO whose reader went, a log on a full device): the handle is the one
// thing of the caller's that the solver speaks to during a run, and so the one way such a
// reason still reaches whoever started the run, where a file beside the job would meet
// the very full disk it has to tell of. Its name (the caller's: one for all the runs that
// write the same files) is held as a NamedLock for the event's lifetime, so a second such
// run, in this process or another, is refused. A lock that cannot be tried at all (an unusable lock
// folder, say) is a failure of its own, reported with its reason.
#pragma once

#include "platform/namedlock.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace quav::platform {

class RunEvent {
public:
    // Creates the event `name`. nullptr when an event of that name exists already, or when
    // its lock cannot be tried; then `failure` (when given) receives the reason, and is
    // left empty when the event simply exists.
    static std::unique_ptr<RunEvent> create(std::string_view name, std::string* failure = nullptr);
    // An event without a name (tests, or runs that need no exclusion).
    RunEvent() = default;

    void set();
    void reset();
    // Waits until the event is set or `timeout` passes; true when it is set.
    bool wait(std::chrono::milliseconds timeout);

    // Adds a line the run could not put in its log; the lines so far, in the order given.
    // Any thread.
    void note(std::string line);
    std::vector<std::string> notes() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    bool signalled_ = false;
    std::vector<std::string> notes_;
    NamedLock name_;
};

// The C-callable forms the solver library uses on the opaque handle it receives; a null
// handle is passed over.
extern "C" void quavSetRunEvent(void* handle);
extern "C" void quavNoteRunEvent(void* handle, const char* line);

}  // namespace quav::platform
