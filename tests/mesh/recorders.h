// Progress and message sinks that record what the mesher reports.
#pragma once

#include <string>
#include <vector>

#include "common/messagesink.h"
#include "common/progress.h"

namespace quav::testing {

class RecordingProgress : public Progress {
public:
    void caption(std::string_view text) override { captions.emplace_back(text); }
    void position(int percent) override { positions.push_back(percent); }
    std::vector<std::string> captions;
    std::vector<int> positions;
};

// Installs itself as the message sink for its lifetime.
class RecordingSink : public MessageSink {
public:
    RecordingSink() { setMessageSink(this); }
    ~RecordingSink() override { setMessageSink(nullptr); }
    void message(std::string_view text, std::string_view) override { messages.emplace_back(text); }
    Answer ask(std::string_view, std::string_view, Buttons, Answer answer) override { return answer; }
    std::vector<std::string> messages;
};

}  // namespace quav::testing
