/*
 * Shows a text file in a read-only window of its own, a part at a time when TextParts splits the
 * file into more than one. open reads the parts list and part 0 before it makes any window, so a
 * file that cannot be read gives nullptr and no window. The constructor builds the text box and,
 * for several parts, the button row. display fills the text and keeps part_, the label and the
 * buttons' enabled states in step. The buttons reach display through showPart, which leaves the
 * shown text and part_ as they were when a read fails.
 */
#include "ui/textviewerwindow.h"

#include "platform/paths.h"
#include "ui/desktopopener.h"
#include "ui/fixedfont.h"
#include "workbench/textviewer.h"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextCursor>
#include <QShortcut>
#include <QVBoxLayout>

namespace quav::ui {

namespace {

QString qstr(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

TextViewerWindow* TextViewerWindow::open(const std::string& path, QWidget* owner)
{
    // Both reads come before the window is made, so a file that cannot be read leaves no window
    // behind.
    std::optional<TextParts> parts = textParts(path);
    if (!parts) return nullptr;
    const std::optional<std::string> text = partText(path, *parts, 0);
    if (!text) return nullptr;
    // The window is a child of owner and also deletes itself when closed, so the pointer returned
    // here is good only until the user closes it.
    auto* window = new TextViewerWindow(path, std::move(*parts), owner);
    window->display(0, *text);
    window->show();
    return window;
}

TextViewerWindow::TextViewerWindow(const std::string& path, TextParts parts, QWidget* owner)
    : QMainWindow(owner, Qt::Window), path_(path), parts_(std::move(parts))
{
    const QString caption = qstr(platform::fileNameOf(path));
    setObjectName(QStringLiteral("TextViewer"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(caption);
    // A main window of its own, so that assistive technology lists it as the program's
    // frame it is, beside the main window.
    text_ = new QPlainTextEdit(this);
    text_->setObjectName(QStringLiteral("TextViewerText"));
    text_->setAccessibleName(caption);
    text_->setReadOnly(true);
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    text_->setFont(fixedFont(13));
    // With one part the text box alone fills the window and every part control stays nullptr;
    // display tests partLabel_ for that case.
    if (parts_.parts.size() == 1) {
        setCentralWidget(text_);
    } else {
        auto* central = new QWidget(this);
        auto* column = new QVBoxLayout(central);
        column->setContentsMargins(0, 0, 0, 4);
        column->addWidget(text_, 1);
        auto* row = new QHBoxLayout;
        row->setContentsMargins(4, 0, 4, 0);
        // `atEnd`: the part is met at its end, as a reader going back (Previous) or looking
        // for the file's last lines (Last) wants it.
        const auto button = [this, row](const QString& label, const char* name, auto target, bool atEnd) {
            auto* b = new QPushButton(label, this);
            b->setObjectName(QString::fromLatin1(name));
            b->setAutoDefault(false);
            connect(b, &QPushButton::clicked, this, [this, target, atEnd] {
                if (showPart(target(part_)) && atEnd) text_->moveCursor(QTextCursor::End);
            });
            row->addWidget(b);
            return b;
        };
        // This branch runs only with two or more parts, so lastPart is at least 1.
        const size_t lastPart = parts_.parts.size() - 1;
        first_ = button(QStringLiteral("&First"), "FirstPart", [](size_t) { return size_t(0); }, false);
        // Previous on part 0 stays on 0, but display disables the button there anyway.
        previous_ = button(QStringLiteral("&Previous"), "PreviousPart", [](size_t k) { return k > 0 ? k - 1 : 0; }, true);
        partLabel_ = new QLabel(this);
        partLabel_->setObjectName(QStringLiteral("PartLabel"));
        partLabel_->setAccessibleDescription(QStringLiteral("Lines shown"));
        partLabel_->setAlignment(Qt::AlignCenter);
        row->addWidget(partLabel_, 1);
        // Next stops at lastPart: with 3 parts it goes 0, 1, 2 and then stays on 2.
        next_ = button(QStringLiteral("&Next"), "NextPart", [lastPart](size_t k) { return k < lastPart ? k + 1 : k; }, false);
        last_ = button(QStringLiteral("&Last"), "LastPart", [lastPart](size_t) { return lastPart; }, true);
        column->addLayout(row);
        setCentralWidget(central);
    }
    // The platform's standard Close key sequence closes the window, and through WA_DeleteOnClose
    // destroys it.
    new QShortcut(QKeySequence::Close, this, this, &QWidget::close);
    resize(720, 480);
}

bool TextViewerWindow::showPart(size_t k)
{
    const std::optional<std::string> text = partText(path_, parts_, k);
    if (!text) {
        // Only a window of several parts has a label to report on; the old text and part_ are
        // kept.
        if (partLabel_ != nullptr) partLabel_->setText(QStringLiteral("The file can no longer be read."));
        return false;
    }
    display(k, *text);
    return true;
}

void TextViewerWindow::display(size_t k, const std::string& text)
{
    // part_ is set first, so the next button press computes its target from the part now shown.
    part_ = k;
    text_->setPlainText(QString::fromUtf8(text.data(), qsizetype(text.size())));
    if (partLabel_ == nullptr) return;
    const TextParts::Part& p = parts_.parts[k];
    partLabel_->setText(QStringLiteral("Part %1 of %2: lines %3 to %4 of %5")
                            .arg(k + 1)
                            .arg(parts_.parts.size())
                            .arg(p.firstLine + 1)
                            .arg(p.firstLine + p.lines)
                            .arg(parts_.lines));
    const size_t lastPart = parts_.parts.size() - 1;
    // First and Previous are off on the first part, and Next and Last are off on the last, so no
    // enabled button leads back to the part already shown.
    first_->setEnabled(k > 0);
    previous_->setEnabled(k > 0);
    next_->setEnabled(k < lastPart);
    last_->setEnabled(k < lastPart);
}

LaunchFunction makeQtTextViewer(QWidget* owner)
{
    // QPointer becomes nullptr once owner is destroyed, so a later open makes an unowned window
    // rather than one parented to a deleted widget.
    auto ownWindow = [owner = QPointer<QWidget>(owner)](const std::string& path) {
        return TextViewerWindow::open(path, owner) != nullptr;
    };
    return makeTextViewer(desktopViewerSystem(postTo(owner), std::move(ownWindow)));
}

}  // namespace quav::ui
