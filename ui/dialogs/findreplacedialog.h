// The find and replace dialog (TForm20): the search and replace texts and the three
// options. It is made once with the main window and shown modally by the Search menu's
// commands in the "Find" or "Replace" mode.
#pragma once

#include "equations/textutil.h"
#include "workbench/findreplace.h"

#include <QDialog>

#include <optional>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace quav::ui {

class FindReplaceDialog : public QDialog {
    Q_OBJECT
public:
    explicit FindReplaceDialog(QWidget* parent = nullptr);

    // Shows the dialog modally in `mode`, filled from `fr`; the five fields as the user
    // left them after OK, nullopt after Cancel.
    std::optional<FindReplaceState> ask(FindMode mode, const FindReplaceState& fr);

    // Before it is shown: caption, what takes input, the fields from `fr`, focus.
    void prepare(FindMode mode, const FindReplaceState& fr);
    FindReplaceState fields() const;

    QLineEdit* searchEdit() const { return LabeledEdit1; }
    QLineEdit* replaceEdit() const { return LabeledEdit2; }
    QCheckBox* caseSensitiveBox() const { return CheckBox1; }
    QCheckBox* entireWordBox() const { return CheckBox2; }
    QCheckBox* replaceAllBox() const { return CheckBox3; }
    QPushButton* okButton() const { return Button1; }
    QPushButton* cancelButton() const { return Button2; }

private:
    QLineEdit* LabeledEdit1 = nullptr;
    QLineEdit* LabeledEdit2 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QCheckBox* CheckBox2 = nullptr;
    QCheckBox* CheckBox3 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
};

}  // namespace quav::ui
