/*
 * Edits the stored preferences. Each time the dialog is shown, formShow loads them through
 * preferencesToShow and copies them into the controls. OK gathers them through values() and hands
 * them to storePreferences. The script font is kept in font_ rather than in a control; only the
 * font dialog changes it, and the read-only box shows its caption. After a successful store, the
 * stored font is passed to applyFont_.
 */
#include "ui/dialogs/preferencedialog.h"

#include "common/messagesink.h"
#include "ui/dialogs/dialogframe.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

namespace quav::ui {

QFont toQFont(const ScriptFont& font)
{
    QFont f(QString::fromStdString(font.name));
    // A size of zero or less keeps the family's default point size.
    if (font.size > 0) f.setPointSize(font.size);
    f.setItalic(font.italic);
    f.setBold(font.bold);
    return f;
}

ScriptFont fromQFont(const QFont& font)
{
    // A font set in pixels reports no point size; the nearest point size stands for it.
    int size = font.pointSize();
    // This takes 96 pixels to the inch and rounds half up: 14 px gives (1008 + 48) / 96 = 11 pt.
    if (size <= 0 && font.pixelSize() > 0) size = (font.pixelSize() * 72 + 48) / 96;
    return {font.family().toStdString(), size, font.italic(), font.bold()};
}

PreferenceDialog::PreferenceDialog(const std::string& settingsPath, StoredSettings& memory, FontDialog& fonts,
                                   std::function<ScriptFont()> shownFont,
                                   std::function<void(const ScriptFont&)> applyFont, QWidget* parent)
    : QDialog(parent, kFixedDialogFlags), settingsPath_(settingsPath),
      memory_(memory), fonts_(fonts), shownFont_(std::move(shownFont)), applyFont_(std::move(applyFont))
{
    setObjectName(QStringLiteral("Form23"));
    setWindowTitle(QStringLiteral("Preference"));
    auto* column = new QVBoxLayout(this);

    auto* group1 = new QGroupBox(QStringLiteral("Startup window size"), this);
    group1->setObjectName(QStringLiteral("GroupBox1"));
    auto* sizes = new QHBoxLayout(group1);
    RadioButton1 = new QRadioButton(QStringLiteral("small size"), group1);
    RadioButton2 = new QRadioButton(QStringLiteral("large size"), group1);
    RadioButton3 = new QRadioButton(QStringLiteral("previous size"), group1);
    // One explicit group holds the three buttons; formShow reaches it through group() to change
    // whether it is exclusive.
    auto* exclusive = new QButtonGroup(this);
    for (QRadioButton* b : {RadioButton1, RadioButton2, RadioButton3}) {
        sizes->addWidget(b);
        exclusive->addButton(b);
    }
    column->addWidget(group1);

    auto* group2 = new QGroupBox(QStringLiteral("Script font"), this);
    group2->setObjectName(QStringLiteral("GroupBox2"));
    auto* fontRow = new QHBoxLayout(group2);
    SpeedButton1 = new QToolButton(group2);
    SpeedButton1->setText(QStringLiteral("Select"));
    SpeedButton1->setAccessibleName(QStringLiteral("Select"));
    Edit1 = new QLineEdit(group2);
    Edit1->setReadOnly(true);
    Edit1->setAccessibleName(QStringLiteral("Script font"));
    fontRow->addWidget(SpeedButton1);
    fontRow->addWidget(Edit1, 1);
    column->addWidget(group2);

    auto* group3 = new QGroupBox(QStringLiteral("Result text"), this);
    group3->setObjectName(QStringLiteral("GroupBox3"));
    auto* digitsRow = new QHBoxLayout(group3);
    auto* digitsLabel = new QLabel(QStringLiteral("significant digit"), group3);
    LabeledEdit1 = new QLineEdit(group3);
    LabeledEdit1->setAccessibleName(QStringLiteral("significant digit"));
    // Only digits can be typed. An empty box is allowed and reaches storePreferences as an empty
    // string.
    LabeledEdit1->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), LabeledEdit1));
    LabeledEdit1->setMaximumWidth(60);
    digitsLabel->setBuddy(LabeledEdit1);
    digitsRow->addWidget(digitsLabel);
    digitsRow->addWidget(LabeledEdit1);
    digitsRow->addStretch(1);
    column->addWidget(group3);

    auto* group4 = new QGroupBox(QStringLiteral("Runtime error"), this);
    group4->setObjectName(QStringLiteral("GroupBox4"));
    auto* errorRow = new QHBoxLayout(group4);
    CheckBox1 = new QCheckBox(QStringLiteral("avoid terminating by W0013 at last iteration"), group4);
    errorRow->addWidget(CheckBox1);
    column->addWidget(group4);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button2 = new QPushButton(QStringLiteral("Cancel"), this);
    Button1->setDefault(true);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    column->addLayout(buttons);

    connect(SpeedButton1, &QToolButton::clicked, this, [this] { selectFont(); });
    connect(Button1, &QPushButton::clicked, this, [this] { ok(); });
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    // The fixed size is the layout's own size, widened to at least 380 pixels.
    setFixedSize(sizeHint().expandedTo(QSize(380, 0)));
}

QRadioButton* PreferenceDialog::sizeButton(int startmode) const
{
    switch (startmode) {
    case 0: return RadioButton1;
    case 1: return RadioButton2;
    case 2: return RadioButton3;
    // Only modes 0 to 2 have a button, and the callers here ask only for those.
    default: return nullptr;
    }
}

void PreferenceDialog::showEvent(QShowEvent* e)
{
    // Reloading on every show drops whatever a cancelled opening left in the controls.
    formShow();
    QDialog::showEvent(e);
}

void PreferenceDialog::formShow()
{
    const PreferenceValues v = preferencesToShow(settingsPath_, memory_, shownFont_());
    startmode_ = v.startmode;
    // A group keeps one button checked; with another start mode none may be.
    for (QRadioButton* b : {RadioButton1, RadioButton2, RadioButton3}) b->group()->setExclusive(false);
    // A start mode outside 0 to 2 leaves all three buttons unchecked. values() then gives back
    // startmode_ unchanged, so a stored 5 stays 5 unless a button is picked.
    for (int m = 0; m < 3; ++m) sizeButton(m)->setChecked(m == v.startmode);
    for (QRadioButton* b : {RadioButton1, RadioButton2, RadioButton3}) b->group()->setExclusive(true);
    font_ = v.font;
    showFont();
    LabeledEdit1->setText(QString::fromStdString(v.significantDigits));
    CheckBox1->setChecked(v.floatingError);
    Button1->setFocus();
}

void PreferenceDialog::showFont()
{
    // The box shows the font's caption in that font itself.
    QFont shown = toQFont(font_);
    Edit1->setFont(shown);
    Edit1->setText(QString::fromStdString(fontCaption(font_)));
}

PreferenceValues PreferenceDialog::values() const
{
    PreferenceValues v;
    v.startmode = startmode_;
    for (int m = 0; m < 3; ++m)
        if (sizeButton(m)->isChecked()) {
            v.startmode = m;
            break;
        }
    v.font = font_;
    v.significantDigits = LabeledEdit1->text().toStdString();
    v.floatingError = CheckBox1->isChecked();
    return v;
}

void PreferenceDialog::selectFont()
{
    // A cancelled font dialog leaves font_ as it was, and a chosen font is stored only at OK.
    if (const auto chosen = fonts_.chooseFixedPitchFont(font_)) {
        font_ = *chosen;
        showFont();
    }
}

void PreferenceDialog::ok()
{
    // The font is applied from memory_ as stored, not from font_. When storing fails, only the
    // message is shown, and the dialog closes in both cases.
    if (storePreferences(values(), settingsPath_, memory_) == PreferenceOutcome::Stored) applyFont_(*memory_.font);
    else messageSink().message("Registry error");
    accept();
}

}  // namespace quav::ui
