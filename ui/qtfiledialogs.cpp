/*
 * Shows modal open and save dialogs over the given parent widget and returns the chosen path, or
 * nothing when cancelled. Documents and job files are saved through one helper that shares a
 * remembered last path.
 */
#include "ui/qtfiledialogs.h"

#include <QFileDialog>

namespace quav::ui {

QString QtFileDialogs::documentFilter() { return QStringLiteral("QUAV document file (*.QVS *.qvs)"); }

QString QtFileDialogs::jobFileFilter() { return QStringLiteral("QUAV temporary file (*.DAT *.dat)"); }

std::optional<std::string> QtFileDialogs::openDocument()
{
    QFileDialog dialog(parent_);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(documentFilter());
    dialog.setDefaultSuffix(QStringLiteral("QVS"));
    // Cancelling and an empty selection both yield nothing; otherwise the first selected file is
    // the answer.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().front().toStdString();
}

std::optional<std::string> QtFileDialogs::save(const QString& filter, const QString& suffix,
                                               const std::optional<std::string>& proposal)
{
    QFileDialog dialog(parent_);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(filter);
    // The dialog appends the suffix when the typed name has none, e.g. "plan" becomes "plan.QVS".
    dialog.setDefaultSuffix(suffix);
    // Overwriting an existing file is confirmed by the dialog.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    // A caller's proposal wins; without one, the last accepted path of either kind starts the
    // dialog.
    const QString start = proposal ? QString::fromStdString(*proposal) : lastSaved_;
    if (!start.isEmpty()) dialog.selectFile(start);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    // Stored only on acceptance, so a cancelled dialog keeps the previous starting point.
    lastSaved_ = dialog.selectedFiles().front();
    return lastSaved_.toStdString();
}

std::optional<std::string> QtFileDialogs::saveDocument(const std::optional<std::string>& proposal)
{
    return save(documentFilter(), QStringLiteral("QVS"), proposal);
}

std::optional<std::string> QtFileDialogs::saveJobFile(const std::optional<std::string>& proposal)
{
    return save(jobFileFilter(), QStringLiteral("DAT"), proposal);
}

}  // namespace quav::ui
