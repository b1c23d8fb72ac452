// The clipboard viewer (TForm3): the clipboard's text, read-only, in a fixed-pitch font
// on white, scrolled when it is larger than the window. Its italic and bold follow the
// script font setting; its face and size stay its own.
#pragma once

#include "workbench/scriptediting.h"

#include <QDialog>

class QLabel;
class QScrollArea;

namespace quav::ui {

class ClipboardViewer : public QDialog {
    Q_OBJECT
public:
    // `clipboard` outlives the viewer.
    explicit ClipboardViewer(TextClipboard& clipboard, QWidget* parent = nullptr);

    // The style part of the script font.
    void setTextStyle(bool italic, bool bold);
    void formShow();
    QLabel* textLabel() const { return Label1; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    TextClipboard& clipboard_;
    QScrollArea* ScrollBox1 = nullptr;
    QLabel* Label1 = nullptr;
};

}  // namespace quav::ui
