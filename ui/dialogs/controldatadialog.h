// The control data dialog (TForm4): time range, time step with its automatic adjustment,
// output interval and output times, restart, method, iteration settings.
//
// The dialog shows ControlDataFields (workbench/controldata.h), which decide what is shown,
// what takes input and what OK stores. Opened from the Run menu its OK stores; opened
// from the execution monitor OK is disabled and only Cancel closes it.
//
// Keys of the time list: Tab goes from the time box to Add and Remove (while they are
// enabled) and on to the list; a click on Add or Remove leaves the focus where it was.
// Return in the time box adds its time while Add is enabled, and is OK otherwise; Delete
// on a selected time removes it.
#pragma once

#include "workbench/controldata.h"

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

namespace quav::ui {

class ControlDataDialog : public QDialog {
    Q_OBJECT
public:
    explicit ControlDataDialog(QWidget* parent = nullptr);

    // Shows the dialog modally on `doc`, with OK enabled or not. True when OK stored the
    // fields into `doc` (a refused OK shows "wrong input !" or "wrong value !" through the
    // message sink and keeps the dialog open).
    bool ask(Document& doc, bool okEnabled);

    // Before it is shown: the controls from `doc` and their enabled states.
    void prepare(const Document& doc, bool okEnabled);
    ControlDataFields fields() const;

    QLineEdit* edit(const char* accessibleName) const;
    QCheckBox* autoAdjustBox() const { return CheckBox1; }
    QCheckBox* restartBox() const { return CheckBox2; }
    QCheckBox* intervalBox() const { return CheckBox3; }
    QCheckBox* specifyTimeBox() const { return CheckBox4; }
    QLineEdit* timeBox() const { return Edit12; }
    QListWidget* timeList() const { return ListBox1; }
    QPushButton* addTimeButton() const { return SpeedButton1; }
    QPushButton* removeTimeButton() const { return SpeedButton2; }
    QRadioButton* fdmButton() const { return RadioButton1; }
    QRadioButton* femButton() const { return RadioButton2; }
    QGroupBox* calculationTimeGroup() const { return GroupCalculation; }
    QPushButton* okButton() const { return Button1; }
    QPushButton* cancelButton() const { return Button2; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The calculation time, time step and time grid groups, into the left column.
    void buildTimeGroups(QVBoxLayout* left);
    // The restart, method and iteration settings; the group.
    QGroupBox* buildSettings();
    void updateEnabling();
    void addTime();
    void removeTime();
    void ok();

    const Document* shownDoc_ = nullptr;
    Document* doc_ = nullptr;

    QGroupBox* GroupCalculation = nullptr;
    QGroupBox* GroupStep = nullptr;
    QGroupBox* GroupGrid = nullptr;
    QLineEdit* Edit1 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QLineEdit* Edit3 = nullptr;
    QLineEdit* Edit4 = nullptr;
    QLineEdit* Edit5 = nullptr;
    QLineEdit* Edit6 = nullptr;
    QLineEdit* Edit7 = nullptr;
    QLineEdit* Edit8 = nullptr;
    QLineEdit* Edit9 = nullptr;
    QLineEdit* Edit10 = nullptr;
    QLineEdit* Edit11 = nullptr;
    QLineEdit* Edit12 = nullptr;
    QLineEdit* Edit13 = nullptr;
    QLineEdit* Edit14 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QCheckBox* CheckBox2 = nullptr;
    QCheckBox* CheckBox3 = nullptr;
    QCheckBox* CheckBox4 = nullptr;
    QRadioButton* RadioButton1 = nullptr;
    QRadioButton* RadioButton2 = nullptr;
    QListWidget* ListBox1 = nullptr;
    QPushButton* SpeedButton1 = nullptr;
    QPushButton* SpeedButton2 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
};

}  // namespace quav::ui
