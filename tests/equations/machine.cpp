/*
 * Implements the test Machine, a stack interpreter for compiled expression byte code, and
 * disassemble, which renders the same byte code as postfix text. run reads one opcode at a time,
 * decodes its operand with decodeOperand and pushes operand values looked up per class in element.
 * It also applies binary operators and built-ins, follows relative jumps, and handles stores,
 * print and shift. It records the deepest stack in maxDepth, a message in fault when it stops
 * early, and calls to built-ins it does not compute in fieldCalls. disassemble walks the code the
 * same way without checking it.
 */
#include "machine.h"

#include "equations/bytecode.h"

#include <cmath>
#include <cstdio>

namespace quav::testing {

using namespace bytecode;

namespace {

std::string className(int cls)
{
    // The names are indexed by operand class and give the prefixes disassemble prints, such as v
    // for class 1 and tmp for class 13; classes outside 0 to 20 print as class followed by the
    // number.
    static const char* const names[] = {"?",   "v",   "vt",  "vx",  "vx0", "vx1", "vx2",
                                        "vy",  "vy0", "vy1", "vy2", "s",   "in",  "tmp",
                                        "c",   "t",   "x",   "y",   "loc", "res", "vxy"};
    return cls >= 0 && cls <= 20 ? names[cls] : "class" + std::to_string(cls);
}

std::string number(double v)
{
    char buf[32];
    // %g prints 1.5 as 1.5 and 0 as 0, the forms the expected disassembly text uses.
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// Rounds halves toward positive infinity: 2.6 gives 3, 2.5 gives 3 and -2.5 gives -2. IntPower,
// RoundEqual, conditional jumps and shift all round with it.
double roundHalfUp(double v) { return std::floor(v + 0.5); }

}  // namespace

double Machine::at(int cls, int n) const
{
    // Elements are 1-based; an element never set, or an n below 1, reads as 0.
    const auto& v = element[std::size_t(cls)];
    return n >= 1 && std::size_t(n) <= v.size() ? v[std::size_t(n - 1)] : 0.0;
}

void Machine::set(int cls, int n, double v)
{
    // The class vector grows with zeros up to n, so setting element 2 first leaves element 1 at 0;
    // n must be at least 1.
    auto& e = element[std::size_t(cls)];
    if (e.size() < std::size_t(n)) e.resize(std::size_t(n), 0.0);
    e[std::size_t(n - 1)] = v;
}

bool Machine::run(std::span<const int8_t> code, const std::vector<double>& constants)
{
    // Records the reason together with the opcode's start position and returns false, which ends
    // the run.
    const auto fail = [&](const std::string& why, std::size_t p) {
        fault = why + " at " + std::to_string(p);
        return false;
    };
    std::size_t p = 0;
    const auto pop = [&](double& v) {
        if (stack.empty()) return false;
        v = stack.back();
        stack.pop_back();
        return true;
    };
    // The push always happens and updates maxDepth; the return value tells whether the stack is
    // still within kStackSize.
    const auto push = [&](double v) {
        stack.push_back(v);
        maxDepth = std::max(maxDepth, int(stack.size()));
        return stack.size() <= std::size_t(kStackSize);
    };
    while (p < code.size()) {
        const std::size_t start = p;
        const int op = code[p++];
        int n = 0;
        if (isPushClass(op)) {
            if (!decodeOperand(code, p, n)) return fail("bad operand", start);
            double v = 0.0;
            if (op == Constant) {
                // Constant operands are 1-based indices into constants.
                if (n < 1 || std::size_t(n) > constants.size()) return fail("bad constant", start);
                v = constants[std::size_t(n - 1)];
            } else if (op == Time || op == CoordX || op == CoordY) {
                // Coordinate pushes carry operand 0 and read t, x or y from the machine.
                if (n != 0) return fail("coordinate operand not 0", start);
                v = op == Time ? t : op == CoordX ? x : y;
            } else {
                if (n < 1) return fail("element 0", start);
                v = at(op, n);
            }
            if (!push(v)) return fail("stack overflow", start);
        } else if (isOperator(op)) {
            double a = 0, b = 0;
            // b is popped first, so a is the left operand: 8 - 3 pops 3 into b and 8 into a,
            // giving 5.
            if (!pop(b) || !pop(a)) return fail("stack underflow", start);
            double r = 0;
            switch (op) {
            case Add: r = a + b; break;
            case Subtract: r = a - b; break;
            case Multiply: r = a * b; break;
            case Divide: r = a / b; break;
            case Power: r = std::pow(a, b); break;
            // The exponent is rounded first, so 2 ^ 2.6 becomes 2 to the power 3, which is 8.
            case IntPower: r = std::pow(a, roundHalfUp(b)); break;
            case Greater: r = a > b; break;
            case GreaterEq: r = a >= b; break;
            case Equal: r = a == b; break;
            case LessEq: r = a <= b; break;
            case Less: r = a < b; break;
            case RoundEqual: r = roundHalfUp(a) == roundHalfUp(b); break;
            // Logic works on values: And multiplies, and Or adds and caps at 1, so 0.4 | 0.4 gives
            // 0.8.
            case And: r = a * b; break;
            case Or: r = std::min(1.0, a + b); break;
            case NotEqual: r = a != b; break;
            }
            push(r);
        } else if (op == Call) {
            if (!decodeOperand(code, p, n)) return fail("bad operand", start);
            const int args = builtinArgs(n);
            if (args < 0) return fail("unknown built-in", start);
            if (stack.size() < std::size_t(args)) return fail("stack underflow", start);
            // Arguments are copied in push order, so a[0] is the first argument; for MAX(u, w),
            // a[0] is u.
            std::vector<double> a(stack.end() - args, stack.end());
            stack.resize(stack.size() - std::size_t(args));
            double r = 0.0;
            switch (n) {
            case AINT: r = std::trunc(a[0]); break;
            // Rounds halves away from zero: -2.5 gives -trunc(3.0), which is -3.
            case ANINT: r = a[0] < 0 ? -std::trunc(0.5 - a[0]) : std::trunc(a[0] + 0.5); break;
            case ABS: r = std::fabs(a[0]); break;
            // With a zero second argument the product is not negative, so SIGN(3, 0) keeps 3.
            case SIGN: r = a[0] * a[1] < 0 ? -a[0] : a[0]; break;
            // The result takes the sign of the dividend: MOD(-7, 3) is -7 - (-2 * 3), which is -1.
            case MOD: r = a[0] - std::trunc(a[0] / a[1]) * a[1]; break;
            case DIM: r = std::max(0.0, a[0] - a[1]); break;
            case MAX: r = std::max(a[0], a[1]); break;
            case MIN: r = std::min(a[0], a[1]); break;
            case SQRT: r = std::sqrt(a[0]); break;
            case EXP: r = std::exp(a[0]); break;
            case LOG: r = std::log(a[0]); break;
            case LOG10: r = std::log10(a[0]); break;
            case SIN: r = std::sin(a[0]); break;
            case COS: r = std::cos(a[0]); break;
            case TAN: r = std::tan(a[0]); break;
            case ASIN: r = std::asin(a[0]); break;
            case ACOS: r = std::acos(a[0]); break;
            case ATAN: r = std::atan(a[0]); break;
            case ATAN2: r = std::atan2(a[0], a[1]); break;
            case SINH: r = std::sinh(a[0]); break;
            case COSH: r = std::cosh(a[0]); break;
            case TANH: r = std::tanh(a[0]); break;
            case ERF: r = std::erf(a[0]); break;
            // Built-ins that are not computed here, such as INTEGRAL or UPWINDX, are logged with
            // their arguments and yield 0.
            default: fieldCalls.emplace_back(n, a); break;
            }
            push(r);
        } else if (op == Jump || op == JumpBack || op == JumpIfFalse || op == JumpBackIfFalse) {
            if (!decodeOperand(code, p, n)) return fail("bad operand", start);
            bool jump = true;
            if (op == JumpIfFalse || op == JumpBackIfFalse) {
                double v = 0;
                if (!pop(v)) return fail("stack underflow", start);
                // A conditional jump pops its test value and jumps only when that value rounds to
                // 0.
                jump = roundHalfUp(v) == 0;
            }
            if (jump) {
                // Offsets count from the byte after the operand, and a backward jump that would
                // pass the start of the code fails.
                if (op == JumpBack || op == JumpBackIfFalse) {
                    if (std::size_t(n) > p) return fail("jump before start", start);
                    p -= std::size_t(n);
                } else {
                    p += std::size_t(n);
                }
            }
        } else if (op == Store) {
            // A store carries a class byte and then an element operand, and it pops the value it
            // writes into element.
            if (p >= code.size()) return fail("store without class", start);
            const int k = code[p++];
            if (!decodeOperand(code, p, n)) return fail("bad operand", start);
            if (!isStoreClass(k) || n < 1) return fail("bad store", start);
            double v = 0;
            if (!pop(v)) return fail("stack underflow", start);
            set(k, n, v);
        } else if (op == Print || op == Shift) {
            double v = 0;
            if (!pop(v)) return fail("stack underflow", start);
            // shift keeps the rounded value of what it pops.
            if (op == Print) printed.push_back(v);
            else shift = int(roundHalfUp(v));
        } else {
            return fail("unknown opcode " + std::to_string(op), start);
        }
    }
    return true;
}

std::string disassemble(std::span<const int8_t> code, const std::vector<double>& constants)
{
    std::string out;
    std::size_t p = 0;
    while (p < code.size()) {
        if (!out.empty()) out += ' ';
        const int op = code[p++];
        int n = -1;
        if (isPushClass(op)) {
            decodeOperand(code, p, n);
            // Constants print by value, or as c? followed by the index when the index is out of
            // range.
            if (op == Constant)
                out += n >= 1 && std::size_t(n) <= constants.size() ? number(constants[std::size_t(n - 1)])
                                                                    : "c?" + std::to_string(n);
            else if (op == Time || op == CoordX || op == CoordY)
                out += className(op);
            else
                out += className(op) + std::to_string(n);
        } else if (isOperator(op)) {
            out += operatorSymbol(op);
        } else if (op == Call) {
            decodeOperand(code, p, n);
            const BuiltinInfo* b = builtin(n);
            out += b ? std::string(b->name) : "call" + std::to_string(n);
        } else if (op == Jump || op == JumpIfFalse || op == JumpBack || op == JumpBackIfFalse) {
            decodeOperand(code, p, n);
            // Jumps print a direction and an offset, for example jif+4.
            out += (op == Jump ? "jump+" : op == JumpIfFalse ? "jif+" : op == JumpBack ? "jump-" : "jif-") +
                   std::to_string(n);
        } else if (op == Store) {
            // A missing class byte prints as class 0, which className shows as ?.
            const int k = p < code.size() ? code[p++] : 0;
            decodeOperand(code, p, n);
            out += "store:" + className(k) + std::to_string(n);
        } else if (op == Print) {
            out += "print";
        } else if (op == Shift) {
            out += "shift";
        } else {
            out += "op" + std::to_string(op);
        }
    }
    return out;
}

}  // namespace quav::testing
