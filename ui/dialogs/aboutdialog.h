// The About box (TForm10): a picture with the program's and the solver library's version
// numbers, read from the version markers of their files each time it is shown.
#pragma once

#include <QDialog>

#include <string>

class QLabel;

namespace quav::ui {

class AboutDialog : public QDialog {
    Q_OBJECT
public:
    // `programPath` is the program's file, `solverPath` the solver library's.
    AboutDialog(std::string programPath, std::string solverPath, QWidget* parent = nullptr);

    void formShow();
    QLabel* programLabel() const { return Label1; }
    QLabel* solverLabel() const { return Label2; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    std::string programPath_;
    std::string solverPath_;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
};

}  // namespace quav::ui
