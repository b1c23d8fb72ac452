// The copy and move dialog (TForm19): a parallel shift ("Pararell"), a mirror about a line
// or a rotation about a centre, of the selected objects of the figure; its caption, "Copy"
// or "Move", says which operation OK performs.
//
// The edits are reset at every opening (workbench/transform.h decides what they show);
// OK runs the operation on the document, and the dialog stays open after an invalid value,
// a repeat count the figure cannot hold, a copy cancelled while it ran, or when the user
// keeps the mesh. The copies are made on a worker thread under the copy's progress window
// (CopyProgressDialog), which shows itself when they take long.
#pragma once

#include "workbench/transform.h"
#include "workbench/workbench.h"

#include <QDialog>

#include <array>

class QLineEdit;
class QPushButton;
class QTabWidget;

namespace quav::ui {

class CopyProgressDialog;

class TransformDialog : public QDialog {
    Q_OBJECT
public:
    explicit TransformDialog(QWidget* parent = nullptr);

    // Shows the dialog modally for `op` on the workbench's figure (its selection lists of
    // the last drawing); what OK did, or Stay after Cancel.
    TransformOutcome ask(Workbench& wb, TransformOperation op);

    // Before it is shown: caption and edits for `op` in a problem with the coordinates of `g`.
    void prepare(const RControlData& g, TransformOperation op);

    QLineEdit* edit(int index) const { return edits_[size_t(index)]; }
    QTabWidget* pages() const { return PageControl1; }
    QPushButton* okButton() const { return Button1; }
    QPushButton* cancelButton() const { return Button2; }
    CopyProgressDialog* copyProgress() const { return copyProgress_; }

private:
    void ok();

    Workbench* wb_ = nullptr;
    TransformOperation op_ = TransformOperation::Copy;
    TransformOutcome outcome_ = TransformOutcome::Stay;
    RControlData shownFor_;

    QTabWidget* PageControl1 = nullptr;
    std::array<QLineEdit*, kTransformEdits> edits_{};
    std::array<QWidget*, kTransformEdits> labels_{};
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    CopyProgressDialog* copyProgress_ = nullptr;
};

}  // namespace quav::ui
