/*
 * Shows the clipboard's text in a selectable plain-text label inside a scroll area, reread from
 * the TextClipboard on every show.
 */
#include "ui/dialogs/clipboardviewer.h"

#include <QFontDatabase>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quav::ui {

ClipboardViewer::ClipboardViewer(TextClipboard& clipboard, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      clipboard_(clipboard)
{
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("Clipboard"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->setAccessibleName(QStringLiteral("Clipboard"));
    ScrollBox1->setBackgroundRole(QPalette::Base);
    QPalette white = ScrollBox1->palette();
    white.setColor(QPalette::Base, Qt::white);
    white.setColor(QPalette::Window, Qt::white);
    ScrollBox1->setPalette(white);
    ScrollBox1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label1 = new QLabel;
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAccessibleDescription(QStringLiteral("Clipboard text"));
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label1->setTextFormat(Qt::PlainText);
    Label1->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Label1->setContentsMargins(2, 2, 2, 2);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(12);
    Label1->setFont(font);
    ScrollBox1->setWidget(Label1);
    // Not resizable, so the label keeps the size adjustSize gives it and the area scrolls when the
    // text is larger than the window.
    ScrollBox1->setWidgetResizable(false);
    column->addWidget(ScrollBox1);
    resize(494, 126);
}

void ClipboardViewer::setTextStyle(bool italic, bool bold)
{
    // Starts from the label's current font, so face and size stay and only italic and bold change;
    // adjustSize refits the label to the new metrics.
    QFont font = Label1->font();
    font.setItalic(italic);
    font.setBold(bold);
    Label1->setFont(font);
    Label1->adjustSize();
}

void ClipboardViewer::showEvent(QShowEvent* e)
{
    // The text is read before the base handler runs, so it is current when the window appears.
    formShow();
    QDialog::showEvent(e);
}

void ClipboardViewer::formShow()
{
    // Clearing first means a clipboard without text shows nothing rather than the previous text.
    Label1->clear();
    if (const auto text = clipboard_.text()) Label1->setText(QString::fromStdString(*text));
    Label1->adjustSize();
}

}  // namespace quav::ui
