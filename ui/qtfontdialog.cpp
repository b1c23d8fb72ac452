#include "ui/qtfontdialog.h"

#include "ui/dialogs/preferencedialog.h"

#include <QFontDialog>
#include <QLineEdit>

namespace quav::ui {

std::optional<ScriptFont> QtFontDialog::chooseFixedPitchFont(const ScriptFont& initial)
{
    QFontDialog dialog(toQFont(initial), parent_);
    dialog.setWindowTitle(QStringLiteral("Font"));
    dialog.setOptions(QFontDialog::MonospacedFonts);
    // The toolkit's size box takes the focus only from a click; Tab reaches it too, so that
    // a size can be typed without the mouse.
    for (QLineEdit* box : dialog.findChildren<QLineEdit*>())
        if (box->focusPolicy() == Qt::ClickFocus) box->setFocusPolicy(Qt::StrongFocus);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return fromQFont(dialog.selectedFont());
}

}  // namespace quav::ui
