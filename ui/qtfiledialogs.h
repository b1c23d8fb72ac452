// The file dialogs of the main window (OpenDialog1 and SaveDialog1) over the platform's
// file dialogs. The patterns match either case of the extension ("*.QVS *.qvs"). One
// save dialog serves documents and job files, so an untitled document's dialog opens
// where it was used last.
#pragma once

#include "workbench/filedialogs.h"

#include <QString>

class QWidget;

namespace quav::ui {

class QtFileDialogs : public FileDialogs {
public:
    explicit QtFileDialogs(QWidget* parent = nullptr) : parent_(parent) {}
    void setParent(QWidget* parent) { parent_ = parent; }

    std::optional<std::string> openDocument() override;
    std::optional<std::string> saveDocument(const std::optional<std::string>& proposal) override;
    std::optional<std::string> saveJobFile(const std::optional<std::string>& proposal) override;

    // The filters as the dialogs show them.
    static QString documentFilter();
    static QString jobFileFilter();

private:
    std::optional<std::string> save(const QString& filter, const QString& suffix,
                                    const std::optional<std::string>& proposal);

    QWidget* parent_;
    QString lastSaved_;  // the save dialog's folder and file of its previous use
};

}  // namespace quav::ui
