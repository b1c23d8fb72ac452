// The built-ins and checks that the equation machines share: the reference machine
// (calequ) and the bound one (GroupRunner). Internal to the solver.
#pragma once

#include "equations/bytecode.h"
#include "solver/errorfunction.h"
#include "solver/interpreter.h"

#include <cmath>
#include <string_view>

namespace quav::solver {

namespace bc = quav::bytecode;

// A warning line (when the log is on) and its count; spoils a recorded evaluation.
void warn(EvalState& st, std::string_view line);

// Whether `f` holds every node's values, coordinates and attribute for the limits L.
bool fieldMatches(const CodeLimits& L, const EvalField& f);

// What a built-in read besides its arguments, for a recorded evaluation.
void recordBuiltin(EvalRecorder& r, int f, const double* stack, int sp, const EvalPoint& pt, const EvalField& fld);

// Built-in f on the stack; returns the new stack height.
int callBuiltin(int f, double* stack, int sp, const Instr& in, int group, const EvalPoint& pt, const EvalField& fld,
                EvalState& st);

// The arithmetic built-ins (AINT .. ERF) on the stack; returns the new stack height. An
// argument outside a function's domain is an evaluation error reported through `fail`,
// which puts the safe value in its place.
template <class Fail>
int callMathBuiltin(int f, double* stack, int sp, const Fail& fail)
{
    switch (f) {
    case bc::AINT: stack[sp - 1] = std::trunc(stack[sp - 1]); return sp;
    case bc::ANINT: {
        const double v = stack[sp - 1];
        stack[sp - 1] = v < 0 ? -std::trunc(0.5 - v) : std::trunc(v + 0.5);
        return sp;
    }
    case bc::ABS: stack[sp - 1] = std::fabs(stack[sp - 1]); return sp;
    case bc::SIGN: {
        const double a = stack[sp - 2], b = stack[sp - 1];
        stack[sp - 2] = a * b < 0 ? -a : a;
        return sp - 1;
    }
    case bc::MOD: {
        double& b = stack[sp - 1];
        if (b == 0.0) fail("MOD", b, 1e-10);
        const double a = stack[sp - 2];
        stack[sp - 2] = a - std::trunc(a / b) * b;
        return sp - 1;
    }
    case bc::DIM: {
        const double d = stack[sp - 2] - stack[sp - 1];
        stack[sp - 2] = d > 0 ? d : 0.0;
        return sp - 1;
    }
    case bc::MAX: {
        const double a = stack[sp - 2], b = stack[sp - 1];
        stack[sp - 2] = a > b ? a : b;
        return sp - 1;
    }
    case bc::MIN: {
        const double a = stack[sp - 2], b = stack[sp - 1];
        stack[sp - 2] = a < b ? a : b;
        return sp - 1;
    }
    case bc::SQRT: {
        double& v = stack[sp - 1];
        if (v < 0) fail("SQRT", v, 0.0);
        v = std::sqrt(v);
        return sp;
    }
    case bc::EXP: stack[sp - 1] = std::exp(stack[sp - 1]); return sp;
    case bc::LOG:
    case bc::LOG10: {
        double& v = stack[sp - 1];
        if (v <= 0) fail(f == bc::LOG ? "LOG" : "LOG10", v, v < -1e-10 ? -v : 1e-10);
        v = f == bc::LOG ? std::log(v) : std::log10(v);
        return sp;
    }
    case bc::SIN: stack[sp - 1] = std::sin(stack[sp - 1]); return sp;
    case bc::COS: stack[sp - 1] = std::cos(stack[sp - 1]); return sp;
    case bc::TAN: stack[sp - 1] = std::tan(stack[sp - 1]); return sp;
    case bc::ASIN:
    case bc::ACOS: {
        double& v = stack[sp - 1];
        if (v < -1 || v > 1) fail(f == bc::ASIN ? "ASIN" : "ACOS", v, v < -1 ? -1.0 : 1.0);
        v = f == bc::ASIN ? std::asin(v) : std::acos(v);
        return sp;
    }
    case bc::ATAN: stack[sp - 1] = std::atan(stack[sp - 1]); return sp;
    case bc::ATAN2: stack[sp - 2] = std::atan2(stack[sp - 2], stack[sp - 1]); return sp - 1;
    case bc::SINH: stack[sp - 1] = std::sinh(stack[sp - 1]); return sp;
    case bc::COSH: stack[sp - 1] = std::cosh(stack[sp - 1]); return sp;
    case bc::TANH: stack[sp - 1] = std::tanh(stack[sp - 1]); return sp;
    case bc::ERF: stack[sp - 1] = derf(stack[sp - 1]); return sp;
    default: return sp;  // verification admits no other number
    }
}

}  // namespace quav::solver
