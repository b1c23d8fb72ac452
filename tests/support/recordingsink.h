// A message sink that records what core code would show.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/messagesink.h"

namespace quav::testing {

// Installs itself as the message sink for its lifetime (the stderr sink comes back at its
// end). Messages and questions are kept in the order they came; a question is answered
// with `answer` when set, else with the question's default.
class RecordingSink : public MessageSink {
public:
    RecordingSink() { setMessageSink(this); }
    ~RecordingSink() override { setMessageSink(nullptr); }
    RecordingSink(const RecordingSink&) = delete;
    RecordingSink& operator=(const RecordingSink&) = delete;

    void message(std::string_view text, std::string_view caption = {}) override
    {
        messages.emplace_back(text);
        captions.emplace_back(caption);
    }
    Answer ask(std::string_view text, std::string_view, Buttons, Answer defaultAnswer) override
    {
        questions.emplace_back(text);
        return answer.value_or(defaultAnswer);
    }

    std::vector<std::string> messages;   // texts of the message boxes
    std::vector<std::string> captions;   // their captions, one per message
    std::vector<std::string> questions;  // texts of the questions
    std::optional<Answer> answer;
};

}  // namespace quav::testing
