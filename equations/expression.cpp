// Infix to postfix by one left-to-right pass with an operator stack.
//
// Operands are emitted as soon as they are read; operators wait on the stack until an
// operator that binds no tighter arrives (all binary operators associate to the left),
// and parentheses and calls sit on the stack as barriers that ")" removes. Precedence,
// tightest first: ** and ^, prefix signs, * and /, + and -, comparisons, & and |. A prefix
// sign has no code of its own: it is emitted as the constant 0 followed, once its operand
// is complete, by the binary + or -, so -a becomes 0 a - and 2^-1 becomes 2 0 1 - ^.
// Because a prefix operator has no left operand it is pushed without popping anything.
//
// The pass also keeps what the machine will need: the number of arguments of each open
// call (checked against the built-in's count at ")") and the depth of the run-time stack
// after each emitted instruction (checked against its size). So every compiled
// expression leaves exactly one value and fits the machine; stray commas and wrong
// argument counts are refused rather than leaving the stack unbalanced.
//
// Cost: linear in the length of the text, plus a linear search of the symbol lists per
// name. The operator stack is bounded (99 entries), so no allocation happens per word
// beyond the word text itself.
#include "equations/expression.h"

#include "equations/bytecode.h"
#include "equations/lexer.h"
#include "equations/unicodeclass.h"
#include "platform/numfmt.h"

#include <array>
#include <cmath>
#include <optional>

namespace quav {

namespace {

using namespace bytecode;

constexpr int kMaxOpen = 99;  // operators, parentheses and calls open at once
constexpr int kParenthesis = 50;
constexpr int kSignPrecedence = 5;

int precedence(int op)
{
    switch (op) {
    case Power:
    case IntPower: return 6;
    case Multiply:
    case Divide: return 4;
    case Add:
    case Subtract: return 3;
    case And:
    case Or: return 1;
    default: return 2;  // comparisons
    }
}

// The value of a numeral token: digits of any script count, D and d mark the exponent.
std::optional<double> numeralValue(std::string_view token)
{
    std::string ascii;
    ascii.reserve(token.size());
    for (std::size_t p = 0; p < token.size();) {
        int n = 0;
        const char32_t c = equations::decodeUtf8(token, p, n);
        const int d = equations::digitValue(c);
        if (d >= 0) ascii += char('0' + d);
        else if (c == U'D' || c == U'd') ascii += 'E';
        else ascii.append(token, p, std::size_t(n));
        p += std::size_t(n);
    }
    const std::optional<double> v = platform::parseDouble(ascii);
    if (!v || !std::isfinite(*v)) return std::nullopt;
    return v;
}

struct OpenEntry {
    int kind = 0;      // operator 31..45, kParenthesis or Call
    int prec = 0;      // 0 for parenthesis and call
    int function = 0;  // built-in number of a call
    int commas = 0;    // arguments closed so far in a call
};

// One expression being compiled; the members mirror the state the pass keeps.
class ExpressionPass {
public:
    ExpressionPass(Document& doc, std::string_view text, int group,
                   std::vector<std::string>& newLocals)
        : doc_(doc), text_(text), group_(group), code_(doc.equcode[std::size_t(group)]),
          newLocals_(newLocals)
    {
    }

    // Returns 0 or a FortranError; `at` receives the position of the faulty word.
    int run(int pos, int& at);

private:
    int operand(int cls, int number);
    int constant(double value) { return operand(Constant, newConstant(value)); }
    int newConstant(double value)
    {
        doc_.ncv.constants.push_back(value);
        return static_cast<int>(doc_.ncv.constants.size());
    }
    void emitOperator(int op)
    {
        code_.push_back(int8_t(op));
        --depth_;
    }
    int binary(int op);
    int closing();
    int comma();
    int call(int f);
    int fieldVariable();

    Document& doc_;
    std::string_view text_;
    int group_;
    std::vector<int8_t>& code_;
    std::vector<std::string>& newLocals_;
    std::array<OpenEntry, kMaxOpen> open_{};
    int nOpen_ = 0;
    bool afterOperand_ = false;
    int depth_ = 0;  // values on the machine's stack after the code emitted so far
    int pos_ = 0;
    std::string word_;
    int class_ = 0;
    int number_ = 0;

    bool next() { return (pos_ = getWord(doc_, text_, pos_, word_, class_, number_)) >= 0; }
    bool push(const OpenEntry& e)
    {
        if (nOpen_ >= kMaxOpen) return false;
        open_[std::size_t(nOpen_++)] = e;
        return true;
    }
    OpenEntry& top() { return open_[std::size_t(nOpen_ - 1)]; }
    // Emits the operators above the innermost parenthesis or call; false when none is open.
    bool popToBarrier()
    {
        while (nOpen_ > 0 && top().kind != kParenthesis && top().kind != Call)
            emitOperator(open_[std::size_t(--nOpen_)].kind);
        return nOpen_ > 0;
    }
};

int ExpressionPass::operand(int cls, int number)
{
    code_.push_back(int8_t(cls));
    appendOperand(code_, number);
    afterOperand_ = true;
    return ++depth_ > kStackSize ? ExprBadArguments : ExprOk;
}

int ExpressionPass::binary(int op)
{
    if (!afterOperand_) {
        if (op != Add && op != Subtract) return ExprMisplaced;
        // A prefix sign: 0 now, the operator once its operand is complete.
        if (nOpen_ >= kMaxOpen) return ExprTooDeep;
        if (const int e = constant(0.0)) return e;
        afterOperand_ = false;
        push({op, kSignPrecedence, 0, 0});
        return ExprOk;
    }
    const int p = precedence(op);
    while (nOpen_ > 0 && top().prec >= p) emitOperator(open_[std::size_t(--nOpen_)].kind);
    if (!push({op, p, 0, 0})) return ExprTooDeep;
    afterOperand_ = false;
    return ExprOk;
}

int ExpressionPass::closing()
{
    if (!afterOperand_) return ExprMisplaced;
    if (nOpen_ == 0 || !popToBarrier()) return ExprUnopened;
    const OpenEntry e = open_[std::size_t(--nOpen_)];
    if (e.kind == Call) {
        const int args = e.commas + 1;
        if (args != builtinArgs(e.function)) return ExprBadArguments;
        code_.push_back(int8_t(Call));
        appendOperand(code_, e.function);
        depth_ -= args - 1;
    }
    return ExprOk;
}

int ExpressionPass::comma()
{
    if (!afterOperand_) return ExprMisplaced;
    if (nOpen_ == 0 || !popToBarrier()) return ExprUnopened;
    OpenEntry& e = top();
    if (e.kind != Call || e.commas + 1 >= builtinArgs(e.function)) return ExprBadArguments;
    ++e.commas;
    afterOperand_ = false;
    return ExprOk;
}

// The first argument of a field built-in: a plain state variable, pushed as its number,
// and the "," after it.
int ExpressionPass::fieldVariable()
{
    if (!next() || class_ != State) return ExprBadFieldArgument;
    if (const int e = constant(double(number_))) return e;
    if (!next() || class_ != kWordPunctuation || word_ != ",") return ExprBadFieldArgument;
    ++top().commas;
    afterOperand_ = false;
    return ExprOk;
}

int ExpressionPass::call(int f)
{
    if (afterOperand_) return ExprMisplaced;
    if (nOpen_ >= kMaxOpen) return ExprTooDeep;
    if (f == 0) return ExprIncomplete;
    push({Call, 0, f, 0});
    const bool useX = doc_.g.PARMX != 0, useY = doc_.g.PARMY != 0;
    switch (f) {
    case INTEGRAL:
    case INTEGRAL0:
        if (useX == useY) return ExprWrongDimension;
        return fieldVariable();
    case UPWINDX:
    case UPWINDY:
        if (!useX || !useY) return ExprWrongDimension;
        return fieldVariable();
    case RESTART:
        return fieldVariable();
    case INTEGRAL1:
    case INTEGRAL2: {
        if (!useX || !useY) return ExprWrongDimension;
        if (const int e = fieldVariable()) return e;
        int tokenCode = 0;
        pos_ = getToken(text_, pos_, word_, tokenCode);
        if (pos_ < 0 || tokenCode != TokenName) return ExprBadFieldArgument;
        const std::vector<RIntegral>& tables = f == INTEGRAL1 ? doc_.Integ1 : doc_.Integ2;
        for (std::size_t i = 0; i < tables.size(); ++i)
            if (sameName(tables[i].name, word_)) return constant(double(i + 1));
        return f == INTEGRAL1 ? ExprNoBoundaryTable : ExprNoAreaTable;
    }
    case FILE:
        if (group_ != (doc_.g.PARMT ? Equation : Initial)) return ExprWrongDimension;
        return ExprOk;
    default:
        return ExprOk;
    }
}

int ExpressionPass::run(int pos, int& at)
{
    pos_ = pos;
    for (;;) {
        at = pos_;
        if (!next()) break;
        int e = ExprOk;
        switch (class_) {
        case StateX0:
        case StateX1:
        case StateY0:
        case StateY1:
            if ((doc_.g.PARMX != 0) == (doc_.g.PARMY != 0)) return ExprAmbiguousForm;
            e = afterOperand_ ? ExprMisplaced : operand(class_, number_);
            break;
        case Sub:
            if (group_ == Assume) return ExprSubInAssume;
            e = afterOperand_ ? ExprMisplaced : operand(class_, number_);
            break;
        case State: case StateT: case StateX: case StateX2: case StateY: case StateY2:
        case Input: case Temporary: case StateXY:
            e = afterOperand_ ? ExprMisplaced : operand(class_, number_);
            break;
        case Time:
        case CoordX:
        case CoordY:
            e = afterOperand_ ? ExprMisplaced : operand(class_, 0);
            break;
        case Constant: {
            if (afterOperand_) return ExprMisplaced;
            const std::optional<double> v = numeralValue(word_);
            e = v ? constant(*v) : ExprBadNumeral;
            break;
        }
        case kWordUndeclared: {
            if (afterOperand_) return ExprMisplaced;
            int n = 0;
            if (getvar(doc_, word_, group_, n)) newLocals_.push_back(word_);
            e = operand(Local, n);
            break;
        }
        case kWordCall:
            e = call(number_);
            break;
        case kWordPunctuation:
            if (word_ == "(") {
                if (afterOperand_) return ExprMisplaced;
                if (!push({kParenthesis, 0, 0, 0})) return ExprTooDeep;
            } else if (word_ == ")") {
                e = closing();
            } else if (word_ == ",") {
                e = comma();
            } else {
                e = ExprBadCharacter;
            }
            break;
        default:
            if (isOperator(class_)) e = binary(class_);
            else e = -1;  // a class the lexer never produces
            break;
        }
        if (e != ExprOk) return e;
    }
    if (!afterOperand_) return ExprIncomplete;
    while (nOpen_ > 0) {
        const OpenEntry& t = open_[std::size_t(--nOpen_)];
        if (t.kind == kParenthesis || t.kind == Call) return ExprUnclosed;
        emitOperator(t.kind);
    }
    return ExprOk;
}

}  // namespace

int fortran(Document& doc, std::string_view text, int pos, int group, int& err,
            std::vector<std::string>& newLocals)
{
    ExpressionPass pass(doc, text, group, newLocals);
    int at = pos;
    err = pass.run(pos, at);
    return err == ExprOk ? -1 : at;
}

int putadd(Document& doc, int value, int group, int position)
{
    return insertOperand(doc.equcode[std::size_t(group)], std::size_t(position), value);
}

bool getvar(Document& doc, std::string_view name, int group, int& index)
{
    for (std::size_t i = 0; i < doc.vt.size(); ++i) {
        if (doc.vt[i].kind == group && sameName(doc.vt[i].name, name)) {
            index = static_cast<int>(i) + 1;
            return false;
        }
    }
    doc.vt.push_back({std::string(name), group});
    index = static_cast<int>(doc.vt.size());
    return true;
}

}  // namespace quav
