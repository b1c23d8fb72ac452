/*
 * Edits a document's control data: calculation time, time step, output time grid and solver
 * settings. ask() fills the controls through prepare(), runs the dialog modally and clears its
 * document pointers afterwards. Each toggle, time-box edit or list selection reruns
 * updateEnabling, which asks controlDataEnabling what may be edited. Add and Remove change the
 * time list in place. OK hands all fields to applyControlData and closes only when they were
 * stored.
 */
#include "ui/dialogs/controldatadialog.h"

#include "common/messagesink.h"
#include "ui/dialogs/dialogbuttons.h"
#include "ui/dialogs/dialogframe.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <memory>

namespace quav::ui {

namespace {

QLineEdit* newEdit(QWidget* parent, const QString& accessibleName)
{
    auto* edit = new QLineEdit(parent);
    edit->setAccessibleName(accessibleName);
    // Every edit is capped at 120 pixels wide; its accessible name is also the key that edit()
    // searches for.
    edit->setMaximumWidth(120);
    return edit;
}

// A labelled edit on a row of `grid`; with `power` the label "10" stands before the box,
// which holds a decimal exponent.
QLineEdit* labelledEdit(QGridLayout* grid, int row, const QString& label, QWidget* parent, bool power = false)
{
    auto* caption = new QLabel(label, parent);
    QLineEdit* edit = newEdit(parent, label);
    caption->setBuddy(edit);
    grid->addWidget(caption, row, 0);
    // The exponent's base sits in column 1, right-aligned against the box in column 2, so plain
    // rows leave column 1 empty.
    if (power) grid->addWidget(new QLabel(QStringLiteral("10"), parent), row, 1, Qt::AlignRight);
    grid->addWidget(edit, row, 2);
    return edit;
}

QString text(const std::string& s)
{
    return QString::fromStdString(s);
}

}  // namespace

ControlDataDialog::ControlDataDialog(QWidget* parent)
    : QDialog(parent, kFixedDialogFlags)
{
    setObjectName(QStringLiteral("Form4"));
    auto* outer = new QVBoxLayout(this);
    auto* columns = new QHBoxLayout;
    outer->addLayout(columns, 1);
    auto* left = new QVBoxLayout;
    columns->addLayout(left, 1);
    buildTimeGroups(left);
    columns->addWidget(buildSettings(), 1);

    const OkCancel<QHBoxLayout> buttons = okCancelRow(this);
    Button1 = buttons.ok;
    Button2 = buttons.cancel;
    outer->addLayout(buttons.layout);

    for (QCheckBox* box : {CheckBox1, CheckBox2, CheckBox3, CheckBox4})
        connect(box, &QCheckBox::toggled, this, &ControlDataDialog::updateEnabling);
    connect(Edit12, &QLineEdit::textChanged, this, &ControlDataDialog::updateEnabling);
    connect(ListBox1, &QListWidget::itemSelectionChanged, this, &ControlDataDialog::updateEnabling);
    connect(SpeedButton1, &QPushButton::clicked, this, &ControlDataDialog::addTime);
    connect(SpeedButton2, &QPushButton::clicked, this, &ControlDataDialog::removeTime);
    connect(Button1, &QPushButton::clicked, this, &ControlDataDialog::ok);
    setFixedSize(560, 480);
}

void ControlDataDialog::buildTimeGroups(QVBoxLayout* left)
{
    GroupCalculation = new QGroupBox(QStringLiteral("calculation time"), this);
    auto* calc = new QGridLayout(GroupCalculation);
    Edit1 = labelledEdit(calc, 0, QStringLiteral("from"), GroupCalculation);
    Edit2 = labelledEdit(calc, 1, QStringLiteral("to"), GroupCalculation);
    left->addWidget(GroupCalculation);

    GroupStep = new QGroupBox(QStringLiteral("time step"), this);
    auto* step = new QGridLayout(GroupStep);
    Edit3 = labelledEdit(step, 0, QStringLiteral("default"), GroupStep);
    CheckBox1 = new QCheckBox(QStringLiteral("auto adjustment"), GroupStep);
    Edit10 = newEdit(GroupStep, QStringLiteral("auto adjustment interval"));
    step->addWidget(CheckBox1, 1, 0, 1, 2);
    // The interval box shares column 2 with the labelled edits so the values line up.
    step->addWidget(Edit10, 1, 2);
    Edit14 = labelledEdit(step, 2, QStringLiteral("output interval"), GroupStep);
    left->addWidget(GroupStep);

    GroupGrid = new QGroupBox(QStringLiteral("time grid"), this);
    auto* grid = new QGridLayout(GroupGrid);
    CheckBox3 = new QCheckBox(QStringLiteral("interval"), GroupGrid);
    Edit11 = newEdit(GroupGrid, QStringLiteral("interval time"));
    grid->addWidget(CheckBox3, 0, 0);
    grid->addWidget(Edit11, 0, 1, 1, 2);
    CheckBox4 = new QCheckBox(QStringLiteral("specify time"), GroupGrid);
    grid->addWidget(CheckBox4, 1, 0, 1, 3);
    Edit12 = newEdit(GroupGrid, QStringLiteral("time"));
    SpeedButton1 = new QPushButton(QStringLiteral("Add"), GroupGrid);
    SpeedButton2 = new QPushButton(QStringLiteral("Remove"), GroupGrid);
    for (QPushButton* b : {SpeedButton1, SpeedButton2}) {
        // Tab reaches the button, where Return presses it, but a click leaves the focus in
        // the time box or the list.
        b->setFocusPolicy(Qt::TabFocus);
        b->setAutoDefault(true);
    }
    grid->addWidget(Edit12, 2, 0);
    grid->addWidget(SpeedButton1, 2, 1);
    grid->addWidget(SpeedButton2, 2, 2);
    ListBox1 = new QListWidget(GroupGrid);
    ListBox1->setAccessibleName(QStringLiteral("specify time list"));
    // Both filters feed eventFilter, which gives Return in the time box and Delete in the list
    // their own actions.
    Edit12->installEventFilter(this);
    ListBox1->installEventFilter(this);
    grid->addWidget(ListBox1, 3, 0, 1, 3);
    // The grid group takes the spare height, which goes to the time list.
    left->addWidget(GroupGrid, 1);
}

QGroupBox* ControlDataDialog::buildSettings()
{
    auto* settings = new QGroupBox(this);
    auto* right = new QGridLayout(settings);
    CheckBox2 = new QCheckBox(QStringLiteral("restart"), settings);
    right->addWidget(CheckBox2, 0, 0, 1, 3);
    // Both radio buttons share one parent, so Qt's auto-exclusivity keeps only one checked once
    // prepare() has chosen.
    RadioButton1 = new QRadioButton(QStringLiteral("FDM"), settings);
    RadioButton2 = new QRadioButton(QStringLiteral("FEM"), settings);
    auto* method = new QHBoxLayout;
    method->addWidget(RadioButton1);
    method->addWidget(RadioButton2);
    method->addStretch(1);
    right->addLayout(method, 1, 0, 1, 3);
    Edit4 = labelledEdit(right, 2, QStringLiteral("iteration limit"), settings);
    Edit5 = labelledEdit(right, 3, QStringLiteral("epsilon"), settings, true);
    Edit6 = labelledEdit(right, 4, QStringLiteral("omega"), settings);
    Edit8 = labelledEdit(right, 5, QStringLiteral("delta phi"), settings, true);
    Edit9 = labelledEdit(right, 6, QStringLiteral("output level"), settings);
    Edit13 = labelledEdit(right, 7, QStringLiteral("auto dt tolerance"), settings, true);
    Edit7 = newEdit(settings, QStringLiteral("mises"));
    // The mises edit is hidden but still filled by prepare() and read by fields(), so its value
    // passes through unchanged.
    Edit7->setVisible(false);
    // Row 8 absorbs spare height so the settings stay packed at the top.
    right->setRowStretch(8, 1);
    return settings;
}

QLineEdit* ControlDataDialog::edit(const char* accessibleName) const
{
    // Searches every line edit below the dialog and returns the first whose accessible name
    // matches, or nullptr; the hidden mises edit is found too.
    for (QLineEdit* e : findChildren<QLineEdit*>())
        if (e->accessibleName() == QLatin1String(accessibleName)) return e;
    return nullptr;
}

void ControlDataDialog::prepare(const Document& doc, bool okEnabled)
{
    // shownDoc_ is set before the controls are filled, so the toggles and text changes below
    // already run updateEnabling against this document; the call at the end computes from the
    // fully loaded fields.
    shownDoc_ = &doc;
    setWindowTitle(text(controlDataCaption(doc)));
    const ControlDataFields f = controlDataFields(doc.g);
    Edit1->setText(text(f.from));
    Edit2->setText(text(f.to));
    Edit3->setText(text(f.step));
    CheckBox1->setChecked(f.autoAdjust);
    Edit10->setText(text(f.autoInterval));
    Edit14->setText(text(f.outputInterval));
    CheckBox3->setChecked(f.interval);
    Edit11->setText(text(f.intervalValue));
    CheckBox4->setChecked(f.specifyTime);
    // The pending time box and the list are cleared so nothing from an earlier showing stays.
    Edit12->clear();
    ListBox1->clear();
    for (const std::string& t : f.times) ListBox1->addItem(text(t));
    CheckBox2->setChecked(f.restart);
    (f.fem ? RadioButton2 : RadioButton1)->setChecked(true);
    Edit4->setText(text(f.iterationLimit));
    Edit5->setText(text(f.epsilon));
    Edit6->setText(text(f.omega));
    Edit8->setText(text(f.deltaPhi));
    Edit9->setText(text(f.outputLevel));
    Edit13->setText(text(f.autoTolerance));
    Edit7->setText(text(f.mises));
    Button1->setEnabled(okEnabled);
    updateEnabling();
    // Without OK the focus goes to the dialog itself, not to a disabled button.
    if (okEnabled) Button1->setFocus();
    else setFocus();
}

ControlDataFields ControlDataDialog::fields() const
{
    ControlDataFields f;
    f.from = Edit1->text().toStdString();
    f.to = Edit2->text().toStdString();
    f.step = Edit3->text().toStdString();
    f.autoAdjust = CheckBox1->isChecked();
    f.autoInterval = Edit10->text().toStdString();
    f.outputInterval = Edit14->text().toStdString();
    f.interval = CheckBox3->isChecked();
    f.intervalValue = Edit11->text().toStdString();
    f.specifyTime = CheckBox4->isChecked();
    // The time box's pending text travels with the list, whose times keep list order.
    f.timeText = Edit12->text().toStdString();
    for (int i = 0; i < ListBox1->count(); ++i) f.times.push_back(ListBox1->item(i)->text().toStdString());
    f.restart = CheckBox2->isChecked();
    f.fem = RadioButton2->isChecked();
    f.iterationLimit = Edit4->text().toStdString();
    f.epsilon = Edit5->text().toStdString();
    f.omega = Edit6->text().toStdString();
    f.deltaPhi = Edit8->text().toStdString();
    f.outputLevel = Edit9->text().toStdString();
    f.autoTolerance = Edit13->text().toStdString();
    f.mises = Edit7->text().toStdString();
    return f;
}

void ControlDataDialog::updateEnabling()
{
    // Signals during construction and after ask() arrive with no document and are ignored.
    if (shownDoc_ == nullptr) return;
    const ControlDataEnabling e = controlDataEnabling(fields(), shownDoc_->g, !ListBox1->selectedItems().isEmpty());
    // Disabling a group box disables all its children, whatever the per-control flags below say.
    for (QGroupBox* g : {GroupCalculation, GroupStep, GroupGrid}) g->setEnabled(e.timeGroups);
    Edit1->setEnabled(e.from);
    for (QWidget* w : std::initializer_list<QWidget*>{Edit2, Edit3, Edit14, CheckBox1, CheckBox3, CheckBox4})
        w->setEnabled(e.timeControls);
    Edit10->setEnabled(e.autoInterval);
    Edit11->setEnabled(e.intervalValue);
    Edit12->setEnabled(e.timeList);
    ListBox1->setEnabled(e.timeList);
    SpeedButton1->setEnabled(e.add);
    SpeedButton2->setEnabled(e.remove);
    RadioButton1->setEnabled(e.method);
    RadioButton2->setEnabled(e.method);
}

bool ControlDataDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Return in the time box adds the time, as the symbol dialog's Add does, while
        // there is one to add; otherwise it is OK's.
        if (watched == Edit12 && (key == Qt::Key_Return || key == Qt::Key_Enter) && SpeedButton1->isEnabled()) {
            addTime();
            return true;
        }
        // Delete on a time removes it, as Remove does.
        if (watched == ListBox1 && key == Qt::Key_Delete) {
            // Delete is consumed on the list even when Remove is disabled.
            if (SpeedButton2->isEnabled()) removeTime();
            return true;
        }
    }
    // Other keys and other watched objects get the dialog's normal handling.
    return QDialog::eventFilter(watched, event);
}

void ControlDataDialog::addTime()
{
    ControlDataFields f = fields();
    // addOutputTime works on a copy of the fields and reports where it put the new time, or
    // nothing when there is none to add. The list item goes in at that same index, so a reported 1
    // in a two-item list lands between them.
    const std::optional<int> at = addOutputTime(f);
    if (!at) return;
    ListBox1->insertItem(*at, text(f.times[size_t(*at)]));
    Edit12->clear();
    // The selection is dropped so updateEnabling sees no chosen time.
    ListBox1->clearSelection();
    updateEnabling();
    Edit12->setFocus();  // for the next time, as a name box after the symbol dialog's Add
}

void ControlDataDialog::removeTime()
{
    const QList<QListWidgetItem*> chosen = ListBox1->selectedItems();
    if (chosen.isEmpty()) return;
    // Only the first selected item is removed; takeItem hands it over and the unique_ptr deletes
    // it.
    std::unique_ptr<QListWidgetItem> removed(ListBox1->takeItem(ListBox1->row(chosen.front())));
    updateEnabling();
}

void ControlDataDialog::ok()
{
    // Outside ask() there is no document to store into, so OK does nothing.
    if (doc_ == nullptr) return;
    const ControlDataVerdict verdict = applyControlData(*doc_, fields());
    // Any verdict other than Stored shows its message and keeps the dialog open.
    if (verdict != ControlDataVerdict::Stored) {
        messageSink().message(controlDataMessage(verdict));
        return;
    }
    accept();
}

bool ControlDataDialog::ask(Document& doc, bool okEnabled)
{
    prepare(doc, okEnabled);
    // doc_ is set after prepare(), and both pointers are cleared after exec(), so OK can store
    // only during this modal run.
    doc_ = &doc;
    const bool stored = exec() == QDialog::Accepted;
    doc_ = nullptr;
    shownDoc_ = nullptr;
    return stored;
}

}  // namespace quav::ui
