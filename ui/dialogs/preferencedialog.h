// The Preference dialog (TForm23): start-up window size, script font, significant digits
// of the result text and the floating-error option. Made once with the main window and
// shown modally by File > Preference. What it shows and stores, the workbench decides
// (workbench/preferences.h); the font is chosen through the FontDialog it is given.
#pragma once

#include "workbench/preferences.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace quav::ui {

class PreferenceDialog : public QDialog {
    Q_OBJECT
public:
    // `settingsPath` is the per-user store; `memory` the settings the program holds (both
    // outlive the dialog). `shownFont` gives the script pages' font of the moment;
    // `applyFont` applies a stored font to the script pages and the clipboard viewer.
    PreferenceDialog(const std::string& settingsPath, StoredSettings& memory, FontDialog& fonts,
                     std::function<ScriptFont()> shownFont, std::function<void(const ScriptFont&)> applyFont,
                     QWidget* parent = nullptr);

    // FormShow: fills the controls (also run by exec through showEvent).
    void formShow();
    PreferenceValues values() const;

    QRadioButton* sizeButton(int startmode) const;
    QToolButton* selectButton() const { return SpeedButton1; }
    QLineEdit* fontEdit() const { return Edit1; }
    QLineEdit* digitsEdit() const { return LabeledEdit1; }
    QCheckBox* floatingErrorBox() const { return CheckBox1; }
    QPushButton* okButton() const { return Button1; }
    QPushButton* cancelButton() const { return Button2; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    void selectFont();
    void ok();
    void showFont();

    const std::string& settingsPath_;
    StoredSettings& memory_;
    FontDialog& fonts_;
    std::function<ScriptFont()> shownFont_;
    std::function<void(const ScriptFont&)> applyFont_;
    ScriptFont font_;
    int startmode_ = 2;

    QRadioButton* RadioButton1 = nullptr;
    QRadioButton* RadioButton2 = nullptr;
    QRadioButton* RadioButton3 = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QLineEdit* LabeledEdit1 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
};

// A QFont from a stored script font, and back.
QFont toQFont(const ScriptFont& font);
ScriptFont fromQFont(const QFont& font);

}  // namespace quav::ui
