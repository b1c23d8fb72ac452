// Script editing: which edits are recorded, Cut/Copy/Paste through the undo ring, the
// page's line list kept in step, and the find dialog's commands.
#include "workbench/findreplace.h"
#include "workbench/scriptediting.h"

#include "tests/support/recordingsink.h"

#include <gtest/gtest.h>

namespace quav {
namespace {

class FakeClipboard : public TextClipboard {
public:
    std::optional<std::string> text() const override { return content; }
    void setText(const std::string& text) override { content = text; }
    std::optional<std::string> content;
};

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
        doc.g.changeLevel = 0;
        TextUndoRing ring;
        EXPECT_EQ(recordScriptEdit(doc, ring, c.removed, c.inserted, 3), c.recorded) << c.name;
        EXPECT_EQ(ring.canUndo(), c.recorded) << c.name;
        EXPECT_EQ(doc.g.changed, c.recorded) << c.name;
        EXPECT_EQ(doc.g.changeLevel, c.recorded ? 2 : 0) << c.name;
    }
}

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

    doc.g.changeLevel = 0;  // compiled in between
    ASSERT_TRUE(undoTextEdit(doc, memo, ring));
    EXPECT_EQ(memo.text(), "alpha \ngamma");
    EXPECT_EQ(doc.g.changeLevel, 2);  // undo changes the equations like any edit
    ASSERT_TRUE(undoTextEdit(doc, memo, ring));
    EXPECT_EQ(memo.text(), "alpha beta\ngamma");
    EXPECT_FALSE(ring.canUndo());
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
    clipboard.content = "a\r\nb\rc\xE2\x80\xA8" "d";
    PlainTextEditor memo;
    pasteText(doc, memo, ring, clipboard);
    EXPECT_EQ(memo.text(), "a\nb\nc\nd");
    EXPECT_EQ(ring.undo[0].inserted, "a\nb\nc\nd");

    clipboard.content.reset();  // no text: nothing happens
    pasteText(doc, memo, ring, clipboard);
    EXPECT_EQ(memo.text(), "a\nb\nc\nd");
}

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
