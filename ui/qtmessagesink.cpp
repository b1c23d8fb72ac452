#include "ui/qtmessagesink.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QMetaObject>
#include <QSpacerItem>
#include <QThread>

namespace quav::ui {

namespace {

bool onMainThread() { return QCoreApplication::instance() != nullptr && QThread::currentThread() == qApp->thread(); }

QString captionText(std::string_view caption)
{
    return caption.empty() ? QStringLiteral("QUAV") : QString::fromUtf8(caption.data(), qsizetype(caption.size()));
}

// A window manager writes the caption into the title bar beside its own icon and
// buttons, and leaves out what does not fit: a box as narrow as "wrong point!" shows its
// caption as "...". The box is made wide enough for the caption in a bold title font
// and that much furniture. (A message box sets its own size; a spacer across its grid
// is what widens it.)
constexpr int kTitleBarFurniture = 120;  // pixels: the window manager's icon, buttons and margins

void fitCaption(QMessageBox& box)
{
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (grid == nullptr) return;
    QFont title = box.font();
    title.setBold(true);
    const int width = QFontMetrics(title).horizontalAdvance(box.windowTitle()) + kTitleBarFurniture;
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

void showBox(QWidget* parent, const QString& text, const QString& caption)
{
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, parent);
    fitCaption(box);
    box.exec();
}

}  // namespace

void QtMessageSink::message(std::string_view text, std::string_view caption)
{
    const QString t = QString::fromUtf8(text.data(), qsizetype(text.size()));
    const QString c = captionText(caption);
    if (onMainThread()) {
        showBox(parent_, t, c);
        return;
    }
    if (QCoreApplication::instance() == nullptr) return;
    QPointer<QWidget> parent = parent_;
    QMetaObject::invokeMethod(qApp, [parent, t, c] { showBox(parent, t, c); }, Qt::QueuedConnection);
}

Answer QtMessageSink::ask(std::string_view text, std::string_view caption, Buttons buttons, Answer defaultAnswer)
{
    if (!onMainThread()) {
        message(text, caption);
        return defaultAnswer;
    }
    QMessageBox::StandardButtons standard;
    switch (buttons) {
    case Buttons::Ok: standard = QMessageBox::Ok; break;
    case Buttons::YesNo: standard = QMessageBox::Yes | QMessageBox::No; break;
    case Buttons::YesNoCancel: standard = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; break;
    case Buttons::OkCancel: standard = QMessageBox::Ok | QMessageBox::Cancel; break;
    }
    QMessageBox box(QMessageBox::Question, captionText(caption), QString::fromUtf8(text.data(), qsizetype(text.size())),
                    standard, parent_);
    fitCaption(box);
    switch (box.exec()) {
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    case QMessageBox::Ok: return Answer::Ok;
    case QMessageBox::Cancel: return Answer::Cancel;
    default:  // closed without a button (Escape on a box without Cancel)
        return buttons == Buttons::YesNo ? Answer::No : Answer::Cancel;
    }
}

void QtMessageSink::setBusy(bool busy)
{
    if (!onMainThread()) return;
    if (busy) QApplication::setOverrideCursor(Qt::WaitCursor);
    else QApplication::restoreOverrideCursor();
}

}  // namespace quav::ui
