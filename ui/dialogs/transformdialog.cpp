/*
 * Builds a fixed-size dialog whose three tab pages hold labelled line edits, fills those edits on
 * each opening from the transform form the workbench computes, and runs the chosen operation when
 * OK is pressed. ask calls prepare with the document's control data, then holds the workbench
 * pointer only while exec runs, and returns the outcome that ok recorded. ok reads every edit and
 * the current page. It closes the dialog only on Done or Nothing, so any other outcome keeps the
 * dialog open with the edits as typed. The mirror end edits are linked through mirrorPartner,
 * using the control data stored by prepare.
 */
#include "ui/dialogs/transformdialog.h"

#include "ui/dialogs/copyprogressdialog.h"
#include "ui/dialogs/dialogbuttons.h"
#include "ui/dialogs/dialogframe.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace quav::ui {

TransformDialog::TransformDialog(QWidget* parent)
    : QDialog(parent, kFixedDialogFlags)
{
    setObjectName(QStringLiteral("Form19"));
    auto* outer = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setDocumentMode(true);
    PageControl1->setAccessibleName(QStringLiteral("transform"));
    // Each page owns the edits from its entry up to, but not including, the next entry;
    // kTransformEdits bounds the last page. The mirror page, for example, runs from MirrorXStart
    // to just before RotateXCenter. The edit numbers must therefore run page by page in this
    // order.
    const int firstEdit[] = {ShiftX, MirrorXStart, RotateXCenter, kTransformEdits};
    for (int page = 0; page < 3; ++page) {
        auto* sheet = new QWidget(PageControl1);
        auto* form = new QFormLayout(sheet);
        form->setLabelAlignment(Qt::AlignRight);
        for (int e = firstEdit[page]; e < firstEdit[page + 1]; ++e) {
            const QString label = QString::fromLatin1(transformEditLabel(e));
            auto* edit = new QLineEdit(sheet);
            edit->setAccessibleName(label);
            auto* caption = new QLabel(label, sheet);
            caption->setBuddy(edit);
            form->addRow(caption, edit);
            edits_[size_t(e)] = edit;
            labels_[size_t(e)] = caption;
        }
        PageControl1->addTab(sheet, QString::fromLatin1(transformPageCaption(TransformPage(page))));
    }
    outer->addWidget(PageControl1, 1);

    // In a problem without x or y the mirror line keeps its direction while one end is typed.
    for (const int e : {MirrorXStart, MirrorYStart, MirrorXEnd, MirrorYEnd}) {
        // textEdited fires only on the user's typing, not on setText, so copying the text to the
        // partner does not call this handler again. A negative partner means this problem has no
        // linked end.
        connect(edits_[size_t(e)], &QLineEdit::textEdited, this, [this, e](const QString& text) {
            const int partner = mirrorPartner(shownFor_, e);
            if (partner >= 0) edits_[size_t(partner)]->setText(text);
        });
    }

    const OkCancel<QHBoxLayout> buttons = okCancelRow(this);
    Button1 = buttons.ok;
    Button2 = buttons.cancel;
    outer->addLayout(buttons.layout);
    connect(Button1, &QPushButton::clicked, this, &TransformDialog::ok);
    // One progress window is made per dialog and handed to runTransform at every OK.
    copyProgress_ = new CopyProgressDialog(this);
    setFixedSize(300, 250);
}

void TransformDialog::prepare(const RControlData& g, TransformOperation op)
{
    op_ = op;
    // Kept so the mirror handlers can look up partners for the problem that is shown.
    shownFor_ = g;
    setWindowTitle(QString::fromLatin1(transformCaption(op)));
    const TransformForm form = openTransform(g, op);
    for (int e = 0; e < kTransformEdits; ++e) {
        edits_[size_t(e)]->setText(QString::fromStdString(form.text[size_t(e)]));
        edits_[size_t(e)]->setEnabled(form.enabled[size_t(e)]);
        edits_[size_t(e)]->setVisible(form.visible[size_t(e)]);
        labels_[size_t(e)]->setVisible(form.visible[size_t(e)]);
    }
    // Every opening starts on the first page with the focus on OK.
    PageControl1->setCurrentIndex(0);
    Button1->setFocus();
}

TransformOutcome TransformDialog::ask(Workbench& wb, TransformOperation op)
{
    prepare(wb.doc.g, op);
    // Set only after prepare, and cleared after exec, so ok does nothing when it runs outside ask.
    wb_ = &wb;
    // Stays the result unless an OK during this showing records another outcome.
    outcome_ = TransformOutcome::Stay;
    exec();
    wb_ = nullptr;
    return outcome_;
}

void TransformDialog::ok()
{
    if (wb_ == nullptr) return;
    std::array<std::string, kTransformEdits> text;
    for (int e = 0; e < kTransformEdits; ++e) text[size_t(e)] = edits_[size_t(e)]->text().toStdString();
    // The tab index is cast directly to TransformPage; this works because the constructor adds the
    // tabs in the order TransformPage(0..2).
    outcome_ = runTransform(wb_->doc, wb_->state.figureUndo, wb_->state.co1, op_,
                            TransformPage(PageControl1->currentIndex()), text, copyProgress_);
    if (outcome_ == TransformOutcome::Done || outcome_ == TransformOutcome::Nothing) accept();
}

}  // namespace quav::ui
