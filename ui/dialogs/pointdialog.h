// "Point data" (TForm5): the position and region of a new point. The canvas opens it
// modally on a click in the new-point state; its OK hands the fields to the workbench
// (acceptPointData), which adds the point and closes it, or keeps it open for a
// correction.
#pragma once

#include "ui/dialogs/figuredatadialog.h"

#include <functional>

class QLineEdit;

namespace quav::ui {

class PointDialog : public FigureDataDialog {
    Q_OBJECT
public:
    using AcceptStep = std::function<DialogStep(const PointDialogFields&)>;

    explicit PointDialog(QWidget* parent = nullptr);

    // Shows the dialog modally with `fields`; OK runs `onOk` on the fields as typed and
    // closes the dialog when it answers Close. True when the dialog closed that way.
    bool run(const PointDialogFields& fields, AcceptStep onOk);

    // Before it is shown: the fields, what takes input, the focus.
    void prepare(const PointDialogFields& fields);
    PointDialogFields fields() const;

    QLineEdit* xEdit() const { return LabeledEdit1; }
    QLineEdit* yEdit() const { return LabeledEdit2; }
    QLineEdit* regionEdit() const { return LabeledEdit3; }

private:
    QLineEdit* LabeledEdit1 = nullptr;
    QLineEdit* LabeledEdit2 = nullptr;
    QLineEdit* LabeledEdit3 = nullptr;
};

}  // namespace quav::ui
