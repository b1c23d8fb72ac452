#include "ui/textviewerwindow.h"

#include "platform/ansi.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "ui/desktopopener.h"
#include "ui/fixedfont.h"
#include "workbench/textviewer.h"

#include <QKeySequence>
#include <QPlainTextEdit>
#include <QPointer>
#include <QShortcut>

namespace quav::ui {

namespace {

QString qstr(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

TextViewerWindow* TextViewerWindow::open(const std::string& path, QWidget* owner)
{
    const std::optional<std::string> bytes = platform::readFile(path);
    if (!bytes) return nullptr;
    QStringList lines;
    for (const std::string& line : platform::splitLines(platform::ansiToUtf8(*bytes))) lines.push_back(qstr(line));
    auto* window = new TextViewerWindow(qstr(platform::fileNameOf(path)), lines.join(QLatin1Char('\n')), owner);
    window->show();
    return window;
}

TextViewerWindow::TextViewerWindow(const QString& caption, const QString& text, QWidget* owner)
    : QMainWindow(owner, Qt::Window)
{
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
    text_->setPlainText(text);
    setCentralWidget(text_);
    new QShortcut(QKeySequence::Close, this, this, &QWidget::close);
    resize(720, 480);
}

LaunchFunction makeQtTextViewer(QWidget* owner)
{
    auto ownWindow = [owner = QPointer<QWidget>(owner)](const std::string& path) {
        return TextViewerWindow::open(path, owner) != nullptr;
    };
    return makeTextViewer(desktopViewerSystem(postTo(owner), std::move(ownWindow)));
}

}  // namespace quav::ui
