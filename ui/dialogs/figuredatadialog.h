// What "Point data" and "Segment data" share: a column of fields with OK and Cancel beside
// it, and an OK that hands the typed fields to the workbench, which either closes the
// dialog or keeps it open for a correction.
#pragma once

#include "workbench/figuredialogs.h"

#include <QDialog>

#include <functional>

class QPushButton;
class QVBoxLayout;

namespace quav::ui {

class FigureDataDialog : public QDialog {
    Q_OBJECT
public:
    QPushButton* okButton() const { return okButton_; }
    QPushButton* cancelButton() const { return cancelButton_; }

protected:
    // The dialog with `title`, an empty field column and no buttons yet.
    FigureDataDialog(QWidget* parent, const QString& objectName, const QString& title);

    // The column that takes the fields, top to bottom.
    QVBoxLayout* fieldColumn() const { return column_; }
    // Puts OK and Cancel beside the fields; after them, so that Tab reaches them last.
    void addButtons();

    // Shows the dialog modally; OK runs `okStep` and closes the dialog when it answers
    // Close. True when the dialog closed that way.
    bool runModal(std::function<DialogStep()> okStep);

private:
    void okClicked();

    QVBoxLayout* column_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    std::function<DialogStep()> okStep_;
};

}  // namespace quav::ui
