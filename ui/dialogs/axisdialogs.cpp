/*
 * Builds the axis and colour-scale dialogs and keeps each one's preview in step with its controls.
 * Every toggle or text change calls updatePreview. That turns fields() into a workbench preview,
 * copies back the fixed-scale state and the enabled states, and schedules a repaint of the
 * PreviewBox, whose painter lambda draws the stored preview_. edit() points aa_ at the caller's
 * record for the length of the modal run and load() fills the controls from it. ok() validates
 * into a copy and writes the record only when storing succeeds.
 */
#include "ui/dialogs/axisdialogs.h"

#include "common/messagesink.h"
#include "ui/dialogs/dialogframe.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace quav::ui {

namespace {

QString qstr(const std::string& s) { return QString::fromStdString(s); }

// Puts the caption in `column` and its edit in the next column of the same row; the caption is
// also the edit's accessible name, and the buddy link lets the label pass focus to the edit.
QLineEdit* labelledEdit(QGridLayout* grid, int row, int column, const QString& caption, QWidget* parent)
{
    auto* label = new QLabel(caption, parent);
    auto* edit = new QLineEdit(parent);
    edit->setAccessibleName(caption);
    label->setBuddy(edit);
    grid->addWidget(label, row, column, Qt::AlignRight);
    grid->addWidget(edit, row, column + 1);
    return edit;
}

void paintTexts(QPainter& p, const std::vector<PreviewText>& texts)
{
    const QFontMetrics metrics = p.fontMetrics();
    for (const PreviewText& t : texts) {
        const QString s = qstr(t.text);
        const int w = metrics.horizontalAdvance(s);
        int x = t.x;
        int top = t.y;
        // Anchors shift the drawing point: TopCentre moves x left by half the text width, so a
        // 40-pixel text at x 100 starts at 80; MiddleLeft raises the top by half the line height.
        if (t.anchor == PreviewText::Anchor::TopCentre) x -= w / 2;
        if (t.anchor == PreviewText::Anchor::MiddleLeft) top -= metrics.height() / 2;
        // drawText takes a baseline, so the ascent is added to turn the computed top edge into
        // one.
        p.drawText(x, top + metrics.ascent(), s);
    }
}

void paintLines(QPainter& p, const std::vector<PreviewLine>& lines)
{
    for (const PreviewLine& l : lines) {
        // Each line sets its own one-pixel pen, solid or dotted, so after the loop the painter
        // still holds the last line's pen.
        p.setPen(QPen(Qt::black, 1, l.dotted ? Qt::DotLine : Qt::SolidLine));
        p.drawLine(l.x1, l.y1, l.x2, l.y2);
    }
}

}  // namespace

PreviewBox::PreviewBox(int width, int height, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PaintBox1"));
    setAccessibleName(QStringLiteral("Preview"));
    setFixedSize(width, height);
}

void PreviewBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The box is cleared to white on every paint; with no painter set it stays blank.
    p.fillRect(rect(), Qt::white);
    if (paint_) paint_(p);
}

AxisDialog::AxisDialog(QWidget* parent) : QDialog(parent, kFixedDialogFlags)
{
    setObjectName(QStringLiteral("Form12"));
    setWindowTitle(QStringLiteral("Form12"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 10, 0, 0);
    auto* grid = new QGridLayout;
    grid->setContentsMargins(12, 0, 12, 0);
    LabeledEdit1 = labelledEdit(grid, 0, 0, QStringLiteral("Label :"), this);
    // The label edit is re-added spanning columns 1 to 3, so it runs the width of the row instead
    // of one edit column.
    grid->removeWidget(LabeledEdit1);
    grid->addWidget(LabeledEdit1, 0, 1, 1, 3);
    CheckBox1 = new QCheckBox(QStringLiteral("Grid line"), this);
    CheckBox3 = new QCheckBox(QStringLiteral("Minor tick"), this);
    CheckBox2 = new QCheckBox(QStringLiteral("Outside tick"), this);
    CheckBox4 = new QCheckBox(QStringLiteral("Log scale"), this);
    CheckBox5 = new QCheckBox(QStringLiteral("Fixed scale"), this);
    auto* boxes = new QHBoxLayout;
    // The row's order (grid, minor, outside, log, fixed) differs from the member numbering; load()
    // and fields() pair each box by member, not by position.
    for (QCheckBox* b : {CheckBox1, CheckBox3, CheckBox2, CheckBox4, CheckBox5}) boxes->addWidget(b);
    grid->addLayout(boxes, 1, 0, 1, 4);
    LabeledEdit2 = labelledEdit(grid, 2, 0, QStringLiteral("Min"), this);
    LabeledEdit3 = labelledEdit(grid, 3, 0, QStringLiteral("Interval"), this);
    LabeledEdit4 = labelledEdit(grid, 4, 0, QStringLiteral("Interval (Minor)"), this);
    LabeledEdit5 = labelledEdit(grid, 2, 2, QStringLiteral("# of Major tick"), this);
    LabeledEdit6 = labelledEdit(grid, 3, 2, QStringLiteral("Exponent"), this);
    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button2 = new QPushButton(QStringLiteral("Cancel"), this);
    Button1->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    grid->addLayout(buttons, 4, 2, 1, 2);
    column->addLayout(grid);
    column->addStretch(1);
    PaintBox1 = new PreviewBox(500, 121, this);
    column->addWidget(PaintBox1);
    // Lines go first and the pen is then reset to solid black, because paintLines leaves the last
    // line's pen, possibly dotted, in place for the texts.
    PaintBox1->setPainter([this](QPainter& p) {
        paintLines(p, preview_.lines);
        p.setPen(Qt::black);
        paintTexts(p, preview_.texts);
    });

    // Every control feeds updatePreview, so the preview and the enabled states follow each
    // keystroke and toggle.
    for (QCheckBox* b : {CheckBox1, CheckBox2, CheckBox3, CheckBox4, CheckBox5})
        connect(b, &QCheckBox::toggled, this, [this] { updatePreview(); });
    for (QLineEdit* e : {LabeledEdit1, LabeledEdit2, LabeledEdit3, LabeledEdit4, LabeledEdit5, LabeledEdit6})
        connect(e, &QLineEdit::textChanged, this, [this] { updatePreview(); });
    connect(Button1, &QPushButton::clicked, this, [this] { ok(); });
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    setFixedSize(500, 352);
}

void AxisDialog::load(const RAxisAttr& aa)
{
    const AxisFields f = axisFieldsOf(aa);
    // Blocking the boxes keeps each setChecked from running updatePreview on a half-loaded form;
    // the line edits are not blocked, and the explicit call at the end computes from the complete
    // set of fields.
    const QSignalBlocker blocks[] = {QSignalBlocker(CheckBox1), QSignalBlocker(CheckBox2), QSignalBlocker(CheckBox3),
                                     QSignalBlocker(CheckBox4), QSignalBlocker(CheckBox5)};
    LabeledEdit1->setText(qstr(f.label));
    CheckBox1->setChecked(f.gridLine);
    CheckBox3->setChecked(f.minorTick);
    CheckBox2->setChecked(f.outsideTick);
    CheckBox4->setChecked(f.logScale);
    CheckBox5->setChecked(f.fixedScale);
    LabeledEdit2->setText(qstr(f.minimum));
    LabeledEdit3->setText(qstr(f.interval));
    LabeledEdit4->setText(qstr(f.minorInterval));
    LabeledEdit5->setText(qstr(f.majorTicks));
    LabeledEdit6->setText(qstr(f.exponent));
    updatePreview();
    LabeledEdit1->setFocus();
}

AxisFields AxisDialog::fields() const
{
    // Copies every control as text or flag without checking; validation happens only in
    // storeAxisFields when OK is pressed.
    AxisFields f;
    f.label = LabeledEdit1->text().toStdString();
    f.gridLine = CheckBox1->isChecked();
    f.minorTick = CheckBox3->isChecked();
    f.outsideTick = CheckBox2->isChecked();
    f.logScale = CheckBox4->isChecked();
    f.fixedScale = CheckBox5->isChecked();
    f.minimum = LabeledEdit2->text().toStdString();
    f.interval = LabeledEdit3->text().toStdString();
    f.minorInterval = LabeledEdit4->text().toStdString();
    f.majorTicks = LabeledEdit5->text().toStdString();
    f.exponent = LabeledEdit6->text().toStdString();
    return f;
}

void AxisDialog::updatePreview()
{
    // The preview is laid out for the box's current width, 500 pixels as built.
    preview_ = axisPreview(fields(), PaintBox1->width());
    {
        // The preview may overrule the fixed-scale box; blocking its signal stops this setChecked
        // from calling updatePreview again.
        const QSignalBlocker block(CheckBox5);
        CheckBox5->setChecked(preview_.fixedScale);
    }
    CheckBox5->setEnabled(preview_.fixedScaleEnabled);
    LabeledEdit2->setEnabled(preview_.minimumEnabled);
    LabeledEdit3->setEnabled(preview_.intervalEnabled);
    LabeledEdit4->setEnabled(preview_.minorIntervalEnabled);
    LabeledEdit5->setEnabled(preview_.majorTicksEnabled);
    LabeledEdit6->setEnabled(preview_.exponentEnabled);
    Button1->setEnabled(preview_.okEnabled);
    PaintBox1->update();
}

bool AxisDialog::edit(RAxisAttr& aa)
{
    // aa_ is set only for the length of exec(), so ok() writes back to the caller's record, and
    // cleared afterwards so no later click reaches it.
    aa_ = &aa;
    load(aa);
    const bool confirmed = exec() == QDialog::Accepted;
    aa_ = nullptr;
    return confirmed;
}

void AxisDialog::ok()
{
    // Storing goes into a copy, so failed validation leaves the caller's record as it was; with no
    // aa_ the copy starts from a default record and is dropped.
    RAxisAttr stored = aa_ != nullptr ? *aa_ : RAxisAttr{};
    if (!storeAxisFields(fields(), stored)) {
        // On bad input the message is shown and the dialog stays open for correction.
        messageSink().message("wrong value !");
        return;
    }
    if (aa_ != nullptr) *aa_ = stored;
    accept();
}

ColourScaleDialog::ColourScaleDialog(QWidget* parent)
    : QDialog(parent, kFixedDialogFlags)
{
    setObjectName(QStringLiteral("Form16"));
    setWindowTitle(QStringLiteral("Form16"));
    auto* row = new QHBoxLayout(this);
    auto* grid = new QGridLayout;
    // Grayscale is carried in the record's gridLine field, as load() and fields() pair them.
    CheckBox2 = new QCheckBox(QStringLiteral("Grayscale"), this);
    CheckBox1 = new QCheckBox(QStringLiteral("Log scale"), this);
    // The log-scale box is hidden but still connected, loaded and read, so its stored value passes
    // through unchanged.
    CheckBox1->setVisible(false);
    CheckBox3 = new QCheckBox(QStringLiteral("Fixed scale"), this);
    grid->addWidget(CheckBox2, 0, 0, 1, 2);
    grid->addWidget(CheckBox3, 1, 0, 1, 2);
    LabeledEdit1 = labelledEdit(grid, 2, 0, QStringLiteral("Min"), this);
    LabeledEdit2 = labelledEdit(grid, 3, 0, QStringLiteral("Interval"), this);
    LabeledEdit3 = labelledEdit(grid, 4, 0, QStringLiteral("# of color"), this);
    // The stretch in row 5 pushes the OK and Cancel row to the bottom of the column.
    grid->setRowStretch(5, 1);
    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button2 = new QPushButton(QStringLiteral("Cancel"), this);
    Button1->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    grid->addLayout(buttons, 6, 0, 1, 2);
    row->addLayout(grid, 1);
    PaintBox1 = new PreviewBox(233, 257, this);
    row->addWidget(PaintBox1, 0, Qt::AlignTop);
    PaintBox1->setPainter([this](QPainter& p) {
        for (const PreviewBand& b : preview_.bands) {
            const QColor c(b.red, b.green, b.blue);
            p.setPen(c);
            p.setBrush(c);
            // A QRect built from two points includes both corners, so subtracting one makes right
            // and bottom exclusive: a band with left 10 and right 30 is 20 pixels wide.
            p.drawRect(QRect(QPoint(b.left, b.top), QPoint(b.right - 1, b.bottom - 1)));
        }
        // The bands set pen and brush to their own colours, so the pen is reset to black for the
        // labels.
        p.setPen(Qt::black);
        paintTexts(p, preview_.texts);
    });

    for (QCheckBox* b : {CheckBox1, CheckBox2, CheckBox3})
        connect(b, &QCheckBox::toggled, this, [this] { updatePreview(); });
    for (QLineEdit* e : {LabeledEdit1, LabeledEdit2, LabeledEdit3})
        connect(e, &QLineEdit::textChanged, this, [this] { updatePreview(); });
    connect(Button1, &QPushButton::clicked, this, [this] { ok(); });
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    setFixedSize(447, 318);
}

void ColourScaleDialog::load(const RAxisAttr& aa)
{
    const AxisFields f = axisFieldsOf(aa);
    // As in AxisDialog::load, the boxes are blocked and the one updatePreview at the end covers
    // the loaded state.
    const QSignalBlocker blocks[] = {QSignalBlocker(CheckBox1), QSignalBlocker(CheckBox2), QSignalBlocker(CheckBox3)};
    CheckBox2->setChecked(f.gridLine);
    CheckBox1->setChecked(f.logScale);
    CheckBox3->setChecked(f.fixedScale);
    LabeledEdit1->setText(qstr(f.minimum));
    LabeledEdit2->setText(qstr(f.interval));
    LabeledEdit3->setText(qstr(f.majorTicks));
    updatePreview();
    CheckBox2->setFocus();
}

AxisFields ColourScaleDialog::fields() const
{
    AxisFields f;
    f.gridLine = CheckBox2->isChecked();
    f.logScale = CheckBox1->isChecked();
    f.fixedScale = CheckBox3->isChecked();
    f.minimum = LabeledEdit1->text().toStdString();
    f.interval = LabeledEdit2->text().toStdString();
    f.majorTicks = LabeledEdit3->text().toStdString();
    return f;
}

void ColourScaleDialog::updatePreview()
{
    // The colour scale is laid out along the box's height rather than its width.
    preview_ = colourScalePreview(fields(), PaintBox1->height());
    {
        const QSignalBlocker block(CheckBox3);
        CheckBox3->setChecked(preview_.fixedScale);
    }
    CheckBox3->setEnabled(preview_.fixedScaleEnabled);
    for (QLineEdit* e : {LabeledEdit1, LabeledEdit2, LabeledEdit3}) e->setEnabled(preview_.valuesEnabled);
    Button1->setEnabled(preview_.okEnabled);
    PaintBox1->update();
}

bool ColourScaleDialog::edit(RAxisAttr& aa)
{
    aa_ = &aa;
    load(aa);
    const bool confirmed = exec() == QDialog::Accepted;
    aa_ = nullptr;
    return confirmed;
}

void ColourScaleDialog::ok()
{
    // Same copy-then-store order as AxisDialog::ok, with the rules of storeColourScaleFields.
    RAxisAttr stored = aa_ != nullptr ? *aa_ : RAxisAttr{};
    if (!storeColourScaleFields(fields(), stored)) {
        messageSink().message("wrong value !");
        return;
    }
    if (aa_ != nullptr) *aa_ = stored;
    accept();
}

}  // namespace quav::ui
