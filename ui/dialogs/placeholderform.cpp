/*
 * Lays out one label and one button in a column, both with object names. No signal is connected,
 * so clicking the button does nothing.
 */
#include "ui/dialogs/placeholderform.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quav::ui {

PlaceholderForm::PlaceholderForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form28"));
    setWindowTitle(QStringLiteral("Form28"));
    auto* column = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("Label1"), this);
    label->setObjectName(QStringLiteral("Label1"));
    auto* button = new QPushButton(QStringLiteral("Button1"), this);
    button->setObjectName(QStringLiteral("Button1"));
    column->addWidget(label);
    column->addWidget(button);
}

}  // namespace quav::ui
