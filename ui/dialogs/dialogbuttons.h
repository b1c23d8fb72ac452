// The OK and Cancel buttons that close most of the program's dialogs: OK is the default
// button (Enter), Cancel rejects the dialog as Escape does. The caller connects OK.
#pragma once

#include <QBoxLayout>
#include <QDialog>
#include <QPushButton>

namespace quav::ui {

template <class Layout>
struct OkCancel {
    Layout* layout = nullptr;
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
};

namespace detail {
inline void addOkCancel(QDialog* dialog, QBoxLayout* layout, QPushButton*& ok, QPushButton*& cancel)
{
    ok = new QPushButton(QStringLiteral("OK"), dialog);
    cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
    ok->setDefault(true);
    layout->addWidget(ok);
    layout->addWidget(cancel);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
}
}  // namespace detail

// A new row for the bottom of `dialog`: the two buttons pushed to its right end.
inline OkCancel<QHBoxLayout> okCancelRow(QDialog* dialog)
{
    OkCancel<QHBoxLayout> b;
    b.layout = new QHBoxLayout;
    b.layout->addStretch(1);
    detail::addOkCancel(dialog, b.layout, b.ok, b.cancel);
    return b;
}

// A new column for the right side of `dialog`: the two buttons at its top.
inline OkCancel<QVBoxLayout> okCancelColumn(QDialog* dialog)
{
    OkCancel<QVBoxLayout> b;
    b.layout = new QVBoxLayout;
    b.layout->addSpacing(16);
    detail::addOkCancel(dialog, b.layout, b.ok, b.cancel);
    b.layout->addStretch(1);
    return b;
}

}  // namespace quav::ui
