#include "ui/qtfontdialog.h"

#include "ui/dialogs/preferencedialog.h"

#include <QFontDialog>

namespace quav::ui {

std::optional<ScriptFont> QtFontDialog::chooseFixedPitchFont(const ScriptFont& initial)
{
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, toQFont(initial), parent_, QStringLiteral("Font"),
                                            QFontDialog::MonospacedFonts);
    if (!ok) return std::nullopt;
    return fromQFont(font);
}

}  // namespace quav::ui
