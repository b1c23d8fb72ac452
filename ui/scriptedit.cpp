/*
 * Implements the script page editor on top of QPlainTextEdit. Every contentsChange of the editor's
 * document goes to contentsChanged, which compares it with before_, the text as it stood before
 * that change. It then applies the change to before_ and to the page's line list, cuts lines past
 * kMaxScriptLineLength, and records the change into the text undo ring. When a change cannot be
 * matched piece by piece, resynchronise rebuilds everything from the editor's whole text. The
 * flags showing_, cutting_ and applying_ tell contentsChanged which changes to skip and which not
 * to record. utf8Offset and utf16Position convert between UTF-8 byte offsets of the TextEditor
 * interface and the editor's UTF-16 positions.
 */
#include "ui/scriptedit.h"

#include "common/messagesink.h"
#include "ui/fixedfont.h"
#include "workbench/scriptediting.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include <algorithm>
#include <exception>
#include <optional>

namespace quav::ui {

namespace {

// UTF-8 length of one UTF-16 unit that is not part of a surrogate pair; a lone surrogate counts 3.
// For example 'é' (0xE9) gives 2.
int utf8Units(char16_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : 3; }

bool highSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool lowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Only URLs that name local files are kept; no data, or data without URLs, gives an empty list.
std::vector<std::string> localFiles(const QMimeData* data)
{
    std::vector<std::string> files;
    if (data == nullptr || !data->hasUrls()) return files;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) files.push_back(url.toLocalFile().toStdString());
    return files;
}

}  // namespace

// A surrogate pair counts 4 bytes and is stepped over as one. The pair check looks past `end`, so
// a position between a pair's two units counts the whole pair. For "aé😀", positions 3 and 4 both
// give 1+2+4 = 7.
int utf8Offset(const QString& text, int position)
{
    const int end = std::clamp(position, 0, int(text.size()));
    const char16_t* p = reinterpret_cast<const char16_t*>(text.utf16());
    int bytes = 0;
    for (int i = 0; i < end; ++i) {
        if (highSurrogate(p[i]) && i + 1 < int(text.size()) && lowSurrogate(p[i + 1])) {
            bytes += 4;
            ++i;
        } else {
            bytes += utf8Units(p[i]);
        }
    }
    return bytes;
}

// Walks characters until the byte count reaches `byteOffset`, so an offset inside a character
// lands after it. For "é", offset 1 gives 1. Zero or a negative offset gives 0, and an offset past
// the end gives the text's size.
int utf16Position(const QString& text, int byteOffset)
{
    const char16_t* p = reinterpret_cast<const char16_t*>(text.utf16());
    const int size = int(text.size());
    int bytes = 0;
    int i = 0;
    while (i < size && bytes < byteOffset) {
        if (highSurrogate(p[i]) && i + 1 < size && lowSurrogate(p[i + 1])) {
            bytes += 4;
            i += 2;
        } else {
            bytes += utf8Units(p[i]);
            ++i;
        }
    }
    return i;
}

// The editor's own undo is off because the text undo ring holds every change. A throw from
// contentsChanged is turned into a message rather than leaving the slot.
ScriptEdit::ScriptEdit(Workbench& wb, int page, QWidget* parent) : QPlainTextEdit(parent), wb_(wb), page_(page)
{
    setUndoRedoEnabled(false);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setTabChangesFocus(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFont(fixedFont(13));
    connect(document(), &QTextDocument::contentsChange, this, [this](int position, int removed, int added) {
        try {
            contentsChanged(position, removed, added);
        } catch (const std::exception& e) {  // nothing may leave a slot
            messageSink().message(e.what());
        }
    });
}

// toRawText separates blocks with U+2029; this turns each one into "\n", one unit for one unit, so
// positions still match the document's.
QString ScriptEdit::rawText() const
{
    QString text = document()->toRawText();
    text.replace(QChar::ParagraphSeparator, u'\n');
    return text;
}

// selectedText also marks block breaks with U+2029.
QString ScriptEdit::rangeText(int position, int length) const
{
    if (length <= 0) return {};
    QTextCursor cursor(document());
    cursor.setPosition(position);
    cursor.setPosition(position + length, QTextCursor::KeepAnchor);
    QString text = cursor.selectedText();
    text.replace(QChar::ParagraphSeparator, u'\n');
    return text;
}

// Stops at the last block, so fewer than `count` lines may come back; a count of zero or less
// gives none.
std::vector<std::string> ScriptEdit::blockLines(int first, int count) const
{
    std::vector<std::string> lines;
    lines.reserve(size_t(std::max(count, 0)));
    QTextBlock block = document()->findBlockByNumber(first);
    for (int i = 0; i < count && block.isValid(); ++i, block = block.next()) lines.push_back(block.text().toStdString());
    return lines;
}

// showing_ makes contentsChanged ignore setPlainText's change; before_ is taken only after the
// text is in.
void ScriptEdit::showDocumentPage()
{
    showing_ = true;
    setPlainText(QString::fromStdString(pageText(wb_.doc.pages[size_t(page_)])));
    showing_ = false;
    before_ = rawText();
}

// Returns early when the state is unchanged, so the palette is not set again.
void ScriptEdit::setEditable(bool editable)
{
    if (editable == !isReadOnly()) return;
    setReadOnly(!editable);
    QPalette p = palette();
    p.setColor(QPalette::Base, editable ? QApplication::palette().color(QPalette::Base)
                                        : QApplication::palette().color(QPalette::Window));
    setPalette(p);
}

// Changes made while filling the editor or while cutting lines are skipped. The text they leave is
// taken into before_ by the caller.
void ScriptEdit::contentsChanged(int position, int removed, int added)
{
    if (showing_ || cutting_) return;
    const int oldLength = int(before_.size());
    const int newLength = document()->characterCount() - 1;  // without the document's final separator
    // The document may count its final separator in a change that reaches the end.
    removed = std::clamp(removed, 0, std::max(oldLength - position, 0));
    // Example: before_ "ab" (2), "c" typed at 2, reported as removed 1 and added 2. Clamping gives
    // 0 and 1, and 2 - 0 + 1 = 3 matches newLength.
    added = std::clamp(added, 0, std::max(newLength - position, 0));
    // A change whose lengths do not add up cannot be applied piece by piece.
    if (position < 0 || position > oldLength || position > newLength || oldLength - removed + added != newLength) {
        resynchronise();
        return;
    }
    const QString removedText = before_.mid(position, removed);
    const QString insertedText = rangeText(position, added);
    if (removedText == insertedText) return;  // a change of format only

    // The text before `position` is unchanged, so this block number is the first touched line both
    // before and after the change.
    const int first = document()->findBlock(position).blockNumber();
    // Removing "x\ny" spans 2 old lines; inserting "" leaves 1 new line.
    const int oldCount = int(removedText.count(u'\n')) + 1;
    const int newCount = int(insertedText.count(u'\n')) + 1;
    RTextUndo edit{removedText.toStdString(), insertedText.toStdString(), utf8Offset(before_, position)};
    std::optional<int> cutLine;
    if (longerThanAPageHolds(first, newCount)) {
        const RTextUndo asMade = edit;
        cutLine = cutLongLines(position, int(removed), insertedText, edit);
        // cutLongLines has set before_ to the cut text, so a mismatch means the editor does not
        // hold it.
        if (rawText() != before_) {  // the document did not take the cut as one change
            resynchronise();
            return;
        }
        // A command has recorded its edit already, as it meant to make it.
        if (applying_ && wb_.state.memo == page_) amendLastEntry(asMade, edit);
    } else {
        // Without a cut, before_ follows the change directly.
        before_.replace(position, removed, insertedText);
    }

    std::vector<std::string>& lines = wb_.doc.pages[size_t(page_)];
    // Lets a change on an empty page replace the single line the editor shows.
    if (lines.empty()) lines.emplace_back();  // an empty page shows as one empty line
    // A line list shorter than the lines the change touched is out of step with the editor.
    if (first + oldCount > int(lines.size())) {
        resynchronise();
        return;
    }
    replacePageLines(lines, first, oldCount, blockLines(first, newCount));
    // An empty editor means an empty page, not one empty line.
    if (document()->isEmpty()) lines.clear();

    if (cutLine && hooks_.lineCut) hooks_.lineCut(QString::fromStdString(lineCutNote(*cutLine)));
    // A command's edit (replaceSelection) is not recorded here, since the command records its own.
    if (applying_) return;
    // The ring is recorded into only when the workbench's memo is this page; otherwise the
    // equations are only marked changed.
    if (wb_.state.memo == page_) {
        recordScriptEdit(wb_.doc, wb_.state.undo, std::move(edit.removed), std::move(edit.inserted), edit.caret);
    } else {
        markEquationsChanged(wb_.doc);
    }
    if (hooks_.edited) hooks_.edited();
}

bool ScriptEdit::longerThanAPageHolds(int first, int count) const
{
    // A line of no more UTF-16 units than the limit has no more characters either.
    QTextBlock block = document()->findBlockByNumber(first);
    // length() counts the block's separator, hence the -1.
    for (int i = 0; i < count && block.isValid(); ++i, block = block.next())
        if (block.length() - 1 > kMaxScriptLineLength) return true;
    return false;
}

// Example: before_ "ab\ncd", "X" inserted at 4. spanStart is 3 and spanEnd is 5, so span is "cd"
// and uncut is "cXd".
int ScriptEdit::cutLongLines(int position, int removed, const QString& inserted, RTextUndo& edit)
{
    // The lines the change touched, as they were and as the change left them.
    const int spanStart = position == 0 ? 0 : int(before_.lastIndexOf(u'\n', position - 1)) + 1;
    const qsizetype next = before_.indexOf(u'\n', position + removed);
    const int spanEnd = next < 0 ? int(before_.size()) : int(next);
    const QString span = before_.mid(spanStart, spanEnd - spanStart);
    const QString uncut = span.left(position - spanStart) + inserted + span.mid(position - spanStart + removed);
    const int spanBytes = utf8Offset(before_, spanStart);

    RTextUndo inSpan = edit;
    // cutToLineLimit sees the edit relative to the span, in bytes.
    inSpan.caret -= spanBytes;
    const LineCut cut = cutToLineLimit(span.toStdString(), inSpan);
    edit = cut.edit;
    edit.caret += spanBytes;

    // The editor holds the uncut text; it is given the cut one. This edit is made while
    // the document reports the change, so it joins that change and is not reported again.
    const int from = utf16Position(uncut, cut.correction.caret);
    const int to = utf16Position(uncut, cut.correction.caret + int(cut.correction.removed.size()));
    const QString kept = QString::fromStdString(cut.correction.inserted);
    QTextCursor cursor(document());
    cursor.setPosition(spanStart + from);
    cursor.setPosition(spanStart + to, QTextCursor::KeepAnchor);
    cutting_ = true;
    cursor.insertText(kept);
    cutting_ = false;
    // before_ becomes the text as cut, which contentsChanged then checks against the editor.
    before_.replace(spanStart, spanEnd - spanStart, QString(uncut).replace(from, to - from, kept));
    return document()->findBlock(spanStart).blockNumber() + cut.line;
}

// The last entry sits one step back from undoend, wrapping around the ring.
void ScriptEdit::amendLastEntry(const RTextUndo& made, const RTextUndo& recorded)
{
    TextUndoRing& ring = wb_.state.undo;
    int last = ring.undoend;
    decUndoCounter(&last, kTextUndoEntries);
    RTextUndo& entry = ring.undo[size_t(last)];
    if (ring.canUndo() && entry.caret == made.caret && entry.removed == made.removed && entry.inserted == made.inserted)
        entry = recorded;
    else
        ring.empty();  // an entry that no longer fits the text would undo the wrong text
}

void ScriptEdit::resynchronise()
{
    const QString now = rawText();
    const bool changedText = now != before_;
    before_ = now;
    std::vector<std::string>& lines = wb_.doc.pages[size_t(page_)];
    lines.clear();
    if (!document()->isEmpty()) replacePageLines(lines, 0, 0, blockLines(0, document()->blockCount()));
    // Entries recorded against the old text no longer fit it.
    if (wb_.state.memo == page_) wb_.state.undo.empty();
    // Only a real change of text that a command did not make counts as a user's edit.
    if (changedText && !applying_) {
        markEquationsChanged(wb_.doc);
        if (hooks_.edited) hooks_.edited();
    }
}

std::string ScriptEdit::text() const { return before_.toStdString(); }

// Positions are taken from before_, which matches the editor between changes.
int ScriptEdit::selStart() const { return utf8Offset(before_, textCursor().selectionStart()); }

int ScriptEdit::selLength() const
{
    const QTextCursor cursor = textCursor();
    return utf8Offset(before_, cursor.selectionEnd()) - utf8Offset(before_, cursor.selectionStart());
}

void ScriptEdit::select(int start, int length)
{
    // Negative values count as 0, and offsets past the end select up to the end.
    const int from = utf16Position(before_, std::max(start, 0));
    const int to = utf16Position(before_, std::max(start, 0) + std::max(length, 0));
    QTextCursor cursor = textCursor();
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

void ScriptEdit::replaceSelection(std::string_view text)
{
    QTextCursor cursor = textCursor();
    // applying_ keeps the change unrecorded, while line cuts and amendLastEntry still apply.
    applying_ = true;
    cursor.insertText(QString::fromUtf8(text.data(), qsizetype(text.size())));
    applying_ = false;
    setTextCursor(cursor);
}

bool ScriptEdit::event(QEvent* e)
{
    if (e->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(e);
        // Ignoring the override while returning true lets the menu's shortcut fire. Delete is
        // never handed over, so it reaches keyPressEvent, which swallows it.
        if (key->key() != Qt::Key_Delete && hooks_.isMenuShortcut && hooks_.isMenuShortcut(key->keyCombination())) {
            e->ignore();  // the menu's short cut takes the key
            return true;
        }
    }
    return QPlainTextEdit::event(e);
}

void ScriptEdit::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Delete) {
        e->accept();
        return;
    }
    // Tab is the page's own character; Ctrl+Tab is how the keyboard leaves a control that
    // keeps Tab for itself (the editor's own step refuses while Tab is typed).
    if ((e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab) && (e->modifiers() & Qt::ControlModifier)) {
        e->accept();
        QWidget::focusNextPrevChild(e->key() == Qt::Key_Tab && !(e->modifiers() & Qt::ShiftModifier));
        return;
    }
    const auto command = [this, e](const char* name) {
        e->accept();
        if (hooks_.runCommand) hooks_.runCommand(name);
    };
    // These go through the dispatcher, so the keys act exactly as the menu entries do.
    if (e->matches(QKeySequence::Paste)) return command("Paste1");
    if (e->matches(QKeySequence::Copy)) return command("Copy1");
    if (e->matches(QKeySequence::Cut)) return command("Cut1");
    if (e->matches(QKeySequence::SelectAll)) return command("SelectAll1");
    if (e->matches(QKeySequence::Undo)) return command("Undo1");
    // Redo keys are swallowed; the editor's own redo has no stack anyway.
    if (e->matches(QKeySequence::Redo)) {
        e->accept();
        return;
    }
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && (e->modifiers() & Qt::ShiftModifier)) {
        // Shift+Enter would put a line separator inside the line.
        QKeyEvent plain(e->type(), e->key(), e->modifiers() & ~Qt::ShiftModifier, e->text(), e->isAutoRepeat(),
                        ushort(e->count()));
        // The copy without Shift breaks the line as plain Enter does.
        QPlainTextEdit::keyPressEvent(&plain);
        e->setAccepted(plain.isAccepted());
        return;
    }
    QPlainTextEdit::keyPressEvent(e);
}

// Accepting the event without a menu shows none.
void ScriptEdit::contextMenuEvent(QContextMenuEvent* e) { e->accept(); }

void ScriptEdit::insertFromMimeData(const QMimeData* source)
{
    // Only plain text is inserted, with its line breaks normalised; data without text inserts
    // nothing.
    if (source == nullptr || !source->hasText()) return;
    QMimeData plain;
    plain.setText(QString::fromStdString(normalizeLineBreaks(source->text().toStdString())));
    QPlainTextEdit::insertFromMimeData(&plain);
}

void ScriptEdit::dragEnterEvent(QDragEnterEvent* e)
{
    // Drags of local files are accepted so the drop can reach filesDropped; other drags get the
    // editor's own handling.
    if (!localFiles(e->mimeData()).empty()) {
        e->acceptProposedAction();
        return;
    }
    QPlainTextEdit::dragEnterEvent(e);
}

void ScriptEdit::dragMoveEvent(QDragMoveEvent* e)
{
    if (!localFiles(e->mimeData()).empty()) {
        e->acceptProposedAction();
        return;
    }
    QPlainTextEdit::dragMoveEvent(e);
}

void ScriptEdit::dropEvent(QDropEvent* e)
{
    const std::vector<std::string> files = localFiles(e->mimeData());
    // Dropped files go to the window instead of being inserted as text.
    if (!files.empty()) {
        e->acceptProposedAction();
        if (hooks_.filesDropped) hooks_.filesDropped(files);
        return;
    }
    QPlainTextEdit::dropEvent(e);
}

}  // namespace quav::ui
