// Expression compiler of the equation language, with the constant table and the locals.
//
// fortran turns one infix expression into postfix byte code (equations/bytecode.h) and
// appends it to the code of one group. Numerals become entries of the constant table
// doc.ncv.constants (every occurrence a new entry, numbered from 1); undeclared names
// become locals of the group in the symbol table doc.vt (numbered from 1 over all
// groups). putadd writes a base-100 operand anywhere in a group's code; getvar finds or
// adds a local.
#pragma once

#include "common/document.h"

#include <string>
#include <string_view>
#include <vector>

namespace quav {

// Error codes of fortran, reported as "(E) Illegal equation (code:N)".
enum FortranError : int {
    ExprOk = 0,
    ExprMisplaced = 1,        // operand where an operator belongs, or operator where an operand does
    ExprSubInAssume = 2,      // a sub variable in the Assume group
    ExprTooDeep = 3,          // more than 99 open operators, parentheses and calls
    ExprUnopened = 4,         // ")" or "," with no open parenthesis or call
    ExprUnclosed = 5,         // a parenthesis or call still open at the end
    ExprIncomplete = 6,       // empty, ends in an operator, or calls an unknown function
    ExprWrongDimension = 7,   // field built-in or FILE where the coordinates or group forbid it
    ExprBadFieldArgument = 8, // first argument of a field built-in not a plain state variable
    ExprNoBoundaryTable = 9,  // INTEGRAL1 names no boundary integration table
    ExprNoAreaTable = 10,     // INTEGRAL2 names no area integration table
    ExprAmbiguousForm = 11,   // u[x,0], u[x,1], u[y,0], u[y,1] unless exactly one of x, y is used
    ExprBadCharacter = 12,    // punctuation other than "(", ")" and ","
    ExprBadArguments = 13,    // wrong argument count, "," outside a call, or over the machine's stack
    ExprBadNumeral = 14,      // a numeral that does not convert to a finite number
};

// Compiles the expression that runs from `pos` to the end of the code text `text` and
// appends its code to doc.equcode[group] (0 Assume .. 3 Equation). Appends constants to
// doc.ncv.constants and locals to doc.vt; the names of locals that this expression
// registered (the first use of each, which deserves a warning) are appended to
// `newLocals`. Sets `err` to 0 and returns -1 on success; on a fault sets `err` to a
// FortranError and returns the position of the offending word. Code appended before a
// fault stays in place. On success the code leaves exactly one value on the machine's
// stack and never needs more than bytecode::kStackSize slots.
int fortran(Document& doc, std::string_view text, int pos, int group, int& err,
            std::vector<std::string>& newLocals);

// Inserts the base-100 operand `value` (>= 0) into doc.equcode[group] before byte
// `position` (== size appends); returns the number of bytes inserted.
int putadd(Document& doc, int value, int group, int position);

// Looks for the local `name` (ASCII case-insensitive) of `group` in doc.vt. Found: sets
// `index` to its number (from 1) and returns false. Not found: appends {name, group},
// sets `index` to the new number and returns true.
bool getvar(Document& doc, std::string_view name, int group, int& index);

}  // namespace quav
