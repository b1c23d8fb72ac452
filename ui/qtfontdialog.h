// The platform's font dialog, limited to fixed-pitch fonts (FontDialog1 of the Preference
// dialog).
#pragma once

#include "workbench/preferences.h"

class QWidget;

namespace quav::ui {

class QtFontDialog : public FontDialog {
public:
    explicit QtFontDialog(QWidget* parent = nullptr) : parent_(parent) {}
    void setParent(QWidget* parent) { parent_ = parent; }
    std::optional<ScriptFont> chooseFixedPitchFont(const ScriptFont& initial) override;

private:
    QWidget* parent_;
};

}  // namespace quav::ui
