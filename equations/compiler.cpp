// Compiling a page statement by statement.
//
// Each logical line is one statement; its first word decides the form. Every fault is
// reported with the statement's text and compiling goes on with the next statement, so
// one run shows all faults of a page; code emitted before a fault stays, which is
// harmless because a run with errors writes no job file.
//
// Conditional blocks are compiled in one pass with forward jumps whose distances are
// not known yet. Each open jump is remembered in a buffer of at most 100 entries by the
// offset right after its opcode and by its kind: 0 the conditional jump of %IF, 1 that
// of %ELSEIF, 2 the unconditional jump that ends a branch before %ELSEIF or %ELSE.
// %ENDIF resolves entries from the top of the buffer down to the block's %IF: a kind-2
// jump goes to the end of the block, a kind-0 or kind-1 jump to the first byte of the
// next branch (the byte after the kind-2 jump above it, or the end). Distances count
// from the byte after the operand, so inserting the operand does not change them;
// entries are resolved from the highest offset down, so an insertion never moves an
// entry still waiting. The compile list follows every insertion (ShiftPointer) and so
// lists the offsets of the final code.
#include "equations/compiler.h"

#include "equations/bytecode.h"
#include "equations/expression.h"
#include "equations/lexer.h"
#include "platform/ansi.h"
#include "platform/numfmt.h"

#include <array>

namespace quav {

namespace {

constexpr int kJumpBuffer = 100;

enum JumpKind : int { IfJump = 0, ElseIfJump = 1, BranchEndJump = 2 };

struct OpenJump {
    int position = 0;  // offset right after the jump's opcode
    int kind = 0;
};

constexpr std::string_view kSyntaxError = "(E) Syntax error";
constexpr std::string_view kOverflow = "(E) Conditional JUMP buffer overflow";

}  // namespace

struct TEquationCompile::Page {
    Page(int g, std::vector<int8_t>& c) : group(g), code(c) {}
    int group = 0;
    std::vector<int8_t>& code;
    std::string text;      // statement text of the current statement
    std::string codeText;  // its code text
    std::array<OpenJump, kJumpBuffer> jumps{};
    int nJumps = 0;
    int nEqu = 0;

    int length() const { return static_cast<int>(code.size()); }
    void emit(int byte) { code.push_back(static_cast<int8_t>(byte)); }
};

TEquationCompile::TEquationCompile(Document& doc, Progress* progress)
    : doc_(doc), progress_(progress)
{
}

void TEquationCompile::log(std::string_view line)
{
    compileLog.emplace_back(line);
    if (progress_) progress_->logLine(line);
}

void TEquationCompile::statementMessage(const Page& page, std::string_view message, bool error)
{
    ++(error ? errCount : wrnCount);
    log(page.text);
    log(message);
    errorList.push_back("\n" + page.text);
    errorList.emplace_back(message);
}

void TEquationCompile::pageMessage(std::string_view message)
{
    ++errCount;
    log(message);
    errorList.emplace_back(message);
}

// Statements are listed in code order, so the entries at or after offset b are a suffix
// of the list: walking back from the end touches only the statements that moved, which
// keeps a page of many blocks linear.
void TEquationCompile::ShiftPointer(int a, int b)
{
    for (auto e = compileList.rbegin(); e != compileList.rend() && e->code >= b; ++e) e->code += a;
}

void TEquationCompile::SymFileOut(int line, int code, std::string_view text)
{
    int k = 0;
    for (;;) {
        const std::size_t lf = text.find('\n');
        const std::string_view part = text.substr(0, lf);
        std::string prefix = k == 0 ? platform::format("%6d@%06d:  ", line + 1, code + 1)
                                    : platform::format("%6d@      :  ", line + 1 + k);
        symbolList.push_back(prefix.append(part));
        if (lf == std::string_view::npos) break;
        text.remove_prefix(lf + 1);
        ++k;
    }
}

// Compiles the expression from `pos`; reports its warnings and fault. True on success.
bool TEquationCompile::expression(Page& page, int pos)
{
    std::vector<std::string> newLocals;
    int err = 0;
    fortran(doc_, page.codeText, pos, page.group, err, newLocals);
    for (const std::string& name : newLocals) {
        ++wrnCount;
        const std::string line = "(W) Refer undefined variable :" + name;
        log(line);
        errorList.push_back(line);
    }
    if (err != 0) statementMessage(page, platform::format("(E) Illegal equation (code:%d)", err), true);
    return err == 0;
}

void TEquationCompile::assignment(Page& page, int pos)
{
    using namespace bytecode;
    std::string word;
    int cls = 0, number = 0;
    getWord(doc_, page.codeText, 0, word, cls, number);
    const int group = page.group;
    bool allowed = false;
    switch (cls) {
    case State: allowed = group == Assume; break;
    case Sub:
        allowed = group != Assume;
        if (group == Initial || group == Equation)
            statementMessage(page, "(W) Invalid assignment of Sub V. :" + word, false);
        break;
    case Temporary:
    case kWordUndeclared: allowed = true; break;
    default: break;
    }
    if (!allowed) {
        statementMessage(page, "(E) Invalid assignment :" + word, true);
        return;
    }
    if (cls == kWordUndeclared) getvar(doc_, word, group, number);
    std::string token;
    int code = 0;
    pos = getToken(page.codeText, pos, token, code);
    if (code != TokenEqual) {
        statementMessage(page, kSyntaxError, true);
        return;
    }
    if (!expression(page, pos)) return;
    page.emit(Store);
    page.emit(cls == kWordUndeclared ? Local : cls);
    appendOperand(page.code, number);
}

// Pushes an open jump of `kind` at the current end of the code. False on a full buffer,
// after reporting it.
bool TEquationCompile::openJump(Page& page, int kind)
{
    if (page.nJumps == kJumpBuffer) {
        statementMessage(page, kOverflow, true);
        return false;
    }
    page.jumps[std::size_t(page.nJumps++)] = {page.length(), kind};
    return true;
}

void TEquationCompile::closeBlock(Page& page)
{
    int target = page.length();  // where the conditional jumps of this block land
    for (;;) {
        if (page.nJumps == 0) {
            statementMessage(page, "(E) %ELSE/%ELSEIF/%ENDIF without %IF", true);
            return;
        }
        const OpenJump j = page.jumps[std::size_t(--page.nJumps)];
        if (j.kind == BranchEndJump) {
            const int n = putadd(doc_, page.length() - j.position, page.group, j.position);
            target = j.position + n;
            ShiftPointer(n, j.position);
        } else {
            const int n = putadd(doc_, target - j.position, page.group, j.position);
            ShiftPointer(n, j.position);
            if (j.kind == IfJump) return;
        }
    }
}

// A statement that begins with "%". False when the jump buffer overflowed, which ends
// the page.
bool TEquationCompile::directive(Page& page, int pos)
{
    using namespace bytecode;
    std::string keyword, token;
    int code = 0;
    pos = getToken(page.codeText, pos, keyword, code);
    keyword = code == TokenName ? platform::asciiUpper(keyword) : std::string();
    const auto colon = [&]() {
        int c = 0;
        const int p = getToken(page.codeText, pos, token, c);
        if (p < 0 || token != ":") return -1;
        pos = p;
        return p;
    };
    const auto nothingFollows = [&]() { return getToken(page.codeText, pos, token, code) < 0; };

    if (keyword == "IF") {
        if (colon() < 0) statementMessage(page, kSyntaxError, true);
        else if (expression(page, pos)) {
            page.emit(JumpIfFalse);
            return openJump(page, IfJump);
        }
    } else if (keyword == "ELSE") {
        if (!nothingFollows()) {
            statementMessage(page, kSyntaxError, true);
            return true;
        }
        page.emit(Jump);
        return openJump(page, BranchEndJump);
    } else if (keyword == "ELSEIF") {
        page.emit(Jump);
        if (!openJump(page, BranchEndJump)) return false;
        if (colon() < 0) statementMessage(page, kSyntaxError, true);
        else if (expression(page, pos)) {
            page.emit(JumpIfFalse);
            return openJump(page, ElseIfJump);
        }
    } else if (keyword == "ENDIF") {
        if (!nothingFollows()) statementMessage(page, kSyntaxError, true);
        else closeBlock(page);
    } else if (keyword == "EQU") {
        if (colon() < 0) {
            statementMessage(page, kSyntaxError, true);
            return true;
        }
        const int m = ++page.nEqu;
        if (expression(page, pos)) {
            page.emit(Store);
            page.emit(Residual);
            appendOperand(page.code, m);
        }
    } else if (keyword == "PRINT" || keyword == "SHIFT") {
        if (colon() < 0) statementMessage(page, kSyntaxError, true);
        else if (expression(page, pos)) page.emit(keyword == "PRINT" ? Print : Shift);
    } else {
        statementMessage(page, kSyntaxError, true);
    }
    return true;
}

void TEquationCompile::compile(const std::vector<std::string>& lines, int group)
{
    using namespace bytecode;
    compileList.clear();
    Page page(group, doc_.equcode[std::size_t(group)]);
    std::string word;
    bool overflow = false;
    for (int index = 0, next = 0; !overflow; index = next) {
        next = getLine(lines, index, page.text, page.codeText);
        if (next < 0) break;
        const int position = static_cast<int>(next * progressStep + progressBase);
        if (progress_ && position != lastPosition_) progress_->position(position);
        lastPosition_ = position;
        compileList.push_back({index, page.length(), page.text});

        int cls = 0, number = 0;
        const int pos = getWord(doc_, page.codeText, 0, word, cls, number);
        if (pos < 0) continue;  // blank or comment
        if (cls == kWordPunctuation && word == "%") {
            overflow = !directive(page, pos);
        } else if (cls == State || (cls >= StateT && cls <= StateY2) || cls == Sub ||
                   cls == Input || cls == Temporary || (cls >= Time && cls <= CoordY) ||
                   cls == kWordUndeclared) {
            assignment(page, pos);
        } else {
            statementMessage(page, kSyntaxError, true);
        }
    }
    if (!overflow) {
        if (page.nJumps > 0) pageMessage("(E) Unclosed %IF");
        if ((group == Initial || group == Equation) && page.nEqu != doc_.nv[0])
            pageMessage("(E) Number of equations is different from Number of unknown variables.");
        for (const SCompileList& e : compileList) SymFileOut(e.line, e.code, e.text);
    }
    symbolList.emplace_back();
}

}  // namespace quav
