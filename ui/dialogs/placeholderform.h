// TForm28: a form made with the others at start that nothing shows; one label and one
// button, neither doing anything.
#pragma once

#include <QDialog>

namespace quav::ui {

class PlaceholderForm : public QDialog {
    Q_OBJECT
public:
    explicit PlaceholderForm(QWidget* parent = nullptr);
};

}  // namespace quav::ui
