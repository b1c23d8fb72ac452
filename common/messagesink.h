// Where core code sends the message boxes and questions it would show.
//
// The interactive program installs a sink that shows a message box on the main thread;
// tests install one that records; headless tools print to standard error. The current
// sink is process-wide and set once at start (or by a test); core code only reads it.
#pragma once

#include <string>
#include <string_view>

namespace quav {

enum class Answer { Yes, No, Cancel, Ok };
enum class Buttons { Ok, YesNo, YesNoCancel, OkCancel };

class MessageSink {
public:
    virtual ~MessageSink() = default;
    // A one-button message box.
    virtual void message(std::string_view text, std::string_view caption = {}) = 0;
    // A question; a headless sink returns `defaultAnswer`.
    virtual Answer ask(std::string_view text, std::string_view caption, Buttons buttons,
                       Answer defaultAnswer) = 0;
    // Hourglass cursor while long work runs on the calling thread; nothing by default.
    virtual void setBusy(bool /*busy*/) {}
};

// Prints messages to standard error and answers every question with its default.
class StderrSink : public MessageSink {
public:
    void message(std::string_view text, std::string_view caption = {}) override;
    Answer ask(std::string_view text, std::string_view caption, Buttons buttons,
               Answer defaultAnswer) override;
};

// The current sink (a StderrSink until another is installed). Never null.
MessageSink& messageSink();
// Installs `sink` (not owned; must outlive its use); nullptr restores the stderr sink.
void setMessageSink(MessageSink* sink);

// Busy cursor for the lifetime of the object.
class BusyCursor {
public:
    BusyCursor() { messageSink().setBusy(true); }
    ~BusyCursor() { messageSink().setBusy(false); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace quav
