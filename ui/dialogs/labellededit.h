// A line edit with its caption above it, as the figure dialogs lay out their fields.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace quav::ui {

// Adds the caption and a new edit (accessible by the caption) to `column`; the edit.
inline QLineEdit* addLabelledEdit(QVBoxLayout* column, const QString& caption, QWidget* parent)
{
    auto* label = new QLabel(caption, parent);
    auto* edit = new QLineEdit(parent);
    edit->setAccessibleName(caption);
    label->setBuddy(edit);
    column->addWidget(label);
    column->addWidget(edit);
    column->addSpacing(4);
    return edit;
}

}  // namespace quav::ui
