/*
 * Reads and writes plain text on the application's global clipboard, asking the clipboard anew on
 * each call, so nothing is kept between calls.
 */
#include "ui/qtclipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace quav::ui {

std::optional<std::string> QtClipboard::text() const
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    // Missing data and data without text both read as no text.
    if (data == nullptr || !data->hasText()) return std::nullopt;
    return data->text().toStdString();
}

void QtClipboard::setText(const std::string& text) { QGuiApplication::clipboard()->setText(QString::fromStdString(text)); }

bool QtClipboard::hasFormats() const
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data != nullptr && !data->formats().isEmpty();
}

}  // namespace quav::ui
