// The commands that open a window of their own: File > Preference, Page Setup and Print,
// Edit > Show Clipboard, Result > Nuvex, Help > Version and Check Update. The windows are made once with the
// main window, as are the graph axis and colour-scale dialogs and the placeholder form,
// which no command shows.
#include "platform/version.h"
#include "runner/solverbinding.h"
#include "ui/commands.h"
#include "ui/dialogs/aboutdialog.h"
#include "ui/dialogs/axisdialogs.h"
#include "ui/dialogs/clipboardviewer.h"
#include "ui/dialogs/placeholderform.h"
#include "ui/dialogs/preferencedialog.h"
#include "ui/dialogs/printdialog.h"
#include "ui/dialogs/updatedialog.h"
#include "ui/mainwindow.h"
#include "ui/scriptedit.h"
#include "workbench/nuvexfile.h"
#include "workbench/updatecheck.h"

namespace quav::ui {

void registerToolWindowCommands(MainWindow& window)
{
    CommandDispatcher& commands = window.commands();
    Workbench& wb = window.workbench();

    auto* clipboardViewer = new ClipboardViewer(window.clipboard(), &window);
    const auto applyFontStyle = [&wb, clipboardViewer] {
        if (wb.settings.font) clipboardViewer->setTextStyle(wb.settings.font->italic, wb.settings.font->bold);
    };
    auto* preferences = new PreferenceDialog(
        wb.settingsPath, wb.settings, window.fontDialog(), [&window] { return fromQFont(window.memo(0)->font()); },
        [&window, applyFontStyle](const ScriptFont& font) {
            for (int page = 0; page < kScriptPageCount; ++page) window.memo(page)->setFont(toQFont(font));
            applyFontStyle();
        },
        &window);
    commands.add("Preference1", PageScope::Any, [preferences] { preferences->exec(); });
    commands.add("ShowClipboard1", PageScope::Script, [clipboardViewer, applyFontStyle] {
        // The style follows the script font as start-up or the Preference dialog set it.
        applyFontStyle();
        clipboardViewer->exec();
    });

    commands.add("PageSetup1", PageScope::Any, [&window] { window.printTarget().pageSetup(window.workbench()); });
    auto* print = new PrintDialog(
        wb, window.printTarget(), [] { return platform::versionNumber(platform::programPath()); }, &window);
    commands.add("Print1", PageScope::Any, [print] { print->exec(); });

    commands.add("Nuvex1", PageScope::Any, [&wb, &window] { Nuvex1Click(wb.doc, window.plotProgram()); });

    auto* about = new AboutDialog(platform::programPath(), run::SolverBinding::defaultLibraryPath(), &window);
    commands.add("Version1", PageScope::Any, [about] { about->exec(); });

    auto* update = new UpdateDialog(
        updateSite(wb.settingsPath), [] { return platform::versionNumber(platform::programPath()); },
        [] { return platform::versionNumber(run::SolverBinding::defaultLibraryPath()); }, window.desktopOpener(),
        &window);
    commands.add("CheckUpdate1", PageScope::Any, [&wb, update] {
        update->setSite(updateSite(wb.settingsPath));
        update->exec();
    });

    new AxisDialog(&window);
    new ColourScaleDialog(&window);
    new PlaceholderForm(&window);
}

}  // namespace quav::ui
