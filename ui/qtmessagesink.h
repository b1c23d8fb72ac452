// The message sink of the interactive program: message boxes on the main thread.
//
// A message or question from the main thread shows a modal box at once. A message from
// another thread (a worker) is queued to the main thread and shown there in the order
// sent; the worker does not wait for it. A question from another thread cannot wait for
// the user without risking a deadlock with a main thread that waits for that worker, so
// it gets its default answer at once (and is shown as a message). Without a caption the
// box carries the program's name, "QUAV".
#pragma once

#include "common/messagesink.h"

#include <QPointer>
#include <QWidget>

namespace quav::ui {

class QtMessageSink : public MessageSink {
public:
    // `parent` (may be null, may be set later) owns the boxes.
    explicit QtMessageSink(QWidget* parent = nullptr) : parent_(parent) {}
    void setParent(QWidget* parent) { parent_ = parent; }

    void message(std::string_view text, std::string_view caption = {}) override;
    Answer ask(std::string_view text, std::string_view caption, Buttons buttons, Answer defaultAnswer) override;
    void setBusy(bool busy) override;

private:
    QPointer<QWidget> parent_;
};

}  // namespace quav::ui
