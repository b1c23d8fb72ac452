// The main window: start-up, the menu table as actions, enabling on opening a menu and
// before short cuts, drop, the close query, stored settings across a restart, and a
// document opened, edited, saved and read again.
#include "tests/ui/uitestkit.h"

#include "document/loadsave.h"
#include "document/workfiles.h"
#include "platform/files.h"
#include "platform/settings.h"
#include "workbench/menutable.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStackedWidget>
#include <QTest>
#include <QUrl>

namespace quav::testing {
namespace {

using MainWindowTest = UiTest;

TEST_F(MainWindowTest, StartsOnTheInitialPageOfTheDocumentNamedOnTheCommandLine)
{
    // ASSERT rather than EXPECT, because every later line reads window() and the test has to stop
    // here if start refuses.
    ASSERT_TRUE(start(writeDoc("doc.QVS", "42")));
    EXPECT_EQ(window().windowTitle(), QStringLiteral("doc.QVS"));
    EXPECT_EQ(window().pageSelector()->currentText(), QStringLiteral("INITIAL"));
    EXPECT_EQ(window().activeMemo(), window().memo(2));
    EXPECT_TRUE(window().memo(2)->isVisible());
    EXPECT_FALSE(window().memo(0)->isVisible());
    EXPECT_EQ(shown(window().memo(2)), QStringLiteral("r = 42"));
    EXPECT_EQ(window().statusPanel(0)->text(), QString());
    EXPECT_TRUE(window().memo(3)->isReadOnly());  // no time coordinate
    grab(&window(), "mainwindow-initial");
}

// start returns false for a file that is not a document. The window from the first start is gone
// afterwards, and sink holds exactly one message, the refusal.
TEST_F(MainWindowTest, StartsUntitledWithoutAnArgumentAndEndsOnARefusal)
{
    ASSERT_TRUE(start(std::nullopt));
    EXPECT_EQ(window().windowTitle(), QStringLiteral("Untitled"));
    EXPECT_FALSE(start(home.file("notes.txt")));
    EXPECT_FALSE(hasWindow());
    EXPECT_EQ(sink.messages, std::vector<std::string>{"This is not a QUAV document file."});
}

// Each entry of mainMenuTable has to exist as an action named after the entry. Separators are only
// checked for being separators. Every other entry has to match its caption, its short cut and its
// visibility against the table.
TEST_F(MainWindowTest, EveryEntryOfTheMenuTableIsAnActionWithItsCaptionAndShortCut)
{
    ASSERT_TRUE(start(std::nullopt));
    for (const MenuEntry& e : mainMenuTable()) {
        QAction* a = window().action(e.name);
        // ASSERT because the next lines dereference a; streaming e.name says which entry failed.
        ASSERT_NE(a, nullptr) << e.name;
        EXPECT_EQ(a->objectName().toStdString(), e.name);
        if (e.kind == MenuEntryKind::Separator) {
            EXPECT_TRUE(a->isSeparator()) << e.name;
            continue;
        }
        EXPECT_EQ(a->text().toStdString(), e.caption) << e.name;
        // PortableText gives the unlocalised form of the key sequence, so the comparison with the
        // table's string does not depend on the platform's language.
        EXPECT_EQ(a->shortcut().toString(QKeySequence::PortableText).toStdString(), e.shortcut) << e.name;
        EXPECT_EQ(a->isVisible(), !e.alwaysHidden) << e.name;
    }
    // IncompleteResult1 must be found as a menu as well as an action.
    EXPECT_NE(window().menu("IncompleteResult1"), nullptr);
}

// updateMenu plays the opening of a menu. Enabling is worked out only at that moment, so Save is
// checked again after a second opening, once typing has changed the document.
TEST_F(MainWindowTest, OpeningAMenuShowsItsRulesAndItemsWithoutACommandStayDisabled)
{
    ASSERT_TRUE(start(writeDoc("doc.QVS", "1", 0, 1)));
    window().updateMenu("File1");
    EXPECT_FALSE(window().action("Save1")->isEnabled());
    EXPECT_TRUE(window().action("Open1")->isEnabled());
    EXPECT_TRUE(window().action("Print1")->isEnabled());  // always, now that it has a command
    // The edit is what makes the next opening of File enable Save; the first opening saw an
    // unchanged document.
    typeInto(window().memo(2), "x");
    window().updateMenu("File1");
    EXPECT_TRUE(window().action("Save1")->isEnabled());

    window().updateMenu("Edit1");
    EXPECT_TRUE(window().action("Undo1")->isEnabled());
    // Delete and Move are hidden, not just disabled, while a script page is shown.
    EXPECT_FALSE(window().action("Delete1")->isVisible());
    EXPECT_FALSE(window().action("Move1")->isVisible());
    window().updateMenu("Run1");
    EXPECT_TRUE(window().action("Compile1")->isEnabled());  // level 2, no space coordinate
    EXPECT_FALSE(window().action("Execute1")->isEnabled());
    window().updateMenu("Result1");
    // The incomplete-result item is hidden both through its own name and through
    // kIncompleteResultLine.
    EXPECT_FALSE(window().action("IncompleteResult1")->isVisible());
    EXPECT_FALSE(window().action(kIncompleteResultLine)->isVisible());
}

// Short cuts must check the present state, not the state from the last opening of a menu.
TEST_F(MainWindowTest, ShortCutsOfDisabledOrHiddenItemsDoNothing)
{
    const std::string path = writeDoc("doc.QVS", "1");
    const std::string before = readBytes(path);
    ASSERT_TRUE(start(path));
    int deletes = 0;
    // A counting command registered under Delete1 shows whether Del ran it.
    window().commands().add("Delete1", PageScope::Any, [&deletes] { ++deletes; });
    window().workbench().doc.selP = {0};  // a selection on the canvas

    // The File menu was opened while the document had changes, then the changes were
    // saved: its Save entry still looks enabled, but Ctrl+S must not run.
    window().workbench().doc.g.changed = true;
    window().updateMenu("File1");
    window().workbench().doc.g.changed = false;
    press(QKeySequence("Ctrl+S"));
    press(QKeySequence("Ctrl+Z"));  // empty ring
    press(QKeySequence("Del"));     // Delete is hidden on a script page
    EXPECT_EQ(deletes, 0);
    // Unchanged bytes on disk show that Ctrl+S wrote nothing. An empty dialogs.proposals shows
    // that no dialog was offered either.
    EXPECT_EQ(readBytes(path), before);
    EXPECT_TRUE(dialogs.proposals.empty());
    // The memo text is untouched, so Ctrl+Z on the empty ring changed nothing.
    EXPECT_EQ(shown(window().memo(2)), QStringLiteral("r = 1"));
    EXPECT_FALSE(window().workbench().doc.g.changed);
}

// The document is opened through Ctrl+O, edited on two pages, saved with Ctrl+S and then read back
// with loadfile, which returns 0 on success.
TEST_F(MainWindowTest, ADocumentOpenedEditedSavedAndReadAgainHoldsWhatWasTyped)
{
    ASSERT_TRUE(start(std::nullopt));
    const std::string path = writeDoc("doc.QVS", "1", 0, 1);
    // dialogs.open is the answer the open dialog gives when Ctrl+O asks it, so no real dialog
    // appears.
    dialogs.open = {path};
    press(QKeySequence("Ctrl+O"));
    ASSERT_EQ(window().windowTitle(), QStringLiteral("doc.QVS"));

    ui::ScriptEdit* initial = window().memo(2);
    initial->moveCursor(QTextCursor::End);
    // The typed "\n" splits the text, which is why page 2 reads back as two lines, "r = 1" and the
    // typed line.
    typeInto(initial, QStringLiteral("\ns = \u00e9t\u00e9 + 1\tz"));  // non-ASCII, a tab, a new line
    EXPECT_EQ(window().statusPanel(0)->text(), QStringLiteral("Changed"));
    window().selectPage(Page::Equation);
    typeInto(window().memo(3), QStringLiteral("e2 = 5\n"));
    press(QKeySequence("Ctrl+S"));
    // After the save the first status panel is empty again.
    EXPECT_EQ(window().statusPanel(0)->text(), QString());

    Document reread;
    ASSERT_EQ(loadfile(reread, home.folder().dir(), "doc.QVS"), 0);
    EXPECT_EQ(reread.pages[2], (std::vector<std::string>{"r = 1", "s = \u00e9t\u00e9 + 1\tz"}));
    EXPECT_EQ(reread.pages[3], (std::vector<std::string>{"e2 = 5", "e = 4"}));
    // Page 0 was never touched and has to read back exactly as writeDoc wrote it.
    EXPECT_EQ(reread.pages[0], std::vector<std::string>{"a = 1"});
}

TEST_F(MainWindowTest, ADroppedDocumentOpensOnTheWindowAndOnAScriptPage)
{
    ASSERT_TRUE(start(writeDoc("doc.QVS", "1")));
    const std::string a = writeDoc("a.QVS", "a");
    const std::string b = writeDoc("b.QVS", "b");
    // The enter event is sent before the drop, with the same mime data, as in a real drag. Both
    // events only point at data, which lives until the lambda returns.
    const auto drop = [](QWidget* target, const std::vector<std::string>& files) {
        QMimeData data;
        QList<QUrl> urls;
        for (const auto& f : files) urls.push_back(QUrl::fromLocalFile(QString::fromStdString(f)));
        data.setUrls(urls);
        const QPoint at(10, 10);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &dropped);
    };
    // Of two dropped files, only the first, a.QVS, ends up open, as the title shows.
    drop(&window(), {a, b});
    EXPECT_EQ(window().windowTitle(), QStringLiteral("a.QVS"));
    EXPECT_EQ(shown(window().memo(2)), QStringLiteral("r = a"));
    // A text editor receives drops on its viewport, so the event goes there. The document opens
    // instead of its path being inserted as text.
    drop(window().memo(2)->viewport(), {b});
    EXPECT_EQ(window().windowTitle(), QStringLiteral("b.QVS"));
    EXPECT_EQ(shown(window().memo(2)), QStringLiteral("r = b"));
}

// A work file beside the document has to survive a cancelled close. It has to be gone after a
// close answered No, and the typed edit must not reach the file.
TEST_F(MainWindowTest, ClosingAsksToSaveAChangedDocumentAndFollowsTheAnswer)
{
    const std::string path = writeDoc("doc.QVS", "1");
    ASSERT_TRUE(start(path));
    const std::string job = workFilePath(workbench().doc, ".Q$DAT");
    writeBytes(job, "x");
    typeInto(window().memo(2), "z");

    sink.answers = {Answer::Cancel};
    EXPECT_FALSE(window().close());
    EXPECT_TRUE(window().isVisible());
    EXPECT_TRUE(platform::fileExists(job));

    sink.answers = {Answer::No};
    EXPECT_TRUE(window().close());
    EXPECT_EQ(sink.questions, (std::vector<std::string>{"Save current document?", "Save current document?"}));
    EXPECT_FALSE(platform::fileExists(job));
    // Typing "z" at the start of "r = 1" would have saved "zr = 1"; its absence proves that No did
    // not save.
    EXPECT_EQ(readBytes(path).find("zr = 1"), std::string::npos);  // not saved
    RMutex other;
    EXPECT_TRUE(other.Inquire(path).held());  // the lock went with the window
    // Closing writes the settings file.
    EXPECT_TRUE(platform::fileExists(home.settingsPath()));
}

// Ctrl+Q runs the same close query: Cancel leaves the window open after exactly one question.
TEST_F(MainWindowTest, ExitClosesThroughTheCloseQuery)
{
    ASSERT_TRUE(start(writeDoc("doc.QVS", "1")));
    typeInto(window().memo(2), "z");
    sink.answers = {Answer::Cancel};
    press(QKeySequence("Ctrl+Q"));
    EXPECT_TRUE(window().isVisible());
    EXPECT_EQ(sink.questions.size(), 1u);
}

// Font values stored before start must be applied. A moved and resized window must return at the
// same place and size after a restart, even though it was minimised when closed.
TEST_F(MainWindowTest, PlacementAndFontSurviveARestartAndAMinimisedWindowComesBackNormal)
{
    platform::Settings store(home.settingsPath());
    store.writeString("FontName", "DejaVu Serif");
    store.writeDword("FontSize", 15);
    store.writeDword("FontItalic", 1);
    store.writeDword("FontBold", 1);
    ASSERT_TRUE(store.save());

    ASSERT_TRUE(start(std::nullopt));
    EXPECT_EQ(window().frameGeometry(), QRect(193, 116, 600, 400));  // the default rectangle, frame included
    EXPECT_EQ(window().scriptFont().family(), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(window().scriptFont().pointSize(), 15);
    EXPECT_TRUE(window().scriptFont().italic());
    EXPECT_TRUE(window().scriptFont().bold());

    window().move(40, 50);
    window().resize(500, 300);
    // processEvents lets the move and resize take effect before frameGeometry is read.
    processEvents();
    // Taken while the window is still normal: this is the rectangle the restart must give back.
    const QRect left = window().frameGeometry();
    // Minimising just before the close checks that the restart comes back normal, not minimised.
    window().setWindowState(Qt::WindowMinimized);
    processEvents();
    ASSERT_TRUE(window().close());

    ASSERT_TRUE(restart(std::nullopt));
    EXPECT_FALSE(window().windowState() & Qt::WindowMinimized);
    EXPECT_EQ(window().frameGeometry(), left);
    EXPECT_EQ(window().size(), QSize(500, 300));
    EXPECT_EQ(window().scriptFont().family(), QStringLiteral("DejaVu Serif"));
}

// Three starts in a row, each closing a maximised window, must write the six stored values back
// unchanged. A final showNormal then restores to the stored rectangle.
TEST_F(MainWindowTest, AMaximisedWindowKeepsTheRectangleItIsRestoredTo)
{
    platform::Settings store(home.settingsPath());
    const struct {
        const char* name;
        uint32_t value;
    } stored[] = {{"StartupWindow", 2}, {"WindowState", 2},   {"WindowLeft", 100},
                  {"WindowTop", 90},    {"WindowRight", 700}, {"WindowBottom", 490}};
    for (const auto& v : stored) store.writeDword(v.name, v.value);
    ASSERT_TRUE(store.save());
    for (int start = 0; start < 3; ++start) {
        // this-> is needed because the loop variable start hides the start member.
        ASSERT_TRUE(start == 0 ? this->start(std::nullopt) : restart(std::nullopt));
        EXPECT_TRUE(window().windowState() & Qt::WindowMaximized);
        ASSERT_TRUE(window().close());
        platform::Settings read(home.settingsPath());
        ASSERT_TRUE(read.load());
        for (const auto& v : stored) EXPECT_EQ(read.readDword(v.name), v.value) << v.name << ", start " << start;
    }
    ASSERT_TRUE(restart(std::nullopt));
    window().showNormal();
    // The window manager applies the new geometry later, so the test waits for it. WindowRight 700
    // and WindowBottom 490 from left 100 and top 90 give 600 by 400.
    processUntil([this] { return window().frameGeometry() == QRect(100, 90, 600, 400); });
    EXPECT_EQ(window().frameGeometry(), QRect(100, 90, 600, 400));
}

// A window manager often frames a maximised window otherwise than a normal one (no
// borders). The rectangle a maximised window is restored to is stored with the frame it
// had in its normal state, so that the next start gives it the same client area.
TEST_F(MainWindowTest, AMaximisedWindowStoresItsRestoreRectangleInItsNormalFrame)
{
    platform::Settings store(home.settingsPath());
    const struct {
        const char* name;
        uint32_t value;
    } stored[] = {{"StartupWindow", 2}, {"WindowState", 0},   {"WindowLeft", 100},
                  {"WindowTop", 90},    {"WindowRight", 700}, {"WindowBottom", 490}};
    for (const auto& v : stored) store.writeDword(v.name, v.value);
    ASSERT_TRUE(store.save());
    const FrameMargins normal{5, 30, 5, 5};
    const FrameMargins maximised{0, 22, 0, 0};
    // The margins follow the window's present state. hasWindow() guards the call made before any
    // window exists.
    frameMargins = [this, normal, maximised] {
        return hasWindow() && (window().windowState() & Qt::WindowMaximized) ? maximised : normal;
    };
    ASSERT_TRUE(start(std::nullopt));
    // Worked example: the rectangle 100,90 to 700,490 minus the normal margins gives left 100+5 =
    // 105, top 90+30 = 120, width 600-5-5 = 590, height 400-30-5 = 365.
    EXPECT_EQ(window().geometry(), QRect(105, 120, 590, 365)) << "the stored rectangle inside the normal frame";
    window().setWindowState(Qt::WindowMaximized);
    // Waits until maximising has actually changed the client area before the close stores it.
    processUntil([this] { return window().geometry() != QRect(105, 120, 590, 365); });
    ASSERT_TRUE(window().windowState() & Qt::WindowMaximized);
    ASSERT_TRUE(window().close());
    platform::Settings read(home.settingsPath());
    ASSERT_TRUE(read.load());
    // The maximised close stores WindowState 2, although 0 was stored before.
    EXPECT_EQ(read.readDword("WindowState"), 2u);
    // The rectangle must come back unchanged: it was stored in the normal frame, not the maximised
    // one. WindowState and StartupWindow are left out of this check.
    for (const auto& v : stored) {
        if (std::string_view(v.name) != "WindowState" && std::string_view(v.name) != "StartupWindow") {
            EXPECT_EQ(read.readDword(v.name), v.value) << v.name;
        }
    }
}

// With a zeroed rectangle and StartupWindow 0, the frame gets 560 by 390 and is centred in the
// screen's work area. For an area of 1920 by 1080 at the origin, left is (1920-560)/2 = 680 and
// top is (1080-390)/2 = 345; integer division rounds down.
TEST_F(MainWindowTest, AStartModeOfSmallCentresTheWindowInTheWorkArea)
{
    platform::Settings store(home.settingsPath());
    for (const char* name : {"WindowState", "WindowLeft", "WindowTop", "WindowRight", "WindowBottom"})
        store.writeDword(name, 0);
    store.writeDword("StartupWindow", 0);
    ASSERT_TRUE(store.save());
    ASSERT_TRUE(start(std::nullopt));
    const QRect area = window().screen()->availableGeometry();
    EXPECT_EQ(window().frameGeometry(),
              QRect(area.x() + (area.width() - 560) / 2, area.y() + (area.height() - 390) / 2, 560, 390));
    EXPECT_EQ(window().scriptFont().pixelSize(), 13);  // no stored font: the design font
}

// Each page and each menu is grabbed first. Then each control-type widget must give a non-empty
// accessible name.
TEST_F(MainWindowTest, EveryControlHasAnAccessibleName)
{
    ASSERT_TRUE(start(std::nullopt));
    for (int page = 0; page < kPageCount; ++page) {
        window().selectPage(Page(page));
        processEvents();
        grab(&window(), std::string("mainwindow-") + pageCaption(Page(page)));
    }
    window().selectPage(Page::Initial);
    for (const char* name : {"File1", "Edit1", "Search1", "Run1", "Result1", "Help1"}) {
        QMenu* m = window().menu(name);
        // The menu is shown and events are processed so that grab sees it drawn; it is hidden
        // again before the next one.
        m->popup(window().mapToGlobal(QPoint(0, 0)));
        processEvents();
        grab(m, std::string("menu-") + name);
        m->hide();
    }
    int checked = 0;
    for (QWidget* w : window().findChildren<QWidget*>()) {
        const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
                             qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractScrollArea*>(w) ||
                             w->objectName() == "Image1" || w->objectName() == "Panel2" ||
                             w->objectName() == "PaintBox1";
        // Widgets named with the qt_ prefix, and widgets whose top-level window is a menu, are not
        // checked.
        if (!control || w->objectName().startsWith("qt_") || qobject_cast<QMenu*>(w->window())) continue;
        if (qobject_cast<QAbstractScrollArea*>(w->parentWidget())) continue;  // a scroll area's own parts
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(w);
        ASSERT_NE(face, nullptr);
        EXPECT_FALSE(face->text(QAccessible::Name).isEmpty()) << w->metaObject()->className() << " "
                                                              << w->objectName().toStdString();
        ++checked;
    }
    // At least 11 widgets must pass the filter, so that it cannot skip everything and still pass.
    EXPECT_GT(checked, 10);
    // The status panels show text: they read as their text, even while it is empty, and
    // say what they are in their descriptions.
    for (int panel = 0; panel < 3; ++panel) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(window().statusPanel(panel));
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->text(QAccessible::Name), window().statusPanel(panel)->text()) << panel;
        EXPECT_FALSE(face->text(QAccessible::Description).isEmpty()) << panel;
    }
}

// At the window's design size the panels have their widths; at its smallest size they
// become narrower but never overlap, and stay inside the status bar.
TEST_F(MainWindowTest, StatusPanelsNeverOverlap)
{
    ASSERT_TRUE(start(std::nullopt));
    const struct {
        const char* name;
        QSize size;
    } sizes[] = {{"design size", QSize(614, 368)}, {"smallest size", window().minimumSize()}};
    for (const auto& c : sizes) {
        SCOPED_TRACE(c.name);
        window().resize(c.size);
        processEvents();
        // If the window did not take the requested size, the checks below would not test that
        // size, so the test stops.
        ASSERT_EQ(window().size(), c.size);
        // The bar's rect() and each panel's geometry() share the bar's coordinates, since the
        // panels are its children.
        const QRect bar = window().statusPanel(0)->parentWidget()->rect();
        for (int i = 0; i < 3; ++i) {
            const QRect r = window().statusPanel(i)->geometry();
            EXPECT_TRUE(window().statusPanel(i)->isVisible()) << i;
            EXPECT_TRUE(bar.contains(r)) << i;
            // Each pair is checked once, with j above i.
            for (int j = i + 1; j < 3; ++j) EXPECT_FALSE(r.intersects(window().statusPanel(j)->geometry())) << i << j;
        }
        // Exact widths are required only at the design size; panel 2 has just a lower bound there.
        if (c.size == QSize(614, 368)) {
            EXPECT_EQ(window().statusPanel(0)->width(), 100);
            EXPECT_EQ(window().statusPanel(1)->width(), 200);
            EXPECT_GE(window().statusPanel(2)->width(), 50);
        }
    }
}

}  // namespace
}  // namespace quav::testing
