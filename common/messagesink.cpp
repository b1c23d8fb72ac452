/*
 * Holds the process-wide message sink behind an atomic pointer, so any thread reads a whole
 * pointer; until another sink is installed, it is a sink that prints to standard error.
 */
#include "common/messagesink.h"

#include <atomic>
#include <cstdio>

namespace quav {

void StderrSink::message(std::string_view text, std::string_view caption)
{
    if (!caption.empty())
        std::fprintf(stderr, "%.*s: ", int(caption.size()), caption.data());
    std::fprintf(stderr, "%.*s\n", int(text.size()), text.data());
}

Answer StderrSink::ask(std::string_view text, std::string_view caption, Buttons, Answer defaultAnswer)
{
    message(text, caption);
    // Nothing is shown to choose from, so the caller's default stands.
    return defaultAnswer;
}

namespace {
StderrSink stderrSink;
std::atomic<MessageSink*> currentSink{&stderrSink};
}  // namespace

MessageSink& messageSink() { return *currentSink.load(); }

void setMessageSink(MessageSink* sink) { currentSink.store(sink ? sink : &stderrSink); }

}  // namespace quav
