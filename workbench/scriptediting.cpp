#include "workbench/scriptediting.h"

#include "document/docfile.h"
#include "workbench/windowstate.h"

namespace quav {

namespace {

std::string selectedText(const TextEditor& memo)
{
    const std::string text = memo.text();
    const size_t start = std::min(size_t(std::max(memo.selStart(), 0)), text.size());
    return text.substr(start, size_t(std::max(memo.selLength(), 0)));
}

}  // namespace

bool recordScriptEdit(Document& doc, TextUndoRing& ring, std::string removed, std::string inserted, int caret)
{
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
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else if (rest.starts_with(kLineSeparator) || rest.starts_with(kParagraphSeparator)) {
            out += '\n';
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
