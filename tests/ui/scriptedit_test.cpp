// The script pages: every input path goes through the text undo ring, the page's line
// list follows the editor, the page switch empties the ring, and the find and replace
// dialog.
#include "tests/ui/uitestkit.h"

#include "ui/dialogs/findreplacedialog.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDropEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QStatusBar>
#include <QTextBlock>
#include <QTest>

namespace quav::testing {
namespace {

// Fixture for the script page tests. Each test starts on a document whose page 2 reads "r = 1",
// and `memo` is the editor that shows that page.
class ScriptPage : public UiTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(start(writeDoc("doc.QVS", "1", 0, 1)));
        // `memo(2)` edits `doc.pages[2]`, the same page that `lines()` returns, so a test can
        // compare editor and document directly.
        memo = window().memo(2);
        memo->setFocus();
        // With the cursor at the end, typed or pasted text is appended after "r = 1", which the
        // expected strings below rely on.
        memo->moveCursor(QTextCursor::End);
        workbench().doc.g.changeLevel = 0;  // as after a compile
    }

    // The document's line list for page 2; `pageText` joins it for comparison with what the editor
    // shows.
    const std::vector<std::string>& lines() { return workbench().doc.pages[2]; }
    // The shared text undo ring; `undoend` advances by one for each stored step and wraps at
    // `kTextUndoEntries`.
    const TextUndoRing& ring() { return workbench().state.undo; }

    ui::ScriptEdit* memo = nullptr;
};

TEST_F(ScriptPage, EveryInputPathIsOneUndoStepAndUndoRedoWalkThemBack)
{
    struct Step {
        const char* name;
        std::function<void()> act;
    };
    // Set before the steps run, so both the Ctrl+V step and the Shift+Insert step insert "PASTED".
    QGuiApplication::clipboard()->setText(QStringLiteral("PASTED"));
    const std::vector<Step> steps = {
        {"typing", [this] { typeInto(memo, "a"); }},
        {"Enter", [this] { QTest::keyClick(memo, Qt::Key_Return); }},
        {"Shift+Enter", [this] { QTest::keyClick(memo, Qt::Key_Return, Qt::ShiftModifier); }},
        {"Ctrl+V", [this] { press(QKeySequence("Ctrl+V")); }},
        {"Shift+Insert", [this] { QTest::keyClick(memo, Qt::Key_Insert, Qt::ShiftModifier); }},
        {"Backspace over a line break", [this] {
             // Backspace at the start of a block joins it to the line above, removing a line
             // break; moving back to End keeps the later steps appending.
             memo->moveCursor(QTextCursor::StartOfBlock);
             QTest::keyClick(memo, Qt::Key_Backspace);
             memo->moveCursor(QTextCursor::End);
         }},
        {"input method", [this] {
             QInputMethodEvent commit;
             // The text arrives as one input method commit rather than as key presses, so this
             // path bypasses the key handlers.
             commit.setCommitString(QStringLiteral("\u03b1\u03b2"));
             QCoreApplication::sendEvent(memo, &commit);
         }},
        {"text dropped in", [this] {
             QMimeData data;
             // The dropped text carries a CRLF break, and the page text must still match what the
             // editor shows.
             data.setText(QStringLiteral("DROP\r\nPED"));
             const QPoint at = memo->cursorRect().center();
             // Drag enter, drag move, then drop, all at the cursor position and all sent to the
             // viewport, because the viewport is the widget that receives drag events.
             QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
             QCoreApplication::sendEvent(memo->viewport(), &enter);
             QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
             QCoreApplication::sendEvent(memo->viewport(), &move);
             QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
             QCoreApplication::sendEvent(memo->viewport(), &drop);
         }},
        {"select and type over", [this] {
             memo->selectAll();
             typeInto(memo, "z");
         }},
        {"Ctrl+X", [this] {
             memo->selectAll();
             press(QKeySequence("Ctrl+X"));
         }},
    };
    // Holds the first state and then one state per step; `texts[size-2]` is the state before the
    // current step.
    std::vector<QString> texts = {shown(memo)};
    for (const Step& step : steps) {
        const int before = ring().undoend;
        // Reset before every step, so each step has to raise the change level to 2 on its own.
        workbench().doc.g.changeLevel = 0;
        step.act();
        processEvents();
        texts.push_back(shown(memo));
        EXPECT_NE(texts.back(), texts[texts.size() - 2]) << step.name;
        // The difference is taken modulo the ring size so it still counts when `undoend` wraps:
        // with N entries, going from N-1 to 0 gives (0-(N-1)+N)%N = 1.
        EXPECT_GT((ring().undoend - before + kTextUndoEntries) % kTextUndoEntries, 0) << step.name;
        EXPECT_EQ(workbench().doc.g.changeLevel, 2) << step.name;
        EXPECT_EQ(QString::fromStdString(pageText(lines())), texts.back()) << step.name;
    }
    // Shift+Enter must have produced a plain line break, not a U+2028 line separator.
    EXPECT_FALSE(shown(memo).contains(QChar::LineSeparator));

    // Undo walks back through every state, Redo forward again.
    std::vector<QString> seen = {shown(memo)};
    // Each Undo must also count as an edit and raise the change level to 2.
    while (ring().canUndo()) {
        workbench().doc.g.changeLevel = 0;
        press(QKeySequence("Ctrl+Z"));
        EXPECT_EQ(workbench().doc.g.changeLevel, 2);
        seen.push_back(shown(memo));
    }
    EXPECT_EQ(seen.back(), texts.front());
    // Only membership is checked here: every state reached by the steps must show up somewhere on
    // the way back.
    for (const QString& t : texts) EXPECT_NE(std::find(seen.begin(), seen.end(), t), seen.end()) << t.toStdString();
    while (ring().canRedo()) press(QKeySequence("Ctrl+B"));
    EXPECT_EQ(shown(memo), texts.back());
    EXPECT_EQ(QString::fromStdString(pageText(lines())), texts.back());
}

// A page line holds 4096 characters: what goes past them is cut in the editor as in the
// document, so what the user sees is what is saved; Undo gives back the text before.
TEST_F(ScriptPage, ALinePastTheLimitIsCutInTheEditorAsInTheDocument)
{
    const int limit = kMaxScriptLineLength;
    const QString five000(5000, u'x');
    struct Route {
        const char* name;
        std::function<void()> act;
        QString expected;  // the page afterwards; it was "r = 1"
    };
    const Route routes[] = {
        {"the Paste command", [&] {
             QGuiApplication::clipboard()->setText(five000);
             press(QKeySequence("Ctrl+V"));
         },
         (QStringLiteral("r = 1") + five000).left(limit)},
        {"text put in by the platform (a drop, a middle click)", [&] { memo->insertPlainText(five000); },
         (QStringLiteral("r = 1") + five000).left(limit)},
        {"two lines, the first long", [&] { memo->insertPlainText(five000 + QStringLiteral("\nnext")); },
         (QStringLiteral("r = 1") + five000).left(limit) + QStringLiteral("\nnext")},
        {"typing into a full line", [&] {
             // "r = 1" is 5 characters, so limit-5 `y` characters fill the line exactly. Typing
             // "q" at the line start makes it limit+1 long, and the last `y` is cut off.
             memo->insertPlainText(QString(limit - 5, u'y'));
             memo->moveCursor(QTextCursor::StartOfBlock);
             typeInto(memo, "q");
         },
         (QStringLiteral("qr = 1") + QString(limit - 5, u'y')).left(limit)},
    };
    for (const Route& r : routes) {
        SCOPED_TRACE(r.name);
        // Cleared so that the message checked below can only come from this route.
        window().statusBar()->clearMessage();
        r.act();
        processEvents();
        EXPECT_EQ(shown(memo), r.expected);
        // In every route the first line ends up exactly at the limit; for example, 5 + 5000 = 5005
        // characters are cut down to 4096.
        EXPECT_EQ(memo->document()->firstBlock().text().size(), limit);
        EXPECT_EQ(QString::fromStdString(pageText(lines())), r.expected) << "shown is what the document holds";
        // The status bar carries the line-cut note for the first line.
        EXPECT_EQ(window().statusBar()->currentMessage().toStdString(), lineCutNote(0));

        // Undo back to the page as it was, Redo to the cut text again.
        while (ring().canUndo()) press(QKeySequence("Ctrl+Z"));
        EXPECT_EQ(shown(memo), QStringLiteral("r = 1"));
        EXPECT_EQ(QString::fromStdString(pageText(lines())), QStringLiteral("r = 1"));
        while (ring().canRedo()) press(QKeySequence("Ctrl+B"));
        EXPECT_EQ(shown(memo), r.expected);
        EXPECT_EQ(QString::fromStdString(pageText(lines())), r.expected);
        while (ring().canUndo()) press(QKeySequence("Ctrl+Z"));
        // After undoing back to "r = 1", the cursor goes to the end again so the next route
        // appends as the first one did.
        memo->moveCursor(QTextCursor::End);
    }
}

// Delete at the end, Backspace at the start, Escape, and Shift+Delete with nothing selected all
// leave the text as it was. None of them may store an undo step or mark the document changed.
TEST_F(ScriptPage, KeysThatChangeNothingLeaveTheChangeLevel)
{
    QTest::keyClick(memo, Qt::Key_Delete);
    QTest::keyClick(memo, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(memo, Qt::Key_Backspace);  // at the very start
    QTest::keyClick(memo, Qt::Key_Escape);
    memo->moveCursor(QTextCursor::End);
    QTest::keyClick(memo, Qt::Key_Delete, Qt::ShiftModifier);
    processEvents();
    EXPECT_EQ(shown(memo), QStringLiteral("r = 1"));
    EXPECT_EQ(workbench().doc.g.changeLevel, 0);
    EXPECT_FALSE(workbench().doc.g.changed);
    EXPECT_FALSE(ring().canUndo());
}

TEST_F(ScriptPage, AnotherPageEmptiesTheRingTheSamePageKeepsIt)
{
    // Typing on page 0 fills the ring. Reselecting the same page keeps it; going through the
    // Initial page clears it.
    window().selectPage(Page::Assume);
    typeInto(window().memo(0), "q");
    window().selectPage(Page::Assume);
    EXPECT_TRUE(ring().canUndo());
    window().selectPage(Page::Initial);
    window().selectPage(Page::Assume);
    EXPECT_FALSE(ring().canUndo());
    // The menu is refreshed first so that Undo1's enabled state reflects the now empty ring.
    window().updateMenu("Edit1");
    EXPECT_FALSE(window().action("Undo1")->isEnabled());
}

TEST_F(ScriptPage, TheEquationPageOfASteadyProblemTakesNoEdits)
{
    Document& doc = workbench().doc;
    // With `PARMT` at 0 and the window refreshed, the equation editor must refuse both typing and
    // paste, leaving "e = 4" and the changed flag false.
    doc.g.PARMT = 0;
    window().refresh();
    window().selectPage(Page::Equation);
    ui::ScriptEdit* equation = window().memo(3);
    typeInto(equation, "x");
    QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
    press(QKeySequence("Ctrl+V"));
    EXPECT_EQ(shown(equation), QStringLiteral("e = 4"));
    EXPECT_FALSE(doc.g.changed);
}

TEST_F(ScriptPage, FindSameWithoutASearchTextOpensTheDialogAndReplaceAllIsOneUndoStep)
{
    // The text is laid out so that whole-word `x` sits at offsets 0 and 9, while the `x` in `x1`
    // sits at offset 4.
    memo->setPlainText(QString());
    typeInto(memo, "x = x1 * x + max(x, y)");
    memo->moveCursor(QTextCursor::End);
    // `whenModal` has to be registered before the key press, because the dialog blocks until its
    // handler clicks a button.
    whenModal([](QWidget* modal) {
        auto* dialog = qobject_cast<ui::FindReplaceDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Find"));
        // In Find mode the replace field and the Replace All box are disabled.
        EXPECT_FALSE(dialog->replaceEdit()->isEnabled());
        EXPECT_FALSE(dialog->replaceAllBox()->isEnabled());
        grab(dialog, "findreplace-find");
        dialog->searchEdit()->setText(QStringLiteral("x"));
        dialog->entireWordBox()->setChecked(true);
        dialog->okButton()->click();
    });
    // Ctrl+G repeats the last search; with no search text stored yet, it opens the Find dialog
    // instead.
    press(QKeySequence("Ctrl+G"));
    EXPECT_EQ(memo->textCursor().selectedText(), QStringLiteral("x"));
    EXPECT_EQ(memo->textCursor().selectionStart(), 0);  // from the end the search starts over
    press(QKeySequence("Ctrl+G"));
    // Offset 4 is skipped because Entire Word rejects the `x` in `x1`.
    EXPECT_EQ(memo->textCursor().selectionStart(), 9);  // "x1" is not the word x

    const QString before = shown(memo);
    memo->moveCursor(QTextCursor::Start);
    // The Replace dialog arrives with the search text "x" already filled in, and Entire Word stays
    // on, so `x1` is not replaced.
    whenModal([](QWidget* modal) {
        auto* dialog = qobject_cast<ui::FindReplaceDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Replace"));
        EXPECT_EQ(dialog->searchEdit()->text(), QStringLiteral("x"));
        EXPECT_TRUE(dialog->replaceEdit()->isEnabled());
        dialog->replaceEdit()->setText(QStringLiteral("u"));
        dialog->replaceAllBox()->setChecked(true);
        grab(dialog, "findreplace-replace");
        dialog->okButton()->click();
    });
    window().commands().run("Replace1");
    EXPECT_EQ(shown(memo), QStringLiteral("u = x1 * u + max(u, y)"));
    // Replace All reports how many matches it replaced, and a single Undo restores all three.
    EXPECT_EQ(sink.messages.back(), "3 replaced.");
    press(QKeySequence("Ctrl+Z"));
    EXPECT_EQ(shown(memo), before);
}

TEST_F(ScriptPage, ACancelledFindDialogStoresNothing)
{
    // Cancel is clicked after a search text has been entered.
    whenModal([](QWidget* modal) {
        auto* dialog = qobject_cast<ui::FindReplaceDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        dialog->searchEdit()->setText(QStringLiteral("r"));
        dialog->cancelButton()->click();
    });
    press(QKeySequence("Ctrl+F"));
    // Nothing is stored and no message is sent, which shows that no search ran.
    EXPECT_EQ(workbench().state.fr.searchText, "");
    EXPECT_TRUE(sink.messages.empty());
}

}  // namespace
}  // namespace quav::testing
