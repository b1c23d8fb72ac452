// The program's own text viewer: a read-only window that shows a list or a result text
// when neither $VISUAL nor the desktop's application for text files can (workbench/
// textviewer.h decides which way is taken).
//
// It shows the file's lines in the fixed-pitch font without wrapping (CR LF, LF and CR
// all end a line), under a caption with the file's name; a file that is not UTF-8 is read
// in the ANSI code page. A file of more than a few megabytes (the result text of a long
// run) is shown a part at a time (workbench/textparts.h), with First, Previous, Next and
// Last under the text and a line that says which lines are shown, so that opening it
// takes a second and some tens of megabytes whatever its size. First and Next show a
// part from its start; Previous and Last from its end, where a reader going back or
// looking for the file's last lines wants to be. Each file opens a window
// of its own, which goes when it is closed.
#pragma once

#include "workbench/runcommands.h"
#include "workbench/textparts.h"

#include <QMainWindow>

#include <string>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace quav::ui {

class TextViewerWindow : public QMainWindow {
    Q_OBJECT
public:
    // Opens a window on the file at `path`, a top-level window owned by `owner` (may be
    // nullptr), and shows it; nullptr when the file cannot be read.
    static TextViewerWindow* open(const std::string& path, QWidget* owner);

    QPlainTextEdit* text() const { return text_; }

    // The parts of the file and the one shown (0-based).
    size_t partCount() const { return parts_.parts.size(); }
    size_t part() const { return part_; }
    // Shows part `k`; false when it cannot be read (the text shown stays).
    bool showPart(size_t k);
    // The part controls, nullptr for a file of one part.
    QLabel* partLabel() const { return partLabel_; }
    QPushButton* firstButton() const { return first_; }
    QPushButton* previousButton() const { return previous_; }
    QPushButton* nextButton() const { return next_; }
    QPushButton* lastButton() const { return last_; }

private:
    TextViewerWindow(const std::string& path, TextParts parts, QWidget* owner);
    void display(size_t k, const std::string& text);

    std::string path_;
    TextParts parts_;
    size_t part_ = 0;
    QPlainTextEdit* text_;
    QLabel* partLabel_ = nullptr;
    QPushButton* first_ = nullptr;
    QPushButton* previous_ = nullptr;
    QPushButton* next_ = nullptr;
    QPushButton* last_ = nullptr;
};

// The program's text viewer (makeTextViewer over the desktop) with TextViewerWindow as
// its own window, owned by `owner`. Answers of the desktop's opener come back to the
// thread of `owner` and are dropped once `owner` is gone.
LaunchFunction makeQtTextViewer(QWidget* owner);

}  // namespace quav::ui
