// The Select Variables dialog (TForm11): which state variables and sub variables the
// result text shows. Made once with the main window and shown modally by the two Show
// Result Text commands. Return presses the button that has the focus (Cancel is Cancel),
// and OK anywhere else.
#pragma once

#include <QDialog>

#include <string>
#include <vector>

class QListWidget;
class QPushButton;

namespace quav::ui {

class SelectVariablesDialog : public QDialog {
    Q_OBJECT
public:
    explicit SelectVariablesDialog(QWidget* parent = nullptr);

    // Lists `names` (nothing selected) and shows the dialog modally. The chosen names in
    // list order after OK (empty when nothing was chosen); empty after Cancel.
    std::vector<std::string> ask(const std::vector<std::string>& names);

    // The show steps alone: the list filled from `names`, nothing selected, list focused.
    void prepare(const std::vector<std::string>& names);
    // The selection as OK stores it.
    std::vector<std::string> selection() const;

    QListWidget* list() const { return ListBox1; }
    QPushButton* selectAllButton() const { return SpeedButton1; }
    QPushButton* clearButton() const { return SpeedButton2; }
    QPushButton* okButton() const { return Button1; }
    QPushButton* cancelButton() const { return Button2; }

private:
    QListWidget* ListBox1 = nullptr;
    QPushButton* SpeedButton1 = nullptr;
    QPushButton* SpeedButton2 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    std::vector<std::string> names_;
};

}  // namespace quav::ui
