/*
 * Tests the text-editing helpers: the undo ring's counter arithmetic, recording, undoing and
 * redoing edits in a PlainTextEditor, and ReplaceString in find mode (last argument 0) and replace
 * mode (1). Each case builds a fresh Document, TextUndoRing and editor, and a RecordingSink that
 * collects the messages shown to the user. Tests then check the text, the selection, the
 * Document's change flags and the ring's contents. Offsets in selections count bytes, so every
 * escaped two-byte letter moves later positions by two.
 */
#include "equations/textutil.h"

#include "tests/support/recordingsink.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace quav;
using Lines = std::vector<std::string>;

namespace {

using quav::testing::RecordingSink;

// Case sensitivity is on and whole-word matching off unless given; replaceText and replaceAll keep
// their defaults.
FindReplaceState search(std::string text, int caseSensitive = 1, int entireWord = 0)
{
    FindReplaceState fr;
    fr.searchText = std::move(text);
    fr.caseSensitive = caseSensitive;
    fr.entireWord = entireWord;
    return fr;
}

}  // namespace

TEST(TextUndoRing, CounterArithmetic)
{
    // Ring of n slots: current advances modulo n, and when it reaches start, start is pushed on
    // too, so {0, 499} becomes {1, 0} and {7, 6} becomes {8, 7}, while {3, 499} only wraps current
    // to 0.
    const struct {
        int start, current, n, startAfter, currentAfter;
    } inc[] = {
        {0, 0, 500, 0, 1}, {0, 498, 500, 0, 499}, {0, 499, 500, 1, 0}, {7, 6, 500, 8, 7}, {7, 5, 500, 7, 6}, {3, 499, 500, 3, 0},
    };
    for (const auto& c : inc) {
        int start = c.start, current = c.current;
        incUndoCounter(&start, &current, c.n);
        EXPECT_EQ(start, c.startAfter) << c.start << " " << c.current;
        EXPECT_EQ(current, c.currentAfter) << c.start << " " << c.current;
    }
    // Decrementing wraps to n - 1 from 0, and also from a negative counter such as -3.
    const int dec[][2] = {{5, 4}, {1, 0}, {0, 499}, {-3, 499}};
    for (const auto& c : dec) {
        int current = c[0];
        decUndoCounter(&current, 500);
        EXPECT_EQ(current, c[1]) << c[0];
    }
}

// With 500 slots the ring keeps 499 edits, so of 600 typed characters the first 101 survive a full
// undo.
TEST(TextUndoRing, AtMost499EditsUndoInARow)
{
    Document doc;
    TextUndoRing ring;
    PlainTextEditor memo;
    // 600 typed characters, each one edit.
    for (int i = 0; i < 600; ++i) {
        const std::string ch(1, char('a' + i % 26));
        memo.select(i, 0);
        memo.replaceSelection(ch);
        recordTextEdit(ring, "", ch, i);
        // Recording always leaves the ring non-empty.
        EXPECT_NE(ring.undoend, ring.undostart);
    }
    const std::string typed = memo.text();
    int undone = 0;
    while (undoTextEdit(doc, memo, ring)) ++undone;
    EXPECT_EQ(undone, 499);
    EXPECT_EQ(memo.text(), typed.substr(0, 101));
    // Undoing marks the Document changed, with changeLevel 2.
    EXPECT_EQ(doc.g.changeLevel, 2);
    EXPECT_TRUE(doc.g.changed);
    int redone = 0;
    while (redoTextEdit(doc, memo, ring)) ++redone;
    EXPECT_EQ(redone, 499);
    EXPECT_EQ(memo.text(), typed);

    // A new edit after an undo drops the redo data.
    ASSERT_TRUE(undoTextEdit(doc, memo, ring));
    // After an undo, recording a new edit discards the redo entries; empty() then clears the undo
    // side as well.
    recordTextEdit(ring, "", "!", 0);
    EXPECT_FALSE(ring.canRedo());
    ring.empty();
    EXPECT_FALSE(ring.canUndo());
}

// Find mode never edits the text, marks the Document or records an undo step; it only moves the
// selection or reports "No match strings". A selection that ends at the text's end wraps to the
// first match, while a caret at 1 in "x + y" reports no match instead of finding the x at 0. Byte
// offsets: in the wide-letter case, ab starts at 2 + 2 + 3 = 7. A case-insensitive search folds
// only ASCII letters, so escaped letters match only byte for byte.
TEST(FindReplace, FindSelectsTheNextMatch)
{
    const struct {
        const char* name;
        const char* text;
        int selStart, selLength;
        FindReplaceState fr;
        int found;
        int matchStart, matchLength;  // the selection afterwards
    } cases[] = {
        {"plain", "u = x + x1", 0, 0, search("x"), 1, 4, 1},
        {"after the selection", "u = x + x1", 4, 1, search("x"), 1, 8, 1},
        {"wraps from the end", "u = x + x1", 9, 1, search("x"), 1, 4, 1},
        {"not found before the start", "x + y", 1, 0, search("x"), 0, 1, 0},
        {"exact case", "U = u", 0, 0, search("u"), 1, 4, 1},
        {"any case", "U = u", 0, 0, search("u", 0), 1, 0, 1},
        {"case folding is ASCII only", "\xC3\x89T\xC3\x89 + \xC3\xA9t\xC3\xA9", 0, 0, search("\xC3\xA9T\xC3\xA9", 0), 1,
         8, 5},
        {"positions after wide letters", "\xC3\xA4\xC3\xB6 = ab", 2, 0, search("AB", 0), 1, 7, 2},
        {"positions after a letter that upper-cases longer", "stra\xC3\x9F" "e = ab", 0, 0, search("AB", 0), 1, 10, 2},
        {"empty search text", "abc", 0, 0, search(""), 0, 0, 0},
        {"word: not inside xx or x1", "xx + x1 + x", 0, 0, search("x", 1, 1), 1, 10, 1},
        {"word: any case", "xx + X", 0, 0, search("x", 0, 1), 1, 5, 1},
        {"word: a blank is never part of a token", "a b", 0, 0, search("a b", 1, 1), 0, 0, 0},
        {"word: starting inside a token skips its tail", "xab + ab", 1, 0, search("ab", 1, 1), 1, 6, 2},
        {"word: the digits of a name are no numeral", "x1\nab", 1, 0, search("1", 1, 1), 0, 1, 0},
        {"word: operators", "a ** b * c", 0, 0, search("*", 1, 1), 1, 7, 1},
        {"word: numerals are whole", "1.5e3 + 5", 0, 0, search("5", 1, 1), 1, 8, 1},
        {"word: names across lines", "rate\nrate2 = rate", 2, 0, search("rate", 1, 1), 1, 13, 4},
    };
    for (const auto& c : cases) {
        RecordingSink sink;
        Document doc;
        TextUndoRing ring;
        PlainTextEditor memo(c.text);
        memo.select(c.selStart, c.selLength);
        // Mode 0 finds without replacing.
        EXPECT_EQ(ReplaceString(doc, memo, ring, c.fr, 0), c.found) << c.name;
        EXPECT_EQ(memo.text(), c.text) << c.name;
        EXPECT_FALSE(doc.g.changed) << c.name;
        EXPECT_FALSE(ring.canUndo()) << c.name;
        if (c.found) {
            EXPECT_EQ(memo.selStart(), c.matchStart) << c.name;
            EXPECT_EQ(memo.selLength(), c.matchLength) << c.name;
            EXPECT_TRUE(sink.messages.empty()) << c.name;
        } else {
            EXPECT_EQ(sink.messages, Lines{"No match strings"}) << c.name;
        }
    }
}

// Each replace call changes one whole-word match after the caret, leaves the caret at the end of
// the replacement (5, length 0), and records its own undo step; k0 is never touched.
TEST(FindReplace, SingleReplacesAreOneUndoStepEach)
{
    RecordingSink sink;
    Document doc;
    TextUndoRing ring;
    PlainTextEditor memo("k = k0 * k");
    FindReplaceState fr = search("k", 1, 1);
    fr.replaceText = "kappa";
    EXPECT_EQ(ReplaceString(doc, memo, ring, fr, 1), 1);
    EXPECT_EQ(memo.text(), "kappa = k0 * k");
    EXPECT_EQ(memo.selStart(), 5);
    EXPECT_EQ(memo.selLength(), 0);
    EXPECT_EQ(ReplaceString(doc, memo, ring, fr, 1), 1);
    EXPECT_EQ(memo.text(), "kappa = k0 * kappa");
    EXPECT_TRUE(doc.g.changed);
    EXPECT_EQ(doc.g.changeLevel, 2);
    EXPECT_TRUE(sink.messages.empty());

    ASSERT_TRUE(undoTextEdit(doc, memo, ring));
    EXPECT_EQ(memo.text(), "kappa = k0 * k");
    ASSERT_TRUE(redoTextEdit(doc, memo, ring));
    EXPECT_EQ(memo.text(), "kappa = k0 * kappa");
    ASSERT_TRUE(undoTextEdit(doc, memo, ring));
    ASSERT_TRUE(undoTextEdit(doc, memo, ring));
    EXPECT_EQ(memo.text(), "k = k0 * k");
    // Two replaces make exactly two undo steps, so a third undo fails.
    EXPECT_FALSE(undoTextEdit(doc, memo, ring));

    // Nothing left to replace after the caret: a message, and still a change.
    Document fresh;
    memo.select(int(memo.text().size()) - 1, 0);
    fr.searchText = "q";
    EXPECT_EQ(ReplaceString(fresh, memo, ring, fr, 1), 0);
    EXPECT_EQ(sink.messages, Lines{"No match strings"});
    EXPECT_TRUE(fresh.g.changed);
    EXPECT_EQ(fresh.g.changeLevel, 2);
}

// Replace-all records a single ring entry holding the whole text before and after, with caret 0,
// and always reports "N replaced.", even for 0. Scanning resumes after each inserted text, so "aa"
// replacing "a" gives 2 replacements, not a loop. Only matches from the selection on are replaced:
// from offset 3 in "x + x + x", two.
TEST(FindReplace, ReplaceAllIsOneUndoStep)
{
    const struct {
        const char* name;
        const char* text;
        int selStart;
        FindReplaceState fr;
        const char* replaceText;
        int count;
        const char* after;
    } cases[] = {
        {"every match", "x + x*x1 - xx", 0, search("x"), "y", 5, "y + y*y1 - yy"},
        {"whole words", "x + x*x1 - xx", 0, search("x", 1, 1), "y", 2, "y + y*x1 - xx"},
        {"from the selection on", "x + x + x", 3, search("x"), "z", 2, "x + z + z"},
        {"replacement holding the search text", "a a", 0, search("a"), "aa", 2, "aa aa"},
        {"any case, ASCII only", "Ab ab \xC3\xA4" "B", 0, search("AB", 0), "c", 2, "c c \xC3\xA4" "B"},
        {"removal", "u  =  1", 0, search(" "), "", 4, "u=1"},
        {"no match", "u = 1", 0, search("v"), "w", 0, "u = 1"},
        {"empty search text", "u = 1", 0, search(""), "w", 0, "u = 1"},
        {"word search from inside a token", "ab+ab", 1, search("ab", 1, 1), "c", 1, "ab+c"},
    };
    for (const auto& c : cases) {
        RecordingSink sink;
        Document doc;
        TextUndoRing ring;
        PlainTextEditor memo(c.text);
        memo.select(c.selStart, 0);
        FindReplaceState fr = c.fr;
        fr.replaceText = c.replaceText;
        fr.replaceAll = 1;
        EXPECT_EQ(ReplaceString(doc, memo, ring, fr, 1), c.count) << c.name;
        EXPECT_EQ(memo.text(), c.after) << c.name;
        EXPECT_EQ(sink.messages, Lines{std::to_string(c.count) + " replaced."}) << c.name;
        EXPECT_TRUE(doc.g.changed) << c.name;
        EXPECT_EQ(doc.g.changeLevel, 2) << c.name;
        // undoend 1 means exactly one entry was recorded.
        ASSERT_EQ(ring.undoend, 1) << c.name;
        EXPECT_EQ(ring.undo[0].removed, c.text) << c.name;
        EXPECT_EQ(ring.undo[0].inserted, c.after) << c.name;
        EXPECT_EQ(ring.undo[0].caret, 0) << c.name;
        ASSERT_TRUE(undoTextEdit(doc, memo, ring)) << c.name;
        EXPECT_EQ(memo.text(), c.text) << c.name;
        EXPECT_FALSE(ring.canUndo()) << c.name;
        ASSERT_TRUE(redoTextEdit(doc, memo, ring)) << c.name;
        EXPECT_EQ(memo.text(), c.after) << c.name;
    }
}
