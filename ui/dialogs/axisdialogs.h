// The graph axis dialog (TForm12) and the colour-scale dialog (TForm16), each with a live
// preview. Both edit one axis record; edit() answers whether the user confirmed (the
// record is changed only then). The previews and the enabled states come from the
// workbench (workbench/axisdialogs.h); every change of a control repaints at once.
// Nothing in the program opens these dialogs yet; they are made with the main window.
#pragma once

#include "workbench/axisdialogs.h"

#include <QDialog>
#include <QWidget>

#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace quav::ui {

// A paint box whose picture is drawn by a function.
class PreviewBox : public QWidget {
    Q_OBJECT
public:
    PreviewBox(int width, int height, QWidget* parent);
    void setPainter(std::function<void(QPainter&)> paint) { paint_ = std::move(paint); }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    std::function<void(QPainter&)> paint_;
};

class AxisDialog : public QDialog {
    Q_OBJECT
public:
    explicit AxisDialog(QWidget* parent = nullptr);

    // Shows the dialog modally on `aa`; true (and `aa` stored) after OK.
    bool edit(RAxisAttr& aa);

    void load(const RAxisAttr& aa);
    AxisFields fields() const;
    // Recomputes the preview and the enabled states, and repaints.
    void updatePreview();
    const AxisPreview& preview() const { return preview_; }

    QLineEdit* labelEdit() const { return LabeledEdit1; }
    QCheckBox* gridLineBox() const { return CheckBox1; }
    QCheckBox* outsideTickBox() const { return CheckBox2; }
    QCheckBox* minorTickBox() const { return CheckBox3; }
    QCheckBox* logScaleBox() const { return CheckBox4; }
    QCheckBox* fixedScaleBox() const { return CheckBox5; }
    QLineEdit* minimumEdit() const { return LabeledEdit2; }
    QLineEdit* intervalEdit() const { return LabeledEdit3; }
    QLineEdit* minorIntervalEdit() const { return LabeledEdit4; }
    QLineEdit* majorTicksEdit() const { return LabeledEdit5; }
    QLineEdit* exponentEdit() const { return LabeledEdit6; }
    QPushButton* okButton() const { return Button1; }
    PreviewBox* previewBox() const { return PaintBox1; }

private:
    void ok();

    RAxisAttr* aa_ = nullptr;
    AxisPreview preview_;
    QLineEdit* LabeledEdit1 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QCheckBox* CheckBox2 = nullptr;
    QCheckBox* CheckBox3 = nullptr;
    QCheckBox* CheckBox4 = nullptr;
    QCheckBox* CheckBox5 = nullptr;
    QLineEdit* LabeledEdit2 = nullptr;
    QLineEdit* LabeledEdit3 = nullptr;
    QLineEdit* LabeledEdit4 = nullptr;
    QLineEdit* LabeledEdit5 = nullptr;
    QLineEdit* LabeledEdit6 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    PreviewBox* PaintBox1 = nullptr;
};

class ColourScaleDialog : public QDialog {
    Q_OBJECT
public:
    explicit ColourScaleDialog(QWidget* parent = nullptr);

    bool edit(RAxisAttr& aa);

    void load(const RAxisAttr& aa);
    AxisFields fields() const;
    void updatePreview();
    const ColourScalePreview& preview() const { return preview_; }

    QCheckBox* logScaleBox() const { return CheckBox1; }
    QCheckBox* grayscaleBox() const { return CheckBox2; }
    QCheckBox* fixedScaleBox() const { return CheckBox3; }
    QLineEdit* minimumEdit() const { return LabeledEdit1; }
    QLineEdit* intervalEdit() const { return LabeledEdit2; }
    QLineEdit* coloursEdit() const { return LabeledEdit3; }
    QPushButton* okButton() const { return Button1; }
    PreviewBox* previewBox() const { return PaintBox1; }

private:
    void ok();

    RAxisAttr* aa_ = nullptr;
    ColourScalePreview preview_;
    QCheckBox* CheckBox1 = nullptr;
    QCheckBox* CheckBox2 = nullptr;
    QCheckBox* CheckBox3 = nullptr;
    QLineEdit* LabeledEdit1 = nullptr;
    QLineEdit* LabeledEdit2 = nullptr;
    QLineEdit* LabeledEdit3 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    PreviewBox* PaintBox1 = nullptr;
};

}  // namespace quav::ui
