/*
 * Implements the script page edits: Cut, Copy and Paste read the editor's selection, record one
 * (removed, inserted, caret) entry through recordScriptEdit and only then change the editor, so
 * the entry describes the text before the change. cutToLineLimit rebuilds the lines an edit
 * touches and cuts each with scriptLineText. When anything was cut, it rewrites the edit as the
 * smallest whole-character difference between the old lines and the cut lines.
 * normalizeLineBreaks, pageText and replacePageLines keep every line break a single "\n" and the
 * page's line list in step with the editor.
 */
#include "workbench/scriptediting.h"

#include "document/docfile.h"
#include "workbench/windowstate.h"

#include <algorithm>

namespace quav {

namespace {

std::string selectedText(const TextEditor& memo)
{
    const std::string text = memo.text();
    // The start is clamped into [0, text size] so substr cannot throw; substr itself shortens a
    // length that runs past the end.
    const size_t start = std::min(size_t(std::max(memo.selStart(), 0)), text.size());
    return text.substr(start, size_t(std::max(memo.selLength(), 0)));
}

bool continuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The edit that turns `from` into `to`, both starting at byte `offset` of a text: the part
// between their common beginning and common end, both taken on whole characters.
RTextUndo difference(std::string_view from, std::string_view to, int offset)
{
    size_t head = 0;
    const size_t shorter = std::min(from.size(), to.size());
    while (head < shorter && from[head] == to[head]) ++head;
    // If the first differing byte of either string is a continuation byte, the prefix moves back
    // to that character's lead byte, so the difference holds whole characters.
    while (head > 0 && ((head < from.size() && continuationByte(from[head])) ||
                        (head < to.size() && continuationByte(to[head]))))
        --head;
    size_t tail = 0;
    while (tail < shorter - head && from[from.size() - 1 - tail] == to[to.size() - 1 - tail]) ++tail;
    while (tail > 0 && continuationByte(from[from.size() - tail])) --tail;
    return {std::string(from.substr(head, from.size() - head - tail)), std::string(to.substr(head, to.size() - head - tail)),
            offset + int(head)};
}

}  // namespace

LineCut cutToLineLimit(std::string_view before, const RTextUndo& edit)
{
    LineCut result;
    result.edit = edit;
    const size_t caret = std::min(size_t(std::max(edit.caret, 0)), before.size());
    const size_t end = std::min(caret + edit.removed.size(), before.size());
    // lineStart to lineEnd spans the whole lines of `before` that the edit touches, from the line
    // holding the caret to the line holding the end of the removed text.
    const size_t lineStart = caret == 0 ? 0 : before.rfind('\n', caret - 1) + 1;  // npos + 1 == 0
    const size_t lineEnd = std::min(before.find('\n', end), before.size());

    // The touched lines as the uncut edit makes them: the head of the first line, the inserted
    // text, then the tail of the last line.
    std::string uncut(before.substr(lineStart, caret - lineStart));
    uncut += edit.inserted;
    uncut += before.substr(end, lineEnd - end);
    std::string kept;
    kept.reserve(uncut.size());
    // Lines are counted from 0 in `before`, starting with the first touched line; only the first
    // line that was cut is reported.
    int line = int(std::count(before.begin(), before.begin() + std::ptrdiff_t(lineStart), '\n'));
    for (size_t from = 0;; ++line) {
        const size_t to = std::min(uncut.find('\n', from), uncut.size());
        const std::string_view whole = std::string_view(uncut).substr(from, to - from);
        const std::string_view held = scriptLineText(whole);
        if (held.size() < whole.size() && !result.cut) {
            result.cut = true;
            result.line = line;
        }
        kept += held;
        if (to == uncut.size()) break;
        kept += '\n';
        from = to + 1;
    }
    if (!result.cut) return result;
    // Both differences are measured in texts that begin at lineStart, so lineStart is the offset
    // for both.
    result.edit = difference(before.substr(lineStart, lineEnd - lineStart), kept, int(lineStart));
    result.correction = difference(uncut, kept, int(lineStart));
    return result;
}

std::string lineCutNote(int line)
{
    // The note counts lines from 1, while `line` counts from 0.
    return "Line " + std::to_string(line + 1) + " was cut to its first " + std::to_string(kMaxScriptLineLength) +
           " characters, as the document holds it.";
}

bool recordScriptEdit(Document& doc, TextUndoRing& ring, std::string removed, std::string inserted, int caret)
{
    // Equal texts, both empty included, record nothing and leave the change level alone.
    if (removed == inserted) return false;
    recordTextEdit(ring, std::move(removed), std::move(inserted), caret);
    markEquationsChanged(doc);
    return true;
}

void cutText(Document& doc, TextEditor& memo, TextUndoRing& ring, TextClipboard& clipboard)
{
    if (memo.selLength() <= 0) return;
    std::string selection = selectedText(memo);
    clipboard.setText(selection);
    // The entry is recorded before the editor changes, with the caret at the selection start where
    // the removed text was.
    recordScriptEdit(doc, ring, std::move(selection), {}, memo.selStart());
    memo.replaceSelection({});
}

void copyText(const TextEditor& memo, TextClipboard& clipboard)
{
    if (memo.selLength() > 0) clipboard.setText(selectedText(memo));
}

void pasteText(Document& doc, TextEditor& memo, TextUndoRing& ring, const TextClipboard& clipboard)
{
    const std::optional<std::string> text = clipboard.text();
    if (!text) return;
    // The text is normalised before recording, so the ring holds exactly what the editor receives.
    const std::string inserted = normalizeLineBreaks(*text);
    recordScriptEdit(doc, ring, selectedText(memo), inserted, memo.selStart());
    memo.replaceSelection(inserted);
}

std::string normalizeLineBreaks(std::string_view text)
{
    static constexpr std::string_view kLineSeparator = "\xE2\x80\xA8";
    static constexpr std::string_view kParagraphSeparator = "\xE2\x80\xA9";
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const std::string_view rest = text.substr(i);
        if (text[i] == '\r') {
            out += '\n';
            // CR LF gives one "\n": the LF that follows is skipped.
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else if (rest.starts_with(kLineSeparator) || rest.starts_with(kParagraphSeparator)) {
            out += '\n';
            // The separators are three bytes long; the loop's own increment skips the last one.
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string pageText(const std::vector<std::string>& lines)
{
    size_t size = 0;
    // One byte per line is reserved for the "\n", one more than the join needs.
    for (const std::string& line : lines) size += line.size() + 1;
    std::string text;
    text.reserve(size);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) text += '\n';
        text += lines[i];
    }
    return text;
}

void replacePageLines(std::vector<std::string>& page, int first, int count, const std::vector<std::string>& lines)
{
    const auto begin = page.begin() + first;
    // The first `common` lines are overwritten in place; then either the surplus old lines are
    // erased or the surplus new ones are inserted after them. With count 3 and one new line, the
    // first line is replaced and the next two are erased.
    const int common = std::min(count, int(lines.size()));
    for (int i = 0; i < common; ++i) begin[i] = std::string(scriptLineText(lines[size_t(i)]));
    if (count > common) {
        page.erase(begin + common, begin + count);
    } else if (int(lines.size()) > common) {
        std::vector<std::string> extra;
        extra.reserve(lines.size() - size_t(common));
        for (size_t i = size_t(common); i < lines.size(); ++i) extra.emplace_back(scriptLineText(lines[i]));
        page.insert(begin + common, std::make_move_iterator(extra.begin()), std::make_move_iterator(extra.end()));
    }
}

}  // namespace quav
