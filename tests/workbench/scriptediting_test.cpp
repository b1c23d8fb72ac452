// Script editing: which edits are recorded, Cut/Copy/Paste through the undo ring, the
// page's line list kept in step, and the find dialog's commands.
#include "document/docfile.h"
#include "workbench/findreplace.h"
#include "workbench/scriptediting.h"

#include "tests/support/recordingsink.h"

#include <gtest/gtest.h>

namespace quav {
namespace {

// Keeps the clipboard in memory; an empty optional is a clipboard without text, which pasteText
// takes as nothing to paste (the last steps of PastedLineBreaksBecomeTheEditorsOwn).
class FakeClipboard : public TextClipboard {
public:
    std::optional<std::string> text() const override { return content; }
    void setText(const std::string& text) override { content = text; }
    std::optional<std::string> content;
};

// An edit counts only when the removed and inserted text differ, so an empty key press or a
// selection pasted over itself leaves the undo ring empty and the document unchanged.
TEST(ScriptEdit, OnlyARealChangeIsRecordedAndRaisesTheChangeLevel)
{
    struct Case {
        const char* name;
        const char* removed;
        const char* inserted;
        bool recorded;
    };
    const Case cases[] = {
        {"a typed character", "", "x", true},
        {"a character over a selection", "abc", "x", true},
        {"Backspace", "x", "", true},
        {"a control key that inserts nothing", "", "", false},
        {"Backspace at the start", "", "", false},
        {"the selection pasted over itself", "same", "same", false},
    };
    for (const Case& c : cases) {
        Document doc;
        // Starting at 0 shows that a recorded edit raises the level to 2, the same level the
        // Compile tests treat as changed scripts.
        doc.g.changeLevel = 0;
        TextUndoRing ring;
        EXPECT_EQ(recordScriptEdit(doc, ring, c.removed, c.inserted, 3), c.recorded) << c.name;
        EXPECT_EQ(ring.canUndo(), c.recorded) << c.name;
        EXPECT_EQ(doc.g.changed, c.recorded) << c.name;
        EXPECT_EQ(doc.g.changeLevel, c.recorded ? 2 : 0) << c.name;
    }
}

// In "alpha beta\ngamma", select(6, 4) covers "beta" (offsets 6 to 9), so Cut leaves "alpha
// \ngamma"; select(0, 5) then covers "alpha", which the paste replaces with "beta".
TEST(ScriptEdit, CutAndPasteAreOneUndoStepEachAndUndoRestoresTheText)
{
    Document doc;
    TextUndoRing ring;
    FakeClipboard clipboard;
    PlainTextEditor memo("alpha beta\ngamma");
    memo.select(6, 4);
    cutText(doc, memo, ring, clipboard);
    EXPECT_EQ(memo.text(), "alpha \ngamma");
    EXPECT_EQ(clipboard.content, std::optional<std::string>("beta"));
    memo.select(0, 5);
    pasteText(doc, memo, ring, clipboard);
    EXPECT_EQ(memo.text(), "beta \ngamma");

    // The level is put back to 0 to show that an undo after a compile still raises it to 2.
    doc.g.changeLevel = 0;  // compiled in between
    ASSERT_TRUE(undoTextEdit(doc, memo, ring));
    EXPECT_EQ(memo.text(), "alpha \ngamma");
    EXPECT_EQ(doc.g.changeLevel, 2);  // undo changes the equations like any edit
    ASSERT_TRUE(undoTextEdit(doc, memo, ring));
    EXPECT_EQ(memo.text(), "alpha beta\ngamma");
    EXPECT_FALSE(ring.canUndo());
    // Two redos are needed because Cut and Paste were recorded as separate steps, and they replay
    // in that order.
    ASSERT_TRUE(redoTextEdit(doc, memo, ring));
    ASSERT_TRUE(redoTextEdit(doc, memo, ring));
    EXPECT_EQ(memo.text(), "beta \ngamma");
}

TEST(ScriptEdit, CopyChangesNothingButTheClipboard)
{
    Document doc;
    TextUndoRing ring;
    FakeClipboard clipboard;
    PlainTextEditor memo("x = sin(y)");
    // select(4, 3) covers "sin" in "x = sin(y)".
    memo.select(4, 3);
    copyText(memo, clipboard);
    EXPECT_EQ(clipboard.content, std::optional<std::string>("sin"));
    EXPECT_FALSE(ring.canUndo());
    EXPECT_FALSE(doc.g.changed);
}

TEST(ScriptEdit, PastedLineBreaksBecomeTheEditorsOwn)
{
    Document doc;
    TextUndoRing ring;
    FakeClipboard clipboard;
    // The clipboard holds a CRLF pair, a lone CR and a U+2028 line separator (bytes E2 80 A8), and
    // each becomes "\n". The string is split before "d" because a \x escape goes on through every
    // hex digit and would otherwise take the d.
    clipboard.content = "a\r\nb\rc\xE2\x80\xA8" "d";
    PlainTextEditor memo;
    pasteText(doc, memo, ring, clipboard);
    EXPECT_EQ(memo.text(), "a\nb\nc\nd");
    // The undo entry records the converted text, so undo and redo replay what the editor holds and
    // not the clipboard's bytes.
    EXPECT_EQ(ring.undo[0].inserted, "a\nb\nc\nd");

    clipboard.content.reset();  // no text: nothing happens
    pasteText(doc, memo, ring, clipboard);
    EXPECT_EQ(memo.text(), "a\nb\nc\nd");
}

// replacePageLines(page, first, count, lines) swaps count lines from first for the new ones: (1,
// 1) turns "two" into two lines and (0, 3) joins the first three. The long line has
// kMaxScriptLineLength + 10 characters of two bytes each, and the stored line ends up at exactly 2
// * kMaxScriptLineLength bytes, so the limit counts characters and not bytes.
TEST(ScriptEdit, PageLinesFollowTheEditorAndAreCutAtTheLineLimit)
{
    std::vector<std::string> page = {"one", "two", "three"};
    replacePageLines(page, 1, 1, {"2a", "2b"});
    EXPECT_EQ(page, (std::vector<std::string>{"one", "2a", "2b", "three"}));
    replacePageLines(page, 0, 3, {"joined"});
    EXPECT_EQ(page, (std::vector<std::string>{"joined", "three"}));
    std::string longLine;
    for (int i = 0; i < kMaxScriptLineLength + 10; ++i) longLine += "\xC3\xA9";  // two bytes a character
    replacePageLines(page, 1, 1, {longLine});
    EXPECT_EQ(page[1].size(), size_t(2 * kMaxScriptLineLength));
    EXPECT_EQ(pageText(page).substr(0, 7), "joined\n");
}

// Applies `edit` to `text`.
std::string applied(std::string text, const RTextUndo& edit)
{
    // The removed text is checked at the caret first, so a recorded edit that does not fit the
    // text fails the test rather than quietly producing some other text.
    EXPECT_EQ(text.substr(size_t(edit.caret), edit.removed.size()), edit.removed);
    return text.replace(size_t(edit.caret), edit.removed.size(), edit.inserted);
}

// `text` with each line cut as the document holds it.
std::string cutLines(const std::string& text)
{
    std::string out;
    for (size_t from = 0;;) {
        // std::min turns the npos that find returns on the last line into the end of the text; a
        // text ending in "\n" gets one more, empty, line before the return.
        const size_t to = std::min(text.find('\n', from), text.size());
        out += scriptLineText(std::string_view(text).substr(from, to - from));
        if (to == text.size()) return out;
        out += '\n';
        from = to + 1;
    }
}

std::string repeated(const std::string& piece, int n)
{
    std::string s;
    for (int i = 0; i < n; ++i) s += piece;
    return s;
}

TEST(ScriptEdit, AnEditIsCutToTheLineLimitAsTheDocumentHoldsItAndRecordedAsCut)
{
    const int limit = kMaxScriptLineLength;
    const std::string e = "\xC3\xA9";  // two bytes, one character
    struct Case {
        const char* name;
        std::string before;
        RTextUndo edit;
        int line;  // the first line cut, -1 for none
    };
    const Case cases[] = {
        {"a short paste", "r = 1\ns = 2", {"", "abc", 2}, -1},
        {"a full line stays", "", {"", std::string(size_t(limit), 'x'), 0}, -1},
        {"a paste of 5,000 characters on one line", "a\n\nb", {"", std::string(5000, 'x'), 2}, 1},
        {"a paste into a long line cuts the line's own end", "top\n" + std::string(4000, 'a'),
         {"", std::string(200, 'b'), 14}, 1},
        {"a paste of several lines, two of them long", "r = 1",
         {"", std::string(5000, 'y') + "\nshort\n" + std::string(4097, 'z'), 5}, 0},
        {"typing at the end of a full line", std::string(size_t(limit), 'x'), {"", "q", limit}, 0},
        {"joining two lines", std::string(3000, 'a') + "\n" + std::string(3000, 'b'), {"\n", "", 3000}, 0},
        {"a selection replaced", "keep\n" + std::string(4090, 'c') + "\nend", {"cc", repeated("d", 10), 5}, 1},
        {"characters of two bytes", "x\n" + repeated(e, 4000), {"", repeated(e, 200), 4}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // uncut is the text the editor shows after the edit, and expected is the same text with
        // every line cut as the document stores it.
        const std::string uncut = applied(c.before, c.edit);
        const std::string expected = cutLines(uncut);
        const LineCut cut = cutToLineLimit(c.before, c.edit);
        EXPECT_EQ(cut.cut, c.line >= 0);
        // An edit that needs no cut must be recorded exactly as it was made.
        if (!cut.cut) {
            EXPECT_EQ(cut.edit.caret, c.edit.caret);
            EXPECT_EQ(cut.edit.removed, c.edit.removed);
            EXPECT_EQ(cut.edit.inserted, c.edit.inserted);
            continue;
        }
        EXPECT_EQ(cut.line, c.line);
        // The recorded edit gives the cut text, undoing it the text before, and the
        // correction turns the uncut text into the cut one.
        EXPECT_EQ(applied(c.before, cut.edit), expected);
        // Swapping removed and inserted at the same caret gives the reverse edit, so this checks
        // that undoing the recorded edit brings the old text back.
        RTextUndo back{cut.edit.inserted, cut.edit.removed, cut.edit.caret};
        EXPECT_EQ(applied(expected, back), c.before);
        EXPECT_EQ(applied(uncut, cut.correction), expected);
        for (const RTextUndo* edit : {&cut.edit, &cut.correction}) {
            // A byte whose top two bits are 10 is a UTF-8 continuation byte, and the end of a
            // string counts as a boundary. These checks make sure no caret or edited text splits a
            // two-byte character such as the é case.
            const auto wholeCharacters = [](const std::string& text, size_t at) {
                return at >= text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
            };
            // The recorded edit's caret points into the text before the edit, while the
            // correction's caret points into the uncut text it is applied to.
            EXPECT_TRUE(wholeCharacters(edit == &cut.edit ? c.before : uncut, size_t(edit->caret)));
            EXPECT_TRUE(wholeCharacters(edit->removed, 0));
            EXPECT_TRUE(wholeCharacters(edit->inserted, 0));
        }
    }
    EXPECT_EQ(lineCutNote(0), "Line 1 was cut to its first 4096 characters, as the document holds it.");
}

// With entire word and replace all set, Replace changes both standalone x's in "x = x1 + x" but
// not the x of "x1", giving 2 and the message "2 replaced.". The first call, in Find mode, leaves
// the text and the changed flag alone.
TEST(FindDialog, OkStoresEveryFieldAndRunsInTheDialogsMode)
{
    testing::RecordingSink sink;
    Document doc;
    TextUndoRing ring;
    FindReplaceState fr;
    PlainTextEditor memo("x = x1 + x");
    FindReplaceState fields;
    fields.searchText = "x";
    fields.replaceText = "y";
    fields.entireWord = 1;
    fields.replaceAll = 1;  // disabled in the Find mode, stored all the same
    EXPECT_EQ(acceptFindDialog(doc, memo, ring, fr, fields, FindMode::Find), 1);
    EXPECT_EQ(fr.replaceAll, 1);
    EXPECT_EQ(memo.text(), "x = x1 + x");
    EXPECT_FALSE(doc.g.changed);
    EXPECT_EQ(acceptFindDialog(doc, memo, ring, fr, fields, FindMode::Replace), 2);
    EXPECT_EQ(memo.text(), "y = x1 + y");
    EXPECT_EQ(sink.messages, std::vector<std::string>{"2 replaced."});
    EXPECT_STREQ(findDialogCaption(FindMode::Replace), "Replace");
}

// An empty search text gives no value, which tells the caller to show the dialog. With "b" in
// "abc", the search returns 1 and the selection starts there.
TEST(FindDialog, RepeatingWithoutASearchTextAsksForTheDialog)
{
    testing::RecordingSink sink;
    Document doc;
    TextUndoRing ring;
    PlainTextEditor memo("abc");
    FindReplaceState fr;
    EXPECT_FALSE(repeatSearch(doc, memo, ring, fr, FindMode::Find).has_value());
    fr.searchText = "b";
    EXPECT_EQ(repeatSearch(doc, memo, ring, fr, FindMode::Find), std::optional<int>(1));
    EXPECT_EQ(memo.selStart(), 1);
}

}  // namespace
}  // namespace quav
