// "Segment data" (TForm6): radius, bias, division, type and region of a new segment
// between the two points the canvas picked. Its OK hands the fields to the workbench
// (acceptSegmentData), which adds the segment and closes it, keeps it open for a
// correction, or, when the segment would cross the figure, closes it with "Crossing!".
#pragma once

#include "ui/dialogs/figuredatadialog.h"

#include <functional>

class QComboBox;
class QLineEdit;

namespace quav::ui {

class SegmentDialog : public FigureDataDialog {
    Q_OBJECT
public:
    using AcceptStep = std::function<DialogStep(const SegmentDialogFields&)>;

    explicit SegmentDialog(QWidget* parent = nullptr);

    // As PointDialog::run.
    bool run(const SegmentDialogFields& fields, AcceptStep onOk);

    void prepare(const SegmentDialogFields& fields);
    SegmentDialogFields fields() const;

    QLineEdit* radiusEdit() const { return LabeledEdit1; }
    QLineEdit* biasEdit() const { return LabeledEdit2; }
    QLineEdit* divisionEdit() const { return LabeledEdit3; }
    QComboBox* typeList() const { return ComboBox1; }
    QLineEdit* regionEdit() const { return LabeledEdit4; }

private:
    QLineEdit* LabeledEdit1 = nullptr;
    QLineEdit* LabeledEdit2 = nullptr;
    QLineEdit* LabeledEdit3 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QLineEdit* LabeledEdit4 = nullptr;
};

}  // namespace quav::ui
