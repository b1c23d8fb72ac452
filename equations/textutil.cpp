// Find and replace on a script page, and the text-undo ring.
//
// Matching works on the page text as bytes. A case-insensitive search compares with the
// ASCII letters upper-cased and nothing else changed, so every position in the compared
// text is the same position in the page. A whole-word search cuts the page into tokens
// of the equation language with getToken and compares whole tokens; since a line break
// is always a token of its own, the token boundaries near a position can be found by
// cutting from the start of its line, and a search that begins inside a token skips to
// the token's end instead of matching its tail. A replace-all scans the text once from
// the start position, replacing as it goes, so it costs one pass whatever the number of
// matches and never looks at text it has just inserted.
#include "equations/textutil.h"

#include "common/messagesink.h"
#include "equations/lexer.h"

#include <algorithm>
#include <optional>

namespace quav {

void incUndoCounter(int* start, int* current, int n)
{
    *current = (*current + 1) % n;
    if (*current == *start) *start = (*current + 1) % n;
}

void decUndoCounter(int* current, int n) { *current = *current <= 0 ? n - 1 : *current - 1; }

void PlainTextEditor::select(int start, int length)
{
    const int size = int(text_.size());
    start_ = std::clamp(start, 0, size);
    length_ = std::clamp(length, 0, size - start_);
}

void PlainTextEditor::replaceSelection(std::string_view text)
{
    text_.replace(size_t(start_), size_t(length_), text);
    start_ += int(text.size());
    length_ = 0;
}

void recordTextEdit(TextUndoRing& ring, std::string removed, std::string inserted, int caret)
{
    RTextUndo& entry = ring.undo[size_t(ring.undoend)];
    entry.removed = std::move(removed);
    entry.inserted = std::move(inserted);
    entry.caret = caret;
    incUndoCounter(&ring.undostart, &ring.undoend, kTextUndoEntries);
    ring.undodataend = ring.undoend;
}

namespace {

void markChanged(Document& doc)
{
    doc.g.changed = true;
    doc.g.changeLevel = 2;
}

std::string upperAscii(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return out;
}

struct Match {
    size_t start;
    size_t end;
};

// Finds the matches of one search text in one page text, from a start position on.
class Finder {
public:
    Finder(std::string_view text, const FindReplaceState& fr)
        : text_(text), fr_(fr),
          compared_(fr.caseSensitive ? std::string(text) : upperAscii(text)),
          search_(fr.caseSensitive ? fr.searchText : upperAscii(fr.searchText))
    {
    }

    // The first match at or after `from`. `atBoundary` promises that `from` is where a
    // token begins (the end of the previous match), which saves cutting its line again.
    std::optional<Match> next(size_t from, bool atBoundary = false) const
    {
        if (search_.empty() || from >= text_.size()) return std::nullopt;
        return fr_.entireWord ? nextToken(from, atBoundary) : nextText(from);
    }

private:
    std::optional<Match> nextText(size_t from) const
    {
        const size_t hit = compared_.find(search_, from);
        if (hit == std::string::npos) return std::nullopt;
        return Match{hit, hit + search_.size()};
    }

    std::optional<Match> nextToken(size_t from, bool atBoundary) const
    {
        // Cut from the start of the line so that `from` inside a token is seen as such.
        const size_t lineStart = atBoundary || from == 0 ? from : text_.rfind('\n', from - 1) + 1;  // npos + 1 == 0
        std::string token;
        int code = 0;
        for (int pos = int(lineStart); pos >= 0 && size_t(pos) < text_.size();) {
            const int end = getToken(text_, pos, token, code);
            if (end <= pos) break;
            if (size_t(pos) >= from && (fr_.caseSensitive ? token == fr_.searchText : sameName(token, fr_.searchText)))
                return Match{size_t(pos), size_t(end)};
            pos = end;
        }
        return std::nullopt;
    }

    std::string_view text_;
    const FindReplaceState& fr_;
    std::string compared_;
    std::string search_;
};

int replaceAll(Document& doc, TextEditor& memo, TextUndoRing& ring, const FindReplaceState& fr,
               const std::string& text, size_t from)
{
    const Finder finder(text, fr);
    std::string result(text, 0, from);
    size_t pos = from;
    int count = 0;
    for (auto m = finder.next(pos); m; m = finder.next(pos, true)) {
        result.append(text, pos, m->start - pos);
        result += fr.replaceText;
        pos = m->end;
        ++count;
    }
    // Recorded before it is made, as every edit: the editor may amend the entry.
    if (count == 0) {
        recordTextEdit(ring, text, text, 0);
    } else {
        const int caret = int(result.size());
        result.append(text, pos, std::string::npos);
        recordTextEdit(ring, text, result, 0);
        memo.select(0, int(text.size()));
        memo.replaceSelection(result);
        memo.select(caret, 0);
    }
    messageSink().message(std::to_string(count) + " replaced.");
    markChanged(doc);
    return count;
}

}  // namespace

bool undoTextEdit(Document& doc, TextEditor& memo, TextUndoRing& ring)
{
    if (!ring.canUndo()) return false;
    decUndoCounter(&ring.undoend, kTextUndoEntries);
    const RTextUndo& entry = ring.undo[size_t(ring.undoend)];
    memo.select(entry.caret, int(entry.inserted.size()));
    memo.replaceSelection(entry.removed);
    markChanged(doc);
    return true;
}

bool redoTextEdit(Document& doc, TextEditor& memo, TextUndoRing& ring)
{
    if (!ring.canRedo()) return false;
    const RTextUndo& entry = ring.undo[size_t(ring.undoend)];
    memo.select(entry.caret, int(entry.removed.size()));
    memo.replaceSelection(entry.inserted);
    incUndoCounter(&ring.undostart, &ring.undoend, kTextUndoEntries);
    markChanged(doc);
    return true;
}

int ReplaceString(Document& doc, TextEditor& memo, TextUndoRing& ring, const FindReplaceState& fr, int mode)
{
    const bool replace = mode == 1;
    const std::string text = memo.text();
    long long start = memo.selStart();
    if (!replace) start += memo.selLength();
    if (start < 0 || size_t(start) >= text.size()) start = 0;

    if (replace && fr.replaceAll) return replaceAll(doc, memo, ring, fr, text, size_t(start));

    const std::optional<Match> m = Finder(text, fr).next(size_t(start));
    if (!m) {
        messageSink().message("No match strings");
        if (replace) markChanged(doc);
        return 0;
    }
    memo.select(int(m->start), int(m->end - m->start));
    if (!replace) return 1;
    recordTextEdit(ring, text.substr(m->start, m->end - m->start), fr.replaceText, int(m->start));
    memo.replaceSelection(fr.replaceText);
    markChanged(doc);
    return 1;
}

}  // namespace quav
