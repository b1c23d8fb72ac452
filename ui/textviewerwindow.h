// The program's own text viewer: a read-only window that shows a list or a result text
// when neither $VISUAL nor the desktop's application for text files can (workbench/
// textviewer.h decides which way is taken).
//
// It shows the file's lines in the fixed-pitch font without wrapping (CR LF, LF and CR
// all end a line), under a caption with the file's name; a file that is not UTF-8 is read
// in the ANSI code page. Each file opens a window of its own, which goes when it is closed.
#pragma once

#include "workbench/runcommands.h"

#include <QMainWindow>

#include <string>

class QPlainTextEdit;

namespace quav::ui {

class TextViewerWindow : public QMainWindow {
    Q_OBJECT
public:
    // Opens a window on the file at `path`, a top-level window owned by `owner` (may be
    // nullptr), and shows it; nullptr when the file cannot be read.
    static TextViewerWindow* open(const std::string& path, QWidget* owner);

    QPlainTextEdit* text() const { return text_; }

private:
    TextViewerWindow(const QString& caption, const QString& text, QWidget* owner);

    QPlainTextEdit* text_;
};

// The program's text viewer (makeTextViewer over the desktop) with TextViewerWindow as
// its own window, owned by `owner`. Answers of the desktop's opener come back to the
// thread of `owner` and are dropped once `owner` is gone.
LaunchFunction makeQtTextViewer(QWidget* owner);

}  // namespace quav::ui
