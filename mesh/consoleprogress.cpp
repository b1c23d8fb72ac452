/*
 * The worker thread's caption and position calls only record the new state under the lock and mark
 * it changed. tick writes that state once the delay has passed, and finish ends the terminal line.
 * ProgressTicker's thread calls tick every 100 ms, and its destructor stops the thread, ticks once
 * more and calls finish.
 */
#include "mesh/consoleprogress.h"

#include <utility>

#include "mesh/phase.h"

namespace quav {

ConsoleProgress::ConsoleProgress(std::function<void(std::string_view)> write, bool terminal,
                                 std::function<Clock::time_point()> now, Clock::duration delay)
    : write_(std::move(write)), terminal_(terminal), now_(std::move(now)), showFrom_(now_() + delay)
{
}

void ConsoleProgress::caption(std::string_view text)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    if (text == caption_) return;
    caption_ = text;
    changed_ = newPhase_ = true;
}

void ConsoleProgress::position(int percent)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    if (percent == position_) return;
    position_ = percent;
    changed_ = true;
}

std::string ConsoleProgress::lineText() const
{
    std::string line = std::string(kMeshCaption) + ": ";
    if (!caption_.empty()) line += caption_ + " ";
    return line + "(" + std::to_string(position_) + " %)";
}

void ConsoleProgress::tick()
{
    const std::lock_guard<std::mutex> lock(mutex_);
    // Before showFrom_, changes keep accumulating, so the first tick after it writes the latest
    // state.
    if (finished_ || !changed_ || now_() < showFrom_) return;
    const std::string line = lineText();
    if (terminal_) {
        std::string text = "\r" + line;
        // Pads over the old text: a 25-character line after a 30-character one gets 5 trailing
        // spaces.
        if (line.size() < shownLength_) text.append(shownLength_ - line.size(), ' ');
        write_(text);
        shownLength_ = line.size();
    } else if (newPhase_) {
        write_(line + "\n");
    } else {
        // changed_ stays set, but without a new caption no line is written.
        return;  // the same phase further on: its line stands
    }
    shown_ = true;
    changed_ = newPhase_ = false;
}

void ConsoleProgress::finish()
{
    const std::lock_guard<std::mutex> lock(mutex_);
    if (finished_) return;
    finished_ = true;
    if (terminal_ && shown_) write_("\n");
}

ProgressTicker::ProgressTicker(ConsoleProgress& progress) : progress_(progress)
{
    thread_ = std::thread([this] {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!wake_.wait_for(lock, std::chrono::milliseconds(100), [this] { return stop_; })) {
            // Unlocked around tick so the destructor can set stop_ meanwhile; tick takes the
            // progress object's own lock.
            lock.unlock();
            progress_.tick();
            lock.lock();
        }
    });
}

ProgressTicker::~ProgressTicker()
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
    // The thread has been joined, so this last tick cannot overlap it; it still writes nothing
    // before the delay has passed.
    progress_.tick();
    progress_.finish();
}

}  // namespace quav
